// Paths of the device layer that the frame tests do not take: fog, draws
// from vertex buffers, multisampled targets, display modes.
#include "graphics_fixture.h"

namespace gfxtest {
namespace {

using DeviceLayerTest = GraphicsTest;

// The orthographic camera stands 16000 units from the room: linear fog that
// ends before that covers everything in the fog colour.
TEST_F(DeviceLayerTest, FogBlendsTowardsTheFogColour)
{
    // The fog colour is written with red in the low byte, so white fogged all the way reads back
    // as the opaque red pixel word 0xFFFF0000.
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_SetViewProjection(0, 0, kWidth, kHeight, 0);
    GR_3D_SetFog(true, 0x0000FF, 0, 100);
    Quad(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    Graphics::Flush();
    EXPECT_EQ(ScreenPixel(5, 5), 0xFFFF0000u);
    // Turning fog off must take effect on the very next draw: the same white quad then reads back
    // unchanged.
    GR_3D_SetFog(false, 0, 0, 0);
    Quad(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    Graphics::Flush();
    EXPECT_EQ(ScreenPixel(5, 5), 0xFFFFFFFFu);
    GR_D3D_Finish_Frame(false);
}

TEST_F(DeviceLayerTest, VertexBuffersDrawLikeMemory)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    // The buffer holds exactly four vertices, so a fan of two triangles from vertex 1 would need
    // vertices 1 to 4 and runs one past the end.
    GlVertexBuffer* buffer = gl::CreateVertexBuffer(4 * sizeof(FullVertex));
    ASSERT_NE(buffer, nullptr);
    auto* v = static_cast<FullVertex*>(gl::LockVertexBuffer(buffer, 0, 0));
    ASSERT_NE(v, nullptr);
    // A green 16 x 16 square at the origin: pixel (8, 8) lies inside it and (20, 8) lies outside,
    // on the black clear.
    v[0] = {0, 0, 0, 0xFF00FF00u, 0, 0};
    v[1] = {16, 0, 0, 0xFF00FF00u, 0, 0};
    v[2] = {16, 16, 0, 0xFF00FF00u, 0, 0};
    v[3] = {0, 16, 0, 0xFF00FF00u, 0, 0};
    gl::UnlockVertexBuffer(buffer);
    gl::SetFVF(gl::kFvfXyzDiffuseTex1);
    gl::SetStreamSource(buffer, 0, sizeof(FullVertex));
    // The log is emptied so that the count below sees only these two calls; the refused call must
    // not be recorded.
    gl::DrawLogClear();
    EXPECT_TRUE(gl::DrawPrimitive(gl::kTriangleFan, 0, 2));
    EXPECT_FALSE(gl::DrawPrimitive(gl::kTriangleFan, 1, 2)) << "past the buffer's end";
    EXPECT_EQ(gl::DrawLogCount(), 1);
    // The stream is unbound before the release so that no stream still points at the released
    // buffer.
    gl::SetStreamSource(nullptr, 0, 0);
    gl::Release(buffer);
    EXPECT_EQ(ScreenPixel(8, 8), 0xFF00FF00u);
    EXPECT_EQ(ScreenPixel(20, 8), 0xFF000000u);
    GR_D3D_Finish_Frame(false);
}

// Lists of quads as two triangles (0 1 2) (2 3 0) are drawn through a
// shared index buffer: the pixels must be those of the same quads drawn
// one by one (each too short for the indexed path), overlaps in order and
// colours interpolated from the same vertices.
TEST_F(DeviceLayerTest, QuadListsDrawAsTheirTrianglesDo)
{
    constexpr int kQuads = 12;
    std::vector<FullVertex> list;
    for (int q = 0; q < kQuads; ++q) {
        // q * 3 % 20 staggers the rows (quad 7 sits at x 28, y 1), so neighbouring quads overlap
        // and the later one covers the earlier.
        const float x = float(q * 4), y = float(q * 3 % 20);
        // The red of a rises by 20 per quad and q * 15 flips low bits of b, so every quad gets
        // colours of its own.
        const uint32_t a = 0xFF000000u | uint32_t(q * 20) << 16 | 0x80u, b = 0xFF00FF00u ^ uint32_t(q * 15);
        // A skewed quad, corners in turn, coloured apart so that interpolation shows.
        const FullVertex corner[4] = {{x, y, 0, a, 0, 0}, {x + 20, y + 2, 0, b, 0, 0},
                                      {x + 23, y + 25, 0, a ^ 0xFFFFu, 0, 0}, {x - 1, y + 20, 0, b ^ 0xFF0000u, 0, 0}};
        // Each quad becomes six vertices, so quad q starts at list index 6 * q.
        for (int k : {0, 1, 2, 2, 3, 0}) list.push_back(corner[k]);
    }
    // Both passes clear and flush first, so each screen holds only its own draws; one call covers
    // 2 * quadsPerCall triangles.
    auto draw = [&](int quadsPerCall) {
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
        Graphics::Flush();
        gl::SetFVF(gl::kFvfXyzDiffuseTex1);
        for (int q = 0; q < kQuads; q += quadsPerCall)
            EXPECT_TRUE(gl::DrawPrimitiveUP(gl::kTriangleList, 2 * quadsPerCall, &list[size_t(q) * 6], sizeof(FullVertex)));
        return Screen();
    };
    ASSERT_TRUE(GR_D3D_Start_Frame());
    const std::vector<uint32_t> together = draw(kQuads);
    // The pass of one quad per call is the reference that the single call of all twelve quads must
    // match pixel for pixel.
    const std::vector<uint32_t> apart = draw(1);
    GR_D3D_Finish_Frame(false);
    ASSERT_FALSE(together.empty());
    // More than 500 lit pixels keeps two equally empty screens from passing as equal.
    EXPECT_GT(std::count_if(together.begin(), together.end(), [](uint32_t p) { return p != 0xFF000000u; }), 500);
    EXPECT_TRUE(together == apart);
}

TEST_F(DeviceLayerTest, MultisampledTargetsResolveForSamplingAndReadBack)
{
    // This bit of the mask stands for four samples; without it the level asked for below cannot be
    // met.
    ASSERT_NE(Graphics::GetSupportedSamples() & 4, 0) << "four samples";
    Graphics::SetAntiAlias(4);
    // The anti-alias level takes effect through the reset; only after it does the multisample type
    // report 4.
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(Graphics::GetMultiSampleType(), 4u);
    const int surface = GR_Texture_Create(16, 16, true);
    DeviceTexture* texture = GR_Texture_Get_Device(surface);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    // Push and Pop bracket the redirect, so the quad below goes to the screen again.
    Graphics::PushRenderTarget();
    Graphics::SetRenderTargetTexture(0, texture);
    GR_Draw_Clear_Alpha(0xFF0000, 1.0f);
    Graphics::PopRenderTarget();
    // Clearing the multisampled texture marks it as rendered to; drawing with it as a texture
    // resolves it and clears the mark, as checked after the flush.
    EXPECT_NE(texture->flags & kDeviceTextureRenderedTo, 0u);
    Quad(0, 0, 16, 16, 0xFFFFFFFFu, texture);
    Graphics::Flush();
    EXPECT_EQ(texture->flags & kDeviceTextureRenderedTo, 0u);
    // The clear colour 0xFF0000 has blue in its high byte, so the sampled texture shows as the
    // blue pixel word 0xFF0000FF.
    EXPECT_EQ(ScreenPixel(8, 8), 0xFF0000FFu);
    EXPECT_EQ(ScreenPixel(30, 30), 0xFF000000u);
    GR_D3D_Finish_Frame(true);
    // Level 0 is set back so that later tests do not inherit four samples.
    Graphics::SetAntiAlias(0);
}

TEST(DisplayTest, ModesAndTheDesktopAreRead)
{
    // An overwrite flag of 0 keeps a driver already chosen in the environment; otherwise the
    // offscreen driver needs no display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    EXPECT_GT(Display_GetWidth(), 0);
    EXPECT_GT(Display_GetHeight(), 0);
    EXPECT_EQ(Display_GetColourDepth(), 32);
    EXPECT_TRUE(Display_TestAll(Display_GetWidth(), Display_GetHeight(), 0, 0));
    EXPECT_FALSE(Display_TestAll(0, 0, 0, 24));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(ChooseModeTest, BestFitThenNearestPixelCount)
{
    using Graphics::DisplayModeEntry;
    // An exact 800 x 600 match is taken over both the larger and the smaller mode.
    const DisplayModeEntry fits[] = {{800, 600, 32, 60, 0, 0}, {1024, 768, 32, 60, 1, 0}, {640, 480, 32, 60, 2, 0}};
    EXPECT_EQ(Graphics::ChooseMode(fits, 3, 800, 600), &fits[0]);
    // No mode reaches 800 x 600; entry 2 wins over entry 0, which has 16 in its third field, and
    // entry 1, which has 75 in its fourth, while 320 x 240 is further off in pixel count.
    const DisplayModeEntry smaller[] = {{640, 480, 16, 60, 0, 0}, {640, 480, 32, 75, 1, 0}, {640, 480, 32, 60, 2, 0},
                                        {320, 240, 32, 60, 3, 0}};
    EXPECT_EQ(Graphics::ChooseMode(smaller, 4, 800, 600), &smaller[2]);
    // A count of zero yields no mode at all.
    EXPECT_EQ(Graphics::ChooseMode(smaller, 0, 800, 600), nullptr);
}

TEST(AntiAliasTest, OnlyTheKnownLevelsSwitchMultisamplingOn)
{
    // 3 is not a known level, so multisampling stays off, while 8 is taken as it stands.
    Graphics::SetAntiAlias(3);
    EXPECT_EQ(Graphics::GetMultiSampleType(), 0u);
    Graphics::SetAntiAlias(8);
    EXPECT_EQ(Graphics::GetMultiSampleType(), 8u);
    Graphics::SetAntiAlias(0);
}

}  // namespace
}  // namespace gfxtest
