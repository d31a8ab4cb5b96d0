// Drawing particles on a real device: a shape's quad covers the pixels its
// size names, sprite particles show the frame their age picks, the draw
// order puts the newest (or the oldest) on top, and a sprite that is gone
// falls back to the shape.
#include "graphics_fixture.h"

#include <vector>

#include "foundation/random.h"
#include "graphics/particle.h"
#include "platform/gl/gl_device.h"
#include "resources/sprite_table.h"

namespace gfxtest {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;     // device form of script 0x0000FF
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr int kScriptRed = 0x0000FF;
constexpr int kScriptGreen = 0x00FF00;
constexpr int kShapeSquare = 2;
constexpr int kShapeDisk = 1;

class ParticleDrawTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        Random_SetSeed(7);
        Particle_ClearAll();
        Particle_InitShapes();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
        system_ = ParticleSystem_Create();
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        Sprite_Free();
        Particle_Free();
        GraphicsTest::TearDown();
    }
    // A type of a fixed colour and size, drawn as `shape`.
    static int Type(int shape, float size, int colour)
    {
        const int t = ParticleType_Create();
        ParticleType_Shape(t, shape);
        ParticleType_Size(t, size, size, 0, 0);
        ParticleType_Color1(t, colour);
        return t;
    }
    uint32_t Drawn(int x, int y)
    {
        Graphics::Flush();
        return ScreenPixel(x, y);
    }
    int system_ = -1;
};

TEST_F(ParticleDrawTest, ShapesCoverTheirSizeAtTheSystemsOffset)
{
    // Size 0.25 of a 64-unit shape: a 16 x 16 square centred on (30, 20),
    // moved by the system's position (2, 4).
    Particle_Create(system_, 30, 20, Type(kShapeSquare, 0.25f, kScriptRed), 1);
    ParticleSystem_Position(system_, 2, 4);
    ParticleSystem_DrawIt(system_);
    EXPECT_EQ(Drawn(32, 24), kRed);
    EXPECT_EQ(Drawn(24, 16), kRed);
    EXPECT_EQ(Drawn(39, 31), kRed);
    EXPECT_EQ(Drawn(23, 24), kBlack);
    EXPECT_EQ(Drawn(40, 24), kBlack);
    EXPECT_EQ(Drawn(32, 32), kBlack);

    // A disk leaves the corners of its square dark; alpha halves the colour.
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    ParticleSystem_ClearParticles(system_);
    const int disk = Type(kShapeDisk, 0.5f, kScriptGreen);
    ParticleType_Alpha1(disk, 0.5f);
    Particle_Create(system_, 30, 20, disk, 1);
    ParticleSystem_DrawIt(system_);
    EXPECT_TRUE(ColourNear(Drawn(32, 24) & 0xFFFFFFu, 0x008000u, 2));
    EXPECT_EQ(Drawn(17, 9), kBlack);

    // Automatic drawing at the system's depth; a depth without systems draws nothing.
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    ParticleSystem_Depth(system_, 5);
    ParticleSystem_DrawAtDepth(6);
    EXPECT_EQ(Drawn(32, 24), kBlack);
    ParticleSystem_DrawAtDepth(5.005);
    EXPECT_NE(Drawn(32, 24), kBlack);
}

TEST_F(ParticleDrawTest, DrawOrderPutsTheNewestOrTheOldestOnTop)
{
    Particle_Create(system_, 32, 24, Type(kShapeSquare, 0.25f, kScriptRed), 1);
    Particle_Create(system_, 32, 24, Type(kShapeSquare, 0.25f, kScriptGreen), 1);
    ParticleSystem_DrawIt(system_);
    EXPECT_EQ(Drawn(32, 24), kGreen);
    ParticleSystem_DrawOrder(system_, false);
    ParticleSystem_DrawIt(system_);
    EXPECT_EQ(Drawn(32, 24), kRed);
}

TEST_F(ParticleDrawTest, ParticlesWhollyOutsideTheViewAreSkippedAndTheRestDrawn)
{
    GR_Set_View_Cull_Rect(0, 0, float(kWidth), float(kHeight));
    // 16 x 16 squares: one reaching 2 pixels into the view, one outside it
    // even if turned (its half diagonal is 11.3), and one whose centre
    // (-10, 10) lies farther out than its half side but whose corner,
    // turned by 45 degrees, still reaches in.
    const int square = Type(kShapeSquare, 0.25f, kScriptRed);
    Particle_Create(system_, -6, 30, square, 1);
    Particle_Create(system_, 32, -12, square, 1);
    const int turned = Type(kShapeSquare, 0.25f, kScriptRed);
    ParticleType_Orientation(turned, 45, 45, 0, 0, false);
    Particle_Create(system_, -9.5f, 10, turned, 1);
    Graphics::Flush();
    gl::DrawLogClear();
    ParticleSystem_DrawIt(system_);
    Graphics::Flush();
    // Two quads of two triangles reach the device.
    ASSERT_EQ(gl::DrawLogCount(), 1);
    EXPECT_EQ(gl::DrawLogEntry(0)->vertices, 12u);
    EXPECT_EQ(Drawn(0, 30), kRed);
    EXPECT_EQ(Drawn(1, 30), kRed);
    EXPECT_EQ(Drawn(2, 30), kBlack);
    EXPECT_EQ(Drawn(32, 0), kBlack);
    EXPECT_EQ(Drawn(0, 10), kRed);
    GR_Set_View_Cull_Rect(0, 0, 0, 0);
}

TEST_F(ParticleDrawTest, AdditiveParticlesAddAndTheNormalOnesAfterThemBlend)
{
    GR_Draw_Clear_Alpha(0xFF0000, 1.0f);   // blue
    const int red = Type(kShapeSquare, 0.25f, kScriptRed);
    const int green = Type(kShapeSquare, 0.25f, kScriptGreen);
    ParticleType_Blend(red, true);
    ParticleType_Blend(green, true);
    const int half = Type(kShapeSquare, 0.25f, kScriptGreen);
    ParticleType_Alpha1(half, 0.5f);
    Particle_Create(system_, 16, 16, red, 1);
    Particle_Create(system_, 16, 16, green, 1);
    Particle_Create(system_, 44, 30, half, 1);
    ParticleSystem_DrawIt(system_);
    EXPECT_EQ(Drawn(16, 16), 0xFFFFFFFFu);   // blue + red + green
    EXPECT_TRUE(ColourNear(Drawn(44, 30) & 0xFFFFFFu, 0x008080u, 2)) << std::hex << Drawn(44, 30);
    int source = 0, destination = 0;
    GR_GetBlendMode(&source, &destination);
    GR_SetBlendMode(kBlendModeNormal);
    int normalSource = 0, normalDestination = 0;
    GR_GetBlendMode(&normalSource, &normalDestination);
    EXPECT_EQ(source, normalSource);
    EXPECT_EQ(destination, normalDestination);
}

TEST_F(ParticleDrawTest, SpritesShowTheFrameOfTheirAge)
{
    // Two 8 x 8 frames, red then green, origin at the top left.
    std::vector<uint32_t> pixels(16 * 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) pixels[y * 16 + x] = x < 8 ? kRed : kGreen;
    }
    const int sprite = Sprite_AddFromPixels(pixels.data(), 16, 8, 2, false, false, 0, 0);
    ASSERT_GE(sprite, 0);
    const int t = Type(kShapeSquare, 1.0f, 0xFFFFFF);
    ParticleType_Sprite(t, sprite, true, false, false);
    Particle_Create(system_, 10, 10, t, 1);
    ParticleSystem_DrawIt(system_);
    EXPECT_EQ(Drawn(13, 13), kRed);
    EXPECT_EQ(Drawn(7, 13), kBlack);
    ParticleSystem_Update(system_);   // age 1: the second frame
    ParticleSystem_DrawIt(system_);
    EXPECT_EQ(Drawn(13, 13), kGreen);
    EXPECT_EQ(Drawn(15, 13), kGreen);
    EXPECT_EQ(Drawn(19, 13), kBlack);

    // Without the sprite the type draws its shape (64 x 64 at size 1).
    ASSERT_TRUE(Sprite_Delete(sprite));
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    ParticleSystem_DrawIt(system_);
    EXPECT_EQ(Drawn(40, 40), 0xFFFFFFFFu);
}

TEST_F(ParticleDrawTest, EveryBuiltInShapeHasAnImage)
{
    std::vector<uint32_t> pixels(64 * 64);
    for (int shape = 0; shape < kParticleShapeCount; ++shape) {
        EXPECT_NE(Particle_ShapeTexture(shape), nullptr) << shape;
        Particle_MakeShapePixels(shape, pixels.data());
        int lit = 0;
        for (uint32_t p : pixels) lit += (p >> 24) != 0;
        EXPECT_GT(lit, 0) << shape;
        EXPECT_EQ(pixels[32 * 64 + 32] | 0xFF000000u, 0xFFFFFFFFu) << shape;   // white, tinted when drawn
    }
    EXPECT_EQ(Particle_ShapeTexture(kParticleShapeCount), nullptr);
    EXPECT_EQ(Particle_ShapeTexture(-1), nullptr);
}

}  // namespace
}  // namespace gfxtest
