// CBitmap32 without a device: the stream forms (and their damaged cases),
// constructors, gradients, background removal and smoothing, conversions,
// and the BMP image builder byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "graphics/bitmap32.h"
#include "platform/bitmap.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;     // pixel words: alpha, red, green, blue
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

uint32_t Pixel(const CBitmap32& b, int x, int y) { return b.GetData().pixels[size_t(y) * b.GetWidth() + x]; }

// A bitmap of the given pixels, row by row.
CBitmap32* Make(int width, int height, const std::vector<uint32_t>& pixels)
{
    auto* b = new CBitmap32(width, height, 0);
    std::memcpy(b->GetData().pixels, pixels.data(), pixels.size() * 4);
    return b;
}

// A stream of the 800 form (or 540 when compressed) holding `pixelBytes`.
CStream* StreamOf(int version, int width, int height, const std::vector<uint8_t>& pixelBytes)
{
    auto* stream = new CStream(0);
    stream->WriteInteger(version);
    if (version == 540) stream->WriteInteger(1);
    stream->WriteInteger(width);
    stream->WriteInteger(height);
    CStream pixels(0);
    pixels.Write(pixelBytes.data(), int32_t(pixelBytes.size()));
    if (version == 540) {
        ZCompressStream(stream, &pixels);
    } else {
        stream->WriteInteger(int32_t(pixelBytes.size()));
        stream->Write(pixelBytes.data(), int32_t(pixelBytes.size()));
    }
    stream->SetPosition(0);
    return stream;
}

TEST(Bitmap32Stream, BothFormsReadTheirPixelsAndDamagedSizesAreRefused)
{
    const std::vector<uint8_t> bytes = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0x80};   // blue, then half-clear green
    for (int version : {540, 800}) {
        CStream* stream = StreamOf(version, 2, 1, bytes);
        CBitmap32 bitmap(stream);
        CStream::Delete(stream);
        ASSERT_TRUE(bitmap.IsValid()) << version;
        EXPECT_EQ(bitmap.GetWidth(), 2);
        EXPECT_EQ(Pixel(bitmap, 0, 0), kBlue);
        EXPECT_EQ(Pixel(bitmap, 1, 0), 0x8000FF00u);
    }
    const struct {
        int version, width, height;
        size_t bytes;
    } refused[] = {
        {800, 3, 1, 8},          // more pixels than bytes
        {540, 2, 2, 8},
        {800, -2, -1, 8},        // a negative size
        {800, 1 << 20, 1 << 20, 8},   // a size no image has
        {700, 2, 1, 8},          // an unknown version
    };
    for (const auto& c : refused) {
        CStream* stream = StreamOf(c.version, c.width, c.height, std::vector<uint8_t>(c.bytes, 0x11));
        CBitmap32 bitmap(stream);
        CStream::Delete(stream);
        EXPECT_FALSE(bitmap.IsValid()) << c.version << " " << c.width << "x" << c.height;
    }
}

TEST(Bitmap32, BlankPartsAndConversions)
{
    CBitmap32 blank(0, 0, 0x0000FF);
    EXPECT_EQ(blank.GetWidth(), 1);
    EXPECT_EQ(Pixel(blank, 0, 0), kRed);   // script red has red in the low byte

    CBitmap32* source = Make(3, 2, {kRed, kBlue, kWhite, kBlue, kWhite, 0x00123456u});
    CBitmap32 part(source, 1, 0, 2, 2);
    ASSERT_TRUE(part.IsValid());
    EXPECT_EQ(Pixel(part, 0, 0), kBlue);
    EXPECT_EQ(Pixel(part, 1, 1), 0x00123456u);
    EXPECT_FALSE(CBitmap32(source, 1, 0, 3, 2).IsValid());    // one pixel past the right edge
    EXPECT_FALSE(CBitmap32(source, 0, 0, -1, 2).IsValid());

    // 24-bit out and back: opaque; 32-bit RGBA bytes; with alpha kept.
    IBitmap* rgb = source->ToIBitmap();
    CBitmap32 back(rgb, false, false, false);
    EXPECT_EQ(Pixel(back, 2, 1), 0xFF123456u);
    EXPECT_FALSE(CBitmap32(rgb, false, false, true).IsValid());   // alpha wanted, 24-bit given
    delete rgb;
    IBitmap* rgba = source->ToIBitmapRGBA();
    uint8_t* row = nullptr;
    int32_t stride = 0;
    rgba->ScanLine(0, &row, &stride);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{0xFF, 0, 0, 0xFF}));
    delete rgba;
    delete source;
}

TEST(Bitmap32, GradientsFollowTheirKinds)
{
    // Horizontal: column x has x / w of the way.
    CBitmap32* h = CBitmap32::CreateGradient(4, 1, 0x000000, 0x0000FF, 0);
    EXPECT_EQ(Pixel(*h, 0, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(*h, 2, 0), 0xFF800000u);   // 255 / 2 rounds to even: 128
    delete h;
    // Ellipse on 10 x 4: two rings, the inner one half way.
    CBitmap32* e = CBitmap32::CreateGradient(10, 4, 0x000000, 0xFFFFFF, 3);
    EXPECT_EQ(Pixel(*e, 0, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(*e, 5, 2), 0xFF808080u);
    delete e;
    CBitmap32* none = CBitmap32::CreateGradient(2, 2, 0xFFFFFF, 0xFFFFFF, 6);
    EXPECT_EQ(Pixel(*none, 1, 1), 0xFF000000u);
    delete none;
}

TEST(Bitmap32, RemovingTheBackgroundFillsAndSmoothingThinsEdges)
{
    // White background (bottom-left), one red pixel in the middle of a row.
    CBitmap32* b = Make(3, 1, {kWhite, kRed, kWhite});
    b->RemoveBack();
    EXPECT_EQ(Pixel(*b, 0, 0), 0x00FF0000u);   // transparent, the neighbour's colour
    EXPECT_EQ(Pixel(*b, 1, 0), kRed);
    b->SmoothEdges();
    EXPECT_EQ(Pixel(*b, 1, 0) >> 24, 0xFFu - 0x40u);   // two transparent neighbours
    delete b;
}

TEST(Bitmap32, BmpImagesAreBottomUpWithPaddedRows)
{
    const uint32_t pixels[6] = {0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu, 0xFF0D0E0Fu, 0xFF101112u};
    int size = 0;
    uint8_t* bmp = GR_Make_BMP(pixels, 3, 2, &size, 4);
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(size, 78);
    const std::vector<uint8_t> file(bmp, bmp + size);
    MemoryManager::Free(bmp);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4), (std::vector<uint8_t>{0x42, 0x4D, 0x4E, 0x00}));
    const uint8_t header[] = {0x42, 0x4D, 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,
                              1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + sizeof header),
              std::vector<uint8_t>(header, header + sizeof header));
    // The bottom row first, B G R per pixel, three padding bytes.
    const std::vector<uint8_t> rows = {0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0,
                                       0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.end()), rows);
    EXPECT_EQ(GR_Make_BMP(pixels, 0, 2, &size, 4), nullptr);
    EXPECT_EQ(size, 0);
}

}  // namespace
