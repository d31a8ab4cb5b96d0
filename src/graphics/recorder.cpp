// The graphics recorder: captured primitives as triangle, line and point
// lists, drawn from device vertex buffers.
#include "graphics/recorder.h"

#include <cstring>

#include "foundation/matrix.h"
#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"
#include "platform/gl/gl_device.h"

namespace {

// Indices into lists_; Draw's kind and per-primitive tables follow this order.
enum ListIndex { kTriangles = 0, kLines = 1, kPoints = 2 };

// Every live recorder, so that their vertex buffers can be released before
// the device goes away.
CGraphicsRecorder* s_recorders = nullptr;

}  // namespace

// Pushes this recorder onto the front of the shared list that Recorder_ReleaseAllBuffers walks.
CGraphicsRecorder::CGraphicsRecorder()
{
    next_ = s_recorders;
    if (s_recorders != nullptr) s_recorders->previous_ = this;
    s_recorders = this;
}

// Frees buffers and vertices first, then unlinks, moving the head on when this recorder was first.
CGraphicsRecorder::~CGraphicsRecorder()
{
    Free();
    if (previous_ != nullptr) previous_->next_ = next_;
    if (next_ != nullptr) next_->previous_ = previous_;
    if (s_recorders == this) s_recorders = next_;
}

// Appends n default vertices and returns where they start; a request that would pass
// kRecorderMaxVertices in total is refused whole. Capacity doubles from the current size, or from
// n for an empty list, so 6 vertices then 3 more reserve 6 and then 12. The pointer is valid until
// the list grows again.
Vertex3D* CGraphicsRecorder::Grow(List& list, int n)
{
    const size_t count = list.vertices.size();
    if (n <= 0 || count + size_t(n) > size_t(kRecorderMaxVertices)) return nullptr;
    if (count + size_t(n) > list.vertices.capacity()) {
        size_t capacity = list.vertices.capacity() == 0 ? size_t(n) : list.vertices.capacity();
        while (capacity < count + size_t(n)) capacity *= 2;
        list.vertices.reserve(capacity);
    }
    list.vertices.resize(count + size_t(n));
    return list.vertices.data() + count;
}

void CGraphicsRecorder::AddPrimitive(int kind, int n, const Vertex3D* v)
{
    // Every kind is stored expanded into a plain list, so Draw needs only three draw calls.
    if (n <= 0 || v == nullptr) return;
    switch (kind) {
    case 2: {   // line list
        Vertex3D* out = Grow(lists_[kLines], n);
        if (out != nullptr) std::memcpy(out, v, sizeof(Vertex3D) * size_t(n));
        break;
    }
    case 3: {   // line strip: one segment per neighbouring pair
        if (n < 2) return;
        // A strip of n vertices gives n - 1 segments: 4 vertices become 6.
        Vertex3D* out = Grow(lists_[kLines], 2 * n - 2);
        if (out == nullptr) return;
        for (int i = 0; i + 1 < n; ++i) {
            *out++ = v[i];
            *out++ = v[i + 1];
        }
        break;
    }
    case 4: {   // triangle list
        Vertex3D* out = Grow(lists_[kTriangles], n);
        if (out != nullptr) std::memcpy(out, v, sizeof(Vertex3D) * size_t(n));
        break;
    }
    case 5: {   // triangle strip: odd triangles are turned round to keep the winding
        if (n < 3) return;
        // n vertices give n - 2 triangles; with 5, the second triangle is stored as v3, v2, v1.
        Vertex3D* out = Grow(lists_[kTriangles], 3 * (n - 2));
        if (out == nullptr) return;
        for (int i = 0; i + 2 < n; ++i) {
            if ((i & 1) == 0) {
                *out++ = v[i];
                *out++ = v[i + 1];
                *out++ = v[i + 2];
            } else {
                *out++ = v[i + 2];
                *out++ = v[i + 1];
                *out++ = v[i];
            }
        }
        break;
    }
    case 6: {   // triangle fan
        if (n < 3) return;
        // Every triangle shares vertex 0: 5 vertices give (0,1,2), (0,2,3) and (0,3,4), 9 vertices
        // in all.
        Vertex3D* out = Grow(lists_[kTriangles], 3 * n - 6);
        if (out == nullptr) return;
        for (int i = 1; i + 1 < n; ++i) {
            *out++ = v[0];
            *out++ = v[i];
            *out++ = v[i + 1];
        }
        break;
    }
    default: {  // point list, and anything unknown
        Vertex3D* out = Grow(lists_[kPoints], n);
        if (out != nullptr) std::memcpy(out, v, sizeof(Vertex3D) * size_t(n));
        break;
    }
    }
}

void CGraphicsRecorder::SetColour(uint32_t newColour)
{
    // A current colour with bit 0 set is left unchanged. New colours are stored with bit 0
    // cleared, so 0xFFFFFFFF becomes 0xFFFFFFFE.
    if ((colour & 1u) != 0) return;
    newColour &= ~1u;
    if (newColour == colour) return;
    for (List& list : lists_) {
        for (Vertex3D& vertex : list.vertices) {
            // Only vertices still in the old colour are recoloured; all others keep theirs.
            if (vertex.colour == colour) vertex.colour = newColour;
        }
    }
    // The device copies still hold the old colours, so they are dropped and the next Draw uploads
    // again.
    ReleaseBuffers();
    colour = newColour;
}

void CGraphicsRecorder::Draw(float x, float y, float z)
{
    // Pending batched drawing is flushed before the world matrix and texture change under it.
    Graphics::Flush();
    float kept[kMatrixSize];
    Graphics::GetMatrix(Graphics::kMatrixWorld, kept);
    float moved[kMatrixSize];
    Matrix_Identity(moved);
    // The offset goes into elements 12 to 14 of an identity matrix, which is then combined with
    // the current world matrix.
    moved[12] = x;
    moved[13] = y;
    moved[14] = z;
    Matrix_Multiply(moved, moved, kept);
    Graphics::SetMatrix(Graphics::kMatrixWorld, moved);

    const bool repeat = GR_Texture_GetRepeat();
    // Repeat addressing is on for the recorded geometry; the caller's repeat setting and matrix
    // are restored afterwards.
    GR_Texture_SetRepeat(true);
    Graphics::SetTexture(0, texture);

    static const gl::PrimitiveType kinds[3] = {gl::kTriangleList, gl::kLineList, gl::kPointList};
    static const uint32_t perPrimitive[3] = {3, 2, 1};
    for (int i = 0; i < 3; ++i) {
        List& list = lists_[i];
        if (list.vertices.empty()) continue;
        const uint32_t bytes = uint32_t(list.vertices.size() * sizeof(Vertex3D));
        // A list's buffer is built on the first draw after a release and sized exactly to the
        // vertices. If creation fails, the list is skipped and tried again on the next draw.
        if (list.buffer == nullptr) {
            list.vertices.shrink_to_fit();
            list.buffer = gl::CreateVertexBuffer(bytes);
            if (list.buffer == nullptr) continue;
            void* where = gl::LockVertexBuffer(list.buffer, 0, bytes);
            if (where != nullptr) std::memcpy(where, list.vertices.data(), bytes);
            gl::UnlockVertexBuffer(list.buffer);
        }
        gl::SetStreamSource(list.buffer, 0, sizeof(Vertex3D));
        gl::SetFVF(gl::kFvfXyzNormalDiffuseTex1);
        // Vertices beyond the last whole primitive are not drawn.
        const uint32_t primitives = uint32_t(list.vertices.size()) / perPrimitive[i];
        if (primitives > 0) gl::DrawPrimitive(kinds[i], 0, primitives);
    }
    // Unbinds the buffer so later drawing does not read from it.
    gl::SetStreamSource(nullptr, 0, 0);

    GR_Texture_SetRepeat(repeat);
    Graphics::SetMatrix(Graphics::kMatrixWorld, kept);
}

void CGraphicsRecorder::ReleaseBuffers()
{
    // Buffers go with their device: once it is gone there is nothing to release.
    const bool device = gl::DeviceExists();
    for (List& list : lists_) {
        if (list.buffer != nullptr && device) gl::Release(list.buffer);
        list.buffer = nullptr;
    }
}

void CGraphicsRecorder::Free()
{
    ReleaseBuffers();
    // Swapping with an empty vector frees the storage, which clear would keep.
    for (List& list : lists_) std::vector<Vertex3D>().swap(list.vertices);
}

void Recorder_ReleaseAllBuffers()
{
    // Only device buffers are released; vertex data stays, so each recorder uploads again on its
    // next Draw.
    for (CGraphicsRecorder* r = s_recorders; r != nullptr; r = r->next_) r->ReleaseBuffers();
}
