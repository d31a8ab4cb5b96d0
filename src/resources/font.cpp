// Font resources: glyph lookup, measuring, drawing, and the font table.
#include "resources/font.h"

#include "foundation/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"
#include "graphics/texture_page.h"
#include "foundation/utf8.h"
#include "foundation/console.h"
#include "platform/system_font.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"

namespace {

// Bytes of a FONT entry before its glyph offsets, and of one glyph record.
constexpr uint32_t kEntryHeaderSize = 44;
// A glyph record is seven 16-bit fields copied as they are into FontGlyph: character, x, y, width,
// height, shift and offset.
constexpr uint32_t kGlyphRecordSize = 14;
// The chunk ends with 256 16-bit characters.
constexpr int kCharacterTableEntries = 256;
// These 512 bytes are the character codes that SpriteFontMap uses in place of plain numbers.
constexpr uint32_t kCharacterTableSize = 2 * kCharacterTableEntries;
// Entry angles below this many degrees draw unrotated.
constexpr float kAngleThreshold = 0.001f;
constexpr double kDegreesToRadiansExact = 0.01745329238474369;
// Characters whose quads are reserved in the batch at once (six vertices each).
constexpr int kGlyphsPerRun = Graphics::kBatchMaxVertices / 6;
// Versions of the stream form: the bitmap compressed, or stored plain.
constexpr int kStreamVersionCompressed = 540;
// Any other version makes LoadFromStream fail.
constexpr int kStreamVersionPlain = 800;
// A stream font's bitmap is a texture: no side beyond the largest texture.
constexpr int kMaxBitmapSide = 4096;
// The shift of an added space when the font has no other glyph.
constexpr int16_t kNoShift = -999;
constexpr int16_t kSpace = 32;
// Table arrays grow by this many slots.
constexpr int kTableGrowth = 5;
constexpr int kNameBufferSize = 32;

int AlphaByte(float alpha) { return Color_AlphaByte(alpha); }

// Counts 16-bit units up to the terminating zero; text must not be null.
int TextLength(const uint16_t* text)
{
    int n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

// The low 16 bits are the first character, bits 16..23 the charset and the top byte the antialias
// level plus one; a zero charset or top byte keeps the caller's value, e.g. 0x02000020 gives first
// 32, charset unchanged, antialias 1.
void Font_ApplyPackedWord(uint32_t word, int* first, int* charset, int* antialias)
{
    *first = int(word & 0xFFFF);
    if (((word >> 16) & 0xFF) != 0) *charset = int((word >> 16) & 0xFF);
    if ((word >> 24) != 0) *antialias = int(word >> 24) - 1;
}

// ---------------------------------------------------------------------------
// CFontQL: construction

CFontQL::CFontQL() { Clear(); }

CFontQL::~CFontQL() { Clear(); }

// Frees the face, glyphs and bitmap, releases the font's own texture and resets size, style,
// range, sprite, entry and scale; charset and antialias keep their values.
void CFontQL::Clear()
{
    MEM_FREE(m_face);
    m_face = nullptr;
    MEM_FREE(m_glyphs);
    m_glyphs = nullptr;
    m_glyphCount = 0;
    MEM_FREE(m_bitmap);
    m_bitmap = nullptr;
    m_bitmapWidth = m_bitmapHeight = 0;
    // The texture goes before the entry is cleared, because FreeTexture drops only an entry that
    // points at the font's own texture.
    FreeTexture();
    m_size = 12;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    m_lineHeight = 0;
    m_sprite = -1;
    m_entry = nullptr;
    m_xscale = m_yscale = 1.0f;
}

void CFontQL::SetGlyphs(int count)
{
    MEM_FREE(m_glyphs);
    m_glyphCount = count;
    // The new array is not initialised; a count of 0 or less leaves no array.
    m_glyphs = count > 0 ? static_cast<FontGlyph*>(MEM_ALLOC(size_t(count) * sizeof(FontGlyph))) : nullptr;
}

// Lookup is a binary search, so the glyphs must be in character order even
// when a damaged file lists them otherwise.
void CFontQL::SortGlyphs()
{
    // A stable sort keeps duplicates of one character in file order; lookup then finds one of
    // them.
    std::stable_sort(m_glyphs, m_glyphs + m_glyphCount,
                     [](const FontGlyph& a, const FontGlyph& b) { return a.character < b.character; });
}

void CFontQL::FinishMetrics()
{
    // The line height is the tallest glyph's height, 0 when there are no glyphs.
    m_lineHeight = 0;
    for (int i = 0; i < m_glyphCount; ++i) m_lineHeight = std::max<int>(m_lineHeight, m_glyphs[i].height);
}

// Entry words: +4 face, +8 size, +12 bold, +16 italic, +20 packed first, charset and antialias,
// +24 last, +28 texture-page entry, +32 and +36 x and y scale, +40 glyph count, then that many
// offsets of glyph records.
bool CFontQL::LoadFromChunk(uint32_t entryOffset)
{
    Clear();
    // Checking the 44-byte header once keeps every field read up to +40 inside the file.
    const uint8_t* header = Wad_At(entryOffset, kEntryHeaderSize);
    if (header == nullptr) return Wad_Fail("FONT entry at %u lies outside the file", entryOffset);
    m_face = String_Copy(Wad_String(Wad_U32At(entryOffset + 4)));
    m_size = Wad_I32At(entryOffset + 8);
    m_bold = Wad_I32At(entryOffset + 12) != 0;
    m_italic = Wad_I32At(entryOffset + 16) != 0;
    Font_ApplyPackedWord(Wad_U32At(entryOffset + 20), &m_first, &m_charset, &m_antialias);
    m_last = Wad_I32At(entryOffset + 24);
    const uint32_t entry = Wad_U32At(entryOffset + 28);
    m_entry = TPE_At(entry);
    // Without a texture-page entry the font has nothing to draw from, so the load fails.
    if (m_entry == nullptr) return Wad_Fail("FONT entry at %u has no texture-page entry", entryOffset);
    Wad_ReadF32(entryOffset + 32, &m_xscale);
    Wad_ReadF32(entryOffset + 36, &m_yscale);
    const int32_t count = Wad_I32At(entryOffset + 40);
    // The count is widened to 64 bits so a huge count cannot wrap the size; e.g. 3 glyphs need 12
    // bytes at entryOffset + 44.
    if (count < 0 || Wad_At(entryOffset + kEntryHeaderSize, uint64_t(count) * 4) == nullptr) {
        return Wad_Fail("FONT entry at %u: glyph count %d does not fit in the file", entryOffset, count);
    }
    SetGlyphs(count);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* record = Wad_At(Wad_U32At(entryOffset + kEntryHeaderSize + 4 * uint32_t(i)),
                                       kGlyphRecordSize);
        if (record == nullptr) return Wad_Fail("FONT entry at %u: glyph %d lies outside the file", entryOffset, i);
        std::memcpy(&m_glyphs[i], record, kGlyphRecordSize);
    }
    // Sorting comes before anything looks a glyph up.
    SortGlyphs();
    FinishMetrics();
    return true;
}

// Copies glyphs, metrics and bitmap but no texture of the other's own; the copy gets one only
// through CreateTexture.
void CFontQL::Assign(const CFontQL& other)
{
    if (&other == this) return;
    Clear();
    m_face = String_Copy(other.m_face);
    m_size = other.m_size;
    m_bold = other.m_bold;
    m_italic = other.m_italic;
    m_charset = other.m_charset;
    m_antialias = other.m_antialias;
    m_first = other.m_first;
    m_last = other.m_last;
    m_sprite = other.m_sprite;
    m_lineHeight = other.m_lineHeight;
    m_xscale = other.m_xscale;
    m_yscale = other.m_yscale;
    SetGlyphs(other.m_glyphCount);
    if (m_glyphCount > 0) std::memcpy(m_glyphs, other.m_glyphs, size_t(m_glyphCount) * sizeof(FontGlyph));
    // An entry of the game file is shared; a texture of the other's own is not.
    if (other.m_entry != &other.m_ownEntry) m_entry = other.m_entry;
    // Sprite fonts draw from their sprite, so only bitmap fonts copy their width * height bitmap
    // bytes.
    if (m_sprite < 0 && other.m_bitmap != nullptr) {
        const size_t bytes = size_t(other.m_bitmapWidth) * size_t(other.m_bitmapHeight);
        m_bitmapWidth = other.m_bitmapWidth;
        m_bitmapHeight = other.m_bitmapHeight;
        m_bitmap = static_cast<uint8_t*>(MEM_ALLOC(bytes));
        std::memcpy(m_bitmap, other.m_bitmap, bytes);
    }
}

void CFontQL::InitSystem(const char* face, int size, bool bold, bool italic, int first, int last)
{
    Clear();
    m_face = String_Copy(face);
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    // The range is clamped to 0..255 before rendering.
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_charset = 0;
    m_antialias = 3;
    GlyphSheet sheet;
    std::string error;
    // On failure the font keeps its face and range but has no glyphs or bitmap, so it measures as
    // 0 and draws nothing.
    if (!SystemFont_Render(face, size, bold, italic, m_first, m_last, &sheet, &error)) {
        dbg_csol.Output("font_add: %s\n", error.c_str());
        return;
    }
    SetGlyphs(int(sheet.glyphs.size()));
    for (int i = 0; i < m_glyphCount; ++i) {
        const GlyphSheetGlyph& g = sheet.glyphs[size_t(i)];
        // Sheet values are narrowed to the 16-bit glyph fields.
        m_glyphs[i] = FontGlyph{int16_t(g.character), int16_t(g.x),     int16_t(g.y),     int16_t(g.width),
                                int16_t(g.height),    int16_t(g.shift), int16_t(g.offset)};
    }
    // The texture needs a face name: an empty one names the face found.
    if (m_face == nullptr || m_face[0] == '\0') {
        MEM_FREE(m_face);
        m_face = String_Copy(sheet.family.c_str());
    }
    m_bitmapWidth = sheet.width;
    m_bitmapHeight = sheet.height;
    // The coverage is copied into memory-manager memory so Clear can free it like any other
    // bitmap.
    m_bitmap = static_cast<uint8_t*>(MEM_ALLOC(sheet.coverage.size()));
    std::memcpy(m_bitmap, sheet.coverage.data(), sheet.coverage.size());
    FinishMetrics();
    // Comes last: CreateTexture needs the face and the bitmap set above.
    CreateTexture();
}

void CFontQL::InitDebug(const uint8_t* table, int tableGlyphs, int first, int last, int texture, int textureWidth,
                        int textureHeight)
{
    Clear();
    m_face = String_Copy("debug");
    m_size = 10;
    m_first = first;
    m_last = last;
    // One glyph per character from first to last, but no more than the table holds and never fewer
    // than 0: first 32, last 127 with 96 table records gives 96 glyphs.
    SetGlyphs(std::clamp(last - first + 1, 0, tableGlyphs));
    for (int i = 0; i < m_glyphCount; ++i) {
        const uint8_t* g = table + 4 * i;
        // Each table record is x, y, width, height; the width also serves as the shift and the
        // offset is 0.
        m_glyphs[i] = FontGlyph{int16_t(first + i), g[0], g[1], g[2], g[3], g[2], 0};
    }
    // The texture is made by the caller, and the entry is built to cover it.
    UseOwnTexture(texture, textureWidth, textureHeight);
    FinishMetrics();
}

// The appended space advances as far as the widest other glyph.
void CFontQL::AppendSpace()
{
    // Starting at kNoShift means a font with no other glyph gets a space of shift -999.
    int widest = kNoShift;
    for (int i = 0; i < m_glyphCount; ++i) widest = std::max<int>(widest, m_glyphs[i].shift);
    auto* grown = static_cast<FontGlyph*>(MEM_REALLOC(m_glyphs, size_t(m_glyphCount + 1) * sizeof(FontGlyph)));
    m_glyphs = grown;
    m_glyphs[m_glyphCount++] = FontGlyph{kSpace, 0, 0, 0, 0, int16_t(widest), 0};
}

void CFontQL::InitSprite(int sprite, const char* map, bool proportional, int separation)
{
    Clear();
    const CSprite* data = Sprite_Data(sprite);
    // An unknown sprite leaves the cleared font with no glyphs.
    if (data == nullptr) return;
    m_sprite = sprite;
    const int frames = data->GetFrameCount();
    // One glyph per map character but never more than the sprite's frames: map "ABC" over 2 frames
    // gives 2 glyphs.
    SetGlyphs(std::min(UTF8_Length(map), frames));
    bool hasSpace = false;
    const char* p = map;
    for (int k = 0; k < m_glyphCount; ++k) {
        const int16_t character = int16_t(UTF8_GetChar(&p));
        // Monospaced glyphs span the sprite's width from 0; proportional ones use the frame's own
        // bounds.
        SpriteRect bounds{0, 0, data->GetWidth(), 0};
        if (proportional) bounds = data->GetFrameBounds(k);
        // width holds the frame index for DrawSpriteString; shift is right - left + separation and
        // offset -left moves the frame's first used column to the pen, e.g. bounds 2..10 with
        // separation 1 give shift 9, offset -2.
        m_glyphs[k] = FontGlyph{character, 0, 0, int16_t(k), int16_t(data->GetHeight()),
                                int16_t(bounds.right + separation - bounds.left), int16_t(-bounds.left)};
        hasSpace = hasSpace || character == kSpace;
    }
    // Each sprite font ends up with a space glyph, which also makes m_glyphs[0] below exist when
    // the map is empty.
    if (!hasSpace) AppendSpace();
    SortGlyphs();
    FinishMetrics();
    // After sorting, glyph 0 holds the smallest character.
    m_first = m_glyphs[0].character;
    m_last = m_first + m_glyphCount;
}

// The font draws from a texture of its own through an entry that covers it.
void CFontQL::UseOwnTexture(int texture, int width, int height)
{
    // The entry starts at 0,0 and spans the whole texture, so glyph coordinates are texture
    // coordinates; m_entry then points into this object, which is why Assign does not copy it.
    m_texture = texture;
    m_ownEntry = TexturePageEntry{0, 0, int16_t(width), int16_t(height), 0, 0, int16_t(width), int16_t(height),
                                  int16_t(width), int16_t(height), int16_t(texture)};
    m_entry = &m_ownEntry;
}

bool CFontQL::ReadStreamBitmap(CStream* stream, int version)
{
    m_bitmapWidth = stream->ReadInteger();
    m_bitmapHeight = stream->ReadInteger();
    // Capping each side at 4096 keeps width * height within int32.
    if (m_bitmapWidth < 0 || m_bitmapHeight < 0 || m_bitmapWidth > kMaxBitmapSide || m_bitmapHeight > kMaxBitmapSide) {
        return false;
    }
    // Version 540 stores the bitmap compressed, version 800 plain.
    CStream* block = version == kStreamVersionCompressed ? ZDecompressStream(stream) : stream->ReadStream();
    const int32_t bytes = m_bitmapWidth * m_bitmapHeight;
    // A shorter block fails the load and extra bytes are ignored; a 0-byte bitmap with a block
    // succeeds with no bitmap.
    const bool whole = block != nullptr && block->GetSize() >= bytes;
    if (whole && bytes > 0) {
        m_bitmap = static_cast<uint8_t*>(MEM_ALLOC(size_t(bytes)));
        std::memcpy(m_bitmap, block->GetBuffer(), size_t(bytes));
    }
    // The block is released whether or not its bytes were taken.
    CStream::Delete(block);
    return whole;
}

bool CFontQL::LoadFromStream(CStream* stream)
{
    Clear();
    const int version = stream->ReadInteger();
    if (version != kStreamVersionCompressed && version != kStreamVersionPlain) return false;
    m_face = stream->ReadStringCopy();
    m_size = stream->ReadInteger();
    m_bold = stream->ReadBoolean();
    m_italic = stream->ReadBoolean();
    Font_ApplyPackedWord(uint32_t(stream->ReadInteger()), &m_first, &m_charset, &m_antialias);
    m_last = stream->ReadInteger();
    // The stream form always holds 256 glyphs for codes 0..255, already in order, so no sort is
    // needed.
    SetGlyphs(kCharacterTableEntries);
    for (int c = 0; c < kCharacterTableEntries; ++c) {
        int16_t fields[6];
        // Six integers per code: x, y, width, height, shift and offset, each narrowed to 16 bits.
        for (int16_t& field : fields) field = int16_t(stream->ReadInteger());
        m_glyphs[c] = FontGlyph{int16_t(c), fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
    }
    // Any stream failure, not only one in the bitmap, fails the load; metrics are still worked out
    // from what was read.
    const bool read = ReadStreamBitmap(stream, version) && !stream->Failed();
    FinishMetrics();
    return read;
}

void CFontQL::CreateTexture()
{
    FreeTexture();
    // Sprite fonts, fonts without a face and fonts without a bitmap get no texture; FreeTexture
    // above has already dropped any earlier one.
    if (m_sprite >= 0 || m_face == nullptr || m_face[0] == '\0' || m_bitmap == nullptr) return;
    const int bytes = m_bitmapWidth * m_bitmapHeight;
    UseOwnTexture(GR_Texture_Create_Font(m_bitmapWidth, m_bitmapHeight, {bytes, m_bitmap}), m_bitmapWidth,
                  m_bitmapHeight);
}

void CFontQL::FreeTexture()
{
    // Only a texture of the font's own is freed; a shared game-file entry's texture is left alone.
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    m_texture = -1;
    // The id may soon name another texture.
    if (m_entry == &m_ownEntry) m_entry = nullptr;
}

// ---------------------------------------------------------------------------
// CFontQL: queries

const FontGlyph* CFontQL::GetGlyph(int character) const
{
    // A binary search, so the glyphs must be sorted by character.
    int lo = 0, hi = m_glyphCount - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (m_glyphs[mid].character == character) return &m_glyphs[mid];
        if (character < m_glyphs[mid].character) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return nullptr;
}

int CFontQL::GetGlyphShift(int character) const
{
    if (m_glyphCount == 0) return 0;
    const FontGlyph* glyph = GetGlyph(character);
    // A character without glyph advances by the first glyph's shift.
    return glyph != nullptr ? glyph->shift : m_glyphs[0].shift;
}

int CFontQL::StringWidth(const uint16_t* text) const
{
    if (text == nullptr || m_glyphCount == 0) return 0;
    int width = 0;
    // Unscaled sum of shifts: "AB" with shifts 7 and 8 gives 15.
    for (; *text != 0; ++text) width += GetGlyphShift(*text);
    return width;
}

// ---------------------------------------------------------------------------
// CFontQL: drawing

namespace {

// The pen and the frame a string is laid out in.
struct Pen {
    float x, y;        // where the next glyph starts
    float c, s;        // the pen runs along (c, -s); down is (s, c)
    bool rotated;
    float distance;    // how far the pen has run (for the colour merge)
    // The whole string's scaled width, the denominator of the colour merge.
    float totalWidth;
};

// One glyph's quad: corners (top-left, top-right, bottom-right, bottom-left)
// with their texture coordinates and colours.
struct GlyphQuad {
    float x[4], y[4], u[4], v[4];
    uint32_t colour[4];
};

Pen StartPen(const FontPlacement& at, int stringWidth)
{
    // An unrotated pen runs along +x: c = 1, s = 0.
    Pen pen{at.x, at.y, 1.0f, 0.0f, false, 0.0f, float(stringWidth) * at.xscale};
    // Angles smaller than the threshold either way draw unrotated, with the half-pixel widening.
    if (std::fabs(at.angle) >= kAngleThreshold) {
        const double a = double(at.angle) * kDegreesToRadiansExact;
        pen.c = float(std::cos(a));
        pen.s = float(std::sin(a));
        pen.rotated = true;
    }
    return pen;
}

// Unrotated quads are widened by half a pixel on every side (and their
// texture rectangle by half a texel), so that glyph edges land on pixel edges.
void PlaceGlyph(const Pen& pen, const FontGlyph& g, const FontPlacement& at, GlyphQuad* q)
{
    const float w = float(g.width) * at.xscale, h = float(g.height) * at.yscale;
    // The offset runs along the pen direction and is scaled by xscale like the advance.
    const float ox = pen.x + float(g.offset) * at.xscale * pen.c;
    const float oy = pen.y - float(g.offset) * at.xscale * pen.s;
    if (!pen.rotated) {
        q->x[0] = q->x[3] = ox - 0.5f;
        q->x[1] = q->x[2] = ox + w + 0.5f;
        q->y[0] = q->y[1] = oy - 0.5f;
        q->y[2] = q->y[3] = oy + h + 0.5f;
        return;
    }
    // Rotated quads follow the pen with no widening: corner 1 lies w along (c, -s), corners 2 and
    // 3 lie h further along (s, c); at 90 degrees corner 1 is (ox, oy - w), so text runs upward.
    q->x[0] = ox, q->y[0] = oy;
    q->x[1] = ox + pen.c * w, q->y[1] = oy - pen.s * w;
    q->x[2] = q->x[1] + pen.s * h, q->y[2] = q->y[1] + pen.c * h;
    q->x[3] = ox + pen.s * h, q->y[3] = oy + pen.c * h;
}

void MapGlyph(const FontGlyph& g, const TexturePageEntry& entry, const TEXTURE_RECORD& page, GlyphQuad* q)
{
    // The glyph's rectangle is moved by the entry's place on its page, widened by half a texel and
    // scaled by the page's texel size.
    const float u0 = (float(g.x + entry.x) - 0.5f) * page.texelWidth;
    const float u1 = (float(g.x + entry.x + g.width) + 0.5f) * page.texelWidth;
    const float v0 = (float(g.y + entry.y) - 0.5f) * page.texelHeight;
    const float v1 = (float(g.y + entry.y + g.height) + 0.5f) * page.texelHeight;
    q->u[0] = q->u[3] = u0;
    q->u[1] = q->u[2] = u1;
    q->v[0] = q->v[1] = v0;
    q->v[2] = q->v[3] = v1;
}

// Colours 1 to 2 across the top and 4 to 3 across the bottom, merged by how
// far along the string each corner lies.
void ShadeGlyph(const Pen& pen, float advance, const int colours[4], int alphaByte, GlyphQuad* q)
{
    // Fractions of the string at the glyph's left and right edges: totalWidth 100, distance 20 and
    // advance 10 give 0.2 and 0.3; a zero-width string merges with 0 on both sides.
    const float left = pen.totalWidth != 0.0f ? pen.distance / pen.totalWidth : 0.0f;
    const float right = pen.totalWidth != 0.0f ? (pen.distance + advance) / pen.totalWidth : 0.0f;
    q->colour[0] = GR_Color_To_ARGB(GR_Merge_Color(colours[0], colours[1], left), alphaByte);
    q->colour[1] = GR_Color_To_ARGB(GR_Merge_Color(colours[0], colours[1], right), alphaByte);
    q->colour[2] = GR_Color_To_ARGB(GR_Merge_Color(colours[3], colours[2], right), alphaByte);
    q->colour[3] = GR_Color_To_ARGB(GR_Merge_Color(colours[3], colours[2], left), alphaByte);
}

// Two triangles: top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
void WriteGlyph(FullVertex* v, const GlyphQuad& q, float depth)
{
    // Corner order for the two triangles of the quad.
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k) {
        const int n = order[k];
        v[k] = FullVertex{q.x[n], q.y[n], depth, q.colour[n], q.u[n], q.v[n]};
    }
}

}  // namespace

// A character without glyph gives an all-zero quad and leaves the pen.
void CFontQL::DrawString(const FontPlacement& at, const uint16_t* text, const int* colours, int colour,
                         float alpha) const
{
    // Sprite fonts take their own path with a single colour, the first of the four when four are
    // given.
    if (m_sprite >= 0) {
        DrawSpriteString(at, text, colours != nullptr ? colours[0] : colour, alpha);
        return;
    }
    // Without text, glyphs or a texture-page entry there is nothing to draw.
    if (text == nullptr || m_glyphCount == 0 || m_entry == nullptr) return;
    const TEXTURE_RECORD* page = GR_Texture_Record(m_entry->texture);
    const int length = TextLength(text);
    // An unloaded page texture or an empty string draws nothing.
    if (page == nullptr || page->texture == nullptr || length == 0) return;
    const int alphaByte = AlphaByte(alpha);
    const uint32_t plain = GR_Color_To_ARGB(colour, alphaByte);
    const float depth = GR_Get_Depth();
    // StringWidth scans the text once more for the merge denominator.
    Pen pen = StartPen(at, StringWidth(text));
    FullVertex* v = nullptr;
    // v moves on by six for every character, drawn or not, so each character fills exactly its own
    // slots.
    for (int i = 0; i < length; ++i, v += 6) {
        // The batch takes a run of characters at a time, so a line of any
        // length fits.
        if (i % kGlyphsPerRun == 0) {
            // If a run held 100 glyphs, 250 characters would reserve 100, 100 and 50 quads at i =
            // 0, 100 and 200.
            const int run = std::min(kGlyphsPerRun, length - i);
            v = static_cast<FullVertex*>(
                Graphics::AllocVerts(kPrimitiveTriangleList, page->texture, sizeof(FullVertex), 6 * run));
            // A failed reservation stops drawing the rest of the string.
            if (v == nullptr) return;
        }
        const FontGlyph* g = text[i] != 0 ? GetGlyph(text[i]) : nullptr;
        if (g == nullptr) {
            // Reserved slots must still be written; all-zero vertices give zero-area triangles.
            std::memset(v, 0, 6 * sizeof(FullVertex));
            continue;
        }
        const float advance = float(g->shift) * at.xscale;
        // The plain colour stands unless four colours are shaded in.
        GlyphQuad q{{}, {}, {}, {}, {plain, plain, plain, plain}};
        if (colours != nullptr) ShadeGlyph(pen, advance, colours, alphaByte, &q);
        PlaceGlyph(pen, *g, at, &q);
        MapGlyph(*g, *m_entry, *page, &q);
        WriteGlyph(v, q, depth);
        // The pen runs along (c, -s), matching PlaceGlyph.
        pen.x += pen.c * advance;
        pen.y -= pen.s * advance;
        pen.distance += advance;
    }
}

// Each glyph but the space is its frame of the sprite; every glyph found
// advances the pen, a character without glyph neither draws nor advances.
void CFontQL::DrawSpriteString(const FontPlacement& at, const uint16_t* text, int colour, float alpha) const
{
    const CSprite* sprite = Sprite_Data(m_sprite);
    if (sprite == nullptr || text == nullptr) return;
    // Sprite strings ignore the angle; only x advances.
    float pen = at.x;
    for (; *text != 0; ++text) {
        const FontGlyph* g = GetGlyph(*text);
        if (g == nullptr) continue;
        if (g->character != kSpace) {
            // The glyph's width field carries the frame index set by InitSprite.
            sprite->Draw(g->width, pen + float(g->offset) * at.xscale, at.y, at.xscale, at.yscale, 0.0f, colour, alpha);
        }
        pen += float(g->shift) * at.xscale;
    }
}

void CFontQL::Draw(float x, float y, const uint16_t* text, int colour, float alpha) const
{
    DrawString(FontPlacement{x, y}, text, nullptr, colour, alpha);
}

void CFontQL::DrawTransformed(const FontPlacement& at, const uint16_t* text, int colour, float alpha) const
{
    DrawString(at, text, nullptr, colour, alpha);
}

void CFontQL::DrawColour(float x, float y, const uint16_t* text, const int colours[4], float alpha) const
{
    // With four colours the single colour 0 goes unused, since ShadeGlyph overwrites every corner
    // and sprite fonts take colours[0].
    DrawString(FontPlacement{x, y}, text, colours, 0, alpha);
}

void CFontQL::DrawTransformedColour(const FontPlacement& at, const uint16_t* text, const int colours[4],
                                    float alpha) const
{
    DrawString(at, text, colours, 0, alpha);
}

// ---------------------------------------------------------------------------
// The font table

namespace {

// fonts and names are parallel arrays of capacity slots, the first count in use; a slot may hold
// no font (an empty FONT entry or a deleted font).
struct FontTable {
    int count = 0;
    int capacity = 0;
    CFontQL** fonts = nullptr;
    char** names = nullptr;
    const uint8_t* characters = nullptr;   // the FONT chunk's last 512 bytes
};
FontTable s_fonts;

int AppendSlot()
{
    // Grows both arrays by kTableGrowth and nulls the new slots, so an unfilled slot reads as
    // empty.
    if (s_fonts.count == s_fonts.capacity) {
        const int capacity = s_fonts.capacity + kTableGrowth;
        s_fonts.fonts = static_cast<CFontQL**>(MEM_REALLOC(s_fonts.fonts, size_t(capacity) * sizeof(CFontQL*)));
        s_fonts.names = static_cast<char**>(MEM_REALLOC(s_fonts.names, size_t(capacity) * sizeof(char*)));
        for (int i = s_fonts.capacity; i < capacity; ++i) {
            s_fonts.fonts[i] = nullptr;
            s_fonts.names[i] = nullptr;
        }
        s_fonts.capacity = capacity;
    }
    // Returns the new slot's index.
    return s_fonts.count++;
}

void DestroySlot(int index)
{
    // The slot itself stays and count is not reduced, so later indexes keep their fonts.
    delete s_fonts.fonts[index];
    s_fonts.fonts[index] = nullptr;
    MEM_FREE(s_fonts.names[index]);
    s_fonts.names[index] = nullptr;
}

}  // namespace

bool Font_Load(const WadChunk& chunk)
{
    WadList list;
    if (!Wad_CheckList(chunk, &list)) return false;
    // A chunk shorter than 512 bytes has no character table; SpriteFontMap then uses the plain
    // codes.
    if (chunk.size >= kCharacterTableSize) {
        s_fonts.characters = Wad_At(chunk.offset + chunk.size - kCharacterTableSize, kCharacterTableSize);
    }
    for (uint32_t i = 0; i < list.count; ++i) {
        const int index = AppendSlot();
        const uint32_t entry = Wad_ListSlot(list, i);
        // An empty entry keeps its index without a font, so later indexes match the file.
        if (entry == 0) continue;
        auto* font = new CFontQL();
        s_fonts.fonts[index] = font;
        // An entry's first word is the offset of its name.
        s_fonts.names[index] = String_Copy(Wad_String(Wad_U32At(entry)));
        // A failure stops the load; the failing font stays in the table for Font_Free to release.
        if (!font->LoadFromChunk(entry)) return false;
    }
    return true;
}

bool Font_Exists(int index) { return index >= 0 && index < s_fonts.count && s_fonts.fonts[index] != nullptr; }
CFontQL* Font_Data(int index) { return Font_Exists(index) ? s_fonts.fonts[index] : nullptr; }
int Font_Count() { return s_fonts.count; }

const char* Font_GetName(int index)
{
    // Empty and deleted slots have no name, since DestroySlot frees it.
    if (index < 0 || index >= s_fonts.count || s_fonts.names[index] == nullptr) return "<undefined>";
    return s_fonts.names[index];
}

int Font_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < s_fonts.count; ++i) {
        // Only live fonts match; with duplicate names the lowest index wins.
        if (s_fonts.fonts[i] != nullptr && s_fonts.names[i] != nullptr && std::strcmp(s_fonts.names[i], name) == 0) {
            return i;
        }
    }
    return -1;
}

namespace {

// The map of Font_AddSprite as UTF-8: characters first, first + 1, ... from
// the FONT chunk's table, one per frame, stopping at the table's end.
std::string SpriteFontMap(int sprite, int first)
{
    const CSprite* data = Sprite_Data(sprite);
    std::string map;
    if (data == nullptr || first < 0) return map;
    // Stops at the sprite's frame count or past code 255, whichever comes first: first 250 with 10
    // frames gives 6 characters.
    for (int k = 0; k < data->GetFrameCount() && first + k < kCharacterTableEntries; ++k) {
        uint16_t character = uint16_t(first + k);
        // The table's 16-bit entry, in the block's byte order, replaces the plain code.
        if (s_fonts.characters != nullptr) std::memcpy(&character, s_fonts.characters + 2 * (first + k), 2);
        char bytes[4];
        char* end = bytes;
        // A 16-bit character's UTF-8 form fits the 4-byte buffer.
        UTF8_PutChar(&end, character);
        map.append(bytes, end);
    }
    return map;
}

int AppendFont(CFontQL* font)
{
    const int index = AppendSlot();
    s_fonts.fonts[index] = font;
    char name[kNameBufferSize];
    // Names run "__newfont0", "__newfont1", ... by slot index.
    std::snprintf(name, sizeof name, "__newfont%d", index);
    s_fonts.names[index] = String_Copy(name);
    return index;
}

bool ReplaceFont(int index, CFontQL* font)
{
    // An index outside the table deletes the new font; a slot inside it, even an empty one, takes
    // the font and keeps whatever name it has.
    if (index < 0 || index >= s_fonts.count) {
        delete font;
        return false;
    }
    delete s_fonts.fonts[index];
    s_fonts.fonts[index] = font;
    return true;
}

CFontQL* SpriteFont(int sprite, const char* map, bool proportional, int separation)
{
    auto* font = new CFontQL();
    font->InitSprite(sprite, map, proportional, separation);
    return font;
}

CFontQL* SystemFont(const char* face, int size, bool bold, bool italic, int first, int last)
{
    auto* font = new CFontQL();
    font->InitSystem(face, size, bold, italic, first, last);
    return font;
}

}  // namespace

int Font_AddSprite(int sprite, int first, bool proportional, int separation)
{
    // The font is appended even when the sprite is unknown, as a font without glyphs.
    return AppendFont(SpriteFont(sprite, SpriteFontMap(sprite, first).c_str(), proportional, separation));
}

int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation)
{
    return AppendFont(SpriteFont(sprite, map, proportional, separation));
}

bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation)
{
    return ReplaceFont(index, SpriteFont(sprite, SpriteFontMap(sprite, first).c_str(), proportional, separation));
}

bool Font_ReplaceSpriteExt(int index, int sprite, const char* map, bool proportional, int separation)
{
    return ReplaceFont(index, SpriteFont(sprite, map, proportional, separation));
}

int Font_Add(const char* face, int size, bool bold, bool italic, int first, int last)
{
    // The font is appended even when rendering failed, as a font without glyphs.
    return AppendFont(SystemFont(face, size, bold, italic, first, last));
}

bool Font_Replace(int index, const char* face, int size, bool bold, bool italic, int first, int last)
{
    return ReplaceFont(index, SystemFont(face, size, bold, italic, first, last));
}

bool Font_Delete(int index)
{
    // Only live fonts; the slot stays so later indexes do not shift.
    if (!Font_Exists(index)) return false;
    DestroySlot(index);
    return true;
}

const uint8_t* Font_CharacterTable() { return s_fonts.characters; }

// CreateTexture frees each font's earlier own texture before making a new one.
void Font_InitTextures()
{
    for (int i = 0; i < s_fonts.count; ++i) {
        if (s_fonts.fonts[i] != nullptr) s_fonts.fonts[i]->CreateTexture();
    }
}

// Bitmaps are kept, so Font_InitTextures can rebuild the textures.
void Font_FreeTextures()
{
    for (int i = 0; i < s_fonts.count; ++i) {
        if (s_fonts.fonts[i] != nullptr) s_fonts.fonts[i]->FreeTexture();
    }
}

void Font_Free()
{
    // Textures go before the fonts that own them; resetting the table afterwards also drops the
    // character table pointer.
    Font_FreeTextures();
    for (int i = 0; i < s_fonts.count; ++i) DestroySlot(i);
    MEM_FREE(s_fonts.fonts);
    MEM_FREE(s_fonts.names);
    s_fonts = FontTable{};
}
