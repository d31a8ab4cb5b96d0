// 2-D primitives and the primitive buffer: exact pixels of the shapes that
// name pixels, vertex counts through the draw log, colours and precision.
#include "graphics_fixture.h"

#include "graphics/primitives.h"

namespace gfxtest {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;    // device form of script 0x0000FF
// Script colours keep red in the low byte, so 0x0000FF is red and 0xFF0000 (used below) is blue.
constexpr int kScriptRed = 0x0000FF;

// Each test runs inside an open frame on a black screen with alpha 1, red as the colour and the
// starting circle precision; the frame is started before clearing, and TearDown finishes it.
class PrimitiveTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
        GR_SetAlpha(1.0f);
        GR_SetColor(kScriptRed);
        GR_Set_Circle_Precision(kCirclePrecisionStart);
        // Cleared last, so the log holds only what the test itself draws.
        gl::DrawLogClear();
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        GraphicsTest::TearDown();
    }

    // Which pixels of the screen are lit, as rows of '#' and '.'.
    std::vector<std::string> Lit(int x0, int y0, int width, int height)
    {
        const std::vector<uint32_t> screen = Screen();
        std::vector<std::string> rows;
        for (int y = y0; y < y0 + height; ++y) {
            std::string row;
            // Any pixel that is not black counts as lit, whatever its colour or alpha.
            for (int x = x0; x < x0 + width; ++x) row += screen[size_t(y) * kWidth + x] != kBlack ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    // Flushes first so batched vertices reach the log; at least one draw must have been logged, or
    // the index is -1.
    static gl::DrawRecord LastDraw()
    {
        Graphics::Flush();
        return *gl::DrawLogEntry(gl::DrawLogCount() - 1);
    }
};

TEST_F(PrimitiveTest, RectanglesCoverExactlyThePixelsTheyName)
{
    GR_Draw_Rectangle(10, 10, 10, 10, false);   // one pixel
    GR_Draw_Rectangle(24, 8, 20, 4, false);     // corners given in any order
    EXPECT_EQ(Lit(9, 9, 3, 3), (std::vector<std::string>{"...", ".#.", "..."}));
    // Corners (24, 8) and (20, 4) give pixels 20..24 by 4..8; the window starts one pixel before
    // them, so a 5 x 5 block has a dark border.
    EXPECT_EQ(Lit(19, 3, 7, 7),
              (std::vector<std::string>{".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}));
    EXPECT_EQ(ScreenPixel(22, 6), kRed);
}

TEST_F(PrimitiveTest, RectangleOutlineLightsItsBorderAndCornersOnly)
{
    // Corners 2..7 by 2..6 give a 6 x 5 ring; the window from (1, 1) adds one dark pixel on each
    // side.
    GR_Draw_Rectangle(2, 2, 7, 6, true);
    EXPECT_EQ(Lit(1, 1, 8, 7), (std::vector<std::string>{"........", ".######.", ".#....#.", ".#....#.", ".#....#.",
                                                          ".######.", "........"}));
}

// A line runs between the centres of its end pixels; which of the two end
// pixels the rasteriser lights is its own tie-break, so only the row, the
// span between them and the pixels beyond are checked.
TEST_F(PrimitiveTest, PointsAndLinesLandOnTheirEndPoints)
{
    GR_Draw_Point(5, 5);
    GR_Draw_Line(10, 20, 30, 20);
    GR_Draw_Line(40, 5, 40, 15);
    EXPECT_EQ(Lit(4, 4, 3, 3), (std::vector<std::string>{"...", ".#.", "..."}));
    for (int x = 11; x <= 29; ++x) EXPECT_EQ(ScreenPixel(x, 20), kRed) << x;
    // At least one end pixel is lit.
    EXPECT_TRUE(ScreenPixel(10, 20) == kRed || ScreenPixel(30, 20) == kRed);
    EXPECT_EQ(ScreenPixel(9, 20), kBlack);
    EXPECT_EQ(ScreenPixel(31, 20), kBlack);
    // The rows above and below stay dark, so the line is one pixel thick.
    for (int x = 9; x <= 31; ++x) EXPECT_EQ(ScreenPixel(x, 19), kBlack) << x;
    for (int x = 9; x <= 31; ++x) EXPECT_EQ(ScreenPixel(x, 21), kBlack) << x;
    for (int y = 6; y <= 14; ++y) EXPECT_EQ(ScreenPixel(40, y), kRed) << y;
    EXPECT_EQ(ScreenPixel(40, 3), kBlack);
    EXPECT_EQ(ScreenPixel(40, 16), kBlack);
    EXPECT_EQ(ScreenPixel(39, 10), kBlack);
    EXPECT_EQ(ScreenPixel(41, 10), kBlack);
}

TEST_F(PrimitiveTest, ColouredFormsTakeTheirColoursWithTheCurrentAlpha)
{
    GR_SetAlpha(0.5f);
    GR_Draw_Point_Color(3, 3, 0x00FF00);
    GR_Draw_Rectangle_Color(20, 20, 29, 29, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, false);
    // Half of green and of blue over black.
    EXPECT_TRUE(ColourNear(ScreenPixel(3, 3) & 0xFFFFFFu, 0x007F00u, 1));
    EXPECT_TRUE(ColourNear(ScreenPixel(20, 20) & 0xFFFFFFu, 0x00007Fu, 1));
    EXPECT_TRUE(ColourNear(ScreenPixel(29, 29) & 0xFFFFFFu, 0x00007Fu, 1));
    EXPECT_EQ(ScreenPixel(30, 30), kBlack);
}

TEST_F(PrimitiveTest, ColouredRectangleMovesAWholeRightEdgeOut)
{
    // Colours 1 to 4 are tiny but non-zero in the red byte, so the covered pixels still differ
    // from black.
    GR_Draw_Rectangle_Color(0, 0, 9, 9, 1, 2, 3, 4, false);
    Graphics::Flush();
    // The pixels 0..9 are covered, 10 is not.
    EXPECT_NE(ScreenPixel(9, 9), kBlack);
    EXPECT_EQ(ScreenPixel(10, 5), kBlack);
    EXPECT_EQ(ScreenPixel(5, 10), kBlack);
}

TEST_F(PrimitiveTest, CirclePrecisionIsAMultipleOfFourWithinItsBounds)
{
    // Pairs of {requested, got}: values are rounded down to a multiple of 4 (30 to 28, 63 to 60)
    // and kept within 4..64 (2 and -5 give 4, 100 gives 64).
    const int cases[][2] = {{30, 28}, {2, 4}, {100, 64}, {24, 24}, {-5, 4}, {63, 60}};
    for (const auto& c : cases) {
        GR_Set_Circle_Precision(c[0]);
        EXPECT_EQ(GR_Get_Circle_Precision(), c[1]) << c[0];
    }
}

TEST_F(PrimitiveTest, CirclesUseOneTrianglePerStepAndCloseTheirOutline)
{
    GR_Draw_Circle(32, 24, 10, false);
    gl::DrawRecord filled = LastDraw();
    // At precision 24 the filled circle is one triangle per step, 24 x 3 = 72 vertices, and each
    // vertex takes 24 bytes.
    EXPECT_EQ(filled.vertices, 72u);   // 24 triangles
    EXPECT_EQ(filled.vertexSize, 24u);
    GR_Draw_Circle(32, 24, 10, true);
    gl::DrawRecord outline = LastDraw();
    // 24 outline points plus the first one repeated to close the ring.
    EXPECT_EQ(outline.vertices, 25u);
    GR_Set_Circle_Precision(8);
    GR_Draw_Circle(32, 24, 10, false);
    // At precision 8 it is 8 triangles, 24 vertices.
    EXPECT_EQ(LastDraw().vertices, 24u);
}

// Each shape's last batch: the kind (1 points .. 6 fan) and vertex count at precision 24.
TEST_F(PrimitiveTest, ShapesReserveTheirKindAndVertexCount)
{
    const struct {
        const char* name;
        void (*draw)();
        int kind;
        // Worked counts: ellipse 72 is 24 triangles; button face 12 is four triangles; arrow head
        // 3 is one triangle; the triangle outline has 3 + 1 and the coloured rectangle outline 4 +
        // 1 vertices to close; the plain outline's last batch is its four corner points.
        uint32_t vertices;
    } cases[] = {
        {"roundrect", [] { GR_Draw_RoundRect_Plain(2, 2, 40, 30, 10, 10, false); }, 6, 30},
        {"roundrect outline", [] { GR_Draw_RoundRect_Plain(2, 2, 40, 30, 10, 10, true); }, 3, 30},
        {"ellipse", [] { GR_Draw_Ellipse_Color(2, 2, 40, 30, 1, 2, false); }, 4, 72},
        {"arrow head", [] { GR_Draw_Arrow(2, 2, 40, 30, 8); }, 4, 3},
        {"button face", [] { GR_Draw_Button(2, 2, 40, 30, true); }, 4, 12},
        {"triangle outline", [] { GR_Draw_Triangle(2, 2, 40, 2, 2, 30, true); }, 3, 4},
        {"wide line", [] { GR_Draw_Line_Width(2, 2, 40, 30, 3); }, 6, 4},
        {"coloured rectangle outline", [] { GR_Draw_Rectangle_Color(2, 2, 40, 30, 1, 2, 3, 4, true); }, 3, 5},
        {"rectangle outline corners", [] { GR_Draw_Rectangle(2, 2, 40, 30, true); }, 1, 4},
    };
    for (const auto& c : cases) {
        // Cleared for each shape, so LastDraw reads that shape's own last batch.
        gl::DrawLogClear();
        c.draw();
        const gl::DrawRecord last = LastDraw();
        EXPECT_EQ(int(last.kind), c.kind) << c.name;
        EXPECT_EQ(last.vertices, c.vertices) << c.name;
    }
}

TEST_F(PrimitiveTest, FilledCircleCoversItsDiscAndNothingOutside)
{
    GR_Set_Circle_Precision(64);
    GR_Draw_Circle(32, 24, 10, false);
    const std::vector<uint32_t> screen = Screen();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float dx = float(x) - 32.0f, dy = float(y) - 24.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const bool lit = screen[size_t(y) * kWidth + x] != kBlack;
            // Pixels between 9 and 11 from the centre are left unchecked, since the edge of a
            // 64-step polygon may go either way there.
            if (d < 9.0f) {
                EXPECT_TRUE(lit) << x << "," << y;
            } else if (d > 11.0f) {
                EXPECT_FALSE(lit) << x << "," << y;
            }
        }
    }
}

TEST_F(PrimitiveTest, ZeroLengthWideLinesAndArrowsDrawNothing)
{
    GR_Draw_Line_Width(5, 5, 5, 5, 4);
    GR_Draw_Line_Width_Color(5, 5, 5, 5, 4, 1, 2);
    GR_Draw_Arrow(5, 5, 5, 5, 10);
    Graphics::Flush();
    // None of the three calls leaves anything in the log even after a flush.
    EXPECT_EQ(gl::DrawLogCount(), 0);
}

TEST_F(PrimitiveTest, WideLineCoversItsWidthAroundTheShiftedAxis)
{
    GR_Draw_Line_Width(10, 20, 40, 20, 4);
    // Width 4 around row 20: rows 19 and 21 must be lit and 17 and 24 dark, while rows 18, 22 and
    // 23 are left free for the shifted axis.
    EXPECT_EQ(ScreenPixel(20, 21), kRed);
    EXPECT_EQ(ScreenPixel(20, 19), kRed);
    EXPECT_EQ(ScreenPixel(20, 24), kBlack);
    EXPECT_EQ(ScreenPixel(20, 17), kBlack);
}

TEST_F(PrimitiveTest, HealthbarAmountsAndDirections)
{
    // Back only: an amount below 0 draws no bar.
    GR_Draw_Healthbar(0, 0, 9, 3, -5, 0xFFFFFF, kScriptRed, 0x00FFFF, 0x00FF00, 0, true, false);
    // The back is white, and with a negative amount no bar covers it.
    EXPECT_EQ(ScreenPixel(5, 1), 0xFFFFFFFFu);
    // Half a bar from the left in the middle colour (yellow); from the right with direction 1.
    GR_Draw_Healthbar(0, 10, 19, 13, 50, 0, kScriptRed, 0x00FFFF, 0x00FF00, 0, false, false);
    // Half of columns 0..19 is filled from the left with script 0x00FFFF (yellow); no back is
    // drawn, so the other half stays black.
    EXPECT_EQ(ScreenPixel(2, 11), 0xFFFFFF00u);
    EXPECT_EQ(ScreenPixel(15, 11), kBlack);
    GR_Draw_Healthbar(0, 20, 19, 23, 50, 0, kScriptRed, 0x00FFFF, 0x00FF00, 1, false, false);
    EXPECT_EQ(ScreenPixel(2, 21), kBlack);
    EXPECT_EQ(ScreenPixel(15, 21), 0xFFFFFF00u);
    // Full: the max colour.
    GR_Draw_Healthbar(0, 30, 19, 33, 150, 0, kScriptRed, 0x00FFFF, 0x00FF00, 0, false, false);
    // An amount past 100 still gives a full bar in the max colour, green.
    EXPECT_EQ(ScreenPixel(18, 31), 0xFF00FF00u);
}

TEST_F(PrimitiveTest, PrimitiveBufferKeepsAtMostItsCapacityAndSkipsUnknownKinds)
{
    GR_Primitive_Begin(kPrimitiveTriangleList, -1);
    // The five vertices past capacity are dropped.
    for (int i = 0; i < kPrimitiveBufferVertices + 5; ++i) GR_Primitive_Vertex(float(i % 50), float(i % 40));
    EXPECT_EQ(GR_Primitive_Count(), kPrimitiveBufferVertices);
    GR_Primitive_Begin(7, -1);
    GR_Primitive_Vertex(1, 1);
    GR_Primitive_End();
    Graphics::Flush();
    // Neither the overfilled list, replaced by the second Begin without an End, nor the kind-7
    // buffer reaches the log.
    EXPECT_EQ(gl::DrawLogCount(), 0);
}

TEST_F(PrimitiveTest, PrimitiveBufferDrawsItsVerticesWithTheirColours)
{
    GR_Primitive_Begin(kPrimitiveTriangleStrip, -1);
    GR_Primitive_Vertex_Color(10, 10, 0x00FF00, 1.0f);
    GR_Primitive_Vertex_Color(30, 10, 0x00FF00, 1.0f);
    GR_Primitive_Vertex_Color(10, 30, 0x00FF00, 1.0f);
    GR_Primitive_Vertex_Color(30, 30, 0x00FF00, 1.0f);
    GR_Primitive_End();
    EXPECT_EQ(ScreenPixel(20, 20), 0xFF00FF00u);
    EXPECT_EQ(ScreenPixel(9, 20), kBlack);
    // The strip's right edge at x = 30 leaves pixel 30 dark.
    EXPECT_EQ(ScreenPixel(30, 20), kBlack);
}

TEST_F(PrimitiveTest, EntryHandlesMapTextureCoordinatesIntoTheEntry)
{
    std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
    const int page = GR_Texture_Create_From_Pixels(pixels.data(), 64 * 64 * 4, 64, 64);
    // The entry sits at (16, 8) with size 32 x 16 on a 64 x 64 page.
    TexturePageEntry entry{16, 8, 32, 16, 0, 0, 32, 16, 32, 16, int16_t(page)};
    const int handle = GR_Texture_Entry_Handle(&entry);
    // The same entry gives the same handle, and the handle is not itself a texture.
    EXPECT_EQ(GR_Texture_Entry_Handle(&entry), handle);
    EXPECT_FALSE(GR_Texture_Exists(handle));
    EXPECT_NE(handle, -1);
    GR_Primitive_Begin(kPrimitiveTriangleList, handle);
    GR_Primitive_Vertex_Texture(0, 0, 0.0f, 0.0f);
    GR_Primitive_Vertex_Texture(0, 0, 1.0f, 1.0f);
    ASSERT_EQ(GR_Primitive_Count(), 2);
    // u 0..1 maps to 16/64..48/64 and v 0..1 maps to 8/64..24/64.
    EXPECT_FLOAT_EQ(GR_Primitive_Vertices()[0].u, 16.0f / 64.0f);
    EXPECT_FLOAT_EQ(GR_Primitive_Vertices()[0].v, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(GR_Primitive_Vertices()[1].u, 48.0f / 64.0f);
    EXPECT_FLOAT_EQ(GR_Primitive_Vertices()[1].v, 24.0f / 64.0f);
    // A number that is neither a texture nor a handle given out draws untextured.
    GR_Primitive_Begin(kPrimitiveTriangleList, 12345);
    GR_Primitive_Vertex_Texture(0, 0, 0.5f, 0.5f);
    // An unknown number leaves texture coordinates as given.
    EXPECT_FLOAT_EQ(GR_Primitive_Vertices()[0].u, 0.5f);
    GR_Texture_Entry_Handles_Free();
    // Once the handles are freed, a handle no longer finds its entry.
    EXPECT_EQ(GR_Texture_Handle_Entry(handle), nullptr);
}

}  // namespace
}  // namespace gfxtest
