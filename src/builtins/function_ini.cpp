// Ini files (one open at a time, over the foundation's IniFile) and the
// registry emulation: named values held in memory for the run of the
// program, nothing read from or written to any system store.
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "builtins/function_file.h"
#include "foundation/ini.h"
#include "foundation/memory_manager.h"
#include "foundation/strings.h"
#include "script/error_report.h"
#include "script/function_table.h"

namespace {

// Every ini and registry handler has the full script call shape; UNUSED_CONTEXT silences the
// parameters a handler ignores.
#define INI_HANDLER(name) \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)
// Handlers that do not need every parameter.
#define UNUSED_CONTEXT \
    (void)self;        \
    (void)other;       \
    (void)result;      \
    (void)argc;        \
    (void)args

// These messages are shown when a built-in needs the open file and none is open.
constexpr const char* kReadUndefined = "Trying to read from undefined INI file";
constexpr const char* kChangeUndefined = "Trying to change undefined INI file";
// Room for "%f" of any double.
constexpr size_t kRealTextSize = 400;

// The one open file, owned here. It is null when no file is open, and ini_open replaces it after
// saving the old one.
IniFile* g_ini = nullptr;

// Text reads a missing argument and a non-string argument alike as the empty string.
bool IsText(int32_t argc, const ScriptValue* args, int32_t i) { return i < argc && args[i].kind == VALUE_STRING; }
const char* Text(int32_t argc, const ScriptValue* args, int32_t i) {
    return IsText(argc, args, i) ? ScriptValue_Text(&args[i]) : "";
}

// Saves before deleting, so changes made since ini_open reach the file. With nothing open it does
// nothing, so ini_close may be called twice.
void CloseIni() {
    if (g_ini == nullptr) return;
    g_ini->Save();
    delete g_ini;  // closes
    g_ini = nullptr;
}

// Reports the message and returns null when no file is open; each caller then returns at once and
// leaves the result untouched.
IniFile* OpenOrReport(const char* message) {
    if (g_ini == nullptr) Error_Show_Action(message, false);
    return g_ini;
}

// Any file already open is closed first, so a second ini_open saves and deletes the first one.
INI_HANDLER(F_IniOpen) {
    UNUSED_CONTEXT;
    CloseIni();
    g_ini = new IniFile;
    g_ini->Open(Text(argc, args, 0), false);
}

INI_HANDLER(F_IniClose) {
    UNUSED_CONTEXT;
    CloseIni();
}

INI_HANDLER(F_IniReadString) {
    UNUSED_CONTEXT;
    IniFile* ini = OpenOrReport(kReadUndefined);
    if (ini == nullptr) return;
    // Only exactly three string arguments pass. The third is the default handed to ReadString.
    if (argc != 3 || !IsText(argc, args, 0) || !IsText(argc, args, 1) || !IsText(argc, args, 2)) {
        Error_Show_Action("ini_read_string wrong type of arguments", false);
        return;
    }
    ScriptValue_SetString(result, ini->ReadString(Text(argc, args, 0), Text(argc, args, 1), Text(argc, args, 2)));
}

INI_HANDLER(F_IniReadReal) {
    UNUSED_CONTEXT;
    IniFile* ini = OpenOrReport(kReadUndefined);
    if (ini == nullptr) return;
    if (!IsText(argc, args, 0) || !IsText(argc, args, 1)) {
        Error_Show_Action("ini_read_real wrong type of arguments", false);
        return;
    }
    // A null default lets a missing key be told apart from a present one. The fallback is argument
    // 2: text goes through atof, a real is taken as it is, and no argument gives 0. Example: a
    // stored "3.5x" gives 3.5, and a missing key with default "7" gives 7.
    const char* value = ini->ReadString(Text(argc, args, 0), Text(argc, args, 1), nullptr);
    double real;
    if (value != nullptr) {
        real = atof(value);
    } else if (argc > 2 && args[2].kind == VALUE_STRING) {
        real = atof(ScriptValue_Text(&args[2]));
    } else {
        real = argc > 2 ? args[2].real : 0.0;
    }
    ScriptValue_SetReal(result, real);
}

INI_HANDLER(F_IniWriteString) {
    UNUSED_CONTEXT;
    IniFile* ini = OpenOrReport(kReadUndefined);
    if (ini == nullptr) return;
    // All three arguments must be strings; a real value is written through ini_write_real instead.
    if (!IsText(argc, args, 0) || !IsText(argc, args, 1) || !IsText(argc, args, 2)) {
        Error_Show_Action("Wrong argument types for ini_write_string", false);
        return;
    }
    ini->WriteKey(Text(argc, args, 0), Text(argc, args, 1), Text(argc, args, 2));
}

INI_HANDLER(F_IniWriteReal) {
    UNUSED_CONTEXT;
    IniFile* ini = OpenOrReport(kReadUndefined);
    if (ini == nullptr) return;
    if (!IsText(argc, args, 0) || !IsText(argc, args, 1) || argc < 3 || args[2].kind != VALUE_REAL) {
        Error_Show_Action("Wrong argument types for ini_write_real", false);
        return;
    }
    char text[kRealTextSize];
    // Written with six decimals, so 2.5 is stored as "2.500000".
    snprintf(text, sizeof text, "%f", args[2].real);
    ini->WriteKey(Text(argc, args, 0), Text(argc, args, 1), text);
}

INI_HANDLER(F_IniKeyExists) {
    UNUSED_CONTEXT;
    IniFile* ini = OpenOrReport(kReadUndefined);
    if (ini == nullptr) return;
    IniSection* section = ini->FindSection(Text(argc, args, 0));
    // A missing section answers 0 without looking for the key.
    bool found = section != nullptr && ini->FindKey(section, Text(argc, args, 1)) != nullptr;
    ScriptValue_SetReal(result, found ? 1 : 0);
}

INI_HANDLER(F_IniSectionExists) {
    UNUSED_CONTEXT;
    IniFile* ini = OpenOrReport(kReadUndefined);
    if (ini == nullptr) return;
    ScriptValue_SetReal(result, ini->FindSection(Text(argc, args, 0)) != nullptr ? 1 : 0);
}

INI_HANDLER(F_IniKeyDelete) {
    UNUSED_CONTEXT;
    // The deletes report the change message instead of the read message used above.
    if (IniFile* ini = OpenOrReport(kChangeUndefined)) ini->DeleteKey(Text(argc, args, 0), Text(argc, args, 1));
}

INI_HANDLER(F_IniSectionDelete) {
    UNUSED_CONTEXT;
    if (IniFile* ini = OpenOrReport(kChangeUndefined)) ini->DeleteSection(Text(argc, args, 0));
}

// ---- Registry emulation --------------------------------------------------------

// Named values, names compared without regard to letter case, values kept as
// text (reals in "%f" form); new names are appended at the tail.
class CRegistryList {
public:
    // There is one node per distinct name. The name and value are freed with MEM_FREE and the node
    // with delete.
    struct Node {
        char* name;   // owned
        char* value;  // owned, null until first written
        Node* next;
    };

    ~CRegistryList() { Clear(); }

    // A linear walk from the head in which the first match wins; "Score" and "SCORE" reach the
    // same node.
    Node* Find(const char* name) const {
        for (Node* node = m_head; node != nullptr; node = node->next) {
            if (strcasecmp(node->name, name) == 0) return node;
        }
        return nullptr;
    }
    bool Contains(const char* name) const { return Find(name) != nullptr; }
    // Does not look for an existing name. Set calls Find first, which keeps names unique.
    Node* Add(const char* name) {
        auto* node = new Node{String_Copy(name), nullptr, nullptr};
        if (m_tail != nullptr) {
            m_tail->next = node;
        } else {
            m_head = node;
        }
        m_tail = node;
        return node;
    }
    // Rewriting a name replaces its value but keeps the node in its place in the list.
    void Set(const char* name, const char* value) {
        Node* node = Find(name);
        if (node == nullptr) node = Add(name);
        MEM_FREE(node->value);
        node->value = String_Copy(value);
    }
    // m_tail is reset too, so the next Add starts a fresh list at the head.
    void Clear() {
        while (m_head != nullptr) {
            Node* next = m_head->next;
            MEM_FREE(m_head->name);
            MEM_FREE(m_head->value);
            delete m_head;
            m_head = next;
        }
        m_tail = nullptr;
    }

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
};

// One list for the whole program, emptied only by its destructor and Registry_Clear.
CRegistryList g_registry;

INI_HANDLER(F_RegistryWriteString) {
    UNUSED_CONTEXT;
    g_registry.Set(Text(argc, args, 0), Text(argc, args, 1));
}

INI_HANDLER(F_RegistryWriteReal) {
    UNUSED_CONTEXT;
    char text[kRealTextSize];
    // A missing or non-real value writes "0.000000".
    snprintf(text, sizeof text, "%f", argc > 1 && args[1].kind == VALUE_REAL ? args[1].real : 0.0);
    g_registry.Set(Text(argc, args, 0), text);
}

INI_HANDLER(F_RegistryReadString) {
    UNUSED_CONTEXT;
    CRegistryList::Node* node = g_registry.Find(Text(argc, args, 0));
    // An unknown name, or one that was never given a value, answers the empty string.
    ScriptValue_SetString(result, node != nullptr && node->value != nullptr ? node->value : "");
}

INI_HANDLER(F_RegistryReadReal) {
    UNUSED_CONTEXT;
    CRegistryList::Node* node = g_registry.Find(Text(argc, args, 0));
    // The stored text goes through atof, so a name written as "abc" reads as 0.
    ScriptValue_SetReal(result, node != nullptr && node->value != nullptr ? atof(node->value) : 0.0);
}

INI_HANDLER(F_RegistryExists) {
    UNUSED_CONTEXT;
    ScriptValue_SetReal(result, g_registry.Contains(Text(argc, args, 0)) ? 1 : 0);
}

// The forms with a key path and registry_set_root have no store to reach.
INI_HANDLER(F_RegistryNothing) {
    UNUSED_CONTEXT;
}

// Answers the empty string, as an unknown name does in registry_read_string.
INI_HANDLER(F_RegistryReadStringExt) {
    UNUSED_CONTEXT;
    ScriptValue_SetString(result, "");
}

}  // namespace

// Saves and closes the open file, if there is one, so its writes reach the file when the game
// ends.
void Ini_CloseAtGameEnd() { CloseIni(); }

void Registry_Clear() { g_registry.Clear(); }

// Each name is entered with its argument count. Every _ext form except registry_read_string_ext,
// and registry_set_root, shares the handler that does nothing.
void InitIniFunctions() {
    Function_Add("ini_open", F_IniOpen, 1);
    Function_Add("ini_close", F_IniClose, 0);
    Function_Add("ini_read_string", F_IniReadString, 3);
    Function_Add("ini_read_real", F_IniReadReal, 3);
    Function_Add("ini_write_string", F_IniWriteString, 3);
    Function_Add("ini_write_real", F_IniWriteReal, 3);
    Function_Add("ini_key_exists", F_IniKeyExists, 2);
    Function_Add("ini_section_exists", F_IniSectionExists, 1);
    Function_Add("ini_key_delete", F_IniKeyDelete, 2);
    Function_Add("ini_section_delete", F_IniSectionDelete, 1);
    Function_Add("registry_write_string", F_RegistryWriteString, 2);
    Function_Add("registry_write_real", F_RegistryWriteReal, 2);
    Function_Add("registry_read_string", F_RegistryReadString, 1);
    Function_Add("registry_read_real", F_RegistryReadReal, 1);
    Function_Add("registry_exists", F_RegistryExists, 1);
    Function_Add("registry_write_string_ext", F_RegistryNothing, 3);
    Function_Add("registry_write_real_ext", F_RegistryNothing, 3);
    Function_Add("registry_read_string_ext", F_RegistryReadStringExt, 2);
    Function_Add("registry_read_real_ext", F_RegistryNothing, 2);
    Function_Add("registry_exists_ext", F_RegistryNothing, 2);
    Function_Add("registry_set_root", F_RegistryNothing, 1);
}
