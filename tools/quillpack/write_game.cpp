#include "write_game.h"

#include <algorithm>
#include <cstdint>

#include "code_check.h"

namespace quillpack {

namespace {

// Header versions that change the layouts the loaders read.
constexpr int kVersionPhysics = 6;         // object and room physics words
constexpr int kVersionObjectFriction = 9;  // object friction, awake, kinematic
constexpr int kVersionWindow = 8;          // game name, window fields; room order at word 25
constexpr int kVersionCaption = 10;        // caption at word 25, room order at word 26
constexpr int kHeaderWordsBeforeOrder = 25;
constexpr int kOldHeaderWordsBeforeOrder = 9;
constexpr uint32_t kOptionLoadingImageWord = 26;
constexpr int kEventTypes = 12;
constexpr int kRoomLayers = 8;  // background layers and views per room
constexpr int kDefaultViewWidth = 640, kDefaultViewHeight = 480;
// The runtime never makes the drawing area narrower or lower than this.
constexpr int64_t kMinWindowSide = 8;

struct Context {
    const Project& project;
    CodeStore& code;
    StringPool& strings;
};

void Zeros(ChunkWriter& out, int words) {
    for (int i = 0; i < words; ++i) out.U32(0);
}

void Words(ChunkWriter& out, std::initializer_list<int32_t> words) {
    for (int32_t word : words) out.I32(word);
}

// A counted offset list of `count` entries, each written by write(i) right
// where its slot points.
template <typename WriteEntry>
void WriteList(ChunkWriter& out, size_t count, WriteEntry write) {
    size_t slots = out.List(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        out.SetLocal(slots + 4 * i, out.Here());
        write(i);
    }
}

// ---- GEN8 -------------------------------------------------------------------

void WriteRoomOrder(ChunkWriter& out, const Project& project) {
    out.U32(static_cast<uint32_t>(project.roomOrder.size()));
    for (int32_t room : project.roomOrder) out.I32(room);
}

// The window size a project without a "window" key gets: what the runtime
// gives its first room at room start, so that the game opens at the size it
// draws at: the extent of the visible view ports when the room has views,
// else the room's size.
void DefaultWindowSize(const Project& p, int32_t* width, int32_t* height) {
    *width = kDefaultViewWidth;
    *height = kDefaultViewHeight;
    const size_t at = p.roomOrder.empty() ? 0 : static_cast<size_t>(p.roomOrder[0]);
    if (at >= p.rooms.size()) return;
    const RoomDef& room = p.rooms[at];
    *width = room.width;
    *height = room.height;
    if (!room.viewsEnabled) return;
    bool any = false;
    int64_t right = kMinWindowSide, bottom = kMinWindowSide;
    for (const RoomViewDef& view : room.views) {
        if (!view.visible) continue;
        any = true;
        right = std::max(right, int64_t{view.xport} + view.wport);
        bottom = std::max(bottom, int64_t{view.yport} + view.hport);
    }
    if (!any) return;  // no view shows: the room's size
    *width = static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX));
    *height = static_cast<int32_t>(std::min<int64_t>(bottom, INT32_MAX));
}

void WriteHeader(WadWriter& wad, const Context& c) {
    const Project& p = c.project;
    ChunkWriter& out = wad.AddChunk("GEN8");
    out.U32(p.flags | static_cast<uint32_t>(p.headerVersion) << 8);
    out.String(c.strings, p.displayName);
    out.String(c.strings, p.config);
    out.I32(p.lastInstanceId);
    out.I32(p.lastTileId);
    out.I32(p.gameId);
    Zeros(out, 3);
    if (p.headerVersion < kVersionWindow) {
        // Old headers: the room order follows at word 9.
        static_assert(kOldHeaderWordsBeforeOrder == 9);
        WriteRoomOrder(out, p);
        return;
    }
    out.U32(0);  // word 9
    out.String(c.strings, p.name);
    Zeros(out, 4);
    int32_t width = 0, height = 0;
    DefaultWindowSize(p, &width, &height);
    out.I32(p.windowWidth > 0 ? p.windowWidth : width);
    out.I32(p.windowHeight > 0 ? p.windowHeight : height);
    out.U32(p.windowFlags);
    Zeros(out, kHeaderWordsBeforeOrder - 18);
    if (p.headerVersion == kVersionCaption) out.String(c.strings, p.caption.value_or(p.displayName));
    WriteRoomOrder(out, p);
}

// ---- OPTN -------------------------------------------------------------------

// The loading image's word stays 0 until the texture pages are laid out
// (WriteGame fills it in).
ChunkWriter& WriteOptions(WadWriter& wad, const Context& c) {
    ChunkWriter& out = wad.AddChunk("OPTN");
    for (uint32_t word = 0; word < kOptionWords; ++word)
        out.U32(word == kOptionLoadingImageWord ? 0 : c.project.options[word]);
    out.U32(static_cast<uint32_t>(c.project.constants.size()));
    for (const auto& [name, value] : c.project.constants) {
        out.String(c.strings, name);
        out.String(c.strings, value);
    }
    return out;
}

// ---- SCPT -------------------------------------------------------------------

void WriteScripts(WadWriter& wad, const Context& c) {
    ChunkWriter& out = wad.AddChunk("SCPT");
    WriteList(out, c.project.scripts.size(), [&](size_t i) {
        const ScriptDef& script = c.project.scripts[i];
        out.String(c.strings, script.name);
        c.code.WriteCodeWord(out, c.strings, script.code, "Script." + script.name);
    });
}

// ---- OBJT -------------------------------------------------------------------

void WriteObjectPhysics(ChunkWriter& out, const ObjectPhysics& physics, int version) {
    if (version < kVersionPhysics) return;
    out.Bool(physics.enabled);
    out.Bool(physics.sensor);
    out.I32(physics.shape);
    out.F32(physics.density);
    out.F32(physics.restitution);
    out.I32(physics.group);
    out.F32(physics.linearDamping);
    out.F32(physics.angularDamping);
    out.U32(static_cast<uint32_t>(physics.points.size()));
    if (version >= kVersionObjectFriction) {
        out.F32(physics.friction);
        out.Bool(physics.awake);
        out.Bool(physics.kinematic);
    }
    for (const auto& [x, y] : physics.points) {
        out.F32(x);
        out.F32(y);
    }
}

// An event entry: u32 sub-event, then its action list {u32 count, offsets};
// the one action record follows.
void WriteEvent(ChunkWriter& out, const Context& c, const ObjectDef& object, const EventDef& event) {
    out.I32(event.number);
    out.U32(1);
    size_t actionSlot = out.Placeholder();
    size_t record = out.Here();
    out.SetLocal(actionSlot, record);
    Zeros(out, kActionWords);
    std::string unit = EventUnitName(c.project, object, event);
    c.code.WriteActionCode(out, c.strings, record, event.code, unit);
}

void WriteEventLists(ChunkWriter& out, const Context& c, const ObjectDef& object) {
    out.U32(kEventTypes);
    size_t typeSlots = out.Here();
    Zeros(out, kEventTypes);
    for (int type = 0; type < kEventTypes; ++type) {
        out.SetLocal(typeSlots + 4 * static_cast<size_t>(type), out.Here());
        std::vector<const EventDef*> events;
        for (const EventDef& event : object.events)
            if (event.type == type) events.push_back(&event);
        WriteList(out, events.size(), [&](size_t i) { WriteEvent(out, c, object, *events[i]); });
    }
}

void WriteObjects(WadWriter& wad, const Context& c) {
    ChunkWriter& out = wad.AddChunk("OBJT");
    WriteList(out, c.project.objects.size(), [&](size_t i) {
        const ObjectDef& object = c.project.objects[i];
        out.String(c.strings, object.name);
        out.I32(object.sprite);
        out.Bool(object.visible);
        out.Bool(object.solid);
        out.I32(object.depth);
        out.Bool(object.persistent);
        out.I32(object.parent);
        out.I32(object.mask);
        WriteObjectPhysics(out, object.physics, c.project.headerVersion);
        WriteEventLists(out, c, object);
    });
}

// ---- ROOM -------------------------------------------------------------------

// The eight layers; those the project leaves out are the defaults.
void WriteBackgroundRecords(ChunkWriter& out, const RoomDef& room) {
    WriteList(out, kRoomLayers, [&](size_t i) {
        RoomBackgroundDef b = i < room.layers.size() ? room.layers[i] : RoomBackgroundDef();
        // visible, foreground, index, x, y, htiled, vtiled, hspeed, vspeed, stretch
        Words(out, {b.visible, b.foreground, b.background, b.x, b.y, b.htiled, b.vtiled, b.hspeed, b.vspeed,
                    b.stretch});
    });
}

void WriteViewRecords(ChunkWriter& out, const RoomDef& room) {
    WriteList(out, kRoomLayers, [&](size_t i) {
        RoomViewDef v = i < room.views.size() ? room.views[i] : RoomViewDef();
        // visible, xview, yview, wview, hview, xport, yport, wport, hport,
        // hborder, vborder, hspeed, vspeed, followed object
        Words(out, {v.visible, v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport, v.hborder,
                    v.vborder, v.hspeed, v.vspeed, v.object});
    });
}

void WriteTileRecords(ChunkWriter& out, const RoomDef& room) {
    WriteList(out, room.tiles.size(), [&](size_t i) {
        const RoomTileDef& t = room.tiles[i];
        Words(out, {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id});
        out.F32(t.xscale);
        out.F32(t.yscale);
        out.U32(t.colour);
    });
}

void WriteInstanceRecords(ChunkWriter& out, const Context& c, const RoomDef& room) {
    WriteList(out, room.instances.size(), [&](size_t i) {
        const InstanceDef& instance = room.instances[i];
        out.I32(instance.x);
        out.I32(instance.y);
        out.I32(instance.object);
        out.I32(instance.id);
        // Named as the runtime names it: the room and the record's index.
        c.code.WriteCodeWord(out, c.strings, instance.code, "Instance." + room.name + "." + std::to_string(i));
        out.F32(instance.xscale);
        out.F32(instance.yscale);
        out.U32(instance.colour);
        out.F32(instance.rotation);
    });
}

void WriteRoom(ChunkWriter& out, const Context& c, const RoomDef& room) {
    out.String(c.strings, room.name);
    out.String(c.strings, room.caption);
    out.I32(room.width);
    out.I32(room.height);
    out.I32(room.speed);
    out.Bool(room.persistent);
    out.U32(room.colour);
    out.Bool(room.showColour);
    c.code.WriteCodeWord(out, c.strings, room.code, "Room." + room.name);
    out.Bool(room.viewsEnabled);
    size_t lists = out.Here();
    Zeros(out, 4);  // backgrounds, views, instances, tiles
    if (c.project.headerVersion >= kVersionPhysics) {
        out.Bool(room.physics);
        Zeros(out, 4);
        out.F32(room.gravityX);
        out.F32(room.gravityY);
        out.F32(room.pixelToMetre);
    }
    out.SetLocal(lists, out.Here());
    WriteBackgroundRecords(out, room);
    out.SetLocal(lists + 4, out.Here());
    WriteViewRecords(out, room);
    out.SetLocal(lists + 8, out.Here());
    WriteInstanceRecords(out, c, room);
    out.SetLocal(lists + 12, out.Here());
    WriteTileRecords(out, room);
}

void WriteRooms(WadWriter& wad, const Context& c) {
    ChunkWriter& out = wad.AddChunk("ROOM");
    WriteList(out, c.project.rooms.size(), [&](size_t i) { WriteRoom(out, c, c.project.rooms[i]); });
}

}  // namespace

bool WriteGame(const Project& project, CodeStore& code, std::vector<uint8_t>* file, std::string* error) {
    WadWriter wad;
    Context c{project, code, wad.Strings()};
    WriteHeader(wad, c);
    ChunkWriter& options = WriteOptions(wad, c);
    WriteExtensions(wad, project.extensions);
    WriteSoundChunks(wad, project.sounds);
    // The loading image goes onto the pages after the fonts' sheets.
    std::vector<const Image*> extras = FontSheets(project.fonts);
    const bool loadingImage = !project.loadingImageFile.empty();
    if (loadingImage) extras.push_back(&project.loadingImage);
    PlacedEntries sheets;
    if (!WriteTextureChunks(wad, project.sprites, project.backgrounds, extras, &sheets, error)) return false;
    if (loadingImage) {
        options.SetOther(4 * kOptionLoadingImageWord, *sheets.chunk, sheets.positions.back());
        sheets.positions.pop_back();
    }
    WriteFontChunk(wad, project.fonts, sheets);
    WritePaths(wad, project.paths);
    WriteScripts(wad, c);
    WriteTimelines(wad, code, project.timelines);
    WriteTriggers(wad, code, project.triggers);
    WriteObjects(wad, c);
    WriteRooms(wad, c);
    if (!code.AddChunks(wad, error)) return false;
    if (!wad.Finish(file)) {
        *error = "the game data file would pass 4 GB";
        return false;
    }
    return true;
}

}  // namespace quillpack
