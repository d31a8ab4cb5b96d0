// PVRTC and ETC1 decoding against hand-computed vectors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/texture_decompress.h"

namespace {

using Pixel = std::vector<uint8_t>;

Pixel At(const std::vector<uint8_t>& image, int32_t width, int32_t x, int32_t y) {
    const uint8_t* p = image.data() + 4 * (y * width + x);
    return Pixel(p, p + 4);
}

TEST(Etc1, AnAllZeroBlockIsGreyTwoAndReadsEightBytes) {
    std::vector<uint8_t> block(8, 0), out(4 * 16, 0xCC);
    int32_t w = 4, h = 4;
    EXPECT_EQ(ETC1_Decompress(block.data(), &w, &h, out.data()), 8);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(At(out, 4, i % 4, i / 4), (Pixel{2, 2, 2, 0xFF})) << i;

    // A side under 4 still takes the whole block; only the visible part is written.
    std::vector<uint8_t> small(4 * 4 + 4, 0xCC);
    w = 2, h = 2;
    EXPECT_EQ(ETC1_Decompress(block.data(), &w, &h, small.data()), 8);
    EXPECT_EQ(At(small, 2, 1, 1), (Pixel{2, 2, 2, 0xFF}));
    EXPECT_EQ(small[16], 0xCC);
}

TEST(Etc1, DifferentialBlockWithModifiersAndFlip) {
    // Base colours (5-bit + delta): red 10 / 11, green 20 / 19, blue 5 / 5 ->
    // 82 / 90, 165 / 156, 41 / 41.  Tables 1 (5, 17) and 3 (13, 42).
    // Pixel (0, 0) index 1 (+17), pixel (3, 3) index 3 (-42), the rest 0.
    std::vector<uint8_t> block = {(10 << 3) | 1, (20 << 3) | 7, 5 << 3, 0x2E, 0x80, 0x00, 0x80, 0x01};
    std::vector<uint8_t> out(4 * 16);
    int32_t w = 4, h = 4;
    ASSERT_EQ(ETC1_Decompress(block.data(), &w, &h, out.data()), 8);
    // Bytes blue, green, red, alpha; side by side sub-blocks.
    EXPECT_EQ(At(out, 4, 0, 0), (Pixel{58, 182, 99, 255}));
    EXPECT_EQ(At(out, 4, 1, 0), (Pixel{46, 170, 87, 255}));
    EXPECT_EQ(At(out, 4, 2, 0), (Pixel{54, 169, 103, 255}));
    EXPECT_EQ(At(out, 4, 3, 3), (Pixel{0, 114, 48, 255}));  // blue clamped at 0

    block[3] |= 1;  // flipped: the sub-blocks lie one above the other
    ASSERT_EQ(ETC1_Decompress(block.data(), &w, &h, out.data()), 8);
    EXPECT_EQ(At(out, 4, 2, 0), (Pixel{46, 170, 87, 255}));
    EXPECT_EQ(At(out, 4, 0, 3), (Pixel{54, 169, 103, 255}));
}

TEST(Pvrtc, TwiddleInterleavesYLowAndXHigh) {
    EXPECT_EQ(Twiddle_Interleave(1, 0), 2u);
    EXPECT_EQ(Twiddle_Interleave(0, 1), 1u);
    EXPECT_EQ(Twiddle_Interleave(3, 3), 15u);
    uint32_t x = 0, y = 0;
    Twiddle_Split(Twiddle_Interleave(123, 45), &x, &y);
    EXPECT_EQ(x, 123u);
    EXPECT_EQ(y, 45u);
    // A 4 x 2 grid: one bit of each interleaved, x's high bit above.
    EXPECT_EQ(PVRTC_TwiddleUV(4, 2, 2, 1), 5u);
    EXPECT_EQ(PVRTC_TwiddleUV(4, 4, 3, 3), 15u);
}

TEST(Pvrtc, CopyImageTwiddlesAndBack) {
    // A 4 x 2 image of 2-byte elements: element (x, y) holds x, y.
    std::vector<uint8_t> linear, twiddled(16, 0xEE), back(16, 0);
    for (uint8_t y = 0; y < 2; ++y)
        for (uint8_t x = 0; x < 4; ++x) linear.insert(linear.end(), {x, y});
    Twiddle_CopyImage(twiddled.data(), 4, 2, linear.data(), 4, 2, 2, true);
    EXPECT_EQ(twiddled[2 * 5], 2);  // (2, 1) lands at index 5
    EXPECT_EQ(twiddled[2 * 5 + 1], 1);
    Twiddle_CopyImage(back.data(), 4, 2, twiddled.data(), 4, 2, 2, false);
    EXPECT_EQ(back, linear);
}

// Every block the same colour word and the given modulation word.
std::vector<uint8_t> Blocks(int32_t count, uint32_t modulation, uint32_t colour) {
    std::vector<uint8_t> data;
    for (int32_t i = 0; i < count; ++i)
        for (uint32_t word : {modulation, colour})
            for (int k = 0; k < 4; ++k) data.push_back(static_cast<uint8_t>(word >> (8 * k)));
    return data;
}

// Opaque colours A and B: red 31, green 10, blue 21 (A's 4-bit blue 10 widens to 21).
constexpr uint32_t kOpaqueA = 0x8000 | 31 << 10 | 10 << 5 | 10 << 1;
constexpr uint32_t kOpaqueB = 0x8000 | 31 << 10 | 10 << 5 | 21;

TEST(Pvrtc, EqualColoursDecodeToThatColourWhateverTheModulation) {
    for (bool twoBit : {false, true}) {
        for (uint32_t mode : {0u, 1u}) {
            std::srand(7);
            std::vector<uint8_t> data;
            int32_t blocks = twoBit ? 2 * 4 : 4 * 4;
            for (int32_t i = 0; i < blocks; ++i) {
                std::vector<uint8_t> one = Blocks(1, static_cast<uint32_t>(std::rand()) * 2654435761u,
                                                  kOpaqueB << 16 | kOpaqueA | mode);
                data.insert(data.end(), one.begin(), one.end());
            }
            std::vector<uint8_t> out(4 * 16 * 16);
            PVRTC_Decompress(data.data(), twoBit, 16, 16, true, out.data());
            for (int32_t i = 0; i < 256; ++i) {
                Pixel p = At(out, 16, i % 16, i / 16);
                EXPECT_EQ(p[0], 255);
                EXPECT_EQ(p[1], 82);
                EXPECT_EQ(p[2], 173);
                if (!(mode == 1 && !twoBit)) {
                    EXPECT_EQ(p[3], 255) << twoBit << mode;  // punch-through aside
                }
            }
        }
    }
}

TEST(Pvrtc, ModulationWeighsColourBAndPunchesThrough) {
    const uint32_t blackA = 0x8000, whiteB = 0xFFFFu << 16;
    std::vector<uint8_t> out(4 * 8 * 8);
    // Mode 0, every value 3: all colour B.
    std::vector<uint8_t> data = Blocks(4, 0xFFFFFFFF, whiteB | blackA);
    PVRTC_Decompress4(data.data(), false, 8, 8, out.data());
    EXPECT_EQ(At(out, 8, 3, 5), (Pixel{255, 255, 255, 255}));
    // Value 1 in mode 0 weighs B 3 / 8.
    data = Blocks(4, 0x55555555, whiteB | blackA);
    PVRTC_Decompress4(data.data(), false, 8, 8, out.data());
    EXPECT_EQ(At(out, 8, 3, 5), (Pixel{95, 95, 95, 255}));
    // Mode 1, every value 2: half way, and alpha 0.
    data = Blocks(4, 0xAAAAAAAA, whiteB | blackA | 1);
    PVRTC_Decompress4(data.data(), false, 8, 8, out.data());
    EXPECT_EQ(At(out, 8, 3, 5), (Pixel{127, 127, 127, 0}));
}

TEST(Pvr, HeaderCarriesSizesAndRoomForTheMipChain) {
    uint8_t* block = PVR_MakeHeader(16, 8, 8, 8, 4, true);
    ASSERT_NE(block, nullptr);
    auto field = [&](int i) { return uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
                                     uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24; };
    EXPECT_EQ(field(0), 52u);
    EXPECT_EQ(field(1), 8u);
    EXPECT_EQ(field(2), 16u);
    // 16x8, 8x8, 8x8 (4x2 and 2x1 and 1x1 padded to 8x8): 64 + 32 * 4.
    EXPECT_EQ(field(5), 64u + 32u * 4);
    EXPECT_EQ(field(6), 4u);
    EXPECT_EQ(field(12), 1u);
    free(block);
}

}  // namespace
