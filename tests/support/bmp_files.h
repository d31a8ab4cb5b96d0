#pragma once
// Reading back the 24-bit BMP files the runtime writes (screenshots and
// saved surfaces).
#include <cstdint>
#include <string>
#include <vector>

namespace qmtest {

struct BmpImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0xFFRRGGBB, rows from the top
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The image of a 24-bit bottom-up BMP file's bytes; empty (0 x 0) when the
// bytes are not one (a wrong header, size or length).
BmpImage DecodeBmp(const std::vector<uint8_t>& bytes);
BmpImage ReadBmp(const std::string& path);

}  // namespace qmtest
