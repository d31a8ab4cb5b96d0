#pragma once
// The graphics recorder: primitives captured as plain lists of 3-D vertices
// (triangles, line segments, points), drawn later with at most three draw
// calls from device vertex buffers that are built on the first draw and kept
// until the geometry changes.  3-D models keep their geometry in recorders.
#include <cstdint>
#include <vector>

struct DeviceTexture;
struct GlVertexBuffer;

// The 36-byte vertex of 3-D drawing.
struct Vertex3D {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex3D) == 36, "3-D vertices are 36 bytes");

// One list keeps at most this many vertices; primitives that would pass it
// are dropped, so a runaway model cannot exhaust memory (or overflow the
// 32-bit size of a vertex buffer).
constexpr int kRecorderMaxVertices = 8 * 1024 * 1024;

class CGraphicsRecorder {
public:
    CGraphicsRecorder();
    ~CGraphicsRecorder();
    CGraphicsRecorder(const CGraphicsRecorder&) = delete;
    CGraphicsRecorder& operator=(const CGraphicsRecorder&) = delete;

    // Converts the primitive (kinds 1-6) into the lists: strips and fans
    // become separate triangles and segments.
    void AddPrimitive(int kind, int count, const Vertex3D* vertices);
    // Replaces the current colour in every vertex that carries it (bit 0 of
    // the new colour cleared); nothing when the current colour has bit 0 set.
    void SetColour(uint32_t colour);
    // Draws the lists at (x, y, z) in front of the world matrix, texture
    // repeat on, with the recorder's texture bound.
    void Draw(float x, float y, float z);
    // Releases the vertex buffers and empties the lists.
    void Free();
    // Releases the vertex buffers only (the next draw rebuilds them).
    void ReleaseBuffers();

    uint32_t colour = 0;
    DeviceTexture* texture = nullptr;

    // The lists, for the model code and tests.
    const std::vector<Vertex3D>& Triangles() const { return lists_[0].vertices; }
    const std::vector<Vertex3D>& Lines() const { return lists_[1].vertices; }
    const std::vector<Vertex3D>& Points() const { return lists_[2].vertices; }

private:
    struct List {
        std::vector<Vertex3D> vertices;
        GlVertexBuffer* buffer = nullptr;
    };
    // Room for n more vertices at the end of the list; null when the list
    // would pass its limit.
    Vertex3D* Grow(List& list, int n);

    List lists_[3];
    CGraphicsRecorder* next_ = nullptr;
    CGraphicsRecorder* previous_ = nullptr;
    friend void Recorder_ReleaseAllBuffers();
};

// Releases the vertex buffers of every recorder (the device is going away).
void Recorder_ReleaseAllBuffers();
