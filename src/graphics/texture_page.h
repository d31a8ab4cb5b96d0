#pragma once
// Texture pages of the game file: the TXTR images become textures of the
// texture table, and the TPAG entries that place sprite frames, backgrounds
// and glyph sheets on them are read in place from the game data block.
#include <cstdint>

#include "graphics/graphics.h"

// The texture-page entry at a file offset of the game data block; null when
// the offset is 0, the entry does not lie wholly inside the block, or it is
// not on a 2-byte boundary (its fields are read in place as 16-bit words).
TexturePageEntry* TPE_At(uint32_t fileOffset);

// One encoded image of TXTR ("RAW " block or image file, exactly `length`
// bytes) as a new texture; its id, or -1 when it does not decode.
int TexturePage_CreateTexture(const uint8_t* image, uint32_t length, bool flag);
// The images that TexturePage_CreateTexture is about to be handed in turn:
// they are decoded ahead on worker threads, textures still made in order.
void TexturePage_BeginBatch(const uint8_t* const* images, const uint32_t* lengths, uint32_t count);
void TexturePage_EndBatch();
