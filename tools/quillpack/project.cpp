/*
 * Turns a parsed JSON project description into a Project, checking every field and sending each
 * problem to Diagnostics with its JSON path, while reading carries on so one pass reports
 * everything. ReadProject reads the header and options first, then builds name-to-index tables
 * (Names) so later references by name to objects, rooms, sprites, backgrounds and triggers become
 * array indices; a failed lookup becomes -1. Scripts, objects and rooms are read next; while rooms
 * are read, two flag vectors record, in storage order, which instances and tiles carried an
 * explicit id. Missing ids are assigned after all rooms, and the room order, timelines, paths and
 * triggers come last.
 */
#include "project.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

namespace quillpack {

namespace {

constexpr int64_t kInt32Min = INT32_MIN;
constexpr int64_t kInt32Max = INT32_MAX;
constexpr int kMaxSubEvent = 255;      // every event kind but collisions numbers below 256
constexpr int kMaxHeaderVersion = 255; // the version is one byte of the header
// Explicit instance ids must be above this value, so the smallest accepted id is 100001.
constexpr int kFirstInstanceId = 100000;

// The position of a name is its event type number, so "collision" is 4 and "trigger" is 11,
// matching kCollisionEvent and kTriggerEvent below.
const char* const kEventTypeNames[] = {"create",   "destroy", "alarm", "step",     "collision",  "keyboard",
                                       "mouse",    "other",   "draw",  "keypress", "keyrelease", "trigger"};
// Must equal the length of kEventTypeNames; ReadEventType searches and range-checks with it.
constexpr int kEventTypeCount = 12;
constexpr int kCollisionEvent = 4;
constexpr int kTriggerEvent = 11;

// One map per resource kind from name to position in its JSON array, built by CollectNames before
// any reference to that kind is read.
struct Names {
    std::map<std::string, int> objects, rooms, sprites, backgrounds, triggers;
};

// Looks a resource up by name; an unknown one is reported.
int32_t Resolve(const std::map<std::string, int>& table, const std::string& name, const char* kind,
                const std::string& path, Diagnostics& diag) {
    auto found = table.find(name);
    if (found != table.end()) return found->second;
    // The -1 lets the caller store something and keep reading; the error already records the
    // failure.
    diag.Error(path, std::string("no ") + kind + " named \"" + name + "\"");
    return -1;
}

// A reference to another object by name, or null for none.
void ReadObjectRef(json_object* object, const char* key, const std::string& path, const Names& names,
                   int32_t* out, Diagnostics& diag) {
    // *out is written only when a name was read, so an absent or null key leaves the field's
    // default (such as parent -1) in place.
    std::optional<std::string> name;
    ReadOptionalString(object, key, path, &name, diag);
    if (name) *out = Resolve(names.objects, *name, "object", PathKey(path, key), diag);
}

// A sprite or background by name, or by index; null for none.
void ReadImageRef(json_object* object, const char* key, const std::string& path,
                  const std::map<std::string, int>& table, const char* kind, int32_t* out, Diagnostics& diag) {
    // A string is looked up by name; anything else goes to ReadInt32 with the range -1..INT32_MAX,
    // where -1 means none. For example "sprite": 3 stores 3, while "sprite": "player" stores the
    // index CollectNames gave "player".
    json_object* value = Member(object, key);
    if (json_object_is_type(value, json_type_string))
        *out = Resolve(table, json_object_get_string(value), kind, PathKey(path, key), diag);
    else
        ReadInt32(object, key, path, -1, kInt32Max, out, diag);
}

void ReadSpriteRef(json_object* object, const char* key, const std::string& path, const Names& names, int32_t* out,
                   Diagnostics& diag) {
    ReadImageRef(object, key, path, names.sprites, "sprite", out, diag);
}

void ReadBackgroundRef(json_object* object, const char* key, const std::string& path, const Names& names,
                       int32_t* out, Diagnostics& diag) {
    ReadImageRef(object, key, path, names.backgrounds, "background", out, diag);
}

// Collects the names of an array of named resources; duplicates are reported.
std::map<std::string, int> CollectNames(json_object* array, const std::string& path, Diagnostics& diag) {
    // Each name maps to its position i in the array, counting skipped non-object or unnamed items,
    // so indices always match array positions.
    std::map<std::string, int> names;
    // An empty map makes every later lookup of this kind fail with an error of its own.
    if (!json_object_is_type(array, json_type_array)) return names;  // reported where the array is read
    for (size_t i = 0; i < json_object_array_length(array); ++i) {
        json_object* item = json_object_array_get_idx(array, i);
        std::string name;
        if (!json_object_is_type(item, json_type_object)) continue;
        json_object* value = Member(item, "name");
        if (!json_object_is_type(value, json_type_string)) continue;
        name = json_object_get_string(value);
        // emplace keeps the first index on a clash: for names a, b, a the map holds a→0 and b→1,
        // and the error points at [2].name.
        if (!names.emplace(name, static_cast<int>(i)).second)
            diag.Error(PathKey(PathIndex(path, i), "name"), "the name \"" + name + "\" is used twice");
    }
    return names;
}

// A missing name is reported here; the empty-name check runs only when the key exists, so one
// problem gives one error.
void RequireName(json_object* item, const std::string& path, std::string* name, Diagnostics& diag) {
    if (Member(item, "name") == nullptr) diag.Error(PathKey(path, "name"), "missing");
    ReadString(item, "name", path, name, diag);
    if (Member(item, "name") != nullptr && name->empty()) diag.Error(PathKey(path, "name"), "may not be empty");
}

// ---- scripts ----------------------------------------------------------------

ScriptDef ReadScript(json_object* item, const std::string& path, Diagnostics& diag) {
    ScriptDef script;
    if (!ExpectObject(item, path, diag)) return script;
    CheckKeys(item, path, {"name", "code"}, diag);
    RequireName(item, path, &script.name, diag);
    // Scripts may leave out code; the optional then stays empty.
    ReadOptionalString(item, "code", path, &script.code, diag);
    return script;
}

// ---- events -------------------------------------------------------------------

int ReadEventType(json_object* item, const std::string& path, Diagnostics& diag) {
    // Accepts either an event name or a whole number 0..11; every failure returns -1, which makes
    // ReadEvents drop the event.
    json_object* value = Member(item, "type");
    std::string where = PathKey(path, "type");
    if (value == nullptr) {
        diag.Error(where, "missing");
        return -1;
    }
    if (json_object_is_type(value, json_type_string)) {
        const char* name = json_object_get_string(value);
        // Linear search over the names; "keypress", for example, returns 9.
        for (int i = 0; i < kEventTypeCount; ++i)
            if (strcmp(name, kEventTypeNames[i]) == 0) return i;
        diag.Error(where, std::string("unknown event type \"") + name + "\"");
        return -1;
    }
    // Starts at -1 so that, if ReadInt does not write it, the event is still dropped as untyped.
    int64_t type = -1;
    ReadInt(item, "type", path, 0, kEventTypeCount - 1, &type, diag);
    return static_cast<int>(type);
}

// Needs the object and trigger name tables, because collision and trigger events are numbered by
// the resource they name.
EventDef ReadEvent(json_object* item, const std::string& path, const Names& names, Diagnostics& diag) {
    EventDef event;
    if (!ExpectObject(item, path, diag)) return event;
    CheckKeys(item, path, {"type", "number", "with", "code"}, diag);
    event.type = ReadEventType(item, path, diag);
    int64_t number = 0;
    // Collision and trigger events are numbered by a resource: the other
    // object, or the trigger.  Either is named with "with" (or given by index).
    const bool collision = event.type == kCollisionEvent;
    const bool byResource = collision || event.type == kTriggerEvent;
    // Ordinary sub-events are limited to 0..255; collision and trigger numbers are resource
    // indices and may go up to INT32_MAX.
    ReadInt(item, "number", path, 0, byResource ? kInt32Max : kMaxSubEvent, &number, diag);
    event.number = static_cast<int>(number);
    // A name in "with" overrides any "number"; on other event types it is reported and ignored.
    if (Member(item, "with") != nullptr) {
        if (!byResource)
            diag.Error(PathKey(path, "with"),
                       "only collision events (an object) and trigger events (a trigger) name another resource");
        std::optional<std::string> name;
        ReadOptionalString(item, "with", path, &name, diag);
        if (name && byResource)
            event.number = collision ? Resolve(names.objects, *name, "object", PathKey(path, "with"), diag)
                                     : Resolve(names.triggers, *name, "trigger", PathKey(path, "with"), diag);
    } else if (collision && Member(item, "number") == nullptr) {
        diag.Error(PathKey(path, "with"), "a collision event names the other object");
    }
    // Code is required for every event; its absence is reported here before ReadString runs.
    if (Member(item, "code") == nullptr) diag.Error(PathKey(path, "code"), "missing");
    ReadString(item, "code", path, &event.code, diag);
    return event;
}

void ReadEvents(json_object* item, const std::string& path, const Names& names, ObjectDef* object,
                Diagnostics& diag) {
    // Pairs of (type, number) already read for this object; two "step" events both with number 0
    // report the second.
    std::set<std::pair<int, int>> seen;
    ForEachElement(item, "events", path, diag, [&](json_object* element, const std::string& where) {
        EventDef event = ReadEvent(element, where, names, diag);
        if (event.type < 0) return;
        // A duplicate is reported but still stored, so later reading sees every event that had a
        // valid type.
        if (!seen.emplace(event.type, event.number).second) diag.Error(where, "this event is defined twice");
        object->events.push_back(event);
    });
}

// ---- objects ------------------------------------------------------------------

void ReadPoints(json_object* item, const std::string& path, ObjectPhysics* physics, Diagnostics& diag) {
    // Each point must be a two-element array of numbers, integer or floating; any other entry is
    // reported at its index and skipped, so skipped points shift the rest down.
    json_object* points = ReadArray(item, "points", path, diag);
    if (points == nullptr) return;
    std::string base = PathKey(path, "points");
    for (size_t i = 0; i < json_object_array_length(points); ++i) {
        json_object* point = json_object_array_get_idx(points, i);
        bool pair = json_object_is_type(point, json_type_array) && json_object_array_length(point) == 2;
        for (size_t k = 0; pair && k < 2; ++k) {
            json_object* c = json_object_array_get_idx(point, k);
            pair = json_object_is_type(c, json_type_int) || json_object_is_type(c, json_type_double);
        }
        if (!pair) {
            diag.Error(PathIndex(base, i), "expected a pair of numbers [x, y]");
            continue;
        }
        // json_object_get_double also converts integer members, so [3, 4.5] becomes (3.0f, 4.5f).
        physics->points.emplace_back(static_cast<float>(json_object_get_double(json_object_array_get_idx(point, 0))),
                                     static_cast<float>(json_object_get_double(json_object_array_get_idx(point, 1))));
    }
}

// Without a "physics" object every field keeps the ObjectPhysics defaults; points are appended to
// whatever the struct already holds.
void ReadObjectPhysics(json_object* item, const std::string& path, ObjectPhysics* physics, Diagnostics& diag) {
    std::string where;
    json_object* value = ReadSubObject(item, "physics", path, &where, diag);
    if (value == nullptr) return;
    CheckKeys(value, where,
              {"enabled", "sensor", "shape", "density", "restitution", "group", "linear_damping", "angular_damping",
               "friction", "awake", "kinematic", "points"},
              diag);
    ReadBool(value, "enabled", where, &physics->enabled, diag);
    ReadBool(value, "sensor", where, &physics->sensor, diag);
    ReadBool(value, "awake", where, &physics->awake, diag);
    ReadBool(value, "kinematic", where, &physics->kinematic, diag);
    // Shape is limited to 0..2.
    ReadInt32(value, "shape", where, 0, 2, &physics->shape, diag);
    ReadInt32(value, "group", where, kInt32Min, kInt32Max, &physics->group, diag);
    ReadFloat(value, "density", where, &physics->density, diag);
    ReadFloat(value, "restitution", where, &physics->restitution, diag);
    ReadFloat(value, "linear_damping", where, &physics->linearDamping, diag);
    ReadFloat(value, "angular_damping", where, &physics->angularDamping, diag);
    ReadFloat(value, "friction", where, &physics->friction, diag);
    ReadPoints(value, where, physics, diag);
}

// "sprite" and "mask" both resolve against the sprite table; "parent" resolves against the
// objects, including objects later in the array, since all names were collected beforehand.
ObjectDef ReadObject(json_object* item, const std::string& path, const Names& names, Diagnostics& diag) {
    ObjectDef object;
    if (!ExpectObject(item, path, diag)) return object;
    CheckKeys(item, path,
              {"name", "sprite", "mask", "depth", "parent", "persistent", "visible", "solid", "physics", "events"},
              diag);
    RequireName(item, path, &object.name, diag);
    ReadSpriteRef(item, "sprite", path, names, &object.sprite, diag);
    ReadSpriteRef(item, "mask", path, names, &object.mask, diag);
    ReadInt32(item, "depth", path, kInt32Min, kInt32Max, &object.depth, diag);
    ReadObjectRef(item, "parent", path, names, &object.parent, diag);
    ReadBool(item, "persistent", path, &object.persistent, diag);
    ReadBool(item, "visible", path, &object.visible, diag);
    ReadBool(item, "solid", path, &object.solid, diag);
    ReadObjectPhysics(item, path, &object.physics, diag);
    // Events come last because their collision references need the object name table passed in
    // names.
    ReadEvents(item, path, names, &object, diag);
    return object;
}

// ---- rooms --------------------------------------------------------------------

void ReadColour(json_object* item, const char* key, const std::string& path, uint32_t* out, Diagnostics& diag) {
    // The 64-bit temporary starts at the current value, so the default survives if ReadInt does
    // not write it; 0..UINT32_MAX fits the uint32_t cast exactly.
    int64_t colour = *out;
    ReadInt(item, key, path, 0, UINT32_MAX, &colour, diag);
    *out = static_cast<uint32_t>(colour);
}

InstanceDef ReadInstance(json_object* item, const std::string& path, const Names& names, bool* hasId,
                         Diagnostics& diag) {
    InstanceDef instance;
    if (!ExpectObject(item, path, diag)) return instance;
    CheckKeys(item, path, {"object", "x", "y", "id", "code", "xscale", "yscale", "colour", "rotation"}, diag);
    // The object reference is required for instances, unlike the optional references elsewhere;
    // its absence is reported here.
    if (Member(item, "object") == nullptr) diag.Error(PathKey(path, "object"), "missing");
    ReadObjectRef(item, "object", path, names, &instance.object, diag);
    ReadInt32(item, "x", path, kInt32Min, kInt32Max, &instance.x, diag);
    ReadInt32(item, "y", path, kInt32Min, kInt32Max, &instance.y, diag);
    // Explicit instance ids start at 100001; AssignInstanceIds numbers the instances that give
    // none.
    ReadInt32(item, "id", path, kFirstInstanceId + 1, kInt32Max, &instance.id, diag);
    *hasId = Member(item, "id") != nullptr;
    ReadOptionalString(item, "code", path, &instance.code, diag);
    ReadFloat(item, "xscale", path, &instance.xscale, diag);
    ReadFloat(item, "yscale", path, &instance.yscale, diag);
    ReadFloat(item, "rotation", path, &instance.rotation, diag);
    ReadColour(item, "colour", path, &instance.colour, diag);
    return instance;
}

// Limit used by ReadRoomArray for the backgrounds and views arrays.
constexpr size_t kRoomLayers = 8;  // background layers and views per room

RoomBackgroundDef ReadRoomBackground(json_object* item, const std::string& path, const Names& names,
                                     Diagnostics& diag) {
    RoomBackgroundDef b;
    if (!ExpectObject(item, path, diag)) return b;
    CheckKeys(item, path,
              {"visible", "foreground", "background", "x", "y", "htiled", "vtiled", "hspeed", "vspeed", "stretch"},
              diag);
    // Each pair deduces to (const char*, member pointer), letting one loop read the five boolean
    // fields by key.
    for (auto [key, flag] : {std::pair{"visible", &b.visible}, {"foreground", &b.foreground}, {"htiled", &b.htiled},
                             {"vtiled", &b.vtiled}, {"stretch", &b.stretch}})
        ReadBool(item, key, path, flag, diag);
    ReadBackgroundRef(item, "background", path, names, &b.background, diag);
    // Same pattern for the four integer fields, all accepting the full int32 range.
    for (auto [key, word] : {std::pair{"x", &b.x}, {"y", &b.y}, {"hspeed", &b.hspeed}, {"vspeed", &b.vspeed}})
        ReadInt32(item, key, path, kInt32Min, kInt32Max, word, diag);
    return b;
}

RoomViewDef ReadView(json_object* item, const std::string& path, const Names& names, Diagnostics& diag) {
    RoomViewDef v;
    if (!ExpectObject(item, path, diag)) return v;
    CheckKeys(item, path,
              {"visible", "xview", "yview", "wview", "hview", "xport", "yport", "wport", "hport", "hborder",
               "vborder", "hspeed", "vspeed", "object"},
              diag);
    ReadBool(item, "visible", path, &v.visible, diag);
    // Twelve integer view fields read in one loop; the followed object is read separately because
    // it is a name reference.
    for (auto [key, word] : {std::pair{"xview", &v.xview}, {"yview", &v.yview}, {"wview", &v.wview},
                             {"hview", &v.hview}, {"xport", &v.xport}, {"yport", &v.yport}, {"wport", &v.wport},
                             {"hport", &v.hport}, {"hborder", &v.hborder}, {"vborder", &v.vborder},
                             {"hspeed", &v.hspeed}, {"vspeed", &v.vspeed}})
        ReadInt32(item, key, path, kInt32Min, kInt32Max, word, diag);
    ReadObjectRef(item, "object", path, names, &v.object, diag);
    return v;
}

RoomTileDef ReadTile(json_object* item, const std::string& path, const Names& names, bool* hasId,
                     Diagnostics& diag) {
    RoomTileDef t;
    if (!ExpectObject(item, path, diag)) return t;
    CheckKeys(item, path,
              {"background", "x", "y", "left", "top", "width", "height", "depth", "id", "xscale", "yscale",
               "colour"},
              diag);
    ReadBackgroundRef(item, "background", path, names, &t.background, diag);
    for (auto [key, word] : {std::pair{"x", &t.x}, {"y", &t.y}, {"left", &t.left}, {"top", &t.top},
                             {"width", &t.width}, {"height", &t.height}, {"depth", &t.depth}})
        ReadInt32(item, key, path, kInt32Min, kInt32Max, word, diag);
    // Tile ids only need to be non-negative, unlike instance ids.
    ReadInt32(item, "id", path, 0, kInt32Max, &t.id, diag);
    *hasId = Member(item, "id") != nullptr;
    ReadFloat(item, "xscale", path, &t.xscale, diag);
    ReadFloat(item, "yscale", path, &t.yscale, diag);
    ReadColour(item, "colour", path, &t.colour, diag);
    return t;
}

// An array of at most `limit` records read by `read`.
template <typename Def, typename Reader>
void ReadRoomArray(json_object* item, const char* key, const std::string& path, size_t limit, std::vector<Def>* out,
                   Diagnostics& diag, Reader read) {
    // Entries past `limit` are reported once and ignored; ten views, for example, give one error
    // and only the first eight are read.
    json_object* array = ReadArray(item, key, path, diag);
    std::string base = PathKey(path, key);
    // A missing or unreadable array counts as zero entries, so nothing is appended.
    size_t count = array != nullptr ? json_object_array_length(array) : 0;
    if (count > limit) diag.Error(base, "at most " + std::to_string(limit) + " entries");
    for (size_t i = 0; i < count && i < limit; ++i)
        out->push_back(read(json_object_array_get_idx(array, i), PathIndex(base, i)));
}

// The room's physics flag and gravity come from a nested object; without it the RoomDef defaults
// stay.
void ReadRoomPhysics(json_object* item, const std::string& path, RoomDef* room, Diagnostics& diag) {
    std::string where;
    json_object* value = ReadSubObject(item, "physics", path, &where, diag);
    if (value == nullptr) return;
    CheckKeys(value, where, {"enabled", "gravity_x", "gravity_y", "pixel_to_metre"}, diag);
    ReadBool(value, "enabled", where, &room->physics, diag);
    ReadFloat(value, "gravity_x", where, &room->gravityX, diag);
    ReadFloat(value, "gravity_y", where, &room->gravityY, diag);
    ReadFloat(value, "pixel_to_metre", where, &room->pixelToMetre, diag);
}

// idGiven and tileIdGiven are shared across all rooms: one entry is appended for each instance and
// each tile stored, keeping them parallel to the rooms' lists flattened in order.
RoomDef ReadRoom(json_object* item, const std::string& path, const Names& names, std::vector<bool>* idGiven,
                 std::vector<bool>* tileIdGiven, Diagnostics& diag) {
    RoomDef room;
    if (!ExpectObject(item, path, diag)) return room;
    CheckKeys(item, path,
              {"name", "caption", "width", "height", "speed", "persistent", "colour", "show_colour", "code",
               "views_enabled", "physics", "instances", "backgrounds", "views", "tiles"},
              diag);
    RequireName(item, path, &room.name, diag);
    ReadString(item, "caption", path, &room.caption, diag);
    // Width, height and speed must be at least 1 when given.
    ReadInt32(item, "width", path, 1, kInt32Max, &room.width, diag);
    ReadInt32(item, "height", path, 1, kInt32Max, &room.height, diag);
    ReadInt32(item, "speed", path, 1, kInt32Max, &room.speed, diag);
    ReadBool(item, "persistent", path, &room.persistent, diag);
    ReadColour(item, "colour", path, &room.colour, diag);
    ReadBool(item, "show_colour", path, &room.showColour, diag);
    ReadOptionalString(item, "code", path, &room.code, diag);
    ReadBool(item, "views_enabled", path, &room.viewsEnabled, diag);
    ReadRoomPhysics(item, path, &room, diag);
    ForEachElement(item, "instances", path, diag, [&](json_object* element, const std::string& where) {
        bool hasId = false;
        room.instances.push_back(ReadInstance(element, where, names, &hasId, diag));
        // Pushed right after the instance so the flag vector and the flattened instance lists stay
        // the same length.
        idGiven->push_back(hasId);
    });
    ReadRoomArray(item, "backgrounds", path, kRoomLayers, &room.layers, diag,
                  [&](json_object* entry, const std::string& where) {
                      return ReadRoomBackground(entry, where, names, diag);
                  });
    ReadRoomArray(item, "views", path, kRoomLayers, &room.views, diag, [&](json_object* entry, const std::string& where) {
        return ReadView(entry, where, names, diag);
    });
    // SIZE_MAX removes the limit, so a room may hold any number of tiles.
    ReadRoomArray(item, "tiles", path, SIZE_MAX, &room.tiles, diag, [&](json_object* entry, const std::string& where) {
        bool hasId = false;
        RoomTileDef tile = ReadTile(entry, where, names, &hasId, diag);
        // Pushed inside the reader so only tiles that are actually stored get a flag.
        tileIdGiven->push_back(hasId);
        return tile;
    });
    return room;
}

// Tiles without an id take the ids after the largest one in use; the
// header's last tile id is then the largest of all.
void AssignTileIds(Project* project, const std::vector<bool>& idGiven) {
    // First pass starts from the header's last tile id and raises it to the largest given id;
    // second pass numbers the rest after it. With lastTileId 10000000 and given ids 10000005, two
    // unnumbered tiles get 10000006 and 10000007, and lastTileId becomes 10000007.
    int32_t last = project->lastTileId;
    size_t k = 0;
    for (const RoomDef& room : project->rooms)
        for (const RoomTileDef& tile : room.tiles)
            if (idGiven[k++]) last = std::max(last, tile.id);
    k = 0;
    for (RoomDef& room : project->rooms)
        for (RoomTileDef& tile : room.tiles)
            if (!idGiven[k++]) tile.id = ++last;
    project->lastTileId = last;
}

// Instances without an id take the next ids after the largest one in use;
// the header's last instance id is then the largest of all.
void AssignInstanceIds(Project* project, const std::vector<bool>& idGiven, Diagnostics& diag) {
    // Ids already seen among the explicit ones, to report a repeat anywhere in the project.
    std::set<int32_t> used;
    int32_t last = project->lastInstanceId;
    size_t k = 0;
    for (size_t r = 0; r < project->rooms.size(); ++r) {
        const std::vector<InstanceDef>& instances = project->rooms[r].instances;
        // k advances for every instance, skipped or not, so it stays in step with the flag vector.
        for (size_t i = 0; i < instances.size(); ++i, ++k) {
            if (!idGiven[k]) continue;
            if (!used.insert(instances[i].id).second)
                diag.Error(PathKey(PathIndex(PathKey(PathIndex("$.rooms", r), "instances"), i), "id"),
                           "the instance id " + std::to_string(instances[i].id) + " is used twice");
            last = std::max(last, instances[i].id);
        }
    }
    k = 0;
    for (RoomDef& room : project->rooms)
        for (InstanceDef& instance : room.instances)
            if (!idGiven[k++]) instance.id = ++last;
    project->lastInstanceId = last;
}

// ---- header and options ------------------------------------------------------------

void ReadWindow(json_object* root, Project* project, Diagnostics& diag) {
    std::string where;
    // The window block is optional; without it the sizes stay 0.
    json_object* value = ReadSubObject(root, "window", "$", &where, diag);
    if (value == nullptr) return;
    CheckKeys(value, where, {"width", "height", "flags"}, diag);
    ReadInt32(value, "width", where, 1, kInt32Max, &project->windowWidth, diag);
    ReadInt32(value, "height", where, 1, kInt32Max, &project->windowHeight, diag);
    int64_t flags = 0;
    // Read through an int64 so the full uint32 range is accepted before narrowing.
    ReadInt(value, "flags", where, 0, UINT32_MAX, &flags, diag);
    project->windowFlags = static_cast<uint32_t>(flags);
}

void ReadConstants(json_object* options, const std::string& path, Project* project, Diagnostics& diag) {
    std::string where;
    json_object* value = ReadSubObject(options, "constants", path, &where, diag);
    if (value == nullptr) return;
    // Every member must be a string; constants are appended in the object's iteration order.
    json_object_object_foreach(value, key, text) {
        if (!json_object_is_type(text, json_type_string)) {
            diag.Error(PathKey(where, key), "expected the constant's value as a string");
            continue;
        }
        project->constants.emplace_back(key, json_object_get_string(text));
    }
}

void ReadOptions(json_object* root, Project* project, Diagnostics& diag) {
    // Every listed option word starts at its fallback before the JSON is read; words without an
    // entry keep the zero the array starts with.
    for (const OptionName& option : OptionNames()) project->options[option.word] = option.fallback;
    json_object* options = Member(root, "options");
    if (options == nullptr) return;
    std::string path = "$.options";
    if (!ExpectObject(options, path, diag)) return;
    json_object_object_foreach(options, key, value) {
        (void)value;
        // "constants" is not an option word; ReadConstants reads it after the loop.
        if (strcmp(key, "constants") == 0) continue;
        const OptionName* found = nullptr;
        // Linear search by name over the option table.
        for (const OptionName& option : OptionNames())
            if (strcmp(option.name, key) == 0) found = &option;
        if (found == nullptr) {
            diag.Error(PathKey(path, key), "unknown key");
            continue;
        }
        // Flag options take a boolean and store 1 or 0, so "show_cursor": false sets word 4 to 0;
        // the others take a whole number 0..UINT32_MAX.
        if (found->flag) {
            bool flag = false;
            ReadBool(options, key, path, &flag, diag);
            project->options[found->word] = flag ? 1 : 0;
        } else {
            int64_t number = 0;
            ReadInt(options, key, path, 0, UINT32_MAX, &number, diag);
            project->options[found->word] = static_cast<uint32_t>(number);
        }
    }
    ReadConstants(options, path, project, diag);
}

void ReadHeader(json_object* root, Project* project, Diagnostics& diag) {
    // The name is required; its absence is reported here.
    if (Member(root, "name") == nullptr) diag.Error("$.name", "missing");
    ReadString(root, "name", "$", &project->name, diag);
    // Copied before display_name is read, so a missing display_name leaves the project name in its
    // place.
    project->displayName = project->name;
    ReadString(root, "display_name", "$", &project->displayName, diag);
    ReadString(root, "config", "$", &project->config, diag);
    ReadOptionalString(root, "caption", "$", &project->caption, diag);
    // Read through an int32 seeded with the current flags, limited to 0..255 so the uint8_t
    // narrowing below loses nothing.
    int32_t flags = project->flags;
    // Limited to 1..255 because the version occupies one byte.
    ReadInt32(root, "header_version", "$", 1, kMaxHeaderVersion, &project->headerVersion, diag);
    ReadInt32(root, "flags", "$", 0, 255, &flags, diag);
    project->flags = static_cast<uint8_t>(flags);
    ReadInt32(root, "game_id", "$", kInt32Min, kInt32Max, &project->gameId, diag);
    ReadInt32(root, "last_instance_id", "$", 0, kInt32Max, &project->lastInstanceId, diag);
    ReadInt32(root, "last_tile_id", "$", 0, kInt32Max, &project->lastTileId, diag);
    ReadBool(root, "precompile", "$", &project->precompile, diag);
    ReadBool(root, "check_code", "$", &project->checkCode, diag);
    ReadString(root, "loading_image", "$", &project->loadingImageFile, diag);
    ReadWindow(root, project, diag);
}

// Must run after the rooms are read, since the default order depends on how many there are.
void ReadRoomOrder(json_object* root, const Names& names, Project* project, Diagnostics& diag) {
    json_object* order = ReadArray(root, "room_order", "$", diag);
    // Without a room_order array the rooms play in array order: three rooms give 0, 1, 2.
    if (order == nullptr) {
        for (size_t i = 0; i < project->rooms.size(); ++i) project->roomOrder.push_back(static_cast<int32_t>(i));
        return;
    }
    for (size_t i = 0; i < json_object_array_length(order); ++i) {
        json_object* item = json_object_array_get_idx(order, i);
        std::string where = PathIndex("$.room_order", i);
        if (!json_object_is_type(item, json_type_string)) {
            diag.Error(where, "expected a room name");
            continue;
        }
        // Unknown names are reported and stored as -1; non-string entries are skipped entirely.
        project->roomOrder.push_back(Resolve(names.rooms, json_object_get_string(item), "room", where, diag));
    }
}

// Appends one record per element of the top-level array under `key`, paths rooted at "$".
template <typename Def, typename Reader>
void ReadList(json_object* root, const char* key, std::vector<Def>* out, Diagnostics& diag, Reader read) {
    ForEachElement(root, key, "$", diag,
                   [&](json_object* element, const std::string& where) { out->push_back(read(element, where)); });
}

}  // namespace

// Each entry is {name, option word, flag, fallback}; the table is built once on the first call and
// shared by ReadOptions.
const std::vector<OptionName>& OptionNames() {
    static const std::vector<OptionName> kNames = {
        {"full_screen", 0, true, 0},          {"option_1", 1, true, 0},
        {"new_audio", 2, true, 0},            {"option_3", 3, true, 0},
        {"show_cursor", 4, true, 1},          {"option_5", 5, false, 100},
        {"option_6", 6, true, 0},             {"option_7", 7, true, 0},
        {"window_colour", 8, false, 0xFFFFFF}, {"set_display_mode", 9, true, 0},
        {"colour_depth", 10, false, 0},       {"resolution", 11, false, 0},
        {"frequency", 12, false, 0},          {"option_13", 13, true, 0},
        {"option_14", 14, false, 0},          {"alt_enter_switches", 15, true, 1},
        {"option_16", 16, true, 1},           {"option_17", 17, true, 1},
        {"option_18", 18, true, 1},           {"option_19", 19, true, 1},
        {"option_20", 20, true, 1},           {"option_21", 21, false, 0},
        {"freeze_on_lost_focus", 22, true, 0}, {"option_23", 23, true, 1},
        {"option_27", 27, true, 0},           {"option_28", 28, true, 0},
        {"option_29", 29, true, 1},           {"display_errors", 30, true, 1},
        {"option_31", 31, true, 0},           {"abort_on_error", 32, true, 0},
        {"unset_variable_error", 33, true, 0}, {"create_event_first", 34, true, 0},
    };
    return kNames;
}

// Runs separately from ReadProject, after it has filled loadingImageFile; an empty file name means
// no image.
void LoadLoadingImage(const std::string& baseDir, Project* project, Diagnostics& diag) {
    const std::string& file = project->loadingImageFile;
    if (file.empty()) return;
    // A name starting with '/' is used as is; otherwise it is joined to baseDir, so "game" and
    // "img/load.png" give "game/img/load.png".
    const std::string full = file[0] == '/' || baseDir.empty() ? file : baseDir + "/" + file;
    std::string error;
    // A failed PNG read is reported at $.loading_image with the reader's message.
    if (!ReadPngFile(full, &project->loadingImage, &error)) diag.Error("$.loading_image", error);
}

Project ReadProject(json_object* root, Diagnostics& diag) {
    Project project;
    if (!ExpectObject(root, "$", diag)) return project;
    CheckKeys(root, "$",
              {"name", "display_name", "config", "caption", "header_version", "flags", "game_id", "last_instance_id",
               "last_tile_id", "window", "precompile", "check_code", "loading_image", "options", "sprites",
               "backgrounds", "fonts", "sounds", "scripts", "objects", "rooms", "room_order", "timelines", "paths",
               "triggers", "extensions"},
              diag);
    ReadHeader(root, &project, diag);
    ReadOptions(root, &project, diag);
    // Extensions are read after options, so they receive the constants list already holding the
    // option constants.
    project.extensions = ReadExtensions(root, &project.constants, diag);
    Names names;
    // The maps for scripts, fonts and sounds are discarded; these calls only report duplicate
    // names.
    CollectNames(Member(root, "scripts"), "$.scripts", diag);
    // Trigger names are checked where the triggers are read.
    Diagnostics reportedLater;
    // Duplicate trigger names collected here go into a Diagnostics that is dropped, so the real
    // report comes only from the trigger reader.
    names.triggers = CollectNames(Member(root, "triggers"), "$.triggers", reportedLater);
    names.objects = CollectNames(Member(root, "objects"), "$.objects", diag);
    names.rooms = CollectNames(Member(root, "rooms"), "$.rooms", diag);
    // Sprite and background names are collected before their readers run, so references from
    // objects, rooms and tiles resolve against them.
    names.sprites = CollectNames(Member(root, "sprites"), "$.sprites", diag);
    names.backgrounds = CollectNames(Member(root, "backgrounds"), "$.backgrounds", diag);
    project.sprites = ReadSprites(root, diag);
    project.backgrounds = ReadBackgrounds(root, diag);
    CollectNames(Member(root, "fonts"), "$.fonts", diag);
    project.fonts = ReadFonts(root, diag);
    CollectNames(Member(root, "sounds"), "$.sounds", diag);
    project.sounds = ReadSounds(root, diag);
    ReadList(root, "scripts", &project.scripts, diag,
             [&](json_object* item, const std::string& path) { return ReadScript(item, path, diag); });
    ReadList(root, "objects", &project.objects, diag,
             [&](json_object* item, const std::string& path) { return ReadObject(item, path, names, diag); });
    std::vector<bool> idGiven, tileIdGiven;
    ReadList(root, "rooms", &project.rooms, diag, [&](json_object* item, const std::string& path) {
        return ReadRoom(item, path, names, &idGiven, &tileIdGiven, diag);
    });
    // Both id passes need every room read first, because the largest given id may sit in a later
    // room.
    AssignInstanceIds(&project, idGiven, diag);
    AssignTileIds(&project, tileIdGiven);
    ReadRoomOrder(root, names, &project, diag);
    project.timelines = ReadTimelines(root, diag);
    project.paths = ReadPaths(root, diag);
    project.triggers = ReadTriggers(root, diag);
    // A trigger's constant is its index, for the code that names it.
    for (size_t i = 0; i < project.triggers.size(); ++i)
        project.constants.emplace_back(project.triggers[i].constant, std::to_string(i));
    return project;
}

}  // namespace quillpack
