// Screenshots as 24-bit BMP files in the save folder, and the PNG encoder.
#include "graphics/screen_save.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "graphics/bitmap32.h"
#include "graphics/graphics_device.h"

namespace {

// The encoder's output buffer grows by at least this much.
constexpr size_t kOutputGrowth = 64 * 1024;

// The growing output of the encoder. On success PNG_Encode hands bytes to the caller; on failure
// it frees them.
struct PngOutput {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (out->size + length > out->capacity) {
        // Grows to exactly what is needed plus 64 KiB, so many small writes reallocate rarely.
        // From capacity 0, size 100 plus a 50-byte write gives capacity 65686.
        const size_t capacity = out->size + length + kOutputGrowth;
        out->bytes = static_cast<uint8_t*>(MEM_REALLOC(out->bytes, capacity));
        out->capacity = capacity;
    }
    std::memcpy(out->bytes + out->size, data, length);
    out->size += length;
}

// Output goes to memory, so there is nothing to flush, and warnings are dropped.
void FlushNothing(png_structp) {}
void IgnoreWarning(png_structp, png_const_charp) {}

// One row of 0xAARRGGBB pixels as R, G, B, A bytes.
void ToRgba(const uint32_t* pixels, int width, uint8_t* row)
{
    // 0x80FF2010 becomes the bytes FF, 20, 10, 80.
    for (int i = 0; i < width; ++i) {
        const uint32_t p = pixels[i];
        row[4 * i] = uint8_t(p >> 16);
        row[4 * i + 1] = uint8_t(p >> 8);
        row[4 * i + 2] = uint8_t(p);
        row[4 * i + 3] = uint8_t(p >> 24);
    }
}

// Everything between setjmp and the end lives in plain structures, so that
// libpng's longjmp on an error skips no destructor.
bool EncodeRows(png_structp png, png_infop info, const uint32_t* pixels, int width, int height, uint8_t* row,
                PngOutput* out)
{
    // A nonzero return means libpng jumped back after an error; PNG_Encode then frees whatever was
    // written.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, WriteToMemory, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Rows go top first, width pixels apart; the size_t product keeps the offset from wrapping
        // an int.
        ToRgba(pixels + size_t(y) * width, width, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

ScreenSaveResult SaveRectangle(const char* name, int x, int y, int width, int height)
{
    int areaWidth = 0, areaHeight = 0;
    Graphics::GetScreenSize(&areaWidth, &areaHeight);
    // The read is measured against the screen's size; null means nothing could be read and no file
    // is written.
    uint32_t* pixels = Graphics::ReadScreenPixels(areaWidth, areaHeight, x, y, width, height);
    if (pixels == nullptr) return ScreenSaveResult::kNothingToSave;
    const bool written = GR_Save_BMP(name, pixels, width, height);
    MEM_FREE(pixels);
    if (!written) {
        dbg_csol.Output("Unable to save the screen to %s\n", name);
        return ScreenSaveResult::kWriteFailed;
    }
    return ScreenSaveResult::kWritten;
}

}  // namespace

bool GR_Save_BMP(const char* name, const uint32_t* pixels, int width, int height)
{
    int size = 0;
    uint8_t* file = GR_Make_BMP(pixels, width, height, &size, 4);
    const bool written = file != nullptr && LoadSave_WriteSaveFile(name, file, size);
    // The BMP block is freed whether or not the write succeeded.
    MEM_FREE(file);
    return written;
}

uint8_t* PNG_Encode(const uint32_t* pixels, int width, int height, int* size)
{
    *size = 0;
    if (pixels == nullptr || width < 1 || height < 1) return nullptr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // One row of four bytes per pixel, reused for every row EncodeRows writes.
    auto* row = static_cast<uint8_t*>(MEM_ALLOC(size_t(width) * 4));
    PngOutput out;
    const bool encoded = info != nullptr && EncodeRows(png, info, pixels, width, height, row, &out);
    // Both structures and the row buffer are released on every path, before the result is judged.
    png_destroy_write_struct(&png, &info);
    MEM_FREE(row);
    // A size that an int cannot report through *size discards the encoding.
    if (!encoded || out.size > size_t(INT32_MAX)) {
        MEM_FREE(out.bytes);
        return nullptr;
    }
    *size = int(out.size);
    return out.bytes;
}

ScreenSaveResult GR_Screen_Save(const char* name)
{
    int width = 0, height = 0;
    Graphics::GetScreenSize(&width, &height);
    return SaveRectangle(name, 0, 0, width, height);
}

ScreenSaveResult GR_Screen_Save_Part(const char* name, int x, int y, int width, int height)
{
    int areaWidth = 0, areaHeight = 0;
    Graphics::GetScreenSize(&areaWidth, &areaHeight);
    // 64-bit arithmetic: a script may pass any 32-bit values.
    int64_t left = x, top = y, w = width, h = height;
    // A negative origin shortens the rectangle: x = -10 with width 100 gives left 0 and width 90.
    if (left < 0) {
        w += left;
        left = 0;
    }
    if (top < 0) {
        h += top;
        top = 0;
    }
    // Cut at the far edges: x = 600 with width 100 on a 640-wide area leaves 40.
    if (left + w > areaWidth) w = areaWidth - left;
    if (top + h > areaHeight) h = areaHeight - top;
    if (w < 1 || h < 1) return ScreenSaveResult::kNothingToSave;
    return SaveRectangle(name, int(left), int(top), int(w), int(h));
}
