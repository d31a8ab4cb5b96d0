// The code store that writes precompiled code (see precompile.h).
#include "precompile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

#include "resources/code_link.h"
#include "resources/debug_info.h"
#include "resources/game_file.h"
#include "script/builtin_vars.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/constants.h"
#include "script/fold.h"
#include "script/function_table.h"
#include "script/vm_buffer.h"
#include "script/variables.h"
#include "script/vm_opcodes.h"
#include "world/game_room.h"
#include "world/startup.h"

namespace quillpack {

namespace {

constexpr uint32_t kContainerHeader = 8;
constexpr uint32_t kChunkHeader = 8;
constexpr uint32_t kLinkRecordWords = 3;
constexpr uint32_t kFirstOccurrenceWord = 2;
// A code entry's code follows its name and length words.
constexpr uint32_t kEntryHeader = 8;
// The chain distance of a variable operand: the low 29 bits, below the
// reference's flags.
constexpr uint32_t kVariableChainMask = 0x1FFFFFFF;

uint32_t GetWord(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { memcpy(bytes.data() + at, &value, 4); }

// The registration of the built-ins prints its family markers on the
// console; a tool's output is not the place for them.
class QuietStdout {
public:
    QuietStdout() {
        fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout() {
        fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
    }

private:
    int m_saved;
};

// The project's scripts, as the compiler's function lookup sees them.
const Project* g_project = nullptr;

// Names to indices, built once per project: the code of a big project names
// resources many thousands of times.  Of equal names the first is kept,
// which is what a walk of the lists from the start would find.
std::unordered_map<std::string_view, int32_t> g_scriptIndex;
std::unordered_map<std::string_view, int32_t> g_resourceIndex;

int32_t FindIn(const std::unordered_map<std::string_view, int32_t>& index, const char* name) {
    auto found = index.find(name);
    return found != index.end() ? found->second : -1;
}

int32_t FindProjectScript(const char* name) { return FindIn(g_scriptIndex, name); }

const CallableProvider kProjectScripts = {FindProjectScript, nullptr, nullptr};

// The project's extension functions, by name and by id.
const ExtensionFunctionDef* FindProjectExtension(bool (*match)(const ExtensionFunctionDef&, const void*),
                                                 const void* key) {
    for (const ExtensionDef& package : g_project->extensions)
        for (const ExtensionFileDef& file : package.files)
            for (const ExtensionFunctionDef& function : file.functions)
                if (match(function, key)) return &function;
    return nullptr;
}

const ExtensionFunctionDef* ExtensionById(int32_t id) {
    return FindProjectExtension(
        [](const ExtensionFunctionDef& f, const void* key) { return f.id == *static_cast<const int32_t*>(key); }, &id);
}

int32_t FindExtensionByName(const char* name) {
    const ExtensionFunctionDef* function = FindProjectExtension(
        [](const ExtensionFunctionDef& f, const void* key) { return f.name == static_cast<const char*>(key); }, name);
    return function != nullptr ? function->id : -1;
}

int32_t ExtensionArgumentCount(int32_t id) {
    const ExtensionFunctionDef* function = ExtensionById(id);
    return function != nullptr ? function->argumentCount : kBadFunctionId;
}

const CallableProvider kProjectExtensions = {FindExtensionByName, ExtensionArgumentCount, nullptr};

// One place in the code that names something: its position in the entry's code.
struct Occurrence {
    size_t entry;
    uint32_t pc;
};

struct CodeEntry {
    std::string name;
    std::vector<uint8_t> code;
    std::string source;
    std::vector<uint8_t> pairs;  // (code position, source position) words
};

// Enters each resource of a list under its name, unless an earlier one has it.
template <typename Def>
void IndexNames(std::unordered_map<std::string_view, int32_t>* index, const std::vector<Def>& defs) {
    for (size_t i = 0; i < defs.size(); ++i) index->emplace(defs[i].name, static_cast<int32_t>(i));
}

// Resource names as the runtime resolves them, kind by kind in the compiler's
// order (Code_Constant_Resolve's), but from the project: the game's tables do
// not exist in the writer.  A kind left out here compiles its names to 0 or
// to an undefined variable where the source game sees the resource.
void IndexProject(const Project& project) {
    g_scriptIndex.clear();
    g_resourceIndex.clear();
    IndexNames(&g_scriptIndex, project.scripts);
    IndexNames(&g_resourceIndex, project.objects);
    IndexNames(&g_resourceIndex, project.sprites);
    IndexNames(&g_resourceIndex, project.sounds);
    IndexNames(&g_resourceIndex, project.backgrounds);
    IndexNames(&g_resourceIndex, project.paths);
    IndexNames(&g_resourceIndex, project.fonts);
    IndexNames(&g_resourceIndex, project.timelines);
    IndexNames(&g_resourceIndex, project.scripts);
    IndexNames(&g_resourceIndex, project.rooms);
}

int32_t FindProjectResource(const char* name) { return FindIn(g_resourceIndex, name); }

class PrecompiledCodeStore;
// The store whose entries the debug file describes.
const PrecompiledCodeStore* g_lastStore = nullptr;

// "Error in code at line N:\n   TEXT\n\nat position P: MESSAGE", as the
// compiler reports it, becomes "line N: MESSAGE"; any other text is kept,
// on one line.
std::string ShortError(const std::string& text) {
    int line = 0;
    const size_t at = text.find("\n\nat position ");
    const size_t colon = at == std::string::npos ? std::string::npos : text.find(": ", at);
    if (sscanf(text.c_str(), "Error in code at line %d", &line) == 1 && colon != std::string::npos)
        return "line " + std::to_string(line) + ": " + text.substr(colon + 2);
    std::string flat = text;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    return flat;
}

}  // namespace

ProjectCompiler::ProjectCompiler(const Project& project) {
    g_project = &project;
    IndexProject(project);
    Function_SetScriptProvider(&kProjectScripts);
    Function_SetExtensionProvider(&kProjectExtensions);
    if (Function_Count() == 0) {
        QuietStdout quiet;
        InitQSLFunctions();
    }
    Variable_BuiltIn_EnsureInit();
    // The compiler records globalvar declarations in the global flags;
    // emptied here, they hold this project's declarations only.
    Variable_Init();
    Code_Constant_EnsureInit();
    // A constant's value is evaluated on a temporary instance of the
    // runtime's own kind, whose variables the world's lookups reach.
    GameRoom_InstallLookups();
    // Code names resources and the game's own constants: both must
    // compile to the values the runtime gives them.
    Code_Constant_SetResourceFinder(FindProjectResource);
    for (const auto& [constantName, valueText] : project.constants)
        Code_Constant_DefineGameConstant(constantName.c_str(), valueText.c_str());
}

ProjectCompiler::~ProjectCompiler() {
    Code_Constant_SetResourceFinder(nullptr);
    Function_SetScriptProvider(nullptr);
    Function_SetExtensionProvider(nullptr);
    g_scriptIndex.clear();
    g_resourceIndex.clear();
    g_project = nullptr;
}

bool ProjectCompiler::Compile(const std::string& text, const std::string& unit, CompiledUnit* out,
                              std::string* error) {
    CCode code(text.c_str(), false);
    if (!code.Compile(unit.c_str())) {
        *error = ShortError(Code_Error_LastText());
        return false;
    }
    // The unit's name as compiling made it (white space as "_"), the name
    // the runtime gives the same code when it compiles it itself.
    out->name = code.Name() != nullptr ? code.Name() : unit;
    out->code.clear();
    out->pairs.clear();
    if (code.Code() != nullptr) out->code.assign(code.Code()->Data(), code.Code()->Data() + code.Code()->Size());
    if (code.DebugTable() != nullptr)
        out->pairs.assign(code.DebugTable()->Data(), code.DebugTable()->Data() + code.DebugTable()->Size());
    return true;
}

namespace {

class PrecompiledCodeStore : public CodeStore {
public:
    PrecompiledCodeStore(ProjectCompiler& compiler, CompiledCode compiled)
        : m_compiler(compiler), m_compiled(std::move(compiled)) {
        g_lastStore = this;
    }
    ~PrecompiledCodeStore() override {
        if (g_lastStore == this) g_lastStore = nullptr;
    }

    const std::vector<CodeEntry>& Entries() const { return m_entries; }

    void WriteCodeWord(ChunkWriter& out, StringPool& strings, const std::optional<std::string>& code,
                       const std::string& unit) override {
        out.I32(code ? Compile(strings, *code, unit) : -1);
    }

    void WriteActionCode(ChunkWriter& out, StringPool& strings, size_t record, const std::string& code,
                         const std::string& unit) override {
        out.SetU32(record + 4 * kActionCodeIndexWord, static_cast<uint32_t>(Compile(strings, code, unit)));
        out.SetU32(record + 4 * kActionCodeTextWord, 0);
    }

    bool AddChunks(WadWriter& wad, std::string* error) override {
        if (!m_error.empty()) {
            *error = m_error;
            return false;
        }
        std::vector<size_t> entryCode = WriteCode(wad);
        ChunkWriter& variables = WriteLinks(wad, "VARI", m_variables, entryCode);
        WriteDeclaredGlobals(wad, variables);
        WriteLinks(wad, "FUNC", m_functions, entryCode);
        return true;
    }

private:
    using NameChains = std::map<std::string, std::vector<Occurrence>>;

    // Adds one piece of code as a new entry, compiled when the project was
    // checked (compiled now when it was not); returns its index.
    int32_t Compile(StringPool& strings, const std::string& text, const std::string& unit) {
        CompiledUnit compiled;
        auto found = m_compiled.find(unit);
        if (found != m_compiled.end() && *found->second.source == text) {
            compiled = std::move(found->second);
            m_compiled.erase(found);
        } else if (std::string error; !m_compiler.Compile(text, unit, &compiled, &error)) {
            if (m_error.empty()) m_error = "cannot compile " + unit + ": " + error;
            return -1;
        }
        m_entries.push_back(CodeEntry{std::move(compiled.name), std::move(compiled.code), text,
                                      std::move(compiled.pairs)});
        Collect(strings, m_entries.size() - 1);
        return static_cast<int32_t>(m_entries.size() - 1);
    }

    // Notes every variable and function operand by name, and turns string
    // operands into STRG indices.
    void Collect(StringPool& strings, size_t index) {
        std::vector<uint8_t>& code = m_entries[index].code;
        for (int32_t pc = 0; pc + 4 <= static_cast<int32_t>(code.size());) {
            uint32_t word = GetWord(code, static_cast<size_t>(pc));
            int32_t next = VM_NextInstruction(code.data(), pc);
            uint8_t op = VM_Opcode(word);
            if ((op & kOpHasOperand) && next <= static_cast<int32_t>(code.size())) {
                size_t operand = static_cast<size_t>(pc) + 4;
                Occurrence at{index, static_cast<uint32_t>(pc)};
                if (op == OP_CALL)
                    m_functions[FunctionName(static_cast<int32_t>(GetWord(code, operand)))].push_back(at);
                else if ((op == OP_PUSH || op == OP_POP) && VM_T1(word) == VT_VAR)
                    m_variables[Code_Variable_GetName(static_cast<int32_t>(GetWord(code, operand) & kVarRefIdMask))]
                        .push_back(at);
                else if (VM_T1(word) == VT_STRING)
                    SetWord(code, operand, strings.Add(VM_StringConstant_Get(GetWord(code, operand))));
            }
            pc = next;
        }
    }

    static std::string FunctionName(int32_t id) {
        if (id >= kExtensionIdBase) return ExtensionById(id - kExtensionIdBase)->name;
        if (id >= kScriptIdBase) return g_project->scripts[static_cast<size_t>(id - kScriptIdBase)].name;
        const char* name = "";
        BuiltinHandler handler = nullptr;
        int32_t count = 0;
        Function_GetEntry(id, &name, &handler, &count);
        return name;
    }

    // CODE: the list, then each entry {name, length, code}; returns where
    // each entry's code begins in the chunk.
    std::vector<size_t> WriteCode(WadWriter& wad) {
        ChainOperands();
        ChunkWriter& out = wad.AddChunk("CODE");
        size_t slots = out.List(static_cast<uint32_t>(m_entries.size()));
        std::vector<size_t> codeAt;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            out.SetLocal(slots + 4 * i, out.Here());
            out.String(wad.Strings(), m_entries[i].name);
            out.U32(static_cast<uint32_t>(m_entries[i].code.size()));
            codeAt.push_back(out.Here());
            out.Bytes(m_entries[i].code.data(), m_entries[i].code.size());
        }
        return codeAt;
    }

    // Every operand of a chain holds the distance to the next occurrence (the
    // last one 0), in its low bits; the bits above stay the instruction's.
    // The distances depend only on the sizes of the entries, which chaining
    // leaves alone, so every chain is written in one walk before any entry.
    void ChainOperands() {
        std::vector<int64_t> entryAt = EntryPositions();
        auto position = [&](const Occurrence& at) { return entryAt[at.entry] + kEntryHeader + at.pc; };
        for (const auto* chains : {&m_variables, &m_functions}) {
            uint32_t mask = chains == &m_variables ? kVariableChainMask : 0xFFFFFFFFu;
            for (const auto& [name, places] : *chains) {
                for (size_t k = 0; k < places.size(); ++k) {
                    int64_t distance = k + 1 < places.size() ? position(places[k + 1]) - position(places[k]) : 0;
                    std::vector<uint8_t>& code = m_entries[places[k].entry].code;
                    size_t operand = places[k].pc + 4;
                    SetWord(code, operand, (GetWord(code, operand) & ~mask) | (static_cast<uint32_t>(distance) & mask));
                }
            }
        }
    }

    // Where each entry lies relative to the start of CODE's entries (its name
    // and length words, then its code); the chain distances only need
    // differences, so any fixed origin will do.
    std::vector<int64_t> EntryPositions() const {
        std::vector<int64_t> at(m_entries.size());
        int64_t position = 0;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            at[i] = position;
            position += 4 + 4 + static_cast<int64_t>(m_entries[i].code.size());
        }
        return at;
    }

    static ChunkWriter& WriteLinks(WadWriter& wad, const char (&id)[5], const NameChains& chains,
                                   const std::vector<size_t>& entryCode) {
        ChunkWriter& out = wad.AddChunk(id);
        for (const auto& [name, places] : chains) {
            out.String(wad.Strings(), name);
            out.U32(static_cast<uint32_t>(places.size()));
            // Relative to CODE's data until Precompile_FixOffsets.
            out.U32(static_cast<uint32_t>(entryCode[places.front().entry] + places.front().pc));
        }
        return out;
    }

    // After the linked names, one record {name, kGlobalVarRecordCount, 0} for
    // each variable that the compiled code declared with globalvar.
    static void WriteDeclaredGlobals(WadWriter& wad, ChunkWriter& out) {
        for (int32_t i = 0; i < g_VariableGlobalFlags.count; ++i) {
            if (!Variable_IsGlobalVar(kUserVariableBase + i)) continue;
            out.String(wad.Strings(), Code_Variable_GetName(kUserVariableBase + i));
            out.I32(kGlobalVarRecordCount);
            out.U32(0);
        }
    }

    ProjectCompiler& m_compiler;
    CompiledCode m_compiled;
    std::vector<CodeEntry> m_entries;
    NameChains m_variables;
    NameChains m_functions;
    std::string m_error;
};

struct FoundChunk {
    size_t data = 0;
    uint32_t size = 0;
    bool found = false;
};

FoundChunk FindChunk(const std::vector<uint8_t>& file, uint32_t id) {
    size_t position = kContainerHeader;
    while (position + kChunkHeader <= file.size()) {
        uint32_t size = GetWord(file, position + 4);
        if (GetWord(file, position) == id) return {position + kChunkHeader, size, true};
        position += kChunkHeader + size;
    }
    return {};
}

// A chunk that is a list with one entry per code entry, each written by write(entry).
template <typename WriteEntry>
void EntryList(WadWriter& wad, const char (&id)[5], const std::vector<CodeEntry>& entries, WriteEntry write) {
    ChunkWriter& out = wad.AddChunk(id);
    size_t slots = out.List(static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        out.SetLocal(slots + 4 * i, out.Here());
        write(out, wad.Strings(), entries[i]);
    }
}

}  // namespace

std::unique_ptr<CodeStore> MakePrecompiledCodeStore(ProjectCompiler& compiler, CompiledCode compiled) {
    return std::make_unique<PrecompiledCodeStore>(compiler, std::move(compiled));
}

bool Precompile_FixOffsets(std::vector<uint8_t>* file, std::string* error) {
    FoundChunk code = FindChunk(*file, Wad_ChunkId("CODE"));
    if (!code.found) {
        *error = "the precompiled file has no CODE chunk";
        return false;
    }
    for (uint32_t id : {Wad_ChunkId("VARI"), Wad_ChunkId("FUNC")}) {
        FoundChunk links = FindChunk(*file, id);
        for (uint32_t at = 0; links.found && at + 4 * kLinkRecordWords <= links.size; at += 4 * kLinkRecordWords) {
            // A declaration has no occurrence to place.
            if (static_cast<int32_t>(GetWord(*file, links.data + at + 4)) == kGlobalVarRecordCount) continue;
            size_t field = links.data + at + 4 * kFirstOccurrenceWord;
            SetWord(*file, field, GetWord(*file, field) + static_cast<uint32_t>(code.data));
        }
    }
    return true;
}

bool Precompile_WriteDebugFile(const char* gamePath, std::string* error) {
    char path[4096];
    if (g_lastStore == nullptr || !Debug_PathFor(gamePath, path, sizeof path)) return true;  // no place for one
    const std::vector<CodeEntry>& entries = g_lastStore->Entries();
    WadWriter wad;
    EntryList(wad, "DBGI", entries, [](ChunkWriter& out, StringPool&, const CodeEntry& entry) {
        out.U32(static_cast<uint32_t>(entry.pairs.size() / 8));
        out.Bytes(entry.pairs.data(), entry.pairs.size());
    });
    EntryList(wad, "SCPT", entries,
              [](ChunkWriter& out, StringPool& strings, const CodeEntry& entry) { out.String(strings, entry.source); });
    std::vector<uint8_t> file;
    if (!wad.Finish(&file)) {
        *error = "the debug file would pass 4 GB";
        return false;
    }
    FILE* out = fopen(path, "wb");
    bool written = out != nullptr && fwrite(file.data(), 1, file.size(), out) == file.size();
    if (out != nullptr && fclose(out) != 0) written = false;
    if (!written) *error = std::string("cannot write ") + path;
    return written;
}

}  // namespace quillpack
