/*
 * Keeps the table of scripts, loaded either from the game file's chunk or from the older stream
 * form. Each slot has an owned name copy and an entry in a name index, which code uses to find
 * scripts by name. Script_Init registers the table as the function table's script provider and as
 * the VM's code source, so calls reach Script_Find and Script_Perform. A script holds a
 * precompiled code index, plain text, or a scrambled block that is unscrambled on its first text
 * request, and Script_Prepare compiles each one after loading. Script_Perform saves the engine's
 * argument slots around each call, so nested calls leave the caller's arguments intact.
 */
#include "resources/script.h"

#include <cstdio>
#include <cstring>

#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "resources/code_link.h"
#include "resources/object.h"
#include "script/builtin_vars.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "script/function_table_name_index.h"
#include "script/vm_call.h"

namespace {

// Unit names and error messages are formatted into these.
constexpr size_t kUnitNameSize = 256;
// snprintf truncates longer messages to this size.
constexpr size_t kErrorSize = 1024;
// Versions of the stream forms of one script and of the table.
constexpr int32_t kStreamScrambled = 400;
// For the table, 400 reads records in line and 800 wraps each record in its own compressed block;
// for one script, 800 is a plain string and 400 a compressed, scrambled block.
constexpr int32_t kStreamPlain = 800;
// The least a table record takes: its present flag, or its block's length.
constexpr int32_t kMinRecordBytes = 4;

// Both arrays hold count entries and share indices: names[i] belongs to scripts[i].
struct ScriptTable {
    int32_t count = 0;
    CScript** scripts = nullptr;  // memory manager; null slot = unused
    char** names = nullptr;       // memory manager, owned copies
};
ScriptTable g_scripts;
// Names to positions: code calls scripts by name, one lookup per call in
// every piece of code compiled.
NameIndex g_scriptIndex = {nullptr, 0, 0};

// The name index calls this with indices it was given, so there is no bounds check.
const char* ScriptNameAt(int32_t index) { return g_scripts.names[index]; }

// One argument slot of the script engine, copied out.
struct SavedSlot {
    int32_t kind = VALUE_REAL;
    char* text = nullptr;
    double real = 0;
};

// Each saved text is freed in RestoreSlots once it is set back, so every SaveSlots must be paired
// with RestoreSlots.
void SaveSlots(SavedSlot* saved) {
    for (int32_t i = 0; i < kArgumentSlotCount; ++i) Code_Argument_Get(i, &saved[i].kind, &saved[i].text, &saved[i].real);
}

void RestoreSlots(SavedSlot* saved) {
    for (int32_t i = 0; i < kArgumentSlotCount; ++i) {
        Code_Argument_Set(i, saved[i].kind, saved[i].text, saved[i].real);
        MEM_FREE(saved[i].text);
    }
}

// Slots past argc are reset to real 0, so a script never sees leftovers. With argc 2, slots 0 and
// 1 come from args and the rest are 0; args beyond kArgumentSlotCount are ignored.
void FillSlots(int32_t argc, const ScriptValue* args) {
    for (int32_t i = 0; i < kArgumentSlotCount; ++i) {
        if (i < argc)
            Code_Argument_Set(i, args[i].kind, args[i].kind == VALUE_STRING ? ScriptValue_Text(&args[i]) : nullptr,
                              args[i].real);
        else
            Code_Argument_Set(i, VALUE_REAL, nullptr, 0.0);
    }
}

// A failure inside a script names the script before the error.
void PrefixError(int32_t index) {
    char text[kErrorSize];
    // A failure in nested scripts is prefixed at each level, giving "In script outer:\nIn script
    // inner:\n..." when each reported text becomes the last error.
    snprintf(text, sizeof text, "In script %s:\n%s", Script_Name(index), Code_Error_LastText());
    Code_Error_Clear();
    Code_Error(nullptr, 0, text);
}

// ---- plugs ---------------------------------------------------------------------------

bool CallScript(int32_t index, ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                ScriptValue* args) {
    return Script_Perform(index, self, other, argc, result, args);
}

// Null for an unused or out-of-range index.
CCode* ScriptCode(int32_t index) {
    CScript* script = Script_Data(index);
    return script != nullptr ? script->GetCode() : nullptr;
}

const CallableProvider kScriptProvider = {Script_Find, nullptr, CallScript};

}  // namespace

// ---- CScript ---------------------------------------------------------------------------------

CScript::CScript(const char* name) : m_name(name != nullptr ? name : "") {}

CScript::~CScript() { Clear(); }

// Resets everything except the name; each Load calls it first, so reloading replaces the earlier
// contents.
void CScript::Clear() {
    CStream::Delete(m_stream);
    m_stream = nullptr;
    delete m_code;
    m_code = nullptr;
    MEM_FREE(m_text);
    m_text = nullptr;
    MEM_FREE(m_streamText);
    m_streamText = nullptr;
    m_codeIndex = -1;
    m_fromStream = false;
}

bool CScript::LoadFromChunk(uint32_t entry) {
    Clear();
    uint32_t nameOffset = 0, word = 0;
    if (!Wad_ReadU32(entry, &nameOffset) || !Wad_ReadU32(entry + 4, &word))
        return Wad_Fail("a script entry runs past the file");
    const char* name = Wad_String(nameOffset);
    if (name == nullptr) return Wad_Fail("a script's name lies outside the file");
    m_name = name;
    // With precompiled code the second word is a code index; otherwise it is the offset of the
    // text.
    if (Wad_HasPrecompiledCode()) {
        m_codeIndex = static_cast<int32_t>(word);
        return true;
    }
    // A zero offset means no text, and GetText then gives "".
    if (word == 0) return true;
    const char* text = Wad_String(word);
    if (text == nullptr) return Wad_Fail("the text of script %s lies outside the file", name);
    m_text = String_Copy(text);
    return true;
}

bool CScript::LoadFromStream(CStream* stream) {
    Clear();
    int32_t version = stream->ReadInteger();
    if (version == kStreamPlain) {
        m_text = stream->ReadStringCopy();
    } else if (version == kStreamScrambled) {
        m_stream = ZDecompressStream(stream);
        if (m_stream == nullptr) return false;
    } else {
        return false;
    }
    // Marks the script so that Compile compiles its text even when the file carries precompiled
    // code.
    m_fromStream = true;
    return !stream->Failed();
}

const char* CScript::GetText() const {
    if (m_text != nullptr) return m_text;
    if (m_stream == nullptr) return "";
    // The text is unscrambled once and cached; later calls return the cache.
    if (m_streamText == nullptr) {
        // The script's own block stays scrambled; a copy is unscrambled whole.
        CStream plain;
        plain.CopyFromStream(m_stream, 0);
        plain.Unscramble(kScriptStreamSeed, 0, 0);
        plain.SetPosition(0);
        m_streamText = plain.ReadStringCopy();
        if (m_streamText == nullptr) m_streamText = String_Copy("");
    }
    return m_streamText;
}

bool CScript::Compile() {
    delete m_code;
    // Precompiled code reports success whatever Code_FromIndex returns.
    if (Wad_HasPrecompiledCode() && !m_fromStream) {
        m_code = Code_FromIndex(m_codeIndex, false);
        return true;
    }
    char name[kUnitNameSize];
    // For a script named scr_move the unit is "Script.scr_move".
    snprintf(name, sizeof name, "Script.%s", m_name);
    m_code = new CCode(GetText(), false);
    // m_code is kept even when compilation fails.
    return m_code->Compile(name);
}

// ---- the table ----------------------------------------------------------------------------------

void Script_Init() {
    Script_Free();
    Variable_BuiltIn_EnsureInit();
    Function_SetScriptProvider(&kScriptProvider);
    VM_SetScriptCodeSource(ScriptCode);
}

void Script_Free() {
    for (int32_t i = 0; i < g_scripts.count; ++i) {
        delete g_scripts.scripts[i];
        MEM_FREE(g_scripts.names[i]);
    }
    MEM_FREE(g_scripts.scripts);
    MEM_FREE(g_scripts.names);
    g_scripts = ScriptTable();
    NameIndex_Free(&g_scriptIndex);
}

bool Script_Load(const WadChunk& chunk) {
    WadList list;
    // The list is checked before the old table is freed, so a bad chunk leaves the previous table
    // intact.
    if (!Wad_CheckList(chunk, &list)) return false;
    Script_Free();
    g_scripts.count = static_cast<int32_t>(list.count);
    g_scripts.scripts = static_cast<CScript**>(MEM_ALLOC(sizeof(CScript*) * list.count));
    g_scripts.names = static_cast<char**>(MEM_ALLOC(sizeof(char*) * list.count));
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t entry = Wad_ListSlot(list, i);
        // An offset of 0 marks an unused slot.
        if (entry == 0) continue;
        CScript* script = new CScript("");
        g_scripts.scripts[i] = script;
        // On failure the table keeps every slot filled so far, including this script.
        if (!script->LoadFromChunk(entry)) return false;
        g_scripts.names[i] = String_Copy(script->Name());
        if (g_scripts.names[i] != nullptr) NameIndex_Add(&g_scriptIndex, static_cast<int32_t>(i), ScriptNameAt);
    }
    return true;
}

bool Script_Prepare() {
    for (int32_t i = 0; i < g_scripts.count; ++i) {
        CScript* script = g_scripts.scripts[i];
        // Empty slots are skipped. The first failure is reported, and the scripts after it stay
        // uncompiled.
        if (script == nullptr || script->Compile()) continue;
        char text[kErrorSize];
        snprintf(text, sizeof text, "COMPILATION ERROR in Script: %s\n%s", Script_Name(i), Code_Error_LastText());
        Error_Show(text, true);
        return false;
    }
    return true;
}

namespace {

// One index of the table's stream form: the present flag, then the name and
// the script.  False when the record is damaged.
bool ReadScriptRecord(CStream* record, int32_t index) {
    bool present = record->ReadBoolean();
    if (record->Failed()) return false;
    if (!present) return true;
    char* name = record->ReadStringCopy();
    // A missing name becomes an empty owned string, so the slot always has a name.
    g_scripts.names[index] = name != nullptr ? name : String_Copy("");
    if (record->Failed()) return false;
    CScript* script = new CScript(g_scripts.names[index]);
    g_scripts.scripts[index] = script;
    if (!script->LoadFromStream(record)) return false;
    // Only a script that loaded gets a name-index entry.
    NameIndex_Add(&g_scriptIndex, index, ScriptNameAt);
    return true;
}

}  // namespace

bool Script_LoadFromStream(CStream* stream) {
    Script_Free();
    int32_t version = stream->ReadInteger();
    if (version != kStreamScrambled && version != kStreamPlain) return false;
    int32_t count = stream->ReadInteger();
    // Every record takes at least 4 bytes, so 40 remaining bytes allow at most 10 records; a
    // larger count is rejected before allocation.
    if (stream->Failed() || count < 0 || count > stream->Remaining() / kMinRecordBytes) return false;
    if (count == 0) return true;
    g_scripts.count = count;
    g_scripts.scripts = static_cast<CScript**>(MEM_ALLOC(sizeof(CScript*) * size_t(count)));
    g_scripts.names = static_cast<char**>(MEM_ALLOC(sizeof(char*) * size_t(count)));
    for (int32_t i = 0; i < count; ++i) {
        // Under 800 every record is a compressed block of its own.
        if (!ZReadSlot(stream, version == kStreamPlain, [&](CStream* slot) { return ReadScriptRecord(slot, i); })) {
            // A damaged record empties the whole table rather than keeping the records read before
            // it.
            Script_Free();
            return false;
        }
    }
    return true;
}

int32_t Script_Count() { return g_scripts.count; }

bool Script_Exists(int32_t index) { return Script_Data(index) != nullptr; }

const char* Script_Name(int32_t index) {
    // Unused or out-of-range indices give kUndefinedName.
    if (!Script_Exists(index) || g_scripts.names[index] == nullptr) return kUndefinedName;
    return g_scripts.names[index];
}

int32_t Script_Find(const char* name) {
    if (name == nullptr) return -1;
    return NameIndex_Find(&g_scriptIndex, name, ScriptNameAt);
}

CScript* Script_Data(int32_t index) {
    return index >= 0 && index < g_scripts.count ? g_scripts.scripts[index] : nullptr;
}

bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc, ScriptValue* result,
                    const ScriptValue* args) {
    CScript* script = Script_Data(index);
    // Nothing is touched, including result, when the index holds no script.
    if (script == nullptr) return false;
    SavedSlot saved[kArgumentSlotCount];
    SaveSlots(saved);
    FillSlots(argc, args);
    bool ok = Code_Execute_Value(self, other, script->GetCode(), result);
    if (!ok) PrefixError(index);
    // The slots are restored whether or not the call succeeded.
    RestoreSlots(saved);
    return ok;
}
