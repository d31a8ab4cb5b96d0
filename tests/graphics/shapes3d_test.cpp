// 3-D primitives, shapes and the graphics recorder: vertex counts through the
// device's draw log, vertex positions through a recording, continuation of
// long primitives, and pixels of depth, fog and a directional light.
#include "graphics_fixture.h"

#include <cmath>

#include "graphics/prim3d.h"
#include "graphics/recorder.h"
#include "graphics/transform.h"

namespace gfxtest {
namespace {

constexpr int kScriptRed = 0x0000FF;
constexpr int kScriptBlue = 0xFF0000;

class Shapes3DTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
        GR_SetColor(0xFFFFFF);
        gl::DrawLogClear();
    }
    void TearDown() override
    {
        GR_Prim3D_SetRecording(nullptr);
        GR_3D_SetLighting(false);
        GR_3D_SetFog(false, 0, 0, 0);
        D3D_SetMode(false);
        D3D_TransformSetIdentity();
        GR_D3D_Finish_Frame(false);
        GraphicsTest::TearDown();
    }

    // The draws since the last clear, as (kind, vertices) pairs.
    static std::vector<std::pair<int, uint32_t>> Draws()
    {
        Graphics::Flush();
        std::vector<std::pair<int, uint32_t>> out;
        for (int i = 0; i < gl::DrawLogCount(); ++i) {
            const gl::DrawRecord* r = gl::DrawLogEntry(i);
            out.emplace_back(int(r->kind), r->vertices);
        }
        return out;
    }

    // A camera on the z axis at -100 looking at the origin, y up.
    static void Camera() { D3D_SetProjectionExt(0, 0, -100, 0, 0, 0, 0, 1, 0, 60, 64.0f / 48.0f, 1, 1000); }

    // A square facing the camera at depth z with its own colour.
    static void Square(float half, float z, int colour)
    {
        GR_Prim3D_Begin(kPrimitiveTriangleFan, -1);
        GR_Prim3D_Vertex_Normal_Color(-half, -half, z, 0, 0, -1, colour, 1);
        GR_Prim3D_Vertex_Normal_Color(half, -half, z, 0, 0, -1, colour, 1);
        GR_Prim3D_Vertex_Normal_Color(half, half, z, 0, 0, -1, colour, 1);
        GR_Prim3D_Vertex_Normal_Color(-half, half, z, 0, 0, -1, colour, 1);
        GR_Prim3D_End();
    }
};

using DrawList = std::vector<std::pair<int, uint32_t>>;

TEST_F(Shapes3DTest, ShapesDrawTheirPartsWithTheVertexCountsTheirStepsGive)
{
    const struct {
        const char* name;
        void (*draw)();
        DrawList expected;
    } cases[] = {
        {"block", [] { GR_Draw_Block(0, 0, 0, 1, 1, 1, -1, 1, 1); }, {{4, 36}}},
        {"cylinder, steps 1 become 3", [] { GR_Draw_Cylinder(0, 0, 0, 2, 2, 2, -1, 1, 1, true, 1); },
         {{6, 5}, {5, 8}, {6, 5}}},
        {"cylinder, steps 500 become 128", [] { GR_Draw_Cylinder(0, 0, 0, 2, 2, 2, -1, 1, 1, true, 500); },
         {{6, 130}, {5, 258}, {6, 130}}},
        {"open cylinder", [] { GR_Draw_Cylinder(0, 0, 0, 2, 2, 2, -1, 1, 1, false, 8); }, {{5, 18}}},
        {"closed cone", [] { GR_Draw_Cone(0, 0, 0, 2, 2, 2, -1, 1, 1, true, 4); }, {{5, 10}, {6, 6}}},
        {"open cone", [] { GR_Draw_Cone(0, 0, 0, 2, 2, 2, -1, 1, 1, false, 4); }, {{5, 10}}},
        {"wall", [] { GR_Draw_Wall(0, 0, 0, 3, 4, 1, -1, 1, 1); }, {{6, 4}}},
        {"wall of no length", [] { GR_Draw_Wall(2, 3, 0, 2, 3, 9, -1, 1, 1); }, {}},
        {"floor", [] { GR_Draw_Floor(0, 0, 0, 3, 4, 1, -1, 1, 1); }, {{6, 4}}},
    };
    for (const auto& c : cases) {
        gl::DrawLogClear();
        c.draw();
        EXPECT_EQ(Draws(), c.expected) << c.name;
    }
    // 24 steps make 12 rings, each a strip of 25 pairs.
    gl::DrawLogClear();
    GR_Draw_Ellipsoid(0, 0, 0, 2, 2, 2, -1, 1, 1, 24);
    EXPECT_EQ(Draws(), DrawList(12, {5, 50}));
}

TEST_F(Shapes3DTest, TexturedShapesDrawUnderRepeatAndLeaveTheFlagAsTheyFoundIt)
{
    const int texture = GR_Texture_Create(64, 64, false);
    ASSERT_GE(texture, 0);
    for (bool repeat : {false, true}) {
        GR_Texture_SetRepeat(repeat);
        GR_Draw_Wall(1, 1, 0, 1, 1, 5, texture, 1, 1);   // nothing to draw
        EXPECT_EQ(GR_Texture_GetRepeat(), repeat);
        GR_Draw_Cylinder(0, 0, 0, 1, 1, 1, texture, 1, 1, true, 8);
        EXPECT_EQ(GR_Texture_GetRepeat(), repeat);
        EXPECT_EQ(gl::GetSamplerState(0, gl::kSampAddressU), repeat ? uint32_t(gl::kAddressWrap) : uint32_t(gl::kAddressClamp));
    }
    // With repeat off, a textured block is drawn on its own (under repeat);
    // untextured blocks do not depend on the setting and share one draw.
    GR_Texture_SetRepeat(false);
    gl::DrawLogClear();
    GR_Draw_Block(0, 0, 0, 1, 1, 1, texture, 1, 1);
    GR_Draw_Block(0, 0, 0, 1, 1, 1, -1, 1, 1);
    GR_Draw_Block(2, 2, 2, 3, 3, 3, -1, 1, 1);
    EXPECT_EQ(Draws(), (DrawList{{4, 36}, {4, 72}}));
    GR_Texture_Free(texture);
}

TEST_F(Shapes3DTest, LongPrimitivesAreDrawnInPartsThatKeepEveryPrimitive)
{
    const struct {
        int kind;
        int vertices;
        uint32_t primitives;   // what one primitive of that many vertices holds
    } cases[] = {
        {kPrimitiveTriangleList, 1002, 334}, {kPrimitiveTriangleStrip, 2501, 2499}, {kPrimitiveTriangleFan, 1500, 1498},
        {kPrimitiveLineStrip, 1500, 1499},   {kPrimitiveLineList, 2000, 1000},      {kPrimitivePointList, 1234, 1234},
    };
    for (const auto& c : cases) {
        gl::DrawLogClear();
        GR_Prim3D_Begin(c.kind, -1);
        for (int i = 0; i < c.vertices; ++i) GR_Prim3D_Vertex_Pos(float(i % 7), float(i % 5), 0);
        GR_Prim3D_End();
        Graphics::Flush();
        uint32_t primitives = 0;
        for (int i = 0; i < gl::DrawLogCount(); ++i) primitives += gl::DrawLogEntry(i)->primitives;
        EXPECT_EQ(primitives, c.primitives) << "kind " << c.kind;
        EXPECT_EQ(gl::DrawLogEntry(0)->vertexSize, 36u);
    }
    // A list of 1000 is drawn as 999 + 1: the first part ends on a whole triangle.
    CGraphicsRecorder recorder;
    GR_Prim3D_SetRecording(&recorder);
    GR_Prim3D_Begin(kPrimitiveTriangleList, -1);
    for (int i = 0; i < 1000; ++i) GR_Prim3D_Vertex_Pos(float(i), 0, 0);
    GR_Prim3D_End();
    GR_Prim3D_SetRecording(nullptr);
    ASSERT_EQ(recorder.Triangles().size(), 1000u);
    EXPECT_EQ(recorder.Triangles()[998].x, 998.0f);
    EXPECT_EQ(recorder.Triangles()[999].x, 999.0f);
}

TEST_F(Shapes3DTest, AContinuedStripKeepsItsTrianglesAndTheirFacing)
{
    // Recorded, a strip turns into triangles that all face the same way.
    CGraphicsRecorder recorder;
    GR_Prim3D_SetRecording(&recorder);
    GR_Prim3D_Begin(kPrimitiveTriangleStrip, -1);
    for (int i = 0; i < 1003; ++i) GR_Prim3D_Vertex_Pos(float(i / 2), float(i % 2), 0);
    GR_Prim3D_End();
    GR_Prim3D_SetRecording(nullptr);
    const std::vector<Vertex3D>& t = recorder.Triangles();
    ASSERT_EQ(t.size(), 3u * 1001u);
    for (size_t i = 0; i < t.size(); i += 3) {
        const float cross = (t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 1].y - t[i].y) * (t[i + 2].x - t[i].x);
        ASSERT_LT(cross, 0.0f) << "triangle " << i / 3;
    }
}

TEST_F(Shapes3DTest, ShapeVerticesSitWhereTheirFormulasPutThem)
{
    CGraphicsRecorder recorder;
    GR_Prim3D_SetRecording(&recorder);
    GR_SetColor(0x123456);
    GR_Draw_Block(1, 2, 3, 4, 6, 8, -1, 2, 3);
    std::vector<Vertex3D> t = recorder.Triangles();
    ASSERT_EQ(t.size(), 36u);
    // The bottom face: A (x1, y1), B (x1, y2), C (x2, y2), C, D (x2, y1), A at z1.
    const float bottom[6][5] = {{1, 2, 0, 0}, {1, 6, 0, 3}, {4, 6, 2, 3}, {4, 6, 2, 3}, {4, 2, 2, 0}, {1, 2, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t[i].x, bottom[i][0]);
        EXPECT_EQ(t[i].y, bottom[i][1]);
        EXPECT_EQ(t[i].z, 3.0f);
        EXPECT_EQ(t[i].nz, -1.0f);
        EXPECT_EQ(t[i].u, bottom[i][2]);
        EXPECT_EQ(t[i].v, bottom[i][3]);
    }
    // The top face's second corner and texture coordinate; the x = x2 face's normal.
    EXPECT_EQ(t[7].x, 4.0f);
    EXPECT_EQ(t[7].y, 2.0f);
    EXPECT_EQ(t[7].z, 8.0f);
    EXPECT_EQ(t[7].u, 2.0f);
    EXPECT_EQ(t[18].nx, 1.0f);
    EXPECT_EQ(t[18].y, 6.0f);
    // Every vertex of a shape takes the drawing colour with bit 0 cleared.
    EXPECT_EQ(t[0].colour, 0xFF563412u & ~1u);

    recorder.Free();
    GR_Draw_Cylinder(0, 0, 0, 4, 2, 6, -1, 1, 1, false, 4);
    t = recorder.Triangles();
    ASSERT_EQ(t.size(), 3u * 8u);
    // The strip's first pair: (cx + rx, cy, z2) over (cx + rx, cy, z1), normal (1, 0, 0).
    EXPECT_EQ(t[0].x, 4.0f);
    EXPECT_EQ(t[0].y, 1.0f);
    EXPECT_EQ(t[0].z, 6.0f);
    EXPECT_EQ(t[1].z, 0.0f);
    EXPECT_EQ(t[0].nx, 1.0f);
    EXPECT_EQ(t[0].v, 1.0f);
    // The third strip vertex is a quarter turn on: (cx, cy + ry, z2).
    EXPECT_NEAR(t[2].x, 2.0f, 1e-5f);
    EXPECT_NEAR(t[2].y, 2.0f, 1e-5f);
    EXPECT_NEAR(t[2].u, 0.25f, 1e-6f);

    recorder.Free();
    GR_Draw_Ellipsoid(-1, -2, -3, 1, 2, 3, -1, 1, 1, 8);
    t = recorder.Triangles();
    // 4 rings of 9 pairs: 16 triangles each.
    ASSERT_EQ(t.size(), 4u * 16u * 3u);
    EXPECT_NEAR(t[0].z, 3.0f, 1e-5f);          // the first ring starts at the pole
    EXPECT_NEAR(t[0].nz, 1.0f, 1e-5f);
    EXPECT_NEAR(t[1].z, 3.0f * std::cos(3.1415927f / 4), 1e-5f);
    EXPECT_NEAR(t[1].x, std::sin(3.1415927f / 4), 1e-5f);

    recorder.Free();
    GR_Draw_Wall(0, 0, 1, 3, 4, 5, -1, 2, 1);
    t = recorder.Triangles();
    ASSERT_EQ(t.size(), 6u);
    EXPECT_FLOAT_EQ(t[0].nx, 0.8f);
    EXPECT_FLOAT_EQ(t[0].ny, -0.6f);
    EXPECT_EQ(t[1].x, 3.0f);   // (x2, y2, z1)
    EXPECT_EQ(t[1].z, 1.0f);
    EXPECT_EQ(t[1].u, 2.0f);
    EXPECT_EQ(t[2].z, 5.0f);   // (x2, y2, z2)

    recorder.Free();
    GR_Draw_Floor(0, 0, 1, 3, 4, 5, -1, 1, 1);
    t = recorder.Triangles();
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[1].y, 4.0f);   // (x1, y2, z1)
    EXPECT_EQ(t[1].z, 1.0f);
    EXPECT_EQ(t[2].z, 5.0f);   // (x2, y2, z2): the floor slopes along x
    GR_Prim3D_SetRecording(nullptr);
}

TEST_F(Shapes3DTest, OwnColoursAreMarkedAndEntryTexturesMapIntoTheirArea)
{
    CGraphicsRecorder recorder;
    GR_Prim3D_SetRecording(&recorder);
    GR_Prim3D_Begin(kPrimitivePointList, -1);
    GR_Prim3D_Vertex_Color(0, 0, 0, 0, 1);
    GR_Prim3D_Vertex_Texture_Color(0, 0, 0, 0, 0, 0x00FF00, 0.5f);
    GR_Prim3D_End();
    ASSERT_EQ(recorder.Points().size(), 2u);
    EXPECT_EQ(recorder.Points()[0].colour, 0xFF010000u);   // black with the red byte's low bit set
    EXPECT_EQ(recorder.Points()[1].colour, 0x7F01FF00u);

    const int texture = GR_Texture_Create(128, 64, false);
    ASSERT_GE(texture, 0);
    TexturePageEntry entry{32, 16, 20, 10, 0, 0, 20, 10, 20, 10, int16_t(texture)};
    const int handle = GR_Texture_Entry_Handle(&entry);
    recorder.Free();
    GR_Prim3D_Begin(kPrimitivePointList, handle);
    GR_Prim3D_Vertex_Texture(0, 0, 0, 1, 1);
    GR_Prim3D_End();
    GR_Prim3D_SetRecording(nullptr);
    ASSERT_EQ(recorder.Points().size(), 1u);
    const float pageWidth = float(GR_Texture_Record(texture)->width);
    const float pageHeight = float(GR_Texture_Record(texture)->height);
    EXPECT_FLOAT_EQ(recorder.Points()[0].u, (20 + 32) / pageWidth);
    EXPECT_FLOAT_EQ(recorder.Points()[0].v, (10 + 16) / pageHeight);
    GR_Texture_Free(texture);
}

TEST_F(Shapes3DTest, RecorderTurnsStripsFansAndLineStripsIntoLists)
{
    Vertex3D v[5] = {};
    for (int i = 0; i < 5; ++i) v[i].x = float(i);
    CGraphicsRecorder recorder;
    recorder.AddPrimitive(kPrimitiveTriangleStrip, 5, v);
    std::vector<float> xs;
    for (const Vertex3D& t : recorder.Triangles()) xs.push_back(t.x);
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3, 2, 1, 2, 3, 4}));
    recorder.Free();
    recorder.AddPrimitive(kPrimitiveTriangleFan, 3, v);
    EXPECT_EQ(recorder.Triangles().size(), 3u);
    recorder.AddPrimitive(kPrimitiveTriangleFan, 2, v);
    recorder.AddPrimitive(kPrimitiveTriangleStrip, 2, v);
    EXPECT_EQ(recorder.Triangles().size(), 3u);
    recorder.AddPrimitive(kPrimitiveLineStrip, 4, v);
    EXPECT_EQ(recorder.Lines().size(), 6u);
    EXPECT_EQ(recorder.Lines()[3].x, 2.0f);

    // Recolouring replaces only the current colour, and a second time nothing.
    recorder.Free();
    v[0].colour = 0xFF000010u;
    v[1].colour = 0xFF010000u;   // an own colour
    recorder.colour = 0xFF000010u;
    recorder.AddPrimitive(kPrimitivePointList, 2, v);
    recorder.SetColour(0xFF0000FFu);
    EXPECT_EQ(recorder.Points()[0].colour, 0xFF0000FEu);
    EXPECT_EQ(recorder.Points()[1].colour, 0xFF010000u);
    recorder.SetColour(0xFF0000FFu);
    EXPECT_EQ(recorder.Points()[0].colour, 0xFF0000FEu);
}

TEST_F(Shapes3DTest, DrawingARecorderUsesOneCallPerListAndRestoresTheWorld)
{
    D3D_TransformSetTranslation(1, 2, 3);
    float before[16];
    Graphics::GetMatrix(Graphics::kMatrixWorld, before);
    CGraphicsRecorder recorder;
    recorder.Draw(5, 5, 5);   // empty: nothing drawn
    EXPECT_EQ(gl::DrawLogCount(), 0);
    Vertex3D v[6] = {};
    recorder.AddPrimitive(kPrimitiveTriangleList, 6, v);
    recorder.AddPrimitive(kPrimitiveLineList, 4, v);
    recorder.AddPrimitive(kPrimitivePointList, 3, v);
    recorder.Draw(5, 5, 5);
    recorder.Draw(5, 5, 5);   // the second draw reuses the buffers
    EXPECT_EQ(Draws(), (DrawList{{4, 6}, {2, 4}, {1, 3}, {4, 6}, {2, 4}, {1, 3}}));
    float after[16];
    Graphics::GetMatrix(Graphics::kMatrixWorld, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]);
}

TEST_F(Shapes3DTest, TheNearerSquareHidesTheFartherOneWithTheDepthTestOn)
{
    D3D_SetMode(true);
    D3D_ClearDepth();
    Camera();
    Square(10, 0, kScriptRed);     // near, drawn first
    Square(30, 50, kScriptBlue);   // far and larger, drawn over it
    Graphics::Flush();
    EXPECT_TRUE(ColourNear(ScreenPixel(32, 24), 0xFFFF0000u, 2));
    EXPECT_TRUE(ColourNear(ScreenPixel(32, 18), 0xFF0000FFu, 2));   // outside the red square
    // Without the depth test the later square covers the earlier one.
    GR_3D_SetHidden(false);
    Square(30, 50, kScriptBlue);
    Graphics::Flush();
    EXPECT_TRUE(ColourNear(ScreenPixel(32, 24), 0xFF0000FFu, 2));
}

TEST_F(Shapes3DTest, FogFadesDistantGeometryIntoItsColour)
{
    D3D_SetMode(true);
    D3D_ClearDepth();
    Camera();
    GR_3D_SetFog(true, 0x00FF00, 10, 20);   // everything past 20 is all fog
    Square(10, 0, kScriptRed);
    Graphics::Flush();
    EXPECT_TRUE(ColourNear(ScreenPixel(32, 24), 0xFF00FF00u, 3));
    GR_3D_SetFog(true, 0x00FF00, 500, 1000);   // nothing is that far
    Square(10, -10, kScriptRed);
    Graphics::Flush();
    EXPECT_TRUE(ColourNear(ScreenPixel(32, 24), 0xFFFF0000u, 3));
}

TEST_F(Shapes3DTest, ADirectionalLightLightsFacesTurnedTowardsIt)
{
    D3D_SetMode(true);
    Camera();
    GR_3D_SetLighting(true);
    Graphics::LightDefineAmbient(0);
    const struct {
        float dz;
        int colour;
        uint32_t expected;
    } cases[] = {
        {1, 0xFFFFFF, 0xFFFF0000u},   // shining into the scene onto the square's face
        {-1, 0xFFFFFF, 0xFF000000u},  // from behind
        {1, 0x808080, 0xFF800000u},   // a half-bright light
    };
    for (const auto& c : cases) {
        D3D_ClearDepth();
        Graphics::LightDefineDirection(0, 0, 0, c.dz, uint32_t(c.colour));
        Graphics::LightEnable(0, true);
        Square(10, 0, kScriptRed);
        Graphics::Flush();
        EXPECT_TRUE(ColourNear(ScreenPixel(32, 24), c.expected, 3)) << c.dz << " " << c.colour;
    }
    Graphics::LightEnable(0, false);
}

}  // namespace
}  // namespace gfxtest
