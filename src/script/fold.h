#pragma once
// Phase 4 of the QSL compiler, and the user-variable name table.
//
// Phase 4 walks the tree once, children first, and settles what can be
// settled before the code runs: variables declared with var become local
// (uses after the declaration only), variables with a constant target become
// simple variables, operators on constants fold into constants, and case
// labels with constant values become constant cases.
#include <cstdint>

#include "script/code_error.h"
#include "script/code_node.h"

// One unit may declare at most this many locals with var; one more is a
// compile error (the list is a fixed array).
constexpr int32_t kMaxDeclaredLocals = 10001;

// User variables have ids from here: 100000 + the index in the name table.
// Smaller ids name built-in variables.
constexpr int32_t kUserVariableIdBase = 100000;

bool Code_Phase4(const CodeUnitText* code, CodeNode* root);

// The id of a variable name: a built-in variable's id, else the user id,
// adding the name when it is new.  -1 for a null or empty name.
int32_t Code_Variable_Find(const char* name);
// The name of any variable id; "<unknown variable>" outside the tables.
const char* Code_Variable_GetName(int32_t id);
// The same for user ids only.
const char* Code_Variable_GetUserName(int32_t id);
// Number of user variable names.
int32_t Code_Variable_UserCount();
// Shutdown hook: the table stays allocated (ids must stay valid).
void Code_Variable_Free();

// The built-in variable registry plugs in its lookups: the id of a name or
// -1, and the name of an id (null when none).  Until then nothing is built in.
void Code_Variable_SetBuiltinLookup(int32_t (*find)(const char* name), const char* (*name)(int32_t id));
