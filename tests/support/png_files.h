#pragma once
// PNG files made in memory for the tests that load images.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qmtest {

// A w x h PNG of `pixels`, row by row, each pixel 0xAARRGGBB (in memory the
// bytes B, G, R, A, as the runtime's bitmaps hold them).
std::vector<uint8_t> EncodePng(const std::vector<uint32_t>& pixels, int w, int h);

// A PNG of any colour type, depth and filter choice, written through libpng
// (colour types, depths and filters as libpng numbers them).
struct PngLayout {
    int colourType;
    int bitDepth;
    int width, height;
    std::vector<uint8_t> rows;                        // packed rows as libpng takes them
    std::vector<std::array<uint8_t, 3>> palette;      // red, green, blue
    std::vector<uint8_t> transparency;                // tRNS entries (palette images)
    int filters = -1;                                 // libpng's own choice
    bool interlaced = false;
    size_t idatSize = 0;                              // how the stream is cut into IDAT chunks; 0 libpng's
    bool srgb = false;                                // an sRGB chunk before the image
};
std::vector<uint8_t> EncodePng(const PngLayout& layout);

}  // namespace qmtest
