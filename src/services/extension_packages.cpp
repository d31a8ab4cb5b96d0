// The extension packages: the EXTN reader, set-up at game preparation,
// the lookups the compiler makes, calls by id, and the initialisation and
// finalisation functions of a run.
#include "services/extension_packages.h"

#include <cstdio>
#include <cstring>

#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "foundation/random.h"
#include "foundation/stream.h"
#include "resources/game_file.h"
#include "resources/script.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/constants.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "services/extension_dll.h"
#include "services/platform_services.h"
#include "world/instance.h"

// ---- the classes -------------------------------------------------------------------------

int32_t CExtensionFunction::ArgumentType(int32_t index) const {
    // An index outside the stored types reads as real, so callers may ask for any index, even
    // negative, without checking bounds first.
    return index >= 0 && index < kExtensionArgumentTypes ? m_types[index] : kExtensionTypeReal;
}

void CExtensionFunction::SetArgumentType(int32_t index, int32_t type) {
    // Out-of-range indexes are dropped silently; this is how LoadFromStream can read one more type
    // word than is stored and discard it.
    if (index >= 0 && index < kExtensionArgumentTypes) m_types[index] = type;
}

// Shrinking both owned lists to zero deletes every function and constant record the file holds.
CExtensionFile::~CExtensionFile() {
    SetFunctionCount(0);
    SetConstantCount(0);
}

namespace {

// Owning pointer lists: shrinking deletes records from the end, and growing appends
// default-constructed ones. Records that stay are kept as they are, so Assign and the readers
// overwrite existing objects rather than replacing them. Lists grown here hold no null entries.
template <typename T>
void Resize(std::vector<T*>* list, size_t count) {
    while (list->size() > count) {
        delete list->back();
        list->pop_back();
    }
    while (list->size() < count) list->push_back(new T);
}

// Items are checked in list order, so when two items share a name the earlier one wins. Null
// entries are skipped.
template <typename T>
T* FirstNamed(const std::vector<T*>& list, const std::string& name) {
    for (T* item : list)
        if (item != nullptr && item->name == name) return item;
    return nullptr;
}

// The temporary folder of a package: "temp" and a whole number 0..998.
constexpr int32_t kTempFolderNumbers = 999;

}  // namespace

CExtensionFunction* CExtensionFile::FunctionByName(const std::string& name) const {
    return FirstNamed(functions, name);
}

// There is no null check: the list is filled only through Resize. When ids repeat, the first
// record in list order is returned.
CExtensionFunction* CExtensionFile::FunctionById(int32_t id) const {
    for (CExtensionFunction* function : functions)
        if (function->id == id) return function;
    return nullptr;
}

CExtensionConstant* CExtensionFile::ConstantByName(const std::string& name) const {
    return FirstNamed(constants, name);
}

void CExtensionFile::SetFunctionCount(size_t count) { Resize(&functions, count); }
void CExtensionFile::SetConstantCount(size_t count) { Resize(&constants, count); }

// Clear also draws a fresh random temporary folder name, so every new package starts with one.
CExtensionPackage::CExtensionPackage() { Clear(); }

CExtensionPackage::~CExtensionPackage() { SetFileCount(0); }

void CExtensionPackage::SetFileCount(size_t count) { Resize(&files, count); }

// Files are searched in order, and the first file holding the name wins over later files.
CExtensionFunction* CExtensionPackage::FunctionByName(const std::string& wanted) const {
    for (const CExtensionFile* file : files)
        if (CExtensionFunction* function = file->FunctionByName(wanted)) return function;
    return nullptr;
}

CExtensionFunction* CExtensionPackage::FunctionById(int32_t id) const {
    for (const CExtensionFile* file : files)
        if (CExtensionFunction* function = file->FunctionById(id)) return function;
    return nullptr;
}

CExtensionConstant* CExtensionPackage::ConstantByName(const std::string& wanted) const {
    for (const CExtensionFile* file : files)
        if (CExtensionConstant* constant = file->ConstantByName(wanted)) return constant;
    return nullptr;
}

// The file records are deleted and the name is emptied. The folder gets a new "tempN" name, for
// example "temp412".
void CExtensionPackage::Clear() {
    SetFileCount(0);
    name.clear();
    folder = "temp" + std::to_string(Random_Int(kTempFolderNumbers));
}

// ---- copies ----------------------------------------------------------------------------------

void CExtensionFile::Assign(const CExtensionFile& from) {
    // A deep copy: each list is resized to the source's count and then copied element by element
    // into the records this file already owns.
    fileName = from.fileName;
    initName = from.initName;
    finalName = from.finalName;
    kind = from.kind;
    SetFunctionCount(from.functions.size());
    for (size_t i = 0; i < functions.size(); ++i) functions[i]->Assign(*from.functions[i]);
    SetConstantCount(from.constants.size());
    for (size_t i = 0; i < constants.size(); ++i) constants[i]->Assign(*from.constants[i]);
}

// The name and folder are copied as they are, so the copy keeps the source's temporary folder
// rather than drawing a new one.
void CExtensionPackage::Assign(const CExtensionPackage& from) {
    name = from.name;
    folder = from.folder;
    SetFileCount(from.files.size());
    for (size_t i = 0; i < files.size(); ++i) files[i]->Assign(*from.files[i]);
}

// ---- the package stream form ------------------------------------------------------------------

namespace {

// The kind of file whose contents the stream does not carry.
constexpr int32_t kExtensionFileNoContents = 3;
// Contents of this kind are written to disk in the same way as a library's.
constexpr int32_t kExtensionFileOther = 4;  // contents written beside the libraries
// Counts in a stream above this are damage, not packages.
constexpr int32_t kStreamCountLimit = 65536;

// A null text from the stream becomes an empty string. The copy is released either way, and
// success depends only on the stream's failure state.
bool ReadText(CStream* stream, std::string* out) {
    char* text = stream->ReadStringCopy();
    *out = text != nullptr ? text : "";
    MEM_FREE(text);
    return !stream->Failed();
}

// A stored version that differs from kExtensionStreamVersion fails the whole record, as does a
// failed read.
bool ReadVersion(CStream* stream) { return stream->ReadInteger() == kExtensionStreamVersion && !stream->Failed(); }

// Negative counts and counts above the limit are rejected before Resize allocates, so damaged data
// cannot request millions of records.
bool ReadCount(CStream* stream, size_t* count) {
    int32_t value = stream->ReadInteger();
    if (stream->Failed() || value < 0 || value > kStreamCountLimit) return false;
    *count = static_cast<size_t>(value);
    return true;
}

// A name that stays one entry of its folder.
bool IsPlainName(const std::string& name) {
    // Rejects empty names, ".", ".." and any name with a slash or backslash. A name that passes
    // can be joined after "/" and still stay inside the target folder.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Without the bytes below 33 at either end.
std::string TrimmedBelow33(const std::string& text) {
    // Example: " \tabc\r\n" becomes "abc". A string made only of such bytes becomes empty.
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) < 33) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) < 33) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

// Stream layout: version, name, value.
bool CExtensionConstant::LoadFromStream(CStream* stream) {
    return ReadVersion(stream) && ReadText(stream, &name) && ReadText(stream, &value);
}

// Stream layout: version, name, external name, call kind, id, argument count, type words, return
// type.
bool CExtensionFunction::LoadFromStream(CStream* stream) {
    if (!ReadVersion(stream) || !ReadText(stream, &name) || !ReadText(stream, &externalName)) return false;
    // These integer reads are not checked one by one. Any failure is caught by the Failed() test
    // at the end.
    callKind = stream->ReadInteger();
    id = stream->ReadInteger();
    argumentCount = stream->ReadInteger();
    // Seventeen type words are stored; the seventeenth is never used.
    for (int32_t i = 0; i <= kExtensionArgumentTypes; ++i) SetArgumentType(i, stream->ReadInteger());
    returnType = stream->ReadInteger();
    // Any return type other than string or real is forced to real.
    if (returnType != kExtensionTypeString && returnType != kExtensionTypeReal) returnType = kExtensionTypeReal;
    externalName = TrimmedBelow33(externalName);
    // An external name that is empty after trimming falls back to the script-side name.
    if (externalName.empty()) externalName = name;
    // DLL_Define rejects a text argument among more than kDLLMaxMixedArguments arguments. Forcing
    // every type to real here lets such a function still be defined, with real arguments only.
    if (argumentCount > kDLLMaxMixedArguments)
        for (int32_t i = 0; i < kExtensionArgumentTypes; ++i) SetArgumentType(i, kExtensionTypeReal);
    return !stream->Failed();
}

// Stream layout: version, file name, kind, init name, final name, function count and records,
// constant count and records. Kind is not validated here.
bool CExtensionFile::LoadFromStream(CStream* stream) {
    size_t count = 0;
    if (!ReadVersion(stream) || !ReadText(stream, &fileName)) return false;
    kind = stream->ReadInteger();
    if (!ReadText(stream, &initName) || !ReadText(stream, &finalName) || !ReadCount(stream, &count)) return false;
    SetFunctionCount(count);
    for (CExtensionFunction* function : functions)
        if (!function->LoadFromStream(stream)) return false;
    if (!ReadCount(stream, &count)) return false;
    SetConstantCount(count);
    for (CExtensionConstant* constant : constants)
        if (!constant->LoadFromStream(stream)) return false;
    return true;
}

// After the package header and its file records comes one embedded block that holds the scrambled,
// deflated contents of the files.
bool CExtensionPackage::LoadFromStream(CStream* stream) {
    size_t count = 0;
    if (!ReadVersion(stream) || !ReadText(stream, &name) || !ReadText(stream, &folder) || !ReadCount(stream, &count))
        return false;
    SetFileCount(count);
    for (CExtensionFile* file : files)
        if (!file->LoadFromStream(stream)) return false;
    CStream* block = stream->ReadStream();
    if (block == nullptr) return false;
    // The block must hold at least the four-byte key word. Only the bytes after the fifth are
    // unscrambled, using that key.
    bool ok = block->GetSize() >= 4;
    if (ok) {
        block->Seek(0, 0);
        int32_t key = block->ReadInteger();
        // The key's word and the byte after it are stored as they are.
        if (block->GetSize() > 5) block->Unscramble(key, 5, block->GetSize() - 5);
    }
    // The target is the system temporary directory joined with the package folder, for example
    // "<temp>/temp412". A missing temp directory or a folder name that is not plain stops any
    // contents from being written.
    char* temp = File_TempDirectory();
    bool haveTemp = temp != nullptr;
    std::string target = std::string(haveTemp ? temp : "") + "/" + folder;
    MEM_FREE(temp);
    ok = ok && haveTemp && IsPlainName(folder) && CreateDirectoryTree(target.c_str());
    // Contents are consumed in file order, one block per file. Files of the no-contents kind take
    // no block, so the remaining blocks stay aligned with their files.
    for (size_t i = 0; ok && i < files.size(); ++i) {
        CExtensionFile* file = files[i];
        if (file->kind == kExtensionFileNoContents) continue;
        // One deflated block per file: {i32 length, bytes}.
        int32_t length = block->ReadInteger();
        // A block length must be positive and no larger than the bytes left in the block.
        // Otherwise the whole package fails.
        if (block->Failed() || length <= 0 || length > block->Remaining()) {
            ok = false;
            break;
        }
        // The block's bytes are copied into their own stream and rewound so inflation starts from
        // the first byte.
        CStream view(0);
        view.CopyFrom(block, length, true);
        view.SetPosition(0);
        CStream contents(0);
        // A non-zero result from ZInflate means the data did not inflate, and the package fails.
        if (ZInflate(&view, &contents) != 0) {
            ok = false;
            break;
        }
        // The inflated bytes end at the position; the buffer may run on.
        if (file->kind == kExtensionFileScript) {
            // Only the bytes up to the position are used, so any slack in the buffer is not parsed
            // as script text.
            std::string text(reinterpret_cast<const char*>(contents.GetBuffer()),
                             static_cast<size_t>(contents.GetPosition()));
            Extension_SplitScriptFile(text.c_str(), file);
        } else if (file->kind == kExtensionFileLibrary || file->kind == kExtensionFileOther) {
            // The file name is checked before writing so the output stays one entry of the target
            // folder. Contents of any other kind are inflated and then discarded.
            if (!IsPlainName(file->fileName)) {
                ok = false;
                break;
            }
            contents.SaveToFile((target + "/" + file->fileName).c_str());
        }
    }
    // The block is deleted on every path that obtained it, whether it ends in success or in a
    // break.
    CStream::Delete(block);
    return ok;
}

// ---- script files ----------------------------------------------------------------------------

namespace {

constexpr char kDefine[] = "#define";

// A CR, an LF, or a CR LF pair each end one line. Empty lines are kept except a final unterminated
// empty one. Example: "a\r\n\r\nb" gives "a", "" and "b", while "a\n" gives only "a".
std::vector<std::string> SplitLines(const char* text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\r' || *p == '\n') {
            lines.push_back(line);
            line.clear();
            if (*p == '\r' && p[1] == '\n') ++p;
        } else {
            line += *p;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Every function whose external name matches gets the text, so duplicate external names share the
// same source. The script-side name is not compared.
void GiveSource(CExtensionFile* file, const std::string& name, const std::string& source) {
    for (CExtensionFunction* function : file->functions)
        if (function->externalName == name) function->source = source;
}

}  // namespace

// Each "#define name" line starts a body that runs to the next such line. Lines before the first
// "#define" are ignored. Every function's source is cleared first, so functions with no section
// end up without source.
void Extension_SplitScriptFile(const char* text, CExtensionFile* file) {
    for (CExtensionFunction* function : file->functions) function->source.clear();
    if (text == nullptr) return;
    std::string current, source;
    bool inFunction = false;
    for (const std::string& line : SplitLines(text)) {
        // A case-sensitive prefix match at the start of the line. The rest of the line, trimmed,
        // is the name: "#define  foo " gives "foo".
        if (line.compare(0, sizeof kDefine - 1, kDefine) == 0) {
            if (inFunction) GiveSource(file, current, source);
            current = TrimmedBelow33(line.substr(sizeof kDefine - 1));
            source.clear();
            inFunction = true;
        } else if (inFunction && !(source.empty() && TrimmedBelow33(line).empty())) {
            // Lines are joined with "\n" whatever line ending the original text used.
            if (!source.empty()) source += "\n";
            source += line;
        }
    }
    // The last section has no following "#define", so it is handed over here.
    if (inFunction) GiveSource(file, current, source);
}

// ---- module state ------------------------------------------------------------------------------

namespace {

constexpr size_t kUnitNameSize = 256;
constexpr size_t kErrorSize = 1024;

// One entry per id: the compiled unit and the source text it was built from.
struct ScriptFunction {
    std::string source;  // the compiled unit reads it: kept while the unit lives
    CCode* code = nullptr;
};

// The packages live for the whole run (Extension_Free at shutdown); what is
// left when the program ends goes with the table.
struct PackageTable {
    // Positions follow the package slots of the EXTN chunk. A zero slot or a skipped package
    // leaves null.
    std::vector<CExtensionPackage*> places;  // null: an empty place
    ~PackageTable() {
        for (CExtensionPackage* package : places) delete package;
    }
};
PackageTable g_packageTable;
std::vector<CExtensionPackage*>& g_packages = g_packageTable.places;
// The highest function id seen by Extension_Prepare. It sizes the three id tables at highest + 1.
int32_t g_highestId = 0;
std::vector<int32_t> g_binding;      // by id: the DLL definition, -1 for none
std::vector<uint8_t> g_isScript;     // by id: 1 for a compiled script function
std::vector<ScriptFunction> g_scripts;  // by id

// The three tables are always assigned and cleared together, so the size of g_binding bounds all
// of them. Negative ids are never in the table.
bool InTable(int32_t id) { return id >= 0 && static_cast<size_t>(id) < g_binding.size(); }

// Compiled units are deleted here; the package records are left untouched.
void ClearTables() {
    for (ScriptFunction& script : g_scripts) delete script.code;
    g_scripts.clear();
    g_binding.clear();
    g_isScript.clear();
    g_highestId = 0;
}

// Visits every function of the packages in order (empty places skipped);
// stops when visit returns true and gives that function.
template <typename Visit>
CExtensionFunction* EachFunction(Visit visit) {
    // Packages, files and functions are visited in stored order, so "first" in every lookup means
    // the earliest in this order.
    for (CExtensionPackage* package : g_packages) {
        if (package == nullptr) continue;
        for (CExtensionFile* file : package->files)
            for (CExtensionFunction* function : file->functions)
                if (visit(package, file, function)) return function;
    }
    return nullptr;
}

// ---- the EXTN reader ----

// A string field: offset 0 is no text; any other offset must name one.
bool ReadString(uint32_t field, std::string* out, const char* what) {
    // An offset of zero is an empty text. Any other offset must resolve to a string inside the
    // file, or the read fails through Wad_Fail.
    uint32_t offset = 0;
    if (!Wad_ReadU32(field, &offset)) return Wad_Fail("an extension %s runs past the file", what);
    if (offset == 0) {
        out->clear();
        return true;
    }
    const char* text = Wad_String(offset);
    if (text == nullptr) return Wad_Fail("an extension %s lies outside the file", what);
    *out = text;
    return true;
}

// A counted list of record offsets at `at`: its count and slot offsets.
bool ReadCount(uint32_t at, uint32_t* count, const char* what) {
    // The check asks for 4 × count bytes of slots after the count word. The 64-bit multiply keeps
    // a huge count, such as 0x40000000, from wrapping before the bounds test.
    if (!Wad_ReadU32(at, count)) return Wad_Fail("an extension %s runs past the file", what);
    if (Wad_At(at + 4, 4ull * *count) == nullptr) return Wad_Fail("the %s list of an extension runs past the file", what);
    return true;
}

// Record layout: +0 name, +4 id, +8 call kind, +12 return type, +16 external name, +20 argument
// count, and from +24 one type word per argument.
bool ReadFunction(uint32_t record, CExtensionFunction* function) {
    int32_t words[3], argc = 0;
    if (!ReadString(record, &function->name, "function name") ||
        !ReadString(record + 16, &function->externalName, "external name"))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!Wad_ReadI32(record + 4 + 4 * i, &words[i])) return Wad_Fail("an extension function runs past the file");
    if (!Wad_ReadI32(record + 20, &argc)) return Wad_Fail("an extension function runs past the file");
    // Ids index tables: a huge one would ask for gigabytes.  A negative id
    // matches no table entry, so such a function is never called.
    if (words[0] > kExtensionMaxId)
        return Wad_Fail("extension function %s has the id %d, above %d", function->name.c_str(), words[0],
                        kExtensionMaxId);
    function->id = words[0];
    function->callKind = words[1];
    function->returnType = words[2];
    function->argumentCount = argc;
    // At most kExtensionArgumentTypes type words are read. A negative argc reads none, and a
    // larger argc reads only the first stored types.
    int32_t stored = argc < kExtensionArgumentTypes ? argc : kExtensionArgumentTypes;
    for (int32_t i = 0; i < stored; ++i) {
        int32_t type = 0;
        if (!Wad_ReadI32(record + 24 + 4 * static_cast<uint32_t>(i), &type))
            return Wad_Fail("the argument types of extension function %s run past the file", function->name.c_str());
        function->SetArgumentType(i, type);
    }
    return true;
}

// Record layout: +0 file name, +4 final name, +8 init name (the reverse of the stream order), +12
// kind, +16 function count, +20 function slots. Any failure is reported as a damaged file record.
bool ReadFile(uint32_t record, CExtensionFile* file) {
    uint32_t count = 0;
    if (!ReadString(record, &file->fileName, "file name") || !ReadString(record + 4, &file->finalName, "final name") ||
        !ReadString(record + 8, &file->initName, "init name") || !Wad_ReadI32(record + 12, &file->kind) ||
        !ReadCount(record + 16, &count, "function"))
        return Wad_Fail("an extension file record is damaged");
    file->SetFunctionCount(count);
    for (uint32_t k = 0; k < count; ++k) {
        // The slot list was bounds-checked by ReadCount. A zero slot leaves a default function
        // record in place.
        uint32_t offset = Wad_U32At(record + 20 + 4 * k);
        if (offset != 0 && !ReadFunction(offset, file->functions[k])) return false;
    }
    return true;
}

// Record layout: +0 folder, +4 package name, +8 file count, +12 file slots.
bool ReadPackage(uint32_t record, CExtensionPackage* package) {
    uint32_t count = 0;
    if (!ReadString(record, &package->folder, "folder name") || !ReadString(record + 4, &package->name, "package name") ||
        !ReadCount(record + 8, &count, "file"))
        return false;
    package->SetFileCount(count);
    for (uint32_t j = 0; j < count; ++j) {
        uint32_t offset = Wad_U32At(record + 12 + 4 * j);
        // A zero slot leaves a default, empty file record in the package.
        if (offset != 0 && !ReadFile(offset, package->files[j])) return false;
    }
    return true;
}

// ---- set-up ----

void DefineConstants(const CExtensionPackage& package) {
    // Every constant of every file is defined by name only.
    for (const CExtensionFile* file : package.files)
        for (const CExtensionConstant* constant : file->constants)
            Code_Constant_Define(constant->name.c_str());  // by name only: real 0
}

// Seventeen type words are filled; indexes past the stored types read as real. Any call kind other
// than C is treated as the standard convention. If DLL_Define fails, the id's binding is -1, which
// DLL_Call treats as a bad index and answers with real 0.
void BindLibraryFunction(const CExtensionFile& file, const CExtensionFunction& function) {
    if (!InTable(function.id)) return;
    int32_t types[kDLLMaxArguments + 1] = {};
    for (int32_t i = 0; i <= kDLLMaxArguments; ++i)
        types[i] = function.ArgumentType(i) == kExtensionTypeString ? kDLLTypeString : kDLLTypeReal;
    int32_t convention = function.callKind == kExtensionCallKindC ? kDLLConventionC : kDLLConventionStandard;
    int32_t result = function.returnType == kExtensionTypeString ? kDLLTypeString : kDLLTypeReal;
    // The program directory string and the file name are joined with no separator added.
    std::string path = std::string(GetProgramDirectory()) + file.fileName;
    g_binding[static_cast<size_t>(function.id)] =
        DLL_Define(path.c_str(), function.externalName.c_str(), convention, function.argumentCount, types, result);
    g_isScript[static_cast<size_t>(function.id)] = 0;
}

// The game file holds no script text: a script file's functions come from
// the file of that name in the program folder.
void LoadScriptSources(CExtensionFile* file) {
    for (const CExtensionFunction* function : file->functions)
        if (!function->source.empty()) return;
    int32_t size = 0;
    // When the file is missing, the functions keep empty sources, and CompileScriptFunction then
    // passes over them.
    uint8_t* text = LoadSave_ReadBundleFile(file->fileName.c_str(), &size);
    if (text == nullptr) return;
    // The block holds the file's bytes only: no terminator.
    std::string source(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    MEM_FREE(text);
    Extension_SplitScriptFile(source.c_str(), file);
}

// Ids outside the table and functions without source count as success. A compile error is shown,
// and the false result stops Extension_Prepare.
bool CompileScriptFunction(const CExtensionPackage& package, CExtensionFunction* function) {
    if (!InTable(function->id) || function->source.empty()) return true;
    ScriptFunction& script = g_scripts[static_cast<size_t>(function->id)];
    delete script.code;
    // The source moves into the table entry because the compiled unit reads it for as long as the
    // unit lives. The function's copy is then cleared explicitly.
    script.source = std::move(function->source);
    function->source.clear();
    script.code = new CCode(script.source.c_str(), false);
    char name[kUnitNameSize];
    // The unit is named "Extension.<package>.<function>", for example "Extension.pkg.fn".
    snprintf(name, sizeof name, "Extension.%s.%s", package.name.c_str(), function->name.c_str());
    if (!script.code->Compile(name)) {
        char text[kErrorSize];
        snprintf(text, sizeof text, "COMPILATION ERROR in extension package %s\n%s", package.name.c_str(),
                 Code_Error_LastText());
        Error_Show(text, true);
        return false;
    }
    // The id is marked as a script only after a successful compile.
    g_isScript[static_cast<size_t>(function->id)] = 1;
    return true;
}

// ---- the function table's plug ----

int32_t FindForTable(const char* name) {
    // Any negative result, including a negative id found on a function, is reported as -1.
    int32_t id = Extension_FindFunction(name);
    return id >= 0 ? id : -1;
}

bool CallForTable(int32_t id, ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                  ScriptValue* args) {
    // The table's argument order is mapped onto Extension_CallScript's. A non-zero answer means
    // the call ran.
    return Extension_CallScript(id, self, other, argc, args, result) != 0;
}

// The provider is registered in Extension_Load and removed in Extension_Reset.
const CallableProvider kProvider = {FindForTable, Extension_GetArgCount, CallForTable};

// ---- initialisation and finalisation ----

bool RunStartOrEnd(bool start) {
    // For each file's init (or final) name, a script resource of that name is tried first, then a
    // function of the same package. A name found nowhere is an error. The first failure stops the
    // whole pass.
    for (CExtensionPackage* package : g_packages) {
        if (package == nullptr) continue;
        for (CExtensionFile* file : package->files) {
            const std::string& name = start ? file->initName : file->finalName;
            if (name.empty()) continue;
            // A fresh temporary instance acts as both self and other, and is deleted after each
            // call.
            auto* temporary = new CInstance(0, 0, 0, 0, false);
            ScriptValue result = ScriptValue_Zero();
            bool ok = true;
            int32_t script = Script_Find(name.c_str());
            if (script >= 0) {
                if (!Script_Perform(script, temporary, temporary, 0, &result, nullptr)) {
                    Error_Show(Code_Error_LastText(), true);
                    ok = false;
                }
            } else if (CExtensionFunction* function = package->FunctionByName(name)) {
                // A script-file function named here is not run.
                if (InTable(function->id) && !g_isScript[static_cast<size_t>(function->id)])
                    DLL_Call(g_binding[static_cast<size_t>(function->id)], 0, nullptr, &result);
            } else {
                char text[kErrorSize];
                snprintf(text, sizeof text,
                         start ? "Could not locate initialization function %s" : "Could not locate finalization function %s",
                         name.c_str());
                Error_Show(text, true);
                ok = false;
            }
            // The result and the instance are released before the failure check, so nothing leaks
            // on either path.
            ScriptValue_Free(&result);
            delete temporary;
            if (!ok) return false;
        }
    }
    return true;
}

}  // namespace

// ---- the module's entry points ------------------------------------------------------------------

const std::vector<CExtensionPackage*>& Extension_Packages() { return g_packages; }

// The compiled units and tables are cleared, every package is deleted, and the compiler's
// extension provider is unregistered.
void Extension_Reset() {
    ClearTables();
    for (CExtensionPackage* package : g_packages) delete package;
    g_packages.clear();
    Function_SetExtensionProvider(nullptr);
}

void Extension_Free() { Extension_Reset(); }

// Any previous packages are discarded first. On success g_packages has one place per slot, with
// null for zero slots.
bool Extension_Load(const uint8_t* chunk, uint32_t size, const uint8_t* block) {
    Extension_Reset();
    // The chunk lies in the loader's block; its records are read through
    // the loader's checked accessors by file offset.
    if (chunk == nullptr || block == nullptr || size < 4) return Wad_Fail("the EXTN chunk is too short");
    // The chunk's offset from the start of the loader's block is the file offset the Wad accessors
    // expect.
    uint32_t at = static_cast<uint32_t>(chunk - block);
    uint32_t count = 0;
    if (!ReadCount(at, &count, "package")) return false;
    // The provider is registered as soon as the package count has been read, before any package
    // record is parsed.
    Function_SetExtensionProvider(&kProvider);
    g_packages.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = Wad_U32At(at + 4 + 4 * i);
        if (offset == 0) continue;
        g_packages[i] = new CExtensionPackage;
        if (!ReadPackage(offset, g_packages[i])) return false;
    }
    return true;
}

// Order matters: tables are cleared, skipped packages dropped, constants defined, then the highest
// id sizes the tables before any function is bound or compiled. The first compile failure stops
// preparation.
bool Extension_Prepare() {
    ClearTables();
    for (CExtensionPackage*& package : g_packages) {
        if (package == nullptr) continue;
        // Packages whose folder equals kExtensionSkippedFolder are deleted and leave a null place.
        if (package->folder == kExtensionSkippedFolder) {
            delete package;
            package = nullptr;
            continue;
        }
        DefineConstants(*package);
    }
    EachFunction([](CExtensionPackage*, CExtensionFile*, CExtensionFunction* function) {
        // Negative ids never raise the maximum. With no functions, the tables get a single entry,
        // for id 0.
        if (function->id > g_highestId) g_highestId = function->id;
        return false;
    });
    size_t entries = static_cast<size_t>(g_highestId) + 1;
    g_binding.assign(entries, -1);
    g_isScript.assign(entries, 0);
    g_scripts.assign(entries, ScriptFunction());
    for (CExtensionPackage* package : g_packages) {
        if (package == nullptr) continue;
        for (CExtensionFile* file : package->files) {
            // Script sources are loaded before the loop below compiles that file's functions.
            if (file->kind == kExtensionFileScript) LoadScriptSources(file);
            for (CExtensionFunction* function : file->functions) {
                if (file->kind == kExtensionFileLibrary) BindLibraryFunction(*file, *function);
                if (file->kind == kExtensionFileScript && !CompileScriptFunction(*package, function)) return false;
            }
        }
    }
    return true;
}

// The first function in package order with that script-side name gives the id. Later functions of
// the same name are never found this way.
int32_t Extension_FindFunction(const char* name) {
    if (name == nullptr) return -1;
    CExtensionFunction* found = EachFunction(
        [name](CExtensionPackage*, CExtensionFile*, CExtensionFunction* function) { return function->name == name; });
    return found != nullptr ? found->id : -1;
}

// Answers kBadFunctionId when no function has the id. Otherwise it gives the first match's stored
// count, unchecked.
int32_t Extension_GetArgCount(int32_t id) {
    CExtensionFunction* found = EachFunction(
        [id](CExtensionPackage*, CExtensionFile*, CExtensionFunction* function) { return function->id == id; });
    return found != nullptr ? found->argumentCount : kBadFunctionId;
}

// Functions with an empty name are passed over, so a named function that shares the id can still
// be found.
const char* Extension_GetFunctionName(int32_t id) {
    CExtensionFunction* found = EachFunction([id](CExtensionPackage*, CExtensionFile*, CExtensionFunction* function) {
        return function->id == id && !function->name.empty();
    });
    return found != nullptr ? found->name.c_str() : nullptr;
}

bool Extension_IsScriptFunction(int32_t id) { return InTable(id) && g_isScript[static_cast<size_t>(id)] != 0; }

CCode* Extension_GetScriptCode(int32_t id) { return InTable(id) ? g_scripts[static_cast<size_t>(id)].code : nullptr; }

// Answers false for ids outside the table or compiled scripts. Otherwise the result comes from
// DLL_Call, which is real 0 when the binding is -1.
bool Extension_CallDLL(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result) {
    if (!InTable(id) || g_isScript[static_cast<size_t>(id)]) return false;
    DLL_Call(g_binding[static_cast<size_t>(id)], argc, args, result);
    return true;
}

// Library ids are forwarded to DLL_Call and count as done. Script ids without compiled code answer
// 0.
int32_t Extension_CallScript(int32_t id, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args,
                             ScriptValue* result) {
    if (!InTable(id)) return 0;
    if (!g_isScript[static_cast<size_t>(id)]) {
        DLL_Call(g_binding[static_cast<size_t>(id)], argc, args, result);
        return 1;
    }
    CCode* code = g_scripts[static_cast<size_t>(id)].code;
    if (code == nullptr) return 0;
    struct Saved {
        int32_t kind = VALUE_REAL;
        char* text = nullptr;
        double real = 0;
    } saved[kArgumentSlotCount];
    // All argument slots are saved before the call and restored afterwards, so the caller's
    // arguments survive, including those of a nested extension call.
    for (int32_t i = 0; i < kArgumentSlotCount; ++i) Code_Argument_Get(i, &saved[i].kind, &saved[i].text, &saved[i].real);
    // Only sixteen slots exist: further arguments are not passed.
    for (int32_t i = 0; i < kArgumentSlotCount; ++i) {
        // Missing arguments are reset to real 0, so no value from an earlier call leaks into this
        // one.
        if (i < argc)
            Code_Argument_Set(i, args[i].kind, args[i].kind == VALUE_STRING ? ScriptValue_Text(&args[i]) : nullptr,
                              args[i].real);
        else
            Code_Argument_Set(i, VALUE_REAL, nullptr, 0.0);
    }
    bool ok = Code_Execute_Value(self, other, code, result);
    // The error is re-raised with the function's name put in front of the original message,
    // replacing the pending error.
    if (!ok) {
        char text[kErrorSize];
        const char* name = Extension_GetFunctionName(id);
        snprintf(text, sizeof text, "In extension function %s: \n%s", name != nullptr ? name : "",
                 Code_Error_LastText());
        Code_Error_Clear();
        Code_Error(nullptr, 0, text);
    }
    for (int32_t i = 0; i < kArgumentSlotCount; ++i) {
        // Each saved text is set back into its slot and then released with MEM_FREE.
        Code_Argument_Set(i, saved[i].kind, saved[i].text, saved[i].real);
        MEM_FREE(saved[i].text);
    }
    return ok ? 1 : 0;
}

// Runs every file's init name in package order; the first failure stops it.
bool Extension_Initialize() { return RunStartOrEnd(true); }

// Runs every file's final name in the same order.
bool Extension_Finalize() { return RunStartOrEnd(false); }
