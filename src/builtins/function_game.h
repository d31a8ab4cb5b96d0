#pragma once
// The "Game.." family of built-ins: moving, finding, creating and destroying
// instances, rooms, and ending, restarting, saving and loading the game.
// Its members arrive one by one; InitGameFunctions (general_families.h)
// enters those there are.
#include <cstdint>

#include "builtins/general_families.h"
#include "script/script_value.h"

class CInstance;

// game_end(): asks the main loop to end the game after this step.
void F_GameEnd(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
