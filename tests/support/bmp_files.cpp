/*
 * Decodes uncompressed 24-bit BMP files into 0xFFRRGGBB pixels with rows from the top. DecodeBmp
 * checks the magic, the stated file size, the pixel offset, the header size, the bit depth and the
 * exact length before reading, and returns a 0 x 0 image on any mismatch; ReadBmp only reads the
 * file and decodes it.
 */
#include "support/bmp_files.h"

#include "support/test_support.h"

namespace qmtest {

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

BmpImage DecodeBmp(const std::vector<uint8_t>& bytes)
{
    BmpImage image;
    constexpr size_t kHeader = 54;
    if (bytes.size() < kHeader || bytes[0] != 'B' || bytes[1] != 'M') return image;
    if (Le32(bytes, 2) != bytes.size() || Le32(bytes, 10) != kHeader || Le32(bytes, 14) != 40) return image;
    if ((bytes[28] | bytes[29] << 8) != 24) return image;
    const int width = int(Le32(bytes, 18)), height = int(Le32(bytes, 22));
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, stored as 16.
    const size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
    // The length must match exactly, so trailing bytes or a short file are rejected as well.
    if (width < 1 || height < 1 || kHeader + row * size_t(height) != bytes.size()) return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        // BMP rows are stored bottom-up, so output row 0 is read from the last stored row.
        const uint8_t* line = bytes.data() + kHeader + row * size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = line + 3 * size_t(x);
            image.pixels[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    return image;
}

BmpImage ReadBmp(const std::string& path) { return DecodeBmp(ReadBytes(path)); }

}  // namespace qmtest
