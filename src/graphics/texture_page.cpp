// Texture pages of the game file (see texture_page.h).
#include "graphics/texture_page.h"

#include <vector>

#include "platform/gl/gl_device.h"
#include "resources/game_file.h"

namespace {

constexpr uint32_t kEntryBytes = sizeof(TexturePageEntry);
constexpr uint32_t kEntryAlignment = alignof(TexturePageEntry);
// Images longer than this cannot be handed to the decoder, whose lengths are
// signed 32-bit.
constexpr uint32_t kMaxImageLength = 0x7FFFFFFF;

}  // namespace

TexturePageEntry* TPE_At(uint32_t fileOffset)
{
    if (fileOffset % kEntryAlignment != 0) return nullptr;
    // The block itself is allocated on a 16-byte boundary, so an even offset
    // gives an address where 16-bit fields may be read.
    return reinterpret_cast<TexturePageEntry*>(Wad_At(fileOffset, kEntryBytes));
}

void TexturePage_BeginBatch(const uint8_t* const* images, const uint32_t* lengths, uint32_t count)
{
    std::vector<gl::EncodedImage> batch;
    for (uint32_t i = 0; i < count; ++i)
        if (images[i] != nullptr && lengths[i] != 0 && lengths[i] <= kMaxImageLength) batch.push_back({images[i], lengths[i]});
    gl::BeginImageBatch(batch.data(), batch.size());
}

void TexturePage_EndBatch() { gl::EndImageBatch(); }

int TexturePage_CreateTexture(const uint8_t* image, uint32_t length, bool flag)
{
    if (image == nullptr || length == 0 || length > kMaxImageLength) return -1;
    return GR_Texture_Load(image, int(length), 0, flag ? 1 : 0);
}
