#pragma once
// Two listings of a code tree, both for debugging and tests.
//
// CodeTree_Format gives a compact one-line S-expression, one form per node:
//   <empty>            empty program          ;             empty statement
//   1.5  "text"        constants              (call NAME args...)   NAME a built-in's
//   (var NAME T i j)   variable, T its target  name, script:N or extension:N
//   (svar NAME T)      simple variable (T the resolved target)
//   (block ...) (if c t e) (while c b) (do b c) (for i c s b) (repeat n b)
//   exit break continue (with t b) (return e) (switch e ...) (case e)
//   default (ccase e) (decl NAMES...) (globalvar NAMES...)
//   (set T V) (set+= T V) ...   assignments by operator
//   (OP a b)  binary, OP its spelling ("=" is the equality that "=" gives
//             inside an expression, "==" the one "==" gives)
//   (! a) (u- a) (u+ a) (~ a)   unary
// Variable names come from the variable tables; an unknown id prints as
// <unknown variable>.
//
// Code_PrintTree writes a code unit as nested QSL-like text to a console.
#include <string>

#include "script/code_error.h"
#include "script/code_node.h"

struct tagIConsole;

std::string CodeTree_Format(const CodeNode* node);

void Code_PrintTree(const CodeUnitText* code, const CodeNode* root, tagIConsole* console);
