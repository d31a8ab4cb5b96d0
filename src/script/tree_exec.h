#pragma once
// The tree-walking executor: runs a code unit by walking its code tree,
// the slow path that "-oldexec" selects instead of the VM.  Its run-time
// errors are recorded through Code_Error at the node concerned, so they read
// like compile errors (line and position); the caller of Code_Execute shows
// them.
#include <cstdint>

#include "script/code_error.h"
#include "script/code_node.h"
#include "script/script_value.h"

class CCode;
class CInstance;
class CVariableList;

// Completion codes of a statement.
enum TreeCompletion : int32_t {
    TREE_NORMAL = 0,
    TREE_ERROR = -1,  // already reported
    TREE_EXIT = -2,   // exit, and return after its value is stored
    TREE_BREAK = -3,
    TREE_CONTINUE = -4,
};

struct TreeContext {
    CInstance* self;
    CInstance* other;
    CVariableList* locals;  // made on the first write to a local; owned by the run
    CodeUnitText unit;      // for error reports
};

// Runs a unit's tree (a program or an expression); false after an error.
// Plugged into Code_Execute by Code_SetTreeExecutor.  A precompiled unit
// (VM code, no tree) runs on the VM.
bool TreeExec_Run(CInstance* self, CInstance* other, CCode* code, ScriptValue* result);

int32_t Code_Exec_Program(TreeContext* context, const CodeNode* root, ScriptValue* result);
int32_t Code_Exec_Expression(TreeContext* context, const CodeNode* node, ScriptValue* result);
int32_t Code_Exec_Statement(TreeContext* context, const CodeNode* node, ScriptValue* result);
