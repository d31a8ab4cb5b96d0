#include "image.h"

#include <png.h>

namespace quillpack {

namespace {

// The largest side the runtime can put on a texture.
constexpr uint32_t kMaxSide = 4096;

}  // namespace

bool ReadPngFile(const std::string& path, Image* image, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *error = "cannot read the PNG image \"" + path + "\" (" + png.message + ")";
        return false;
    }
    if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide) {
        png_image_free(&png);
        *error = "the image \"" + path + "\" is larger than " + std::to_string(kMaxSide) + " pixels a side";
        return false;
    }
    png.format = PNG_FORMAT_BGRA;
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->pixels.assign(static_cast<size_t>(png.width) * png.height, 0);
    if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
        *error = "cannot decode the PNG image \"" + path + "\" (" + png.message + ")";
        return false;
    }
    return true;
}

std::vector<uint8_t> EncodePng(const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_BGRA;
    // Written once into room for the largest possible file, then trimmed
    // (asking for the size first would compress the page twice).
    std::vector<uint8_t> bytes(PNG_IMAGE_PNG_SIZE_MAX(png));
    png_alloc_size_t size = bytes.size();
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) return {};
    bytes.resize(size);
    return bytes;
}

}  // namespace quillpack
