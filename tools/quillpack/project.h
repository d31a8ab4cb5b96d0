#pragma once
// The project description that quillpack reads, as a model of the game data
// file it becomes.  Indices (objects, rooms) follow the order of the arrays.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "extensions.h"
#include "font_pack.h"
#include "json_read.h"
#include "sounds.h"
#include "texture_pack.h"
#include "timed_resources.h"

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

// A background layer of a room (ten words in the file).
struct RoomBackgroundDef {
    bool visible = false, foreground = false, htiled = true, vtiled = true, stretch = false;
    int32_t background = -1, x = 0, y = 0, hspeed = 0, vspeed = 0;
};

// A view of a room (fourteen words in the file).
struct RoomViewDef {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1;  // followed object
};

// A tile of a room (twelve words in the file).
struct RoomTileDef {
    int32_t background = 0, x = 0, y = 0, left = 0, top = 0, width = 16, height = 16, depth = 0, id = 0;
    float xscale = 1, yscale = 1;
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
    std::vector<RoomBackgroundDef> layers;  // at most 8; the rest are the defaults
    std::vector<RoomViewDef> views;              // at most 8; the rest are the defaults
    std::vector<RoomTileDef> tiles;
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
    // False: code that does not compile goes into the file as it is, for the
    // runtime to report (its own compile errors are then tested).
    bool checkCode = true;
    // The image drawn centred in the window while the game loads (OPTN word
    // 26 names its texture-page entry): a PNG file named relative to the
    // description; empty for none.
    std::string loadingImageFile;
    Image loadingImage;  // filled by LoadLoadingImage
    uint32_t options[kOptionWords] = {};
    std::vector<std::pair<std::string, std::string>> constants;
    std::vector<SpriteDef> sprites;
    std::vector<BackgroundDef> backgrounds;
    std::vector<FontDef> fonts;
    std::vector<SoundDef> sounds;
    std::vector<ScriptDef> scripts;
    std::vector<TimelineDef> timelines;
    std::vector<PathDef> paths;
    std::vector<TriggerDef> triggers;
    std::vector<ObjectDef> objects;
    std::vector<RoomDef> rooms;
    std::vector<int32_t> roomOrder;
    std::vector<ExtensionDef> extensions;
};

// Reads a project description; every problem goes to `diag` with its path.
Project ReadProject(json_object* root, Diagnostics& diag);

// Reads the loading image, if the project names one; `baseDir` is the folder
// of the description.
void LoadLoadingImage(const std::string& baseDir, Project* project, Diagnostics& diag);

// Option names as the project gives them, and their defaults.
struct OptionName {
    const char* name;
    int word;
    bool flag;  // true/false in JSON; otherwise a whole number
    uint32_t fallback;
};
const std::vector<OptionName>& OptionNames();

}  // namespace quillpack
