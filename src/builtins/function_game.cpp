#include "builtins/function_game.h"

#include "script/function_table.h"
#include "world/main_loop.h"

void F_GameEnd(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ScriptValue_SetReal(result, 0);
    // Built-ins change rooms only through the room-change code; the frame ends the game.
    g_RoomChangeCode = kRoomChangeEndGame;
}

void InitGameFunctions() { Function_Add("game_end", F_GameEnd, 0); }
