// 3-D primitives and shapes, drawn through the vertex batch or recorded.
#include "graphics/prim3d.h"

#include <cmath>

#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"

namespace {

// A single shared buffer: GR_Prim3D_Begin resets it, Add appends to it, and GR_Prim3D_End draws it
// or records it. Only one primitive can be open at a time.
struct PrimitiveState {
    int kind = 0;
    int count = 0;
    int capacity = kPrim3DBufferVertices;
    int texture = -1;
    // Non-null when the texture handle named a page entry. Add then remaps u and v into that
    // entry's rectangle on the page.
    TexturePageEntry* entry = nullptr;
    // The page size is read only when entry is set, and Begin sets it whenever it sets entry.
    float pageWidth = 1.0f;
    float pageHeight = 1.0f;
    Vertex3D vertices[kPrim3DBufferVertices];
    // While set, GR_Prim3D_End hands the vertices to the recorder instead of the vertex batch.
    CGraphicsRecorder* recording = nullptr;
};

PrimitiveState s_prim;

// Pi as the single-precision value round shapes are measured with.
constexpr float kPi = 3.1415927f;

// The two helpers differ in bit 0. The current draw colour word has bit 0 cleared, while an own
// colour has bit 0 of the colour set before it is converted.
uint32_t DrawColour() { return GR_GetColorWord() & ~1u; }
uint32_t OwnColour(int colour, float alpha) { return GR_Color_To_ARGB(colour | 1, GR_Alpha_To_Byte(alpha)); }

void Continue();

// When the buffer is full, Continue draws it before the new vertex is added. Remap example: an
// entry at x 64, drawn 32 wide, on a page 256 wide turns u = 0.5 into (16 + 64) / 256 = 0.3125.
void Add(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v)
{
    if (s_prim.count >= s_prim.capacity) Continue();
    if (s_prim.entry != nullptr) {
        u = (float(s_prim.entry->drawnWidth) * u + float(s_prim.entry->x)) / s_prim.pageWidth;
        v = (float(s_prim.entry->drawnHeight) * v + float(s_prim.entry->y)) / s_prim.pageHeight;
    }
    s_prim.vertices[s_prim.count++] = {x, y, z, nx, ny, nz, colour, u, v};
}

// Draws what is buffered and keeps the vertices the primitive goes on from.
void Continue()
{
    // Called only from Add when count has reached capacity, so n is at least 1. last, secondLast
    // and first are copied before the buffer is overwritten.
    const int n = s_prim.count;
    const Vertex3D last = s_prim.vertices[n - 1];
    const Vertex3D secondLast = n >= 2 ? s_prim.vertices[n - 2] : last;
    const Vertex3D first = s_prim.vertices[0];
    GR_Prim3D_End();
    switch (s_prim.kind) {
    // A line strip keeps its last point, so the next segment joins the previous one.
    case kPrimitiveLineStrip:
        s_prim.vertices[0] = last;
        s_prim.count = 1;
        break;
    case kPrimitiveTriangleStrip:
        // An even count keeps the last two vertices and the strip carries on.
        if ((n & 1) == 0) {
            s_prim.vertices[0] = secondLast;
            s_prim.vertices[1] = last;
            s_prim.count = 2;
        } else {
            // Odd: one vertex twice keeps the winding of the triangles to come.
            s_prim.vertices[0] = secondLast;
            s_prim.vertices[1] = secondLast;
            s_prim.vertices[2] = last;
            s_prim.count = 3;
        }
        break;
    case kPrimitiveTriangleFan:
        // A fan keeps its centre and last rim vertex, so the next triangle joins up.
        s_prim.vertices[0] = first;
        s_prim.vertices[1] = last;
        s_prim.count = 2;
        break;
    // Lists and points have nothing to carry over, so the buffer restarts empty.
    default:
        s_prim.count = 0;
        break;
    }
}

// Round shapes: steps limited, then the cosine and sine of each step.
struct Circle {
    int steps;
    float c[kShapeMaxSteps + 1];
    float s[kShapeMaxSteps + 1];
    explicit Circle(int requested)
    {
        // Steps are clamped to kShapeMinSteps..kShapeMaxSteps. The arrays hold steps + 1 entries,
        // whose last angle of 2π closes the ring. Four steps give 0°, 90°, 180°, 270° and 360°.
        steps = requested < kShapeMinSteps ? kShapeMinSteps : requested > kShapeMaxSteps ? kShapeMaxSteps : requested;
        for (int i = 0; i <= steps; ++i) {
            const float a = 2.0f * kPi * float(i) / float(steps);
            c[i] = std::cos(a);
            s[i] = std::sin(a);
        }
    }
};

// Every textured shape draws with texture repeat on and leaves the flag as it
// found it: what is queued before is drawn under the old setting, the shape
// under repeat.  Untextured shapes, and any shape while repeat is on already,
// do not depend on the setting, so they stay in the batch with their
// neighbours.
class ShapeScope {
public:
    // Active only when repeat is off and the texture resolves to a device texture. The destructor
    // therefore restores false, the state it found.
    explicit ShapeScope(int texture)
        : active_(!GR_Texture_GetRepeat() && GR_Prim3D_TextureOf(texture) != nullptr)
    {
        if (active_) GR_Texture_SetRepeat(true);
    }
    ~ShapeScope()
    {
        if (active_) GR_Texture_SetRepeat(false);
    }
    ShapeScope(const ShapeScope&) = delete;
    ShapeScope& operator=(const ShapeScope&) = delete;

private:
    bool active_;
};

// The rim is walked from the last step down to 0, opposite to the top cap, so the fan faces -z to
// match its normals. Every UV is 0.
void BottomCap(const Circle& circle, float cx, float cy, float rx, float ry, float z, int texture, uint32_t colour)
{
    GR_Prim3D_Begin(kPrimitiveTriangleFan, texture);
    Add(cx, cy, z, 0, 0, -1, colour, 0, 0);
    for (int i = circle.steps; i >= 0; --i) {
        Add(cx + rx * circle.c[i], cy + ry * circle.s[i], z, 0, 0, -1, colour, 0, 0);
    }
    GR_Prim3D_End();
}

}  // namespace

void GR_Prim3D_SetRecording(CGraphicsRecorder* recorder) { s_prim.recording = recorder; }
CGraphicsRecorder* GR_Prim3D_GetRecording() { return s_prim.recording; }

// -1 gives no texture. A texture id gives its device texture, and a page-entry handle gives its
// page's device texture. Anything else gives null.
DeviceTexture* GR_Prim3D_TextureOf(int texture)
{
    if (texture == -1) return nullptr;
    if (GR_Texture_Exists(texture)) return GR_Texture_Get_Device(texture);
    TexturePageEntry* entry = GR_Texture_Handle_Entry(texture);
    return entry != nullptr && GR_Texture_Exists(entry->texture) ? GR_Texture_Get_Device(entry->texture) : nullptr;
}

// A texture id is used as given. A page-entry handle remaps UVs into its rectangle. An unknown
// handle, or a page of zero width or height, leaves texture -1, so the primitive draws untextured.
void GR_Prim3D_Begin(int kind, int texture)
{
    s_prim.kind = kind;
    s_prim.count = 0;
    // Triangle lists get one slot less than the buffer holds.
    s_prim.capacity = kind == kPrimitiveTriangleList ? kPrim3DBufferVertices - 1 : kPrim3DBufferVertices;
    s_prim.texture = -1;
    s_prim.entry = nullptr;
    if (texture == -1) return;
    if (GR_Texture_Exists(texture)) {
        s_prim.texture = texture;
        return;
    }
    TexturePageEntry* entry = GR_Texture_Handle_Entry(texture);
    const TEXTURE_RECORD* record = entry != nullptr ? GR_Texture_Record(entry->texture) : nullptr;
    if (record == nullptr || record->width == 0 || record->height == 0) return;
    s_prim.entry = entry;
    s_prim.texture = entry->texture;
    s_prim.pageWidth = float(record->width);
    s_prim.pageHeight = float(record->height);
}

void GR_Prim3D_End()
{
    // Does nothing for kinds outside kPrimitivePointList..kPrimitiveTriangleFan, or for an empty
    // buffer. It does not reset count; Begin or Continue does that.
    if (s_prim.kind < kPrimitivePointList || s_prim.kind > kPrimitiveTriangleFan || s_prim.count == 0) return;
    if (s_prim.recording != nullptr) {
        s_prim.recording->AddPrimitive(s_prim.kind, s_prim.count, s_prim.vertices);
        return;
    }
    void* where = Graphics::AllocVerts(s_prim.kind, GR_Texture_Get_Device(s_prim.texture), sizeof(Vertex3D),
                                       s_prim.count);
    // If the batch cannot give the space, the primitive is dropped.
    if (where == nullptr) return;
    auto* out = static_cast<Vertex3D*>(where);
    for (int i = 0; i < s_prim.count; ++i) out[i] = s_prim.vertices[i];
}

// Each variant adds one vertex to the open primitive. Normals and UVs are 0 unless given, and the
// colour is the draw colour unless given.
void GR_Prim3D_Vertex_Pos(float x, float y, float z) { Add(x, y, z, 0, 0, 0, DrawColour(), 0, 0); }
void GR_Prim3D_Vertex_Color(float x, float y, float z, int colour, float alpha)
{
    Add(x, y, z, 0, 0, 0, OwnColour(colour, alpha), 0, 0);
}
void GR_Prim3D_Vertex_Texture(float x, float y, float z, float u, float v) { Add(x, y, z, 0, 0, 0, DrawColour(), u, v); }
void GR_Prim3D_Vertex_Texture_Color(float x, float y, float z, float u, float v, int colour, float alpha)
{
    Add(x, y, z, 0, 0, 0, OwnColour(colour, alpha), u, v);
}
void GR_Prim3D_Vertex_Normal(float x, float y, float z, float nx, float ny, float nz)
{
    Add(x, y, z, nx, ny, nz, DrawColour(), 0, 0);
}
void GR_Prim3D_Vertex_Normal_Color(float x, float y, float z, float nx, float ny, float nz, int colour, float alpha)
{
    Add(x, y, z, nx, ny, nz, OwnColour(colour, alpha), 0, 0);
}
void GR_Prim3D_Vertex_Normal_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Add(x, y, z, nx, ny, nz, DrawColour(), u, v);
}
void GR_Prim3D_Vertex_Normal_Texture_Color(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                           int colour, float alpha)
{
    Add(x, y, z, nx, ny, nz, OwnColour(colour, alpha), u, v);
}

// Six faces of two triangles each make 36 vertices in one list. Faces face -z (z1), +z (z2), +y,
// +x, -y and -x. hr and vr are the UVs at the far corners, so 2 repeats the texture twice.
void GR_Draw_Block(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr, float vr)
{
    ShapeScope scope(texture);
    const uint32_t c = DrawColour();
    GR_Prim3D_Begin(kPrimitiveTriangleList, texture);
    // One face: corners A, B, C, C, D, A.
    auto face = [&](const float (&p)[4][3], float nx, float ny, float nz, const float (&t)[4][2]) {
        static const int order[6] = {0, 1, 2, 2, 3, 0};
        for (int k : order) Add(p[k][0], p[k][1], p[k][2], nx, ny, nz, c, t[k][0], t[k][1]);
    };
    const float side[4][2] = {{0, 0}, {0, vr}, {hr, vr}, {hr, 0}};
    const float top[4][2] = {{0, 0}, {hr, 0}, {hr, vr}, {0, vr}};
    face({{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}}, 0, 0, -1, side);
    face({{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}}, 0, 0, 1, top);
    face({{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}}, 0, 1, 0, side);
    face({{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}}, 1, 0, 0, side);
    face({{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}}, 0, -1, 0, side);
    face({{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}, -1, 0, 0, side);
    GR_Prim3D_End();
}

// The top cap is a fan at z2 with every UV at (0, vr). The side strip pairs z2 and z1 at each
// step, with u running 0..hr. With 8 steps and hr 1, u grows by 0.125. Side normals are the
// unscaled circle direction.
void GR_Draw_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr, float vr,
                      bool closed, int steps)
{
    ShapeScope scope(texture);
    const uint32_t colour = DrawColour();
    const Circle circle(steps);
    const float cx = (x1 + x2) / 2, rx = (x2 - x1) / 2;
    const float cy = (y1 + y2) / 2, ry = (y2 - y1) / 2;
    if (closed) {
        GR_Prim3D_Begin(kPrimitiveTriangleFan, texture);
        Add(cx, cy, z2, 0, 0, 1, colour, 0, vr);
        for (int i = 0; i <= circle.steps; ++i) {
            Add(cx + rx * circle.c[i], cy + ry * circle.s[i], z2, 0, 0, 1, colour, 0, vr);
        }
        GR_Prim3D_End();
    }
    GR_Prim3D_Begin(kPrimitiveTriangleStrip, texture);
    for (int i = 0; i <= circle.steps; ++i) {
        const float x = cx + rx * circle.c[i], y = cy + ry * circle.s[i];
        const float u = float(i) * hr / float(circle.steps);
        Add(x, y, z2, circle.c[i], circle.s[i], 0, colour, u, vr);
        Add(x, y, z1, circle.c[i], circle.s[i], 0, colour, u, 0);
    }
    GR_Prim3D_End();
    if (closed) BottomCap(circle, cx, cy, rx, ry, z1, texture, colour);
}

// The apex is repeated at z2 for every rim vertex, each time with that step's u, and the rim lies
// at z1. The apex normal points up.
void GR_Draw_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr, float vr,
                  bool closed, int steps)
{
    ShapeScope scope(texture);
    const uint32_t colour = DrawColour();
    const Circle circle(steps);
    const float cx = (x1 + x2) / 2, rx = (x2 - x1) / 2;
    const float cy = (y1 + y2) / 2, ry = (y2 - y1) / 2;
    GR_Prim3D_Begin(kPrimitiveTriangleStrip, texture);
    for (int i = 0; i <= circle.steps; ++i) {
        const float u = float(i) * hr / float(circle.steps);
        Add(cx, cy, z2, 0, 0, 1, colour, u, vr);
        Add(cx + rx * circle.c[i], cy + ry * circle.s[i], z1, circle.c[i], circle.s[i], 0, colour, u, 0);
    }
    GR_Prim3D_End();
    if (closed) BottomCap(circle, cx, cy, rx, ry, z1, texture, colour);
}

// rings is (steps + 1) / 2, so 24 steps give 12 bands of 15°. They run from the pole at cz + rz
// down to cz - rz, each as its own strip, with v going from 0 to vr.
void GR_Draw_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr, float vr,
                       int steps)
{
    ShapeScope scope(texture);
    const uint32_t colour = DrawColour();
    const Circle circle(steps);
    const float cx = (x1 + x2) / 2, rx = (x2 - x1) / 2;
    const float cy = (y1 + y2) / 2, ry = (y2 - y1) / 2;
    const float cz = (z1 + z2) / 2, rz = (z2 - z1) / 2;
    const int rings = (circle.steps + 1) / 2;
    for (int j = 0; j < rings; ++j) {
        const float a0 = float(j) * kPi / float(rings), a1 = float(j + 1) * kPi / float(rings);
        const float s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
        const float v0 = float(j) * vr / float(rings), v1 = float(j + 1) * vr / float(rings);
        GR_Prim3D_Begin(kPrimitiveTriangleStrip, texture);
        for (int i = 0; i <= circle.steps; ++i) {
            const float u = float(i) * hr / float(circle.steps);
            const float ci = circle.c[i], si = circle.s[i];
            Add(cx + rx * ci * s0, cy + ry * si * s0, cz + rz * c0, ci * s0, si * s0, c0, colour, u, v0);
            Add(cx + rx * ci * s1, cy + ry * si * s1, cz + rz * c1, ci * s1, si * s1, c1, colour, u, v1);
        }
        GR_Prim3D_End();
    }
}

// A vertical quad from (x1,y1) to (x2,y2) between z1 and z2, with normal (dy, -dx)/len. From (0,0)
// to (10,0) the normal is (0,-1). A zero horizontal length draws nothing.
void GR_Draw_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr, float vr)
{
    ShapeScope scope(texture);
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f) return;
    const uint32_t c = DrawColour();
    const float nx = (y2 - y1) / len, ny = -(x2 - x1) / len;
    GR_Prim3D_Begin(kPrimitiveTriangleFan, texture);
    Add(x1, y1, z1, nx, ny, 0, c, 0, 0);
    Add(x2, y2, z1, nx, ny, 0, c, hr, 0);
    Add(x2, y2, z2, nx, ny, 0, c, hr, vr);
    Add(x1, y1, z2, nx, ny, 0, c, 0, vr);
    GR_Prim3D_End();
}

// Corners at x1 use z1 and those at x2 use z2, so the floor slopes along x. The normal stays +z
// either way.
void GR_Draw_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr, float vr)
{
    ShapeScope scope(texture);
    const uint32_t c = DrawColour();
    GR_Prim3D_Begin(kPrimitiveTriangleFan, texture);
    Add(x1, y1, z1, 0, 0, 1, c, 0, 0);
    Add(x1, y2, z1, 0, 0, 1, c, 0, vr);
    Add(x2, y2, z2, 0, 0, 1, c, hr, vr);
    Add(x2, y1, z2, 0, 0, 1, c, hr, 0);
    GR_Prim3D_End();
}
