// Reads arbitrary bytes as a PNG image with the quick decoder of the plain
// form, after putting right every chunk's CRC (so that changed bytes reach
// the image data instead of stopping at the checksum).  Whatever it decodes
// must decode through libpng to the same size and the same pixels; nothing
// may crash, hang or read outside the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

#include "platform/gl/gl_device.h"
#include "platform/png_plain.h"

namespace {

constexpr uint32_t kMaxSide = 256;

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void FixCrcs(std::vector<uint8_t>& file)
{
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = Big32(&file[at]);
        if (length > file.size() - at - 12) return;
        const uint32_t crc = uint32_t(crc32(0, &file[at + 4], uInt(length + 4)));
        uint8_t* out = &file[at + 8 + length];
        out[0] = uint8_t(crc >> 24), out[1] = uint8_t(crc >> 16), out[2] = uint8_t(crc >> 8), out[3] = uint8_t(crc);
        at += 12 + size_t(length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    FixCrcs(file);
    PixelBlock block;
    uint32_t width = 0, height = 0;
    if (!PngPlain_Decode(file.data(), file.size(), kMaxSide, &block, &width, &height)) return 0;
    uint32_t w = 0, h = 0;
    std::unique_ptr<uint8_t[]> bgra(gl::DecodePng(file.data(), uint32_t(file.size()), &w, &h));
    if (bgra == nullptr || w != width || h != height) __builtin_trap();
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const uint8_t* a = block.bytes.get() + i * 4;
        const uint8_t* b = bgra.get() + i * 4;
        if (a[0] != b[2] || a[1] != b[1] || a[2] != b[0] || a[3] != b[3]) __builtin_trap();
    }
    return 0;
}
