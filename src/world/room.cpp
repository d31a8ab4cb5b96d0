/*
 * Loads rooms from the game file's ROOM entries, builds live rooms from definitions or from other
 * rooms, and writes and reads the room-state record of saved games. LoadFromChunk clears the room
 * and gives it a fresh definition; LoadEntryFields then reads the fixed words and hands the four
 * record lists to ReadRecords, which checks each list's slot array against the file before reading
 * a record. Assign copies a room's settings, gives the copy definition records of its own, builds
 * instances and tiles from them or copies the source's tiles, then copies the source's live
 * instances. Instance creation codes sit in one process-wide list shared by all copies until
 * Room_FreeInstanceCodes. SaveToStream and LoadFromStream must keep the same field order.
 */
#include "world/room.h"

#include "foundation/colour.h"

#include <cstring>
#include <vector>
#include <initializer_list>

#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "resources/code_link.h"
#include "resources/game_file.h"
#include "resources/game_header.h"
#include "script/code.h"
#include "world/instance.h"
#include "world/instance_resources.h"
#include "world/instance_table.h"
#include "world/room_physics.h"

namespace {

// Words of a ROOM entry and of its records.
constexpr uint32_t kEntryWords = 14;
// Headers of version 6 on carry 22 words; word 14 enables the world, words 19 and 20 are gravity
// and word 21 the pixel-to-metre scale, while words 15 to 18 are read but not used here.
constexpr uint32_t kEntryPhysicsWords = 22;      // header version 6 on
constexpr int kPhysicsHeaderVersion = 6;
constexpr uint32_t kBackgroundRecordWords = 10;
constexpr uint32_t kViewRecordWords = 14;
constexpr uint32_t kInstanceRecordWords = 9;
constexpr uint32_t kTileRecordWords = 12;
// A list whose slots fit in the file has fewer entries than this (a file
// is below 4 GB and a slot is 4 bytes), so the count fits an i32 array length.
constexpr uint32_t kMaxRecords = UINT32_MAX / 4;
// No code index / no code text.
constexpr int32_t kNoCodeIndex = -1;

// Returns a MEM_ALLOC copy that includes the terminator (for "abc", 4 bytes); null text gives
// null, and the caller owns the copy.
char* CopyText(const char* text) {
    if (text == nullptr) return nullptr;
    size_t length = strlen(text);
    char* copy = static_cast<char*>(MEM_ALLOC(length + 1));
    memcpy(copy, text, length + 1);
    return copy;
}

// The old text is freed before the copy is made; passing null leaves the slot null.
void ReplaceText(char** slot, const char* text) {
    if (*slot != nullptr) MEM_FREE(*slot);
    *slot = CopyText(text);
}

// Reads `count` consecutive words of a record; false when any lies outside the file.
bool ReadWords(uint32_t at, int32_t* words, uint32_t count) {
    // Word i is read from at + 4 * i; on the first word outside the file it stops, and the words
    // already read stay in the array.
    for (uint32_t i = 0; i < count; ++i)
        if (!Wad_ReadI32(at + 4 * i, &words[i])) return false;
    return true;
}

// Reinterprets the word's bits as a float rather than converting its value, so the word 0x3F800000
// gives 1.0f, not 1065353216.
float WordAsF32(int32_t word) {
    float value;
    memcpy(&value, &word, sizeof value);
    return value;
}

// A code word of the file (room or instance creation code) as a unit: a
// code index when the game carries compiled code, else the offset of the
// source text.  Null when there is none.
CCode* CodeFromWord(int32_t word) {
    // With compiled code the word is a code index and -1 means none; otherwise it is a string
    // offset, where 0 or an empty text means none, and the new CCode belongs to the caller.
    if (Wad_HasPrecompiledCode()) return word == kNoCodeIndex ? nullptr : Code_FromIndex(word, false);
    const char* text = word == 0 ? nullptr : Wad_String(static_cast<uint32_t>(word));
    return text != nullptr && text[0] != '\0' ? new CCode(text, false) : nullptr;
}

// The record slots of a counted list; false when the list leaves the file.
bool ListSlots(uint32_t list, uint32_t* count) {
    // An offset of 0 marks an absent list, which reads as empty and succeeds.
    if (list == 0) {
        *count = 0;
        return true;
    }
    // The list's first word is its record count.
    return Wad_ReadU32(list, count);
}

// Slot i lies after the count word and holds the record's offset: index 2 is read at list + 12.
bool ListRecord(uint32_t list, uint32_t index, uint32_t* record) { return Wad_ReadU32(list + 4 + 4 * index, record); }

// Reads the records of a counted list (at most `limit` of them), `Words`
// words each, and hands each to take(index, count, words).  The whole slot array
// must lie in the file before anything is read, so that a damaged count
// fails at once instead of walking (and growing arrays) for a long time.
template <uint32_t Words, typename Take>
bool ReadRecords(uint32_t list, uint32_t limit, const char* room, const char* what, Take take) {
    // The slot array's size, count x 4, is computed in 64 bits so that a count near 2^32 cannot
    // wrap to a small range that passes the check.
    uint32_t count = 0, record = 0;
    if (!ListSlots(list, &count) || (count > 0 && Wad_At(list + 4, static_cast<uint64_t>(count) * 4) == nullptr))
        return Wad_Fail("ROOM %s: the %s list lies outside the file", room, what);
    // Records past `limit` are skipped without reading, but take still gets the full count.
    for (uint32_t i = 0; i < count && i < limit; ++i) {
        int32_t words[Words];
        if (!ListRecord(list, i, &record) || !ReadWords(record, words, Words))
            return Wad_Fail("ROOM %s: %s record %u lies outside the file", room, what, i);
        // take receives the list's full count so that it can size its array on record 0.
        take(i, count, words);
    }
    return true;
}

template <typename Record>
void AppendRecord(cARRAY_STRUCTURE<Record>* records, const Record& record) {
    // Each append resizes the array by one element and then writes the last slot.
    records->setLength(records->length + 1);
    (*records)[records->length - 1] = record;
}

// The top byte of the colour over 255: 0xFF gives 1.0 and 0x80 gives 128 / 255, about 0.502.
float AlphaOf(uint32_t colour) { return static_cast<float>((colour >> 24) / 255.0); }

}  // namespace

namespace {
// The instance creation codes of every loaded room definition.  Copies of a
// definition and the instances made from it point at the same codes, so
// they live until the room table goes.  The list itself is never destroyed,
// so that codes still kept at exit stay reachable.
std::vector<CCode*>& InstanceCodes() {
    static auto* codes = new std::vector<CCode*>();
    return *codes;
}

// Null codes are not recorded; the code is returned so a call can wrap CodeFromWord inline.
CCode* KeepInstanceCode(CCode* code) {
    if (code != nullptr) InstanceCodes().push_back(code);
    return code;
}

template <typename Record>
void CopyRecords(cARRAY_STRUCTURE<Record>* to, const cARRAY_STRUCTURE<Record>& from) {
    // Records are copied element by element, so both arrays point at the same creation codes,
    // which is why those codes stay in the shared list rather than belonging to a definition.
    to->setLength(from.length);
    for (int32_t i = 0; i < from.length; ++i) (*to)[i] = from.items[i];
}
}  // namespace

// Deletes every kept code once and empties the list; definitions and instances that still hold
// these pointers must not use them afterwards.
void Room_FreeInstanceCodes() {
    for (CCode* code : InstanceCodes()) delete code;
    InstanceCodes().clear();
}

CRoom::CRoom() { SetDefaults(); }

// Clear runs first and removes the instances, the tiles and the physics world; the creation code
// is deleted only when this room owns it, because rooms filled by Assign share their source's.
CRoom::~CRoom() {
    Clear();
    if (m_ownsCode) delete m_creationCode;
    FreeDefinition();
    if (caption != nullptr) MEM_FREE(caption);
    if (creationCodeText != nullptr) MEM_FREE(creationCodeText);
    if (m_name != nullptr) MEM_FREE(m_name);
}

// Deletes only an owned definition and always resets to null and not owned, so a second call does
// nothing.
void CRoom::FreeDefinition() {
    if (m_ownsDefinition) delete m_definition;
    m_definition = nullptr;
    m_ownsDefinition = false;
}

// Resets settings only: the name, caption, code text and creation code stay, and each view keeps
// its surface across the reset.
void CRoom::SetDefaults() {
    speed = kRoomDefaultSpeed;
    width = kRoomDefaultWidth;
    height = kRoomDefaultHeight;
    persistent = false;
    colour = kRoomDefaultColour;
    showColour = true;
    for (RoomBackground& background : backgrounds) background = RoomBackground();
    viewsEnabled = false;
    for (RoomView& view : views) {
        int32_t surface = view.surface;
        view = RoomView();
        view.surface = surface;
    }
    physicsWorldEnabled = false;
    gravityX = gravityY = 0;
    pixelToMetre = 0;
}

// Settings, active instances, deactivated instances, the physics world and then the tiles go, in
// that order; the definition records are kept.
void CRoom::Clear() {
    SetDefaults();
    ClearActive();
    ClearDeactivated();
    RoomPhysics_FreeWorld(this);
    lastTileIndex = -1;
    ClearTiles();
}

void CRoom::SetName(const char* text) { ReplaceText(&m_name, text); }
void CRoom::SetCaption(const char* text) { ReplaceText(&caption, text); }
void CRoom::SetCode(const char* text) { ReplaceText(&creationCodeText, text); }

// ---- the ROOM entry ------------------------------------------------------------------

bool CRoom::LoadFromChunk(uint32_t entry) {
    // Any previous definition is replaced before reading; when a read fails, the room keeps the
    // fields and records read up to that point.
    Clear();
    FreeDefinition();
    m_definition = new RoomDefinition();
    m_ownsDefinition = true;
    return LoadEntryFields(entry);
}

bool CRoom::LoadEntryFields(uint32_t entry) {
    // The array is sized and zeroed for 22 words, so for older headers only the first 14 are read
    // and the physics words stay 0.
    bool physicsWords = Game_HeaderVersion() >= kPhysicsHeaderVersion;
    int32_t w[kEntryPhysicsWords] = {};
    if (!ReadWords(entry, w, physicsWords ? kEntryPhysicsWords : kEntryWords))
        return Wad_Fail("ROOM: the entry at %u lies outside the file", entry);
    // A missing name becomes the empty string, while a missing caption leaves the caption null.
    const char* name = Wad_String(static_cast<uint32_t>(w[0]));
    SetName(name != nullptr ? name : "");
    SetCaption(Wad_String(static_cast<uint32_t>(w[1])));
    width = w[2];
    height = w[3];
    speed = w[4];
    persistent = w[5] != 0;
    colour = static_cast<uint32_t>(w[6]);
    showColour = w[7] != 0;
    m_creationCode = CodeFromWord(w[8]);
    m_ownsCode = true;
    // The source text is kept only when the game has no compiled code; with compiled code the code
    // text is left as it was.
    if (!Wad_HasPrecompiledCode() && w[8] != 0) SetCode(Wad_String(static_cast<uint32_t>(w[8])));
    viewsEnabled = w[9] != 0;
    if (physicsWords) {
        physicsWorldEnabled = w[14] != 0;
        // Gravity is truncated to whole numbers: 9.8 becomes 9.
        gravityX = int_math::TruncToInt32(WordAsF32(w[19]));
        gravityY = int_math::TruncToInt32(WordAsF32(w[20]));
        pixelToMetre = WordAsF32(w[21]);
        // The world is made only after the scale and gravity fields are set from the entry.
        if (physicsWorldEnabled) RoomPhysics_MakeWorld(this);
    }
    // The lists are read in this order, and && stops at the first list that fails, so later lists
    // are left unread.
    return LoadBackgrounds(static_cast<uint32_t>(w[10])) && LoadViews(static_cast<uint32_t>(w[11])) &&
           LoadInstanceRecords(static_cast<uint32_t>(w[12])) && LoadTileRecords(static_cast<uint32_t>(w[13]));
}

bool CRoom::LoadBackgrounds(uint32_t list) {
    // At most kRoomLayers backgrounds are read, and each is reset to defaults before its words are
    // applied.
    return ReadRecords<kBackgroundRecordWords>(list, kRoomLayers, Name(), "background", [&](uint32_t i, uint32_t, const int32_t* r) {
        RoomBackground& b = backgrounds[i];
        b = RoomBackground();
        b.visible = r[0] != 0;
        b.foreground = r[1] != 0;
        b.index = r[2];
        b.x = static_cast<float>(r[3]);
        b.y = static_cast<float>(r[4]);
        b.htiled = r[5] != 0;
        b.vtiled = r[6] != 0;
        b.hspeed = static_cast<float>(r[7]);
        b.vspeed = static_cast<float>(r[8]);
        int32_t bw = 0, bh = 0;
        // When word 9 is set the background is stretched to the room, using the width and height
        // already read from the entry: a room 1024 wide over a background 256 wide gives xscale 4.
        if (r[9] != 0 && InstanceBackground_Size(b.index, &bw, &bh)) {
            if (bw > 0) b.xscale = static_cast<float>(static_cast<double>(width) / bw);
            if (bh > 0) b.yscale = static_cast<float>(static_cast<double>(height) / bh);
        }
    });
}

bool CRoom::LoadViews(uint32_t list) {
    return ReadRecords<kViewRecordWords>(list, kRoomLayers, Name(), "view", [&](uint32_t i, uint32_t, const int32_t* r) {
        RoomView& v = views[i];
        v.visible = r[0] != 0;
        int32_t* words[] = {&v.xview, &v.yview, &v.wview, &v.hview, &v.xport, &v.yport, &v.wport,
                            &v.hport, &v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object};
        // The 13 words after visibility map in order onto the 13 pointers above, so reordering
        // either side shifts every field.
        for (uint32_t w = 0; w < kViewRecordWords - 1; ++w) *words[w] = r[w + 1];
        // The file has no view angle, so it starts at 0.
        v.angle = 0;
    });
}

bool CRoom::LoadInstanceRecords(uint32_t list) {
    cARRAY_STRUCTURE<RoomInstanceRecord>& records = m_definition->instances;
    auto take = [&](uint32_t i, uint32_t count, const int32_t* r) {
        // The array is sized to the full count on record 0; an empty list never calls take and
        // leaves the array as it was, which is empty for a fresh definition.
        if (i == 0) records.setLength(static_cast<int32_t>(count));
        // The fields are x, y, object, id, creation code, xscale, yscale, packed colour and
        // rotation, and each code goes into the shared list.
        records[static_cast<int32_t>(i)] = {r[0], r[1], r[2], r[3], KeepInstanceCode(CodeFromWord(r[4])), WordAsF32(r[5]), WordAsF32(r[6]),
                                            static_cast<uint32_t>(r[7]), WordAsF32(r[8])};
    };
    return ReadRecords<kInstanceRecordWords>(list, kMaxRecords, Name(), "instance", take);
}

bool CRoom::LoadTileRecords(uint32_t list) {
    cARRAY_STRUCTURE<RoomTileRecord>& records = m_definition->tiles;
    auto take = [&](uint32_t i, uint32_t count, const int32_t* r) {
        if (i == 0) records.setLength(static_cast<int32_t>(count));
        // The fields are x, y, background, left, top, width, height, depth, id, xscale, yscale and
        // packed colour.
        records[static_cast<int32_t>(i)] = {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], WordAsF32(r[9]),
                                            WordAsF32(r[10]), static_cast<uint32_t>(r[11])};
    };
    return ReadRecords<kTileRecordWords>(list, kMaxRecords, Name(), "tile", take);
}

// ---- run-time definitions -----------------------------------------------------------------

void CRoom::CreateInfo() {
    // Replaces any definition with an empty owned one and names the room "NewRoom".
    FreeDefinition();
    m_definition = new RoomDefinition();
    m_ownsDefinition = true;
    SetName("NewRoom");
    SetCaption("");
    speed = kRoomDefaultSpeed;
}

int32_t CRoom::AddInstanceDef(float x, float y, int32_t objectIndex) {
    if (m_definition == nullptr) CreateInfo();
    // The id is drawn from the instance counter now, and the instance later built from this record
    // takes this id.
    int32_t id = Instance_NextId();
    // A script's coordinates may be anything (NaN, infinities): converted explicitly.
    AppendRecord(&m_definition->instances,
                 RoomInstanceRecord{int_math::TruncToInt32(x), int_math::TruncToInt32(y), objectIndex, id, nullptr, 1,
                                    1, 0xFFFFFFFFu, 0});
    return id;
}

int32_t CRoom::AddTileDef(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, float x,
                          float y, float depth, float xscale, float yscale, uint32_t colour, float alpha) {
    if (m_definition == nullptr) CreateInfo();
    int32_t id = Tile_NextId();
    // The low 24 bits of the colour are kept and the alpha byte goes into the top 8 bits, which
    // AlphaOf reads back.
    uint32_t alphaByte = static_cast<uint32_t>(Color_AlphaByte(static_cast<float>(alpha)));
    AppendRecord(&m_definition->tiles,
                 RoomTileRecord{int_math::TruncToInt32(x), int_math::TruncToInt32(y), background, left, top, width,
                                height, int_math::TruncToInt32(depth), id, xscale, yscale,
                                (colour & 0xFFFFFF) | alphaByte << 24});
    return id;
}

void CRoom::ClearInstanceDefs() {
    // Only the records go; live instances stay in the room.
    if (m_definition != nullptr) m_definition->instances.setLength(0);
}

void CRoom::ClearTileDefs() {
    if (m_definition != nullptr) m_definition->tiles.setLength(0);
    // Unlike instance records, clearing tile records also removes the room's live tiles.
    ClearTiles();
}

// ---- copying ----------------------------------------------------------------------------------

void CRoom::Assign(const CRoom* source, bool fromDefinition) {
    // Clear runs first, so a null source leaves a room of defaults; the name is never copied from
    // the source.
    Clear();
    if (source == nullptr) return;
    SetCaption(source->caption);
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    colour = source->colour;
    showColour = source->showColour;
    SetCode(source->creationCodeText);
    // The copy points at the source's creation code without owning it, so its destructor will not
    // delete it.
    if (m_ownsCode) delete m_creationCode;
    m_creationCode = source->m_creationCode;
    m_ownsCode = false;
    physicsWorldEnabled = source->physicsWorldEnabled;
    std::memcpy(physicsBounds, source->physicsBounds, sizeof physicsBounds);
    gravityX = source->gravityX;
    gravityY = source->gravityY;
    pixelToMetre = source->pixelToMetre;
    RoomPhysics_CopyWorld(this, source);
    for (int32_t i = 0; i < kRoomLayers; ++i) backgrounds[i] = source->backgrounds[i];
    viewsEnabled = source->viewsEnabled;
    for (int32_t i = 0; i < kRoomLayers; ++i) views[i] = source->views[i];
    // The copy gets definition records of its own: adding to or clearing
    // either room's records later must not change the other.
    FreeDefinition();
    // With no source definition this room ends up with none, and the tiles are then copied from
    // the source's live tiles.
    if (source->m_definition != nullptr) {
        m_definition = new RoomDefinition();
        m_ownsDefinition = true;
        CopyRecords(&m_definition->instances, source->m_definition->instances);
        CopyRecords(&m_definition->tiles, source->m_definition->tiles);
    }
    if (fromDefinition && m_definition != nullptr) {
        MakeInstancesFromDefinition();
        MakeTilesFromDefinition();
    } else {
        CopyTilesFrom(source);
    }
    // In both cases the source's live instances are copied as well, after the tiles.
    CopyInstancesFrom(source);
}

void CRoom::MakeInstancesFromDefinition() {
    for (int32_t i = 0; i < m_definition->instances.length; ++i) {
        const RoomInstanceRecord& def = m_definition->instances[i];
        auto* instance = new CInstance(static_cast<float>(def.x), static_cast<float>(def.y), def.id,
                                       def.objectIndex, true);
        instance->creationCode = def.creationCode;
        instance->SetImageXScale(def.xscale);
        instance->SetImageYScale(def.yscale);
        instance->image_blend = def.colour & 0xFFFFFF;
        instance->image_alpha = AlphaOf(def.colour);
        instance->SetImageAngle(def.rotation);
        // The physics fixture is made before the instance joins the room.
        instance->CreatePhysicsFixture(this);
        AddInstance(instance);
    }
}

void CRoom::MakeTilesFromDefinition() {
    for (int32_t i = 0; i < m_definition->tiles.length; ++i) {
        const RoomTileRecord& def = m_definition->tiles[i];
        RoomTile tile = {static_cast<float>(def.x), static_cast<float>(def.y), def.background, def.left, def.top,
                         def.width, def.height, static_cast<float>(def.depth), def.id, def.xscale, def.yscale,
                         def.colour & 0xFFFFFF, AlphaOf(def.colour), true};
        // AddTile draws a new id from the tile counter; saving and restoring the counter around it
        // keeps the counter unchanged while the tile keeps its definition id.
        int32_t last = Tile_GetLastId();
        AddTile(tile);
        // A tile of the definition keeps its own id.
        m_tiles[m_tileCount - 1].id = def.id;
        Tile_SetLastId(last);
    }
}

void CRoom::CopyTilesFrom(const CRoom* source) {
    for (int32_t i = 0; i < source->m_tileCount; ++i) {
        int32_t last = Tile_GetLastId();
        AddTile(source->m_tiles[i]);
        m_tiles[m_tileCount - 1].id = source->m_tiles[i].id;
        Tile_SetLastId(last);
    }
    // lastTileIndex is reset after copying, so it starts at -1.
    lastTileIndex = -1;
}

void CRoom::CopyInstancesFrom(const CRoom* source) {
    // Active copies are added with AddInstance; deactivated copies are appended directly and
    // registered in the instance table on their own, and the two lists pass a different flag to
    // Assign.
    for (CInstance* from = source->m_active.head; from != nullptr; from = from->next) {
        auto* copy = new CInstance(from->GetX(), from->GetY(), from->GetId(), from->GetObjectIndex(), false);
        copy->Assign(from, true);
        AddInstance(copy);
    }
    for (CInstance* from = source->m_deactivated.head; from != nullptr; from = from->next) {
        auto* copy = new CInstance(from->GetX(), from->GetY(), from->GetId(), from->GetObjectIndex(), false);
        copy->Assign(from, false);
        Append(&m_deactivated, copy);
        InstanceTable_Insert(copy);
    }
}

void CRoom::ScrollBackgrounds() {
    for (RoomBackground& background : backgrounds) {
        // Each call moves a background by its speed once, with no wrapping of x or y.
        background.x += background.hspeed;
        background.y += background.vspeed;
    }
}

// ---- the room-state record of saved games ------------------------------------------------------

void CRoom::SaveToStream(CStream* stream) {
    // The version comes first so that LoadFromStream can reject a record of another layout before
    // reading further.
    stream->WriteInteger(kRoomStateVersion);
    stream->WriteString(caption);
    stream->WriteInteger(width);
    stream->WriteInteger(height);
    stream->WriteInteger(speed);
    stream->WriteBoolean(persistent);
    stream->WriteInteger(static_cast<int32_t>(colour));
    stream->WriteBoolean(showColour);
    stream->WriteString(creationCodeText);
    // The layer count is written so the reader can accept any count, dropping the extra layers.
    stream->WriteInteger(kRoomLayers);
    for (const RoomBackground& b : backgrounds) {
        stream->WriteBoolean(b.visible);
        stream->WriteBoolean(b.foreground);
        stream->WriteInteger(b.index);
        stream->WriteReal(b.x);
        stream->WriteReal(b.y);
        stream->WriteBoolean(b.htiled);
        stream->WriteBoolean(b.vtiled);
        // Floats are written as reals; ReadF32 narrows them back in the same order.
        for (double v : {b.xscale, b.yscale, b.hspeed, b.vspeed}) stream->WriteReal(v);
        stream->WriteInteger(static_cast<int32_t>(b.blend));
        stream->WriteReal(b.alpha);
    }
    stream->WriteBoolean(viewsEnabled);
    stream->WriteInteger(kRoomLayers);
    for (const RoomView& v : views) {
        stream->WriteBoolean(v.visible);
        for (int32_t word : {v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport})
            stream->WriteInteger(word);
        stream->WriteReal(v.angle);
        for (int32_t word : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object}) stream->WriteInteger(word);
    }
    // The active list is written first, then the deactivated list, each as its count followed by
    // its instances.
    for (const InstanceList* list : {&m_active, &m_deactivated}) {
        stream->WriteInteger(list->count);
        for (CInstance* instance = list->head; instance != nullptr; instance = instance->next) instance->Save(stream);
    }
    stream->WriteInteger(m_tileCount);
    for (int32_t i = 0; i < m_tileCount; ++i) {
        const RoomTile& t = m_tiles[i];
        stream->WriteReal(t.x);
        stream->WriteReal(t.y);
        for (int32_t word : {t.background, t.left, t.top, t.width, t.height}) stream->WriteInteger(word);
        stream->WriteReal(t.depth);
        stream->WriteInteger(t.id);
        stream->WriteReal(t.xscale);
        stream->WriteReal(t.yscale);
        stream->WriteInteger(static_cast<int32_t>(t.blend));
        stream->WriteReal(t.alpha);
        stream->WriteBoolean(t.visible);
    }
}

namespace {

float ReadF32(CStream* stream) { return static_cast<float>(stream->ReadReal()); }

void ReadBackground(CStream* stream, RoomBackground* b) {
    b->visible = stream->ReadBoolean();
    b->foreground = stream->ReadBoolean();
    b->index = stream->ReadInteger();
    b->x = ReadF32(stream);
    b->y = ReadF32(stream);
    b->htiled = stream->ReadBoolean();
    b->vtiled = stream->ReadBoolean();
    for (float* v : {&b->xscale, &b->yscale, &b->hspeed, &b->vspeed}) *v = ReadF32(stream);
    b->blend = static_cast<uint32_t>(stream->ReadInteger());
    b->alpha = ReadF32(stream);
}

void ReadView(CStream* stream, RoomView* v) {
    v->visible = stream->ReadBoolean();
    for (int32_t* word : {&v->xview, &v->yview, &v->wview, &v->hview, &v->xport, &v->yport, &v->wport, &v->hport})
        *word = stream->ReadInteger();
    v->angle = ReadF32(stream);
    for (int32_t* word : {&v->hborder, &v->vborder, &v->hspeed, &v->vspeed, &v->object}) *word = stream->ReadInteger();
}

// A count of records the stream can hold at all: each record takes at least
// one byte, so a larger count is damage and reads as none.
int32_t ReadCount(CStream* stream) {
    int32_t count = stream->ReadInteger();
    // A count of 1000 with 200 bytes left, or any negative count, reads as 0.
    return count < 0 || count > stream->Remaining() ? 0 : count;
}

}  // namespace

bool CRoom::LoadFromStream(CStream* stream, bool joinObjectLists) {
    Clear();
    // On a version mismatch the room is left cleared and the call returns false.
    if (stream->ReadInteger() != kRoomStateVersion) return false;
    // ReadStringCopy returns an allocation; SetCaption stores its own copy, so this one is freed
    // straight away.
    char* text = stream->ReadStringCopy();
    SetCaption(text);
    MEM_FREE(text);
    width = stream->ReadInteger();
    height = stream->ReadInteger();
    speed = stream->ReadInteger();
    persistent = stream->ReadBoolean();
    colour = static_cast<uint32_t>(stream->ReadInteger());
    showColour = stream->ReadBoolean();
    text = stream->ReadStringCopy();
    SetCode(text);
    MEM_FREE(text);
    // The writer always writes 8 layers; records beyond them are read and dropped.
    int32_t count = ReadCount(stream);
    for (int32_t i = 0; i < count; ++i) {
        RoomBackground scratch;
        ReadBackground(stream, i < kRoomLayers ? &backgrounds[i] : &scratch);
    }
    viewsEnabled = stream->ReadBoolean();
    count = ReadCount(stream);
    for (int32_t i = 0; i < count; ++i) {
        RoomView scratch;
        ReadView(stream, i < kRoomLayers ? &views[i] : &scratch);
    }
    count = ReadCount(stream);
    for (int32_t i = 0; i < count; ++i) {
        auto* instance = new CInstance(0, 0, 0, 0, false);
        instance->Load(stream, joinObjectLists);
        // Active instances are placed by depth, while deactivated ones keep the order of the
        // stream.
        InsertByDepth(instance);
    }
    count = ReadCount(stream);
    for (int32_t i = 0; i < count; ++i) {
        auto* instance = new CInstance(0, 0, 0, 0, false);
        instance->Load(stream, joinObjectLists);
        Append(&m_deactivated, instance);
    }
    count = ReadCount(stream);
    // The tile array is sized exactly to the count, so the count and capacity are equal; a count
    // of 0 leaves no array.
    m_tiles = count > 0 ? static_cast<RoomTile*>(MEM_ALLOC(sizeof(RoomTile) * static_cast<size_t>(count))) : nullptr;
    m_tileCount = m_tileCapacity = count;
    for (int32_t i = 0; i < count; ++i) {
        RoomTile& t = m_tiles[i];
        t.x = ReadF32(stream);
        t.y = ReadF32(stream);
        for (int32_t* word : {&t.background, &t.left, &t.top, &t.width, &t.height}) *word = stream->ReadInteger();
        t.depth = ReadF32(stream);
        t.id = stream->ReadInteger();
        t.xscale = ReadF32(stream);
        t.yscale = ReadF32(stream);
        t.blend = static_cast<uint32_t>(stream->ReadInteger());
        t.alpha = ReadF32(stream);
        t.visible = stream->ReadBoolean();
    }
    return true;
}
