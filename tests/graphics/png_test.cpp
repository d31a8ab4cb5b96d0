// PNG reading: every kind of PNG comes out as 8-bit blue, green, red, alpha
// pixels (0xAARRGGBB words); bad data fails with the two console lines.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "support/png_files.h"

namespace {

using qmtest::PngLayout;

// Fixed layouts stand in for PNG files, so each case states its input bytes directly: width and
// height, the packed rows, the palette and the palette alpha.
std::vector<uint8_t> Encode(const PngLayout& layout) { return qmtest::EncodePng(layout); }

// Returns the decoded pixels in row-major order, or an empty vector when the loader gives null, so
// a failed decode shows up as a size mismatch and not as a crash.
std::vector<uint32_t> Decode(const std::vector<uint8_t>& file, int* width, int* height)
{
    const uint32_t* pixels = PNG_LoadToBitmap(file.data(), int(file.size()), width, height, 0);
    std::vector<uint32_t> out;
    // The words belong to the loader's open image, so they are copied out before PNG_Free closes
    // it.
    if (pixels != nullptr) out.assign(pixels, pixels + size_t(*width) * *height);
    PNG_Free();
    return out;
}

// `expected` holds one 0xAARRGGBB word per pixel, row by row; `name` becomes the test's name
// through the instantiation below.
struct DecodeCase {
    const char* name;
    PngLayout layout;
    std::vector<uint32_t> expected;
};

// Worked cases: 16-bit samples keep their high byte (0x1234, 0xABCD, 0xFFFF give 0xFF12ABFF);
// 1-bit grey 0xA0 is bits 1,0,1 for three pixels, so white, black, white; in palette4 the row byte
// 0x01 holds indices 0 then 1, so red then blue, and 0x10 reverses them.
const DecodeCase kCases[] = {
    {"rgb8_is_opaque", {PNG_COLOR_TYPE_RGB, 8, 2, 1, {255, 0, 0, 0, 16, 32}, {}, {}}, {0xFFFF0000u, 0xFF001020u}},
    {"rgba8_keeps_alpha", {PNG_COLOR_TYPE_RGBA, 8, 2, 1, {1, 2, 3, 4, 250, 251, 252, 0}, {}, {}},
     {0x04010203u, 0x00FAFBFCu}},
    {"grey8_becomes_colour", {PNG_COLOR_TYPE_GRAY, 8, 3, 1, {0, 128, 255}, {}, {}},
     {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu}},
    {"grey1_expands", {PNG_COLOR_TYPE_GRAY, 1, 3, 1, {0xA0}, {}, {}}, {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}},
    {"grey_alpha8", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, 1, {200, 100}, {}, {}}, {0x64C8C8C8u}},
    {"rgb16_cut_to_8", {PNG_COLOR_TYPE_RGB, 16, 1, 1, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}, {}, {}}, {0xFF12ABFFu}},
    {"rgba16_cut_to_8", {PNG_COLOR_TYPE_RGBA, 16, 1, 1, {0x80, 0, 0x40, 0, 0x20, 0, 0x10, 0}, {}, {}},
     {0x10804020u}},
    {"grey16_cut_to_8", {PNG_COLOR_TYPE_GRAY, 16, 1, 1, {0x7F, 0xFF}, {}, {}}, {0xFF7F7F7Fu}},
    {"palette_without_transparency",
     {PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {1, 0}, {{10, 20, 30}, {40, 50, 60}}, {}},
     {0xFF28323Cu, 0xFF0A141Eu}},
    {"palette_with_transparency",
     {PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {0, 1}, {{10, 20, 30}, {40, 50, 60}}, {0, 128}},
     {0x000A141Eu, 0x8028323Cu}},
    {"palette4", {PNG_COLOR_TYPE_PALETTE, 4, 2, 2, {0x01, 0x10}, {{255, 0, 0}, {0, 0, 255}}, {}},
     {0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u}},
};

class PngDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PngDecodeTest, GivesEightBitPixelsWithAlpha)
{
    const DecodeCase& c = GetParam();
    std::vector<uint8_t> file = Encode(c.layout);
    ASSERT_FALSE(file.empty());
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = Decode(file, &width, &height);
    EXPECT_EQ(width, c.layout.width);
    EXPECT_EQ(height, c.layout.height);
    // Asserting the size first keeps the loop below within both vectors.
    ASSERT_EQ(pixels.size(), c.expected.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(pixels[i], c.expected[i]) << "pixel " << i << std::hex << " got " << pixels[i];
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngDecodeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(PngRead, NotAPngFailsWithBothConsoleLines)
{
    const std::string text = "GIF89a not a png";
    int width = 0, height = 0;
    testing::internal::CaptureStdout();
    // A failed load returns null and sets both dimensions to -1 instead of leaving them as they
    // were.
    const uint32_t* pixels = PNG_LoadToBitmap(text.data(), int(text.size()), &width, &height, 0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_NE(log.find("Not a PNG"), std::string::npos) << log;
    EXPECT_NE(log.find("ReadPNG :: a PNG error occured"), std::string::npos) << log;
}

TEST(PngRead, DamagedOrShortDataFails)
{
    std::vector<uint8_t> file = Encode({PNG_COLOR_TYPE_RGB, 8, 4, 4, std::vector<uint8_t>(48, 7), {}, {}});
    int width = 0, height = 0;
    // The cuts: an empty buffer, one inside the 8-byte signature, one just after it, one inside
    // IHDR, and one 13 bytes short, which drops the 12-byte IEND and the last CRC byte of the
    // chunk before it.
    for (size_t cut : {size_t(0), size_t(4), size_t(8), size_t(20), file.size() - 13}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(PNG_LoadToBitmap(file.data(), int(cut), &width, &height, 0), nullptr) << cut;
        testing::internal::GetCapturedStdout();
        // `width` is shared across iterations, so this checks that every failing call writes -1
        // again.
        EXPECT_EQ(width, -1);
    }
    // A corrupted IDAT fails cleanly too.
    std::vector<uint8_t> damaged = file;
    // The 8-byte signature and the 25-byte IHDR end at 33, and IDAT's length and type take 33..40,
    // so the flipped bytes run from IDAT's data to just before IEND, leaving the header valid.
    for (size_t i = 41; i < damaged.size() - 12; ++i) damaged[i] ^= 0x5A;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PNG_LoadToBitmap(damaged.data(), int(damaged.size()), &width, &height, 0), nullptr);
    testing::internal::GetCapturedStdout();
    PNG_Free();
}

// A header may announce far more pixels than the file could ever hold (a
// plain 16384 x 16384 image compresses to about 1 MB and decodes to 1 GiB):
// past the pixel budget the image is refused from its header, with a line
// that says why, before any pixel memory is taken.
TEST(PngRead, HeaderPastThePixelBudgetIsRefusedBeforeDecoding)
{
    std::vector<uint8_t> file = Encode({PNG_COLOR_TYPE_RGB, 8, 4, 4, std::vector<uint8_t>(48, 7), {}, {}});
    // PNG stores integers big-endian, so the most significant byte goes first.
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    // IHDR: length at 8, type at 12, width at 16, height at 20, CRC at 29.
    put32(16, 16384);
    put32(20, 16384);
    // The CRC covers the 4-byte type and 13 data bytes, 17 bytes from offset 12, and sits at 12 +
    // 17 = 29; without it the header would fail its checksum instead of the pixel budget.
    put32(29, uint32_t(crc32(0, file.data() + 12, 17)));
    int width = 0, height = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PNG_LoadToBitmap(file.data(), int(file.size()), &width, &height, 0), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(width, -1);
    // 16384 x 16384 = 268,435,456 pixels, which at 4 bytes each is 1 GiB.
    EXPECT_NE(log.find("Image too large: 16384 x 16384 pixels"), std::string::npos) << log;
    PNG_Free();
}

TEST(PngRead, SecondLoadWithoutFreeGivesTheOpenImage)
{
    std::vector<uint8_t> red = Encode({PNG_COLOR_TYPE_RGB, 8, 1, 1, {255, 0, 0}, {}, {}});
    std::vector<uint8_t> wide = Encode({PNG_COLOR_TYPE_RGB, 8, 2, 1, {0, 0, 255, 0, 0, 255}, {}, {}});
    int width = 0, height = 0;
    const uint32_t* first = PNG_LoadToBitmap(red.data(), int(red.size()), &width, &height, 0);
    ASSERT_NE(first, nullptr);
    // While an image is open, a further load returns that image's buffer and size: width stays 1
    // and the first pixel is still red.
    const uint32_t* second = PNG_LoadToBitmap(wide.data(), int(wide.size()), &width, &height, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(second[0], 0xFFFF0000u);
    PNG_Free();
    // After PNG_Free the same call decodes the 2-pixel blue image.
    const uint32_t* third = PNG_LoadToBitmap(wide.data(), int(wide.size()), &width, &height, 0);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(third[0], 0xFF0000FFu);
    PNG_Free();
}

}  // namespace
