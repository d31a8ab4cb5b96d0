// Software decoding of the DXT block formats into B, G, R, A pixels.  GL 3.3
// core does not promise S3TC, so compressed textures are kept decoded.
#include <cstring>

#include "platform/gl/gl_internal.h"

namespace gl::detail {

namespace {

// Each compressed block covers 4 by 4 texels.
constexpr uint32_t kBlockSide = 4;

struct Bgra {
    uint8_t b, g, r, a;
};

// Each 5- or 6-bit channel is widened by copying its top bits into the low ones, so 31 and 63
// become 255 and 0 stays 0.
Bgra Expand565(uint16_t c)
{
    const uint8_t r = uint8_t((c >> 11) & 31), g = uint8_t((c >> 5) & 63), b = uint8_t(c & 31);
    return {uint8_t((b << 3) | (b >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((r << 3) | (r >> 2)), 255};
}

// This is an integer weighted mean, truncated. With weights 2 and 1 over 3, values 255 and 0 give
// 510 / 3 = 170.
uint8_t Mix(uint8_t a, uint8_t b, int wa, int wb, int div) { return uint8_t((a * wa + b * wb) / div); }

Bgra MixColour(Bgra a, Bgra b, int wa, int wb, int div)
{
    return {Mix(a.b, b.b, wa, wb, div), Mix(a.g, b.g, wa, wb, div), Mix(a.r, b.r, wa, wb, div), 255};
}

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The colour half of every DXT block; DXT1 alone uses the three-colour mode.
void DecodeColourBlock(const uint8_t* block, bool allowTransparent, Bgra out[16])
{
    const uint16_t c0 = Read16(block), c1 = Read16(block + 2);
    Bgra palette[4] = {Expand565(c0), Expand565(c1), {}, {}};
    // The two endpoints are compared as unsigned 16-bit numbers. When allowTransparent is false
    // (the DXT2 to DXT5 colour halves), the four-colour mode is always used. DXT1 with c0 <= c1
    // gets the midpoint plus transparent black.
    if (c0 > c1 || !allowTransparent) {
        palette[2] = MixColour(palette[0], palette[1], 2, 1, 3);
        palette[3] = MixColour(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = MixColour(palette[0], palette[1], 1, 1, 2);
        palette[3] = {0, 0, 0, 0};
    }
    // Each texel has a 2-bit index, texel 0 in the lowest bits, read row by row.
    const uint32_t indices = ReadLittle32(block + 4);
    for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];
}

void DecodeExplicitAlpha(const uint8_t* block, Bgra out[16])
{
    for (int i = 0; i < 16; ++i) {
        // Each texel has a 4-bit alpha, low nibble first; multiplying by 17 spreads 0..15 evenly
        // over 0..255.
        const uint8_t nibble = uint8_t((block[i / 2] >> ((i & 1) * 4)) & 15);
        out[i].a = uint8_t(nibble * 17);
    }
}

void DecodeInterpolatedAlpha(const uint8_t* block, Bgra out[16])
{
    uint8_t a[8] = {block[0], block[1]};
    // When a0 > a1, six values are interpolated between the endpoints. Otherwise four are
    // interpolated and entries 6 and 7 are fixed at 0 and 255.
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i) a[i + 1] = uint8_t(((7 - i) * a[0] + i * a[1]) / 7);
    } else {
        for (int i = 1; i < 5; ++i) a[i + 1] = uint8_t(((5 - i) * a[0] + i * a[1]) / 5);
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    // The six bytes after the two endpoints hold sixteen 3-bit indices, 48 bits, little-endian.
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i].a = a[(bits >> (3 * i)) & 7];
}

// A DXT1 block has only its 8-byte colour half; the other formats put an 8-byte alpha half before
// it.
uint32_t BlockBytes(Format format) { return format == kFmtDXT1 ? 8 : 16; }

void DecodeOneBlock(Format format, const uint8_t* block, Bgra out[16])
{
    if (format == kFmtDXT1) {
        DecodeColourBlock(block, true, out);
        return;
    }
    DecodeColourBlock(block + 8, false, out);
    if (format == kFmtDXT2 || format == kFmtDXT3) {
        DecodeExplicitAlpha(block, out);
    } else {
        DecodeInterpolatedAlpha(block, out);
    }
}

}  // namespace

uint32_t CompressedSize(Format format, uint32_t width, uint32_t height)
{
    const uint32_t bw = (width + kBlockSide - 1) / kBlockSide, bh = (height + kBlockSide - 1) / kBlockSide;
    // The size is rounded up to whole blocks, with at least one block: a 5x3 DXT1 image needs 2 *
    // 1 * 8 = 16 bytes, and 0x0 still needs 8.
    return (bw ? bw : 1) * (bh ? bh : 1) * BlockBytes(format);
}

void DecodeBlocks(Format format, const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* bgra)
{
    const uint32_t blocksWide = (width + kBlockSide - 1) / kBlockSide;
    const uint32_t blocksHigh = (height + kBlockSide - 1) / kBlockSide;
    const uint32_t blockBytes = BlockBytes(format);
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            Bgra texels[16];
            DecodeOneBlock(format, blocks + (size_t(by) * blocksWide + bx) * blockBytes, texels);
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t x = bx * kBlockSide + i % kBlockSide, y = by * kBlockSide + i / kBlockSide;
                // Texels of edge blocks that fall outside the image are dropped. The output rows
                // are packed tightly at width * 4 bytes.
                if (x < width && y < height) std::memcpy(bgra + (size_t(y) * width + x) * 4, &texels[i], 4);
            }
        }
    }
}

}  // namespace gl::detail
