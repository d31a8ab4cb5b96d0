#pragma once
// Scripts: named pieces of QSL that other code calls like functions (by id
// 100000 + index).  The table is read from SCPT, compiled at game
// preparation, and plugged into the function table (names) and the VM (code).
//
// SCPT: an offset list of entries {name string, source string} or, in a
// file with precompiled code, {name string, code index}.
#include <cstdint>

#include "resources/game_file.h"
#include "script/script_value.h"

class CCode;
class CInstance;

class CScript {
public:
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Deletes the code and the text.
    void Clear();
    // Reads a SCPT entry at a file offset; false on a damaged entry.
    bool LoadFromChunk(uint32_t entry);
    // The source text ("" when there is none).
    const char* GetText() const { return m_text != nullptr ? m_text : ""; }
    // Makes the code: from the code index for precompiled code, else by
    // compiling the text as "Script.<name>".  False on a compile error.
    bool Compile();
    CCode* GetCode() const { return m_code; }
    const char* Name() const { return m_name; }

private:
    CCode* m_code = nullptr;   // owned
    char* m_text = nullptr;    // owned copy of the source (source files only)
    int32_t m_codeIndex = -1;  // precompiled files only
    const char* m_name;        // in the game file's block, or a literal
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
