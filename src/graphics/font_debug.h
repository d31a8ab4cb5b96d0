#pragma once
// The built-in debug font: an 8 x 16 bitmap font for the characters 32 to
// 137 that ships inside the program (drawn by tools/quillpack/font_debug_gen.py),
// so text can be drawn before, or without, any font of the game.
#include <cstdint>

constexpr int kDebugFontFirst = 32;
constexpr int kDebugFontLast = 137;
constexpr int kDebugFontGlyphs = kDebugFontLast - kDebugFontFirst + 1;
// Every glyph's cell, and the texture the cells are laid out on (32 x 8 cells).
constexpr int kDebugFontCellWidth = 8;
constexpr int kDebugFontCellHeight = 16;
constexpr int kDebugFontTextureWidth = 256;
constexpr int kDebugFontTextureHeight = 128;

// Four bytes per glyph, characters first..last in order: x, y, width, height
// of its rectangle on the texture.  Exactly kDebugFontGlyphs entries.
const uint8_t* DebugFont_GlyphTable();
// Makes the font's texture (white, the glyphs' pixels in alpha); its id, or
// -1 when no texture can be made.
int DebugFont_CreateTexture();
