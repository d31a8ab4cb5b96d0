/*
 * Builds PNG files in memory through libpng in two ways. The first uses the simplified png_image
 * API for plain 32-bit BGRA pixel arrays. The second uses the full write API for any layout
 * described by PngLayout, with libpng writing into a std::vector through a custom callback. A
 * setjmp point catches libpng errors on that second path and turns them into an empty vector.
 */
#include "support/png_files.h"

#include <png.h>

namespace qmtest {

// The first png_image_write_to_memory call passes a null buffer, so it only stores in `size` the
// number of bytes needed. The second call writes into a vector of exactly that size. The row
// stride of 0 lets libpng take rows as w pixels, packed one after another.
std::vector<uint8_t> EncodePng(const std::vector<uint32_t>& pixels, int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> file(size);
    png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr);
    return file;
}

namespace {

// This is the write callback: each block libpng emits is appended to the vector registered as the
// io pointer in png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> EncodePng(const PngLayout& layout) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by a longjmp back to this point. The structures are then freed and an
    // empty vector is returned, so the caller sees a layout libpng rejects as no bytes at all.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, uint32_t(layout.width), uint32_t(layout.height), layout.bitDepth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (layout.filters >= 0) png_set_filter(png, 0, layout.filters);
    if (layout.idatSize > 0) png_set_compression_buffer_size(png, layout.idatSize);
    if (layout.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    std::vector<png_color> palette;
    for (const auto& c : layout.palette) palette.push_back(png_color{c[0], c[1], c[2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!layout.transparency.empty())
        png_set_tRNS(png, info, layout.transparency.data(), int(layout.transparency.size()), nullptr);
    png_write_info(png, info);
    // With Adam7 interlacing this returns 7 and every pass takes all rows again; without
    // interlacing it returns 1. So `rows` must hold height x rowBytes bytes, and an interlaced
    // image is fed 7 x height row writes.
    const int passes = png_set_interlace_handling(png);
    const size_t rowBytes = png_get_rowbytes(png, info);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < layout.height; ++y) png_write_row(png, layout.rows.data() + size_t(y) * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace qmtest
