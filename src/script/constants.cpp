#include "script/constants.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
#include "script/function_table_name_index.h"
#include "world/instance.h"
#include "world/room_table.h"

namespace {

// The table: parallel arrays grown by one entry per addition.
char** g_names = nullptr;
ScriptValue* g_values = nullptr;
int32_t g_count = 0;
// Names to the newest entry of each: every identifier the compiler meets
// that is not a resource is looked up here.
NameIndex g_index = {nullptr, 0, 0};

const char* ConstantNameAt(int32_t position) { return g_names[position]; }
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

// While a load compiles all of its code the resource tables stay as they
// are, and a big game's code names resources a great many times: the names
// then resolve through hash tables built once, the kinds before sounds in
// one and the kinds after in the other (sounds, few, are asked directly: the
// newer sound system keeps its names elsewhere).
struct ResourceIndex {
    bool built = false;
    std::unordered_map<std::string_view, int32_t> beforeSounds;
    std::unordered_map<std::string_view, int32_t> afterSounds;
};
ResourceIndex g_resourceIndex;

// Enters one kind's resources under their names unless an earlier kind has
// the name.  Within a kind the table's own lookup settles equal names (its
// order of search is its own), and a deleted entry's placeholder name is no
// identifier, so it never matches.
template <typename Count, typename NameOf>
void IndexKind(std::unordered_map<std::string_view, int32_t>* index, Count count, NameOf nameOf,
               int32_t (*find)(const char*)) {
    std::unordered_map<std::string_view, int32_t> kind;
    std::vector<std::string_view> repeated;
    for (int32_t i = 0; i < static_cast<int32_t>(count()); ++i) {
        const char* name = nameOf(i);
        if (!Code_IsValidName(name)) continue;
        if (!kind.emplace(name, i).second) repeated.push_back(name);
    }
    for (std::string_view name : repeated) kind[name] = find(std::string(name).c_str());
    for (const auto& [name, i] : kind)
        if (i >= 0) index->emplace(name, i);
}

int32_t FindIn(const std::unordered_map<std::string_view, int32_t>& index, const char* name) {
    auto found = index.find(name);
    return found != index.end() ? found->second : -1;
}

int32_t FindInResourceIndex(const char* name) {
    int32_t index = FindIn(g_resourceIndex.beforeSounds, name);
    if (index >= 0) return index;
    index = Sound_Find(name);
    if (index >= 0) return index;
    return FindIn(g_resourceIndex.afterSounds, name);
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
    if (g_names[g_count - 1] != nullptr) NameIndex_Put(&g_index, g_count - 1, ConstantNameAt);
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
    NameIndex_Free(&g_index);
}

int32_t Code_Constant_Count() { return g_count; }

const char* Code_Constant_Name(int32_t position) {
    return position >= 0 && position < g_count ? g_names[position] : nullptr;
}

const ScriptValue* Code_Constant_Value(int32_t position) {
    return position >= 0 && position < g_count ? &g_values[position] : nullptr;
}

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

void Code_Constant_BeginResourceIndex() {
    Code_Constant_EndResourceIndex();
    std::unordered_map<std::string_view, int32_t>* before = &g_resourceIndex.beforeSounds;
    std::unordered_map<std::string_view, int32_t>* after = &g_resourceIndex.afterSounds;
    IndexKind(before, Object_Count, Object_Name, Object_Find_By_Name);
    IndexKind(before, Sprite_Number, Sprite_GetName, [](const char* n) -> int32_t { return Sprite_Find(n); });
    IndexKind(after, Background_Number, Background_GetName,
              [](const char* n) -> int32_t { return Background_Find(n); });
    IndexKind(after, Path_Number, Path_Name, Path_Find);
    IndexKind(after, Font_Count, Font_GetName, [](const char* n) -> int32_t { return Font_Find(n); });
    IndexKind(after, TimeLine_Count, TimeLine_GetName, TimeLine_Find);
    IndexKind(after, Script_Count, Script_Name, Script_Find);
    IndexKind(after, Room_Count, Room_Name, Room_Find);
    g_resourceIndex.built = true;
}

void Code_Constant_EndResourceIndex() { g_resourceIndex = ResourceIndex(); }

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
    int32_t position = NameIndex_Find(&g_index, name, ConstantNameAt);
    return position >= 0 ? &g_values[position] : nullptr;
}

bool Code_Constant_Resolve(const char* name, ScriptValue* out) {
    ScriptValue_SetReal(out, 0);
    if (name == nullptr) return false;
    int32_t resource = g_findResource != nullptr ? g_findResource(name)
                       : g_resourceIndex.built           ? FindInResourceIndex(name)
                                                         : FindInResourceTables(name);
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
    // A temporary self and other: at (0, 0), id 0, of object 0, in no list.
    CInstance temporary(0, 0, 0, 0, false);
    Code_Execute_Value(&temporary, &temporary, &code, out);
    return true;
}

void Code_Constant_EnsureInit() {
    if (g_count == 0) Code_Constant_Init(false);
}
