#include "services/extension_dll.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "platform/native_library.h"
#include "world/command_line.h"

namespace {

struct DLLDefinition {
    std::string path;        // the library as resolved when it was defined
    void* module = nullptr;  // null once released
    std::string function;
    void* address = nullptr;
    int32_t convention = kDLLConventionC;
    int32_t argc = 0;
    int32_t types[kDLLMaxArguments] = {};
    int32_t resultType = kDLLTypeReal;
    NativeSignature* signature = nullptr;
};

// The table lives for the whole run; its records go with it when the
// program ends, without releasing any library.
struct DefinitionTable {
    std::vector<DLLDefinition*> records;
    ~DefinitionTable() {
        for (DLLDefinition* definition : records) {
            NativeSignature_Free(definition->signature);
            delete definition;
        }
    }
};
DefinitionTable g_table;
std::vector<DLLDefinition*>& g_definitions = g_table.records;

bool EndsWithDll(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return tail == ".dll";
}

// The names a game's library name may stand for here, in the order tried.
std::vector<std::string> Candidates(const std::string& name) {
    std::vector<std::string> names{name};
    if (!EndsWithDll(name)) return names;
    std::string stem = name.substr(0, name.size() - 4);
    size_t slash = stem.find_last_of("/\\");
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    names.push_back(stem + ".so");
    names.push_back(stem.substr(0, base) + "lib" + stem.substr(base) + ".so");
    return names;
}

std::string Resolve(const char* dll) {
    std::vector<std::string> names = Candidates(dll);
    char path[kLoadSavePathSize];
    for (const std::string& name : names) {
        LoadSave_SavePath(path, sizeof path, name.c_str());
        if (path[0] != '\0' && FileExists(path)) return path;
        LoadSave_BundlePath(path, sizeof path, name.c_str());
        if (path[0] != '\0' && FileExists(path)) return path;
    }
    return names.back();
}

// The module of the last definition from that library, or null.
void* LoadedModule(const std::string& path) {
    void* module = nullptr;
    for (const DLLDefinition* definition : g_definitions)
        if (definition->path == path) module = definition->module;
    return module;
}

void* FindFunction(void* module, const char* name, int32_t argc, const int32_t* types) {
    void* address = NativeLibrary_Symbol(module, name);
    if (address != nullptr) return address;
    // Libraries built for the standard convention may export only the
    // decorated name: "_name@bytes", 4 bytes a text and 8 a real.
    int32_t bytes = 0;
    for (int32_t i = 0; i < argc; ++i) bytes += types[i] != kDLLTypeReal ? 4 : 8;
    std::string decorated = "_" + std::string(name) + "@" + std::to_string(bytes);
    return NativeLibrary_Symbol(module, decorated.c_str());
}

}  // namespace

int32_t DLL_Define(const char* dll, const char* function, int32_t convention, int32_t argc, const int32_t* types,
                   int32_t resultType) {
    if (dll == nullptr || function == nullptr || argc < 0 || argc > kDLLMaxArguments) return -1;
    if (argc > kDLLMaxMixedArguments)
        for (int32_t i = 0; i < argc; ++i)
            if (types[i] != kDLLTypeReal) return -1;
    std::string path = Resolve(dll);
    bool isString[kDLLMaxArguments];
    for (int32_t i = 0; i < argc; ++i) isString[i] = types[i] != kDLLTypeReal;
    void* module = nullptr;
    void* address = nullptr;
    NativeSignature* signature = nullptr;
    // With "-ext" no library is even loaded (loading runs its start-up code):
    // the definition is kept without one, and its calls answer 0.
    if (!g_RunSettings.noExternalCalls) {
        module = LoadedModule(path);
        if (module == nullptr) module = NativeLibrary_Open(path.c_str());
        if (module == nullptr) return -1;
        address = FindFunction(module, function, argc, types);
        if (address == nullptr) return -1;  // the library stays loaded, as a later definition may use it
        signature = NativeSignature_Make(argc, isString, resultType != kDLLTypeReal);
        if (signature == nullptr) return -1;
    }
    auto* definition = new DLLDefinition;
    definition->path = path;
    definition->module = module;
    definition->function = function;
    definition->address = address;
    definition->convention = convention;
    definition->argc = argc;
    for (int32_t i = 0; i < argc; ++i) definition->types[i] = isString[i] ? kDLLTypeString : kDLLTypeReal;
    definition->resultType = resultType != kDLLTypeReal ? kDLLTypeString : kDLLTypeReal;
    definition->signature = signature;
    g_definitions.push_back(definition);
    return static_cast<int32_t>(g_definitions.size()) - 1;
}

void DLL_Call(int32_t index, int32_t argc, ScriptValue* args, ScriptValue* result) {
    ScriptValue_SetReal(result, 0);
    if (index < 0 || index >= DLL_Count()) return;
    const DLLDefinition* definition = g_definitions[static_cast<size_t>(index)];
    if (argc != definition->argc || definition->module == nullptr) return;
    if (g_RunSettings.noExternalCalls) return;
    double reals[kDLLMaxArguments];
    const char* strings[kDLLMaxArguments];
    for (int32_t i = 0; i < argc; ++i) {
        // Each argument goes as its declared type whatever its value's kind;
        // a real where a text is expected becomes "" (never a null pointer).
        bool text = args[i].kind == VALUE_STRING;
        reals[i] = text ? 0.0 : args[i].real;
        strings[i] = text ? ScriptValue_Text(&args[i]) : "";
    }
    double real = 0;
    const char* string = nullptr;
    NativeSignature_Call(definition->signature, definition->address, reals, strings, &real, &string);
    if (definition->resultType == kDLLTypeReal)
        result->real = real;  // result is already a real (set above)
    else
        ScriptValue_SetString(result, string);  // a copy: the library keeps its own memory
}

void DLL_Free(const char* dll) {
    if (dll == nullptr) return;
    // Definitions store the resolved path; a script frees by the name it
    // defined with, so both forms are accepted.
    std::string resolved = Resolve(dll);
    bool released = false;
    for (DLLDefinition* definition : g_definitions) {
        if (definition->module == nullptr || (definition->path != dll && definition->path != resolved)) continue;
        if (!released) NativeLibrary_Close(definition->module);
        released = true;
        definition->module = nullptr;
    }
}

void DLL_FreeAll() {
    for (DLLDefinition* definition : g_definitions)
        if (definition->module != nullptr) DLL_Free(definition->path.c_str());
}

int32_t DLL_Count() { return static_cast<int32_t>(g_definitions.size()); }

void DLL_Reset() {
    DLL_FreeAll();
    for (DLLDefinition* definition : g_definitions) {
        NativeSignature_Free(definition->signature);
        delete definition;
    }
    g_definitions.clear();
}
