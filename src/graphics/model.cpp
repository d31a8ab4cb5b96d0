// 3-D models: the model table, commands, drawing through recordings, and the
// model text file.
#include "graphics/model.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/confined_file.h"
#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "graphics/gr_core.h"
#include "graphics/prim3d.h"
#include "graphics/recorder.h"
#include "platform/replace_file.h"

namespace {

// The first line of every model file.
constexpr int kModelFileVersion = 100;
// The recorded colour of a recording whose commands never took the drawing
// colour (so it never needs recolouring), and the colour that pins one.
constexpr uint32_t kNoDrawColour = 0;
// Model_Draw compares a recording's colour with the colour word with bit 0 cleared, so a pinned 1
// can never equal it and that test never recolours a pinned recording.
constexpr uint32_t kPinnedColour = 1;

// One replay of a model's commands, captured for a single texture id; texture stays -1 until
// Model_Draw sets it.
struct Recording {
    int texture = -1;
    CGraphicsRecorder recorder;
};

// Commands are the list scripts build or a file loads; recordings are per-texture caches built
// from them by Model_Draw and dropped by Model_Clear.
struct D3DModel {
    std::vector<ModelCommand> commands;
    std::vector<std::unique_ptr<Recording>> recordings;
};

// Never destroyed: models live until the program ends, and tearing them down
// among the exit-time destructors could reach the device after it is gone.
std::vector<std::unique_ptr<D3DModel>>& s_models = *new std::vector<std::unique_ptr<D3DModel>>();

// Null both for ids outside the table and for slots emptied by Model_Destroy, so every public call
// treats the two alike.
D3DModel* Find(int id)
{
    if (id < 0 || size_t(id) >= s_models.size()) return nullptr;
    return s_models[size_t(id)].get();
}

// Copies the float's bits into a slot rather than converting the number; AsFloat gives the same
// float back, so 1.0f is stored as 0x3F800000.
uint32_t F(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
// Integers are kept as their two's-complement bits: -1 is stored as 0xFFFFFFFF and AsInt returns
// -1.
uint32_t I(int32_t value) { return uint32_t(value); }
float AsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
int32_t AsInt(uint32_t bits) { return int32_t(bits); }

// Drops the command without a word for an unknown id or once kModelMaxCommands are held; slots not
// listed stay zero from the {} initialiser.
void Add(int id, int32_t kind, std::initializer_list<uint32_t> slots)
{
    D3DModel* model = Find(id);
    if (model == nullptr || model->commands.size() >= size_t(kModelMaxCommands)) return;
    ModelCommand command{kind, {}};
    int i = 0;
    for (uint32_t s : slots) command.slots[i++] = s;
    // Grows the command list by doubling from 32 (32, 64, 128 ...).
    if (model->commands.size() == model->commands.capacity()) {
        model->commands.reserve(model->commands.empty() ? 32 : model->commands.size() * 2);
    }
    model->commands.push_back(command);
}

// Whether slot i (0-based) of a command of this kind holds an integer.
bool IsIntegerSlot(int32_t kind, int i)
{
    // The colour slot follows the position and whatever normal and u, v come before it, so
    // kModelVertexColor (x, y, z, colour, alpha) has it at 3; cylinder and cone also keep their
    // closed flag at 8 and steps at 9.
    switch (kind) {
    case kModelVertexColor: return i == 3;
    case kModelVertexTextureColor: return i == 5;
    case kModelVertexNormalColor: return i == 6;
    case kModelVertexNormalTextureColor: return i == 8;
    case kModelCylinder: case kModelCone: return i == 8 || i == 9;
    case kModelEllipsoid: return i == 8;
    default: return false;
    }
}

// Whether replaying this kind takes the drawing colour.
bool TakesDrawColour(int32_t kind)
{
    // Plain vertices carry no colour of their own, and the shape kinds are taken as one range from
    // kModelBlock to kModelFloor, so that range must stay contiguous.
    return kind == kModelVertex || kind == kModelVertexTexture || kind == kModelVertexNormal ||
           kind == kModelVertexNormalTexture || (kind >= kModelBlock && kind <= kModelFloor);
}

// The texture comes from the draw call, not the command, so one command list can be recorded once
// for each texture id.
void Replay(const ModelCommand& c, int texture)
{
    auto f = [&c](int i) { return AsFloat(c.slots[i]); };
    auto n = [&c](int i) { return AsInt(c.slots[i]); };
    switch (c.kind) {
    // The primitive kind was stored as a float by Model_PrimitiveBegin and is rounded back here.
    case kModelBegin: GR_Prim3D_Begin(int_math::RoundToInt32(double(f(0))), texture); break;
    case kModelEnd: GR_Prim3D_End(); break;
    case kModelVertex: GR_Prim3D_Vertex_Pos(f(0), f(1), f(2)); break;
    case kModelVertexColor: GR_Prim3D_Vertex_Color(f(0), f(1), f(2), n(3), f(4)); break;
    case kModelVertexTexture: GR_Prim3D_Vertex_Texture(f(0), f(1), f(2), f(3), f(4)); break;
    case kModelVertexTextureColor: GR_Prim3D_Vertex_Texture_Color(f(0), f(1), f(2), f(3), f(4), n(5), f(6)); break;
    case kModelVertexNormal: GR_Prim3D_Vertex_Normal(f(0), f(1), f(2), f(3), f(4), f(5)); break;
    case kModelVertexNormalColor:
        GR_Prim3D_Vertex_Normal_Color(f(0), f(1), f(2), f(3), f(4), f(5), n(6), f(7));
        break;
    case kModelVertexNormalTexture:
        GR_Prim3D_Vertex_Normal_Texture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
        break;
    case kModelVertexNormalTextureColor:
        GR_Prim3D_Vertex_Normal_Texture_Color(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), n(8), f(9));
        break;
    case kModelBlock: GR_Draw_Block(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
    case kModelCylinder:
        // Only the low byte of slot 8 is read as the closed flag.
        GR_Draw_Cylinder(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), (c.slots[8] & 0xFF) != 0, n(9));
        break;
    case kModelCone:
        GR_Draw_Cone(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), (c.slots[8] & 0xFF) != 0, n(9));
        break;
    case kModelEllipsoid: GR_Draw_Ellipsoid(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8)); break;
    case kModelWall: GR_Draw_Wall(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
    case kModelFloor: GR_Draw_Floor(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
    default: break;
    }
}

// ---- The text file ------------------------------------------------------------

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// The next line: runs of line ends (and NULs) skipped, then everything up
// to the next one or the end; false when nothing is left.
bool NextLine(const std::string& text, size_t* at, std::string* line)
{
    // Leading line ends are skipped so that CRLF pairs and blank lines never yield an empty line.
    size_t i = *at;
    while (i < text.size() && IsLineEnd(text[i])) ++i;
    if (i >= text.size()) {
        *at = i;
        return false;
    }
    size_t end = i;
    while (end < text.size() && !IsLineEnd(text[end])) ++end;
    line->assign(text, i, end - i);
    *at = end;
    return true;
}

// The next number of a command line (blanks before it skipped), read the
// same way whatever the locale; false when none stands there.
bool NextNumber(const char** at, const char* end, double* value)
{
    // The '+' is skipped by hand since from_chars does not accept a leading plus sign.
    const char* p = *at;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p < end && *p == '+') ++p;
    const std::from_chars_result read = std::from_chars(p, end, *value, std::chars_format::general);
    // Nothing parsed: the position stays put and the caller stops reading fields.
    if (read.ec == std::errc::invalid_argument) return false;
    *at = read.ptr;
    // An out-of-range number such as 1e999 still moves past its digits but reads as 0.
    if (read.ec == std::errc::result_out_of_range) *value = 0.0;
    return true;
}

ModelCommand ParseCommand(const std::string& line)
{
    ModelCommand command{0, {}};
    const char* p = line.data();
    const char* end = p + line.size();
    // The kind is a whole number: a point after its digits starts the first field.
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p < end && *p == '+') ++p;
    int32_t kind = 0;
    const std::from_chars_result read = std::from_chars(p, end, kind);
    if (read.ec == std::errc::invalid_argument) return command;
    // A kind too large for int32 becomes 0, yet its digits are still skipped so the fields that
    // follow line up.
    command.kind = read.ec == std::errc() ? kind : 0;
    p = read.ptr;
    // Reading stops at the first field that is not a number; every slot after it stays zero.
    for (int i = 0; i < kModelCommandSlots; ++i) {
        double value = 0.0;
        if (!NextNumber(&p, end, &value)) break;
        if (IsIntegerSlot(command.kind, i)) {
            // Clamped before rounding so that a huge or NaN value still lands in int32: 3e9
            // becomes INT32_MAX and NaN becomes 0.
            const double clamped = std::isnan(value) ? 0.0 : value < INT32_MIN ? INT32_MIN
                                                          : value > INT32_MAX ? INT32_MAX : value;
            // Rounded to the nearest integer, which is how a saved "255.0000" colour comes back as
            // 255.
            command.slots[i] = I(int32_t(std::llrint(clamped)));
        } else {
            command.slots[i] = F(float(value));
        }
    }
    return command;
}

// The whole file (regular files only); false when nothing could be read.
bool ReadWholeFile(const char* path, std::string* text)
{
    // The buffer comes from LoadSave_ReadWholeFile and is handed back to MemoryManager once it has
    // been copied; an empty file counts as a failure.
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadWholeFile(path, &size);
    if (bytes == nullptr) return false;
    text->assign(reinterpret_cast<const char*>(bytes), size_t(size));
    MemoryManager::Free(bytes);
    return !text->empty();
}

}  // namespace

int Model_Create()
{
    // The lowest slot freed by Model_Destroy is reused first, so a destroyed model's id is handed
    // out again.
    for (size_t i = 0; i < s_models.size(); ++i) {
        if (s_models[i] == nullptr) {
            s_models[i] = std::make_unique<D3DModel>();
            return int(i);
        }
    }
    // When no slot is free the table grows by 16 slots at a time.
    if (s_models.size() == s_models.capacity()) s_models.reserve(s_models.size() + 16);
    s_models.push_back(std::make_unique<D3DModel>());
    return int(s_models.size() - 1);
}

bool Model_Exists(int id) { return Find(id) != nullptr; }

void Model_Clear(int id)
{
    D3DModel* model = Find(id);
    if (model == nullptr) return;
    // Swapping with an empty vector frees the capacity, which clear would keep; the recordings go
    // too, since they were built from the old commands.
    std::vector<ModelCommand>().swap(model->commands);
    model->recordings.clear();
}

void Model_Destroy(int id)
{
    if (Find(id) == nullptr) return;
    // The slot stays in the table as null so other ids keep their places; Find then reports it as
    // missing.
    s_models[size_t(id)].reset();
}

// Empties the whole table, so the next Model_Create starts again from id 0.
void Model_FreeAll() { s_models.clear(); }

void Model_Draw(int id, float x, float y, float z, int texture)
{
    D3DModel* model = Find(id);
    if (model == nullptr) return;
    // Bit 0 is cleared in both the stored and the compared colour, which keeps kPinnedColour out
    // of reach; SetColour still receives the full word.
    const uint32_t drawColour = GR_GetColorWord() & ~1u;
    // The first recording made for this texture is drawn and the call returns; commands added
    // since it was made are not replayed into it.
    for (const auto& recording : model->recordings) {
        if (recording->texture != texture) continue;
        CGraphicsRecorder& r = recording->recorder;
        if (r.colour != kPinnedColour && r.colour != drawColour) r.SetColour(GR_GetColorWord());
        // Looked up again at every draw: the texture may have been freed since.
        r.texture = GR_Prim3D_TextureOf(texture);
        r.Draw(x, y, z);
        return;
    }
    auto recording = std::make_unique<Recording>();
    recording->texture = texture;
    CGraphicsRecorder& r = recording->recorder;
    r.colour = drawColour;
    r.texture = GR_Prim3D_TextureOf(texture);
    // Any recording already in progress is kept aside and put back afterwards, so a model drawn
    // while another recording runs does not break it.
    CGraphicsRecorder* outer = GR_Prim3D_GetRecording();
    GR_Prim3D_SetRecording(&r);
    bool usesDrawColour = false;
    for (const ModelCommand& command : model->commands) {
        Replay(command, texture);
        usesDrawColour = usesDrawColour || TakesDrawColour(command.kind);
    }
    GR_Prim3D_SetRecording(outer);
    // A recording whose commands never took the draw colour is marked with kNoDrawColour.
    if (!usesDrawColour) r.colour = kNoDrawColour;
    model->recordings.push_back(std::move(recording));
    // A new recording is drawn through the recorder as well, so the first draw and later ones take
    // the same path.
    r.Draw(x, y, z);
}

bool Model_Save(int id, const char* path)
{
    D3DModel* model = Find(id);
    if (model == nullptr || path == nullptr) return false;
    // Written beside the old file and renamed over it once whole, so that a
    // run ended in the middle of a save leaves the old model as it was.
    FILE* file = Platform_ReplaceStreamOpen(path, false);
    if (file == nullptr) return false;
    // The layout is the version line, the command count, then one line per command holding its
    // kind and every slot with four decimals; integer slots are written as their value and floats
    // lose any digits beyond that.
    std::fprintf(file, "%d\n", kModelFileVersion);
    std::fprintf(file, "%d\n", int(model->commands.size()));
    for (const ModelCommand& c : model->commands) {
        std::fprintf(file, "%d", c.kind);
        for (int i = 0; i < kModelCommandSlots; ++i) {
            const double value = IsIntegerSlot(c.kind, i) ? double(AsInt(c.slots[i])) : double(AsFloat(c.slots[i]));
            std::fprintf(file, " %10.4f", value);
        }
        std::fputc('\n', file);
    }
    // False, with the old file kept, when any of it could not be written.
    return Platform_ReplaceStreamClose(file);
}

bool Model_Load(int id, const char* path)
{
    if (Find(id) == nullptr || path == nullptr) return false;
    // The model is cleared before the read, so a file that cannot be read leaves the model empty.
    Model_Clear(id);
    std::string text;
    if (!ReadWholeFile(path, &text)) return false;
    return Model_LoadText(id, text.data(), text.size());
}

bool Model_LoadText(int id, const char* bytes, size_t size)
{
    D3DModel* model = Find(id);
    if (model == nullptr) return false;
    Model_Clear(id);
    if (bytes == nullptr || size == 0) return false;
    const std::string text(bytes, size);
    size_t at = 0;
    std::string line;
    // The first line must be exactly "100"; trailing blanks make the load fail, with the model
    // left empty.
    if (!NextLine(text, &at, &line) || line != "100") return false;
    // A file that stops after the version line loads as an empty model and counts as success.
    if (!NextLine(text, &at, &line)) return true;
    // A count that is not a number reads as 0 and gives an empty model with true.
    const long long count = std::atoll(line.c_str());
    if (count <= 0) return true;
    // Every command takes at least a digit and a line end: a count beyond
    // what the bytes left can hold is not believed.
    const long long room = (long long)(text.size() - at) / 2 + 1;
    long long expected = count < room ? count : room;
    if (expected > kModelMaxCommands) expected = kModelMaxCommands;
    model->commands.reserve(size_t(expected));
    // A file with fewer lines than its count still loads what it has and returns true.
    while (model->commands.size() < size_t(expected) && NextLine(text, &at, &line)) {
        model->commands.push_back(ParseCommand(line));
    }
    return true;
}

// Points into the model itself, so it stays valid only until the model is cleared, destroyed or
// freed.
const std::vector<ModelCommand>* Model_Commands(int id)
{
    D3DModel* model = Find(id);
    return model != nullptr ? &model->commands : nullptr;
}

// -1 marks a missing model, unlike 0, which means a model that has not been drawn yet.
int Model_RecordingCount(int id)
{
    D3DModel* model = Find(id);
    return model != nullptr ? int(model->recordings.size()) : -1;
}

// The kind is stored in a float slot and rounded back to an int by Replay.
void Model_PrimitiveBegin(int id, int kind) { Add(id, kModelBegin, {F(float(kind))}); }
void Model_PrimitiveEnd(int id) { Add(id, kModelEnd, {}); }
void Model_Vertex(int id, float x, float y, float z) { Add(id, kModelVertex, {F(x), F(y), F(z)}); }
void Model_VertexColor(int id, float x, float y, float z, int colour, float alpha)
{
    Add(id, kModelVertexColor, {F(x), F(y), F(z), I(colour), F(alpha)});
}
void Model_VertexTexture(int id, float x, float y, float z, float u, float v)
{
    Add(id, kModelVertexTexture, {F(x), F(y), F(z), F(u), F(v)});
}
void Model_VertexTextureColor(int id, float x, float y, float z, float u, float v, int colour, float alpha)
{
    Add(id, kModelVertexTextureColor, {F(x), F(y), F(z), F(u), F(v), I(colour), F(alpha)});
}
void Model_VertexNormal(int id, float x, float y, float z, float nx, float ny, float nz)
{
    Add(id, kModelVertexNormal, {F(x), F(y), F(z), F(nx), F(ny), F(nz)});
}
void Model_VertexNormalColor(int id, float x, float y, float z, float nx, float ny, float nz, int colour, float alpha)
{
    Add(id, kModelVertexNormalColor, {F(x), F(y), F(z), F(nx), F(ny), F(nz), I(colour), F(alpha)});
}
void Model_VertexNormalTexture(int id, float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Add(id, kModelVertexNormalTexture, {F(x), F(y), F(z), F(nx), F(ny), F(nz), F(u), F(v)});
}
void Model_VertexNormalTextureColor(int id, float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                    int colour, float alpha)
{
    Add(id, kModelVertexNormalTextureColor, {F(x), F(y), F(z), F(nx), F(ny), F(nz), F(u), F(v), I(colour), F(alpha)});
}
void Model_Block(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr)
{
    Add(id, kModelBlock, {F(x1), F(y1), F(z1), F(x2), F(y2), F(z2), F(hr), F(vr)});
}
void Model_Cylinder(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr, bool closed,
                    int steps)
{
    // The closed flag is saved as the integer 1 or 0 in the slot that IsIntegerSlot marks as an
    // integer.
    Add(id, kModelCylinder, {F(x1), F(y1), F(z1), F(x2), F(y2), F(z2), F(hr), F(vr), I(closed ? 1 : 0), I(steps)});
}
void Model_Cone(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr, bool closed,
                int steps)
{
    Add(id, kModelCone, {F(x1), F(y1), F(z1), F(x2), F(y2), F(z2), F(hr), F(vr), I(closed ? 1 : 0), I(steps)});
}
void Model_Ellipsoid(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr, int steps)
{
    Add(id, kModelEllipsoid, {F(x1), F(y1), F(z1), F(x2), F(y2), F(z2), F(hr), F(vr), I(steps)});
}
void Model_Wall(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr)
{
    Add(id, kModelWall, {F(x1), F(y1), F(z1), F(x2), F(y2), F(z2), F(hr), F(vr)});
}
void Model_Floor(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr)
{
    Add(id, kModelFloor, {F(x1), F(y1), F(z1), F(x2), F(y2), F(z2), F(hr), F(vr)});
}
