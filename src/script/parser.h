#pragma once
// Phases 2 and 3 of the QSL compiler.  Phase 2 turns tokens into symbols and
// resolves every name (functions and scripts to function ids, resources and
// constants to values, everything else to variable ids); phase 3 is the
// recursive-descent parser that builds the code tree from the symbols.
#include <cstdint>

#include "script/code_error.h"
#include "script/code_node.h"
#include "script/lexer.h"
#include "script/script_value.h"

// How deeply statements and expressions may nest (parentheses, blocks,
// operator chains, "." chains, unary operators, each counts one).  Every
// later consumer of the tree (folding, printing, code generation, the tree
// walker, freeing) recurses over it, so bad source must not be able to make
// it deep enough to exhaust the stack.  At this depth the parser itself
// needs about 2 MB of stack in a debug build (4 MB with AddressSanitizer);
// the main thread has 8 MB.
constexpr int32_t kMaxNestingDepth = 1000;

struct Symbol {
    int32_t kind;       // token kind, or SYMBOL_CONSTANT / SYMBOL_FUNCTION / SYMBOL_VARIABLE
    int32_t id;         // function id (SYMBOL_FUNCTION) or variable id (SYMBOL_VARIABLE)
    ScriptValue value;  // owned; only for SYMBOL_CONSTANT
    int32_t position;
};

struct SymbolList {
    int32_t count;
    Symbol* symbols;
};

bool Code_Phase2(const CodeUnitText* code, const TokenList* tokens, SymbolList* symbols);
void SymbolList_Free(SymbolList* symbols);

// Parse a program (kind 1 units) or one expression (kind 2) into root, which
// must hold nothing.  True when no error was recorded.
bool Code_Phase3_Program(const CodeUnitText* code, const SymbolList* symbols, CodeNode* root);
bool Code_Phase3_Expression(const CodeUnitText* code, const SymbolList* symbols, CodeNode* root);

// The constants module plugs in its lookup (resource names first, then the
// constants table): true and the value (a fresh copy) for a known name.
using ConstantFinder = bool (*)(const char* name, ScriptValue* value);
void Code_SetConstantFinder(ConstantFinder finder);

// Runs phases 1 to 4 on code into root (which must hold nothing); the
// tokens and symbols are freed in every case, and on failure the root is
// left empty (kind -1, nothing owned).  For tests, tools and the code-unit
// class.
bool Code_CompileTree(const CodeUnitText* code, CodeNode* root);
