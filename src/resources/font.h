#pragma once
// Font resources: CFontQL maps characters to glyphs (rectangles on a texture
// with an advance and an offset) and draws strings with them; the font table
// keeps the game's fonts by index.
//
// Fonts come from the game data file's FONT chunk (glyphs on a texture-page
// entry), from system font descriptions at run time (Font_Add: no glyph
// builder exists here, so such fonts have none and measure 0), and the text
// drawer makes one built-in debug font that lives outside the table.
//
// FONT chunk: a list of entry offsets (0 = empty slot); the chunk's last 512
// bytes are a table of 256 16-bit characters (for sprite fonts).  An entry:
//   0 name, 4 face name (strings), 8 size, 12 bold, 16 italic,
//   20 first character (bits 0-15) | charset (16-23, when not 0)
//      | antialias + 1 (24-31, when not 0),
//   24 last character, 28 texture-page entry offset, 32 x scale (f32),
//   36 y scale (f32), 40 glyph count G, 44 G glyph-record offsets;
// a glyph record is seven i16: character, x, y, width, height, shift, offset.
#include <cstdint>

#include "graphics/graphics.h"
#include "resources/game_file.h"

class CStream;

struct FontGlyph {
    int16_t character;
    int16_t x, y;            // rectangle on the entry (or the font's texture)
    int16_t width, height;
    int16_t shift;           // advance to the next character
    int16_t offset;          // added to the pen before drawing
};
static_assert(sizeof(FontGlyph) == 14, "glyph records are read from the game file");

// Where a string is drawn: position, scales and angle (degrees).
struct FontPlacement {
    float x, y;
    float xscale = 1.0f, yscale = 1.0f;
    float angle = 0.0f;
};

class CFontQL {
public:
    CFontQL();
    virtual ~CFontQL();
    CFontQL(const CFontQL&) = delete;
    CFontQL& operator=(const CFontQL&) = delete;

    // Back to the defaults: no face, size 12, first 32, last 128, no glyphs.
    void Clear();
    // Reads the FONT entry at a file offset; false (with Wad_Fail) when it is damaged.
    bool LoadFromChunk(uint32_t entryOffset);
    // The stream form: version 540 (bitmap in a compressed block) or 800
    // (a length-prefixed block); glyphs for the characters 0..255, then the
    // bitmap (one coverage byte a pixel).  False on another version or a
    // damaged stream.  CreateTexture makes the bitmap a texture.
    bool LoadFromStream(CStream* stream);
    // Becomes a copy of another font: its fields and glyphs, the game file's
    // entry of a chunk font, the bitmap of a stream font (CreateTexture then
    // makes the copy's own texture).
    void Assign(const CFontQL& other);
    // A system font: the glyphs of first..last rendered from the installed
    // font that best matches the face name and style (none when no font
    // could be rendered; the console says why).
    void InitSystem(const char* face, int size, bool bold, bool italic, int first, int last);
    // The debug font: `tableGlyphs` entries of 4 bytes (x, y, width, height)
    // for the characters from `first`; glyphs past the table are not made,
    // so every read stays inside it.
    void InitDebug(const uint8_t* table, int tableGlyphs, int first, int last, int texture, int textureWidth,
                   int textureHeight);
    // A sprite font: glyph k is frame k of the sprite and stands for
    // character k of `map` (UTF-8); at most one glyph per frame, and a space
    // is added when the map has none.  Proportional glyphs advance by their
    // frame's trimmed width, others by the sprite's width, plus `separation`.
    void InitSprite(int sprite, const char* map, bool proportional, int separation);

    const FontGlyph* GetGlyph(int character) const;
    // A missing character counts as the font's first glyph (0 without glyphs).
    int GetGlyphShift(int character) const;
    // Sum of the shifts; 0 for a null or empty text or a font without glyphs.
    int StringWidth(const uint16_t* text) const;
    int TextHeight() const { return m_lineHeight; }

    const char* GetFontName() const { return m_face != nullptr ? m_face : ""; }
    int GetSize() const { return m_size; }
    bool GetBold() const { return m_bold; }
    bool GetItalic() const { return m_italic; }
    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }
    int GetCharset() const { return m_charset; }
    int GetAntialias() const { return m_antialias; }
    int GlyphCount() const { return m_glyphCount; }
    int GetSprite() const { return m_sprite; }
    // False for a font meant to have a texture of its own that could not be made.
    bool HasOwnTexture() const { return m_texture >= 0; }

    // One line of text; colours are script colours, alpha 0..1.
    void Draw(float x, float y, const uint16_t* text, int colour, float alpha) const;
    void DrawTransformed(const FontPlacement& at, const uint16_t* text, int colour, float alpha) const;
    // Corner colours: 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left,
    // merged across the string from left to right.
    void DrawColour(float x, float y, const uint16_t* text, const int colours[4], float alpha) const;
    void DrawTransformedColour(const FontPlacement& at, const uint16_t* text, const int colours[4],
                               float alpha) const;

    // Makes the bitmap of a stream font its texture (nothing for other fonts).
    void CreateTexture();
    void FreeTexture();

private:
    void SetGlyphs(int count);
    void SortGlyphs();
    void FinishMetrics();
    void DrawString(const FontPlacement& at, const uint16_t* text, const int* colours, int colour,
                    float alpha) const;
    void DrawSpriteString(const FontPlacement& at, const uint16_t* text, int colour, float alpha) const;
    void AppendSpace();
    bool ReadStreamBitmap(CStream* stream, int version);
    void UseOwnTexture(int texture, int width, int height);

    char* m_face = nullptr;
    int m_size = 12;
    bool m_bold = false;
    bool m_italic = false;
    int m_charset = 0;
    int m_antialias = 0;
    int m_first = 32;
    int m_last = 128;
    int m_lineHeight = 0;
    int m_sprite = -1;                // the sprite of a sprite font; then a glyph's width is its frame
    int m_bitmapWidth = 0, m_bitmapHeight = 0;
    uint8_t* m_bitmap = nullptr;      // a stream font's coverage bytes, width x height
    int m_texture = -1;               // a texture of the font's own (debug and stream fonts), -1 none
    TexturePageEntry* m_entry = nullptr;  // the entry holding the glyphs; in the game data, or m_ownEntry
    TexturePageEntry m_ownEntry{};
    int m_glyphCount = 0;
    FontGlyph* m_glyphs = nullptr;    // sorted by character
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
};

// The packed word of entry offset 20 applied to a font (tests read it back).
void Font_ApplyPackedWord(uint32_t word, int* first, int* charset, int* antialias);

// ---- The font table -------------------------------------------------------
// Slots are never reused; added fonts append and are named "__newfont<index>".

// Reads the FONT chunk; false on a damaged chunk.
bool Font_Load(const WadChunk& chunk);
bool Font_Exists(int index);
CFontQL* Font_Data(int index);
const char* Font_GetName(int index);   // "<undefined>" outside the table
int Font_Find(const char* name);
int Font_Count();
int Font_Add(const char* face, int size, bool bold, bool italic, int first, int last);
bool Font_Replace(int index, const char* face, int size, bool bold, bool italic, int first, int last);
// Sprite fonts: the map is the characters first, first + 1, ... of the FONT
// chunk's table (the character codes themselves without a chunk), one per
// frame and never past the table's end; or a map given as text.
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation);
bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int index, int sprite, const char* map, bool proportional, int separation);
bool Font_Delete(int index);
// The FONT chunk's 256-character table (null without a chunk).
const uint8_t* Font_CharacterTable();
// CreateTexture of every font (start-up), FreeTexture of every font.
void Font_InitTextures();
void Font_FreeTextures();
// Destroys every font and name (also the Init step).
void Font_Free();
