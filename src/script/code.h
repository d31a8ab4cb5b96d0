#pragma once
// CCode: one compiled unit of QSL (an event's action code, a timeline
// moment, a script, creation code, a constant's value, a watch, the text of
// execute_string).  A unit is compiled from source text (tree, then VM
// code), or wraps precompiled VM code from the game data file, and runs with
// a self and an other instance, yielding a ScriptValue.
#include <cstdint>

#include "script/code_error.h"
#include "script/code_node.h"
#include "script/script_value.h"

class CInstance;
class VMBuffer;

class CCode {
public:
    // A unit over source text (not owned: the resource holding the unit
    // keeps it alive); an expression when `expression` is true.
    CCode(const char* source, bool expression);
    // A precompiled unit wrapping `size` bytes of code words (not copied,
    // not owned), with its debug pairs when the game has a debug file.
    // A null code makes a unit that runs nothing.
    static CCode* FromPrecompiled(uint8_t* code, int32_t size, const char* name, bool expression,
                                  uint8_t* debugPairs, int32_t debugSize, const char* debugSource);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // Compiles the unit (once).  False with the error through Code_Error.
    bool Compile(const char* name);

    int32_t Kind() const { return m_kind; }
    bool IsCompiled() const { return m_compiled != 0; }
    const char* Source() const { return m_source; }
    const CodeNode* Tree() const { return &m_tree; }
    const ScriptValue* Constant() const { return &m_constant; }
    const VMBuffer* Code() const { return m_code; }
    const VMBuffer* DebugTable() const { return m_debug; }
    const char* VMSource() const { return m_vmSource; }
    const char* Name() const { return m_name; }

private:
    CCode() = default;

    int32_t m_kind = CODE_PROGRAM;
    uint8_t m_compiled = 0;
    const char* m_source = "";
    CodeNode m_tree{};
    ScriptValue m_constant = ScriptValue_Zero();
    VMBuffer* m_code = nullptr;
    VMBuffer* m_debug = nullptr;
    char* m_vmSource = nullptr;  // owned copy (compiled units); precompiled units point at m_source
    bool m_ownsVMSource = false;
    char* m_name = nullptr;      // owned
};

// Selects the tree-walking executor ("-oldexec") instead of the VM.  The
// executor plugs itself in; until it does, every unit runs on the VM.
void Code_SetOldExec(bool oldExec);
using TreeExecutor = bool (*)(CInstance* self, CInstance* other, CCode* code, ScriptValue* result);
void Code_SetTreeExecutor(TreeExecutor executor);

// Runs the unit; false after a run-time or internal error (its text in
// Code_Error_LastText).  result must be a valid value.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result);
// Code_Execute; a failure is shown as a non-fatal error and the flag cleared.
bool Code_Execute_Report(CInstance* self, CInstance* other, CCode* code, ScriptValue* result);
// Code_Execute; a failure leaves the string "ERROR" in the result.
bool Code_Execute_Value(CInstance* self, CInstance* other, CCode* code, ScriptValue* result);
