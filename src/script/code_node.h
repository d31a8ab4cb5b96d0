#pragma once
// The code tree: what the parser builds, what constant folding rewrites, and
// what the tree-walking executor and the VM code generator consume.  The
// kind numbers are shared with the code generator; never renumber them.
#include <cstdint>

#include "script/script_value.h"
#include "script/token.h"

enum CodeNodeKind : int32_t {
    NODE_EMPTY_PROGRAM = -2,   // no children
    NODE_EMPTY = -1,           // a lone ";"; also a fresh node
    NODE_CONSTANT = 5,         // value holds the constant
    NODE_CALL = 6,             // id = function id; children = arguments (at most 16)
    NODE_VARIABLE = 7,         // id = variable id; [0] target, [1] [2] indices when written
    NODE_SIMPLE_VARIABLE = 8,  // made by folding; target field set, [0] the target constant kept
    NODE_IF = 13,              // condition, then, else when present
    NODE_WHILE = 16,           // condition, body
    NODE_DO = 17,              // body, condition (do ... until)
    NODE_FOR = 18,             // initial statement, condition, step statement, body
    NODE_REPEAT = 20,          // count, body
    NODE_EXIT = 21,
    NODE_BREAK = 22,
    NODE_CONTINUE = 23,
    NODE_WITH = 24,            // target expression, body
    NODE_RETURN = 25,          // returned expression
    NODE_SWITCH = 26,          // switched expression, then every statement of its braces
    NODE_CASE = 27,            // its expression
    NODE_DEFAULT = 28,
    NODE_VAR = 29,             // one constant child per name, its id the variable id
    NODE_GLOBALVAR = 30,       // as NODE_VAR
    NODE_CONSTANT_CASE = 31,   // made by folding; its constant expression
    NODE_ASSIGN = 101,         // target variable, value; id = assignment token kind
    NODE_BLOCK = 1000,         // the statements
    NODE_UNARY = 1010,         // operand; id = TOKEN_NOT, TOKEN_PLUS, TOKEN_MINUS or TOKEN_BIT_NOT
    NODE_BINARY = 1011,        // left, right; id = operator token kind
};

// Instance targets: the value of a variable's target child, and of the
// constants self, other, all, noone, global and local.  0 to 99999 name an
// object (its instances), 100000 and above an instance id.
enum InstanceTarget : int32_t {
    TARGET_SELF = -1,
    TARGET_OTHER = -2,
    TARGET_ALL = -3,
    TARGET_NOONE = -4,
    TARGET_GLOBAL = -5,
    TARGET_NOT_SPECIFIED = -6,  // no target written
    TARGET_LOCAL = -7,          // only folding sets it (variables declared with var)
};

struct CodeNode {
    int32_t kind;         // CodeNodeKind
    int32_t id;           // function id (call), variable id (variable, children of var and
                          // globalvar) or operator token kind (unary, binary, assignment)
    int32_t target;       // resolved target; only meaningful for NODE_SIMPLE_VARIABLE
    ScriptValue value;    // owned; only meaningful for NODE_CONSTANT (and var children's names)
    int32_t child_count;
    CodeNode* children;   // owned array of child_count nodes (memory manager), or null
    int32_t position;     // byte offset in the source of the symbol that starts the node:
                          // the operator for unary and binary nodes, the target's first
                          // symbol for assignments
};

// Kind -1, no children, real 0 value, the position.  Owns nothing afterwards:
// call it only on a node that holds nothing (or after CodeNode_Free).
void CodeNode_Init(CodeNode* node, int32_t position);

// Deep copy: destination becomes a copy of source with its own children and
// text.  The destination must hold nothing.
void CodeNode_Copy(CodeNode* destination, const CodeNode* source);

// Frees the value text and every child, recursively, and re-initialises the
// node (kind -1) at its position.  The node itself is not freed.
void CodeNode_Free(CodeNode* node);

// Appends one initialised child and returns it.  Careful: this may move the
// children array, so earlier child pointers of this node become stale.
CodeNode* CodeNode_AddChild(CodeNode* node, int32_t position);

// Frees every child and leaves the node with none.
void CodeNode_DropChildren(CodeNode* node);

// Moves source into destination (which must hold nothing); source is left
// initialised and empty.  Used to splice subtrees without copying them.
void CodeNode_Move(CodeNode* destination, CodeNode* source);
