#pragma once
// The project description that quillpack reads, as a model of the game data
// file it becomes.  Indices (objects, rooms) follow the order of the arrays.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json_read.h"
#include "texture_pack.h"

namespace quillpack {

// Option words 0-34 of the OPTN chunk, with their defaults.
constexpr int kOptionWords = 35;

struct ScriptDef {
    std::string name;
    std::optional<std::string> code;
};

struct EventDef {
    int type = 0;    // 0 create ... 11 trigger
    int number = 0;  // the sub-event (for collisions the other object's index)
    std::string code;
};

struct ObjectPhysics {
    bool enabled = false, sensor = false, awake = true, kinematic = false;
    int32_t shape = 0, group = 0;
    float density = 0.5f, restitution = 0.1f, linearDamping = 0.1f, angularDamping = 0.1f, friction = 0.2f;
    std::vector<std::pair<float, float>> points;
};

struct ObjectDef {
    std::string name;
    int32_t sprite = -1, mask = -1, depth = 0, parent = -1;
    bool visible = true, solid = false, persistent = false;
    ObjectPhysics physics;
    std::vector<EventDef> events;
};

struct InstanceDef {
    int32_t object = 0;
    int32_t x = 0, y = 0, id = 0;
    std::optional<std::string> code;
    float xscale = 1, yscale = 1, rotation = 0;
    uint32_t colour = 0xFFFFFFFF;  // low 24 bits blend, top byte alpha
};

struct RoomDef {
    std::string name, caption;
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false, showColour = true, viewsEnabled = false;
    uint32_t colour = 0xC0C0C0;
    std::optional<std::string> code;
    bool physics = false;
    float gravityX = 0, gravityY = 10, pixelToMetre = 0.1f;
    std::vector<InstanceDef> instances;
};

struct Project {
    std::string name, displayName, config = "Default";
    std::optional<std::string> caption;
    int32_t headerVersion = 10;
    uint8_t flags = 1;  // bit 0 set: debug_mode reads 0
    int32_t gameId = 0, lastInstanceId = 100000, lastTileId = 10000000;
    int32_t windowWidth = 0, windowHeight = 0;  // 0: the first room's size
    uint32_t windowFlags = 0;
    bool precompile = false;
    uint32_t options[kOptionWords] = {};
    std::vector<std::pair<std::string, std::string>> constants;
    std::vector<SpriteDef> sprites;
    std::vector<BackgroundDef> backgrounds;
    std::vector<ScriptDef> scripts;
    std::vector<ObjectDef> objects;
    std::vector<RoomDef> rooms;
    std::vector<int32_t> roomOrder;
};

// Reads a project description; every problem goes to `diag` with its path.
Project ReadProject(json_object* root, Diagnostics& diag);

// Option names as the project gives them, and their defaults.
struct OptionName {
    const char* name;
    int word;
    bool flag;  // true/false in JSON; otherwise a whole number
    uint32_t fallback;
};
const std::vector<OptionName>& OptionNames();

}  // namespace quillpack
