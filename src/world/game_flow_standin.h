#pragma once
// Controls of the game-flow stand-in, for tests of the main loop: the rooms
// and their speeds, a hook run inside every step, and counts of what the
// frame asked for.  Goes away with the stand-in.

// Rooms 0..count-1 with these speeds (instead of the game's room order).
void GameFlowStandIn_SetRooms(const int* speeds, int count);
// Back to the game's room order, no hook, counts cleared.
void GameFlowStandIn_Reset();

using StandInStepHook = void (*)();
void GameFlowStandIn_SetStepHook(StandInStepHook hook);

struct StandInEvents {
    int gameStarts = 0;
    int gameEnds = 0;
    int roomStarts = 0;
    int roomEnds = 0;
    int loads = 0;
    int lastRoom = -1;
};
const StandInEvents& GameFlowStandIn_Events();
