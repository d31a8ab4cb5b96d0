// The "Game.." family: its registration, the motion-planning built-ins,
// rooms, the game and timing.  The instance built-ins are in
// function_instance.cpp.
#include "builtins/function_game.h"

#include "builtins/function_math.h"
#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/int_math.h"
#include "foundation/file_system.h"
#include "foundation/timer.h"
#include "graphics/transition.h"
#include "resources/script.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "world/command.h"
#include "world/game_room.h"
#include "world/main_loop.h"
#include "world/room_table.h"

namespace {

// Longest path a saved game's name resolves to.
constexpr int kSavePathSize = 4096;
constexpr int64_t kMicrosecondsPerMillisecond = 1000;

int32_t Int(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }

// ---- motion planning -------------------------------------------------------------------
//
// The planners and motion grids are not part of this runtime yet: the path
// forms find no path (there are no paths) and report so, the step forms
// answer 0 (not reached) and the grids are never made.

GAME_HANDLER(F_MotionPlanningStep) { ScriptValue_SetReal(result, 0); }

GAME_HANDLER(F_MotionPlanningPath) {
    ScriptValue_SetReal(result, 0);
    Error_Show_Action("Trying to assign to a non-existing path.", false);
}

GAME_HANDLER(F_MotionPlanningSettings) { ScriptValue_SetReal(result, 0); }

GAME_HANDLER(F_MotionGridCreate) {
    dbg_csol.Output("mp_grid_create: motion grids are not available\n");
    ScriptValue_SetReal(result, -1);
}

// Every other grid built-in names a grid that cannot exist.
GAME_HANDLER(F_MotionGridNone) { ScriptValue_SetReal(result, 0); }

// ---- rooms -----------------------------------------------------------------------------

GAME_HANDLER(F_RoomGoto) { Command_GotoRoom(Int(argc, args, 0)); }
GAME_HANDLER(F_RoomGotoPrevious) { Command_PreviousRoom(); }
GAME_HANDLER(F_RoomGotoNext) { Command_NextRoom(); }
GAME_HANDLER(F_RoomRestart) { Command_RestartRoom(); }

// -1 for a room outside the order, or at its start (previous) or end (next).
GAME_HANDLER(F_RoomPrevious) { ScriptValue_SetReal(result, Room_Previous(Int(argc, args, 0))); }
GAME_HANDLER(F_RoomNext) { ScriptValue_SetReal(result, Room_Next(Int(argc, args, 0))); }

// ---- the game ----------------------------------------------------------------------------

GAME_HANDLER(F_GameRestart) { Command_RestartGame(); }

// Saved games do not exist yet: nothing is written, and the answer is -1
// as it is after a save.
GAME_HANDLER(F_GameSave) {
    ScriptValue_SetReal(result, -1);
    if (argc == 1 && MathArg_IsString(argc, args, 0))
        dbg_csol.Output("game_save - saved games are not available, %s not written\n", MathArg_Text(argc, args, 0));
}

// Found in the save area or the program area: the load is requested for the
// end of the frame.  Missing: 0 and the console line.
GAME_HANDLER(F_GameLoad) {
    ScriptValue_SetReal(result, -1);
    if (argc != 1 || !MathArg_IsString(argc, args, 0)) return;
    const char* name = MathArg_Text(argc, args, 0);
    char path[kSavePathSize];
    LoadSave_BundlePath(path, sizeof path, name);
    if (path[0] == '\0' || !FileExists(path)) {
        dbg_csol.Output("game_load - unable to find file %s\n", name);
        ScriptValue_SetReal(result, 0);
        return;
    }
    ScriptValue_SetReal(result, 1);
    Run_RequestLoadGame(path);
}

// ---- transitions and timing ----------------------------------------------------------------

// transition_define(kind, script name): recorded when the script exists.
GAME_HANDLER(F_TransitionDefine) {
    const char* name = MathArg_Text(argc, args, 1);
    const int32_t script = name != nullptr ? Script_Find(name) : -1;
    if (script >= 0) GR_Transition_Define(Int(argc, args, 0), name, script);
    ScriptValue_SetReal(result, script >= 0 ? 1 : 0);
}

GAME_HANDLER(F_TransitionExists) { ScriptValue_SetReal(result, TransFunctionExists(Int(argc, args, 0)) ? 1 : 0); }

GAME_HANDLER(F_Sleep) {
    double microseconds = MathArg_Real(argc, args, 0) * kMicrosecondsPerMillisecond;
    Timing_Sleep(int_math::RoundToInt64(microseconds));
}

const MathFamilyEntry kGameFunctions[] = {
    {"mp_linear_step", F_MotionPlanningStep, 4},
    {"mp_linear_step_object", F_MotionPlanningStep, 4},
    {"mp_potential_step", F_MotionPlanningStep, 4},
    {"mp_potential_step_object", F_MotionPlanningStep, 4},
    {"mp_potential_settings", F_MotionPlanningSettings, 4},
    {"mp_linear_path", F_MotionPlanningPath, 5},
    {"mp_potential_path", F_MotionPlanningPath, 6},
    {"mp_linear_path_object", F_MotionPlanningPath, 5},
    {"mp_potential_path_object", F_MotionPlanningPath, 6},
    {"mp_grid_create", F_MotionGridCreate, 6},
    {"mp_grid_destroy", F_MotionGridNone, 1},
    {"mp_grid_clear_all", F_MotionGridNone, 1},
    {"mp_grid_clear_cell", F_MotionGridNone, 3},
    {"mp_grid_clear_rectangle", F_MotionGridNone, 5},
    {"mp_grid_add_cell", F_MotionGridNone, 3},
    {"mp_grid_add_rectangle", F_MotionGridNone, 5},
    {"mp_grid_add_instances", F_MotionGridNone, 3},
    {"mp_grid_path", F_MotionGridNone, 7},
    {"mp_grid_draw", F_MotionGridNone, 1},
    {"room_goto", F_RoomGoto, 1},
    {"room_goto_previous", F_RoomGotoPrevious, 0},
    {"room_goto_next", F_RoomGotoNext, 0},
    {"room_restart", F_RoomRestart, 0},
    {"room_previous", F_RoomPrevious, 1},
    {"room_next", F_RoomNext, 1},
    {"game_end", F_GameEnd, 0},
    {"game_restart", F_GameRestart, 0},
    {"game_save", F_GameSave, 1},
    {"game_load", F_GameLoad, 1},
    {"transition_define", F_TransitionDefine, 2},
    {"transition_exists", F_TransitionExists, 1},
    {"sleep", F_Sleep, 1},
};

}  // namespace

// Built-ins change rooms only through the room-change code; the frame ends the game.
GAME_HANDLER(F_GameEnd) { Command_EndGame(); }

void InitGameFunctions() {
    GameFamily_AddInstanceFunctions();
    MathFamily_Add(kGameFunctions);
}
