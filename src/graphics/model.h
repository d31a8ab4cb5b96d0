#pragma once
// 3-D models: lists of drawing commands (primitive begin and end, the eight
// kinds of 3-D vertex, the six shapes) that scripts append or load from a
// text file, drawn at a position with a texture.  The first draw with a
// texture replays the commands into a recording; later draws with that
// texture draw the recording (recoloured when the drawing colour changed).
// Commands appended after a draw show only in draws with a texture not used
// before; clearing, loading and destroying drop the recordings.
//
// The model file: "100", the command count, then one line per command: the
// kind ("%d") and ten " %10.4f" fields.  Whole-number fields (colours, the
// closed flag, step counts) are written as their integer values, so they
// survive a save and a load.
#include <cstddef>
#include <cstdint>
#include <vector>

// Commands one model holds at most; appends beyond it are dropped.
constexpr int kModelMaxCommands = 8 * 1024 * 1024;
// Slots of a command after its kind.
constexpr int kModelCommandSlots = 10;

// Command kinds.
enum ModelCommandKind : int32_t {
    kModelBegin = 0,
    kModelEnd = 1,
    kModelVertex = 2,
    kModelVertexColor = 3,
    kModelVertexTexture = 4,
    kModelVertexTextureColor = 5,
    kModelVertexNormal = 6,
    kModelVertexNormalColor = 7,
    kModelVertexNormalTexture = 8,
    kModelVertexNormalTextureColor = 9,
    kModelBlock = 10,
    kModelCylinder = 11,
    kModelCone = 12,
    kModelEllipsoid = 13,
    kModelWall = 14,
    kModelFloor = 15,
};

// A command: its kind and ten 32-bit slots, floats except the whole-number
// slots, which hold the integer's bits.
struct ModelCommand {
    int32_t kind;
    uint32_t slots[kModelCommandSlots];
};

int Model_Create();
void Model_Destroy(int id);
void Model_Clear(int id);
bool Model_Exists(int id);
bool Model_Save(int id, const char* path);
bool Model_Load(int id, const char* path);
// Replaces the commands by those of a model file's text held in memory.
bool Model_LoadText(int id, const char* bytes, size_t size);
void Model_Draw(int id, float x, float y, float z, int texture);

void Model_PrimitiveBegin(int id, int kind);
void Model_PrimitiveEnd(int id);
void Model_Vertex(int id, float x, float y, float z);
void Model_VertexColor(int id, float x, float y, float z, int colour, float alpha);
void Model_VertexTexture(int id, float x, float y, float z, float u, float v);
void Model_VertexTextureColor(int id, float x, float y, float z, float u, float v, int colour, float alpha);
void Model_VertexNormal(int id, float x, float y, float z, float nx, float ny, float nz);
void Model_VertexNormalColor(int id, float x, float y, float z, float nx, float ny, float nz, int colour, float alpha);
void Model_VertexNormalTexture(int id, float x, float y, float z, float nx, float ny, float nz, float u, float v);
void Model_VertexNormalTextureColor(int id, float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                    int colour, float alpha);
void Model_Block(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat);
void Model_Cylinder(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat,
                    bool closed, int steps);
void Model_Cone(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat,
                bool closed, int steps);
void Model_Ellipsoid(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat,
                     int steps);
void Model_Wall(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat);
void Model_Floor(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat, float vrepeat);

// What a model holds (tests and tools); null for a bad id.
const std::vector<ModelCommand>* Model_Commands(int id);
// How many recordings (one per texture drawn with) a model keeps; -1 for a bad id.
int Model_RecordingCount(int id);
// Destroys every model (shutdown).
void Model_FreeAll();
