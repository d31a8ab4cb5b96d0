// The same drawing on a surface and on the screen gives the same pixels,
// whatever the surface's size against the screen's: the projection's half
// pixel is measured on what is drawn into.  Every shape family is drawn once
// on the screen and once on surfaces smaller than, as large as and larger
// than the screen, and the part both cover is compared pixel for pixel.
// Outlined circles are left out: the screen and a surface of another size
// reach their pixels through different float steps, and a line that passes
// within rounding of where the rasterizer's choice of pixel changes (many of
// a circle's short rim segments do) may take either pixel on each.
#include <cstdio>
#include <functional>

#include "graphics/surface.h"
#include "graphics/text.h"
#include "graphics_fixture.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"

namespace gfxtest {
namespace {

constexpr int kScriptWhite = 0xFFFFFF;
constexpr int kScriptGreen = 0x00FF00;
constexpr int kSpriteSide = 6;

class SurfacePixelsTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        std::vector<uint32_t> image(kSpriteSide * kSpriteSide);
        for (size_t i = 0; i < image.size(); ++i) image[i] = 0xFF000000u | uint32_t(0x20 + 6 * i) << 16 | 0x80u;
        sprite_ = Sprite_AddFromPixels(image.data(), kSpriteSide, kSpriteSide, 1, false, false, 0, 0);
        ASSERT_GE(sprite_, 0);
        GR_Text_Set_Font(-1);
        ASSERT_TRUE(GR_D3D_Start_Frame());
    }
    void TearDown() override
    {
        GR_Surface_Free_All();
        GR_D3D_Finish_Frame(false);
        Sprite_Delete(sprite_);
        GR_Text_Free_Default_Font();
        GraphicsTest::TearDown();
    }

    // `draw` on the whole screen, its view showing the room pixel for pixel.
    std::vector<uint32_t> OnScreen(const std::function<void()>& draw)
    {
        GR_SetViewport(0, 0, kWidth, kHeight);
        GR_SetViewProjection(0, 0, kWidth, kHeight, 0);
        GR_Draw_Clear_Alpha(0, 1.0f);
        Prepare();
        draw();
        Graphics::Flush();
        return Screen();
    }

    // `draw` on a new w x h surface, read back whole.
    std::vector<uint32_t> OnSurface(const std::function<void()>& draw, int width, int height)
    {
        const int id = GR_Surface_Create(width, height);
        EXPECT_GE(id, 0);
        EXPECT_TRUE(GR_Surface_Set_Target(id));
        GR_Draw_Clear_Alpha(0, 1.0f);
        Prepare();
        draw();
        EXPECT_TRUE(GR_Surface_Reset_Target());
        uint32_t* pixels = GR_Surface_Read_Pixels(id, 0, 0, width, height);
        std::vector<uint32_t> out;
        if (pixels != nullptr) out.assign(pixels, pixels + size_t(width) * height);
        MemoryManager::Free(pixels);
        GR_Surface_Free(id);
        return out;
    }

    static void Prepare()
    {
        GR_SetColor(kScriptWhite);
        GR_SetAlpha(1.0f);
    }

    int sprite_ = -1;
};

// The first pixel where the two pictures differ inside the part both cover.
::testing::AssertionResult SamePixels(const std::vector<uint32_t>& screen, int screenWidth, int screenHeight,
                                      const std::vector<uint32_t>& surface, int width, int height)
{
    if (surface.size() != size_t(width) * height) return ::testing::AssertionFailure() << "no read-back";
    for (int y = 0; y < std::min(height, screenHeight); ++y) {
        for (int x = 0; x < std::min(width, screenWidth); ++x) {
            const uint32_t a = screen[size_t(y) * screenWidth + x], b = surface[size_t(y) * width + x];
            if (a != b) {
                char text[96];
                std::snprintf(text, sizeof text, "at (%d, %d) screen 0x%08X, surface 0x%08X", x, y, a, b);
                return ::testing::AssertionFailure() << text;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SurfacePixelsTest, EveryShapeLandsOnTheSamePixelsAsOnTheScreen)
{
    const CSprite* sprite = Sprite_Data(sprite_);
    const struct {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"points", [] { GR_Draw_Point(0, 0); GR_Draw_Point(5, 7); GR_Draw_Point_Color(12, 3, kScriptGreen); }},
        {"lines", [] {
             GR_Draw_Line(2, 3, 20, 3);
             GR_Draw_Line(4, 5, 4, 25);
             GR_Draw_Line_Color(6, 6, 30, 20, kScriptWhite, kScriptGreen);
         }},
        {"thick line", [] { GR_Draw_Line_Width(3, 4, 25, 18, 3); }},
        {"outline rectangle", [] { GR_Draw_Rectangle(3, 4, 20, 15, true); }},
        {"filled rectangle", [] { GR_Draw_Rectangle(3, 4, 20, 15, false); }},
        {"radar frame", [] {
             GR_Draw_Rectangle(0, 0, 29, 23, true);
             GR_Draw_Rectangle(10, 8, 12, 10, false);
         }},
        {"coloured rectangles", [] {
             GR_Draw_Rectangle_Color(2, 2, 15, 11, kScriptWhite, kScriptGreen, kScriptWhite, kScriptGreen, true);
             GR_Draw_Rectangle_Color(18, 2, 28, 11, kScriptGreen, kScriptGreen, kScriptWhite, kScriptWhite, false);
         }},
        {"triangles", [] {
             GR_Draw_Triangle_Color(2, 2, 20, 4, 8, 18, kScriptWhite, kScriptWhite, kScriptWhite, true);
             GR_Draw_Triangle_Color(22, 2, 30, 4, 26, 18, kScriptGreen, kScriptGreen, kScriptGreen, false);
         }},
        {"circles and ellipses", [] {
             GR_Draw_Circle(24, 10, 5, false);
             GR_Draw_Ellipse_Color(2, 16, 28, 22, kScriptWhite, kScriptGreen, true);
         }},
        {"rounded rectangle, arrow, button, health bar", [] {
             GR_Draw_RoundRect_Plain(1, 1, 14, 10, 10, 10, true);
             GR_Draw_Arrow(16, 2, 29, 12, 5);
             GR_Draw_Button(1, 12, 12, 22, true);
             GR_Draw_Healthbar(14, 14, 29, 21, 60, 0x404040, 0x0000FF, 0x00FFFF, 0x00FF00, 0, true, true);
         }},
        {"text", [] { GR_Text_Draw(2, 3, "Ag#1x", -1, -1); }},
        {"sprites", [&] {
             sprite->DrawSimple(0, 2, 3);
             sprite->Draw(0, 12, 3, 1, 1, 0, 0xFFFFFF, 1);
             sprite->Draw(0, 20, 12, 2, 1.5f, 30, 0xFFFFFF, 1);
         }},
    };
    const struct {
        int width, height;
    } sizes[] = {{30, 24}, {kWidth, kHeight}, {100, 70}, {17, 45}};
    for (const auto& c : cases) {
        const std::vector<uint32_t> screen = OnScreen(c.draw);
        for (const auto& size : sizes) {
            const std::vector<uint32_t> surface = OnSurface(c.draw, size.width, size.height);
            EXPECT_TRUE(SamePixels(screen, kWidth, kHeight, surface, size.width, size.height))
                << c.name << " on a " << size.width << " x " << size.height << " surface";
        }
    }
}

}  // namespace
}  // namespace gfxtest
