// Texture pages: TXTR images become textures and TPAG entries name them;
// the textured drawers put the right texels on the screen (read back from
// the screen texture under a real GL context).
#include <cmath>
#include <cstring>

#include "graphics/texture_page.h"
#include "graphics/tpage_draw.h"
#include "graphics_fixture.h"
#include "support/png_files.h"
#include "resources/wad_test_util.h"

namespace gfxtest {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr float kHalfTurn = 3.14159265f;

// A "RAW " block of 32-bit pixels given as 0xAARRGGBB (stored R, G, B, A).
std::vector<uint8_t> RawPage(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> block(16);
    std::memcpy(block.data(), "RAW ", 4);
    std::memcpy(block.data() + 4, &width, 4);
    std::memcpy(block.data() + 8, &height, 4);
    for (uint32_t p : argb) {
        const uint8_t bytes[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
        block.insert(block.end(), bytes, bytes + 4);
    }
    return block;
}

// Pages are made at least this large (the device rounds smaller ones up).
constexpr uint32_t kPage = 64;

// A page whose top-left 4 x 4 pixels are four 2 x 2 quadrants: red, green /
// blue, white; the rest is transparent.
std::vector<uint32_t> Quadrants()
{
    std::vector<uint32_t> p(kPage * kPage, 0);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) p[y * kPage + x] = y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite);
    return p;
}

class TexturePageTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        const std::vector<uint8_t> page = RawPage(kPage, kPage, Quadrants());
        id_ = TexturePage_CreateTexture(page.data(), uint32_t(page.size()), false);
        ASSERT_GE(id_, 0);
        entry_ = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(id_)};
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
    }

    uint32_t At(int x, int y)
    {
        Graphics::Flush();
        return ScreenPixel(x, y);
    }

    void CheckPagesDecodedAhead(uint32_t side);

    int id_ = -1;
    TexturePageEntry entry_{};
};

TEST_F(TexturePageTest, EntryDrawsItsImageAtItsOffset)
{
    entry_.xOffset = 1;  // the stored image sits one pixel into the frame
    GR_TPE_Draw(&entry_, 10, 10);
    EXPECT_EQ(At(11, 10), kRed);
    EXPECT_EQ(At(14, 11), kGreen);
    EXPECT_EQ(At(11, 13), kBlue);
    EXPECT_EQ(At(14, 13), kWhite);
    EXPECT_EQ(At(10, 10), kBlack);
    EXPECT_EQ(At(15, 10), kBlack);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TexturePageTest, ExtDrawerScalesAboutTheOriginAndTurnsCounterClockwise)
{
    // Scaled by 2 about origin (2, 2): the frame spans 16..24 across.
    GR_TPE_Draw_Ext(&entry_, 2, 2, 20, 10, 2, 2, 0, 0xFFFFFF, 1);
    EXPECT_EQ(At(16, 6), kRed);
    EXPECT_EQ(At(23, 6), kGreen);
    EXPECT_EQ(At(16, 13), kBlue);
    EXPECT_EQ(At(23, 13), kWhite);
    EXPECT_EQ(At(24, 6), kBlack);
    // A quarter turn counter-clockwise: the image's top edge now runs up the
    // left side, so green (top right) lies above red (top left).
    GR_TPE_Draw_Ext(&entry_, 0, 0, 40, 20, 1, 1, kHalfTurn / 2, 0xFFFFFF, 1);
    EXPECT_EQ(At(40, 19), kRed);
    EXPECT_EQ(At(40, 17), kGreen);
    EXPECT_EQ(At(42, 19), kBlue);
    EXPECT_EQ(At(42, 17), kWhite);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TexturePageTest, ColourAndAlphaModulateTheImage)
{
    GR_TPE_Draw_Ext(&entry_, 0, 0, 0, 0, 1, 1, 0, 0x0000FF, 1);  // script red: red stays, white turns red
    EXPECT_EQ(At(0, 0), kRed);
    EXPECT_EQ(At(3, 3), kRed);
    EXPECT_EQ(At(2, 0), kBlack);
    GR_TPE_Draw_Ext(&entry_, 0, 0, 10, 0, 1, 1, 0, 0xFFFFFF, 0.5f);
    EXPECT_TRUE(ColourNear(At(13, 3) | 0xFF000000u, 0xFF808080u, 2));
    GR_D3D_Finish_Frame(false);
}

TEST_F(TexturePageTest, PartDrawerClipsToTheStoredImage)
{
    GR_TPE_Draw_Part(&entry_, 2, 0, 2, 2, 50, 30, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(At(50, 30), kGreen);
    EXPECT_EQ(At(51, 31), kGreen);
    EXPECT_EQ(At(52, 30), kBlack);
    // The stored image starts 2 pixels into the frame: asking from 0 moves
    // the drawing right by the clipped amount.
    entry_.xOffset = 2;
    GR_TPE_Draw_Part(&entry_, 0, 0, 4, 2, 50, 40, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(At(51, 40), kBlack);
    EXPECT_EQ(At(52, 40), kRed);
    EXPECT_EQ(At(53, 41), kRed);
    EXPECT_EQ(At(54, 40), kBlack);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TexturePageTest, TiledDrawerCoversTheRegionInBothDirections)
{
    GR_TPE_Draw_Tiled(&entry_, 0, 0, 1, 2, 1, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1);
    for (int y = 0; y < 48; y += 5) {
        for (int x = 0; x < 64; x += 3) {
            const int lx = ((x - 1) % 4 + 4) % 4, ly = ((y - 2) % 4 + 4) % 4;
            const uint32_t want = ly < 2 ? (lx < 2 ? kRed : kGreen) : (lx < 2 ? kBlue : kWhite);
            ASSERT_EQ(At(x, y), want) << x << "," << y;
        }
    }
    GR_D3D_Finish_Frame(false);
}

TEST_F(TexturePageTest, TilingFlagsOffDrawOneTileAndZeroWideTilesNothing)
{
    GR_TPE_Draw_Tiled(&entry_, 0, 0, 8, 8, 1, 1, false, false, 0, 0, 64, 48, 0xFFFFFF, 1);
    EXPECT_EQ(At(8, 8), kRed);
    EXPECT_EQ(At(12, 8), kBlack);
    EXPECT_EQ(At(8, 12), kBlack);
    GR_TPE_Draw_Tiled(&entry_, 0, 0, 30, 30, 0.1f, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1);
    EXPECT_EQ(At(30, 30), kBlack);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TexturePageTest, TextureIdDrawersAndGeneralCornerColours)
{
    GR_Texture_Draw(id_, 0, 0);
    EXPECT_EQ(At(0, 0), kRed);
    EXPECT_EQ(At(3, 3), kWhite);
    GR_Texture_Draw_General(id_, 2, 2, 2, 2, 10.5f, 10.5f, 2, 2, 0, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 1);
    EXPECT_EQ(At(11, 11), kGreen);  // white modulated by green corners
    // Invalid ids and entries draw nothing.
    GR_Texture_Draw(id_ + 100, 30, 30);
    TexturePageEntry bad = entry_;
    bad.texture = int16_t(id_ + 100);
    GR_TPE_Draw(&bad, 30, 30);
    EXPECT_EQ(At(30, 30), kBlack);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TexturePageTest, DrawnSizeZeroIsDrawnAsOneAndKept)
{
    entry_.drawnWidth = 0;
    GR_TPE_Draw(&entry_, 0, 0);
    EXPECT_EQ(entry_.drawnWidth, 1);
    EXPECT_NE(At(0, 0), kBlack);  // the whole stored image squeezed into one column
    EXPECT_EQ(At(1, 0), kBlack);
    GR_D3D_Finish_Frame(false);
}

// Pages decoded ahead on worker threads become the same textures in the same
// order: each page's own pixels (its upper and lower halves differ), a
// damaged image still refused (in the middle of the batch), and an image
// outside the batch still decoded.  Large pages are made into textures on
// threads of their own; small ones by the main thread as it takes them.
void TexturePageTest::CheckPagesDecodedAhead(uint32_t side)
{
    GR_D3D_Finish_Frame(false);
    const uint32_t colours[] = {kRed,        kGreen,       kBlue,        kWhite,      0xFF808000u,
                                0xFF008080u, 0xFF800080u, 0xFF102030u, 0xFF405060u, 0xFF708090u};
    constexpr size_t kCount = sizeof colours / sizeof colours[0];
    auto upper = [&](size_t i) { return colours[i]; };
    auto lower = [&](size_t i) { return colours[(i + 3) % kCount]; };
    std::vector<std::vector<uint8_t>> pages;
    for (size_t i = 0; i < kCount; ++i) {
        std::vector<uint32_t> pixels(size_t(side) * side, upper(i));
        std::fill(pixels.begin() + 2 * side, pixels.end(), lower(i));
        pages.push_back(qmtest::EncodePng(pixels, int(side), int(side)));
    }
    // A PNG signature followed by nothing decodable.
    constexpr size_t kDamaged = 3;
    pages.insert(pages.begin() + kDamaged, std::vector<uint8_t>(pages[0].begin(), pages[0].begin() + 40));
    std::vector<const uint8_t*> images;
    std::vector<uint32_t> lengths;
    for (const auto& page : pages) images.push_back(page.data()), lengths.push_back(uint32_t(page.size()));
    const std::vector<uint8_t> outside = qmtest::EncodePng(std::vector<uint32_t>(kPage * kPage, kBlack), kPage, kPage);

    TexturePage_BeginBatch(images.data(), lengths.data(), uint32_t(images.size()));
    std::vector<int> ids;
    for (size_t i = 0; i < pages.size(); ++i) {
        ids.push_back(TexturePage_CreateTexture(images[i], lengths[i], false));
        if (i == 1) {
            EXPECT_GE(TexturePage_CreateTexture(outside.data(), uint32_t(outside.size()), false), 0);
        }
    }
    TexturePage_EndBatch();

    EXPECT_EQ(ids[kDamaged], -1);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    size_t page = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i == kDamaged) continue;
        ASSERT_GE(ids[i], 0) << i;
        TexturePageEntry entry = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(ids[i])};
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
        GR_TPE_Draw(&entry, 0, 0);
        EXPECT_EQ(At(1, 1), upper(page)) << i;
        EXPECT_EQ(At(1, 3), lower(page)) << i;
        ++page;
    }
    GR_D3D_Finish_Frame(false);
}

TEST_F(TexturePageTest, PagesDecodedAheadBecomeTheirOwnTextures) { CheckPagesDecodedAhead(kPage); }
TEST_F(TexturePageTest, LargePagesUploadedAheadBecomeTheirOwnTextures) { CheckPagesDecodedAhead(1400); }

// ---- TXTR through the loader ------------------------------------------------------

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> data;
    for (uint32_t word : words) qmtest::PutU32(data, word);
    return data;
}

// GEN8, OPTN, TPAG (one entry naming TXTR entry `named`) and TXTR with two
// RAW images back to back: `first` then the quadrant page.
std::vector<uint8_t> GameWithPages(const std::vector<uint8_t>& first, int16_t named)
{
    qmtest::WadBuilder b;
    b.Add("GEN8", HeaderData(10));
    b.Add("OPTN", std::vector<uint8_t>(36 * 4, 0));
    const uint32_t pages = b.DataOffset(2);
    std::vector<uint8_t> tpag = Words({1, pages + 8});
    const int16_t fields[11] = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, named};
    tpag.insert(tpag.end(), reinterpret_cast<const uint8_t*>(fields), reinterpret_cast<const uint8_t*>(fields) + 22);
    tpag.resize(tpag.size() + 2);
    b.Add("TPAG", tpag);
    const uint32_t at = b.DataOffset(3);
    const uint32_t images = at + 4 + 8 + 16;
    std::vector<uint8_t> txtr = Words({2, at + 12, at + 20, 0, images, 0, images + uint32_t(first.size())});
    txtr.insert(txtr.end(), first.begin(), first.end());
    const std::vector<uint8_t> page = RawPage(kPage, kPage, Quadrants());
    txtr.insert(txtr.end(), page.begin(), page.end());
    b.Add("TXTR", txtr);
    return b.Bytes();
}

// GEN8 (28 words) and OPTN (36 words) come first: TPAG's data starts here.
constexpr uint32_t kTpagData = 8 + (8 + 28 * 4) + (8 + 36 * 4) + 8;

class TexturePageLoadTest : public GraphicsTest {
protected:
    void TearDown() override
    {
        Wad_Free();
        GraphicsTest::TearDown();
    }
    bool Load(std::vector<uint8_t> bytes)
    {
        bytes_ = std::move(bytes);
        return Code_LoadFromWad(bytes_.data(), uint32_t(bytes_.size())) &&
               Wad_ProcessChunks(bytes_.data(), uint32_t(bytes_.size()));
    }
    std::vector<uint8_t> bytes_;
};

TEST_F(TexturePageLoadTest, PagesBecomeTexturesAndEntriesTakeTheirIds)
{
    const std::vector<uint8_t> first = RawPage(1, 1, {kBlue});
    ASSERT_TRUE(Load(GameWithPages(first, 1))) << Wad_LastError();
    const int id = Wad_TextureId(1);
    ASSERT_TRUE(GR_Texture_Exists(id));
    EXPECT_TRUE(GR_Texture_Exists(Wad_TextureId(0)));
    uint32_t slot = 0;
    ASSERT_TRUE(Wad_ReadU32(kTpagData + 4, &slot));
    TexturePageEntry* entry = TPE_At(slot);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->texture, id);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    GR_TPE_Draw(entry, 0, 0);
    Graphics::Flush();
    EXPECT_EQ(ScreenPixel(2, 0), kGreen);
    GR_D3D_Finish_Frame(false);
}

// Each image is bounded by the next one: a RAW block that claims more pixels
// than its own bytes must not read the next image's.
TEST_F(TexturePageLoadTest, ImageClaimingMoreThanItsBytesIsRefused)
{
    std::vector<uint8_t> first = RawPage(2, 2, {kBlue});  // one pixel of the four it claims
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Load(GameWithPages(first, 0)));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string(Wad_LastError()).find("empty TXTR slot"), std::string::npos) << Wad_LastError();
}

TEST(TexturePageAt, EntriesMustLieInTheBlockOnTwoByteBoundaries)
{
    std::vector<uint8_t> block(64, 0);
    Wad_UseBlock(block.data(), uint32_t(block.size()));
    EXPECT_NE(TPE_At(8), nullptr);
    EXPECT_EQ(TPE_At(9), nullptr);
    EXPECT_EQ(TPE_At(0), nullptr);
    EXPECT_EQ(TPE_At(44), nullptr);  // 44 + 22 runs past 64
    EXPECT_NE(TPE_At(42), nullptr);
    Wad_Free();
}

}  // namespace
}  // namespace gfxtest
