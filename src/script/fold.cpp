/*
 * Runs compiler phase 4 over a parsed tree and keeps the table that gives user variables their
 * ids. Walk visits children before their parent, so FoldNode always sees operands already folded:
 * constant unary and binary nodes collapse into constants, a case with a constant label becomes
 * NODE_CONSTANT_CASE, var nodes record their declared ids, and target-less variables declared
 * earlier get the local target. A variable whose only child is a constant target then becomes a
 * simple variable. Variable ids come from the built-in lookup first, else from the user-name table
 * at kUserVariableIdBase plus the name's index, a name being added on first sight.
 */
#include "script/fold.h"

#include <cmath>
#include <cstring>

#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "script/function_table_name_index.h"
#include "script/operators.h"

namespace {

// ---- user-variable name table --------------------------------------------

char** g_names = nullptr;
int32_t g_nameCount = 0;
int32_t g_nameCapacity = 0;
NameIndex g_nameIndex = {nullptr, 0, 0};
// Either lookup may be null: with no find every name is a user variable, with no name every
// built-in id prints as unknown.
int32_t (*g_builtinFind)(const char*) = nullptr;
const char* (*g_builtinName)(int32_t) = nullptr;

const char* UserNameAt(int32_t index) { return g_names[index]; }

int32_t FindUserName(const char* name) { return NameIndex_Find(&g_nameIndex, name, UserNameAt); }

// Capacity starts at 64 and doubles: 64, 128, 256. The name is copied, and its index in g_names is
// the value returned.
int32_t AddUserName(const char* name) {
    if (g_nameCount == g_nameCapacity) {
        // Doubling keeps start-up linear for games with many variables.
        int32_t capacity = g_nameCapacity < 64 ? 64 : g_nameCapacity * 2;
        size_t bytes = sizeof(char*) * static_cast<size_t>(capacity);
        g_names = static_cast<char**>(g_names == nullptr ? MEM_ALLOC(bytes) : MEM_REALLOC(g_names, bytes));
        g_nameCapacity = capacity;
    }
    size_t length = strlen(name) + 1;
    char* copy = static_cast<char*>(MEM_ALLOC_NOCLEAR(length));
    memcpy(copy, name, length);
    g_names[g_nameCount] = copy;
    NameIndex_Add(&g_nameIndex, g_nameCount, UserNameAt);
    return g_nameCount++;
}

// ---- phase 4 -------------------------------------------------------------

struct Folder {
    const CodeUnitText* code;
    // Ids of var-declared names in order of declaration; one list for the whole unit, never
    // shortened.
    int32_t locals[kMaxDeclaredLocals];
    int32_t local_count;
};

bool IsDeclaredLocal(const Folder& f, int32_t id) {
    for (int32_t i = 0; i < f.local_count; i++) {
        if (f.locals[i] == id) return true;
    }
    return false;
}

// Each child of a var node is one declared name; the child that would pass kMaxDeclaredLocals gets
// the error and the whole phase fails.
bool DeclareLocals(Folder& f, const CodeNode* node) {
    for (int32_t i = 0; i < node->child_count; i++) {
        if (f.local_count == kMaxDeclaredLocals) {
            Code_Error(f.code, node->children[i].position, "Too many local variables.");
            return false;
        }
        f.locals[f.local_count++] = node->children[i].id;
    }
    return true;
}

bool IsConstant(const CodeNode& node) { return node.kind == NODE_CONSTANT; }

bool HasUnspecifiedTarget(const CodeNode* node) {
    const CodeNode& target = node->children[0];
    // Child 0 is the target; a real constant equal to TARGET_NOT_SPECIFIED means no target was
    // written.
    return IsConstant(target) && target.value.kind == VALUE_REAL && target.value.real == static_cast<double>(TARGET_NOT_SPECIFIED);
}

void MarkLocal(const Folder& f, CodeNode* node) {
    // Because the walk is post-order, only uses reached after the var node are marked; an explicit
    // target is kept even for a declared id.
    if (node->child_count > 0 && HasUnspecifiedTarget(node) && IsDeclaredLocal(f, node->id)) {
        node->children[0].value.real = static_cast<double>(TARGET_LOCAL);
    }
}

bool MakeSimpleVariable(Folder& f, CodeNode* node) {
    // Nodes with index children or a computed target stay NODE_VARIABLE.
    if (node->child_count != 1 || !IsConstant(node->children[0])) return true;
    const CodeNode& target = node->children[0];
    if (target.value.kind == VALUE_STRING) {
        Code_Error(f.code, target.position, "Left hand side must be a real value.");
        return false;
    }
    node->kind = NODE_SIMPLE_VARIABLE;
    // The real target is rounded to an integer by int_math::RoundToInt32.
    node->target = int_math::RoundToInt32(target.value.real);
    return true;
}

// Replaces node by a constant holding value (taken over).
void BecomeConstant(CodeNode* node, ScriptValue* value) {
    int32_t position = node->position;
    // Children are freed; only the position survives.
    CodeNode_Free(node);
    CodeNode_Init(node, position);
    node->kind = NODE_CONSTANT;
    node->value = *value;
    *value = ScriptValue_Zero();
}

bool FoldUnary(Folder& f, CodeNode* node) {
    if (!IsConstant(node->children[0])) return true;
    ScriptValue value = ScriptValue_Zero();
    ScriptValue_Copy(&value, &node->children[0].value);
    // The operator works on a copy in place; on failure the copy is freed, the node is left as it
    // was and the phase fails.
    if (!Code_Operator_Unary(f.code, node->position, node->id, &value)) {
        ScriptValue_Free(&value);
        return false;
    }
    BecomeConstant(node, &value);
    return true;
}

bool FoldBinary(Folder& f, CodeNode* node) {
    if (!IsConstant(node->children[0]) || !IsConstant(node->children[1])) return true;
    ScriptValue value = ScriptValue_Zero();
    ScriptValue_Copy(&value, &node->children[0].value);
    // The left operand is copied and receives the result; the right is only read.
    if (!Code_Operator_Binary(f.code, node->position, node->id, &value, &node->children[1].value)) {
        ScriptValue_Free(&value);
        return false;
    }
    BecomeConstant(node, &value);
    return true;
}

bool FoldNode(Folder& f, CodeNode* node) {
    switch (node->kind) {
        case NODE_VAR:
            return DeclareLocals(f, node);
        case NODE_VARIABLE:
            MarkLocal(f, node);
            return MakeSimpleVariable(f, node);
        case NODE_UNARY:
            return FoldUnary(f, node);
        case NODE_BINARY:
            return FoldBinary(f, node);
        case NODE_CASE:
            if (node->child_count == 1 && IsConstant(node->children[0])) node->kind = NODE_CONSTANT_CASE;
            return true;
        default:
            return true;
    }
}

// Children first, left to right; the parser bounds the depth of the tree.
bool Walk(Folder& f, CodeNode* node) {
    for (int32_t i = 0; i < node->child_count; i++) {
        // Stops at the first failure, leaving later subtrees unvisited.
        if (!Walk(f, &node->children[i])) return false;
    }
    return FoldNode(f, node);
}

}  // namespace

bool Code_Phase4(const CodeUnitText* code, CodeNode* root) {
    // Clearing first makes the flag reflect only this phase, so an error reported without a false
    // return still fails it.
    Code_Error_Clear();
    // The list is too large for the stack of a deeply nested caller.
    Folder* folder = static_cast<Folder*>(MEM_ALLOC_NOCLEAR(sizeof(Folder)));
    folder->code = code;
    folder->local_count = 0;
    bool ok = Walk(*folder, root);
    MEM_FREE(folder);
    return ok && !Code_Error_Flag();
}

int32_t Code_Variable_Find(const char* name) {
    // Only a null or empty name gives -1; any other unknown name is added, so the first new name
    // "score" gets kUserVariableIdBase plus 0.
    if (name == nullptr || name[0] == '\0') return -1;
    if (g_builtinFind != nullptr) {
        int32_t id = g_builtinFind(name);
        if (id >= 0) return id;
    }
    int32_t index = FindUserName(name);
    if (index < 0) index = AddUserName(name);
    return kUserVariableIdBase + index;
}

const char* Code_Variable_GetName(int32_t id) {
    // Negative ids fall through to the user table, which answers "<unknown variable>".
    if (id >= 0 && id < kUserVariableIdBase) {
        const char* name = g_builtinName != nullptr ? g_builtinName(id) : nullptr;
        return name != nullptr ? name : "<unknown variable>";
    }
    return Code_Variable_GetUserName(id);
}

const char* Code_Variable_GetUserName(int32_t id) {
    // Widened so the subtraction cannot overflow for the most negative ids.
    int64_t index = static_cast<int64_t>(id) - kUserVariableIdBase;
    if (index < 0 || index >= g_nameCount) return "<unknown variable>";
    return g_names[index];
}

int32_t Code_Variable_UserCount() { return g_nameCount; }

void Code_Variable_Free() {}

void Code_Variable_SetBuiltinLookup(int32_t (*find)(const char* name), const char* (*name)(int32_t id)) {
    g_builtinFind = find;
    g_builtinName = name;
}
