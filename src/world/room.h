#pragma once
// CRoom: one room: size, speed, caption, colour, eight background layers,
// eight views, creation code, physics settings, its instances (an active
// list in depth order and a deactivated list) and its tiles.
//
// Two kinds of room exist at run time.  The room table holds one CRoom per
// room resource with its definition: the instance and tile records of its
// ROOM entry.  The current room and the kept states of persistent rooms are
// further CRooms made by copying a table room (Assign), which turns the
// definition's records into instances and tiles.
//
// The definition is read out of the game file into records of its own: in
// the file an instance record's code word would have to hold a pointer to
// the compiled code, which a 32-bit word cannot on this platform.
#include <cstdint>

#include "foundation/array.h"

class CCode;
class CInstance;
class CStream;

// Background layers and views per room.
constexpr int32_t kRoomLayers = 8;
// Record version of a saved room state.
constexpr int32_t kRoomStateVersion = 540;
// The tile array grows by this many records when full.
constexpr int32_t kTileGrowth = 10;

constexpr int32_t kRoomDefaultSpeed = 30;
constexpr int32_t kRoomDefaultWidth = 640;
constexpr int32_t kRoomDefaultHeight = 480;
constexpr uint32_t kRoomDefaultColour = 0xC0C0C0;

struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;  // background resource
    float x = 0, y = 0;
    bool htiled = true, vtiled = true;
    float hspeed = 0, vspeed = 0;
    float xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
};

struct RoomView {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = kRoomDefaultWidth, hview = kRoomDefaultHeight;
    int32_t xport = 0, yport = 0, wport = kRoomDefaultWidth, hport = kRoomDefaultHeight;
    float angle = 0;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;   // followed object or instance id
    int32_t surface = -1;  // surface drawn into, -1 = the screen (never reset by Clear)
};

struct RoomTile {
    float x, y;
    int32_t background;
    int32_t left, top, width, height;  // the part of the background image
    float depth;
    int32_t id;
    float xscale, yscale;
    uint32_t blend;
    float alpha;
    bool visible;
};

// An instance record of a room's definition.
struct RoomInstanceRecord {
    int32_t x, y;
    int32_t objectIndex;
    int32_t id;
    CCode* creationCode;  // kept until the room table goes (Room_FreeInstanceCodes); null when none
    float xscale, yscale;
    uint32_t colour;  // low 24 bits blend, top byte alpha 0..255
    float rotation;
};

// A tile record of a room's definition.
struct RoomTileRecord {
    int32_t x, y;
    int32_t background;
    int32_t left, top, width, height;
    int32_t depth;
    int32_t id;
    float xscale, yscale;
    uint32_t colour;
};

// The records from which a room's instances and tiles are made: read from
// its ROOM entry, or made at run time by room_add and grown by
// room_instance_add and room_tile_add.  Owned by the table room.
struct RoomDefinition {
    cARRAY_STRUCTURE<RoomInstanceRecord> instances;
    cARRAY_STRUCTURE<RoomTileRecord> tiles;
};

// Deletes the creation codes of every loaded definition's instance records
// (with the room table: copies of definitions and instances share them).
void Room_FreeInstanceCodes();

// An intrusive list of instances through their next and prev links.
struct InstanceList {
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
    int32_t count = 0;
};

class CPhysicsWorld;

class CRoom {
public:
    CRoom();  // Init: the records made and the defaults set
    ~CRoom();  // Free
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Back to the defaults; every instance of both lists is removed from the
    // instance table and deleted; the tiles go.
    void Clear();
    // Reads the ROOM entry at a file offset.  False for a damaged entry
    // (Wad_Fail has the reason).
    bool LoadFromChunk(uint32_t entry);
    // Makes this room a copy of `source`; with fromDefinition, its instances
    // and tiles are made from the source's definition records.
    void Assign(const CRoom* source, bool fromDefinition);
    // The run-time definition record of room_add.
    void CreateInfo();
    // room_instance_add: appends an instance record; returns its id.
    int32_t AddInstanceDef(float x, float y, int32_t objectIndex);
    // room_tile_add(_ext): appends a tile record; returns its id.
    int32_t AddTileDef(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, float x,
                       float y, float depth, float xscale, float yscale, uint32_t colour, float alpha);
    void ClearInstanceDefs();
    // room_tile_clear: the tile records of the definition and the tiles.
    void ClearTileDefs();

    void SaveToStream(CStream* stream);
    // Refuses (false, the room left cleared) any record but version 540.
    // The instances join their objects' lists unless joinObjectLists is clear.
    bool LoadFromStream(CStream* stream, bool joinObjectLists = true);

    void SetName(const char* text);
    void SetCaption(const char* text);
    void SetCode(const char* text);
    const char* Name() const { return m_name != nullptr ? m_name : ""; }

    // ---- instances (room_lists.cpp) ----
    // A new instance with the next id, in its object's lists, the active
    // list by depth and the instance table.
    CInstance* AddNewInstance(float x, float y, int32_t objectIndex);
    // An existing instance into the active list by depth and the table.
    void AddInstance(CInstance* instance);
    // Out of the table and its list, then deleted.
    void RemoveInstance(CInstance* instance);
    // Removes every instance of the active list marked for deletion.
    void RemoveMarkedInstances();
    // Moves instances between the lists as their deactivated flags say.
    void UpdateActive();
    void ClearActive();
    void ClearDeactivated();
    // Stores a new depth; an active instance is moved behind every other
    // instance of that depth.
    void SetInstanceDepth(CInstance* instance, float depth);
    const InstanceList& Active() const { return m_active; }
    const InstanceList& Deactivated() const { return m_deactivated; }
    // Unlinks an instance from the active list (the instance is left alone).
    void UnlinkActive(CInstance* instance);

    // ---- tiles (tile.cpp) ----
    int32_t AddTile(const RoomTile& tile);
    int32_t FindTile(int32_t id);
    int32_t FindTileAt(float x, float y, bool foreground);
    void DeleteTile(int32_t index);
    void DeleteTileAt(float x, float y, bool foreground);
    void HideTileLayer(float depth);
    void ShowTileLayer(float depth);
    void DeleteTileLayer(float depth);
    void ShiftTileLayer(float depth, float dx, float dy);
    int32_t FindTileLayer(float depth, float x, float y);
    void DeleteTileLayerAt(float depth, float x, float y);
    void SetTileLayerDepth(float depth, float newDepth);
    void SortTiles();
    void ClearTiles();
    int32_t TileCount() const { return m_tileCount; }
    RoomTile* Tile(int32_t index) { return index >= 0 && index < m_tileCount ? &m_tiles[index] : nullptr; }

    // Adds each background's speed to its position.
    void ScrollBackgrounds();

    const RoomDefinition* Definition() const { return m_definition; }
    CCode* CreationCode() const { return m_creationCode; }
    void SetCreationCode(CCode* code) { m_creationCode = code; }

    // ---- plain fields ----
    int32_t lastTileIndex = -1;  // cache of the tile last found or added
    char* caption = nullptr;     // owned
    int32_t speed = kRoomDefaultSpeed;
    int32_t width = kRoomDefaultWidth;
    int32_t height = kRoomDefaultHeight;
    bool persistent = false;
    uint32_t colour = kRoomDefaultColour;
    bool showColour = true;
    RoomBackground backgrounds[kRoomLayers];
    bool viewsEnabled = false;
    RoomView views[kRoomLayers];
    char* creationCodeText = nullptr;  // owned
    bool physicsWorldEnabled = false;
    int32_t physicsBounds[4] = {};
    int32_t gravityX = 0, gravityY = 0;
    float pixelToMetre = 0;
    CPhysicsWorld* physicsWorld = nullptr;  // owned; the room's physics world, or none

private:
    void SetDefaults();
    void FreeDefinition();
    void MakeInstancesFromDefinition();
    void MakeTilesFromDefinition();
    void CopyInstancesFrom(const CRoom* source);
    void CopyTilesFrom(const CRoom* source);
    void InsertByDepth(CInstance* instance);
    void Append(InstanceList* list, CInstance* instance);
    void Unlink(InstanceList* list, CInstance* instance);
    void DeleteList(InstanceList* list);
    void RemoveTilesWhere(bool (*match)(const RoomTile& tile, const void* context), const void* context);
    bool LoadEntryFields(uint32_t entry);
    bool LoadBackgrounds(uint32_t list);
    bool LoadViews(uint32_t list);
    bool LoadInstanceRecords(uint32_t list);
    bool LoadTileRecords(uint32_t list);

    CCode* m_creationCode = nullptr;  // shared with the table room; owned by it when m_ownsCode
    bool m_ownsCode = false;
    InstanceList m_active;
    InstanceList m_deactivated;
    // The table room's definition; a copy shares it (never owned by a copy).
    RoomDefinition* m_definition = nullptr;
    bool m_ownsDefinition = false;
    RoomTile* m_tiles = nullptr;  // owned
    int32_t m_tileCount = 0;
    int32_t m_tileCapacity = 0;
    char* m_name = nullptr;  // owned
};
