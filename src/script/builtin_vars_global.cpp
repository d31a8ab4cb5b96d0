// The global built-in variables: script arguments, the run state (room,
// score, lives, health), the game's folders, the current room's instances,
// input, the score captions, the clock, the current event and the last
// error.  The room's own fields, backgrounds and views are in
// builtin_vars_room.cpp.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "foundation/console.h"
#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "foundation/timer.h"
#include "foundation/utf8.h"
#include "graphics/graphics.h"
#include "resources/event_table.h"
#include "resources/game_header.h"
#include "script/builtin_vars.h"
#include "script/builtin_vars_common.h"
#include "script/error_report.h"
#include "script/event_context.h"
#include "script/fold.h"
#include "script/function_table.h"
#include "script/vm_exec.h"
#include "services/platform_services.h"
#include "world/command.h"
#include "world/event.h"
#include "world/game_room.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/main_loop.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/startup.h"
#include "world/viewports.h"

// Defined in builtin_vars_room.cpp and called in the middle of Variable_BuiltIn_RegisterGlobals,
// so the room's variables take ids between the run rows and the input rows.
void BuiltinVars_RegisterRoom();  // builtin_vars_room.cpp

namespace {

using namespace builtin_vars;

// Room for "argument", its slot number and the terminator: "argument15" needs 11 bytes.
constexpr int kArgumentNameSize = 16;
// Other events raised when lives or health run out.
constexpr int32_t kOtherNoMoreLives = 6;
// SetLives and SetHealth pass these as the number of the EVENT_OTHER event that every instance
// performs.
constexpr int32_t kOtherNoMoreHealth = 9;
// Bit 0 of the game header's flags: set for a game built without debugging.
constexpr uint8_t kHeaderNoDebugFlag = 1;
// current_time divides Timing_Time by this, so a clock of 2 500 000 reads as 2500.
constexpr int64_t kMicrosecondsPerMillisecond = 1000;
// tm_year counts years from 1900, so current_year adds the base back; tm_mon counts from 0, hence
// its + 1.
constexpr int kTmYearBase = 1900;
// Width of the rule of "#" around the working-directory line on the console.
constexpr size_t kWorkingDirectoryRule = 73;

// Only Variable_InitWorkingDirectory allocates it and Variable_FreeWorkingDirectory frees it;
// while it is null, the working_directory getter passes null to AnswerText and answers a string
// without text.
char* g_workingDirectory = nullptr;  // memory manager; null while unset

// ---- arguments -------------------------------------------------------------------

bool ReadArgument(int32_t slot, ScriptValue* out) {
    // Code_Argument_Get fills all three outputs. For a string, out takes the text through
    // ScriptValue_TakeString; for any other kind the text is freed here and only the real is
    // answered.
    char* text = nullptr;
    int32_t kind = VALUE_REAL;
    double real = 0;
    Code_Argument_Get(slot, &kind, &text, &real);
    if (kind == VALUE_STRING) {
        ScriptValue_TakeString(out, text);
    } else {
        MEM_FREE(text);
        ScriptValue_SetReal(out, real);
    }
    return true;
}

bool WriteArgument(int32_t slot, const ScriptValue* value) {
    // Text gives null for a value without text, so a real is written with a null text and its real
    // part.
    Code_Argument_Set(slot, value->kind, Text(value), value->real);
    return true;
}

bool GetArgument(CInstance*, int32_t index, ScriptValue* out) {
    // An index outside the slots reads slot 0, so argument[20] answers the same as argument0.
    return ReadArgument(Element(index, kArgumentSlotCount), out);
}
bool SetArgument(CInstance*, int32_t index, const ScriptValue* value) {
    return WriteArgument(Element(index, kArgumentSlotCount), value);
}
// The templates instantiate one getter and setter per slot number, so each argumentN is registered
// with its own function pointer; the index passed in is ignored.
template <int N>
bool GetArgumentN(CInstance*, int32_t, ScriptValue* out) {
    return ReadArgument(N, out);
}
template <int N>
bool SetArgumentN(CInstance*, int32_t, const ScriptValue* value) {
    return WriteArgument(N, value);
}
// Adds a variable that reads and writes argument slot `slot` only, and
// marks it so, for the VM's direct reads.
void AddArgument(const char* name, BuiltInGetter getter, BuiltInSetter setter, int32_t slot) {
    // This is the id the next entry will take. The slot is marked only when Add actually grew the
    // registry, so a refused name marks no id.
    int32_t id = Variable_BuiltIn_Count();
    Add(name, getter, setter, false);
    if (Variable_BuiltIn_Count() > id) Variable_BuiltIn_MarkArgument(id, slot);
}
template <int... N>
void AddNumberedArguments(std::integer_sequence<int, N...>) {
    // The name buffer is reused for every slot. The comma fold runs from 0 upwards, so argument0
    // onwards take consecutive ids.
    char name[kArgumentNameSize];
    ((snprintf(name, sizeof name, "argument%d", N), AddArgument(name, GetArgumentN<N>, SetArgumentN<N>, N)), ...);
}

// ---- the run ----------------------------------------------------------------------

void SetLives(const ScriptValue* value) {
    // The old value detects the crossing. The event fires only when lives go from 1 or more to 0
    // or less: 1 → 0 raises it, but 0 → -1 and 3 → 2 do not.
    double old = g_RunValues.lives;
    g_RunValues.lives = Integer(value);
    if (old >= 1 && g_RunValues.lives <= 0) Perform_Event_All(EVENT_OTHER, kOtherNoMoreLives);
}

void SetHealth(const ScriptValue* value) {
    // Health takes the real unrounded and only needs to be above 0 beforehand, so 0.4 → 0 raises
    // the event.
    double old = g_RunValues.health;
    g_RunValues.health = Real(value);
    if (old > 0 && g_RunValues.health <= 0) Perform_Event_All(EVENT_OTHER, kOtherNoMoreHealth);
}

// The kind the next room change is shown with (0: none).
void SetTransitionKind(const ScriptValue* value) { g_RunValues.transitionKind = Integer(value); }

// The folder of a path: up to its last "/" (else its last "\\"), without it.
std::string FolderOf(const char* path) {
    // A null path counts as empty. "a/b/game.win" gives "a/b", "C:\\g\\x.exe" gives "C:\\g" and
    // "game.win" gives "". "a\\b/c" gives "a\\b", because "/" is searched first.
    std::string text = path != nullptr ? path : "";
    size_t slash = text.rfind('/');
    if (slash == std::string::npos) slash = text.rfind('\\');
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

bool GetTempDirectory(CInstance*, int32_t, ScriptValue* out) {
    // The temporary folder's string is taken into out with ScriptValue_TakeString, as ReadArgument
    // does with argument text.
    ScriptValue_TakeString(out, File_TempDirectory());
    return true;
}

bool GetProgramDirectory(CInstance*, int32_t, ScriptValue* out) {
    // The temporary std::string from FolderOf lives until AnswerText returns, so its c_str() stays
    // valid for the call.
    return AnswerText(out, FolderOf(GetModuleFileNameUTF8()).c_str());
}

// Only the running room's active list is counted; with no room the count is 0.
int32_t ActiveCount() { return g_RunRoom != nullptr ? g_RunRoom->Active().count : 0; }

// The id of the n-th instance of the active list; noone outside it.
int32_t ActiveId(int32_t n) {
    // Each call walks the list from its head, so instance_id[i] costs i steps. Index 2 answers the
    // third instance's id; a negative index or one past the end answers noone.
    if (g_RunRoom == nullptr || n < 0) return kTargetNoone;
    for (CInstance* instance = g_RunRoom->Active().head; instance != nullptr; instance = instance->next)
        if (n-- == 0) return instance->GetId();
    return kTargetNoone;
}

// ---- input ------------------------------------------------------------------------

bool GetLastChar(CInstance*, int32_t, ScriptValue* out) {
    char buffer[4] = {};
    char* at = buffer;
    UTF8_PutChar(&at, IO_LastChar());
    *at = '\0';
    return AnswerText(out, buffer);
}

// The first character of the text, however many bytes it takes; an empty
// text changes nothing.
bool SetLastChar(CInstance*, int32_t, const ScriptValue* value) {
    const char* text = Text(value);
    // A non-string value also gives a null text, so assigning a number leaves the last character
    // unchanged.
    if (text == nullptr || text[0] == '\0') return true;
    // Only the first character is decoded and the rest is ignored: "héllo" sets 'h'.
    IO_SetLastChar(UTF8_GetChar(&text));
    return true;
}

bool GetKeyboardString(CInstance*, int32_t, ScriptValue* out) { return AnswerText(out, IO_KeyboardString()); }
bool SetKeyboardString(CInstance*, int32_t, const ScriptValue* value) {
    // A non-string value passes a null text to the input state.
    IO_SetKeyboardString(Text(value));
    return true;
}

// ---- captions ---------------------------------------------------------------------

// A script that writes a caption variable has set its own captions: the
// window caption shows them from then on.
void MarkCaptions() { g_RunValues.captionsSet = true; }

void SetCaption(char** caption, const ScriptValue* value) {
    // The previous caption is freed before the copy replaces it, so repeated assignments keep no
    // old copies.
    MEM_FREE(*caption);
    *caption = ScriptValue_DupText(Text(value));
}

// ---- clock ------------------------------------------------------------------------

std::tm LocalNow() {
    // Each clock variable calls this anew, so current_minute and current_second read one after the
    // other can come from different seconds.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// ---- the last error ---------------------------------------------------------------
//
// An assigned error_last stands until the reporter shows a new error: the
// reporter's text at the time of the assignment is kept beside it, and a
// different text there means a newer error.

char* g_assignedError = nullptr;             // memory manager; null for ""
char* g_reporterErrorAtAssignment = nullptr;  // memory manager; null for ""
bool g_errorAssigned = false;

// A null kept pointer compares as "", matching how the error copies store an empty text.
bool SameText(const char* kept, const char* text) { return strcmp(kept != nullptr ? kept : "", text) == 0; }

void Keep(char** slot, const char* text) {
    // The previous copy is freed first; Variable_FreeWorkingDirectory calls this with null to
    // release both error copies.
    MEM_FREE(*slot);
    *slot = ScriptValue_DupText(text);
}

bool GetErrorLast(CInstance*, int32_t, ScriptValue* out) {
    // Example: a script sets error_last to "x" while the reporter holds "A", and reads answer "x".
    // Once the reporter holds "B", the flag is cleared and reads answer "B", even if the reporter
    // later returns to "A".
    if (g_errorAssigned && SameText(g_reporterErrorAtAssignment, Error_Last()))
        return AnswerText(out, g_assignedError);
    g_errorAssigned = false;
    return AnswerText(out, Error_Last());
}

bool SetErrorLast(CInstance*, int32_t, const ScriptValue* value) {
    // Both texts are copied at the time of the assignment: the assigned one first, then the
    // reporter's text that marks when it was made.
    Keep(&g_assignedError, Text(value));
    Keep(&g_reporterErrorAtAssignment, Error_Last());
    g_errorAssigned = true;
    return true;
}

// ---- the table ---------------------------------------------------------------------

struct Row {
    const char* name;
    BuiltInGetter get;
    BuiltInSetter set;  // null: read-only
};

// GET ignores the instance, so these globals read the same whatever instance the code runs for;
// the expression is cast to double for Answer.
#define GET(expr) [](CInstance*, int32_t, ScriptValue* out) -> bool { return Answer(out, static_cast<double>(expr)); }
// Same as GET, but with the array index in scope as `index`, for expressions such as
// ActiveId(index).
#define GET_INDEXED(expr) \
    [](CInstance*, int32_t index, ScriptValue* out) -> bool { return Answer(out, static_cast<double>(expr)); }
// The setter runs `statement` with the assigned value as `value` and always reports success.
#define SET(statement)                                                  \
    [](CInstance*, int32_t, const ScriptValue* value) -> bool {        \
        (void)value;                                                    \
        statement;                                                      \
        return true;                                                    \
    }

// Row order sets the ids. These rows are registered after the argument variables and before the
// room's.
const Row kRunRows[] = {
    {"room", GET(Run_CurrentRoomIndex()), SET(Command_GotoRoom(Integer(value)))},
    {"room_first", GET(Room_First()), nullptr},
    {"room_last", GET(Room_Last()), nullptr},
    {"transition_kind", GET(g_RunValues.transitionKind), SET(SetTransitionKind(value))},
    {"transition_steps", GET(GR_Transition_Get_Steps()), SET(GR_Transition_Steps(Integer(value)))},
    {"score", GET(g_RunValues.score), SET(g_RunValues.score = Integer(value))},
    {"lives", GET(g_RunValues.lives), SET(SetLives(value))},
    {"health", GET(g_RunValues.health), SET(SetHealth(value))},
    {"game_id", GET(Game_Header().gameId), nullptr},
    {"game_guid", [](CInstance*, int32_t, ScriptValue* out) { return AnswerText(out, nullptr); }, nullptr},
    {"working_directory",
     [](CInstance*, int32_t, ScriptValue* out) { return AnswerText(out, g_workingDirectory); }, nullptr},
    {"temp_directory", GetTempDirectory, nullptr},
    {"program_directory", GetProgramDirectory, nullptr},
    {"instance_count", GET(ActiveCount()), nullptr},
    {"instance_id", GET_INDEXED(ActiveId(index)), nullptr},
};

// Registered after the room's variables. The show_* and caption_* setters mark captionsSet before
// storing, so even writing back the current value counts.
const Row kInputRows[] = {
    {"mouse_x", GET(GR_Views_Mouse_Get_X(0)), nullptr},
    {"mouse_y", GET(GR_Views_Mouse_Get_Y(0)), nullptr},
    {"mouse_button", GET(IO_MouseButton(0)), SET(IO_SetMouseButton(0, Integer(value)))},
    {"mouse_lastbutton", GET(IO_MouseLastButton(0)), SET(IO_SetMouseLastButton(0, Integer(value)))},
    {"keyboard_key", GET(IO_CurrentKey()), SET(IO_SetCurrentKey(Integer(value)))},
    {"keyboard_lastkey", GET(IO_LastKey()), SET(IO_SetLastKey(Integer(value)))},
    {"keyboard_lastchar", GetLastChar, SetLastChar},
    {"keyboard_string", GetKeyboardString, SetKeyboardString},
    {"cursor_sprite", GET(g_RunValues.cursorSprite), SET(g_RunValues.cursorSprite = Integer(value))},
    {"show_score", GET(g_RunValues.showScore ? 1 : 0), SET(MarkCaptions(); g_RunValues.showScore = Boolean(value))},
    {"show_lives", GET(g_RunValues.showLives ? 1 : 0), SET(MarkCaptions(); g_RunValues.showLives = Boolean(value))},
    {"show_health", GET(g_RunValues.showHealth ? 1 : 0), SET(MarkCaptions(); g_RunValues.showHealth = Boolean(value))},
    {"caption_score", [](CInstance*, int32_t, ScriptValue* out) { return AnswerText(out, g_RunValues.captionScore); },
     SET(MarkCaptions(); SetCaption(&g_RunValues.captionScore, value))},
    {"caption_lives", [](CInstance*, int32_t, ScriptValue* out) { return AnswerText(out, g_RunValues.captionLives); },
     SET(MarkCaptions(); SetCaption(&g_RunValues.captionLives, value))},
    {"caption_health",
     [](CInstance*, int32_t, ScriptValue* out) { return AnswerText(out, g_RunValues.captionHealth); },
     SET(MarkCaptions(); SetCaption(&g_RunValues.captionHealth, value))},
    {"fps", GET(g_Fps), nullptr},
    {"current_time", GET(Timing_Time() / kMicrosecondsPerMillisecond), nullptr},
    {"current_year", GET(LocalNow().tm_year + kTmYearBase), nullptr},
    {"current_month", GET(LocalNow().tm_mon + 1), nullptr},
    {"current_day", GET(LocalNow().tm_mday), nullptr},
    {"current_weekday", GET(LocalNow().tm_wday), nullptr},
    {"current_hour", GET(LocalNow().tm_hour), nullptr},
    {"current_minute", GET(LocalNow().tm_min), nullptr},
    {"current_second", GET(LocalNow().tm_sec), nullptr},
    {"event_type", GET(g_eventContext.type), nullptr},
    {"event_number", GET(g_eventContext.number), nullptr},
    {"event_object", GET(g_eventContext.object), nullptr},
    {"event_action", GET(g_eventContext.action), nullptr},
    {"secure_mode", GET(0), nullptr},
    // error_occurred is not rounded: 0.5 and above set it.
    {"error_occurred", GET(Error_Occurred() ? 1 : 0), SET(Error_SetOccurred(Real(value) >= 0.5))},
    {"error_last", GetErrorLast, SetErrorLast},
};

// argument_relative answers 1 or 0 from the flag kept by ArgumentRelative_Get.
bool GetArgumentRelative(CInstance*, int32_t, ScriptValue* out) { return Answer(out, ArgumentRelative_Get() ? 1 : 0); }
bool GetArgumentCount(CInstance*, int32_t, ScriptValue* out) { return Answer(out, VM_ArgumentCount()); }
bool GetDebugMode(CInstance*, int32_t, ScriptValue* out) {
    // debug_mode is 1 when bit 0 of the header's flags is clear and 0 when it is set.
    return Answer(out, (Game_Header().flags & kHeaderNoDebugFlag) == 0 ? 1 : 0);
}

#undef GET
#undef GET_INDEXED
#undef SET

template <size_t N>
void AddRows(const Row (&rows)[N]) {
    // Every row is added as global with its own setter; a null setter makes the entry read-only
    // through Add.
    for (const Row& row : rows) Add(row.name, row.get, row.set, false);
}

const char* BuiltInNameOrNull(int32_t id) {
    // The entry is checked first, so the compiler's lookup gets null for an id with no record
    // instead of asking for its name.
    return Variable_BuiltIn_Entry(id) != nullptr ? Variable_BuiltIn_Name(id) : nullptr;
}

}  // namespace

void Variable_BuiltIn_RegisterGlobals() {
    // This order fixes the global ids: argument_relative, argument, argument0 onwards,
    // argument_count, debug_mode, the run rows, the room's variables, the input rows, then the
    // platform's.
    Add("argument_relative", GetArgumentRelative, nullptr, false);
    AddArgument("argument", GetArgument, SetArgument, kBuiltInArgumentIndexed);
    AddNumberedArguments(std::make_integer_sequence<int, kArgumentSlotCount>());
    // Assignable in name only: an assignment does nothing and fails.
    Variable_BuiltIn_Add("argument_count", GetArgumentCount, nullptr, true, false);
    Variable_BuiltIn_Add("debug_mode", GetDebugMode, nullptr, true, false);
    AddRows(kRunRows);
    BuiltinVars_RegisterRoom();
    AddRows(kInputRows);
    InitOSVariables();
}

void Variable_BuiltIn_Init() {
    // Clearing first lets Init run again without duplicate entries. The per-instance variables are
    // registered before the globals, so they take the lowest ids.
    Variable_BuiltIn_Clear();
    Variable_BuiltIn_RegisterInstance();
    Variable_BuiltIn_RegisterGlobals();
    // The compiler's lookup is plugged in only after every variable is registered.
    Code_Variable_SetBuiltinLookup(Variable_BuiltIn_Find, BuiltInNameOrNull);
}

void Variable_BuiltIn_EnsureInit() {
    // "x" is the first per-instance row, so its absence means nothing has been registered yet.
    if (Variable_BuiltIn_Find("x") < 0) Variable_BuiltIn_Init();
}

void Variable_InitWorkingDirectory(const char* gameFilePath) {
    // Only the first call takes effect; a later game file keeps the first folder.
    if (g_workingDirectory != nullptr) return;
    std::string folder = FolderOf(gameFilePath);
    // The folder is copied with its terminator, so an empty folder is stored as "" rather than
    // null.
    g_workingDirectory = static_cast<char*>(MEM_ALLOC(folder.size() + 1));
    memcpy(g_workingDirectory, folder.c_str(), folder.size() + 1);
    // The folder is printed on the debug console between two rules of 73 "#".
    const std::string rule(kWorkingDirectoryRule, '#');
    dbg_csol.Output("%s\n", rule.c_str());
    dbg_csol.Output("####!!!!$$$$$$ pwd - %s\n", g_workingDirectory);
    dbg_csol.Output("%s\n", rule.c_str());
}

const char* Variable_WorkingDirectory() { return g_workingDirectory != nullptr ? g_workingDirectory : ""; }

void Variable_FreeWorkingDirectory() {
    // Resetting to null makes working_directory read "" again and lets a later
    // Variable_InitWorkingDirectory set it anew.
    MEM_FREE(g_workingDirectory);
    g_workingDirectory = nullptr;
    // Both error copies are released, and clearing the flag makes error_last read the reporter's
    // text again.
    Keep(&g_assignedError, nullptr);
    Keep(&g_reporterErrorAtAssignment, nullptr);
    g_errorAssigned = false;
}
