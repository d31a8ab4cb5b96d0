// Surfaces on the device layer: ids, targets and what they save and restore,
// read-back without a flip, copies, drawing surfaces, and what a display
// reset and draw_texture_flush leave.
#include "graphics_fixture.h"

#include "graphics/surface.h"

namespace gfxtest {
namespace {

constexpr int kScriptRed = 0x0000FF;
constexpr int kScriptBlue = 0xFF0000;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kBlack = 0xFF000000u;

class SurfaceTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0, 1.0f);
    }
    void TearDown() override
    {
        GR_Surface_Free_All();
        GR_D3D_Finish_Frame(false);
        GraphicsTest::TearDown();
    }
    static uint32_t SurfacePixel(int id, int x, int y)
    {
        uint32_t* p = GR_Surface_Read_Pixels(id, x, y, 1, 1);
        const uint32_t value = p != nullptr ? *p : 0xDEADBEEFu;
        MemoryManager::Free(p);
        return value;
    }
    // A w x h surface cleared to a script colour.
    static int Filled(int width, int height, int colour)
    {
        const int id = GR_Surface_Create(width, height);
        EXPECT_TRUE(GR_Surface_Set_Target(id));
        GR_Draw_Clear_Alpha(colour, 1.0f);
        EXPECT_TRUE(GR_Surface_Reset_Target());
        return id;
    }
};

TEST_F(SurfaceTest, IdsAreReusedLowestFirstAndBadSizesGiveNone)
{
    const int a = GR_Surface_Create(8, 8), b = GR_Surface_Create(8, 8), c = GR_Surface_Create(8, 8);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{0, 1, 2}));
    GR_Surface_Free(0);
    EXPECT_FALSE(GR_Surface_Exists(0));
    EXPECT_EQ(GR_Surface_Get_Width(0), -1);
    EXPECT_EQ(GR_Surface_Get_Texture(0), -1);
    EXPECT_EQ(GR_Surface_Create(5, 3), 0);
    EXPECT_EQ(GR_Surface_Get_Width(0), 5);
    EXPECT_EQ(GR_Surface_Get_Height(0), 3);
    EXPECT_EQ(GR_Surface_Create(0, 10), -1);
    EXPECT_EQ(GR_Surface_Create(10, -1), -1);
    EXPECT_EQ(GR_Surface_Create(100000, 10), -1);   // no device texture is that wide
    EXPECT_EQ(GR_Surface_Create(5, 3), 3);
    GR_Surface_Free(77);   // nothing for an unknown id
}

TEST_F(SurfaceTest, DrawingGoesIntoTheSurfaceTopRowFirstAndTheViewComesBack)
{
    GR_SetViewProjection(3, 4, 32, 24, 0);
    GR_SetViewport(1, 2, 40, 30);
    const int s = GR_Surface_Create(64, 32);
    ASSERT_TRUE(GR_Surface_Set_Target(s));
    EXPECT_TRUE(GR_Surface_Set_Target(s));   // already the target: nothing changes
    EXPECT_EQ(GR_Surface_Get_Target(), s);
    GR_Draw_Clear_Alpha(kScriptRed, 1.0f);
    GR_SetColor(kScriptBlue);
    GR_Draw_Rectangle(0, 0, 0, 0, false);
    ASSERT_TRUE(GR_Surface_Reset_Target());
    EXPECT_EQ(SurfacePixel(s, 0, 0), kBlue);
    EXPECT_EQ(SurfacePixel(s, 1, 0), kRed);
    EXPECT_EQ(SurfacePixel(s, 0, 31), kRed);
    EXPECT_EQ(ScreenPixel(0, 0), kBlack);   // the screen saw none of it
    int x, y, w, h;
    GR_GetViewport(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{1, 2, 40, 30}));
    float vx, vy, vw, vh, angle;
    GR_GetViewProjection(&vx, &vy, &vw, &vh, &angle);
    EXPECT_EQ((std::vector<float>{vx, vy, vw, vh}), (std::vector<float>{3, 4, 32, 24}));
    EXPECT_FALSE(GR_Surface_Reset_Target());   // no surface is the target any more

    // Freeing the target returns drawing to the screen.
    ASSERT_TRUE(GR_Surface_Set_Target(s));
    GR_Surface_Free(s);
    EXPECT_EQ(GR_Surface_Get_Target(), -1);
    EXPECT_EQ(Graphics::RenderTargetDepth(), 1);   // the frame's screen texture
}

TEST_F(SurfaceTest, SettingAnotherTargetResetsTheFirst)
{
    const int a = GR_Surface_Create(8, 8), b = GR_Surface_Create(8, 8);
    ASSERT_TRUE(GR_Surface_Set_Target(a));
    ASSERT_TRUE(GR_Surface_Set_Target(b));
    EXPECT_EQ(Graphics::RenderTargetDepth(), 2);   // the screen texture and b
    GR_Draw_Clear_Alpha(kScriptBlue, 1.0f);
    ASSERT_TRUE(GR_Surface_Reset_Target());
    EXPECT_EQ(Graphics::RenderTargetDepth(), 1);
    EXPECT_EQ(SurfacePixel(b, 3, 3), kBlue);
}

TEST_F(SurfaceTest, SurfacesDrawCopyAndReadBack)
{
    const int red = Filled(4, 4, kScriptRed), blue = Filled(16, 16, kScriptBlue);
    GR_Surface_Draw(red, 10, 10);
    GR_Surface_Draw_Stretched(red, 20, 10, 0, 8, 0xFFFFFF, 1);   // width 0: nothing
    GR_Surface_Draw_Stretched(red, 30, 10, 8, 2, 0xFFFFFF, 1);
    GR_Surface_Draw_Part(blue, 0, 0, 2, 2, 40, 10, 2, 2, 0xFFFFFF, 1);
    Graphics::Flush();
    EXPECT_EQ(ScreenPixel(10, 10), kRed);
    EXPECT_EQ(ScreenPixel(13, 13), kRed);
    EXPECT_EQ(ScreenPixel(14, 14), kBlack);
    EXPECT_EQ(ScreenPixel(21, 11), kBlack);
    EXPECT_EQ(ScreenPixel(36, 10), kRed);
    EXPECT_EQ(ScreenPixel(43, 13), kBlue);
    EXPECT_EQ(ScreenPixel(44, 13), kBlack);

    // A copy lands at its place; the part outside the destination is cut.
    GR_Surface_Copy(blue, 14, 2, red, 0, 0, 4, 4);
    EXPECT_EQ(SurfacePixel(blue, 15, 5), kRed);
    EXPECT_EQ(SurfacePixel(blue, 13, 2), kBlue);
    GR_Surface_Copy(blue, -2, -2, red, 0, 0, 4, 4);
    EXPECT_EQ(SurfacePixel(blue, 1, 1), kRed);
    EXPECT_EQ(SurfacePixel(blue, 2, 2), kBlue);

    // A read reaching past the surface is w x h with the rest 0.
    uint32_t* pixels = GR_Surface_Read_Pixels(red, 2, 2, 4, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], kRed);
    EXPECT_EQ(pixels[3], 0u);
    MemoryManager::Free(pixels);
    EXPECT_EQ(GR_Surface_Read_Pixels(red, 4, 0, 2, 2), nullptr);
    EXPECT_EQ(GR_Surface_Read_Pixels(red, 0, 0, 1 << 20, 1 << 20), nullptr);
}

TEST_F(SurfaceTest, AResetAndATextureFlushLeaveNoSurface)
{
    const int a = GR_Surface_Create(8, 8);
    const int texture = GR_Surface_Get_Texture(a);
    GR_D3D_Finish_Frame(false);
    ASSERT_TRUE(GR_D3D_Reset());
    ASSERT_TRUE(GR_D3D_Start_Frame());
    EXPECT_FALSE(GR_Surface_Exists(a));
    EXPECT_FALSE(GR_Texture_Exists(texture));

    const int b = GR_Surface_Create(8, 8);
    ASSERT_TRUE(GR_Surface_Set_Target(b));
    const int bTexture = GR_Surface_Get_Texture(b);
    GR_Texture_Flush();
    EXPECT_FALSE(GR_Surface_Exists(b));
    EXPECT_FALSE(GR_Texture_Exists(bTexture));   // released, not only forgotten
    EXPECT_EQ(Graphics::RenderTargetDepth(), 1);
}

TEST_F(SurfaceTest, AFrameLeftOnASurfaceEndsOnTheScreen)
{
    const int s = GR_Surface_Create(8, 8);
    ASSERT_TRUE(GR_Surface_Set_Target(s));
    GR_D3D_Finish_Frame(false);   // pops every target
    ASSERT_TRUE(GR_D3D_Start_Frame());
    EXPECT_EQ(GR_Surface_Get_Target(), -1);
    ASSERT_TRUE(GR_Surface_Set_Target(s));   // and it can be set again
    EXPECT_EQ(Graphics::RenderTargetDepth(), 2);
    ASSERT_TRUE(GR_Surface_Reset_Target());
}

}  // namespace
}  // namespace gfxtest
