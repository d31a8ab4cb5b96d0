#pragma once
// Textured drawing: one image, by texture id or by texture-page entry, becomes
// one quad (or a grid of tiles) in the vertex batch.  The drawers themselves
// are declared in graphics.h; this header adds the low-level quad writer and
// the colour helpers the drawers share.
#include <cstdint>

#include "graphics/graphics.h"

// Below these angles (radians) no rotation is done: the ext and part drawers
// use the first, the general drawers the second.
constexpr float kRotationThresholdExt = 0.001f;
constexpr float kRotationThresholdGeneral = 0.01f;

// Six vertices p1, p2, p3, p3, p4, p1 with texture coordinates (uL, vT),
// (uR, vT), (uR, vB), (uR, vB), (uL, vB), (uL, vT) and the device colour words
// c1, c2, c3, c3, c4, c1.  Nothing for a null texture.
void GR_Texture_Draw_Quad(DeviceTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3,
                          float x4, float y4, float uLeft, float vTop, float uRight, float vBottom, uint32_t colour1,
                          uint32_t colour2, uint32_t colour3, uint32_t colour4);

// The texture record an entry's field 10 names, or null when it names none.
TEXTURE_RECORD* GR_TPE_Record(const TexturePageEntry* entry);
