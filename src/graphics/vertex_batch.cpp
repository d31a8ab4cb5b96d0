// The vertex batch: consecutive primitives of one kind, texture and vertex
// size are collected and drawn in a single call.
#include "foundation/memory_manager.h"
#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"
#include "platform/gl/gl_device.h"

namespace Graphics {

namespace {

// While the batch is empty Flush does nothing.
constexpr int kEmpty = -1;
// The batch's kind while it holds quads as four corners each (no primitive
// kind of the device has this value).
constexpr int kQuads = -2;
// A quad run holds as many quads as a six-vertex triangle list would.
constexpr int kMaxQuadVertices = kBatchMaxVertices / 6 * 4;
// Sized for the most vertices at the largest vertex size, so any accepted request fits.
constexpr size_t kBatchBytes = size_t(kBatchMaxVertices) * kBatchMaxVertexSize;

uint8_t* s_buffer = nullptr;
int s_kind = kEmpty;
DeviceTexture* s_texture = nullptr;
int s_vertexSize = 0;
// The number of vertices in the buffer, all of s_vertexSize bytes.
int s_count = 0;
// Frame counters, cleared by ResetFrameCounters.
int s_textureSwaps = 0;
int s_vertexBatches = 0;
DeviceTexture* s_lastDrawnTexture = nullptr;

bool IsStripOrFan(int kind)
{
    return kind == gl::kLineStrip || kind == gl::kTriangleStrip || kind == gl::kTriangleFan;
}

bool Appendable(int kind, DeviceTexture* texture, int vertexSize, int count)
{
    // Strips and fans never append: joined, two strips would connect, so each one flushes what was
    // pending.
    return s_kind == kind && s_texture == texture && s_vertexSize == vertexSize && !IsStripOrFan(kind) &&
           s_count + count <= kBatchMaxVertices;
}

// Leftover vertices form no primitive: 7 triangle-list vertices give 2 triangles.
int PrimitiveCount(int kind, int n)
{
    switch (kind) {
    case gl::kPointList: return n;
    case gl::kLineList: return n / 2;
    case gl::kLineStrip: return n - 1;
    case gl::kTriangleList: return n / 3;
    case gl::kTriangleStrip: case gl::kTriangleFan: return n - 2;
    default: return 0;
    }
}

uint32_t FormatOfSize(int vertexSize)
{
    if (vertexSize == 16) return gl::kFvfXyzDiffuse;
    if (vertexSize == 24) return gl::kFvfXyzDiffuseTex1;
    if (vertexSize == 36) return gl::kFvfXyzNormalDiffuseTex1;
    // For other sizes the device's current format is left as it is.
    return 0;
}

bool HaveBuffer()
{
    // Made on first use and kept until FreeBatch.
    if (s_buffer == nullptr) s_buffer = static_cast<uint8_t*>(MemoryManager::Alloc(kBatchBytes, __FILE__, __LINE__, true));
    return s_buffer != nullptr;
}

// The next `count` vertices of the buffer; the batch is drawn and started
// afresh first when it cannot take them (another kind, texture or vertex
// size, or no room left).
void* Take(bool fits, int kind, DeviceTexture* texture, int vertexSize, int count)
{
    if (!fits) {
        Flush();
        s_kind = kind;
        s_texture = texture;
        s_vertexSize = vertexSize;
    }
    // On a fresh batch s_count is 0 after Flush, so the vertices start at the buffer's beginning.
    void* where = s_buffer + size_t(s_count) * size_t(vertexSize);
    s_count += count;
    return where;
}

}  // namespace

void* AllocQuads(DeviceTexture* texture, int vertexSize, int quads)
{
    const int count = quads * 4;
    // Quad runs have their own cap, checked on the vertex count.
    if (quads < 0 || count > kMaxQuadVertices || vertexSize <= 0 || vertexSize > kBatchMaxVertexSize) return nullptr;
    if (!HaveBuffer()) return nullptr;
    const bool fits = s_kind == kQuads && s_texture == texture && s_vertexSize == vertexSize &&
                      s_count + count <= kMaxQuadVertices;
    return Take(fits, kQuads, texture, vertexSize, count);
}

void* AllocVerts(int kind, DeviceTexture* texture, int vertexSize, int count)
{
    if (count < 0 || count > kBatchMaxVertices || vertexSize <= 0 || vertexSize > kBatchMaxVertexSize) return nullptr;
    if (!HaveBuffer()) return nullptr;
    return Take(Appendable(kind, texture, vertexSize, count), kind, texture, vertexSize, count);
}

void ReturnVerts(int count)
{
    // Gives back unused vertices at the end of the last take; the count never goes below 0.
    s_count -= count;
    if (s_count < 0) s_count = 0;
}

void Flush()
{
    if (s_kind == kEmpty) return;
    if (s_texture != nullptr) {
        // Only textured batches set the sampler's addressing.
        const bool clamp = !GR_Texture_GetRepeat();
        SetSamplerState(0, kSamplerAddressU, clamp);
        SetSamplerState(0, kSamplerAddressV, clamp);
    }
    // Counted whenever the texture differs from the last one drawn, a null texture included.
    if (s_texture != s_lastDrawnTexture) ++s_textureSwaps;
    s_lastDrawnTexture = s_texture;
    SetTexture(0, s_texture);
    if (s_kind == kQuads)
        DrawQuads(s_count / 4, s_buffer, s_vertexSize);
    else
        DrawPrimitive(s_kind, s_count, s_buffer, s_vertexSize);
    ++s_vertexBatches;
    s_kind = kEmpty;
    s_count = 0;
}

void DrawPrimitive(int kind, int count, const void* vertices, int vertexSize)
{
    const uint32_t format = FormatOfSize(vertexSize);
    if (format != 0 && gl::GetFVF() != format) gl::SetFVF(format);
    const int primitives = PrimitiveCount(kind, count);
    // The format is still set when there is nothing to draw.
    if (primitives < 1) return;
    gl::DrawPrimitiveUP(gl::PrimitiveType(kind), uint32_t(primitives), vertices, uint32_t(vertexSize));
}

void DrawQuads(int quads, const void* vertices, int vertexSize)
{
    const uint32_t format = FormatOfSize(vertexSize);
    if (format != 0 && gl::GetFVF() != format) gl::SetFVF(format);
    if (quads < 1) return;
    gl::DrawQuadsUP(uint32_t(quads), vertices, uint32_t(vertexSize));
}

void ResetBatch()
{
    // Drops pending vertices without drawing them.
    s_count = 0;
    s_kind = kEmpty;
}

void ForgetBatchTexture(DeviceTexture* texture)
{
    // Pending vertices stay and are drawn untextured at the next flush; the next textured flush
    // counts as a swap.
    if (s_texture == texture) s_texture = nullptr;
    if (s_lastDrawnTexture == texture) s_lastDrawnTexture = nullptr;
}

int TextureSwaps() { return s_textureSwaps; }
int VertexBatches() { return s_vertexBatches; }

void ResetFrameCounters()
{
    s_textureSwaps = 0;
    s_vertexBatches = 0;
}

}  // namespace Graphics

namespace Graphics {

void FreeBatch()
{
    // The next allocation makes a new buffer through HaveBuffer.
    MemoryManager::Free(s_buffer);
    s_buffer = nullptr;
    ResetBatch();
}

}  // namespace Graphics
