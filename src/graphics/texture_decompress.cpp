/*
 * Turns PVRTC and ETC1 compressed blocks into images of four bytes per pixel, moves elements
 * between row-major and twiddled (bit-interleaved) order, and builds a zero-filled PVR header plus
 * data block. The PVRTC path handles the image one cell at a time, where a cell spans from the
 * centre of one block to the centre of the next. For each cell it reads the four blocks around it
 * at twiddled indices and unpacks their modulation into one shared 2 x 2 block grid. It then
 * interpolates colour A and colour B across the cell and blends the two by each pixel's weight.
 * The ETC1 path decodes each block into a 4 x 4 scratch tile and copies only the part inside the
 * image.
 */
#include "graphics/texture_decompress.h"

#include <cstdlib>
#include <cstring>

namespace {

// ---- PVRTC ---------------------------------------------------------------------

struct Colour {
    // Fields hold the narrow values ColourA and ColourB unpack: r, g and b in 0..31, a in 0..15.
    // Interpolate widens them to 8 bits.
    int32_t r, g, b, a;
};

constexpr int32_t kBlockHeight = 4;
// A block is 4 or 8 pixels wide, depending on twoBit; the scratch arrays are sized for the wider
// case.
constexpr int32_t kMaxBlockWidth = 8;

// Colour A: bits 0-15, bit 0 being the modulation-mode flag.
Colour ColourA(uint32_t word) {
    uint32_t c = word & 0xFFFF;
    // Bit 15 set gives 5-bit red and green, blue from bits 1-4 with its top bit repeated into bit
    // 0, and alpha 15. Otherwise the 4-bit and 3-bit fields are widened to 5 bits and the 3-bit
    // alpha is doubled.
    if (c & 0x8000) return {int32_t((c >> 10) & 0x1F), int32_t((c >> 5) & 0x1F), int32_t((c & 0x1E) | ((c & 0x1E) >> 4)), 15};
    return {int32_t(((c & 0xF00) >> 7) | ((c & 0xF00) >> 11)), int32_t(((c & 0xF0) >> 3) | ((c & 0xF0) >> 7)),
            int32_t(((c & 0xE) << 1) | ((c & 0xE) >> 2)), int32_t((c & 0x7000) >> 11)};
}

// Colour B: bits 16-31.
Colour ColourB(uint32_t word) {
    uint32_t c = word >> 16;
    // Unlike colour A, blue uses every low bit: 5 bits opaque, 4 widened to 5 otherwise.
    if (c & 0x8000) return {int32_t((c >> 10) & 0x1F), int32_t((c >> 5) & 0x1F), int32_t(c & 0x1F), 15};
    return {int32_t(((c & 0xF00) >> 7) | ((c & 0xF00) >> 11)), int32_t(((c & 0xF0) >> 3) | ((c & 0xF0) >> 7)),
            int32_t(((c & 0xF) << 1) | ((c & 0xF) >> 3)), int32_t((c & 0x7000) >> 11)};
}

// Bilinear interpolation of one colour of four blocks over the cell between
// their centres, widened to 8 bits.
void Interpolate(const Colour& p, const Colour& q, const Colour& r, const Colour& s, bool twoBit, Colour* out) {
    // hp starts as p * w and gains q - p each column, so column x holds p(w-x) + qx. result adds
    // the row step four times, so it ends scaled by 4w (16 or 32). The shifts then turn it into 8
    // bits. For example, four corners of 31 with 4 bits per pixel give 496, and (496>>6) +
    // (496>>1) = 7 + 248 = 255.
    const int32_t w = twoBit ? 8 : 4;
    int32_t hp[4] = {p.r * w, p.g * w, p.b * w, p.a * w};
    int32_t hr[4] = {r.r * w, r.g * w, r.b * w, r.a * w};
    const int32_t qp[4] = {q.r - p.r, q.g - p.g, q.b - p.b, q.a - p.a};
    const int32_t sr[4] = {s.r - r.r, s.g - r.g, s.b - r.b, s.a - r.a};
    for (int32_t x = 0; x < w; ++x) {
        int32_t result[4], dy[4];
        for (int c = 0; c < 4; ++c) {
            result[c] = 4 * hp[c];
            dy[c] = hr[c] - hp[c];
        }
        for (int32_t y = 0; y < kBlockHeight; ++y) {
            Colour& o = out[y * w + x];
            if (twoBit) {
                o.r = (result[0] >> 7) + (result[0] >> 2);
                o.g = (result[1] >> 7) + (result[1] >> 2);
                o.b = (result[2] >> 7) + (result[2] >> 2);
                o.a = (result[3] >> 5) + (result[3] >> 1);
            } else {
                o.r = (result[0] >> 6) + (result[0] >> 1);
                o.g = (result[1] >> 6) + (result[1] >> 1);
                o.b = (result[2] >> 6) + (result[2] >> 1);
                o.a = (result[3] >> 4) + result[3];
            }
            for (int c = 0; c < 4; ++c) result[c] += dy[c];
        }
        for (int c = 0; c < 4; ++c) {
            hp[c] += qp[c];
            hr[c] += sr[c];
        }
    }
}

// Modulation values and modes of the 2 x 2 blocks, by pixel [x][y].
struct Modulation {
    // Indexed [x][y] over the four blocks of the current cell; only the first 2 * block width
    // columns are used.
    int32_t value[2 * kMaxBlockWidth][2 * kBlockHeight];
    int32_t mode[2 * kMaxBlockWidth][2 * kBlockHeight];
    bool stored[2 * kMaxBlockWidth][2 * kBlockHeight];
};

// Fills the quadrant at (ox, oy), with the mode taken from bit 0 of the colour word. Four bits per
// pixel take 2 bits each, so 16 pixels use 32 bits. Two-bit mode 0 takes 1 bit per pixel for 32
// pixels. Two-bit mode 1 stores 2 bits only where x + y is even and marks the other pixels as
// unstored.
void Unpack(uint32_t modulation, uint32_t colour, int32_t ox, int32_t oy, bool twoBit, Modulation* m) {
    const int32_t mode = colour & 1;
    const int32_t w = twoBit ? 8 : 4;
    for (int32_t y = 0; y < kBlockHeight; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            m->mode[ox + x][oy + y] = mode;
            m->stored[ox + x][oy + y] = true;
            if (!twoBit) {
                m->value[ox + x][oy + y] = modulation & 3;
                modulation >>= 2;
            } else if (mode == 0) {
                m->value[ox + x][oy + y] = (modulation & 1) ? 3 : 0;
                modulation >>= 1;
            } else if (((x + y) & 1) == 0) {
                m->value[ox + x][oy + y] = modulation & 3;
                modulation >>= 2;
            } else {
                m->value[ox + x][oy + y] = 0;
                m->stored[ox + x][oy + y] = false;  // from its neighbours
            }
        }
    }
}

constexpr int32_t kWeights[4] = {0, 3, 5, 8};
// Weights of colour B out of 8 by modulation value; the second table serves mode 1 with 4 bits per
// pixel.
constexpr int32_t kPunchWeights[4] = {0, 4, 4, 8};

// The weight of colour B (out of 8) at (x, y); *punch when alpha goes to 0.
int32_t WeightAt(const Modulation& m, int32_t x, int32_t y, bool twoBit, bool* punch) {
    *punch = false;
    if (!twoBit) {
        int32_t v = m.value[x][y];
        // With 4 bits per pixel, mode 0 uses the plain weights, while mode 1 makes value 2 a half
        // blend with zero alpha.
        if (m.mode[x][y] == 0) return kWeights[v];
        *punch = v == 2;
        return kPunchWeights[v];
    }
    // An unstored 2-bit pixel averages its four neighbours, rounded: weights 0, 3, 5 and 8 give
    // (16 + 2) / 4 = 4. Callers pass x >= 4 and y >= 2, so x - 1 and y - 1 stay inside the grid.
    if (m.stored[x][y]) return kWeights[m.value[x][y]];
    return (kWeights[m.value[x][y - 1]] + kWeights[m.value[x][y + 1]] + kWeights[m.value[x - 1][y]] +
            kWeights[m.value[x + 1][y]] + 2) / 4;
}

void ReadBlock(const uint8_t* blocks, uint32_t index, uint32_t* modulation, uint32_t* colour) {
    // Each block is 8 bytes: a little-endian modulation word, then a little-endian colour word.
    const uint8_t* b = blocks + 8 * static_cast<size_t>(index);
    *modulation = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    *colour = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
}

int32_t Neighbour(int32_t i, int32_t count, bool wrap) {
    // Wrapping maps -1 of 4 blocks to 3; otherwise indexes are clamped, so -1 becomes 0.
    if (wrap) return ((i % count) + count) % count;
    return i < 0 ? 0 : i >= count ? count - 1 : i;
}

// ---- ETC1 ----------------------------------------------------------------------

constexpr int32_t kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
// Repeats the nibble: 0xA becomes 0xAA.
int32_t Extend4(int32_t v) { return (v << 4) | v; }
// Repeats the top three bits: 31 becomes 255.
int32_t Extend5(int32_t v) { return (v << 3) | (v >> 2); }
// A 3-bit two's-complement value: 7 becomes -1.
int32_t Signed3(int32_t v) { return v >= 4 ? v - 8 : v; }

// One block into 4 x 4 pixels of bytes red, green, blue, alpha.
void DecodeEtcBlock(const uint8_t* b, uint8_t* out) {
    int32_t base[2][3];
    // In differential mode the second base is the first plus a signed 3-bit delta, kept to 5 bits;
    // otherwise each byte holds two 4-bit bases.
    const bool diff = (b[3] & 2) != 0;
    // With flip set, the two sub-blocks are the top and bottom halves instead of the left and
    // right halves.
    const bool flip = (b[3] & 1) != 0;
    for (int c = 0; c < 3; ++c) {
        if (diff) {
            int32_t first = b[c] >> 3;
            int32_t second = (first + Signed3(b[c] & 7)) & 0x1F;
            base[0][c] = Extend5(first);
            base[1][c] = Extend5(second);
        } else {
            base[0][c] = Extend4(b[c] >> 4);
            base[1][c] = Extend4(b[c] & 0xF);
        }
    }
    const int32_t table[2] = {(b[3] >> 5) & 7, (b[3] >> 2) & 7};
    // Read big-endian. Pixel (x, y) uses bit x*4 + y, counted down columns. The upper 16 bits give
    // the sign and the lower 16 pick the magnitude column.
    const uint32_t indices = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
    for (int32_t x = 0; x < 4; ++x) {
        for (int32_t y = 0; y < 4; ++y) {
            int32_t sub = flip ? (y >= 2) : (x >= 2);
            int32_t bit = x * 4 + y;
            int32_t msb = (indices >> (16 + bit)) & 1;
            int32_t lsb = (indices >> bit) & 1;
            int32_t magnitude = kModifiers[table[sub]][lsb];
            int32_t modifier = msb ? -magnitude : magnitude;
            uint8_t* p = out + 4 * (y * 4 + x);
            for (int c = 0; c < 3; ++c) p[c] = Clamp(base[sub][c] + modifier);
            p[3] = 255;
        }
    }
}

}  // namespace

// y bits go to even positions and x bits to odd ones, using only 16 bits of each: (1,0) gives 2,
// (0,1) gives 1, and (3,3) gives 15.
uint32_t Twiddle_Interleave(uint32_t x, uint32_t y) {
    uint32_t index = 0;
    for (uint32_t bit = 0; bit < 16; ++bit) {
        index |= ((y >> bit) & 1u) << (2 * bit);
        index |= ((x >> bit) & 1u) << (2 * bit + 1);
    }
    return index;
}

void Twiddle_Split(uint32_t index, uint32_t* x, uint32_t* y) {
    *x = 0;
    *y = 0;
    for (uint32_t bit = 0; bit < 16; ++bit) {
        *y |= ((index >> (2 * bit)) & 1u) << bit;
        *x |= ((index >> (2 * bit + 1)) & 1u) << bit;
    }
}

// Interleaves the coordinate bits whose value is below the smaller side, then puts the rest of the
// longer side's coordinate above them. For an 8 x 2 grid, (5,1) interleaves to 3, and 5 >> 1 = 2
// is placed at bit 2, giving 11.
uint32_t PVRTC_TwiddleUV(uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
    uint32_t smaller = width < height ? width : height;
    uint32_t rest = height < width ? x : y;  // the longer side's coordinate
    uint32_t twiddled = 0;
    uint32_t shift = 0;
    for (uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift) {
        if (y & bit) twiddled |= 1u << (2 * shift);
        if (x & bit) twiddled |= 1u << (2 * shift + 1);
    }
    return twiddled | ((rest >> shift) << (2 * shift));
}

void Twiddle_CopyImage(uint8_t* destination, int32_t width, int32_t height, const uint8_t* source, int32_t gridWidth,
                       int32_t gridHeight, int32_t elementBytes, bool twiddled) {
    // An image larger than the grid, or a non-positive element size, copies nothing.
    if (width > gridWidth || height > gridHeight || elementBytes <= 0) return;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            size_t linear = (static_cast<size_t>(y) * width + x) * elementBytes;
            size_t mixed = static_cast<size_t>(PVRTC_TwiddleUV(gridWidth, gridHeight, x, y)) * elementBytes;
            // true writes the row-major source into twiddled positions of the destination; false
            // reads twiddled positions into row-major order.
            if (twiddled)
                memcpy(destination + mixed, source + linear, elementBytes);
            else
                memcpy(destination + linear, source + mixed, elementBytes);
        }
    }
}

void PVRTC_Decompress(const uint8_t* blocks, bool twoBit, int32_t width, int32_t height, bool wrap, uint8_t* out) {
    const int32_t bw = twoBit ? 8 : 4;
    // The grid is at least 2 x 2 blocks.
    const int32_t blocksX = width / bw > 2 ? width / bw : 2;
    const int32_t blocksY = height / kBlockHeight > 2 ? height / kBlockHeight : 2;
    Modulation m{};
    Colour colourA[kMaxBlockWidth * kBlockHeight], colourB[kMaxBlockWidth * kBlockHeight];
    // Starting at -1 makes the first cell cover the edge halves; the modulo below wraps those
    // halves to the far side.
    for (int32_t by = -1; by < blocksY - 1; ++by) {
        for (int32_t bx = -1; bx < blocksX - 1; ++bx) {
            const int32_t xs[2] = {Neighbour(bx, blocksX, wrap), Neighbour(bx + 1, blocksX, wrap)};
            const int32_t ys[2] = {Neighbour(by, blocksY, wrap), Neighbour(by + 1, blocksY, wrap)};
            uint32_t mod[4], col[4];
            for (int k = 0; k < 4; ++k) {
                uint32_t index = PVRTC_TwiddleUV(blocksX, blocksY, xs[k & 1], ys[k >> 1]);
                ReadBlock(blocks, index, &mod[k], &col[k]);
                // The four quadrants together rewrite every used grid entry, so m needs no
                // clearing between cells.
                Unpack(mod[k], col[k], (k & 1) * bw, (k >> 1) * kBlockHeight, twoBit, &m);
            }
            Interpolate(ColourA(col[0]), ColourA(col[1]), ColourA(col[2]), ColourA(col[3]), twoBit, colourA);
            Interpolate(ColourB(col[0]), ColourB(col[1]), ColourB(col[2]), ColourB(col[3]), twoBit, colourB);
            for (int32_t y = 0; y < kBlockHeight; ++y) {
                for (int32_t x = 0; x < bw; ++x) {
                    bool punch = false;
                    // The offset of half a block places the cell's pixel inside the 2 x 2 grid,
                    // from the centre of the first block onward.
                    int32_t w = WeightAt(m, x + bw / 2, y + kBlockHeight / 2, twoBit, &punch);
                    const Colour& a = colourA[y * bw + x];
                    const Colour& b = colourB[y * bw + x];
                    // With bx = -1, bw = 4 and x = 0, the position is -2, and it wraps to width -
                    // 2.
                    int32_t px = (bx * bw + bw / 2 + x) % width;
                    int32_t py = (by * kBlockHeight + kBlockHeight / 2 + y) % height;
                    if (px < 0) px += width;
                    if (py < 0) py += height;
                    uint8_t* p = out + 4 * (static_cast<size_t>(py) * width + px);
                    p[0] = static_cast<uint8_t>((a.r * (8 - w) + b.r * w) / 8);
                    p[1] = static_cast<uint8_t>((a.g * (8 - w) + b.g * w) / 8);
                    p[2] = static_cast<uint8_t>((a.b * (8 - w) + b.b * w) / 8);
                    p[3] = punch ? 0 : static_cast<uint8_t>((a.a * (8 - w) + b.a * w) / 8);
                }
            }
        }
    }
}

void PVRTC_Decompress4(const uint8_t* blocks, bool twoBit, int32_t width, int32_t height, uint8_t* out) {
    PVRTC_Decompress(blocks, twoBit, width, height, true, out);
}

// Blocks are read row by row at 8 bytes each, and pixels past w x h are dropped. The result is the
// number of bytes read: 10 x 6 gives 3 x 2 blocks, which is 48. Sizes that are not positive give
// 0. The pointers are only read.
int32_t ETC1_Decompress(const uint8_t* blocks, int32_t* width, int32_t* height, uint8_t* out) {
    const int32_t w = *width, h = *height;
    if (w <= 0 || h <= 0) return 0;
    const int32_t blocksX = (w + 3) / 4, blocksY = (h + 3) / 4;
    uint8_t pixels[4 * 4 * 4];
    for (int32_t by = 0; by < blocksY; ++by) {
        for (int32_t bx = 0; bx < blocksX; ++bx) {
            DecodeEtcBlock(blocks + 8 * (static_cast<size_t>(by) * blocksX + bx), pixels);
            // The visible part, red and blue swapped.
            for (int32_t y = 0; y < 4 && by * 4 + y < h; ++y) {
                for (int32_t x = 0; x < 4 && bx * 4 + x < w; ++x) {
                    const uint8_t* s = pixels + 4 * (y * 4 + x);
                    uint8_t* d = out + 4 * (static_cast<size_t>(by * 4 + y) * w + bx * 4 + x);
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                    d[3] = s[3];
                }
            }
        }
    }
    return blocksX * blocksY * 8;
}

// Adds up each level's bytes, with each side raised to at least the minimum block side, halving
// until 1 x 1 when mipmaps is set. For example, 16 x 16 at 4 bits with a minimum of 8 gives 128 +
// 32 + 32 + 32 + 32 = 256. Non-positive sides count as 1 here but are stored as given.
uint8_t* PVR_MakeHeader(int32_t width, int32_t height, int32_t minBlockWidth, int32_t minBlockHeight,
                        int32_t bitsPerPixel, bool mipmaps) {
    int64_t dataSize = 0;
    int32_t w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    for (;;) {
        int64_t cw = w > minBlockWidth ? w : minBlockWidth;
        int64_t ch = h > minBlockHeight ? h : minBlockHeight;
        dataSize += cw * ch * bitsPerPixel / 8;
        if (!mipmaps || (w == 1 && h == 1)) break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // A size that would not fit in int32 together with the header yields null.
    if (dataSize < 0 || dataSize > INT32_MAX - kPVRHeaderSize) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(calloc(1, kPVRHeaderSize + static_cast<size_t>(dataSize)));
    if (block == nullptr) return nullptr;
    // Written as thirteen little-endian 32-bit words into the calloc'd block, which the caller
    // frees with free.
    const uint32_t fields[13] = {uint32_t(kPVRHeaderSize), uint32_t(height), uint32_t(width), 0, 0,
                                 uint32_t(dataSize), uint32_t(bitsPerPixel), 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 13; ++i)
        for (int k = 0; k < 4; ++k) block[4 * i + k] = static_cast<uint8_t>(fields[i] >> (8 * k));
    return block;
}
