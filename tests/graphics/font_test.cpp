// Font resources: the FONT chunk read from a hand-made block (glyph order,
// packed word, damaged entries), measuring and drawing with a font's glyphs,
// and the font table's run-time operations.
#include "graphics_fixture.h"

#include <cstring>
#include <string>

#include "resources/font.h"
#include "resources/game_file.h"
#include "foundation/stream.h"
#include "resources/sprite_table.h"
#include "graphics/text.h"

namespace gfxtest {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void Put16(std::vector<uint8_t>& b, size_t at, int16_t v) { std::memcpy(&b[at], &v, 2); }

// A game data block holding one FONT chunk of one font with the glyphs C, A, B
// (in that order) on a texture-page entry whose page is `texture`.
struct FontBlock {
    static constexpr uint32_t kData = 16;   // "FORM", length, "FONT", size
    static constexpr uint32_t kEntry = kData + 8;
    static constexpr uint32_t kGlyphs = kEntry + 56;
    static constexpr uint32_t kPage = kGlyphs + 3 * 14;
    static constexpr uint32_t kName = kPage + 22 + 2 + 4;
    static constexpr uint32_t kFace = kName + 12 + 4;
    static constexpr uint32_t kTable = kFace + 8;
    static constexpr uint32_t kEnd = kTable + 512;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kEnd, 0);

    explicit FontBlock(int16_t texture)
    {
        std::memcpy(&bytes[0], "FORM", 4);
        Put32(bytes, 4, kEnd - 8);
        std::memcpy(&bytes[8], "FONT", 4);
        Put32(bytes, 12, kEnd - kData);
        Put32(bytes, kData, 1);
        Put32(bytes, kData + 4, kEntry);
        const uint32_t words[] = {kName, kFace, 14, 1, 0, 65u | 1u << 16 | 3u << 24, 67, kPage};
        for (size_t i = 0; i < 8; ++i) Put32(bytes, kEntry + 4 * i, words[i]);
        const float one = 1.0f;
        std::memcpy(&bytes[kEntry + 32], &one, 4);
        std::memcpy(&bytes[kEntry + 36], &one, 4);
        Put32(bytes, kEntry + 40, 3);
        const int16_t glyphs[3][7] = {{67, 8, 0, 4, 10, 5, 0}, {65, 0, 0, 4, 12, 6, 0}, {66, 4, 0, 4, 8, 7, 1}};
        for (int g = 0; g < 3; ++g) {
            Put32(bytes, kEntry + 44 + 4 * g, kGlyphs + 14 * g);
            for (int f = 0; f < 7; ++f) Put16(bytes, kGlyphs + 14 * g + 2 * f, glyphs[g][f]);
        }
        const int16_t page[11] = {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, texture};
        for (int f = 0; f < 11; ++f) Put16(bytes, kPage + 2 * f, page[f]);
        Put32(bytes, kName - 4, 8);
        std::memcpy(&bytes[kName], "fnt_test", 9);
        Put32(bytes, kFace - 4, 4);
        std::memcpy(&bytes[kFace], "Face", 5);
    }
    WadChunk Chunk() const { return WadChunk{Wad_ChunkId("FONT"), kData, kEnd - kData}; }
    bool Load()
    {
        Wad_UseBlock(bytes.data(), uint32_t(bytes.size()));
        Wad_ClearError();
        return Font_Load(Chunk());
    }
};

std::vector<uint16_t> Wide(const char* text)
{
    std::vector<uint16_t> out(text, text + std::strlen(text));
    out.push_back(0);
    return out;
}

class FontTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        Font_Free();
        std::vector<uint32_t> white(16 * 16, 0xFFFFFFFFu);
        texture_ = GR_Texture_Create_From_Pixels(white.data(), 16 * 16 * 4, 16, 16);
    }
    void TearDown() override
    {
        Font_Free();
        Wad_Free();
        GraphicsTest::TearDown();
    }
    int texture_ = -1;
};

TEST(FontPackedWord, FirstCharsetAndAntialias)
{
    int first = 0, charset = 7, antialias = 9;
    Font_ApplyPackedWord(32u | 1u << 16 | 2u << 24, &first, &charset, &antialias);
    EXPECT_EQ(first, 32);
    EXPECT_EQ(charset, 1);
    EXPECT_EQ(antialias, 1);
    Font_ApplyPackedWord(65u, &first, &charset, &antialias);
    EXPECT_EQ(first, 65);
    EXPECT_EQ(charset, 1);     // left as it was
    EXPECT_EQ(antialias, 1);
}

TEST_F(FontTest, ChunkFontsAreReadSortedAndMeasured)
{
    FontBlock block{int16_t(texture_)};
    ASSERT_TRUE(block.Load()) << Wad_LastError();
    ASSERT_EQ(Font_Count(), 1);
    EXPECT_STREQ(Font_GetName(0), "fnt_test");
    EXPECT_EQ(Font_Find("fnt_test"), 0);
    EXPECT_EQ(Font_Find("nope"), -1);
    EXPECT_STREQ(Font_GetName(5), "<undefined>");
    const CFontQL* font = Font_Data(0);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetFontName(), "Face");
    EXPECT_EQ(font->GetSize(), 14);
    EXPECT_TRUE(font->GetBold());
    EXPECT_FALSE(font->GetItalic());
    EXPECT_EQ(font->GetFirst(), 65);
    EXPECT_EQ(font->GetLast(), 67);
    EXPECT_EQ(font->GetCharset(), 1);
    EXPECT_EQ(font->GetAntialias(), 2);
    EXPECT_EQ(font->TextHeight(), 12);
    for (int c = 65; c <= 67; ++c) {
        ASSERT_NE(font->GetGlyph(c), nullptr) << c;
        EXPECT_EQ(font->GetGlyph(c)->character, c);
    }
    EXPECT_EQ(font->GetGlyph(68), nullptr);
    // A missing character measures as the first glyph (A, 6).
    EXPECT_EQ(font->StringWidth(Wide("ABZ").data()), 6 + 7 + 6);
    EXPECT_EQ(font->StringWidth(Wide("").data()), 0);
    EXPECT_EQ(font->StringWidth(nullptr), 0);
    EXPECT_EQ(Font_CharacterTable(), block.bytes.data() + FontBlock::kTable);
}

// "AC" is 6 + 5 = 11 pixels wide: centred, the plain transformed form
// truncates the half (-5), the coloured one rounds it to even (-6).
TEST_F(FontTest, CentredTransformedTextTruncatesOrRoundsTheHalfWidth)
{
    FontBlock block{int16_t(texture_)};
    ASSERT_TRUE(block.Load());
    GR_Text_Set_Font(0);
    ASSERT_EQ(GR_Text_Get_Font(), 0);
    GR_SetColor(0xFFFFFF);
    auto firstLitColumn = [&]() {
        for (int x = 0; x < kWidth; ++x) {
            if (ScreenPixel(x, 12) != kBlack) return x;
        }
        return -1;
    };
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Text_Set_Halign(kHalignLeft);
    GR_Draw_Clear_Alpha(0, 1.0f);
    GR_Text_Draw_Transformed(30, 10, "AC", -1, -1, 1, 1, 0);
    const int left = firstLitColumn();   // where the line starts unshifted
    ASSERT_GT(left, 0);
    GR_Text_Set_Halign(kHalignCentre);
    GR_Draw_Clear_Alpha(0, 1.0f);
    GR_Text_Draw_Transformed(30, 10, "AC", -1, -1, 1, 1, 0);
    EXPECT_EQ(firstLitColumn(), left - 5);
    GR_Draw_Clear_Alpha(0, 1.0f);
    GR_Text_Draw_Transformed_Color(30, 10, "AC", -1, -1, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(firstLitColumn(), left - 6);
    GR_Draw_Clear_Alpha(0, 1.0f);
    GR_Text_Draw(30, 10, "AC", -1, -1);   // the plain form: -(11 / 2)
    EXPECT_EQ(firstLitColumn(), left - 5);
    GR_D3D_Finish_Frame(false);
    GR_Text_Set_Halign(kHalignLeft);
    GR_Text_Set_Font(-1);
    GR_Text_Free_Default_Font();
}

TEST_F(FontTest, DamagedEntriesFailTheLoad)
{
    const struct {
        uint32_t at;
        uint32_t value;
    } damages[] = {
        {FontBlock::kEntry + 40, 100000},                 // more glyph offsets than the file holds
        {FontBlock::kEntry + 28, 0},                      // no texture-page entry
        {FontBlock::kEntry + 28, FontBlock::kPage + 1},   // an odd entry offset
        {FontBlock::kEntry + 44, FontBlock::kEnd - 2},    // a glyph running past the end
    };
    for (const auto& d : damages) {
        FontBlock block{int16_t(texture_)};
        Put32(block.bytes, d.at, d.value);
        EXPECT_FALSE(block.Load()) << d.at;
        EXPECT_STRNE(Wad_LastError(), "") << d.at;
        Font_Free();
        Wad_Free();
    }
}

TEST_F(FontTest, MissingCharactersDrawNothingAndDoNotMoveThePen)
{
    FontBlock block{int16_t(texture_)};
    ASSERT_TRUE(block.Load());
    const CFontQL* font = Font_Data(0);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0, 1.0f);
    font->Draw(10, 10, Wide("ZA").data(), 0xFFFFFF, 1.0f);
    // A drawn where the pen started: columns 10..13, rows 10..21.
    EXPECT_NE(ScreenPixel(10, 10), kBlack);
    EXPECT_NE(ScreenPixel(13, 21), kBlack);
    EXPECT_EQ(ScreenPixel(15, 15), kBlack);
    EXPECT_EQ(ScreenPixel(10, 23), kBlack);
    GR_Draw_Clear_Alpha(0, 1.0f);
    font->Draw(10, 10, Wide("ZZ").data(), 0xFFFFFF, 1.0f);
    EXPECT_EQ(ScreenPixel(10, 10), kBlack);
    GR_D3D_Finish_Frame(false);
}

TEST_F(FontTest, RunTimeFontsAppendAndAreNamedByIndex)
{
    FontBlock block{int16_t(texture_)};
    ASSERT_TRUE(block.Load());
    const int added = Font_Add("Sans", 12, false, true, -5, 300);
    EXPECT_EQ(added, 1);
    EXPECT_STREQ(Font_GetName(added), "__newfont1");
    const CFontQL* font = Font_Data(added);
    EXPECT_EQ(font->GetFirst(), 0);
    EXPECT_EQ(font->GetLast(), 255);
    EXPECT_GT(font->GlyphCount(), 200);   // rendered from the installed font that matches
    EXPECT_GT(font->StringWidth(Wide("abc").data()), 0);
    EXPECT_TRUE(Font_Replace(0, "Serif", 20, true, false, 32, 127));
    EXPECT_STREQ(Font_GetName(0), "fnt_test");
    EXPECT_STREQ(Font_Data(0)->GetFontName(), "Serif");
    EXPECT_FALSE(Font_Replace(2, "Serif", 20, true, false, 32, 127));
    EXPECT_TRUE(Font_Delete(0));
    EXPECT_FALSE(Font_Exists(0));
    EXPECT_FALSE(Font_Delete(0));
    EXPECT_EQ(Font_Add("Mono", 10, false, false, 32, 127), 2);   // slots are never reused
}

// A stream font of the given version: glyph A is 4 x 6 at (2, 1) of a 16 x 8
// bitmap that is fully covered there; every other glyph is empty.
CStream* StreamFont(int version, int width, int height, int blockBytes)
{
    auto* stream = new CStream();
    stream->WriteInteger(version);
    stream->WriteString("Sans");
    stream->WriteInteger(10);
    stream->WriteBoolean(1);
    stream->WriteBoolean(0);
    stream->WriteInteger(32);
    stream->WriteInteger(127);
    for (int c = 0; c < 256; ++c) {
        const int a[6] = {2, 1, 4, 6, 5, 0};
        for (int f = 0; f < 6; ++f) stream->WriteInteger(c == 'A' ? a[f] : 0);
    }
    stream->WriteInteger(width);
    stream->WriteInteger(height);
    CStream bitmap;
    for (int i = 0; i < blockBytes; ++i) {
        const int x = i % 16, y = i / 16;
        const uint8_t coverage = x >= 2 && x < 6 && y >= 1 && y < 7 ? 255 : 0;
        bitmap.Write(&coverage, 1);
    }
    if (version == 540) {
        ZCompressStream(stream, &bitmap);
    } else {
        stream->WriteInteger(bitmap.GetPosition());
        stream->Write(bitmap.GetBuffer(), bitmap.GetPosition());
    }
    stream->SetPosition(0);
    return stream;
}

TEST_F(FontTest, StreamFontsReadTheirGlyphsAndDrawFromTheirBitmap)
{
    for (int version : {540, 800}) {
        CStream* stream = StreamFont(version, 16, 8, 128);
        CFontQL font;
        ASSERT_TRUE(font.LoadFromStream(stream)) << version;
        CStream::Delete(stream);
        EXPECT_STREQ(font.GetFontName(), "Sans");
        EXPECT_TRUE(font.GetBold());
        EXPECT_EQ(font.GlyphCount(), 256);
        EXPECT_EQ(font.GetGlyphShift('A'), 5);
        EXPECT_EQ(font.TextHeight(), 6);
        font.CreateTexture();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0, 1.0f);
        font.Draw(20, 20, Wide("A").data(), 0xFFFFFF, 1.0f);
        EXPECT_NE(ScreenPixel(20, 20), kBlack) << version;
        EXPECT_NE(ScreenPixel(23, 25), kBlack) << version;
        EXPECT_EQ(ScreenPixel(25, 22), kBlack) << version;
        GR_D3D_Finish_Frame(false);
    }
}

TEST_F(FontTest, AssignCopiesGlyphsEntryAndBitmap)
{
    FontBlock block{int16_t(texture_)};
    ASSERT_TRUE(block.Load());
    CFontQL copy;
    copy.Assign(*Font_Data(0));
    EXPECT_STREQ(copy.GetFontName(), "Face");
    EXPECT_EQ(copy.GlyphCount(), 3);
    EXPECT_EQ(copy.StringWidth(Wide("ABC").data()), 18);
    CStream* stream = StreamFont(800, 16, 8, 128);
    CFontQL bitmapFont;
    ASSERT_TRUE(bitmapFont.LoadFromStream(stream));
    CStream::Delete(stream);
    bitmapFont.CreateTexture();
    copy.Assign(bitmapFont);
    copy.CreateTexture();
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0, 1.0f);
    bitmapFont.FreeTexture();   // the copy draws from its own texture
    copy.Draw(20, 20, Wide("A").data(), 0xFFFFFF, 1.0f);
    EXPECT_NE(ScreenPixel(21, 21), kBlack);
    GR_D3D_Finish_Frame(false);
}

TEST_F(FontTest, DamagedStreamFontsFail)
{
    const struct {
        int version, width, height, blockBytes;
    } cases[] = {
        {700, 16, 8, 128},    // unknown version
        {800, 16, 8, 100},    // a bitmap block shorter than width x height
        {800, -16, 8, 128},   // a negative width
        {800, 5000, 8, 128},  // wider than any texture
        {540, 16, 8, 64},
    };
    for (const auto& c : cases) {
        CStream* stream = StreamFont(c.version, c.width, c.height, c.blockBytes);
        CFontQL font;
        EXPECT_FALSE(font.LoadFromStream(stream)) << c.version << " " << c.width << " " << c.blockBytes;
        CStream::Delete(stream);
    }
    // Cut short in the glyph table.
    CStream* whole = StreamFont(800, 16, 8, 128);
    CStream cut;
    cut.Write(whole->GetBuffer(), 200);
    cut.SetPosition(0);
    CFontQL font;
    EXPECT_FALSE(font.LoadFromStream(&cut));
    CStream::Delete(whole);
}

// A sprite of ten 12 x 12 frames; frame k is opaque in columns 3..9 of rows
// 0..k (so every frame's trimmed span is 3..9).
int TenFrameSprite()
{
    std::vector<uint32_t> strip(120 * 12, 0);
    for (int k = 0; k < 10; ++k) {
        for (int y = 0; y <= k; ++y) {
            for (int x = 3; x <= 9; ++x) strip[size_t(y) * 120 + 12 * k + x] = 0xFFFFFFFFu;
        }
    }
    return Sprite_AddFromPixels(strip.data(), 120, 12, 10, false, false, 0, 0);
}

TEST_F(FontTest, SpriteFontsTakeOneGlyphPerFrameAndAddASpace)
{
    const int sprite = TenFrameSprite();
    ASSERT_GE(sprite, 0);
    // Twelve characters, ten frames: ten glyphs and the added space.
    const int font = Font_AddSpriteExt(sprite, "ABCDEFGHIJKL", false, 1);
    const CFontQL* f = Font_Data(font);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GlyphCount(), 11);
    EXPECT_NE(f->GetGlyph('J'), nullptr);
    EXPECT_EQ(f->GetGlyph('K'), nullptr);
    EXPECT_EQ(f->GetFirst(), ' ');
    EXPECT_EQ(f->TextHeight(), 12);
    EXPECT_EQ(f->GetGlyphShift('A'), 12 + 1);   // sprite width plus separation
    EXPECT_EQ(f->GetGlyphShift(' '), 13);       // the widest other glyph
    EXPECT_EQ(f->GetGlyph('C')->width, 2);      // its frame
    // Proportional with separation 2: the frame's span 3..9 gives shift 8, offset -3.
    const CFontQL* p = Font_Data(Font_AddSpriteExt(sprite, "A B", true, 2));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GlyphCount(), 3);
    EXPECT_EQ(p->GetGlyphShift('A'), 8);
    EXPECT_EQ(p->GetGlyph('A')->offset, -3);
    EXPECT_EQ(p->StringWidth(Wide("AB").data()), 16);
    // A missing sprite makes an empty font.
    EXPECT_EQ(Font_Data(Font_AddSpriteExt(9999, "AB", true, 2))->GlyphCount(), 0);
    Sprite_Delete(sprite);
}

TEST_F(FontTest, SpriteFontMapsFromTheCharacterTableStopAtItsEnd)
{
    FontBlock block{int16_t(texture_)};
    for (int c = 0; c < 256; ++c) Put16(block.bytes, FontBlock::kTable + 2 * c, int16_t(c == 65 ? 0x263A : c));
    ASSERT_TRUE(block.Load());
    const int sprite = TenFrameSprite();
    ASSERT_GE(sprite, 0);
    const CFontQL* f = Font_Data(Font_AddSprite(sprite, 64, false, 0));
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f->GetGlyph(0x263A), nullptr);   // entry 65 of the table
    EXPECT_EQ(f->GetGlyph('A'), nullptr);
    // From 250 only six characters remain in the table.
    const CFontQL* end = Font_Data(Font_AddSprite(sprite, 250, false, 0));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GlyphCount(), 6 + 1);
    EXPECT_NE(end->GetGlyph(255), nullptr);
    Sprite_Delete(sprite);
}

TEST_F(FontTest, SpriteFontsDrawTheirFramesAndSkipTheSpace)
{
    const int sprite = TenFrameSprite();
    ASSERT_GE(sprite, 0);
    const CFontQL* f = Font_Data(Font_AddSpriteExt(sprite, "AJ", true, 0));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Set_View_Cull_Rect(0, 0, float(kWidth), float(kHeight));   // sprites outside the view are not drawn
    GR_Draw_Clear_Alpha(0, 1.0f);
    f->Draw(20, 20, Wide("J A").data(), 0xFFFFFF, 1.0f);
    // J is frame 1 (two rows, columns 3..9) with its trimmed left edge at the
    // pen; the space draws nothing; A is frame 0 (one row) 12 pixels on.  The
    // glyphs are frames of a run-time sprite, drawn by the texture-id ext
    // drawer, whose own half pixel puts every frame one pixel up and left
    // (pixel_placement_test.cpp): J's ink starts at (19, 19).
    const std::vector<uint32_t> screen = Screen();
    std::vector<int> inkRows(kWidth, 0);
    int firstColumn = -1, firstRow = -1;
    for (int x = 0; x < kWidth; ++x) {
        for (int y = 0; y < kHeight; ++y) {
            const bool ink = screen[size_t(y) * kWidth + x] != kBlack;
            inkRows[x] += ink;
            if (ink && (firstRow < 0 || y < firstRow)) firstRow = y;
        }
        if (firstColumn < 0 && inkRows[x] > 0) firstColumn = x;
    }
    ASSERT_EQ(firstColumn, 19);
    EXPECT_EQ(firstRow, 19);
    for (int x = firstColumn; x < firstColumn + 7; ++x) EXPECT_EQ(inkRows[x], 2) << x;
    for (int x = firstColumn + 7; x < firstColumn + 12; ++x) EXPECT_EQ(inkRows[x], 0) << x;
    // A's trimmed edge at pen 20 + 6 (J's span) + 6 (the space: the widest
    // glyph) = 32, its ink one pixel left like J's.
    const int aColumn = firstColumn + 12;
    for (int x = aColumn; x < aColumn + 7; ++x) EXPECT_EQ(inkRows[x], 1) << x;
    GR_D3D_Finish_Frame(false);
    Sprite_Delete(sprite);
}

}  // namespace
}  // namespace gfxtest
