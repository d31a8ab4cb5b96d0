#pragma once
// Extension packages: named bundles of shared-library functions and QSL
// script functions with constants and optional initialisation and
// finalisation functions, read from the game file's "EXTN" chunk.  The
// module's entry points (Extension_*) are declared in platform_services.h;
// the classes here hold one package in memory.
#include <cstdint>
#include <string>
#include <vector>

// File kinds.
constexpr int32_t kExtensionFileLibrary = 1;
constexpr int32_t kExtensionFileScript = 2;
// Function call kinds and types as the file gives them.
constexpr int32_t kExtensionCallKindC = 12;  // any other value: the standard convention
constexpr int32_t kExtensionTypeString = 1;
constexpr int32_t kExtensionTypeReal = 2;
constexpr int32_t kExtensionArgumentTypes = 16;  // argument types kept per function
// Function ids index the module's tables: a file may not ask for more.
constexpr int32_t kExtensionMaxId = 65535;
// The id of a function whose record is absent: no lookup matches it.
constexpr int32_t kExtensionNoId = INT32_MIN;
// The package stream form this build reads.
constexpr int32_t kExtensionStreamVersion = 700;
// A package in this folder is dropped at set-up.
constexpr char kExtensionSkippedFolder[] = "KiboGames";

class CStream;

// Each class can copy another of its kind (lists element by element) and
// read itself from the package stream form (false for a version other than
// 700 or a damaged stream).
class CExtensionConstant {
public:
    virtual ~CExtensionConstant() = default;
    void Assign(const CExtensionConstant& from) { *this = from; }
    bool LoadFromStream(CStream* stream);
    std::string name, value;
};

class CExtensionFunction {
public:
    virtual ~CExtensionFunction() = default;
    // Types at 16 and beyond read as real; setting them does nothing.
    int32_t ArgumentType(int32_t index) const;
    void SetArgumentType(int32_t index, int32_t type);
    void Assign(const CExtensionFunction& from) { *this = from; }
    bool LoadFromStream(CStream* stream);

    std::string name, externalName, source;
    int32_t callKind = 0;
    int32_t id = kExtensionNoId;
    int32_t argumentCount = -1;
    int32_t returnType = kExtensionTypeReal;

private:
    int32_t m_types[kExtensionArgumentTypes] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
};

class CExtensionFile {
public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;
    void Assign(const CExtensionFile& from);
    bool LoadFromStream(CStream* stream);
    CExtensionFunction* FunctionByName(const std::string& name) const;
    CExtensionFunction* FunctionById(int32_t id) const;
    CExtensionConstant* ConstantByName(const std::string& name) const;
    // Deletes the objects beyond the new count and makes default ones for new places.
    void SetFunctionCount(size_t count);
    void SetConstantCount(size_t count);

    std::string fileName, initName, finalName;
    int32_t kind = 0;
    std::vector<CExtensionFunction*> functions;
    std::vector<CExtensionConstant*> constants;
};

class CExtensionPackage {
public:
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;
    void Assign(const CExtensionPackage& from);
    // The package, its files and then their contents: library files are
    // written into "<temporary folder>/<package folder>/", script files
    // split into their functions.  A file or folder name that would leave
    // that folder makes the whole read fail.
    bool LoadFromStream(CStream* stream);
    void SetFileCount(size_t count);
    // Over all files in order; null when none.
    CExtensionFunction* FunctionByName(const std::string& name) const;
    CExtensionFunction* FunctionById(int32_t id) const;
    CExtensionConstant* ConstantByName(const std::string& name) const;
    // No files, no name, a fresh "temp<n>" folder.
    void Clear();

    std::string name, folder;
    std::vector<CExtensionFile*> files;
};

// Splits the text of a script file into its functions: a line starting
// "#define" names the function whose source is the lines up to the next
// such line (leading empty lines dropped, lines joined with "\n").  Lines
// end at "\r\n", "\r" or "\n".  Every function of `file` whose external name
// is a defined name receives that source.
void Extension_SplitScriptFile(const char* text, CExtensionFile* file);

// The package table after Extension_Load (places may be null).
const std::vector<CExtensionPackage*>& Extension_Packages();
// Forgets every package and table (tests; a new load does it too).
void Extension_Reset();
