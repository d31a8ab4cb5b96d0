// The "Misc.." family: events of the calling instance, variables by name,
// QSL text compiled and run at run time, the debug console, the window
// handle, the process priority, the window title and the clipboard, and
// (from function_date.cpp) the date built-ins and (from
// function_external.cpp) the shared-library built-ins.
#include "builtins/function_misc.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "builtins/function_date.h"
#include "builtins/function_external.h"
#include "builtins/function_math.h"
#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "platform/desktop.h"
#include "platform/window.h"
#include "resources/object.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/error_report.h"
#include "script/event_context.h"
#include "script/fold.h"
#include "script/instance_lookup.h"
#include "script/function_table.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "script/vm_state.h"
#include "world/command_line.h"
#include "world/event.h"

namespace {

#define MISC_HANDLER(name) \
    void name([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

// The Other event that event_user(0) performs; event_user(n) performs this + n.
constexpr int32_t kOtherEventType = 7;
constexpr int32_t kUserEventBase = 10;

int32_t Int(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }

// The text of a real as scripts see it: through the string built-in, so
// that both print numbers alike ("" when that built-in is missing).
void RealAsText(ScriptValue* arg, CInstance* self, CInstance* other, ScriptValue* text) {
    int32_t id = kUnknownFunctionId;
    if (Function_Find("string", &id) && id < kScriptIdBase) Function_Call(id, text, self, other, 1, arg);
}

// ---- events --------------------------------------------------------------------------

MISC_HANDLER(F_EventPerform) { Perform_Event_Instance(self, other, Int(argc, args, 0), Int(argc, args, 1)); }

MISC_HANDLER(F_EventUser) {
    Perform_Event_Instance(self, other, kOtherEventType, kUserEventBase + Int(argc, args, 0));
}

MISC_HANDLER(F_EventPerformObject) {
    Perform_Event(self, other, Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2));
}

// The parent's version of the event being run; nothing at the top of the
// chain, nor in a timeline moment (whose context names a timeline, not an object).
MISC_HANDLER(F_EventInherited) {
    EventContext context = g_eventContext;
    if (context.type == kTimelineEventType) return;
    CObject* object = Object_Data(context.object);
    if (object == nullptr) return;
    int32_t parent = object->ParentIndex();
    if (Object_Data(parent) == nullptr) return;
    Perform_Event(self, other, parent, context.type, context.number);
}

// ---- variables by name -----------------------------------------------------------------

// Where a name's value lives: self's variables, or the globals.  A built-in
// variable's name reaches its getter and setter either way.
enum class Scope { kLocal, kGlobal };

// The id of the name in argument 0 (added to the name table when new); -1
// for a missing or empty name.
int32_t NameId(int32_t argc, const ScriptValue* args) {
    const char* name = MathArg_Text(argc, args, 0);
    return name == nullptr ? -1 : Code_Variable_Find(name);
}

// Index argument `i` rounded to the nearest integer; false, after the report
// that the language gives for such an index, when it names no element:
// negative or not a number, or a whole row width or more.  The test is made
// on the rounded real, so that no value outside the int range is converted.
bool IndexArgument(int32_t argc, const ScriptValue* args, int32_t i, int32_t* index) {
    double rounded = std::nearbyint(MathArg_Real(argc, args, i));
    if (!(rounded >= 0)) {
        Error_Show_Action("Negative array index", false);
        return false;
    }
    if (rounded >= kArrayRowWidth) {
        Error_Show_Action("Array index >= 32000", false);
        return false;
    }
    *index = static_cast<int32_t>(rounded);
    return true;
}

// The largest combined index, row and column each below the row width, must
// fit the store's int index.
static_assert(int64_t{kArrayRowWidth} * kArrayRowWidth - 1 <= INT32_MAX);

// The combined index of the index arguments from `first` on (none, i, or
// i and j, giving i * row width + j); false, after the report, when an index
// names no element.
bool ElementIndex(int32_t argc, const ScriptValue* args, int32_t first, int32_t dimensions, int32_t* index) {
    int32_t i = 0;
    int32_t j = 0;
    if (dimensions > 0 && !IndexArgument(argc, args, first, &i)) return false;
    if (dimensions > 1 && !IndexArgument(argc, args, first + 1, &j)) return false;
    *index = dimensions > 1 ? static_cast<int32_t>(int64_t{i} * kArrayRowWidth + j) : i;
    return true;
}

bool ReadVariable(Scope scope, CInstance* self, int32_t id, int32_t index, ScriptValue* out) {
    if (scope == Scope::kGlobal && id >= kUserVariableDispatch) return Variable_Global_GetValue(id, index, out);
    return Variable_GetValue(self, id, index, out);
}

void WriteVariable(Scope scope, CInstance* self, int32_t id, int32_t index, const ScriptValue* value) {
    if (scope == Scope::kGlobal && id >= kUserVariableDispatch) {
        Variable_Global_SetValue(id, index, value);
    } else {
        Variable_SetValue(self, id, index, value);
    }
}

// Whether the variable has been given a value.  A read alone cannot tell:
// while unset variables read as 0 the read of a missing one succeeds too, so
// user variables are looked up in their list.
template <Scope S>
MISC_HANDLER(VariableExists) {
    int32_t id = NameId(argc, args);
    if (id < 0) return;
    bool found = false;
    if (id >= kUserVariableDispatch) {
        CVariableList* list = S == Scope::kGlobal ? Variable_Globals() : self != nullptr ? Instance_Variables(self)
                                                                                          : nullptr;
        found = list != nullptr && list->Exists(id);
    } else {
        ScriptValue value = ScriptValue_Zero();
        found = ReadVariable(S, self, id, 0, &value);
        ScriptValue_Free(&value);
    }
    ScriptValue_SetReal(result, found ? 1.0 : 0.0);
}

template <Scope S, int32_t Dimensions>
MISC_HANDLER(VariableGet) {
    int32_t id = NameId(argc, args);
    int32_t index = 0;
    if (id < 0 || !ElementIndex(argc, args, 1, Dimensions, &index)) return;
    ScriptValue value = ScriptValue_Zero();
    ReadVariable(S, self, id, index, &value);
    ScriptValue_Free(result);
    *result = value;
}

template <Scope S, int32_t Dimensions>
MISC_HANDLER(VariableSet) {
    int32_t id = NameId(argc, args);
    int32_t index = 0;
    if (id < 0 || !ElementIndex(argc, args, 1, Dimensions, &index) || argc < Dimensions + 2) return;
    WriteVariable(S, self, id, index, &args[Dimensions + 1]);
}

// ---- the desktop ----------------------------------------------------------------------

// The main window's id on the display system, cut to 32 bits.
MISC_HANDLER(F_WindowHandle) { ScriptValue_SetReal(result, PlatformWindow_SystemId()); }
MISC_HANDLER(F_SetProgramPriority) { Platform_SetPriority(Int(argc, args, 0)); }

// The window's title as given; the game's own caption is left as it is.
MISC_HANDLER(F_SetApplicationTitle) {
    if (MathArg_IsString(argc, args, 0)) PlatformWindow_SetTitle(MathArg_Text(argc, args, 0));
}

MISC_HANDLER(F_ClipboardHasText) { ScriptValue_SetReal(result, Clipboard_HasText() ? 1 : 0); }
MISC_HANDLER(F_ClipboardGetText) { ScriptValue_SetString(result, Clipboard_GetText().c_str()); }
MISC_HANDLER(F_ClipboardSetText) { Clipboard_SetText(MathArg_Text(argc, args, 0)); }

// ---- code run at run time ----------------------------------------------------------------

// The sixteen argument slots and the argument count, set for a run of code
// and put back as they were when the object goes.
class ArgumentFrame {
public:
    // The slots take the arguments from args[1] on: at most 15, the rest
    // of the slots real 0.
    ArgumentFrame(int32_t argc, const ScriptValue* args) : m_saved(*Code_Argument_Slots()) {
        ArgumentSlots* slots = Code_Argument_Slots();
        for (ArgumentSlot& slot : slots->slot) slot = ArgumentSlot{VALUE_REAL, nullptr, 0.0};
        slots->used = 0;
        m_savedCount = g_VMArgumentCount;
        int32_t n = (argc < kArgumentSlotCount ? argc : kArgumentSlotCount) - 1;
        for (int32_t i = 0; i < n; ++i) {
            const ScriptValue& arg = args[i + 1];
            Code_Argument_Set(i, arg.kind, arg.kind == VALUE_STRING ? arg.str : nullptr, arg.real);
        }
        g_VMArgumentCount = n;
    }
    ~ArgumentFrame() {
        ArgumentSlots* slots = Code_Argument_Slots();
        for (ArgumentSlot& slot : slots->slot) MEM_FREE(slot.text);
        *slots = m_saved;
        g_VMArgumentCount = m_savedCount;
    }
    ArgumentFrame(const ArgumentFrame&) = delete;
    ArgumentFrame& operator=(const ArgumentFrame&) = delete;

private:
    ArgumentSlots m_saved;  // owns the caller's slot texts until they go back
    int32_t m_savedCount = 0;
};

// Counters naming the units of execute_string and execute_file; they only rise.
int32_t g_stringUnits = 0;
int32_t g_fileUnits = 0;

// Compiles `source` as a unit named prefix + counter and runs it with the
// caller's self and other; its result becomes the handler's.  A compilation
// error is shown (not fatal) after `failure`; a run-time error is reported.
void RunText(const std::string& source, const char* prefix, int32_t* counter, const char* failure,
             ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, const ScriptValue* args) {
    ArgumentFrame frame(argc, args);
    CCode code(source.c_str(), false);
    std::string name = prefix + std::to_string((*counter)++);
    if (!code.Compile(name.c_str())) {
        std::string message = std::string(failure) + Code_Error_LastText();
        Code_Error_Clear();
        Error_Show_Action(message.c_str(), false);
        return;
    }
    ScriptValue value = ScriptValue_Zero();
    Code_Execute_Report(self, other, &code, &value);
    ScriptValue_Free(result);
    *result = value;
}

MISC_HANDLER(F_ExecuteString) {
    if (argc < 1) return;
    const char* text = MathArg_Text(argc, args, 0);
    RunText(text != nullptr ? text : "", "Execute.", &g_stringUnits, "COMPILATION ERROR in string to be executed\n",
            result, self, other, argc, args);
}

// The file's text, each line (its line end kept) followed by one more "\n".
// The name goes through the confined file access like every other file a
// game reads (the save folder, then the program folder): a game never runs
// code from elsewhere.  False when neither folder holds such a regular file.
bool ReadSource(const char* name, std::string* source) {
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveThenBundleFile(name, &size);
    if (bytes == nullptr) return false;
    const char* text = reinterpret_cast<const char*>(bytes);
    size_t start = 0;
    for (size_t i = 0; i < static_cast<size_t>(size); ++i) {
        if (text[i] != '\n') continue;
        source->append(text + start, i + 1 - start);
        *source += '\n';
        start = i + 1;
    }
    if (start < static_cast<size_t>(size)) source->append(text + start, static_cast<size_t>(size) - start).append("\n");
    MEM_FREE(bytes);
    return true;
}

MISC_HANDLER(F_ExecuteFile) {
    if (argc < 1) return;
    const char* name = MathArg_Text(argc, args, 0);
    std::string source;
    if (name == nullptr || !ReadSource(name, &source)) {
        Error_Show_Action("Trying to execute non-existing file.", false);
        return;
    }
    RunText(source, "ExecuteFile.", &g_fileUnits, "COMPILATION ERROR in file to be executed\n", result, self, other,
            argc, args);
}

const MathFamilyEntry kEventFunctions[] = {
    {"event_inherited", F_EventInherited, 0},
    {"event_perform", F_EventPerform, 2},
    {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
};

// Compiling text at run time is left out of restricted platforms ("-steam").
const MathFamilyEntry kExecuteFunctions[] = {
    {"execute_string", F_ExecuteString, kAnyArgumentCount},
    {"execute_file", F_ExecuteFile, kAnyArgumentCount},
};

const MathFamilyEntry kMiscFunctions[] = {
    {"window_handle", F_WindowHandle, 0},
    {"show_debug_message", F_ShowDebugMessage, 1},
    {"set_program_priority", F_SetProgramPriority, 1},
    {"set_application_title", F_SetApplicationTitle, 1},
    {"variable_global_exists", VariableExists<Scope::kGlobal>, 1},
    {"variable_global_get", VariableGet<Scope::kGlobal, 0>, 1},
    {"variable_global_array_get", VariableGet<Scope::kGlobal, 1>, 2},
    {"variable_global_array2_get", VariableGet<Scope::kGlobal, 2>, 3},
    {"variable_global_set", VariableSet<Scope::kGlobal, 0>, 2},
    {"variable_global_array_set", VariableSet<Scope::kGlobal, 1>, 3},
    {"variable_global_array2_set", VariableSet<Scope::kGlobal, 2>, 4},
    {"variable_local_exists", VariableExists<Scope::kLocal>, 1},
    {"variable_local_get", VariableGet<Scope::kLocal, 0>, 1},
    {"variable_local_array_get", VariableGet<Scope::kLocal, 1>, 2},
    {"variable_local_array2_get", VariableGet<Scope::kLocal, 2>, 3},
    {"variable_local_set", VariableSet<Scope::kLocal, 0>, 2},
    {"variable_local_array_set", VariableSet<Scope::kLocal, 1>, 3},
    {"variable_local_array2_set", VariableSet<Scope::kLocal, 2>, 4},
    {"clipboard_has_text", F_ClipboardHasText, 0},
    {"clipboard_get_text", F_ClipboardGetText, 0},
    {"clipboard_set_text", F_ClipboardSetText, 1},
};

}  // namespace

void F_ShowDebugMessage(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args) {
    ScriptValue_SetReal(result, 0);
    if (argc < 1) return;
    if (args[0].kind == VALUE_STRING) {
        dbg_csol.Output("%s\n", ScriptValue_Text(&args[0]));
        return;
    }
    ScriptValue text = ScriptValue_Zero();
    RealAsText(&args[0], self, other, &text);
    dbg_csol.Output("%s\n", text.kind == VALUE_STRING ? ScriptValue_Text(&text) : "");
    ScriptValue_Free(&text);
}

// A built-in's id is its place in the function table, and precompiled code
// calls built-ins by id: the order of entry below is part of the game-file
// format.
void InitMiscFunctions() {
    MathFamily_Add(kEventFunctions);
    MiscFamily_AddExternalFunctions();
    if (!g_RunSettings.restrictedPlatform) MathFamily_Add(kExecuteFunctions);
    MathFamily_Add(kMiscFunctions);
    InitDateFunctions();
}
