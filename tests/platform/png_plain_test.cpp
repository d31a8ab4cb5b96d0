// The quick decoder of plain PNGs against libpng: the same pixels for what
// it takes, and a refusal (so that libpng decides) for everything else.
#include "platform/png_plain.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "platform/gl/gl_device.h"
#include "support/png_files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Encoder settings for Write; the defaults describe the plain 8-bit, non-interlaced RGBA form.
struct Options {
    int colour = PNG_COLOR_TYPE_RGB_ALPHA;
    int depth = 8;
    int filters = PNG_ALL_FILTERS;
    bool interlaced = false;
    size_t idatSize = 8192;  // how the stream is cut into IDAT chunks
};

// Noise with runs, so that every filter has work and the stream is not trivial.
std::vector<uint8_t> Rows(uint32_t w, uint32_t h, size_t pixelBytes, unsigned seed)
{
    // Every third group of seven bytes holds the slowly rising i / 64, giving runs, and the rest
    // is random. With a fixed seed, the same arguments always give the same bytes.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size_t(w) * h * pixelBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (i / 7) % 3 == 0 ? uint8_t(i / 64) : uint8_t(random());
    return bytes;
}

// Colour, depth, filters, interlacing and IDAT size come from Options, so this one call covers
// every case.
std::vector<uint8_t> Write(uint32_t w, uint32_t h, const Options& o, const std::vector<uint8_t>& pixels)
{
    return qmtest::EncodePng(
        qmtest::PngLayout{o.colour, o.depth, int(w), int(h), pixels, {}, {}, o.filters, o.interlaced, o.idatSize, true});
}

// What the runtime's libpng decoding makes of the file, as R, G, B, A.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& file, uint32_t* w, uint32_t* h)
{
    // The BGRA buffer is taken over by unique_ptr<uint8_t[]>. Swapping bytes 0 and 2 of each pixel
    // turns it into RGBA to match Plain's output.
    std::unique_ptr<uint8_t[]> bgra(gl::DecodePng(file.data(), uint32_t(file.size()), w, h));
    // A libpng refusal shows as an empty vector.
    if (bgra == nullptr) return {};
    std::vector<uint8_t> pixels(bgra.get(), bgra.get() + size_t(*w) * *h * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

// `block` is decoded into when given (reused when large enough).
std::vector<uint8_t> Plain(const std::vector<uint8_t>& file, uint32_t maxSide, uint32_t* w, uint32_t* h,
                           PixelBlock* block = nullptr)
{
    PixelBlock own;
    // Without a caller's block a local one is used, released on return after the pixels have been
    // copied out.
    if (block == nullptr) block = &own;
    if (!PngPlain_Decode(file.data(), file.size(), maxSide, block, w, h)) return {};
    // A reused block may be larger than the image but must hold at least w * h * 4 bytes.
    EXPECT_GE(block->capacity, size_t(*w) * *h * 4);
    return std::vector<uint8_t>(block->bytes.get(), block->bytes.get() + size_t(*w) * *h * 4);
}

// The offset of the first chunk of a type, or 0.
size_t FindChunk(const std::vector<uint8_t>& file, const char* type)
{
    // Walks the chunks after the 8-byte signature. Each chunk has 4 length bytes, 4 type bytes,
    // its data and a 4-byte CRC, hence the step of 12 plus the length. No chunk starts at offset
    // 0, so 0 can mean absent.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], type, 4) == 0) return at;
        at += 12 + size_t(length);
    }
    return 0;
}

// Big-endian, as PNG stores lengths and CRCs.
void PutBig32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// A chunk inserted before the first IDAT, with its CRC.
std::vector<uint8_t> WithChunk(std::vector<uint8_t> file, const char* type, const std::string& data)
{
    std::vector<uint8_t> chunk(12 + data.size());
    PutBig32(chunk.data(), uint32_t(data.size()));
    std::memcpy(&chunk[4], type, 4);
    std::memcpy(&chunk[8], data.data(), data.size());
    // The CRC covers type and data but not the length field.
    PutBig32(&chunk[8 + data.size()], uint32_t(crc32(0, &chunk[4], uInt(4 + data.size()))));
    file.insert(file.begin() + std::ptrdiff_t(FindChunk(file, "IDAT")), chunk.begin(), chunk.end());
    return file;
}

// One IDAT holding `stream`, in place of the file's IDAT chunks.
std::vector<uint8_t> WithStream(const std::vector<uint8_t>& file, const std::vector<uint8_t>& stream)
{
    // Keeps everything before the first IDAT and from IEND on, so every IDAT between them is
    // replaced by the single new one.
    const size_t idat = FindChunk(file, "IDAT"), end = FindChunk(file, "IEND");
    std::vector<uint8_t> out(file.begin(), file.begin() + std::ptrdiff_t(idat));
    std::vector<uint8_t> chunk(12 + stream.size());
    PutBig32(chunk.data(), uint32_t(stream.size()));
    std::memcpy(&chunk[4], "IDAT", 4);
    std::memcpy(&chunk[8], stream.data(), stream.size());
    PutBig32(&chunk[8 + stream.size()], uint32_t(crc32(0, &chunk[4], uInt(4 + stream.size()))));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), file.begin() + std::ptrdiff_t(end), file.end());
    return out;
}

// The filtered rows of a file's image (its IDAT chunks inflated).
std::vector<uint8_t> Filtered(const std::vector<uint8_t>& file, size_t bytes)
{
    std::vector<uint8_t> stream;
    // Gathers the data of consecutive IDAT chunks until a chunk of another type, so the IDATs must
    // be contiguous and followed by another chunk.
    for (size_t at = FindChunk(file, "IDAT"); std::memcmp(&file[at + 4], "IDAT", 4) == 0;) {
        const uint32_t length = uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        stream.insert(stream.end(), &file[at + 8], &file[at + 8 + length]);
        at += 12 + size_t(length);
    }
    std::vector<uint8_t> rows(bytes);
    // `bytes` must be the exact filtered size; zlib's uncompress reports an error if the stream
    // inflates to more than the buffer holds.
    uLongf size = uLongf(bytes);
    EXPECT_EQ(uncompress(rows.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
    return rows;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& rows)
{
    // compressBound gives the largest possible output, and the vector is then cut to the size
    // compress reports. The result is a zlib stream ending in its Adler-32 trailer.
    std::vector<uint8_t> out(compressBound(uLong(rows.size())));
    uLongf size = uLongf(out.size());
    compress(out.data(), &size, rows.data(), uLong(rows.size()));
    out.resize(size);
    return out;
}

// For RGBA a filtered row is 61 * 4 + 1 = 245 bytes, and the image is 245 * 37 = 9065.
constexpr uint32_t kW = 61, kH = 37;  // odd sizes: no row is a round number of bytes

TEST(PngPlain, DecodesWhatLibpngDecodesToTheSamePixels)
{
    struct Case {
        const char* name;
        int colour;
        int filters;
        size_t idatSize;
    };
    // A single-filter case makes every row use that filter; idatSize values of 100 and 64 split
    // the stream over many chunks.
    const Case cases[] = {
        {"RGBA, no filter", PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_NONE, 8192},
        {"RGBA, sub", PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_SUB, 8192},
        {"RGBA, up", PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_UP, 8192},
        {"RGBA, average", PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_AVG, 8192},
        {"RGBA, Paeth", PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_PAETH, 8192},
        {"RGBA, every filter, many IDATs", PNG_COLOR_TYPE_RGB_ALPHA, PNG_ALL_FILTERS, 100},
        {"RGB, Paeth", PNG_COLOR_TYPE_RGB, PNG_FILTER_PAETH, 8192},
        {"RGB, every filter, many IDATs", PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, 64},
    };
    // One block for every case, as a decoding worker reuses its block; the
    // last image is larger than any before it.
    PixelBlock block;
    for (const Case& c : cases) {
        const size_t pixelBytes = c.colour == PNG_COLOR_TYPE_RGB ? 3 : 4;
        // Only the last case is three times as wide, 183 pixels, so the shared block has to grow
        // there.
        const uint32_t width = &c == &cases[sizeof cases / sizeof cases[0] - 1] ? kW * 3 : kW;
        const std::vector<uint8_t> file =
            Write(width, kH, {c.colour, 8, c.filters, false, c.idatSize}, Rows(width, kH, pixelBytes, 7));
        uint32_t w = 0, h = 0, rw = 0, rh = 0;
        // A largest side of 16384 admits every image in this test.
        const std::vector<uint8_t> plain = Plain(file, 16384, &w, &h, &block);
        const std::vector<uint8_t> reference = Reference(file, &rw, &rh);
        // Without libpng's pixels there is nothing to compare, so the test stops.
        ASSERT_FALSE(reference.empty()) << c.name;
        EXPECT_EQ(w, rw) << c.name;
        EXPECT_EQ(h, rh) << c.name;
        EXPECT_TRUE(plain == reference) << c.name;
    }
}

TEST(PngPlain, LeavesEveryOtherFormAndAnythingUncleanToLibpng)
{
    const std::vector<uint8_t> rgba = Rows(kW, kH, 4, 3);
    const std::vector<uint8_t> good = Write(kW, kH, {}, rgba);
    // One filter byte before each row: (61 * 4 + 1) * 37 = 9065 bytes.
    const size_t filteredBytes = (size_t(kW) * 4 + 1) * kH;
    const std::vector<uint8_t> rows = Filtered(good, filteredBytes);

    std::vector<uint8_t> badCrc = good;
    // Offset 20 from the chunk start is 12 bytes into the first IDAT's data, so the stored CRC no
    // longer matches.
    badCrc[FindChunk(good, "IDAT") + 20] ^= 0x40;
    std::vector<uint8_t> badFilter = rows;
    // Row 5's filter byte set to 5, while filter types run 0 to 4.
    badFilter[(size_t(kW) * 4 + 1) * 5] = 5;
    std::vector<uint8_t> badAdler = Deflated(rows);
    // The last byte of a zlib stream belongs to its Adler-32 checksum.
    badAdler.back() ^= 1;
    std::vector<uint8_t> trailing = Deflated(rows);
    trailing.push_back(0);
    // One byte fewer and one more than the image needs, each compressed into a well-formed stream.
    const std::vector<uint8_t> shortRows(rows.begin(), rows.end() - 1);
    const std::vector<uint8_t> longRows = [&] {
        std::vector<uint8_t> r = rows;
        r.push_back(0);
        return r;
    }();
    std::vector<uint8_t> cut = good;
    // Ends 22 bytes into the first IDAT's data, with no CRC and no IEND.
    cut.resize(FindChunk(good, "IDAT") + 30);

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        uint32_t maxSide;
    };
    // Each file must be refused. The forms are a depth, colour type or interlacing outside plain
    // 8-bit RGB or RGBA, a width of 61 against a maxSide of 60, and a tRNS, PLTE or unknown chunk.
    // The rest is damage to a chunk or to the zlib stream.
    const Case cases[] = {
        {"16-bit", Write(kW, kH, {PNG_COLOR_TYPE_RGB_ALPHA, 16}, Rows(kW, kH, 8, 1)), 16384},
        {"grey", Write(kW, kH, {PNG_COLOR_TYPE_GRAY}, Rows(kW, kH, 1, 1)), 16384},
        {"grey and alpha", Write(kW, kH, {PNG_COLOR_TYPE_GRAY_ALPHA}, Rows(kW, kH, 2, 1)), 16384},
        {"interlaced", Write(kW, kH, {PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_ALL_FILTERS, true}, rgba), 16384},
        {"wider than allowed", good, kW - 1},
        {"a transparency chunk", WithChunk(good, "tRNS", std::string(6, '\0')), 16384},
        {"an unknown chunk", WithChunk(good, "quIl", "x"), 16384},
        {"a palette", WithChunk(good, "PLTE", std::string(3, '\0')), 16384},
        {"a damaged IDAT", badCrc, 16384},
        {"cut short", cut, 16384},
        {"a filter that does not exist", WithStream(good, Deflated(badFilter)), 16384},
        {"a wrong Adler-32", WithStream(good, badAdler), 16384},
        {"bytes after the stream", WithStream(good, trailing), 16384},
        {"image data short", WithStream(good, Deflated(shortRows)), 16384},
        {"image data long", WithStream(good, Deflated(longRows)), 16384},
    };
    uint32_t w = 0, h = 0;
    for (const Case& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.name;
        // A refusal shows as an empty result from Plain.
        EXPECT_TRUE(Plain(c.file, c.maxSide, &w, &h).empty()) << c.name;
    }
    // The harmless kinds of chunk change nothing, and the untouched stream
    // put back as one IDAT still decodes.
    const std::vector<uint8_t> described = WithStream(WithChunk(good, "tEXt", std::string("Title\0page", 10)), Deflated(rows));
    std::vector<uint8_t> reference = Reference(good, &w, &h);
    EXPECT_TRUE(Plain(described, 16384, &w, &h) == reference);
}

}  // namespace
