/*
 * Tests how TBitmap loads bitmap files from an in-memory stream, how it hands out scan lines and
 * copies itself, and also BitmapLoader and the embedded image table. MakeBmp builds a file from
 * rows given top first, Load copies that file into a MEM_ALLOC block, attaches it to a CStream and
 * calls LoadFromStream, and Row reads one line back through ScanLine. The tests compare the rows
 * read back with the rows put in, check that damaged files are refused with no pixel block left
 * behind, and check that a new size drops the old pixels. EmbeddedImage_SetTable sets a table that
 * later EmbeddedImage calls read, so the last test clears it again with nullptr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "platform/bitmap.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v little-endian, lowest byte first, so 40 becomes 40, 0, 0, 0; b.at throws if the four
// bytes run past the end, so a bad offset fails loudly instead of writing outside the file.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// A bitmap file of the given rows (top row first, unpadded bytes), written
// bottom row first with each row padded to 4 bytes, as files are.
Bytes MakeBmp(int32_t width, uint16_t bits, const std::vector<Bytes>& rows, const Bytes& palette = {},
              bool topDown = false) {
    int32_t height = static_cast<int32_t>(rows.size());
    // Each row is width times bits, rounded up to whole 32-bit words and given in bytes: 3 pixels
    // at 24 bits is 72 bits, (72 + 31) / 32 = 3 words, so 12 bytes.
    size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    // Pixel data starts after the 14-byte file header, the 40-byte information header and the
    // palette.
    size_t offset = 14 + 40 + palette.size();
    Bytes file(offset + stride * height, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<uint32_t>(file.size()));
    Put32(file, 10, static_cast<uint32_t>(offset));
    Put32(file, 14, 40);
    Put32(file, 18, static_cast<uint32_t>(width));
    // A negative height marks a file whose rows are stored top row first.
    Put32(file, 22, static_cast<uint32_t>(topDown ? -height : height));
    // One plane at offset 26, and the bits per pixel at offset 28.
    file[26] = 1;
    file[28] = static_cast<uint8_t>(bits);
    // The colour count at offset 46 is the number of four-byte palette entries, and the palette
    // itself sits right after the headers at 54.
    Put32(file, 46, static_cast<uint32_t>(palette.size() / 4));
    std::copy(palette.begin(), palette.end(), file.begin() + 54);
    for (int32_t y = 0; y < height; ++y) {
        // Picture row y goes to file row height - 1 - y unless the file is top-down; with two
        // rows, row 0 lands at file row 1.
        size_t fileRow = topDown ? y : height - 1 - y;
        std::copy(rows[y].begin(), rows[y].end(), file.begin() + offset + fileRow * stride);
    }
    return file;
}

bool Load(TBitmap& bitmap, const Bytes& file) {
    // At least one byte is allocated so that an empty file still gets a real block, while the
    // stream is told the file's true size, which may be 0.
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(file.empty() ? 1 : file.size()));
    if (!file.empty()) memcpy(block, file.data(), file.size());
    CStream stream;
    stream.Attach(block, static_cast<int32_t>(file.size()));
    return bitmap.LoadFromStream(&stream);
}

// Copies `length` bytes of line y, or gives an empty vector when ScanLine yields no row. The
// stride is read but not used.
Bytes Row(TBitmap& bitmap, int32_t y, size_t length) {
    uint8_t* row = nullptr;
    int32_t stride = 0;
    bitmap.ScanLine(y, &row, &stride);
    return row != nullptr ? Bytes(row, row + length) : Bytes{};
}

}  // namespace

TEST(Bitmap, PaddedTwentyFourBitRowsLoadTopFirst) {
    // Three pixels of three bytes: 9 bytes of data in a 12-byte row.
    const std::vector<Bytes> rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}};
    TBitmap bitmap;
    ASSERT_TRUE(Load(bitmap, MakeBmp(3, 24, rows)));
    EXPECT_EQ(bitmap.GetPixelFormat(), kPixelFormat24Bit);
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    EXPECT_EQ(bitmap.GetStride(), 12);
    EXPECT_EQ(Row(bitmap, 0, 9), rows[0]);
    EXPECT_EQ(Row(bitmap, 1, 9), rows[1]);
    // Row 2 lies past the height of 2, so ScanLine yields no row.
    EXPECT_EQ(Row(bitmap, 2, 9), Bytes{});
}

TEST(Bitmap, ThirtyTwoBitAndTopDownFiles) {
    const std::vector<Bytes> rows = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // The same rows must come back whichever order the file stores them in; one 32-bit pixel makes
    // a 4-byte row with no padding.
    for (bool topDown : {false, true}) {
        TBitmap bitmap;
        ASSERT_TRUE(Load(bitmap, MakeBmp(1, 32, rows, {}, topDown)));
        EXPECT_EQ(bitmap.GetPixelFormat(), kPixelFormat32Bit);
        EXPECT_EQ(bitmap.GetHeight(), 3);
        for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(Row(bitmap, y, 4), rows[y]) << topDown << y;
    }
}

TEST(Bitmap, EightBitImagesBecomeThirtyTwoBitThroughThePalette) {
    const Bytes palette = {10, 20, 30, 0, 40, 50, 60, 0};  // two (blue, green, red, unused) entries
    TBitmap bitmap;
    // Each 8-bit index becomes four bytes: the palette's blue, green and red, then 255. Three
    // pixels therefore make a 12-byte row.
    ASSERT_TRUE(Load(bitmap, MakeBmp(3, 8, {{0, 1, 7}, {1, 1, 0}}, palette)));
    EXPECT_EQ(bitmap.GetPixelFormat(), kPixelFormat32Bit);
    EXPECT_EQ(bitmap.GetStride(), 12);
    // Index 7 lies beyond the two entries: opaque black.
    EXPECT_EQ(Row(bitmap, 0, 12), (Bytes{10, 20, 30, 255, 40, 50, 60, 255, 0, 0, 0, 255}));
    EXPECT_EQ(Row(bitmap, 1, 12), (Bytes{40, 50, 60, 255, 40, 50, 60, 255, 10, 20, 30, 255}));
}

TEST(Bitmap, DamagedFilesAreRefusedWithoutReadingOutside) {
    const Bytes good = MakeBmp(2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    auto with = [&](size_t at, uint32_t value) {
        Bytes b = good;
        Put32(b, at, value);
        return b;
    };
    const Bytes cases[] = {
        {},
        {'B'},
        Bytes(good.begin(), good.begin() + 40),       // cut inside the header
        Bytes(good.begin(), good.end() - 1),           // a byte of the rows missing
        with(18, 0x7FFFFFFF),                          // width far beyond the data
        with(22, 0x40000000),                          // height far beyond the data
        with(22, 0x80000000),                          // the most negative height
        with(10, 0xFFFFFFF0),                          // pixel offset beyond the file
        with(10, 4),                                   // pixel offset inside the header
        with(14, 12),                                  // an information header too small
        with(30, 1),                                   // run-length compression
    };
    int index = 0;
    // Each case gets a fresh bitmap, and a refused load must leave Block returning null.
    for (const Bytes& file : cases) {
        TBitmap bitmap;
        EXPECT_FALSE(Load(bitmap, file)) << "case " << index;
        EXPECT_EQ(bitmap.Block(nullptr), nullptr) << "case " << index;
        ++index;
    }
    Bytes notBitmap = good;
    // Only the first signature byte differs from the good file.
    notBitmap[0] = 'P';
    TBitmap bitmap;
    EXPECT_FALSE(Load(bitmap, notBitmap));
    EXPECT_FALSE(bitmap.LoadFromStream(nullptr));
}

TEST(Bitmap, ScanLineMakesTheImageAndAssignCopiesIt) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(kPixelFormat24Bit);
    bitmap.SetWidth(5);
    bitmap.SetHeight(3);
    // Five pixels at 24 bits take 15 bytes, padded to 16.
    EXPECT_EQ(bitmap.GetStride(), 16);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    // ScanLine on a bitmap that has no pixels yet makes them and returns their start, so row 2
    // begins 2 × 16 = 32 bytes in.
    uint8_t* pixels = bitmap.ScanLine(2, &row, &stride);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(row, pixels + 32);
    EXPECT_EQ(stride, 16);
    memset(row, 0xAB, 15);

    TBitmap copy;
    copy.Assign(&bitmap);
    EXPECT_EQ(copy.GetWidth(), 5);
    EXPECT_EQ(copy.GetPixelFormat(), kPixelFormat24Bit);
    EXPECT_EQ(Row(copy, 2, 15), Bytes(15, 0xAB));
    // Assign gives the copy its own block holding the same bytes.
    EXPECT_NE(copy.Block(nullptr), bitmap.Block(nullptr));

    // A new size drops the old pixels rather than keep rows that no longer fit.
    int32_t changes = bitmap.ChangeCount();
    bitmap.SetWidth(100);
    EXPECT_GT(bitmap.ChangeCount(), changes);
    EXPECT_EQ(bitmap.Block(nullptr), nullptr);
    // The pixels come back zeroed at the new size: 100 pixels × 3 bytes = 300 bytes.
    EXPECT_EQ(Row(bitmap, 2, 300), Bytes(300, 0));
}

TEST(Bitmap, LoaderGivesItsOneFrame) {
    const uint32_t pixels[6] = {1, 2, 3, 4, 5, 0xFFFFFFFF};
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(pixels, 3, 2));
    ASSERT_NE(loader, nullptr);
    // The loader has exactly one frame, index 0; any other index gives null. The caller owns that
    // frame and deletes it.
    EXPECT_FALSE(loader->Query());
    EXPECT_EQ(loader->FrameCount(), 1);
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    EXPECT_EQ(loader->GetFrame(-1), nullptr);
    std::unique_ptr<IBitmap> frame(loader->GetFrame(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 3);
    EXPECT_EQ(frame->GetHeight(), 2);
    EXPECT_EQ(frame->GetPixelFormat(), kPixelFormat32Bit);
    uint8_t* row = nullptr;
    // ScanLine accepts a null stride. The third 4-byte pixel of row 1, at byte 8, is pixels[5].
    frame->ScanLine(1, &row, nullptr);
    ASSERT_NE(row, nullptr);
    uint32_t last = 0;
    memcpy(&last, row + 8, 4);
    EXPECT_EQ(last, 0xFFFFFFFFu);
    EXPECT_EQ(BitmapLoader_Create(pixels, -1, 2), nullptr);
    // Asking for 65536 × 65536 pixels at four bytes each means 2^34 bytes.
    EXPECT_EQ(BitmapLoader_Create(pixels, 0x10000, 0x10000), nullptr);  // more than a block can hold
}

TEST(Bitmap, EmbeddedImageTable) {
    // Two images: "ab" and "xyz".
    const uint8_t table[] = {2, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 3, 0, 0, 0, 22, 0, 0, 0, 'a', 'b', 'x', 'y', 'z'};
    EmbeddedImage_SetTable(table);
    EXPECT_EQ(EmbeddedImage_Size(1), 3u);
    ASSERT_NE(EmbeddedImage_Data(1), nullptr);
    EXPECT_EQ(memcmp(EmbeddedImage_Data(1), "xyz", 3), 0);
    EXPECT_EQ(memcmp(EmbeddedImage_Data(0), "ab", 2), 0);
    // An index past the table, or a negative one, gives a null pointer or a size of 0, and once
    // the table is cleared every lookup gives null.
    EXPECT_EQ(EmbeddedImage_Data(2), nullptr);
    EXPECT_EQ(EmbeddedImage_Size(-1), 0u);
    EmbeddedImage_SetTable(nullptr);
    EXPECT_EQ(EmbeddedImage_Data(0), nullptr);
}
