// The d3d_* built-ins called through the function table on a real device:
// the family's size, argument conversions (16-bit fog distances, the light
// direction made a unit vector, a string ambient colour ignored) and a lit,
// recorded model drawn through the built-ins.
#include <gtest/gtest.h>

#include <cstring>

#include "builtins/media_families.h"
#include "graphics/graphics_fixture.h"
#include "graphics/model.h"
#include "support/builtin_call.h"

namespace {

using qmtest::CallBuiltinReal;

class D3DBuiltinsTest : public gfxtest::GraphicsTest {
protected:
    static void SetUpTestSuite() { entered_ = qmtest::EnterBuiltins(Init3DFunctions); }
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0, 1.0f);
    }
    void TearDown() override
    {
        CallBuiltinReal("d3d_set_lighting", {0});
        CallBuiltinReal("d3d_set_fog", {0, 0, 0, 0});
        CallBuiltinReal("d3d_end");
        CallBuiltinReal("d3d_transform_set_identity");
        Model_FreeAll();
        GR_D3D_Finish_Frame(false);
        GraphicsTest::TearDown();
    }
    static float StateFloat(uint32_t state)
    {
        const uint32_t bits = gl::GetRenderState(state);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // A red square facing the camera, recorded in a model with normals.
    static int RedSquareModel()
    {
        const int m = int(CallBuiltinReal("d3d_model_create"));
        CallBuiltinReal("d3d_model_primitive_begin", {m, 6});
        const int corners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
        for (const auto& c : corners) {
            CallBuiltinReal("d3d_model_vertex_normal_color", {m, c[0], c[1], 0, 0, 0, -1, 255, 1});
        }
        CallBuiltinReal("d3d_model_primitive_end", {m});
        return m;
    }
    static inline int entered_ = 0;
};

TEST_F(D3DBuiltinsTest, TheFamilyEntersAllItsBuiltIns) { EXPECT_EQ(entered_, 76); }

TEST_F(D3DBuiltinsTest, FogDistancesAreCutToSixteenBits)
{
    CallBuiltinReal("d3d_set_fog", {1, 0x0000FF, 70000, 12.9});
    EXPECT_EQ(StateFloat(gl::kRsFogStart), 4464.0f);
    EXPECT_EQ(StateFloat(gl::kRsFogEnd), 12.0f);
}

TEST_F(D3DBuiltinsTest, AStringAmbientColourChangesNothing)
{
    CallBuiltinReal("d3d_light_define_ambient", {0x102030});
    const uint32_t ambient = gl::GetRenderState(gl::kRsAmbient);
    CallBuiltinReal("d3d_light_define_ambient", {"text"});
    EXPECT_EQ(gl::GetRenderState(gl::kRsAmbient), ambient);
}

TEST_F(D3DBuiltinsTest, ALitModelTakesTheLightOfAUnitDirection)
{
    EXPECT_EQ(CallBuiltinReal("d3d_start"), 1.0);
    CallBuiltinReal("d3d_set_projection_ext", {0, 0, -100, 0, 0, 0, 0, 1, 0, 60, 64.0 / 48.0, 1, 1000});
    CallBuiltinReal("d3d_set_lighting", {1});
    CallBuiltinReal("d3d_light_define_ambient", {0});
    // A direction of length 2 counts as length 1: a quarter-bright light stays a quarter.
    CallBuiltinReal("d3d_light_define_direction", {0, 0, 0, 2, 0x404040});
    CallBuiltinReal("d3d_light_enable", {0, 1});
    const int m = RedSquareModel();
    CallBuiltinReal("d3d_model_draw", {m, 0, 0, 0, -1});
    Graphics::Flush();
    EXPECT_TRUE(gfxtest::ColourNear(ScreenPixel(32, 24), 0xFF400000u, 3));
    // Moved by the draw's position and the world transform together.
    GR_Draw_Clear_Alpha(0, 1.0f);
    CallBuiltinReal("d3d_transform_set_translation", {0, 30, 0});
    CallBuiltinReal("d3d_model_draw", {m, 0, -30, 0, -1});
    Graphics::Flush();
    EXPECT_TRUE(gfxtest::ColourNear(ScreenPixel(32, 24), 0xFF400000u, 3));
    CallBuiltinReal("d3d_light_enable", {0, 0});
}

}  // namespace
