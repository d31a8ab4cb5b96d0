#pragma once
// Software decoders for two compressed texture formats of mobile graphics
// hardware, so that such an image can be uploaded as an ordinary 32-bit
// texture: PVRTC (2 and 4 bits per pixel) and ETC1 (4 bits per pixel).
// Pure functions over memory; nothing here touches the device.
#include <cstdint>

// The Morton index of (x, y): bit i of y to bit 2i, bit i of x to bit 2i + 1.
uint32_t Twiddle_Interleave(uint32_t x, uint32_t y);
// The inverse.
void Twiddle_Split(uint32_t index, uint32_t* x, uint32_t* y);
// The index of block (x, y) in a PVRTC grid of width x height blocks: the
// bits of the smaller side interleaved, the longer side's high bits above.
uint32_t PVRTC_TwiddleUV(uint32_t width, uint32_t height, uint32_t x, uint32_t y);

// Copies width x height elements of elementBytes each between a linear image
// (rows of width elements) and a twiddled one laid out over a grid of
// gridWidth x gridHeight (powers of two, at least width x height; element
// (x, y) at PVRTC_TwiddleUV(gridWidth, gridHeight, x, y)).  twiddled: the
// destination is the twiddled one, else the source.
void Twiddle_CopyImage(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source, int32_t gridWidth,
                       int32_t gridHeight, int32_t elementBytes, bool twiddled);

// Decodes a PVRTC image (power-of-two sides; 8 x 4 pixel blocks when twoBit,
// else 4 x 4; 8 bytes each, twiddled) into width x height pixels of bytes
// red, green, blue, alpha.  wrap: blocks at the edges take their neighbours
// from the other side, else from the edge.
void PVRTC_Decompress(const uint8_t* blocks, bool twoBit, int32_t width, int32_t height, bool wrap, uint8_t* out);
void PVRTC_Decompress4(const uint8_t* blocks, bool twoBit, int32_t width, int32_t height, uint8_t* out);

// Decodes an ETC1 image (4 x 4 pixel blocks of 8 bytes in row order) into
// *width x *height pixels of bytes blue, green, red, alpha (255).  Returns
// the bytes of compressed data read (8 per block; a side under 4 still takes
// a whole block).
int32_t ETC1_Decompress(const uint8_t* blocks, int32_t* width, int32_t* height, uint8_t* out);

// A new block (C heap, free with free()) holding a 52-byte legacy PVR
// texture header followed by zeroed room for the data.
constexpr int32_t kPVRHeaderSize = 52;
uint8_t* PVR_MakeHeader(int32_t width, int32_t height, int32_t minBlockWidth, int32_t minBlockHeight,
                        int32_t bitsPerPixel, bool mipmaps);
