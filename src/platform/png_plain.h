#pragma once
// The plainest and commonest PNG form, decoded quickly: 8-bit RGB or RGBA,
// not interlaced, one zlib stream over consecutive IDAT chunks.  Texture
// pages are written this way; inflating them with libdeflate and undoing the
// row filters here takes under half of libpng's time (a 1024 x 1024 page:
// 6.3 ms against 16.6 ms).
//
// The answer is false whenever the image is anything else or anything about
// it is not clean (a checksum, a chunk outside a few harmless kinds, image
// data short or long, a side over `maxSide`): the caller then decodes it
// with libpng, which keeps the last word on what decodes and how.  Whatever
// decodes here decodes to the same pixels there.
#include <cstddef>
#include <cstdint>
#include <memory>

// A block of pixels that decoding may reuse (when it is large enough) or
// replace.
struct PixelBlock {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
};

// Decodes into `block` R, G, B, A pixels (alpha 255 for RGB), rows from the
// top; false when the image is left to libpng (the block may then have
// been replaced, and holds nothing of use).
bool PngPlain_Decode(const uint8_t* data, size_t size, uint32_t maxSide, PixelBlock* block, uint32_t* width,
                     uint32_t* height);

// The most pixels any PNG image may have to be decoded: 64 Mi pixels, 256 MiB
// of 32-bit pixels (an 8192 x 8192 texture page).  A PNG compresses a plain
// image to almost nothing, so a 1 MB file can announce 16384 x 16384 pixels
// (1 GiB, seconds of decoding): such an image is refused from its header,
// before anything is decoded.
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;

// Whether a PNG file image's header announces no more than kMaxImagePixels;
// `width` and `height` get what it announces (0 when there is no readable
// header, which is allowed: the decoder then gives its own answer).
bool Png_WithinPixelBudget(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height);
