#include "world/room_table.h"

#include <cstdio>
#include <cstring>

#include "foundation/array.h"
#include "resources/game_header.h"
#include "resources/prepare.h"
#include "resources/room_order.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/error_report.h"
#include "world/instance_table.h"
#include "world/room.h"

namespace {

// The compile-error message buffer (the compiler's text is cut to fit).
constexpr size_t kCompileMessageSize = 1024 + 64;
constexpr size_t kCodeNameSize = 512;
constexpr size_t kNewRoomNameSize = 32;

cARRAY_CLASS<CRoom> g_rooms;
// Rooms that room_assign replaced.  The running room and kept room states
// may still share their definition and creation code, so they live until
// the table is freed.
cARRAY_CLASS<CRoom> g_replaced;

void ShowCompileError() {
    char message[kCompileMessageSize];
    snprintf(message, sizeof message, "COMPILATION ERROR in room script\n%s", Code_Error_LastText());
    Error_Show(message, true);
}

bool CompileUnit(CCode* code, const char* name) {
    if (code == nullptr || code->IsCompiled()) return true;
    if (code->Compile(name)) return true;
    ShowCompileError();
    return false;
}

// The room's creation code, then each instance record's.  Every unit is
// tried, so that every error is shown; any failure fails the room.
bool CompileRoom(CRoom* room) {
    char name[kCodeNameSize];
    snprintf(name, sizeof name, "Room.%s", room->Name());
    bool ok = CompileUnit(room->CreationCode(), name);
    const RoomDefinition* definition = room->Definition();
    for (int32_t j = 0; definition != nullptr && j < definition->instances.length; ++j) {
        snprintf(name, sizeof name, "Instance.%s.%d", room->Name(), j);
        ok = CompileUnit(definition->instances[j].creationCode, name) && ok;
    }
    return ok;
}

int32_t AppendRoom(CRoom* room) {
    int32_t index = g_rooms.length;
    g_rooms.setLength(index + 1);
    g_rooms.items[index] = room;
    char name[kNewRoomNameSize];
    snprintf(name, sizeof name, kNewRoomNameFormat, index);
    room->SetName(name);
    return index;
}

}  // namespace

void Room_Init() {
    Prepare_SetStep(PREPARE_ROOMS, Room_Prepare);
    g_rooms.setLength(0);
    g_replaced.setLength(0);
    Room_FreeInstanceCodes();
}

bool Room_Load(const WadChunk& chunk) {
    Room_Init();
    WadList list;
    if (!Wad_CheckList(chunk, &list)) return false;
    Instance_SetLastId(Game_Header().present ? Game_Header().lastInstanceId : kDefaultLastInstanceId);
    Tile_SetLastId(Game_Header().present ? Game_Header().lastTileId : kDefaultLastTileId);
    g_rooms.setLength(static_cast<int32_t>(list.count));
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t entry = Wad_ListSlot(list, i);
        if (entry == 0) continue;
        auto* room = new CRoom();
        g_rooms.items[i] = room;
        if (!room->LoadFromChunk(entry)) return false;
    }
    return true;
}

bool Room_Prepare() {
    if (Wad_HasPrecompiledCode()) return true;
    bool ok = true;
    for (int32_t i = 0; i < g_rooms.length; ++i)
        if (g_rooms.items[i] != nullptr) ok = CompileRoom(g_rooms.items[i]) && ok;
    return ok;
}

void Room_FreeAll() {
    g_rooms.setLength(0);
    g_replaced.setLength(0);
    Room_FreeInstanceCodes();
}

bool Room_Exists(int32_t index) { return g_rooms.Get(index) != nullptr; }
CRoom* Room_Data(int32_t index) { return g_rooms.Get(index); }

const char* Room_Name(int32_t index) {
    CRoom* room = g_rooms.Get(index);
    return room != nullptr ? room->Name() : kUndefinedRoomName;
}

int32_t Room_Find(const char* name) {
    for (int32_t i = 0; i < g_rooms.length; ++i)
        if (g_rooms.items[i] != nullptr && strcmp(g_rooms.items[i]->Name(), name) == 0) return i;
    return -1;
}

int32_t Room_Count() { return g_rooms.length; }

int32_t Room_First() { return RoomOrder_Get(0); }
int32_t Room_Last() { return RoomOrder_Get(RoomOrder_Count() - 1); }

int32_t Room_Previous(int32_t room) {
    for (int i = 1; i < RoomOrder_Count(); ++i)
        if (RoomOrder_Get(i) == room) return RoomOrder_Get(i - 1);
    return -1;
}

int32_t Room_Next(int32_t room) {
    for (int i = RoomOrder_Count() - 2; i >= 0; --i)
        if (RoomOrder_Get(i) == room) return RoomOrder_Get(i + 1);
    return -1;
}

int32_t Room_Add() {
    auto* room = new CRoom();
    room->CreateInfo();
    return AppendRoom(room);
}

int32_t Room_Duplicate(int32_t index) {
    CRoom* source = Room_Data(index);
    if (source == nullptr) return -1;
    auto* room = new CRoom();
    room->Assign(source, false);
    return AppendRoom(room);
}

// The copy shares the source's definition, so its instances are made when
// the room is entered, as for any table room; making them here would put
// live instances of a room that is not running into the instance table, and
// entering the room would then make them a second time.
bool Room_Assign(int32_t dest, int32_t src) {
    if (!Room_Exists(dest) || !Room_Exists(src)) return false;
    auto* room = new CRoom();
    room->Assign(g_rooms.items[src], false);
    room->SetName(g_rooms.items[dest]->Name());
    g_replaced.setLength(g_replaced.length + 1);
    g_replaced.items[g_replaced.length - 1] = g_rooms.items[dest];
    g_rooms.items[dest] = room;
    return true;
}
