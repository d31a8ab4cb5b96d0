// The vertex batch's flush rules (read through the device's draw-call log),
// the render-state and sampler caches, lights and the colour helpers.
#include "graphics_fixture.h"

#include <cstring>

namespace gfxtest {
namespace {

// Starts a frame with two separate white 64x64 textures and an empty draw log, so each test sees
// only its own draws. TearDown flushes what is pending before the frame ends.
class BatchTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
        a_ = GR_Texture_Get_Device(GR_Texture_Create_From_Pixels(pixels.data(), 64 * 64 * 4, 64, 64));
        b_ = GR_Texture_Get_Device(GR_Texture_Create_From_Pixels(pixels.data(), 64 * 64 * 4, 64, 64));
        ASSERT_TRUE(GR_D3D_Start_Frame());
        gl::DrawLogClear();
    }

    void TearDown() override
    {
        Graphics::Flush();
        GR_D3D_Finish_Frame(false);
        GraphicsTest::TearDown();
    }

    // Reserves count vertices of size bytes each and zeroes them, so nothing drawn comes from
    // unset memory.
    static void Reserve(int kind, DeviceTexture* texture, int size, int count)
    {
        void* where = Graphics::AllocVerts(kind, texture, size, count);
        ASSERT_NE(where, nullptr);
        std::memset(where, 0, size_t(size) * count);
    }

    static std::vector<gl::DrawRecord> Draws()
    {
        std::vector<gl::DrawRecord> out;
        for (int i = 0; i < gl::DrawLogCount(); ++i) out.push_back(*gl::DrawLogEntry(i));
        return out;
    }

    DeviceTexture* a_ = nullptr;
    DeviceTexture* b_ = nullptr;
};

TEST_F(BatchTest, LikeReservationsShareOneDrawAndAdjacentMemory)
{
    // With the same kind, texture and vertex size, the second reservation continues right after
    // the first's 6 * 24 bytes in the same batch.
    auto* first = static_cast<uint8_t*>(Graphics::AllocVerts(4, a_, 24, 6));
    auto* second = static_cast<uint8_t*>(Graphics::AllocVerts(4, a_, 24, 6));
    EXPECT_EQ(second, first + 6 * 24);
    std::memset(first, 0, 12 * 24);
    // Reserving draws nothing; the batch is sent by Flush or by a change.
    EXPECT_EQ(gl::DrawLogCount(), 0);
    Graphics::Flush();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].kind, gl::kTriangleList);
    // 12 vertices of kind 4, a triangle list, make 4 triangles in one draw.
    EXPECT_EQ(draws[0].primitives, 4u);
    EXPECT_EQ(draws[0].vertices, 12u);
    EXPECT_TRUE(draws[0].textured);
    // A flush with an empty batch logs nothing.
    Graphics::Flush();   // empty: nothing more
    EXPECT_EQ(gl::DrawLogCount(), 1);
}

TEST_F(BatchTest, AChangeOfTextureSizeOrKindDrawsThePendingBatchFirst)
{
    struct Case {
        int kind;
        bool otherTexture;
        int size;
    };
    // Each case changes one thing against the first reservation: the texture, the vertex size (24
    // to 16) or the kind (4 to 2).
    const Case changes[] = {{4, true, 24}, {4, false, 16}, {2, false, 24}};
    for (const Case& c : changes) {
        gl::DrawLogClear();
        Reserve(4, a_, 24, 6);
        Reserve(c.kind, c.otherTexture ? b_ : a_, c.size, 6);
        // The pending 6 vertices are drawn as soon as the unlike reservation arrives, and the new
        // ones wait for Flush.
        ASSERT_EQ(gl::DrawLogCount(), 1);
        EXPECT_EQ(gl::DrawLogEntry(0)->vertices, 6u);
        Graphics::Flush();
        ASSERT_EQ(gl::DrawLogCount(), 2);
        EXPECT_EQ(gl::DrawLogEntry(1)->kind, gl::PrimitiveType(c.kind));
        EXPECT_EQ(gl::DrawLogEntry(1)->vertexSize, uint32_t(c.size));
    }
}

TEST_F(BatchTest, StripsAndFansAreNeverMerged)
{
    // For kinds 3, 5 and 6, each reservation draws on its own even when kind, texture and size
    // match.
    for (int kind : {3, 5, 6}) {
        gl::DrawLogClear();
        Reserve(kind, a_, 24, 4);
        Reserve(kind, a_, 24, 4);
        Graphics::Flush();
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 2u) << "kind " << kind;
        EXPECT_EQ(draws[0].vertices, 4u);
    }
}

TEST_F(BatchTest, AFullBatchIsDrawnBeforeMoreIsReserved)
{
    // kBatchMaxVertices - 6 and then 6 fill the batch exactly without a draw. The next 3 vertices
    // do not fit, so the full batch is drawn first, as kBatchMaxVertices / 3 triangles.
    Reserve(4, a_, 24, Graphics::kBatchMaxVertices - 6);
    Reserve(4, a_, 24, 6);
    EXPECT_EQ(gl::DrawLogCount(), 0);
    Reserve(4, a_, 24, 3);
    ASSERT_EQ(gl::DrawLogCount(), 1);
    EXPECT_EQ(gl::DrawLogEntry(0)->primitives, uint32_t(Graphics::kBatchMaxVertices / 3));
    // A request larger than a whole batch cannot be met and returns null.
    EXPECT_EQ(Graphics::AllocVerts(4, a_, 24, Graphics::kBatchMaxVertices + 1), nullptr);
}

// Quads given as four corners draw what the same quads as six-vertex
// triangle lists draw: the same log entries (split at the same place) and
// the same pixels, for short runs and for runs that fill the batch.
TEST_F(BatchTest, CornerQuadsDrawAsTheirSixVertexLists)
{
    // perBatch + 5 quads need more than one batch, so both paths must split at the same quad.
    const int perBatch = Graphics::kBatchMaxVertices / 6;
    for (int quads : {3, perBatch + 5}) {
        std::vector<FullVertex> corners(size_t(quads) * 4);
        for (int q = 0; q < quads; ++q) {
            // Small rectangles on a grid, tinted per quad, half a texture each.
            const float x = float(q % 11) * 5.5f, y = float(q / 11 % 9) * 7.25f;
            // A per-quad tint derived from q, kept opaque by the 0xFF alpha byte.
            const uint32_t colour = 0xFF000000u | uint32_t(q * 2654435761u >> 8);
            FullVertex* c = &corners[size_t(q) * 4];
            c[0] = {x, y, 0, colour, 0, 0};
            c[1] = {x + 6, y, 0, colour, 0.5f, 0};
            c[2] = {x + 6, y + 8, 0, colour, 0.5f, 0.5f};
            c[3] = {x, y + 8, 0, colour, 0, 0.5f};
        }
        auto draw = [&](bool asCorners) {
            Graphics::Clear(0xFF102030u, 1.0f, 0, Graphics::kClearTarget);
            gl::DrawLogClear();
            for (int q = 0; q < quads; ++q) {
                const FullVertex* c = &corners[size_t(q) * 4];
                if (asCorners) {
                    // AllocQuads takes four corners per quad. The comparison requires them to be
                    // drawn as the triangles 0-1-2 and 2-3-0 that the other path writes out.
                    auto* v = static_cast<FullVertex*>(Graphics::AllocQuads(a_, sizeof(FullVertex), 1));
                    ASSERT_NE(v, nullptr);
                    std::copy(c, c + 4, v);
                } else {
                    auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(4, a_, sizeof(FullVertex), 6));
                    ASSERT_NE(v, nullptr);
                    const int order[6] = {0, 1, 2, 2, 3, 0};
                    for (int i = 0; i < 6; ++i) v[i] = c[order[i]];
                }
            }
            Graphics::Flush();
        };
        draw(false);
        const auto listDraws = Draws();
        const auto listPixels = Screen();
        draw(true);
        const auto quadDraws = Draws();
        ASSERT_EQ(quadDraws.size(), listDraws.size()) << quads << " quads";
        for (size_t i = 0; i < quadDraws.size(); ++i) {
            EXPECT_EQ(quadDraws[i].kind, listDraws[i].kind);
            EXPECT_EQ(quadDraws[i].primitives, listDraws[i].primitives);
            EXPECT_EQ(quadDraws[i].vertices, listDraws[i].vertices);
        }
        EXPECT_TRUE(Screen() == listPixels) << quads << " quads";
    }
    // perBatch + 1 quads exceed one batch and are refused.
    EXPECT_EQ(Graphics::AllocQuads(a_, 24, perBatch + 1), nullptr);
}

TEST_F(BatchTest, ReturnedVerticesAreNotDrawnAndTooFewDrawNothing)
{
    Reserve(4, a_, 24, 9);
    // Returning 3 of the 9 reserved vertices leaves 6, two triangles.
    Graphics::ReturnVerts(3);
    Graphics::Flush();
    ASSERT_EQ(gl::DrawLogCount(), 1);
    EXPECT_EQ(gl::DrawLogEntry(0)->vertices, 6u);
    // 2 vertices make no triangle, so Flush sends nothing and the log stays at 1.
    Reserve(4, a_, 24, 2);   // less than one triangle
    Graphics::Flush();
    EXPECT_EQ(gl::DrawLogCount(), 1);
}

TEST_F(BatchTest, SettersThatChangeDeviceStateFlushFirst)
{
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Reserve(4, a_, 24, 6);
    // Changing a matrix draws the pending batch first, under the state it was reserved with.
    Graphics::SetMatrix(Graphics::kMatrixWorld, identity);
    EXPECT_EQ(gl::DrawLogCount(), 1);
    Reserve(4, a_, 24, 6);
    GR_SetBlendMode(kBlendModeAdd);
    EXPECT_EQ(gl::DrawLogCount(), 2);
    Reserve(4, a_, 24, 6);
    // Reading the screen draws the pending batch first; the pixels come in a memory-manager block,
    // freed here.
    uint32_t* pixels = Graphics::ReadScreenPixels(kWidth, kHeight, 0, 0, 1, 1);
    MemoryManager::Free(pixels);
    EXPECT_EQ(gl::DrawLogCount(), 3);
    // Restores the normal blend mode for later tests.
    GR_SetBlendMode(kBlendModeNormal);
}

TEST_F(BatchTest, FreeingThePendingTexturesLeavesTheBatchWithoutTexture)
{
    const int id = GR_Texture_Create(64, 64, false);
    Reserve(4, GR_Texture_Get_Device(id), 24, 6);
    // Freeing the texture while vertices that use it are pending leaves them to be drawn
    // untextured.
    GR_Texture_Free(id);
    Graphics::Flush();
    ASSERT_EQ(gl::DrawLogCount(), 1);
    EXPECT_FALSE(gl::DrawLogEntry(0)->textured);
}

using StateTest = GraphicsTest;

TEST_F(StateTest, KindsMapToDeviceValuesAndIgnoredKindsDoNothing)
{
    struct Case {
        int kind;
        uint32_t value;
        uint32_t deviceState;
        uint32_t expected;
    };
    // Values are translated: source blend 0 becomes the zero factor and 17 passes through.
    // Out-of-range fill, cull and alpha-function values fall back to solid, none and always. The
    // colour-write mask keeps its low four bits, 0x1F to 0xF.
    const Case cases[] = {
        {Graphics::kStateSrcBlend, 0, gl::kRsSrcBlend, gl::kBlendZero},
        {Graphics::kStateSrcBlend, 17, gl::kRsSrcBlend, 17},
        {Graphics::kStateFillMode, 2, gl::kRsFillMode, gl::kFillWireframe},
        {Graphics::kStateFillMode, 7, gl::kRsFillMode, gl::kFillSolid},
        {Graphics::kStateCullMode, 1, gl::kRsCullMode, gl::kCullClockwise},
        {Graphics::kStateCullMode, 9, gl::kRsCullMode, gl::kCullNone},
        {Graphics::kStateAlphaFunc, 9, gl::kRsAlphaFunc, gl::kCmpAlways},
        {Graphics::kStateFogTableMode, 5, gl::kRsFogTableMode, gl::kFogLinear},
        {Graphics::kStateColourWrite, 0x1F, gl::kRsColorWriteEnable, 0xF},
    };
    for (const Case& c : cases) {
        Graphics::SetRenderState(c.kind, c.value);
        EXPECT_EQ(gl::GetRenderState(c.deviceState), c.expected) << "kind " << c.kind;
    }
    // Shade mode is set on the device directly; kinds 9 and 25 leave it at 77.
    gl::SetRenderState(gl::kRsShadeMode, 77);
    Graphics::SetRenderState(9, 1);
    Graphics::SetRenderState(25, 1);
    EXPECT_EQ(gl::GetRenderState(gl::kRsShadeMode), 77u);
    // Puts the changed render states back through GR_D3D_Settings_Init before the next test.
    GR_D3D_Settings_Init();
}

// Right after start-up the cache must not claim values the device lacks:
// the device's z write is on, so a set to 0 has to reach it.
TEST_F(StateTest, AfterStartUpASetToZeroReachesTheDevice)
{
    // Both states are switched on at the device, behind the cache.
    gl::SetRenderState(gl::kRsZWriteEnable, 1);
    gl::SetRenderState(gl::kRsFogEnable, 1);
    Graphics::SetRenderState(Graphics::kStateZWrite, 0);
    Graphics::SetRenderState(Graphics::kStateFog, 0);
    EXPECT_EQ(gl::GetRenderState(gl::kRsZWriteEnable), 0u);
    EXPECT_EQ(gl::GetRenderState(gl::kRsFogEnable), 0u);
    GR_D3D_Settings_Init();
}

class InterpolatedTest : public GraphicsTest {
protected:
    // Starts with interpolation requested, which gives sampler 0 linear magnification.
    void SetUp() override { Start(kWidth, kHeight, Graphics::kInitInterpolate); }
};

// A reset returns the device's samplers to their defaults; the interpolation
// the core re-applies afterwards must reach the device again.
TEST_F(InterpolatedTest, AResetReappliesTheSamplerStates)
{
    EXPECT_EQ(gl::GetSamplerState(0, gl::kSampMagFilter), uint32_t(gl::kFilterLinear));
    // After the reset, both filters read linear again and the interpolation setting still reports
    // on.
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(gl::GetSamplerState(0, gl::kSampMagFilter), uint32_t(gl::kFilterLinear));
    EXPECT_EQ(gl::GetSamplerState(0, gl::kSampMinFilter), uint32_t(gl::kFilterLinear));
    EXPECT_TRUE(GR_Texture_GetInterpolation());
}

TEST_F(StateTest, ClearSwapsRedAndBlueAndAlwaysClearsDepthToOne)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    Graphics::Clear(0x0000FF, 0.25f, 7, Graphics::kClearTarget);
    // Colour 0x0000FF reaches the screen as 0x00FF0000: the red and blue bytes swap and the alpha
    // byte 0 is kept.
    EXPECT_EQ(ScreenPixel(3, 3), 0x00FF0000u);
    // Depth 1.0 whatever was asked: a quad at depth 0.5 passes the test.
    Graphics::Clear(0xFF000000u, 0.0f, 9, 7);
    Graphics::SetRenderState(Graphics::kStateZEnable, 1);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(Graphics::kMatrixView, identity);
    // x maps to x * 2 / kWidth - 1 and y to 1 - y * 2 / kHeight, so vertex coordinates are pixels.
    float projection[16] = {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    Graphics::SetMatrix(Graphics::kMatrixProjection, projection);
    auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(4, nullptr, sizeof(FullVertex), 3));
    v[0] = {0, 0, 0.5f, 0xFFFFFFFFu, 0, 0};
    v[1] = {64, 0, 0.5f, 0xFFFFFFFFu, 0, 0};
    v[2] = {0, 48, 0.5f, 0xFFFFFFFFu, 0, 0};
    Graphics::Flush();
    // Pixel (2, 2) lies inside the triangle (0,0), (64,0), (0,48). Depth 0.5 passes against the
    // cleared 1.0 although 0.0 was asked.
    EXPECT_EQ(ScreenPixel(2, 2), 0xFFFFFFFFu);
    GR_D3D_Settings_Init();
    GR_D3D_Finish_Frame(false);
}

TEST_F(StateTest, ADepthClearMadeBetweenDrawsWithoutADepthTestHoldsForTheNextOne)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    // A green quad in the top-left corner shows which pixels the triangle later fails to cover.
    Quad(0, 0, 4, 4, 0xFF00FF00u);
    Graphics::Flush();
    // Depth 0: nothing at depth 0.5 passes.
    ASSERT_TRUE(gl::Clear(gl::kClearZBuffer, 0, 0.0f, 0));
    Graphics::SetRenderState(Graphics::kStateZEnable, 1);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(Graphics::kMatrixView, identity);
    float projection[16] = {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    Graphics::SetMatrix(Graphics::kMatrixProjection, projection);
    auto triangle = [] {
        auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(4, nullptr, sizeof(FullVertex), 3));
        v[0] = {0, 0, 0.5f, 0xFFFFFFFFu, 0, 0};
        v[1] = {64, 0, 0.5f, 0xFFFFFFFFu, 0, 0};
        v[2] = {0, 48, 0.5f, 0xFFFFFFFFu, 0, 0};
        Graphics::Flush();
    };
    // Against depth 0 the triangle fails everywhere, so the green quad and the black clear remain.
    triangle();
    EXPECT_EQ(ScreenPixel(2, 2), 0xFF00FF00u);
    EXPECT_EQ(ScreenPixel(10, 10), 0xFF000000u);
    // Depth 1 again, cleared with the depth test on: the triangle passes.
    Graphics::Clear(0xFF000000u, 1.0f, 0, Graphics::kClearDepth);
    triangle();
    EXPECT_EQ(ScreenPixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(ScreenPixel(10, 10), 0xFFFFFFFFu);
    // The same clear made while the depth surface is detached again.
    Graphics::SetRenderState(Graphics::kStateZEnable, 0);
    Quad(0, 0, 4, 4, 0xFF00FF00u);
    Graphics::Flush();
    ASSERT_TRUE(gl::Clear(gl::kClearZBuffer, 0, 0.0f, 0));
    Graphics::SetRenderState(Graphics::kStateZEnable, 1);
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    // Cleared to depth 0 again after a colour clear made with the depth test on, the triangle
    // fails, and (10, 10) stays black.
    ASSERT_TRUE(gl::Clear(gl::kClearZBuffer, 0, 0.0f, 0));
    triangle();
    EXPECT_EQ(ScreenPixel(10, 10), 0xFF000000u);
    GR_D3D_Settings_Init();
    GR_D3D_Finish_Frame(false);
}

TEST_F(StateTest, LightsWrapIntoEightAndAmbientLightsUnlitVertices)
{
    // Lights are defined before the frame starts, a point light at index 9 and a direction light
    // at 3.
    Graphics::LightDefinePoint(9, 1, 2, 3, 50, 0x0000FF);
    Graphics::LightDefineDirection(3, 0, 0, 1, 0x00FF00);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    Graphics::LightDefineAmbient(0x004080);   // script colour: r 0x80, g 0x40, b 0
    GR_3D_SetLighting(true);
    Quad(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    Graphics::Flush();
    // With lighting on, the white quad shows the ambient colour within 1 per channel: 0xFF804000
    // holds red 0x80 and green 0x40 in device order.
    EXPECT_TRUE(ColourNear(ScreenPixel(5, 5), 0xFF804000u, 1));
    GR_3D_SetLighting(false);
    GR_D3D_Finish_Frame(false);
}

TEST_F(StateTest, FlatShadingTakesTheFirstVertexColour)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    // With shading off, pixel (20, 10) inside the triangle takes the first vertex's red instead of
    // a blend.
    GR_3D_SetShading(false);
    auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(4, nullptr, sizeof(FullVertex), 3));
    v[0] = {0, 0, 0, 0xFFFF0000u, 0, 0};
    v[1] = {64, 0, 0, 0xFF00FF00u, 0, 0};
    v[2] = {0, 48, 0, 0xFF0000FFu, 0, 0};
    Graphics::Flush();
    EXPECT_EQ(ScreenPixel(20, 10), 0xFFFF0000u);
    GR_3D_SetShading(true);
    GR_D3D_Finish_Frame(false);
}

TEST(ColourTest, AlphaBytesAndColourWordsFollowTheScriptRules)
{
    // Alpha is clamped to 0..1 and scaled by 255 with truncation: 1.5 gives 255, 0.999 gives 254
    // (254.7 cut) and -2.0 gives 0.
    GR_SetAlpha(1.5f);
    EXPECT_EQ(GR_GetColorWord() >> 24, 255u);
    GR_SetAlpha(0.999f);
    EXPECT_EQ(GR_GetColorWord() >> 24, 254u);
    GR_SetAlpha(-2.0f);
    EXPECT_EQ(GR_GetColorWord() >> 24, 0u);
    GR_SetColor(0x0000FF);   // c_red
    EXPECT_EQ(GR_GetColor() & 0xFFFFFF, 255);
    EXPECT_EQ(GR_GetColorRed(), 255);
    GR_SetColorRGBA(1, 2, 3, 1.0f);
    EXPECT_EQ(GR_GetColorWord(), 0xFF010203u);
    // Script colours keep red in the low byte, so RGB(1, 2, 3) is 0x030201. The colour word
    // instead holds alpha, red, green and blue from the top byte down.
    EXPECT_EQ(GR_Color_RGB(1, 2, 3), 0x030201);
    // Swap exchanges the low and the third byte and keeps the alpha and the second byte.
    EXPECT_EQ(GR_Color_Swap(0x11223344u), 0x11443322u);
    EXPECT_EQ(GR_Color_To_ARGB(0x0000FF, 0x80), 0x80FF0000u);
    // Halfway between 0 and 0xFF gives 0x80 in each channel, while Alpha_To_Byte(0.5) truncates
    // 127.5 to 127.
    EXPECT_EQ(GR_Merge_Color(0x000000, 0xFF00FF, 0.5f), 0x800080);
    EXPECT_EQ(GR_Alpha_To_Byte(0.5f), 127);
}

}  // namespace
}  // namespace gfxtest
