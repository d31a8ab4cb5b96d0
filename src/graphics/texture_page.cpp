// Texture pages of the game file (see texture_page.h).
#include "graphics/texture_page.h"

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

int TexturePage_CreateTexture(const uint8_t* image, uint32_t length, bool flag)
{
    if (image == nullptr || length == 0 || length > kMaxImageLength) return -1;
    return GR_Texture_Load(image, int(length), 0, flag ? 1 : 0);
}
