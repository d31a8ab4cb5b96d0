#pragma once
// PNG files made in memory for the tests that load images.
#include <cstdint>
#include <vector>

namespace qmtest {

// A w x h PNG of `pixels`, row by row, each pixel 0xAARRGGBB (in memory the
// bytes B, G, R, A, as the runtime's bitmaps hold them).
std::vector<uint8_t> EncodePng(const std::vector<uint32_t>& pixels, int w, int h);

}  // namespace qmtest
