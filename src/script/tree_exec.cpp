// The tree walker.  It reads every value through the variable layer and
// calls through the function table: slower than the VM, but simple, and a
// second opinion on what a program means.  Where the two differ on purpose:
// and, or and xor evaluate both operands here as on the VM; an if statement
// takes its then-branch only above 0.5 while loops run from 0.5 (single
// precision); reading through noone fails here where the VM reads 0; a with
// over several instances visits them in list order.
#include "script/tree_exec.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/memory_manager.h"
#include "platform/message_pump.h"
#include "script/code.h"
#include "script/fold.h"
#include "script/function_table.h"
#include "script/instance_lookup.h"
#include "script/operators.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "script/vm_error.h"
#include "script/vm_exec.h"

namespace {

constexpr int32_t kMaxArrayIndex = kArrayRowWidth;  // each index stays below this
constexpr uint32_t kPumpInterval = 4096;           // loop passes between two message pumps
uint32_t g_passes = 0;
// Runs nest on the machine's stack (a script call is a nested run): beyond
// this depth, or this much of the machine's stack, a runaway recursion is
// reported as the VM reports it (a fatal error), never left to overflow the
// stack.  A run's share of the stack grows with the nesting of its code
// (about 3 KB for a plain recursive call, more under the sanitizers), so the
// depth alone does not bound it; the bytes leave half of the usual 8 MB
// main-thread stack to the callers of the outermost run and to the nesting
// inside the innermost.
constexpr int32_t kMaxRunDepth = 512;
constexpr uintptr_t kMaxRunStackBytes = 4 * 1024 * 1024;
int32_t g_runDepth = 0;
uintptr_t g_outermostRunFrame = 0;  // the outermost run's frame address, while g_runDepth > 0

// Loops give the platform its messages now and then, as the VM does on branches.
inline void CountPass() {
    if ((++g_passes % kPumpInterval) == 0) Platform_ProcessMessages();
}

int32_t Fail(TreeContext* context, const CodeNode* node, const char* message) {
    Code_Error(&context->unit, node->position, message);
    return TREE_ERROR;
}

void SetReal(ScriptValue* value, double real) {
    ScriptValue_Free(value);
    value->kind = VALUE_REAL;
    value->real = real;
}

// The nearest integer, ties to even (the default rounding mode).
int32_t RoundToInt(double value) {
    double r = std::nearbyint(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

struct VariableRef {
    int32_t target;
    int32_t id;
    int32_t index;
};

// Evaluates a real-valued child into an integer; false after an error.
bool IndexOf(TreeContext* context, const CodeNode* node, int32_t* out) {
    ScriptValue value = ScriptValue_Zero();
    if (Code_Exec_Expression(context, node, &value) != 0) {
        ScriptValue_Free(&value);
        return false;
    }
    if (value.kind != VALUE_REAL) {
        ScriptValue_Free(&value);
        Fail(context, node, "Wrong type of array index");
        return false;
    }
    int32_t index = RoundToInt(value.real);
    if (value.real < 0 || index < 0) {
        Fail(context, node, "Negative array index");
        return false;
    }
    if (index >= kMaxArrayIndex) {
        Fail(context, node, "Array index >= 32000");
        return false;
    }
    *out = index;
    return true;
}

bool Resolve(TreeContext* context, const CodeNode* node, VariableRef* ref) {
    ref->id = node->id;
    ref->index = 0;
    if (node->kind == NODE_SIMPLE_VARIABLE) {
        ref->target = node->target;
        return true;
    }
    if (node->child_count < 1) {
        Fail(context, node, "Variable name expected.");
        return false;
    }
    ScriptValue target = ScriptValue_Zero();
    if (Code_Exec_Expression(context, &node->children[0], &target) != 0) {
        ScriptValue_Free(&target);
        return false;
    }
    if (target.kind != VALUE_REAL) {
        ScriptValue_Free(&target);
        Fail(context, &node->children[0], "Wrong type of variable index");
        return false;
    }
    ref->target = RoundToInt(target.real);
    if (node->child_count >= 2) {
        int32_t first = 0;
        if (!IndexOf(context, &node->children[1], &first)) return false;
        ref->index = first;
        if (node->child_count >= 3) {
            int32_t second = 0;
            if (!IndexOf(context, &node->children[2], &second)) return false;
            ref->index = first * kArrayRowWidth + second;
        }
    }
    return true;
}

bool ReadByTarget(TreeContext* context, const VariableRef& ref, ScriptValue* out) {
    switch (ref.target) {
    case TARGET_LOCAL: return context->locals != nullptr && context->locals->Get(ref.id, ref.index, out);
    case TARGET_NOT_SPECIFIED:
        if (Variable_IsGlobalVar(ref.id)) return Variable_Global_GetValue(ref.id, ref.index, out);
        return Variable_GetValue(context->self, ref.id, ref.index, out);
    case TARGET_GLOBAL: return Variable_Global_GetValue(ref.id, ref.index, out);
    case TARGET_NOONE: return false;
    case TARGET_OTHER: return Variable_GetValue(context->other, ref.id, ref.index, out);
    case TARGET_SELF: return Variable_GetValue(context->self, ref.id, ref.index, out);
    default: return Variable_GetValueOf(ref.target, ref.id, ref.index, out);
    }
}

// Reads a resolved variable into the result; 0 or -1.
int32_t Read(TreeContext* context, const CodeNode* node, const VariableRef& ref, ScriptValue* result) {
    ScriptValue_Free(result);
    *result = ScriptValue_Zero();
    if (ReadByTarget(context, ref, result)) return TREE_NORMAL;
    ScriptValue_Free(result);
    *result = ScriptValue_Zero();
    // With the unset-variable flag set the walker reads 0 where the VM stops:
    // only a read that fails while the flag is clear (no such instance, an
    // index past the array) is an error here.
    if (Variable_UnsetIsError()) return TREE_NORMAL;
    char message[256];
    snprintf(message, sizeof message, "Unknown variable %s%s", Code_Variable_GetName(ref.id),
             ref.index != 0 ? " or array index out of bounds" : "");
    return Fail(context, node, message);
}

bool WriteByTarget(TreeContext* context, const VariableRef& ref, const ScriptValue* value) {
    switch (ref.target) {
    case TARGET_LOCAL:
        if (context->locals == nullptr) context->locals = new CVariableList();
        context->locals->Set(ref.id, ref.index, value);
        return true;
    case TARGET_NOT_SPECIFIED:
        if (!Variable_IsGlobalVar(ref.id)) return Variable_SetValue(context->self, ref.id, ref.index, value);
        Variable_Global_SetValue(ref.id, ref.index, value);
        return true;
    case TARGET_GLOBAL: Variable_Global_SetValue(ref.id, ref.index, value); return true;
    case TARGET_NOONE: return false;
    case TARGET_OTHER: return Variable_SetValue(context->other, ref.id, ref.index, value);
    case TARGET_SELF: return Variable_SetValue(context->self, ref.id, ref.index, value);
    default: return Variable_SetValueOf(ref.target, ref.id, ref.index, value);
    }
}

int32_t CompoundOperator(int32_t assignment) {
    switch (assignment) {
    case TOKEN_ASSIGN_PLUS: return TOKEN_PLUS;
    case TOKEN_ASSIGN_MINUS: return TOKEN_MINUS;
    case TOKEN_ASSIGN_TIMES: return TOKEN_TIMES;
    case TOKEN_ASSIGN_DIVIDE: return TOKEN_DIVIDE;
    case TOKEN_ASSIGN_OR: return TOKEN_BIT_OR;
    case TOKEN_ASSIGN_AND: return TOKEN_BIT_AND;
    case TOKEN_ASSIGN_XOR: return TOKEN_BIT_XOR;
    default: return 0;  // plain assignment
    }
}

int32_t Assign(TreeContext* context, const CodeNode* node, ScriptValue* result) {
    if (node->child_count < 2) return Fail(context, node, "Statement expected.");
    const CodeNode* variable = &node->children[0];
    VariableRef ref{};
    if (!Resolve(context, variable, &ref)) return TREE_ERROR;
    ScriptValue value = ScriptValue_Zero();
    if (Code_Exec_Expression(context, &node->children[1], &value) != 0) {
        ScriptValue_Free(&value);
        return TREE_ERROR;
    }
    int32_t op = CompoundOperator(node->id);
    int32_t code = TREE_NORMAL;
    if (op == 0) {
        ScriptValue_Copy(result, &value);
    } else if (Read(context, variable, ref, result) != 0 ||
               !Code_Operator_Binary_Run(&context->unit, node->position, op, result, &value)) {
        code = TREE_ERROR;
    }
    ScriptValue_Free(&value);
    if (code != TREE_NORMAL) return code;
    if (ref.target == TARGET_NOONE || !WriteByTarget(context, ref, result))
        return Fail(context, node, "Cannot assign to the variable");
    return TREE_NORMAL;
}

int32_t Call(TreeContext* context, const CodeNode* node, ScriptValue* result) {
    ScriptValue args[kMaxCallArguments];
    int32_t count = node->child_count < kMaxCallArguments ? node->child_count : kMaxCallArguments;
    int32_t evaluated = 0;
    int32_t code = TREE_NORMAL;
    for (; evaluated < count; ++evaluated) {
        args[evaluated] = ScriptValue_Zero();
        if (Code_Exec_Expression(context, &node->children[evaluated], &args[evaluated]) != 0) {
            ++evaluated;
            code = TREE_ERROR;
            break;
        }
    }
    if (code == TREE_NORMAL) {
        // Cleared for every callee: a script that ends through exit gives 0,
        // not what the result held before the call.
        SetReal(result, 0.0);
        // A script sees its own argument count; the caller's comes back after.
        int32_t savedCount = VM_ArgumentCount();
        if (node->id >= kScriptIdBase && node->id < kExtensionIdBase) VM_SetArgumentCount(count);
        bool ok = Function_Call(node->id, result, context->self, context->other, count, args);
        VM_SetArgumentCount(savedCount);
        if (VM_FatalErrorOccurred()) {
            // A fatal error in code the callee ran, a built-in's nested run
            // included (events, script_execute, execute_string,
            // instance_create), ends this run too: the game is ending, and
            // nothing after the call may run.  It has been reported.
            code = TREE_ERROR;
        } else if (!ok) {
            // A failed script has recorded its own error; a missing one has not.
            if (!Code_Error_Flag()) Fail(context, node, "Unknown function or script");
            code = TREE_ERROR;
        }
    }
    for (int32_t i = 0; i < evaluated; ++i) ScriptValue_Free(&args[i]);
    return code;
}

// Evaluates a condition that must be a real; false after an error.
bool Condition(TreeContext* context, const CodeNode* node, const char* message, double* out) {
    ScriptValue value = ScriptValue_Zero();
    if (Code_Exec_Expression(context, node, &value) != 0) {
        ScriptValue_Free(&value);
        return false;
    }
    if (value.kind != VALUE_REAL) {
        ScriptValue_Free(&value);
        Fail(context, node, message);
        return false;
    }
    *out = value.real;
    return true;
}

// Loop conditions compare in single precision.
inline bool LoopTrue(double value) { return static_cast<float>(value) >= 0.5f; }

// A loop body's code: break ends the loop (0), continue goes on, others end it.
enum class BodyOutcome { kGoOn, kStop };
inline BodyOutcome AfterBody(int32_t code, int32_t* out) {
    if (code == TREE_NORMAL || code == TREE_CONTINUE) return BodyOutcome::kGoOn;
    *out = code == TREE_BREAK ? TREE_NORMAL : code;
    return BodyOutcome::kStop;
}

// Releases a string result before the next pass or statement.
inline void ReleaseString(ScriptValue* result) {
    if (result->kind == VALUE_STRING) ScriptValue_Free(result);
}

int32_t While(TreeContext* context, const CodeNode* node, ScriptValue* result) {
    for (;;) {
        CountPass();
        double condition;
        if (!Condition(context, &node->children[0], "bool expression expected", &condition)) return TREE_ERROR;
        if (!LoopTrue(condition)) return TREE_NORMAL;
        ReleaseString(result);
        int32_t out;
        if (AfterBody(Code_Exec_Statement(context, &node->children[1], result), &out) == BodyOutcome::kStop)
            return out;
    }
}

int32_t DoUntil(TreeContext* context, const CodeNode* node, ScriptValue* result) {
    for (;;) {
        CountPass();
        int32_t out;
        if (AfterBody(Code_Exec_Statement(context, &node->children[0], result), &out) == BodyOutcome::kStop)
            return out;
        double condition;
        if (!Condition(context, &node->children[1], "bool expression expected", &condition)) return TREE_ERROR;
        if (LoopTrue(condition)) return TREE_NORMAL;
    }
}

int32_t For(TreeContext* context, const CodeNode* node, ScriptValue* result) {
    int32_t code = Code_Exec_Statement(context, &node->children[0], result);
    if (code != TREE_NORMAL) return code;
    for (;;) {
        CountPass();
        double condition;
        if (!Condition(context, &node->children[1], "Expression expected", &condition)) return TREE_ERROR;
        if (!LoopTrue(condition)) return TREE_NORMAL;
        int32_t out;
        if (AfterBody(Code_Exec_Statement(context, &node->children[3], result), &out) == BodyOutcome::kStop)
            return out;
        code = Code_Exec_Statement(context, &node->children[2], result);
        if (code != TREE_NORMAL) return code;
    }
}

int32_t Repeat(TreeContext* context, const CodeNode* node, ScriptValue* result) {
    double count;
    if (!Condition(context, &node->children[0], "Repeat count must be a number", &count)) return TREE_ERROR;
    int32_t times = RoundToInt(count);
    for (int32_t i = 0; i < times; ++i) {
        CountPass();
        int32_t out;
        if (AfterBody(Code_Exec_Statement(context, &node->children[1], result), &out) == BodyOutcome::kStop)
            return out;
    }
    return TREE_NORMAL;
}

// Whether a case label's value equals the switched value.
bool SameValue(const ScriptValue& a, const ScriptValue& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == VALUE_REAL) return a.real == b.real;
    if (a.str == b.str) return true;
    if (a.str == nullptr || b.str == nullptr) return false;
    return strcmp(a.str, b.str) == 0;
}

int32_t Switch(TreeContext* context, const CodeNode* node, ScriptValue* result) {
    ScriptValue value = ScriptValue_Zero();
    if (Code_Exec_Expression(context, &node->children[0], &value) != 0) {
        ScriptValue_Free(&value);
        return TREE_ERROR;
    }
    int32_t start = -1;
    for (int32_t i = 1; i < node->child_count && start < 0; ++i) {
        const CodeNode* child = &node->children[i];
        if (child->kind == NODE_DEFAULT) {
            start = i;
        } else if (child->kind == NODE_CASE) {
            ScriptValue label = ScriptValue_Zero();
            if (child->child_count < 1 || Code_Exec_Expression(context, &child->children[0], &label) != 0) {
                ScriptValue_Free(&label);
                ScriptValue_Free(&value);
                return TREE_ERROR;
            }
            if (SameValue(value, label)) start = i;
            ScriptValue_Free(&label);
        } else if (child->kind == NODE_CONSTANT_CASE) {
            if (child->child_count >= 1 && SameValue(value, child->children[0].value)) start = i;
        }
    }
    ScriptValue_Free(&value);
    if (start < 0) return TREE_NORMAL;
    for (int32_t i = start + 1; i < node->child_count; ++i) {
        const CodeNode* child = &node->children[i];
        if (child->kind == NODE_CASE || child->kind == NODE_DEFAULT || child->kind == NODE_CONSTANT_CASE) continue;
        int32_t code = Code_Exec_Statement(context, child, result);
        if (code == TREE_BREAK) return TREE_NORMAL;
        if (code != TREE_NORMAL) return code;
    }
    return TREE_NORMAL;
}

// Runs the body once as `instance`, other the previous self.
int32_t RunAs(TreeContext* context, const CodeNode* body, CInstance* instance, ScriptValue* result) {
    CInstance* self = context->self;
    CInstance* other = context->other;
    context->other = self;
    context->self = instance;
    int32_t code = Code_Exec_Statement(context, body, result);
    context->self = self;
    context->other = other;
    return code;
}

struct Instances {
    CInstance** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    ~Instances() { MEM_FREE(items); }
};

bool Collect(CInstance* instance, void* data) {
    Instances* list = static_cast<Instances*>(data);
    if (instance == nullptr) return false;
    if (list->count == list->capacity) {
        list->capacity = list->capacity == 0 ? 16 : list->capacity * 2;
        list->items = static_cast<CInstance**>(MEM_REALLOC(list->items, sizeof(CInstance*) * list->capacity));
    }
    list->items[list->count++] = instance;
    return true;
}

// A body run once: break and continue end the with normally.
inline int32_t Once(int32_t code) { return code == TREE_BREAK || code == TREE_CONTINUE ? TREE_NORMAL : code; }

inline bool TakesItsTurn(CInstance* instance) {
    return !Instance_IsMarkedForDeletion(instance) && !Instance_IsDeactivated(instance);
}

int32_t With(TreeContext* context, const CodeNode* node, ScriptValue* result) {
    double value;
    if (!Condition(context, &node->children[0], "Object id expected", &value)) return TREE_ERROR;
    int32_t target = RoundToInt(value);
    const CodeNode* body = &node->children[1];
    switch (target) {
    case TARGET_LOCAL: return Fail(context, node, "Cannot use local in with statement.");
    case TARGET_GLOBAL: return Fail(context, node, "Cannot use global in with statement.");
    case TARGET_SELF:
    case TARGET_NOT_SPECIFIED: return Once(RunAs(context, body, context->self, result));
    case TARGET_OTHER: return Once(RunAs(context, body, context->other, result));
    case TARGET_NOONE: return TREE_NORMAL;
    default: break;
    }
    if (target >= kScriptIdBase) {
        CInstance* instance = Instance_Find(target);
        if (instance == nullptr || !TakesItsTurn(instance)) return TREE_NORMAL;
        return Once(RunAs(context, body, instance, result));
    }
    if (target < 0 && target != TARGET_ALL) return TREE_NORMAL;
    // The instances are taken before the body runs: it may destroy them.
    Instances list;
    if (target == TARGET_ALL)
        Instance_ForEachActive(Collect, &list);
    else if (Object_Find(target) != nullptr)
        Instance_ForEachOfObject(target, Collect, &list);
    for (int32_t i = 0; i < list.count; ++i) {
        if (!TakesItsTurn(list.items[i])) continue;
        int32_t out;
        if (AfterBody(RunAs(context, body, list.items[i], result), &out) == BodyOutcome::kStop) return out;
    }
    return TREE_NORMAL;
}

int32_t Block(TreeContext* context, const CodeNode* node, ScriptValue* result) {
    for (int32_t i = 0; i < node->child_count; ++i) {
        ReleaseString(result);
        int32_t code = Code_Exec_Statement(context, &node->children[i], result);
        if (code != TREE_NORMAL) return code;
    }
    return TREE_NORMAL;
}

}  // namespace

int32_t Code_Exec_Expression(TreeContext* context, const CodeNode* node, ScriptValue* result) {
    switch (node->kind) {
    case NODE_CONSTANT:
        ScriptValue_Free(result);
        result->kind = node->value.kind;
        result->real = node->value.real;
        result->str = node->value.kind == VALUE_STRING ? ScriptValue_DupText(node->value.str) : nullptr;
        return TREE_NORMAL;
    case NODE_VARIABLE:
    case NODE_SIMPLE_VARIABLE: {
        VariableRef ref{};
        if (!Resolve(context, node, &ref)) return TREE_ERROR;
        return Read(context, node, ref, result);
    }
    case NODE_CALL: return Call(context, node, result);
    case NODE_UNARY:
        if (node->child_count < 1 || Code_Exec_Expression(context, &node->children[0], result) != 0)
            return TREE_ERROR;
        return Code_Operator_Unary(&context->unit, node->position, node->id, result) ? TREE_NORMAL : TREE_ERROR;
    case NODE_BINARY: {
        if (node->child_count < 2 || Code_Exec_Expression(context, &node->children[0], result) != 0)
            return TREE_ERROR;
        ScriptValue right = ScriptValue_Zero();
        int32_t code = Code_Exec_Expression(context, &node->children[1], &right);
        if (code == TREE_NORMAL && !Code_Operator_Binary_Run(&context->unit, node->position, node->id, result, &right))
            code = TREE_ERROR;
        ScriptValue_Free(&right);
        return code;
    }
    default: return Fail(context, node, "(Sub-)expression expected.");
    }
}

int32_t Code_Exec_Statement(TreeContext* context, const CodeNode* node, ScriptValue* result) {
    switch (node->kind) {
    case NODE_CALL: return Call(context, node, result);
    case NODE_IF: {
        double condition;
        if (!Condition(context, &node->children[0], "Expression expected", &condition)) return TREE_ERROR;
        if (condition > kTruthThreshold) return Code_Exec_Statement(context, &node->children[1], result);
        if (node->child_count >= 3) return Code_Exec_Statement(context, &node->children[2], result);
        return TREE_NORMAL;
    }
    case NODE_WHILE: return While(context, node, result);
    case NODE_DO: return DoUntil(context, node, result);
    case NODE_FOR: return For(context, node, result);
    case NODE_REPEAT: return Repeat(context, node, result);
    case NODE_EXIT: return TREE_EXIT;
    case NODE_BREAK: return TREE_BREAK;
    case NODE_CONTINUE: return TREE_CONTINUE;
    case NODE_WITH: return With(context, node, result);
    case NODE_RETURN:
        if (node->child_count < 1 || Code_Exec_Expression(context, &node->children[0], result) != 0)
            return TREE_ERROR;
        return TREE_EXIT;
    case NODE_SWITCH: return Switch(context, node, result);
    case NODE_CASE: return Fail(context, node, "Case statement only allowed inside switch statement.");
    case NODE_DEFAULT: return Fail(context, node, "Default statement only allowed inside switch statement.");
    case NODE_VAR: return TREE_NORMAL;
    case NODE_GLOBALVAR:
        for (int32_t i = 0; i < node->child_count; ++i) Variable_DeclareGlobal(node->children[i].id);
        return TREE_NORMAL;
    case NODE_ASSIGN: return Assign(context, node, result);
    case NODE_EMPTY: return TREE_NORMAL;  // a lone ";"
    case NODE_BLOCK: return Block(context, node, result);
    default: return Fail(context, node, "Statement expected.");
    }
}

int32_t Code_Exec_Program(TreeContext* context, const CodeNode* root, ScriptValue* result) {
    if (root->kind == NODE_EMPTY_PROGRAM) return TREE_NORMAL;
    if (root->kind != NODE_BLOCK) return Fail(context, root, "This is not a program.");
    return Block(context, root, result);
}

bool TreeExec_Run(CInstance* self, CInstance* other, CCode* code, ScriptValue* result) {
    // After a fatal error the game is ending: no more code runs, neither the
    // rest of a built-in that runs code nor anything run before the main
    // loop ends the game (the next instance's creation code, say).
    if (VM_FatalErrorOccurred()) return false;
    const CodeNode* tree = code->Tree();
    if (tree->kind == NODE_EMPTY) {
        // Precompiled: only VM code exists.
        if (code->Code() == nullptr) return true;
        VM_Execute(code->Name(), self, other, code->Code(), result, code->DebugTable(), code->VMSource());
        return !VM_ExecutionFailed();
    }
    TreeContext context{self, other, nullptr, CodeUnitText{code->Kind(), code->Source()}};
    uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (g_runDepth == 0) g_outermostRunFrame = frame;
    if (g_runDepth >= kMaxRunDepth || g_outermostRunFrame - frame > kMaxRunStackBytes) {
        Fail(&context, tree, "Stack overflow...");
        VM_FatalError("Stack overflow...", Code_Error_LastText());
        return false;
    }
    ScriptValue scratch = ScriptValue_Zero();
    ScriptValue* out = result != nullptr ? result : &scratch;
    ++g_runDepth;
    int32_t completion = code->Kind() == CODE_EXPRESSION ? Code_Exec_Expression(&context, tree, out)
                                                          : Code_Exec_Program(&context, tree, out);
    --g_runDepth;
    ScriptValue_Free(&scratch);
    delete context.locals;
    return completion != TREE_ERROR;
}
