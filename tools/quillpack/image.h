#pragma once
// Images for the writer: PNG files read into 32-bit pixels and texture pages
// written back as PNG.  Pixels are 0xAARRGGBB words (bytes blue, green, red,
// alpha), rows from the top, as the runtime's images hold them.
#include <cstdint>
#include <string>
#include <vector>

namespace quillpack {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool Opaque(int x, int y) const { return (At(x, y) >> 24) != 0; }
};

// False (with the reason) when the file cannot be read or is not a PNG.
bool ReadPngFile(const std::string& path, Image* image, std::string* error);
// The image as a PNG file image; empty when it cannot be encoded.
std::vector<uint8_t> EncodePng(const Image& image);

}  // namespace quillpack
