// 3-D mode, drawing depth, view and projection setters, world transforms and
// the matrix stack, read back through the device's matrices and pixels.
#include "graphics_fixture.h"

#include "foundation/matrix.h"
#include "graphics/matrix_stack.h"
#include "graphics/primitives.h"
#include "graphics/transform.h"

namespace gfxtest {
namespace {

class TransformTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        // Each test starts with an empty transform stack and an identity world.
        GraphicsTest::SetUp();
        D3D_TransformStackClear();
        D3D_TransformSetIdentity();
    }
    void TearDown() override
    {
        // Leaves 3-D mode, so a test that entered it does not affect the next one.
        D3D_SetMode(false);
        D3D_TransformStackClear();
        D3D_TransformSetIdentity();
        GraphicsTest::TearDown();
    }

    // Copies one of the device's matrices into 16 floats; the tests read the translation from
    // indices 12 to 14.
    static std::vector<float> Matrix(int kind)
    {
        float m[16];
        Graphics::GetMatrix(kind, m);
        return std::vector<float>(m, m + 16);
    }
    static std::vector<float> World() { return Matrix(Graphics::kMatrixWorld); }
};

TEST_F(TransformTest, StackHoldsFiftyOneMatricesAndRefusesBeyond)
{
    // Each of the kTransformStackSlots pushes succeeds, and one more push fails.
    for (int i = 0; i < kTransformStackSlots; ++i) ASSERT_TRUE(D3D_TransformStackPush()) << i;
    EXPECT_FALSE(D3D_TransformStackPush());
    for (int i = 0; i < kTransformStackSlots; ++i) ASSERT_TRUE(D3D_TransformStackPop()) << i;
    // After the last pop, pop, top and discard all fail on the empty stack.
    EXPECT_FALSE(D3D_TransformStackPop());
    EXPECT_FALSE(D3D_TransformStackTop());
    EXPECT_FALSE(D3D_TransformStackDiscard());
    EXPECT_TRUE(D3D_TransformStackEmpty());
}

TEST_F(TransformTest, TopRestoresAndKeepsPopRestoresAndRemoves)
{
    D3D_TransformSetTranslation(3, 4, 5);
    const std::vector<float> pushed = World();
    ASSERT_TRUE(D3D_TransformStackPush());
    D3D_TransformSetScaling(2, 2, 2);
    // Top sets the world to the pushed matrix and leaves it on the stack; Pop does the same and
    // then removes it.
    ASSERT_TRUE(D3D_TransformStackTop());
    EXPECT_EQ(World(), pushed);
    EXPECT_FALSE(D3D_TransformStackEmpty());
    D3D_TransformSetIdentity();
    ASSERT_TRUE(D3D_TransformStackPop());
    EXPECT_EQ(World(), pushed);
    EXPECT_TRUE(D3D_TransformStackEmpty());
}

TEST_F(TransformTest, DiscardLeavesTheWorldAndEmptiesTheStack)
{
    ASSERT_TRUE(D3D_TransformStackPush());
    D3D_TransformSetTranslation(7, 0, 0);
    const std::vector<float> now = World();
    // Discard drops the top entry and leaves the world as it is.
    ASSERT_TRUE(D3D_TransformStackDiscard());
    EXPECT_EQ(World(), now);
    EXPECT_TRUE(D3D_TransformStackEmpty());
}

TEST_F(TransformTest, AddFormsActAfterWhatTheWorldHolds)
{
    // Each Add form applies its transform after what the world already holds: first the
    // translation, then the rotation.
    D3D_TransformAddTranslation(10, 0, 0);
    D3D_TransformAddRotationZ(90);
    // The origin goes to (10, 0, 0), then turns about the world's z axis.
    const std::vector<float> w = World();
    // A 90 degree turn about z sends (10, 0, 0) to (0, -10, 0).
    EXPECT_NEAR(w[12], 0.0f, 1e-4f);
    EXPECT_NEAR(w[13], -10.0f, 1e-4f);
    EXPECT_NEAR(w[14], 0.0f, 1e-4f);
    // The axis form turns the same way as the Z form.
    D3D_TransformSetRotationZ(30);
    const std::vector<float> z = World();
    // The axis (0, 0, 5) gives the same matrix as the Z form, so the axis length does not scale
    // the result.
    D3D_TransformSetRotationAxis(0, 0, 5, 30);
    const std::vector<float> axis = World();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(axis[i], z[i], 1e-5f) << i;
    D3D_TransformSetIdentity();
    D3D_TransformAddScaling(2, 3, 4);
    D3D_TransformAddTranslation(1, 1, 1);
    const std::vector<float> s = World();
    // The translation comes after the scaling and is not scaled: 1, not 2.
    EXPECT_FLOAT_EQ(s[0], 2.0f);
    EXPECT_FLOAT_EQ(s[5], 3.0f);
    EXPECT_FLOAT_EQ(s[12], 1.0f);
}

TEST_F(TransformTest, WorldTranslationMovesWhatIsDrawn)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0, 1.0f);
    GR_SetColor(0xFFFFFF);
    // The one-pixel rectangle at (10, 10) moves by (5, 3) to (15, 13) and leaves (10, 10) black;
    // the next one is drawn under the identity and stays at (30, 30).
    D3D_TransformSetTranslation(5, 3, 0);
    GR_Draw_Rectangle(10, 10, 10, 10, false);
    D3D_TransformSetIdentity();
    GR_Draw_Rectangle(30, 30, 30, 30, false);
    EXPECT_EQ(ScreenPixel(15, 13), 0xFFFFFFFFu);
    EXPECT_EQ(ScreenPixel(10, 10), 0xFF000000u);
    EXPECT_EQ(ScreenPixel(30, 30), 0xFFFFFFFFu);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TransformTest, DepthIsClampedIn3DModeAndZeroOutside)
{
    D3D_SetMode(true);
    // In 3-D mode depth is clamped to the range -16000 to 16000, and values inside that range pass
    // unchanged.
    const float cases[][2] = {{20000, 16000}, {-20000, -16000}, {123.5f, 123.5f}};
    for (const auto& c : cases) {
        D3D_SetDepth(c[0]);
        EXPECT_EQ(GR_Get_Depth(), c[1]);
    }
    D3D_SetMode(false);
    // Outside 3-D mode every depth reads 0.
    D3D_SetDepth(500);
    EXPECT_EQ(GR_Get_Depth(), 0.0f);
}

TEST_F(TransformTest, SwitchingModeTwiceFlushesOnce)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    // Counts device draws from this point.
    gl::DrawLogClear();
    GR_Draw_Rectangle(1, 1, 2, 2, false);
    // Switching mode flushes the pending rectangle, which makes one draw.
    EXPECT_TRUE(D3D_SetMode(true));
    EXPECT_EQ(gl::DrawLogCount(), 1);
    GR_Draw_Rectangle(1, 1, 2, 2, false);
    // Switching to the mode already set does not flush, so the second rectangle stays batched and
    // the count stays at 1.
    EXPECT_TRUE(D3D_SetMode(true));
    EXPECT_EQ(gl::DrawLogCount(), 1);
    Graphics::Flush();
    GR_D3D_Finish_Frame(false);
}

TEST_F(TransformTest, ModeSwitchSetsPerspectiveAndTheDepthTestWithIt)
{
    const auto depthTest = [] { return gl::GetRenderState(gl::kRsZEnable); };
    GR_3D_SetHidden(false);
    GR_3D_SetPerspective(false);
    // Entering 3-D mode turns on both perspective and the depth test, whatever was set before.
    D3D_SetMode(true);
    EXPECT_TRUE(GR_3D_GetPerspective());
    EXPECT_EQ(depthTest(), 1u) << "entering 3-D mode turns the depth test on";
    GR_3D_SetHidden(false);
    EXPECT_EQ(depthTest(), 0u);
    D3D_SetMode(false);
    EXPECT_FALSE(GR_3D_GetPerspective());
    EXPECT_EQ(depthTest(), 0u);
    D3D_SetMode(true);
    EXPECT_EQ(depthTest(), 1u) << "the earlier choice is not kept";
    // Leaving clears the flag itself: hidden-surface removal asked for in
    // 2-D mode does nothing until it is asked for in 3-D mode.
    D3D_SetMode(false);
    GR_3D_SetHidden(true);
    EXPECT_EQ(depthTest(), 0u);
}

TEST_F(TransformTest, ProjectionSettersChangeTheirMatricesAndTheOrthoFlag)
{
    // A perspective projection clears the ortho flag that GR_Get_Projection_Set reports.
    D3D_SetProjectionExt(0, 0, -100, 0, 0, 0, 0, 1, 0, 60, 1.5f, 1, 1000);
    EXPECT_FALSE(GR_Get_Projection_Set());
    const std::vector<float> projection = Matrix(Graphics::kMatrixProjection);
    // Changes only the view: the projection matrix stays as it was, and the view's x translation
    // becomes -10 for a first argument of 10.
    D3D_SetProjection(10, 20, -50, 10, 20, 0, 0, 1, 0);
    EXPECT_EQ(Matrix(Graphics::kMatrixProjection), projection);   // view only
    EXPECT_NEAR(Matrix(Graphics::kMatrixView)[12], -10.0f, 1e-4f);
    // The ortho setter sets the flag and the perspective setter clears it.
    D3D_SetProjectionOrtho(0, 0, 64, 48, 0);
    EXPECT_TRUE(GR_Get_Projection_Set());
    D3D_SetProjectionPerspective(0, 0, 64, 48, 0);
    EXPECT_FALSE(GR_Get_Projection_Set());
    D3D_SetProjectionOrtho(0, 0, 64, 48, 0);
}

TEST_F(TransformTest, OrthoProjectionShowsTheRectangleUprightAndRotated)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0, 1.0f);
    GR_SetColor(0xFFFFFF);
    // The view's left edge is at x = 10, so a rectangle at x = 20 shows at screen x 10.
    D3D_SetProjectionOrtho(10, 0, 64, 48, 0);   // the view starts 10 to the right
    GR_Draw_Rectangle(20, 5, 20, 5, false);
    EXPECT_EQ(ScreenPixel(10, 5), 0xFFFFFFFFu);
    GR_Draw_Clear_Alpha(0, 1.0f);
    // Turned 180 degrees in a 64 x 48 view, (2, 2) lands at (63 - 2, 47 - 2) = (61, 45).
    D3D_SetProjectionOrtho(0, 0, 64, 48, 180);   // upside down about the centre
    GR_Draw_Rectangle(2, 2, 2, 2, false);
    EXPECT_EQ(ScreenPixel(61, 45), 0xFFFFFFFFu);
    // Restores an unturned view at the origin.
    GR_SetViewProjection(0, 0, 64, 48, 0);
    GR_D3D_Finish_Frame(false);
}

}  // namespace
}  // namespace gfxtest
