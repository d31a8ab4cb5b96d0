#include "builtins/function_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/function_external.h"
#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/file_system.h"
#include "foundation/http_request.h"
#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "foundation/strings.h"
#include "platform/directory_scan.h"
#include "platform/replace_file.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "world/command_line.h"

namespace {

// Resolved names are written into buffers of this size.
constexpr int kPathSize = kLoadSavePathSize;
// The longest line that the line readers return.
constexpr int32_t kLineLimit = 32767;
// Binary modes of file_bin_open.
constexpr int32_t kBinRead = 0;
constexpr int32_t kBinWrite = 1;
// Text slot states.
constexpr int32_t kTextClosed = 0;
constexpr int32_t kTextReading = 1;
constexpr int32_t kTextWriting = 2;
// The slot of the older one-file interface in the text table.
constexpr int32_t kOldSlot = 0;

#define FILE_HANDLER(name) \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)
// Handlers that do not need every parameter.
#define UNUSED_CONTEXT \
    (void)self;        \
    (void)other;       \
    (void)result;      \
    (void)argc;        \
    (void)args

int32_t Int(int32_t argc, const ScriptValue* args, int32_t i) {
    return i < argc && args[i].kind == VALUE_REAL ? int_math::RoundToInt32(args[i].real) : 0;
}
double Real(int32_t argc, const ScriptValue* args, int32_t i) {
    return i < argc && args[i].kind == VALUE_REAL ? args[i].real : 0.0;
}
const char* Text(int32_t argc, const ScriptValue* args, int32_t i) {
    return i < argc && args[i].kind == VALUE_STRING ? ScriptValue_Text(&args[i]) : "";
}

void RunError(const char* text) { Error_Show_Action(text, false); }

// ---- Areas -------------------------------------------------------------------

// The area rule for reading: the save-folder file when it exists, else the
// program-folder file; false (out empty) when neither has it.
bool ReadPath(const char* name, char* out) {
    out[0] = '\0';
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_SavePath(out, kPathSize, name);
    } else if (LoadSave_BundleFileExists(name)) {
        LoadSave_BundlePath(out, kPathSize, name);
    }
    return out[0] != '\0';
}

// The save-folder path for writing, with the folders on its way made.
bool WritePath(const char* name, char* out) {
    LoadSave_SavePath(out, kPathSize, name);
    if (out[0] == '\0') return false;
    File_CreateParentDirectories(out);
    return true;
}

FILE* OpenStream(const char* path, const char* mode) {
    return path[0] == '\0' ? nullptr : fopen(path, mode);
}

// A file written from its start goes to a temporary file that replaces it
// when the stream is closed (Platform_ReplaceStreamClose): until then, and
// when the run is killed, the old file stays whole.
FILE* OpenRewrite(const char* path, bool readable) {
    return path[0] == '\0' ? nullptr : Platform_ReplaceStreamOpen(path, readable);
}

// A whole file read into an in-memory file; with `text` a UTF-8 byte-order
// mark is skipped.
MemFile* ReadMemFile(const char* path, bool text) {
    int32_t size = 0;
    uint8_t* buffer = LoadSave_ReadWholeFile(path, &size);
    if (buffer == nullptr) return nullptr;
    auto* file = new MemFile{buffer, size, 0};
    if (text && size >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF) file->position = 3;
    return file;
}

// Text-mode writing: every line break is written as CR LF.
void WriteText(FILE* stream, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n') fputc('\r', stream);
        fputc(*p, stream);
    }
}

// Text-mode reading of a stream: a CR directly before a LF is dropped.
int ReadTextChar(FILE* stream) {
    int c = fgetc(stream);
    if (c != '\r') return c;
    int d = fgetc(stream);
    if (d == '\n') return '\n';
    if (d != EOF) ungetc(d, stream);
    return c;
}

bool StreamAtEnd(FILE* stream) {
    int c = fgetc(stream);
    if (c == EOF) return true;
    ungetc(c, stream);
    return false;
}

// ---- Binary files ------------------------------------------------------------

struct BinaryFile {
    char* path;     // resolved, owned
    char* name;     // as the script gave it, owned (file_bin_rewrite reopens it)
    int32_t mode;
    FILE* stream;   // modes other than 0
    MemFile* memory;  // mode 0
    int lastOp;     // 0 none, 1 read, 2 write: a stream must be positioned between the two
};

BinaryFile g_binary[kFileSlots];
uint8_t g_binaryOpen[kFileSlots];

void CloseBinary(BinaryFile& file) {
    if (file.stream != nullptr) Platform_ReplaceStreamClose(file.stream);
    MemFile_Close(file.memory);
    MEM_FREE(file.path);
    MEM_FREE(file.name);
    file = BinaryFile{};
}

BinaryFile* OpenBinarySlot(int32_t slot) {
    if (slot < 1 || slot >= kFileSlots || !g_binaryOpen[slot]) return nullptr;
    return &g_binary[slot];
}

// A read after a write (or the reverse) on an update stream needs a seek between.
void SwitchTo(BinaryFile& file, int op) {
    if (file.stream != nullptr && file.lastOp != 0 && file.lastOp != op) fseek(file.stream, 0, SEEK_CUR);
    file.lastOp = op;
}

// Opens the save-folder file for update.  A file that exists only in the
// program folder is copied into the save folder first, so that the update
// never writes into the program folder and never starts from nothing.
FILE* OpenForUpdate(const char* name, char* path) {
    if (!WritePath(name, path)) return nullptr;
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        int32_t size = 0;
        uint8_t* data = LoadSave_ReadBundleFile(name, &size);
        if (data != nullptr) LoadSave_WriteWholeFile(path, data, size);
        MEM_FREE(data);
    }
    FILE* probe = OpenStream(path, "rb");
    if (probe != nullptr) fclose(probe);
    return OpenStream(path, probe != nullptr ? "r+b" : "w+b");
}

FILE_HANDLER(F_FileBinOpen) {
    UNUSED_CONTEXT;
    ScriptValue_SetReal(result, -1);
    int32_t slot = 1;
    while (slot < kFileSlots && g_binaryOpen[slot]) ++slot;
    if (slot == kFileSlots) {
        RunError("Cannot open another file (maximum exceeded).");
        return;
    }
    BinaryFile& file = g_binary[slot];
    CloseBinary(file);
    const char* name = Text(argc, args, 0);
    int32_t mode = Int(argc, args, 1);
    char path[kPathSize];
    if (mode == kBinRead) {
        if (ReadPath(name, path)) file.memory = ReadMemFile(path, false);
    } else if (mode == kBinWrite) {
        if (WritePath(name, path)) file.stream = OpenRewrite(path, false);
    } else {
        file.stream = OpenForUpdate(name, path);
    }
    if (file.stream == nullptr && file.memory == nullptr) {
        dbg_csol.Output("Error opening binary file %s\n", name);
        return;
    }
    file.path = String_Copy(path);
    file.name = String_Copy(name);
    file.mode = mode;
    g_binaryOpen[slot] = 1;
    ScriptValue_SetReal(result, slot);
}

// Empties the slot's file and starts writing at its beginning.  The file is
// the save-folder file of the name it was opened with: a file opened for
// reading from the program folder is rewritten as the game's own copy.
FILE_HANDLER(F_FileBinRewrite) {
    UNUSED_CONTEXT;
    int32_t slot = Int(argc, args, 0);
    BinaryFile* file = OpenBinarySlot(slot);
    if (file == nullptr) {
        RunError("Trying to rewrite unopened file.");
        return;
    }
    char path[kPathSize];
    FILE* stream = nullptr;
    if (WritePath(file->name, path)) {
        // What was written before the rewrite is dropped with the old stream.
        if (file->stream != nullptr) Platform_ReplaceStreamDiscard(file->stream);
        file->stream = nullptr;
        stream = OpenRewrite(path, file->mode != kBinRead && file->mode != kBinWrite);
    }
    if (stream == nullptr) {
        dbg_csol.Output("Error opening binary file %s\n", file->name);
        CloseBinary(*file);
        g_binaryOpen[slot] = 0;
        return;
    }
    MemFile_Close(file->memory);
    file->memory = nullptr;
    MEM_FREE(file->path);
    file->path = String_Copy(path);
    file->stream = stream;
    file->lastOp = 0;
    if (file->mode == kBinRead) file->mode = kBinWrite;
}

FILE_HANDLER(F_FileBinClose) {
    UNUSED_CONTEXT;
    int32_t slot = Int(argc, args, 0);
    if (OpenBinarySlot(slot) == nullptr) {
        RunError("Trying to close unopened file.");
        return;
    }
    CloseBinary(g_binary[slot]);
    g_binaryOpen[slot] = 0;
}

BinaryFile* OpenedOrReport(int32_t argc, ScriptValue* args) {
    BinaryFile* file = OpenBinarySlot(Int(argc, args, 0));
    if (file == nullptr) RunError("File is not opened.");
    return file;
}

FILE_HANDLER(F_FileBinSeek) {
    UNUSED_CONTEXT;
    BinaryFile* file = OpenedOrReport(argc, args);
    if (file == nullptr) return;
    int32_t position = Int(argc, args, 1);
    if (file->memory != nullptr) {
        MemFile_Seek(file->memory, position, 0);
    } else {
        fseek(file->stream, position < 0 ? 0 : position, SEEK_SET);
        file->lastOp = 0;
    }
}

FILE_HANDLER(F_FileBinPosition) {
    UNUSED_CONTEXT;
    BinaryFile* file = OpenedOrReport(argc, args);
    if (file == nullptr) return;
    double position = file->memory != nullptr ? MemFile_Position(file->memory) : ftello(file->stream);
    ScriptValue_SetReal(result, position);
}

FILE_HANDLER(F_FileBinSize) {
    UNUSED_CONTEXT;
    BinaryFile* file = OpenedOrReport(argc, args);
    if (file == nullptr) return;
    if (file->memory != nullptr) {
        ScriptValue_SetReal(result, file->memory->size);
        return;
    }
    off_t here = ftello(file->stream);
    fseeko(file->stream, 0, SEEK_END);
    ScriptValue_SetReal(result, static_cast<double>(ftello(file->stream)));
    fseeko(file->stream, here, SEEK_SET);
    file->lastOp = 0;
}

FILE_HANDLER(F_FileBinReadByte) {
    UNUSED_CONTEXT;
    BinaryFile* file = OpenedOrReport(argc, args);
    if (file == nullptr) return;
    int byte = -1;
    if (file->mode != kBinWrite) {
        if (file->memory != nullptr) {
            if (file->memory->position < file->memory->size) byte = MemFile_GetChar(file->memory);
        } else {
            SwitchTo(*file, 1);
            byte = fgetc(file->stream);
        }
    }
    if (byte < 0) {
        RunError("Error reading byte.");
        return;
    }
    ScriptValue_SetReal(result, byte);
}

FILE_HANDLER(F_FileBinWriteByte) {
    UNUSED_CONTEXT;
    BinaryFile* file = OpenedOrReport(argc, args);
    if (file == nullptr || file->stream == nullptr) return;  // mode 0 ignores writes
    SwitchTo(*file, 2);
    fputc(Int(argc, args, 1) & 0xFF, file->stream);
}

// ---- Text files --------------------------------------------------------------

struct TextFile {
    char* path;       // owned
    MemFile* memory;  // reading (file_text_*)
    FILE* stream;     // writing, and reading through the older interface
    int32_t state;
};

TextFile g_text[kFileSlots];

void CloseText(TextFile& file) {
    MemFile_Close(file.memory);
    if (file.stream != nullptr) Platform_ReplaceStreamClose(file.stream);
    MEM_FREE(file.path);
    file = TextFile{};
}

int32_t FreeTextSlot() {
    for (int32_t slot = 1; slot < kFileSlots; ++slot) {
        if (g_text[slot].state == kTextClosed) return slot;
    }
    RunError("Cannot open another file (maximum exceeded).");
    return -1;
}

FILE_HANDLER(F_FileTextOpenRead) {
    UNUSED_CONTEXT;
    ScriptValue_SetReal(result, -1);
    if (argc < 1 || args[0].kind != VALUE_STRING) {
        dbg_csol.Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    int32_t slot = FreeTextSlot();
    if (slot < 0) return;
    const char* name = Text(argc, args, 0);
    char path[kPathSize];
    if (!ReadPath(name, path)) {
        dbg_csol.Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    MemFile* memory = ReadMemFile(path, true);
    if (memory == nullptr) {
        dbg_csol.Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    CloseText(g_text[slot]);
    g_text[slot] = TextFile{String_Copy(path), memory, nullptr, kTextReading};
    ScriptValue_SetReal(result, slot);
}

void OpenTextForWriting(ScriptValue* result, int32_t argc, ScriptValue* args, bool append) {
    ScriptValue_SetReal(result, -1);
    int32_t slot = FreeTextSlot();
    if (slot < 0) return;
    char path[kPathSize];
    FILE* stream = nullptr;
    if (WritePath(Text(argc, args, 0), path)) stream = append ? OpenStream(path, "ab+") : OpenRewrite(path, false);
    if (stream == nullptr) return;
    CloseText(g_text[slot]);
    g_text[slot] = TextFile{String_Copy(path), nullptr, stream, kTextWriting};
    ScriptValue_SetReal(result, slot);
}

FILE_HANDLER(F_FileTextOpenWrite) {
    UNUSED_CONTEXT;
    OpenTextForWriting(result, argc, args, false);
}

FILE_HANDLER(F_FileTextOpenAppend) {
    UNUSED_CONTEXT;
    OpenTextForWriting(result, argc, args, true);
}

FILE_HANDLER(F_FileTextClose) {
    UNUSED_CONTEXT;
    int32_t slot = Int(argc, args, 0);
    if (slot < 1 || slot >= kFileSlots) {
        RunError("Trying to close unexisting text file.");
        return;
    }
    CloseText(g_text[slot]);
}

MemFile* Reading(int32_t argc, ScriptValue* args) {
    int32_t slot = Int(argc, args, 0);
    if (slot < 1 || slot >= kFileSlots || g_text[slot].state != kTextReading) {
        RunError("File is not opened for reading.");
        return nullptr;
    }
    return g_text[slot].memory;
}

FILE* Writing(int32_t argc, ScriptValue* args) {
    int32_t slot = Int(argc, args, 0);
    if (slot < 1 || slot >= kFileSlots || g_text[slot].state != kTextWriting) {
        RunError("File not opened for writing.");
        return nullptr;
    }
    return g_text[slot].stream;
}

FILE_HANDLER(F_FileTextEof) {
    UNUSED_CONTEXT;
    if (MemFile* file = Reading(argc, args)) ScriptValue_SetReal(result, MemFile_Eof(file) ? 1 : 0);
}

FILE_HANDLER(F_FileTextEoln) {
    UNUSED_CONTEXT;
    if (MemFile* file = Reading(argc, args)) ScriptValue_SetReal(result, MemFile_Eoln(file) ? 1 : 0);
}

FILE_HANDLER(F_FileTextReadReal) {
    UNUSED_CONTEXT;
    if (MemFile* file = Reading(argc, args)) ScriptValue_SetReal(result, MemFile_ReadReal(file));
}

// A new string of the bytes [start, end) of the file; null (the empty string) for none.
char* Bytes(const MemFile* file, int32_t start, int32_t end) {
    if (end <= start) return nullptr;
    return File_CopyRange(reinterpret_cast<const char*>(file->buffer + start), static_cast<size_t>(end - start));
}

// Bytes up to CR, LF or the end; the line end stays unread.
FILE_HANDLER(F_FileTextReadString) {
    UNUSED_CONTEXT;
    MemFile* file = Reading(argc, args);
    if (file == nullptr) return;
    if (file->position >= file->size) return ScriptValue_SetString(result, "");
    int32_t start = file->position;
    int32_t end = start;
    while (end < file->size && file->buffer[end] != '\r' && file->buffer[end] != '\n') ++end;
    file->position = end;
    ScriptValue_TakeString(result, Bytes(file, start, end));
}

// Bytes through the first LF (kept), the end, or kLineLimit bytes.
FILE_HANDLER(F_FileTextReadln) {
    UNUSED_CONTEXT;
    MemFile* file = Reading(argc, args);
    if (file == nullptr) return;
    if (file->position >= file->size) return ScriptValue_SetString(result, "");
    int32_t start = file->position;
    int32_t end = start;
    while (end < file->size && end - start < kLineLimit) {
        if (file->buffer[end++] == '\n') break;
    }
    file->position = end;
    ScriptValue_TakeString(result, Bytes(file, start, end));
}

FILE_HANDLER(F_FileTextWriteString) {
    UNUSED_CONTEXT;
    if (FILE* stream = Writing(argc, args)) WriteText(stream, Text(argc, args, 1));
}

FILE_HANDLER(F_FileTextWriteReal) {
    UNUSED_CONTEXT;
    if (FILE* stream = Writing(argc, args)) fprintf(stream, "%g ", Real(argc, args, 1));
}

FILE_HANDLER(F_FileTextWriteln) {
    UNUSED_CONTEXT;
    if (FILE* stream = Writing(argc, args)) WriteText(stream, "\n");
}

// ---- The older one-file interface (text slot 0) --------------------------------

// `mode` null: a rewrite from the start, for reading and writing ("w+b").
void OldOpen(int32_t argc, ScriptValue* args, bool forWriting, const char* mode) {
    TextFile& file = g_text[kOldSlot];
    CloseText(file);
    const char* name = Text(argc, args, 0);
    char path[kPathSize];
    if (forWriting ? !WritePath(name, path) : !ReadPath(name, path)) return;
    FILE* stream = mode != nullptr ? OpenStream(path, mode) : OpenRewrite(path, true);
    if (stream == nullptr) return;
    file = TextFile{String_Copy(path), nullptr, stream, forWriting ? kTextWriting : kTextReading};
}

FILE_HANDLER(F_FileOpenRead) {
    UNUSED_CONTEXT;
    OldOpen(argc, args, false, "rb");
}

FILE_HANDLER(F_FileOpenWrite) {
    UNUSED_CONTEXT;
    OldOpen(argc, args, true, nullptr);
}

FILE_HANDLER(F_FileOpenAppend) {
    UNUSED_CONTEXT;
    OldOpen(argc, args, true, "a+b");
}

FILE_HANDLER(F_FileClose) {
    UNUSED_CONTEXT;
    CloseText(g_text[kOldSlot]);
}

FILE* OldReading() {
    if (g_text[kOldSlot].state != kTextReading) {
        RunError("File not opened for reading.");
        return nullptr;
    }
    return g_text[kOldSlot].stream;
}

FILE* OldWriting() {
    if (g_text[kOldSlot].state != kTextWriting) {
        RunError("File not opened for writing.");
        return nullptr;
    }
    return g_text[kOldSlot].stream;
}

FILE_HANDLER(F_FileEof) {
    UNUSED_CONTEXT;
    if (FILE* stream = OldReading()) ScriptValue_SetReal(result, StreamAtEnd(stream) ? 1 : 0);
}

// Characters up to a line end or the end; the line end is consumed but not kept.
FILE_HANDLER(F_FileReadString) {
    UNUSED_CONTEXT;
    FILE* stream = OldReading();
    if (stream == nullptr) return;
    std::string text;
    int c;
    while (static_cast<int32_t>(text.size()) < kLineLimit && (c = ReadTextChar(stream)) != EOF) {
        if (c == '\r' || c == '\n') break;
        text += static_cast<char>(c);
    }
    ScriptValue_SetString(result, text.c_str());
}

FILE_HANDLER(F_FileReadln) {
    UNUSED_CONTEXT;
    FILE* stream = OldReading();
    if (stream == nullptr) return;
    std::string text;
    int c;
    while (static_cast<int32_t>(text.size()) < kLineLimit && (c = ReadTextChar(stream)) != EOF) {
        text += static_cast<char>(c);
        if (c == '\n') break;
    }
    ScriptValue_SetString(result, text.c_str());
}

FILE_HANDLER(F_FileReadReal) {
    UNUSED_CONTEXT;
    FILE* stream = OldReading();
    if (stream == nullptr) return;
    double value = 0;
    if (fscanf(stream, "%lf", &value) != 1) value = 0;
    ScriptValue_SetReal(result, value);
}

FILE_HANDLER(F_FileWriteString) {
    UNUSED_CONTEXT;
    if (FILE* stream = OldWriting()) WriteText(stream, Text(argc, args, 0));
}

FILE_HANDLER(F_FileWriteReal) {
    UNUSED_CONTEXT;
    if (FILE* stream = OldWriting()) fprintf(stream, "%10.4f", Real(argc, args, 0));
}

FILE_HANDLER(F_FileWriteln) {
    UNUSED_CONTEXT;
    if (FILE* stream = OldWriting()) WriteText(stream, "\n");
}

// ---- File system ---------------------------------------------------------------

FILE_HANDLER(F_FileExists) {
    UNUSED_CONTEXT;
    const char* name = Text(argc, args, 0);
    ScriptValue_SetReal(result, LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name) ? 1 : 0);
}

FILE_HANDLER(F_FileDelete) {
    UNUSED_CONTEXT;
    const char* name = Text(argc, args, 0);
    if (!LoadSave_SaveFileExists(name)) return;
    char path[kPathSize];
    LoadSave_SavePath(path, kPathSize, name);
    if (path[0] != '\0') remove(path);
}

FILE_HANDLER(F_FileRename) {
    UNUSED_CONTEXT;
    const char* name = Text(argc, args, 0);
    if (!LoadSave_SaveFileExists(name)) return;
    char from[kPathSize];
    char to[kPathSize];
    LoadSave_SavePath(from, kPathSize, name);
    LoadSave_SavePath(to, kPathSize, Text(argc, args, 1));
    if (from[0] != '\0' && to[0] != '\0') rename(from, to);
}

// The source is read whole before the destination is opened, so that copying
// a file onto itself cannot empty it.
FILE_HANDLER(F_FileCopy) {
    UNUSED_CONTEXT;
    ScriptValue_SetReal(result, -1);
    const char* source = Text(argc, args, 0);
    char path[kPathSize];
    int32_t size = 0;
    uint8_t* data = ReadPath(source, path) ? LoadSave_ReadWholeFile(path, &size) : nullptr;
    if (data == nullptr) {
        dbg_csol.Output("Unable to open source file %s\n", source);
        return;
    }
    bool written = WritePath(Text(argc, args, 1), path) && LoadSave_WriteWholeFile(path, data, size);
    MEM_FREE(data);
    ScriptValue_SetReal(result, written ? 0 : -1);
}

FILE_HANDLER(F_DirectoryExists) {
    UNUSED_CONTEXT;
    const char* name = Text(argc, args, 0);
    char path[kPathSize];
    LoadSave_SavePath(path, kPathSize, name);
    bool found = path[0] != '\0' && DirectoryExists(path);
    if (!found) {
        LoadSave_BundlePath(path, kPathSize, name);
        found = path[0] != '\0' && DirectoryExists(path);
    }
    ScriptValue_SetReal(result, found ? 1 : 0);
}

FILE_HANDLER(F_DirectoryCreate) {
    UNUSED_CONTEXT;
    char path[kPathSize];
    LoadSave_SavePath(path, kPathSize, Text(argc, args, 0));
    if (path[0] != '\0') CreateDirectoryTree(path);
}

// The file's attribute bits (save folder, else program folder) masked with
// 0x37; with an attribute mask given, 1 when the file has any of those bits.
int32_t AttributesOf(const char* name) {
    char path[kPathSize];
    LoadSave_SavePath(path, kPathSize, name);
    int32_t bits = path[0] != '\0' ? Platform_FileAttributes(path) : -1;
    if (bits < 0) {
        LoadSave_BundlePath(path, kPathSize, name);
        bits = path[0] != '\0' ? Platform_FileAttributes(path) : -1;
    }
    return bits < 0 ? 0 : bits & kFileAttrMask;
}

FILE_HANDLER(F_FileAttributes) {
    UNUSED_CONTEXT;
    int32_t bits = AttributesOf(Text(argc, args, 0));
    ScriptValue_SetReal(result, argc < 2 ? bits : ((bits & Int(argc, args, 1)) != 0 ? 1 : 0));
}

// ---- File searches ---------------------------------------------------------------

// Names found by file_find_first, each once; a cursor walks them.
struct CFileNameList {
    std::vector<std::string> names;
    size_t cursor = 0;
    bool active = false;

    void AddUnique(const std::string& name) {
        if (name == "." || name == "..") return;
        for (const std::string& known : names) {
            if (known == name) return;
        }
        names.push_back(name);
    }
    void Clear() {
        names.clear();
        cursor = 0;
        active = false;
    }
};

CFileNameList g_found;

// Windows wildcard matching, letters compared without case: '*' any run, '?'
// any one character; a pattern ending in ".*" also matches a name without a
// dot, so "*.*" matches every name.  Only the latest '*' is ever tried again
// (a later one can take whatever an earlier one would have), so a pattern
// of many stars costs at most pattern x name steps, never exponential time.
bool SameLetter(char a, char b) {
    return tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b));
}

bool WildMatch(const char* pattern, const char* name) {
    const char* retryPattern = nullptr;  // just after the latest '*'
    const char* retryName = nullptr;     // where that star's run ends so far
    while (true) {
        if (*pattern == '*') {
            retryPattern = ++pattern;
            retryName = name;
            continue;
        }
        if (*name == '\0') {
            // The rest must match nothing: stars, or a final ".*" or ".".
            while (*pattern == '*') ++pattern;
            return *pattern == '\0' || strcmp(pattern, ".*") == 0 || strcmp(pattern, ".") == 0;
        }
        if (*pattern != '\0' && (*pattern == '?' || SameLetter(*pattern, *name))) {
            ++pattern;
            ++name;
            continue;
        }
        if (retryPattern == nullptr) return false;
        pattern = retryPattern;
        name = ++retryName;
    }
}

// The search's attribute rule.  A folder is listed only when the folder bit
// was asked for; any other entry when nothing (0) or only folders (16) were
// asked for, or when it carries at least one of the bits asked for (so
// fa_hidden lists the hidden files, fa_readonly the read-only ones).
bool FileFind_AttrMatches(int32_t bits, int32_t requested) {
    bits &= kFileAttrMask;
    if ((bits & kFileAttrDirectory) != 0) return (requested & kFileAttrDirectory) != 0;
    return requested == 0 || requested == kFileAttrDirectory || (bits & requested) != 0;
}

void CollectFrom(const char* folder, const char* pattern, int32_t requested) {
    if (folder[0] == '\0') return;
    for (const DirectoryEntry& entry : Platform_ListDirectory(folder)) {
        if (WildMatch(pattern, entry.name.c_str()) && FileFind_AttrMatches(entry.attributes, requested))
            g_found.AddUnique(entry.name);
    }
}

FILE_HANDLER(F_FileFindFirst) {
    UNUSED_CONTEXT;
    g_found.Clear();
    std::string mask = Text(argc, args, 0);
    size_t cut = mask.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? "." : mask.substr(0, cut + 1) + ".";
    std::string pattern = cut == std::string::npos ? mask : mask.substr(cut + 1);
    int32_t requested = int_math::TruncToInt32(Real(argc, args, 1));
    char path[kPathSize];
    LoadSave_SavePath(path, kPathSize, folder.c_str());
    CollectFrom(path, pattern.c_str(), requested);
    LoadSave_BundlePath(path, kPathSize, folder.c_str());
    CollectFrom(path, pattern.c_str(), requested);
    if (g_found.names.empty()) {
        ScriptValue_SetString(result, "");
        return;
    }
    g_found.active = true;
    ScriptValue_SetString(result, g_found.names[0].c_str());
}

FILE_HANDLER(F_FileFindNext) {
    UNUSED_CONTEXT;
    const char* name = "";
    if (g_found.active && g_found.cursor < g_found.names.size()) {
        ++g_found.cursor;
        if (g_found.cursor < g_found.names.size()) name = g_found.names[g_found.cursor].c_str();
    }
    ScriptValue_SetString(result, name);
}

FILE_HANDLER(F_FileFindClose) {
    UNUSED_CONTEXT;
    g_found.Clear();
}

// ---- File names --------------------------------------------------------------------

// Position just after the last backslash or slash, 0 when there is none.
size_t AfterLastSeparator(const char* name) {
    const char* cut = nullptr;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') cut = p;
    }
    return cut == nullptr ? 0 : static_cast<size_t>(cut - name) + 1;
}

FILE_HANDLER(F_FilenameName) {
    UNUSED_CONTEXT;
    const char* name = Text(argc, args, 0);
    ScriptValue_SetString(result, name + AfterLastSeparator(name));
}

FILE_HANDLER(F_FilenamePath) {
    UNUSED_CONTEXT;
    const char* name = Text(argc, args, 0);
    size_t cut = AfterLastSeparator(name);
    ScriptValue_TakeString(result, cut > 0 ? File_CopyRange(name, cut) : nullptr);
}

FILE_HANDLER(F_FilenameDir) {
    UNUSED_CONTEXT;
    const char* name = Text(argc, args, 0);
    size_t cut = AfterLastSeparator(name);
    ScriptValue_TakeString(result, cut > 1 ? File_CopyRange(name, cut - 1) : nullptr);
}

FILE_HANDLER(F_FilenameDrive) {
    UNUSED_CONTEXT;
    ScriptValue_TakeString(result, ExtractFileDrive(Text(argc, args, 0)));
}

FILE_HANDLER(F_FilenameExt) {
    UNUSED_CONTEXT;
    const char* name = Text(argc, args, 0);
    const char* dot = strrchr(name + AfterLastSeparator(name), '.');
    ScriptValue_SetString(result, dot != nullptr ? dot : "");
}

// The name up to its last '.' (folders included) followed by ext as given,
// or name "." ext when the name has no '.'.
FILE_HANDLER(F_FilenameChangeExt) {
    UNUSED_CONTEXT;
    std::string name = Text(argc, args, 0);
    std::string ext = Text(argc, args, 1);
    if (name.empty() || ext.empty()) {
        ScriptValue_SetString(result, "");
        return;
    }
    size_t dot = name.rfind('.');
    std::string changed = dot == std::string::npos ? name + "." + ext : name.substr(0, dot) + ext;
    ScriptValue_SetString(result, changed.c_str());
}

// ---- Command line and environment ------------------------------------------------

std::vector<std::string> CommandLineParameters() {
    std::vector<std::string> parameters;
    const char* text = g_CommandLineArray;
    size_t position = 0;
    while (true) {
        position = CommandLine_NextToken(position, text);
        if (g_CommandLineToken[0] == '\0') break;
        parameters.emplace_back(g_CommandLineToken);
    }
    return parameters;
}

FILE_HANDLER(F_ParameterCount) {
    UNUSED_CONTEXT;
    ScriptValue_SetReal(result, static_cast<double>(CommandLineParameters().size()));
}

// 1 is the program itself; no text outside 1 .. count.
FILE_HANDLER(F_ParameterString) {
    UNUSED_CONTEXT;
    std::vector<std::string> parameters = CommandLineParameters();
    int32_t n = Int(argc, args, 0);
    if (n >= 1 && static_cast<size_t>(n) <= parameters.size()) {
        ScriptValue_SetString(result, parameters[static_cast<size_t>(n) - 1].c_str());
    } else {
        ScriptValue_SetString(result, "");
    }
}

FILE_HANDLER(F_EnvironmentGetVariable) {
    UNUSED_CONTEXT;
    const char* value = getenv(Text(argc, args, 0));
    ScriptValue_SetString(result, value != nullptr ? value : "");
}

void ClearFileTables() {
    for (int32_t i = 0; i < kFileSlots; ++i) {
        CloseBinary(g_binary[i]);
        g_binaryOpen[i] = 0;
        CloseText(g_text[i]);
    }
    g_found.Clear();
}

}  // namespace

void File_CloseBinaryFiles() {
    for (int32_t i = 0; i < kFileSlots; ++i) {
        CloseBinary(g_binary[i]);
        g_binaryOpen[i] = 0;
    }
    Ini_CloseAtGameEnd();
    Registry_Clear();
    HTTP_Shutdown();
}

void InitFileFunctions() {
    ClearFileTables();
    struct Entry {
        const char* name;
        BuiltinHandler handler;
        int32_t argc;
    };
    static const Entry kEntries[] = {
        {"file_bin_open", F_FileBinOpen, 2},
        {"file_bin_rewrite", F_FileBinRewrite, 1},
        {"file_bin_close", F_FileBinClose, 1},
        {"file_bin_seek", F_FileBinSeek, 2},
        {"file_bin_size", F_FileBinSize, 1},
        {"file_bin_position", F_FileBinPosition, 1},
        {"file_bin_read_byte", F_FileBinReadByte, 1},
        {"file_bin_write_byte", F_FileBinWriteByte, 2},
        {"file_text_open_read", F_FileTextOpenRead, 1},
        {"file_text_open_write", F_FileTextOpenWrite, 1},
        {"file_text_open_append", F_FileTextOpenAppend, 1},
        {"file_text_close", F_FileTextClose, 1},
        {"file_text_eof", F_FileTextEof, 1},
        {"file_text_eoln", F_FileTextEoln, 1},
        {"file_text_read_string", F_FileTextReadString, 1},
        {"file_text_read_real", F_FileTextReadReal, 1},
        {"file_text_readln", F_FileTextReadln, 1},
        {"file_text_write_string", F_FileTextWriteString, 2},
        {"file_text_write_real", F_FileTextWriteReal, 2},
        {"file_text_writeln", F_FileTextWriteln, 1},
        {"file_open_read", F_FileOpenRead, 1},
        {"file_open_write", F_FileOpenWrite, 1},
        {"file_open_append", F_FileOpenAppend, 1},
        {"file_close", F_FileClose, 0},
        {"file_eof", F_FileEof, 0},
        {"file_read_string", F_FileReadString, 0},
        {"file_read_real", F_FileReadReal, 0},
        {"file_readln", F_FileReadln, 0},
        {"file_write_string", F_FileWriteString, 1},
        {"file_write_real", F_FileWriteReal, 1},
        {"file_writeln", F_FileWriteln, 0},
        {"file_exists", F_FileExists, 1},
        {"file_delete", F_FileDelete, 1},
        {"file_rename", F_FileRename, 2},
        {"file_copy", F_FileCopy, 2},
        {"directory_exists", F_DirectoryExists, 1},
        {"directory_create", F_DirectoryCreate, 1},
        {"file_attributes", F_FileAttributes, 2},
        {"file_find_first", F_FileFindFirst, 2},
        {"file_find_next", F_FileFindNext, 0},
        {"file_find_close", F_FileFindClose, 0},
        {"filename_name", F_FilenameName, 1},
        {"filename_path", F_FilenamePath, 1},
        {"filename_dir", F_FilenameDir, 1},
        {"filename_drive", F_FilenameDrive, 1},
        {"filename_ext", F_FilenameExt, 1},
        {"filename_change_ext", F_FilenameChangeExt, 2},
        {"parameter_count", F_ParameterCount, 0},
        {"parameter_string", F_ParameterString, 1},
        {"environment_get_variable", F_EnvironmentGetVariable, 1},
    };
    for (const Entry& entry : kEntries) Function_Add(entry.name, entry.handler, entry.argc);
    InitIniFunctions();
    InitHttpFunctions();
    InitJsonFunctions();
    FileFamily_AddProgramFunctions();
}
