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
#include "resources/path.h"
#include "resources/script.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "world/command.h"
#include "world/game_room.h"
#include "world/main_loop.h"
#include "world/motion_planning.h"
#include "world/room_table.h"
#include "world/saved_game.h"

namespace {

// Longest path a saved game's name resolves to.
constexpr int kSavePathSize = 4096;
// Sleep's argument is in milliseconds and Timing_Sleep takes microseconds, so sleep(2.5) becomes
// 2.5 * 1000 = 2500 microseconds after rounding.
constexpr int64_t kMicrosecondsPerMillisecond = 1000;

// Reads argument i as an integer through MathArg_Nearest; every index and id argument in this file
// goes through it.
int32_t Int(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }

// ---- motion planning ----------------------------------------------------------------------

// The path a path-planning built-in fills; null (reported) when it does not exist.
CPath* TargetPath(int32_t index) {
    CPath* path = Path_Data(index);
    // Reported through Error_Show_Action with false as its second argument; the null return is
    // what makes the callers leave their answer at 0.
    if (path == nullptr) Error_Show_Action("Trying to assign to a non-existing path.", false);
    return path;
}

using PlannerStep = bool (*)(CInstance*, float, float, float, int32_t, bool);

// (x, y, stepsize, checkall) against any instance, or (x, y, stepsize, obj).
void PlannerStepCall(PlannerStep step, bool object, ScriptValue* result, CInstance* self, int32_t argc,
                     const ScriptValue* args) {
    // The answer is set to 0 first, so a call with no self instance still answers 0.
    ScriptValue_SetReal(result, 0);
    if (self == nullptr) return;
    float x = GameArg_Float(argc, args, 0), y = GameArg_Float(argc, args, 1), speed = GameArg_Float(argc, args, 2);
    // The object forms pass argument 3 as the object and false for checkall; the others pass
    // kPlannerAnyInstance and read argument 3 as the flag. For example, mp_linear_step_object(x,
    // y, 4, obj) calls step(self, x, y, 4, obj, false).
    bool reached = object ? step(self, x, y, speed, Int(argc, args, 3), false)
                          : step(self, x, y, speed, kPlannerAnyInstance, GameArg_Flag(argc, args, 3));
    // The planner's bool is stored as the real 1 or 0.
    ScriptValue_SetReal(result, reached);
}

// The four step built-ins differ only in the planner used and in how argument 3 is read.
GAME_HANDLER(F_MpLinearStep) { PlannerStepCall(MP_LinearStep, false, result, self, argc, args); }
GAME_HANDLER(F_MpLinearStepObject) { PlannerStepCall(MP_LinearStep, true, result, self, argc, args); }
GAME_HANDLER(F_MpPotentialStep) { PlannerStepCall(MP_PotentialStep, false, result, self, argc, args); }
GAME_HANDLER(F_MpPotentialStepObject) { PlannerStepCall(MP_PotentialStep, true, result, self, argc, args); }

GAME_HANDLER(F_MpPotentialSettings) {
    MP_PotentialSettings(GameArg_Float(argc, args, 0), GameArg_Float(argc, args, 1), GameArg_Float(argc, args, 2),
                         GameArg_Flag(argc, args, 3));
}

// (path, xg, yg, stepsize, [factor,] checkall or obj).
void PlannerPathCall(bool potential, bool object, ScriptValue* result, CInstance* self, int32_t argc,
                     const ScriptValue* args) {
    ScriptValue_SetReal(result, 0);
    // The path is looked up before self is checked, so a missing path is reported even when there
    // is no self instance.
    CPath* path = TargetPath(Int(argc, args, 0));
    if (path == nullptr || self == nullptr) return;
    float x = GameArg_Float(argc, args, 1), y = GameArg_Float(argc, args, 2), speed = GameArg_Float(argc, args, 3);
    // The potential forms take an extra factor at index 4, which moves the final argument from 4
    // to 5. mp_potential_path(path, xg, yg, step, factor, checkall) reads checkall at 5;
    // mp_linear_path reads it at 4.
    int32_t last = potential ? 5 : 4;
    int32_t obj = object ? Int(argc, args, last) : kPlannerAnyInstance;
    // The flag is read only for the forms without an object; the object forms always pass false.
    bool checkAll = !object && GameArg_Flag(argc, args, last);
    // The factor at index 4 is read only in the potential branch.
    bool found = potential ? MP_PotentialPath(self, path, x, y, speed, GameArg_Float(argc, args, 4), obj, checkAll)
                           : MP_LinearPath(self, path, x, y, speed, obj, checkAll);
    ScriptValue_SetReal(result, found);
}

GAME_HANDLER(F_MpLinearPath) { PlannerPathCall(false, false, result, self, argc, args); }
GAME_HANDLER(F_MpLinearPathObject) { PlannerPathCall(false, true, result, self, argc, args); }
GAME_HANDLER(F_MpPotentialPath) { PlannerPathCall(true, false, result, self, argc, args); }
GAME_HANDLER(F_MpPotentialPathObject) { PlannerPathCall(true, true, result, self, argc, args); }

GAME_HANDLER(F_MpGridCreate) {
    // The answer is whatever id MotionGrid_Create returns.
    ScriptValue_SetReal(result, MotionGrid_Create(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2),
                                                  Int(argc, args, 3), Int(argc, args, 4), Int(argc, args, 5)));
}
// The grid built-ins pass their ids straight on; checking them is left to the MotionGrid code.
GAME_HANDLER(F_MpGridDestroy) { MotionGrid_Destroy(Int(argc, args, 0)); }
GAME_HANDLER(F_MpGridClearAll) { MotionGrid_ClearAll(Int(argc, args, 0)); }
GAME_HANDLER(F_MpGridClearCell) { MotionGrid_ClearCell(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2)); }
GAME_HANDLER(F_MpGridAddCell) { MotionGrid_AddCell(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2)); }
GAME_HANDLER(F_MpGridClearRectangle) {
    MotionGrid_ClearRectangle(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), Int(argc, args, 3),
                              Int(argc, args, 4));
}
GAME_HANDLER(F_MpGridAddRectangle) {
    MotionGrid_AddRectangle(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), Int(argc, args, 3),
                            Int(argc, args, 4));
}

// -1 self, -2 other, otherwise the instances the target selects.
GAME_HANDLER(F_MpGridAddInstances) {
    int32_t id = Int(argc, args, 0), target = Int(argc, args, 1);
    bool precise = GameArg_Flag(argc, args, 2);
    // A grid that does not exist ends the call before any instance is looked at.
    if (MotionGrid_Data(id) == nullptr) return;
    if (target == kTargetSelf || target == kTargetOther) {
        CInstance* instance = target == kTargetSelf ? self : other;
        // Self or other is added only when Command_IsLive accepts it; otherwise nothing is added.
        if (Command_IsLive(instance)) MotionGrid_AddInstance(id, instance, precise);
        return;
    }
    // Any other target value is handed to Command_ForEach, and each instance it visits is added
    // with the same precise flag.
    Command_ForEach(target, [&](CInstance* instance) {
        MotionGrid_AddInstance(id, instance, precise);
        return true;
    });
}

GAME_HANDLER(F_MpGridPath) {
    ScriptValue_SetReal(result, 0);
    // Unlike the planner built-ins, the path is argument 1 here and the grid id is argument 0.
    CPath* path = TargetPath(Int(argc, args, 1));
    if (path == nullptr) return;
    // Arguments 2 to 5 are passed as floats and argument 6 as a flag, in their given order.
    bool found = MotionGrid_Path(Int(argc, args, 0), path, GameArg_Float(argc, args, 2), GameArg_Float(argc, args, 3),
                                 GameArg_Float(argc, args, 4), GameArg_Float(argc, args, 5),
                                 GameArg_Flag(argc, args, 6));
    ScriptValue_SetReal(result, found);
}

// Draws the grid with the given id; no answer is set.
GAME_HANDLER(F_MpGridDraw) { MotionGrid_Draw(Int(argc, args, 0)); }

// ---- rooms -----------------------------------------------------------------------------

GAME_HANDLER(F_RoomGoto) { Command_GotoRoom(Int(argc, args, 0)); }
// The room built-ins only pass on to the command code and set no answer.
GAME_HANDLER(F_RoomGotoPrevious) { Command_PreviousRoom(); }
GAME_HANDLER(F_RoomGotoNext) { Command_NextRoom(); }
GAME_HANDLER(F_RoomRestart) { Command_RestartRoom(); }

// -1 for a room outside the order, or at its start (previous) or end (next).
GAME_HANDLER(F_RoomPrevious) { ScriptValue_SetReal(result, Room_Previous(Int(argc, args, 0))); }
// Room_Next's answer is returned as given.
GAME_HANDLER(F_RoomNext) { ScriptValue_SetReal(result, Room_Next(Int(argc, args, 0))); }

// ---- the game ----------------------------------------------------------------------------

GAME_HANDLER(F_GameRestart) { Command_RestartGame(); }

// Saves at once to the name's path in the save area, so that the file holds
// the state at the call and a game_load of it in the same event finds it (a
// failure is reported); the answer is -1 in every case.
GAME_HANDLER(F_GameSave) {
    // The -1 is also the answer for a wrong argument count or an argument that is not a string.
    ScriptValue_SetReal(result, -1);
    if (argc != 1 || !MathArg_IsString(argc, args, 0)) return;
    char path[kSavePathSize];
    LoadSave_SavePath(path, sizeof path, MathArg_Text(argc, args, 0));
    // LoadSave_SavePath leaves an empty path when the name is refused, which is why the empty
    // first character is the test.
    if (path[0] == '\0') {
        Error_Show_Action("game_save - the file name is not allowed", false);
        return;
    }
    SavedGame_Save(path);
}

// Found in the save area or the program area: the load is requested for the
// end of the frame.  Missing: 0 and the console line.
GAME_HANDLER(F_GameLoad) {
    // The answers are -1 for bad arguments, 0 for a missing file and 1 once the load is requested.
    ScriptValue_SetReal(result, -1);
    if (argc != 1 || !MathArg_IsString(argc, args, 0)) return;
    const char* name = MathArg_Text(argc, args, 0);
    char path[kSavePathSize];
    LoadSave_SavePath(path, sizeof path, name);
    // The save area is tried first, so a saved game there hides one of the same name in the
    // program area. The program area is used when the name is refused for the save area or the
    // file is not there.
    if (path[0] == '\0' || !FileExists(path)) LoadSave_BundlePath(path, sizeof path, name);
    if (path[0] == '\0' || !FileExists(path)) {
        // The console line shows the name the script gave, not a resolved path.
        dbg_csol.Output("game_load - unable to find file %s\n", name);
        ScriptValue_SetReal(result, 0);
        return;
    }
    // The answer is 1 as soon as the request is made, before the load itself happens.
    ScriptValue_SetReal(result, 1);
    Run_RequestLoadGame(path);
}

// ---- transitions and timing ----------------------------------------------------------------

// transition_define(kind, script name): recorded when the script exists.
GAME_HANDLER(F_TransitionDefine) {
    // MathArg_Text can give null (tested on the next line), in which case the script is taken as
    // -1 and nothing is recorded.
    const char* name = MathArg_Text(argc, args, 1);
    const int32_t script = name != nullptr ? Script_Find(name) : -1;
    // The kind is argument 0; the name and the script index found for it are stored together.
    if (script >= 0) GR_Transition_Define(Int(argc, args, 0), name, script);
    // The answer is 1 when the script was found and 0 otherwise.
    ScriptValue_SetReal(result, script >= 0 ? 1 : 0);
}

// The answer is 1 or 0 from TransFunctionExists for the kind given.
GAME_HANDLER(F_TransitionExists) { ScriptValue_SetReal(result, TransFunctionExists(Int(argc, args, 0)) ? 1 : 0); }

GAME_HANDLER(F_Sleep) {
    double microseconds = MathArg_Real(argc, args, 0) * kMicrosecondsPerMillisecond;
    // Rounding to a whole number of microseconds lets fractional milliseconds count, e.g. 0.0004
    // ms becomes 0.
    Timing_Sleep(int_math::RoundToInt64(microseconds));
}

// Each entry gives the script name, its handler and an argument count matching the arguments the
// handler reads; for example, mp_grid_path reads indices 0 to 6, which is 7.
const MathFamilyEntry kGameFunctions[] = {
    {"mp_linear_step", F_MpLinearStep, 4},
    {"mp_linear_step_object", F_MpLinearStepObject, 4},
    {"mp_potential_step", F_MpPotentialStep, 4},
    {"mp_potential_step_object", F_MpPotentialStepObject, 4},
    {"mp_potential_settings", F_MpPotentialSettings, 4},
    {"mp_linear_path", F_MpLinearPath, 5},
    {"mp_potential_path", F_MpPotentialPath, 6},
    {"mp_linear_path_object", F_MpLinearPathObject, 5},
    {"mp_potential_path_object", F_MpPotentialPathObject, 6},
    {"mp_grid_create", F_MpGridCreate, 6},
    {"mp_grid_destroy", F_MpGridDestroy, 1},
    {"mp_grid_clear_all", F_MpGridClearAll, 1},
    {"mp_grid_clear_cell", F_MpGridClearCell, 3},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5},
    {"mp_grid_add_cell", F_MpGridAddCell, 3},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3},
    {"mp_grid_path", F_MpGridPath, 7},
    {"mp_grid_draw", F_MpGridDraw, 1},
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
    // The instance built-ins are added first, then this file's table.
    GameFamily_AddInstanceFunctions();
    MathFamily_Add(kGameFunctions);
}
