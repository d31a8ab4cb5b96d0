// PNG reading: a PNG file image in memory becomes 32-bit pixels (0xAARRGGBB
// words, that is bytes blue, green, red, alpha), rows from the top.  One image
// is open at a time; the caller copies the pixels out and calls PNG_Free.
//
// Every kind of PNG comes out in that one layout: grey images are expanded to
// colour, palettes to colour with their transparency as alpha, 16-bit
// channels are cut to 8 bits, and an image without alpha gets an opaque one.
// Callers read every result as 32-bit pixels, so no other layout may leave
// here.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "graphics/graphics.h"
#include "platform/png_plain.h"

namespace {

// The signature every PNG file begins with.
constexpr int kSignatureBytes = 8;
// Larger images are refused before any pixel memory is taken: no texture can
// hold them, and a damaged header must not ask for gigabytes.
constexpr uint32_t kMaxPngSide = 16384;
constexpr int kBytesPerPixel = 4;

struct PngReadState {
    bool error = false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t cursor = 0;  // next byte the read callback hands out
    int width = 0;
    int height = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
};

PngReadState* s_open = nullptr;

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (count > state->size - state->cursor) png_error(png, "read past the end of the image");
    memcpy(out, state->data + state->cursor, count);
    state->cursor += count;
}

// libpng's messages are not shown; a failure is reported once by the caller.
// An error must not return into libpng: it goes back to DecodeInside.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void DestroyStructures(PngReadState* state)
{
    if (state->png != nullptr) png_destroy_read_struct(&state->png, &state->info, &state->endInfo);
    state->png = nullptr;
    state->info = state->endInfo = nullptr;
}

void FreeState(PngReadState* state)
{
    DestroyStructures(state);
    MEM_FREE(state->pixels);
    MEM_FREE(state->rows);
    state->~PngReadState();
    MEM_FREE(state);
}

// Asks libpng for 8-bit blue, green, red, alpha whatever the stored format.
void RequestBgra8(png_structp png, png_infop info)
{
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    const bool transparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparencyChunk) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if ((type & PNG_COLOR_MASK_ALPHA) == 0 && !transparencyChunk) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Allocates the pixels and the row pointers; false when they cannot be had.
bool AllocateRows(PngReadState* state, size_t rowBytes)
{
    const size_t height = size_t(state->height);
    state->pixels = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(rowBytes * height));
    state->rows = static_cast<png_bytep*>(MEM_ALLOC_NOCLEAR(sizeof(png_bytep) * height));
    if (state->pixels == nullptr || state->rows == nullptr) return false;
    for (size_t row = 0; row < height; ++row) state->rows[row] = state->pixels + row * rowBytes;
    return true;
}

// The steps that may long-jump back on a libpng error.  Everything that must
// outlive the jump lives in `state`.
bool DecodeInside(PngReadState* state)
{
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_set_read_fn(state->png, state, ReadFromMemory);
    png_set_sig_bytes(state->png, kSignatureBytes);
    png_set_user_limits(state->png, kMaxPngSide, kMaxPngSide);
    png_read_info(state->png, state->info);
    state->width = int(png_get_image_width(state->png, state->info));
    state->height = int(png_get_image_height(state->png, state->info));
    RequestBgra8(state->png, state->info);
    const size_t rowBytes = png_get_rowbytes(state->png, state->info);
    if (rowBytes != size_t(state->width) * kBytesPerPixel) return false;
    if (!AllocateRows(state, rowBytes)) return false;
    png_read_image(state->png, state->rows);
    png_read_end(state->png, state->endInfo);
    return true;
}

bool PNG_ReadImage(PngReadState* state)
{
    if (state->size < size_t(kSignatureBytes) || png_sig_cmp(state->data, 0, kSignatureBytes) != 0) {
        dbg_csol.Output("Not a PNG\n");
        state->error = true;
    }
    if (!state->error) {
        state->cursor = kSignatureBytes;
        state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
        if (state->png != nullptr) state->info = png_create_info_struct(state->png);
        if (state->info != nullptr) state->endInfo = png_create_info_struct(state->png);
        state->error = state->endInfo == nullptr || !DecodeInside(state);
        DestroyStructures(state);
    }
    if (state->error) dbg_csol.Output("ReadPNG :: a PNG error occured\n");
    return !state->error;
}

}  // namespace

// `flags` (the halving request) is not used: the program's texture divisor
// is always 1, so images are never reduced.
uint32_t* PNG_LoadToBitmap(const void* data, int length, int* width, int* height, int flags)
{
    (void)flags;
    if (s_open == nullptr) {
        auto* state = new (MEM_ALLOC(sizeof(PngReadState))) PngReadState();
        state->data = static_cast<const uint8_t*>(data);
        state->size = data != nullptr && length > 0 ? size_t(length) : 0;
        uint32_t announcedWidth = 0, announcedHeight = 0;
        if (!Png_WithinPixelBudget(state->data, state->size, &announcedWidth, &announcedHeight)) {
            dbg_csol.Output("Image too large: %u x %u pixels (at most %llu are decoded)\n", announcedWidth,
                            announcedHeight, static_cast<unsigned long long>(kMaxImagePixels));
            FreeState(state);
            *width = *height = -1;
            return nullptr;
        }
        if (!PNG_ReadImage(state)) {
            FreeState(state);
            *width = *height = -1;
            return nullptr;
        }
        s_open = state;
    }
    *width = s_open->width;
    *height = s_open->height;
    return reinterpret_cast<uint32_t*>(s_open->pixels);
}

void PNG_Free()
{
    if (s_open == nullptr) return;
    FreeState(s_open);
    s_open = nullptr;
}
