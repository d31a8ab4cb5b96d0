// Stand-in for the game's flow and rooms until the room modules land.  It
// keeps one small room record per room of the game's room order, each with
// a speed, so that the main loop's pacing and room-change codes work end to
// end; a step does nothing but let a test hook act.  The room and game-flow
// modules replace this file and keep game_flow.h.
#include "world/game_flow.h"

#include "foundation/console.h"
#include "resources/room_order.h"
#include "world/event_standin_instances.h"
#include "world/game_flow_standin.h"
#include "world/input_state.h"
#include "world/main_loop.h"

// The room state of the stand-in: an index and a speed.
struct CRoom {
    int index;
    int speed;
};

namespace {

constexpr int kStandInRoomSpeed = 30;
constexpr int kMaxStandInRooms = 64;

CRoom g_rooms[kMaxStandInRooms];
int g_roomCount = -1;  // -1: take the count from the game's room order
StandInStepHook g_stepHook = nullptr;
StandInEvents g_events;

int RoomCount() {
    int count = g_roomCount >= 0 ? g_roomCount : RoomOrder_Count();
    return count > kMaxStandInRooms ? kMaxStandInRooms : count;
}

}  // namespace

void GameFlowStandIn_SetRooms(const int* speeds, int count) {
    g_roomCount = count > kMaxStandInRooms ? kMaxStandInRooms : count;
    for (int i = 0; i < g_roomCount; ++i) g_rooms[i] = {i, speeds[i]};
}

void GameFlowStandIn_Reset() {
    g_roomCount = -1;
    g_stepHook = nullptr;
    g_events = StandInEvents();
}

void GameFlowStandIn_SetStepHook(StandInStepHook hook) { g_stepHook = hook; }
const StandInEvents& GameFlowStandIn_Events() { return g_events; }

bool StartGame() {
    dbg_csol.Output("StartGame()\n");
    ++g_events.gameStarts;
    if (g_roomCount < 0) {
        for (int i = 0; i < RoomCount(); ++i) g_rooms[i] = {i, kStandInRoomSpeed};
    }
    if (RoomCount() == 0) {
        dbg_csol.Output("The game has no room to start in.\n");
        return false;
    }
    int first = g_roomCount < 0 ? RoomOrder_Get(0) : 0;
    StartRoom(first < 0 ? 0 : first, true);
    dbg_csol.Output("StartGame() - DONE\n");
    return true;
}

void EndGame() {
    ++g_events.gameEnds;
    EndRoom(true);
}

void StartRoom(int index, bool gameStart) {
    g_RoomChangeCode = kRoomChangeNone;
    IO_Clear();
    if (index < 0 || index >= RoomCount()) return;
    ++g_events.roomStarts;
    g_events.lastRoom = index;
    Run_SetCurrentRoom(&g_rooms[index]);
    EventStandIn_StartRoom(index, gameStart);
}

void EndRoom(bool gameEnd) {
    if (g_RunRoom == nullptr) return;
    ++g_events.roomEnds;
    EventStandIn_EndRoom(gameEnd);
    Run_SetCurrentRoom(nullptr);
}

void DoAStep() {
    IO_StartStep();
    ++g_StepCounter;
    if (g_stepHook != nullptr) g_stepHook();
    EventStandIn_Step();
}

bool Command_LoadGame(const char* fileName) {
    ++g_events.loads;
    dbg_csol.Output("Load game %s\n", fileName);
    return false;
}

int Room_GetSpeed(const CRoom* room) { return room->speed; }
void Room_SetSpeed(CRoom* room, int speed) { room->speed = speed; }
