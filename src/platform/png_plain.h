#pragma once
// The plainest and commonest PNG form, decoded quickly: 8-bit RGB or RGBA,
// not interlaced, one zlib stream over consecutive IDAT chunks.  Texture
// pages are written this way; inflating them with libdeflate and undoing the
// row filters here takes about two thirds of libpng's time.
//
// The answer is null whenever the image is anything else or anything about
// it is not clean (a checksum, a chunk outside a few harmless kinds, image
// data short or long, a side over `maxSide`): the caller then decodes it
// with libpng, which keeps the last word on what decodes and how.  Whatever
// decodes here decodes to the same pixels there.
#include <cstddef>
#include <cstdint>

// R, G, B, A pixels (alpha 255 for RGB), rows from the top, in a block of
// at least width * height * 4 bytes the caller frees with delete[].
uint8_t* PngPlain_Decode(const uint8_t* data, size_t size, uint32_t maxSide, uint32_t* width, uint32_t* height);
