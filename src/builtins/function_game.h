#pragma once
// The "Game.." family of built-ins: moving the calling instance, places and
// collisions, creating, changing, finding, counting, destroying, activating
// and deactivating instances, motion planning, rooms, and ending,
// restarting, saving and loading the game.  Almost every handler converts
// its arguments and calls the command layer (world/command.h), which does
// the work and reports its own errors.
//
// The instance half lives in function_instance.cpp; InitGameFunctions
// (general_families.h) enters the whole family.
#include <cstdint>

#include "builtins/general_families.h"
#include "script/script_value.h"

class CInstance;

#define GAME_HANDLER(name)                                                                                 \
    void name([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self, \
              [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

// Flags passed as reals count as true from 0.5 on.
bool GameArg_Flag(int32_t argc, const ScriptValue* args, int32_t i);
// Positions and sizes go on as 32-bit floats.
float GameArg_Float(int32_t argc, const ScriptValue* args, int32_t i);
// The id of an instance found, or -4 (noone).
double GameResult_Id(const CInstance* instance);

// Enters the motion, place, collision and instance built-ins.
void GameFamily_AddInstanceFunctions();

// game_end(): asks the main loop to end the game after this step.
GAME_HANDLER(F_GameEnd);
