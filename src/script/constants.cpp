#include "script/constants.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/sound_services.h"
#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "platform/message_box.h"
#include "resources/background.h"
#include "resources/font.h"
#include "resources/object.h"
#include "resources/options.h"
#include "resources/path.h"
#include "resources/script.h"
#include "resources/timeline.h"
#include "resources/sprite_table.h"
#include "script/code.h"
#include "script/code_error.h"
#include "world/instance.h"
#include "world/room_table.h"

namespace {

// The table: parallel arrays grown by one entry per addition.
char** g_names = nullptr;
ScriptValue* g_values = nullptr;
int32_t g_count = 0;
// Numbers the code units that Code_Constant_Evaluate makes.
int32_t g_evaluateCounter = 0;

// Name of an evaluated unit: "Constant." and the counter.
constexpr size_t kUnitNameSize = 32;

void ShowInMessageBox(const char* text) {
    MessageBox_Show("Quillmark", text, MessageBoxButtons::Ok, MessageBoxAnswer::Ok, MessageBoxIcon::Error);
}
ConstantMessageSink g_messageSink = ShowInMessageBox;
ResourceNameFinder g_findResource = nullptr;  // null: the resource tables

bool IsLetterOrUnderscore(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameCharacter(char c) { return IsLetterOrUnderscore(c) || (c >= '0' && c <= '9'); }

// The name without bytes below 33 at either end.
std::string Trimmed(const char* name) {
    std::string text = name != nullptr ? name : "";
    size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) < 33) ++first;
    size_t last = text.size();
    while (last > first && static_cast<unsigned char>(text[last - 1]) < 33) --last;
    return text.substr(first, last - first);
}

// A resource of that name, kind by kind in the compiler's order; -1 when none.
int32_t FindInResourceTables(const char* name) {
    int32_t (*const finders[])(const char*) = {
        Object_Find_By_Name,
        [](const char* n) -> int32_t { return Sprite_Find(n); },
        Sound_Find,
        [](const char* n) -> int32_t { return Background_Find(n); },
        Path_Find,
        [](const char* n) -> int32_t { return Font_Find(n); },
        TimeLine_Find,
        Script_Find,
        Room_Find,
    };
    for (auto find : finders) {
        int32_t index = find(name);
        if (index >= 0) return index;
    }
    return -1;
}

// The value a game constant's text gives: the evaluated expression, or real
// 0 when the text is empty or does not compile (said on the debug console).
ScriptValue GameConstantValue(const char* name, const char* text) {
    ScriptValue value = ScriptValue_Zero();
    if (text == nullptr || Trimmed(text).empty()) return value;
    if (!Code_Constant_Evaluate(text, &value)) {
        dbg_csol.Output("Constant %s: value \"%s\" does not compile, 0 used: %s\n", name, text, Code_Error_LastText());
        // The game goes on with 0: the error must not stay pending for the next compilation.
        Code_Error_Clear();
        ScriptValue_SetReal(&value, 0);
    }
    return value;
}

}  // namespace

void Code_Constant_SetMessageSink(ConstantMessageSink sink) {
    g_messageSink = sink != nullptr ? sink : ShowInMessageBox;
}

void Code_Constant_Add(const char* name, const ScriptValue* value) {
    int32_t count = g_count + 1;
    g_names = static_cast<char**>(MEM_REALLOC(g_names, count * sizeof(char*)));
    g_values = static_cast<ScriptValue*>(MEM_REALLOC(g_values, count * sizeof(ScriptValue)));
    g_names[g_count] = ScriptValue_DupText(name);
    g_values[g_count] = ScriptValue_Zero();
    ScriptValue_Copy(&g_values[g_count], value);
    g_count = count;
}

void Code_Constant_AddReal(const char* name, double real) {
    ScriptValue value = ScriptValue_Zero();
    value.real = real;
    Code_Constant_Add(name, &value);
}

void Code_Constant_AddString(const char* name, const char* text) {
    ScriptValue value = ScriptValue_Zero();
    ScriptValue_SetString(&value, text);
    Code_Constant_Add(name, &value);
    ScriptValue_Free(&value);
}

void Code_Constant_Free() {
    for (int32_t i = 0; i < g_count; ++i) {
        MEM_FREE(g_names[i]);
        ScriptValue_Free(&g_values[i]);
    }
    MEM_FREE(g_names);
    MEM_FREE(g_values);
    g_names = nullptr;
    g_values = nullptr;
    g_count = 0;
}

int32_t Code_Constant_Count() { return g_count; }

bool Code_IsValidName(const char* name) {
    if (name == nullptr || !IsLetterOrUnderscore(name[0])) return false;
    for (const char* c = name + 1; *c != '\0'; ++c)
        if (!IsNameCharacter(*c)) return false;
    return true;
}

bool Code_Constant_Define(const char* name, const ScriptValue* value) {
    std::string trimmed = Trimmed(name);
    if (!Code_IsValidName(trimmed.c_str())) {
        std::string message = "Constant name " + trimmed + "  is not valid.";
        g_messageSink(message.c_str());
        return false;
    }
    ScriptValue zero = ScriptValue_Zero();
    Code_Constant_Add(trimmed.c_str(), value != nullptr ? value : &zero);
    return true;
}

void Code_Constant_SetResourceFinder(ResourceNameFinder finder) { g_findResource = finder; }

bool Code_Constant_DefineGameConstant(const char* name, const char* valueText) {
    ScriptValue value = GameConstantValue(name, valueText);
    bool defined = Code_Constant_Define(name, &value);
    ScriptValue_Free(&value);
    return defined;
}

bool Code_Constant_Prepare() {
    for (int i = 0; i < Option_ConstantCount(); ++i)
        if (!Code_Constant_DefineGameConstant(Option_ConstantName(i), Option_ConstantValue(i))) return false;
    return true;
}

const ScriptValue* Code_Constant_FindValue(const char* name) {
    if (name == nullptr) return nullptr;
    for (int32_t i = g_count - 1; i >= 0; --i)
        if (g_names[i] != nullptr && strcmp(g_names[i], name) == 0) return &g_values[i];
    return nullptr;
}

bool Code_Constant_Resolve(const char* name, ScriptValue* out) {
    ScriptValue_SetReal(out, 0);
    if (name == nullptr) return false;
    int32_t resource = g_findResource != nullptr ? g_findResource(name) : FindInResourceTables(name);
    if (resource >= 0) {
        out->real = resource;
        return true;
    }
    const ScriptValue* value = Code_Constant_FindValue(name);
    if (value == nullptr) return false;
    ScriptValue_Copy(out, value);
    return true;
}

bool Code_Constant_Evaluate(const char* text, ScriptValue* out) {
    char unitName[kUnitNameSize];
    snprintf(unitName, sizeof unitName, "Constant.%d", g_evaluateCounter++);
    CCode code(text, true);
    if (!code.Compile(unitName)) return false;
    // A stand-in self and other: at (0, 0), id 0, of object 0, in no list.
    CInstance temporary(0, 0, 0, 0, false);
    Code_Execute_Value(&temporary, &temporary, &code, out);
    return true;
}

void Code_Constant_EnsureInit() {
    if (g_count == 0) Code_Constant_Init(false);
}
