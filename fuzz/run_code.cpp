// Compiles AND runs QSL: the input's bytes choose a program from a small
// grammar (loops, recursion through scripts, arrays, strings, with over
// instances, globals, locals, built-in calls given NaN, infinities,
// INT_MIN, huge numbers and strings), which is compiled, verified and run;
// then the bytes left over change words of its VM code, and whatever the
// verifier still accepts is run too.  Every run is bounded: loops and
// recursion by construction, strings grow at most linearly, and a branch
// budget ends any run of changed code.  Errors are silenced, so a script
// error ends its run quietly; the sanitizers report any memory fault.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "builtins/general_families.h"
#include "foundation/ds_table.h"
#include "script/builtin_vars.h"
#include "script/code.h"
#include "script/constants.h"
#include "script/function_table.h"
#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_call.h"
#include "script/vm_error.h"
#include "script/vm_exec.h"
#include "script/vm_opcodes.h"
#include "support/test_world.h"
#include "script/vm_verify.h"

namespace {

constexpr int kScripts = 3;
constexpr int kMaxStatements = 6;   // in one block
constexpr int kMaxNesting = 3;      // blocks inside blocks
constexpr int kMaxExpression = 4;   // depth of an expression
constexpr uint64_t kBranchBudget = 200000;

// ---- the program ----------------------------------------------------------------

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int Pick(int n) { return Byte() % n; }
    bool More() const { return m_at < m_size; }
    size_t Left() const { return m_size - m_at; }
    const uint8_t* Rest() const { return m_data + m_at; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

const char* const kNumbers[] = {"0", "1", "-1", "0.5", "2147483647", "-2147483648", "4294967296", "power(10, 300)",
                                "global.inf", "-global.inf", "global.nan", "3", "255", "16777215"};
const char* const kStrings[] = {"\"\"", "\"a\"", "\"hello\"", "\"12abc\"", "\"-3.5\"", "\"#\"", "\"\\\\\"",
                                "\"\xc3\xa9\"", "\"2:1,3:4\""};
const char* const kNumberVars[] = {"a", "b", "c", "global.g", "l"};
const char* const kStringVars[] = {"s", "t", "global.h"};
const char* const kBinary[] = {"+", "-", "*", "/", "div", "mod", "&", "|", "^", "<<", ">>",
                               "<", "<=", "==", "!=", ">", "&&", "||"};
// Built-ins with their argument count: each argument any expression.
struct Call {
    const char* name;
    int arguments;
};
const Call kCalls[] = {
    {"abs", 1}, {"sqrt", 1}, {"power", 2}, {"ln", 1}, {"floor", 1}, {"round", 1}, {"frac", 1}, {"sign", 1},
    {"min", 2}, {"max", 3}, {"mean", 3}, {"median", 3}, {"clamp", 3}, {"lerp", 3}, {"degtorad", 1},
    {"irandom", 1}, {"random_range", 2}, {"point_distance", 4}, {"point_direction", 4}, {"lengthdir_x", 2},
    {"real", 1}, {"string", 1}, {"chr", 1}, {"ord", 1}, {"string_length", 1}, {"string_char_at", 2},
    {"string_copy", 3}, {"string_delete", 3}, {"string_insert", 3}, {"string_pos", 2}, {"string_upper", 1},
    {"string_digits", 1}, {"string_format", 3}, {"string_count", 2}, {"string_replace", 3},
    {"ds_list_create", 0}, {"ds_list_add", 2}, {"ds_list_find_value", 2}, {"ds_list_size", 1},
    {"ds_list_delete", 2}, {"ds_list_sort", 2}, {"ds_list_write", 1}, {"ds_list_read", 2},
    {"ds_map_create", 0}, {"ds_map_add", 3}, {"ds_map_find_value", 2}, {"ds_map_delete", 2},
    {"ds_map_write", 1}, {"ds_map_read", 2}, {"ds_stack_create", 0}, {"ds_stack_push", 2}, {"ds_stack_pop", 1},
    {"ds_queue_create", 0}, {"ds_queue_enqueue", 2}, {"ds_queue_dequeue", 1}, {"ds_priority_create", 0},
    {"ds_priority_add", 3}, {"ds_priority_delete_max", 1}, {"ds_grid_get", 3}, {"ds_grid_set", 4},
    {"ds_grid_read", 2}, {"ds_grid_write", 1}, {"ds_set_precision", 1},
};

class Generator {
public:
    explicit Generator(Input* in) : m_in(in) {}

    std::string Program() {
        m_script = -1;
        return "var l; l = 0; " + Block(0);
    }
    // A script's body: its first argument counts the depth left.
    std::string Script(int index) {
        m_script = index;
        return "var l; l = argument1; if (argument0 > 0) { " + Block(0) + " } return a;";
    }

private:
    Input* m_in;
    int m_script = -1;
    int m_loops = 0;

    std::string Block(int nesting) {
        std::string out;
        int count = 1 + m_in->Pick(kMaxStatements);
        for (int i = 0; i < count && m_in->More(); ++i) out += Statement(nesting) + " ";
        return out;
    }

    std::string Statement(int nesting) {
        bool deeper = nesting < kMaxNesting;
        switch (m_in->Pick(deeper ? 12 : 6)) {
        case 0:
        case 1: return std::string(kNumberVars[m_in->Pick(5)]) + " = " + Number(0) + ";";
        case 2: return std::string(kStringVars[m_in->Pick(3)]) + " = " + Text(0) + ";";
        case 3: return "arr[" + Index() + "] = " + (m_in->Pick(2) ? Number(0) : Text(0)) + ";";
        case 4: return BuiltinCall(0) + ";";
        case 5: return ScriptCall() + ";";
        case 6: return "if (" + Number(0) + ") { " + Block(nesting + 1) + "} else { " + Block(nesting + 1) + "}";
        case 7: return "repeat (" + std::to_string(m_in->Pick(4)) + ") { " + Block(nesting + 1) + "}";
        case 8: {
            std::string k = "k" + std::to_string(m_loops++);
            return "for (" + k + " = 0; " + k + " < " + std::to_string(m_in->Pick(4)) + "; " + k + " += 1) { " +
                   Block(nesting + 1) + "}";
        }
        case 9: {
            static const char* const kTargets[] = {"all", "noone", "self", "other", "100001", "1", "-7", "global"};
            return std::string("with (") + kTargets[m_in->Pick(8)] + ") { " + Block(nesting + 1) + "}";
        }
        case 10:
            return "switch (" + (m_in->Pick(2) ? Number(0) : Text(0)) + ") { case 1: " + Block(nesting + 1) +
                   " break; case \"a\": " + Block(nesting + 1) + " default: " + Block(nesting + 1) + " }";
        default: return m_in->Pick(4) == 0 ? "exit;" : "a += 1;";
        }
    }

    // Small in any case: an array never grows past 64 cells.
    std::string Index() { return "(" + Number(1) + ") & 63"; }

    std::string Number(int depth) {
        bool deeper = depth < kMaxExpression;
        switch (m_in->Pick(deeper ? 9 : 3)) {
        case 0: return kNumbers[m_in->Pick(sizeof kNumbers / sizeof kNumbers[0])];
        case 1: return kNumberVars[m_in->Pick(5)];
        case 2: return m_script >= 0 && m_in->Pick(2) ? "argument" + std::to_string(m_in->Pick(3)) : "c";
        case 3:
        case 4: return "(" + Number(depth + 1) + " " + kBinary[m_in->Pick(18)] + " " + Number(depth + 1) + ")";
        case 5: return std::string(m_in->Pick(2) ? "-" : "!") + "(" + Number(depth + 1) + ")";
        case 6: return BuiltinCall(depth + 1);
        case 7: return "arr[" + Index() + "]";
        default: return "string_length(" + Text(depth + 1) + ")";
        }
    }

    // A string expression names at most one string variable, so that no
    // run makes a string more than linearly longer.
    std::string Text(int depth) {
        bool deeper = depth < kMaxExpression;
        switch (m_in->Pick(deeper ? 7 : 2)) {
        case 0: return kStrings[m_in->Pick(sizeof kStrings / sizeof kStrings[0])];
        case 1: return kStringVars[m_in->Pick(3)];
        case 2: return std::string(kStringVars[m_in->Pick(3)]) + " + " + kStrings[m_in->Pick(9)];
        case 3: return "string(" + Number(depth + 1) + ")";
        case 4: return std::to_string(m_in->Pick(4)) + " * " + kStrings[m_in->Pick(9)];
        case 5: return "string_copy(" + Text(depth + 1) + ", " + Number(depth + 1) + ", 8)";
        default: return "ds_map_write(" + Number(depth + 1) + ")";
        }
    }

    std::string BuiltinCall(int depth) {
        const Call& call = kCalls[m_in->Pick(sizeof kCalls / sizeof kCalls[0])];
        std::string out = std::string(call.name) + "(";
        for (int i = 0; i < call.arguments; ++i) {
            if (i > 0) out += ", ";
            out += m_in->Pick(3) == 0 ? Text(depth + 1) : Number(depth + 1);
        }
        return out + ")";
    }

    // From the program a script starts with depth 2 at most; from a script,
    // only with its own depth less one (so recursion ends).
    std::string ScriptCall() {
        std::string depth = m_script >= 0 ? "argument0 - 1" : std::to_string(m_in->Pick(3));
        return "scr_" + std::to_string(m_in->Pick(kScripts)) + "(" + depth + ", " + Number(1) + ", " +
               (m_in->Pick(2) ? Number(1) : Text(1)) + ")";
    }
};

// ---- running ---------------------------------------------------------------------

std::deque<std::string> g_scriptSources;
CCode* g_scripts[kScripts] = {};

int32_t FindScript(const char* name) {
    for (int i = 0; i < kScripts; ++i) {
        if (strcmp(name, ("scr_" + std::to_string(i)).c_str()) == 0) return i;
    }
    return -1;
}
CCode* ScriptCode(int32_t index) { return index >= 0 && index < kScripts ? g_scripts[index] : nullptr; }
const CallableProvider kScriptProvider = {FindScript, nullptr, nullptr};

CInstance* g_self = nullptr;

void Run(const VMBuffer* code) {
    ScriptValue result = ScriptValue_Zero();
    VM_SetBranchBudget(kBranchBudget);
    VM_Execute("fuzz", g_self, g_self, code, &result, nullptr, "");
    VM_SetBranchBudget(0);
    ScriptValue_Free(&result);
}

// Whether verified code reads or writes a built-in variable other than the
// arguments: the instances here are stand-ins of the script layer, not game
// instances, and the built-ins of a game instance must not be run on them.
bool NamesInstanceBuiltIns(const uint8_t* code, int32_t size) {
    for (int32_t pc = 0; pc < size; pc = VM_NextInstruction(code, pc)) {
        uint32_t word;
        memcpy(&word, code + pc, 4);
        uint8_t op = VM_Opcode(word), t1 = VM_T1(word);
        bool reference = (op == OP_PUSH && t1 == VT_VAR) || (op == OP_POP && (t1 == VT_VAR || t1 == VT_INT));
        if (!reference) continue;
        uint32_t operand;
        memcpy(&operand, code + pc + 4, 4);
        int32_t id = static_cast<int32_t>(operand & kVarRefIdMask);
        if (id < kUserVariableDispatch && Variable_BuiltIn_ArgumentSlot(id) < 0) return true;
    }
    return false;
}

// Changes words of a copy of the code, five bytes a change (word index,
// how, value), and runs what the verifier accepts.
void RunChanged(const VMBuffer* code, Input* in) {
    int32_t words = code->Size() / 4;
    if (words == 0) return;
    std::vector<uint32_t> copy(static_cast<size_t>(words));
    memcpy(copy.data(), code->Data(), copy.size() * 4);
    while (in->Left() >= 5) {
        uint32_t at = (uint32_t(in->Byte()) << 8 | in->Byte()) % static_cast<uint32_t>(words);
        uint8_t how = in->Byte();
        uint16_t value = static_cast<uint16_t>(in->Byte() << 8 | in->Byte());
        switch (how % 4) {
        case 0: copy[at] = (copy[at] & 0xFFFF0000u) | value; break;      // immediate / operand bits
        case 1: copy[at] = (copy[at] & 0x0000FFFFu) | uint32_t(value) << 16; break;  // opcode and types
        case 2: copy[at] ^= 1u << (value % 32); break;
        default: copy[at] = uint32_t(value) * 0x00010001u; break;
        }
    }
    char error[256];
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(copy.data());
    if (!VM_Verify(bytes, words * 4, error, sizeof error)) return;
    if (NamesInstanceBuiltIns(bytes, words * 4)) return;
    VMBuffer changed(reinterpret_cast<uint8_t*>(copy.data()), words * 4);
    Run(&changed);
}

void FreeScripts() {
    for (CCode*& script : g_scripts) {
        delete script;
        script = nullptr;
    }
    g_scriptSources.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    VM_SetSilentErrors(true);
    Code_Constant_Init(false);
    Variable_BuiltIn_Init();
    InitMathFunctions();
    InitDSFunctions();
    Function_SetScriptProvider(&kScriptProvider);
    VM_SetScriptCodeSource(ScriptCode);
    g_self = qmtest::AddTestInstance(100001, 1);
    qmtest::AddTestInstance(100002, 1);
    qmtest::AddTestInstance(100003, 2);
    // Registered after the test world's list was made, so it runs before the
    // list goes at exit: the instances are freed, not left behind.
    atexit(qmtest::ClearTestInstances);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    Generator generator(&in);
    Variable_Init();
    for (int i = 0; i < kScripts; ++i) {
        g_scriptSources.push_back(generator.Script(i));
        g_scripts[i] = new CCode(g_scriptSources.back().c_str(), false);
    }
    std::string source = "global.inf = power(10, 400); global.nan = global.inf - global.inf; " + generator.Program();
    // QM_FUZZ_SHOW=1 prints the programs (to read what a reproducer runs).
    static const bool show = getenv("QM_FUZZ_SHOW") != nullptr;
    if (show) {
        for (const std::string& script : g_scriptSources) fprintf(stderr, "script: %s\n", script.c_str());
        fprintf(stderr, "program: %s\n", source.c_str());
    }
    CCode program(source.c_str(), false);
    // The grammar makes valid QSL but for what the compiler's constant
    // folding refuses (a division by a constant 0): such input is passed over.
    bool compiled = program.Compile("fuzz");
    for (int i = 0; i < kScripts && compiled; ++i) compiled = g_scripts[i]->Compile(("scr_" + std::to_string(i)).c_str());
    if (!compiled) {
        FreeScripts();
        return 0;
    }
    if (program.Code() != nullptr) {
        Run(program.Code());
        RunChanged(program.Code(), &in);
    }
    FreeScripts();
    DsTables_DestroyAll();
    return 0;
}
