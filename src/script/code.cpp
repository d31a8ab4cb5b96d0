#include "script/code.h"

#include <cctype>
#include <cstring>

#include "foundation/memory_manager.h"
#include "script/error_report.h"
#include "script/fold.h"
#include "script/parser.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_codegen.h"
#include "script/vm_verify.h"
#include "script/vm_exec.h"

namespace {

bool g_oldExec = false;
TreeExecutor g_treeExecutor = nullptr;

const char* BuiltInNameOrNull(int32_t id) {
    return Variable_BuiltIn_Entry(id) != nullptr ? Variable_BuiltIn_Name(id) : nullptr;
}

// The compiler's name table and the built-in registry know of each other
// only through these hooks; every compilation puts them in place.
void InstallNameHooks() {
    Code_Variable_SetBuiltinLookup(Variable_BuiltIn_Find, BuiltInNameOrNull);
    VariableList_SetNameSource(Code_Variable_GetName);
}

// A copy of the name with every white-space character replaced by "_".
char* UnitName(const char* name) {
    if (name == nullptr) return nullptr;
    size_t length = strlen(name);
    char* copy = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    for (size_t i = 0; i <= length; ++i)
        copy[i] = (name[i] != '\0' && isspace(static_cast<unsigned char>(name[i]))) ? '_' : name[i];
    return copy;
}

char* CopyText(const char* text) {
    size_t length = text != nullptr ? strlen(text) : 0;
    char* copy = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    if (length > 0) memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void CopyConstant(const ScriptValue* constant, ScriptValue* result) {
    ScriptValue_Free(result);
    result->kind = constant->kind;
    result->real = constant->real;
    result->str = constant->kind == VALUE_STRING ? ScriptValue_DupText(constant->str) : nullptr;
}

}  // namespace

CCode::CCode(const char* source, bool expression)
    : m_kind(expression ? CODE_EXPRESSION : CODE_PROGRAM), m_source(source != nullptr ? source : "") {
    CodeNode_Init(&m_tree, 0);
}

CCode* CCode::FromPrecompiled(uint8_t* code, int32_t size, const char* name, bool expression, uint8_t* debugPairs,
                              int32_t debugSize, const char* debugSource) {
    // A game whose code all comes precompiled may never compile a unit, yet
    // its run-time errors and dumps name variables all the same.
    InstallNameHooks();
    CCode* unit = new CCode();
    CodeNode_Init(&unit->m_tree, 0);
    unit->m_kind = expression ? CODE_EXPRESSION : CODE_PROGRAM;
    unit->m_compiled = 1;
    unit->m_source = debugSource != nullptr ? debugSource : "";
    unit->m_vmSource = const_cast<char*>(unit->m_source);
    if (code == nullptr) return unit;
    // Whole words only: the VM never reads a partial word past the end.
    unit->m_code = new VMBuffer(code, size & ~3);
    unit->m_name = name != nullptr ? CopyText(name) : nullptr;  // the game file's name, as it stands
    if (debugPairs != nullptr) unit->m_debug = new VMBuffer(debugPairs, debugSize & ~7);
    return unit;
}

// Frees everything the unit holds: the tree, the constant's text, and the
// code, the debug table and the VM's copy of the source, which a compiled
// unit owns.
CCode::~CCode() {
    CodeNode_Free(&m_tree);
    ScriptValue_Free(&m_constant);
    delete m_code;
    delete m_debug;
    if (m_ownsVMSource) MEM_FREE(m_vmSource);
    MEM_FREE(m_name);
}

bool CCode::Compile(const char* name) {
    InstallNameHooks();
    MEM_FREE(m_name);
    m_name = UnitName(name);
    CodeUnitText unit{m_kind, m_source};
    if (m_compiled) {
        Code_Error(&unit, 0, "Internal Error: Recompiling compiled code.");
        return false;
    }
    if (!Code_CompileTree(&unit, &m_tree)) return false;
    if (m_kind == CODE_EXPRESSION && m_tree.kind == NODE_CONSTANT) {
        m_kind = CODE_CONSTANT;
        CopyConstant(&m_tree.value, &m_constant);
    }
    m_compiled = 1;
    // The tree walker needs no VM code; without one plugged in, the VM runs.
    if ((g_oldExec && g_treeExecutor != nullptr) || m_kind == CODE_CONSTANT) return true;
    m_vmSource = CopyText(m_source);
    m_ownsVMSource = true;
    VMCodeGen generator(&unit);
    bool ok = m_kind == CODE_PROGRAM ? generator.EmitProgram(&m_tree) : generator.EmitExpression(&m_tree);
    generator.Finish(&m_code, &m_debug);
    // The generator's own code must pass the check precompiled code passes:
    // a failure here is the generator's fault, reported as a compile error.
    char error[256];
    if (ok && !VM_Verify(m_code->Data(), m_code->Size(), error, sizeof error)) {
        Code_Error(&unit, 0, error);
        ok = false;
    }
    if (m_code->Size() == 0) {
        delete m_code;
        m_code = nullptr;
    }
    if (m_debug->Size() == 0) {
        delete m_debug;
        m_debug = nullptr;
    }
    return ok;
}

void Code_SetOldExec(bool oldExec) { g_oldExec = oldExec; }

void Code_SetTreeExecutor(TreeExecutor executor) { g_treeExecutor = executor; }

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, ScriptValue* result) {
    Code_Error_Clear();
    if (code == nullptr || code->Kind() < CODE_PROGRAM) return true;
    if (code->Kind() == CODE_CONSTANT) {
        CopyConstant(code->Constant(), result);
        return true;
    }
    if (g_oldExec && g_treeExecutor != nullptr) return g_treeExecutor(self, other, code, result);
    if (code->Code() == nullptr) return true;
    VM_Execute(code->Name(), self, other, code->Code(), result, code->DebugTable(), code->VMSource());
    return !VM_ExecutionFailed();
}

bool Code_Execute_Report(CInstance* self, CInstance* other, CCode* code, ScriptValue* result) {
    if (Code_Execute(self, other, code, result)) return true;
    Error_Show_Action(Code_Error_LastText(), false);
    Code_Error_Clear();
    return false;
}

bool Code_Execute_Value(CInstance* self, CInstance* other, CCode* code, ScriptValue* result) {
    if (Code_Execute(self, other, code, result)) return true;
    ScriptValue_SetString(result, "ERROR");
    return false;
}
