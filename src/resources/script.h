#pragma once
// Scripts: named pieces of QSL that other code calls like functions (by id
// 100000 + index).  The table is read from SCPT, compiled at game
// preparation, and plugged into the function table (names) and the VM (code).
//
// SCPT: an offset list of entries {name string, source string} or, in a
// file with precompiled code, {name string, code index}.
//
// The older stream form of one script: i32 version, then
//   800: the source text (length-prefixed string);
//   400: a compressed block whose bytes are the scrambled text (an i32
//        length and the text's bytes, each byte substituted); the script
//        keeps the block as it came and unscrambles a copy when asked for
//        its text.
// The whole table: i32 version (400 or 800), i32 count, then per index a
// record {boolean present; when present the name (string) and the script's
// stream form}, in line under 400 and inside a compressed block of its own
// under 800.
#include <cstdint>

#include "resources/game_file.h"
#include "script/script_value.h"

class CCode;
class CInstance;
class CStream;

// The seed of the scrambled script text of the stream form (version 400): a
// constant of this reader, which every writer of the form scrambles with.
constexpr int32_t kScriptStreamSeed = 0x2F1D3;

class CScript {
public:
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Deletes the stream, the code and the text.
    void Clear();
    // Reads a SCPT entry at a file offset; false on a damaged entry.
    bool LoadFromChunk(uint32_t entry);
    // The stream form of one script.  False for a version other than 400 or
    // 800, and for a text or block that the stream does not hold whole.
    bool LoadFromStream(CStream* stream);
    // The source text ("" when there is none); a scrambled stream text is
    // read out once and kept beside the stream.
    const char* GetText() const;
    // Makes the code: from the code index for precompiled code, else by
    // compiling the text as "Script.<name>".  False on a compile error.
    bool Compile();
    CCode* GetCode() const { return m_code; }
    const char* Name() const { return m_name; }

private:
    CStream* m_stream = nullptr;  // owned; the scrambled text (stream form 400 only)
    CCode* m_code = nullptr;   // owned
    char* m_text = nullptr;    // owned copy of the source (source files and stream form 800)
    mutable char* m_streamText = nullptr;  // owned; m_stream's text once GetText has read it
    int32_t m_codeIndex = -1;  // precompiled files only
    bool m_fromStream = false; // read from a stream: the text is compiled even in a precompiled file
    const char* m_name;        // in the game file's block, the table's name copy, or a literal
};

// Empties the table and plugs it into the function table and the VM (the
// Init step of pass 2).
void Script_Init();
// Deletes every script (game end).
void Script_Free();
// The SCPT reader.
bool Script_Load(const WadChunk& chunk);
// Compiles every script in index order; the first failure is a fatal report
// "COMPILATION ERROR in Script: <name>\n<error>" and gives false.
bool Script_Prepare();
// Replaces the table with the one in the stream form.  False for an unknown
// version, a count beyond the stream's bytes, a damaged block or a script
// that does not read; the table is then left empty.
bool Script_LoadFromStream(CStream* stream);

int32_t Script_Count();
bool Script_Exists(int32_t index);
// The name, or "<undefined>" for an unused or invalid index.
const char* Script_Name(int32_t index);
// The first index whose name is equal (byte comparison), else -1.
int32_t Script_Find(const char* name);
CScript* Script_Data(int32_t index);

// Runs a script with arguments: argument0 .. argument<argc-1> are copies of
// the arguments, the other slots real 0, and the caller's sixteen slots are
// restored afterwards whatever happens.  False for an unused index or when
// the script failed (the result is then "ERROR" and the error text is
// prefixed with "In script <name>:\n").
bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc, ScriptValue* result,
                    const ScriptValue* args);
