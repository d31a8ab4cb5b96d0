// Where textured drawing puts texels.  A 4 x 4 image of sixteen distinct
// colours drawn at a whole-pixel position with scale 1 must come out texel
// for pixel, its top-left texel at a known pixel, with point sampling and
// with bilinear filtering alike (filtering shows any half-pixel error as
// blended colours).  The device has pixel centres on whole coordinates and
// the projection carries half a pixel back, so a quad from x to x + 4 covers
// pixels x..x + 3 and samples every texel at its centre.  The drawers by
// texture id that add their own half pixel (ext, general, tiled) move their
// edges onto pixel centres, and the top-left fill rule then takes the pixel
// above and to the left: their images land at (x - 1, y - 1), texel for pixel
// under point sampling.
#include <cstdio>
#include <functional>

#include "graphics/texture_page.h"
#include "graphics/tpage_draw.h"
#include "graphics_fixture.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "support/bmp_files.h"
#include "support/png_files.h"
#include "support/test_support.h"

namespace gfxtest {
namespace {

constexpr int kSide = 4;
constexpr uint32_t kBlack = 0xFF000000u;
// The page the entries use, and where their image sits on it.
constexpr int kPage = 64, kPageX = 16, kPageY = 8;

// Red rises across, green down: every texel differs from every other.
uint32_t Texel(int x, int y) { return 0xFF000080u | uint32_t(0x40 + 0x30 * x) << 16 | uint32_t(0x40 + 0x30 * y) << 8; }

std::vector<uint32_t> Image4x4()
{
    std::vector<uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) pixels[size_t(y) * kSide + x] = Texel(x, y);
    return pixels;
}

// The image at (left, top) of `screen` texel for pixel, with black around it.
::testing::AssertionResult PlacedAt(const std::vector<uint32_t>& screen, int width, int left, int top)
{
    for (int y = top - 1; y <= top + kSide; ++y) {
        for (int x = left - 1; x <= left + kSide; ++x) {
            const bool inside = x >= left && x < left + kSide && y >= top && y < top + kSide;
            const uint32_t want = inside ? Texel(x - left, y - top) : kBlack;
            const uint32_t got = screen[size_t(y) * width + x];
            if (got != want) {
                char text[64];
                std::snprintf(text, sizeof text, "at (%d, %d) 0x%08X, expected 0x%08X", x, y, got, want);
                return ::testing::AssertionFailure() << text;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class PixelPlacementTest : public GraphicsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        const std::vector<uint32_t> image = Image4x4();
        sprite_ = Sprite_AddFromPixels(image.data(), kSide, kSide, 1, false, false, 0, 0);
        origin_ = Sprite_AddFromPixels(image.data(), kSide, kSide, 1, false, false, 2, 1);
        ASSERT_GE(sprite_, 0);
        ASSERT_GE(origin_, 0);
        std::vector<uint32_t> page(kPage * kPage, 0);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) page[size_t(kPageY + y) * kPage + kPageX + x] = Texel(x, y);
        page_ = GR_Texture_Create_From_Pixels(page.data(), kPage * kPage * 4, kPage, kPage);
        ASSERT_GE(page_, 0);
        entry_ = {kPageX, kPageY, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, int16_t(page_)};
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Set_View_Cull_Rect(0, 0, float(kWidth), float(kHeight));   // sprites outside the view are not drawn
        GR_Texture_SetInterpolation(GetParam());
    }

    void TearDown() override
    {
        GR_Texture_SetInterpolation(false);
        GR_D3D_Finish_Frame(false);
        Sprite_Delete(origin_);
        Sprite_Delete(sprite_);
        GraphicsTest::TearDown();
    }

    ::testing::AssertionResult Drawn(const std::function<void()>& draw, int left, int top)
    {
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
        draw();
        Graphics::Flush();
        return PlacedAt(Screen(), kWidth, left, top);
    }

    int sprite_ = -1, origin_ = -1, page_ = -1;
    TexturePageEntry entry_{};
};

TEST_P(PixelPlacementTest, EntriesAndWholeImagesLandTexelForPixelAtThePositionGiven)
{
    const CSprite* own = Sprite_Data(sprite_);
    const CSprite* withOrigin = Sprite_Data(origin_);
    TexturePageEntry* e = &entry_;
    const int id = own->GetTextureId(0);
    const struct {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"entry", [&] { GR_TPE_Draw(e, 10, 20); }},
        {"entry ext", [&] { GR_TPE_Draw_Ext(e, 0, 0, 10, 20, 1, 1, 0, 0xFFFFFF, 1); }},
        {"entry ext, origin (2, 1)", [&] { GR_TPE_Draw_Ext(e, 2, 1, 12, 21, 1, 1, 0, 0xFFFFFF, 1); }},
        {"entry part", [&] { GR_TPE_Draw_Part(e, 0, 0, kSide, kSide, 10, 20, 1, 1, 0, 0xFFFFFF, 1); }},
        {"entry general", [&] { GR_TPE_Draw_General(e, 0, 0, kSide, kSide, 10, 20, 1, 1, 0, 0xFFFFFF, 0xFFFFFF,
                                                    0xFFFFFF, 0xFFFFFF, 1); }},
        {"entry by corners", [&] { GR_TPE_Draw_Pos(e, 10, 20, 14, 20, 14, 24, 10, 24, 0xFFFFFF, 1); }},
        {"own texture", [&] { GR_Texture_Draw(id, 10, 20); }},
        {"own texture part", [&] { GR_Texture_Draw_Part(id, 0, 0, kSide, kSide, 10, 20, 1, 1, 0, 0xFFFFFF, 1); }},
        {"run-time sprite, simple", [&] { own->DrawSimple(0, 10, 20); }},
        {"run-time sprite, simple, origin (2, 1)", [&] { withOrigin->DrawSimple(0, 12, 21); }},
    };
    for (const auto& c : cases) EXPECT_TRUE(Drawn(c.draw, 10, 20)) << c.name;
    // The entry tiler's u span is half a texel short of the image, so under
    // filtering its columns blend; point sampling still picks every texel.
    if (!GetParam()) {
        EXPECT_TRUE(Drawn([&] { GR_TPE_Draw_Tiled(e, 0, 0, 10, 20, 1, 1, false, false, 0, 0, 64, 48, 0xFFFFFF, 1); },
                          10, 20)) << "entry tiled";
    }
}

TEST_P(PixelPlacementTest, IdDrawersWithTheirOwnHalfPixelLandOneUpAndLeft)
{
    if (GetParam()) GTEST_SKIP() << "their edges lie on pixel centres: filtering blends neighbouring texels";
    const CSprite* own = Sprite_Data(sprite_);
    const CSprite* withOrigin = Sprite_Data(origin_);
    const int id = own->GetTextureId(0);
    const struct {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"ext", [&] { GR_Texture_Draw_Ext(id, 0, 0, 10, 20, 1, 1, 0, 0xFFFFFF, 1); }},
        {"general", [&] { GR_Texture_Draw_General(id, 0, 0, kSide, kSide, 10, 20, 1, 1, 0, 0xFFFFFF, 0xFFFFFF,
                                                  0xFFFFFF, 0xFFFFFF, 1); }},
        {"tiled", [&] { GR_Texture_Draw_Tiled(id, 0, 0, 10, 20, 1, 1, false, false, 0, 0, 64, 48, 0xFFFFFF, 1); }},
        {"run-time sprite", [&] { own->Draw(0, 10, 20, 1, 1, 0, 0xFFFFFF, 1); }},
        {"run-time sprite, origin (2, 1)", [&] { withOrigin->Draw(0, 12, 21, 1, 1, 0, 0xFFFFFF, 1); }},
    };
    for (const auto& c : cases) EXPECT_TRUE(Drawn(c.draw, 9, 19)) << c.name;
    // Every sample lies exactly on a texel edge, where rounding must not
    // decide: the same image at every position across and down the screen.
    for (int x = 2; x + kSide < kWidth; x += 3) {
        for (int y = 2; y + kSide < kHeight; y += 5) {
            EXPECT_TRUE(Drawn([&] { own->Draw(0, float(x), float(y), 1, 1, 0, 0xFFFFFF, 1); }, x - 1, y - 1))
                << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PointAndBilinear, PixelPlacementTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Bilinear" : "Point"; });

// The same through a whole game: sprites of the game file (entries on a
// texture page) drawn by the room's draw pass, with and without a view whose
// port is the room, read back from a screenshot.
class PixelPlacementGameTest : public ::testing::TestWithParam<bool> {};

TEST_P(PixelPlacementGameTest, GameFileSpritesLandTexelForPixel)
{
    qmtest::TempDir project;
    qmtest::WriteBytes(project.File("image.png"), qmtest::EncodePng(Image4x4(), kSide, kSide));
    const std::string code = "draw_sprite(spr, 0, 10, 20); draw_sprite(spr_origin, 0, 32, 21);"
                             "draw_sprite_ext(spr, 0, 50, 20, 1, 1, 0, c_white, 1);"
                             "screen_save('placed.bmp'); game_end();";
    const std::string views = GetParam() ? R"(, "views_enabled": true, "views": [{"visible": true, "xview": 0,
        "yview": 0, "wview": 64, "hview": 48, "xport": 0, "yport": 0, "wport": 64, "hport": 48}])"
                                         : "";
    const std::string image = project.File("image.png");
    const std::string json = R"({"name": "placement", "sprites": [{"name": "spr", "frames": [")" + image +
                             R"("]}, {"name": "spr_origin", "frames": [")" + image + R"("], "origin": [2, 1]}],
        "objects": [{"name": "obj", "events": [{"type": "draw", "code": ")" + code + R"("}]}],
        "rooms": [{"name": "rm", "width": 64, "height": 48, "colour": 0)" + views +
                             R"(, "instances": [{"object": "obj"}]}]})";
    qmtest::TempDir data;
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    const qmtest::RunResult run = qmtest::PackAndRun(json);
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const qmtest::BmpImage placed = qmtest::ReadBmp(data.File("placement/placed.bmp"));
    ASSERT_GT(placed.width, 0) << run.output;
    const int width = placed.width, height = placed.height;
    const std::vector<uint32_t>& shot = placed.pixels;
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    EXPECT_TRUE(PlacedAt(shot, width, 10, 20)) << "draw_sprite";
    EXPECT_TRUE(PlacedAt(shot, width, 30, 20)) << "draw_sprite, origin (2, 1)";
    EXPECT_TRUE(PlacedAt(shot, width, 50, 20)) << "draw_sprite_ext";
}

INSTANTIATE_TEST_SUITE_P(RoomAndView, PixelPlacementGameTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "View" : "Room"; });

}  // namespace
}  // namespace gfxtest

namespace gfxtest {
namespace {

// The general page drawer and the tiler round the alpha byte (0.5 gives 128),
// where the other drawers truncate it (127): white drawn at half alpha over
// black shows the byte.
class AlphaByteTest : public GraphicsTest {};

TEST_F(AlphaByteTest, TheGeneralPageDrawerAndTheTilerRoundTheAlpha)
{
    const std::vector<uint32_t> white(16 * 16, 0xFFFFFFFFu);
    const int id = GR_Texture_Create_From_Pixels(white.data(), 16 * 16 * 4, 16, 16);
    ASSERT_GE(id, 0);
    TexturePageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(id)};
    const struct {
        const char* name;
        std::function<void()> draw;
        uint32_t red;
    } cases[] = {
        {"entry general", [&] { GR_TPE_Draw_General(&entry, 0, 0, 4, 4, 10, 10, 1, 1, 0, 0xFFFFFF, 0xFFFFFF,
                                                    0xFFFFFF, 0xFFFFFF, 0.5f); }, 128},
        {"tiled", [&] { GR_Texture_Draw_Tiled(id, 0, 0, 10, 10, 1, 1, false, false, 0, 0, 64, 48, 0xFFFFFF,
                                              0.5f); }, 128},
        {"entry ext", [&] { GR_TPE_Draw_Ext(&entry, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 0.5f); }, 127},
    };
    ASSERT_TRUE(GR_D3D_Start_Frame());
    for (const auto& c : cases) {
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
        c.draw();
        Graphics::Flush();
        EXPECT_EQ((ScreenPixel(11, 11) >> 16) & 0xFF, c.red) << c.name;
    }
    GR_D3D_Finish_Frame(false);
}

}  // namespace
}  // namespace gfxtest
