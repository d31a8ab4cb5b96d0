// What a VM error leaves behind: the source line it names, and after a
// silenced error the frames it abandoned closed again (argument slots back
// to the caller's, their texts freed).
#include <gtest/gtest.h>

#include <string>

#include "foundation/memory_manager.h"
#include "script/code.h"
#include "script/error_report.h"
#include "script/fold.h"
#include "script/function_table.h"
#include "script/instance_lookup.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "script/vm_debug.h"
#include "script/vm_error.h"
#include "support/test_world.h"
#include "vm_support_test.h"

namespace {

TEST(VMSourceLine, CountsTheLineFeedsBeforeThePosition) {
    const uint32_t threeLines[2] = {0, 4};
    EXPECT_EQ(VM_SourceLine(threeLines, "a\nb\nc"), 2);
    EXPECT_STREQ(VM_SourceLineText(threeLines, "a\nb\nc"), "c");
    // Code that starts with a line feed: its first statement is on line 1.
    const uint32_t second[2] = {0, 1};
    EXPECT_EQ(VM_SourceLine(second, "\nx = 1;"), 1);
    EXPECT_STREQ(VM_SourceLineText(second, "\nx = 1;"), "x = 1;");
    const uint32_t beyond[2] = {0, 99};
    EXPECT_EQ(VM_SourceLine(beyond, "a\nb"), 1);
    EXPECT_EQ(VM_SourceLine(nullptr, "a\nb"), -1);
    EXPECT_STREQ(VM_SourceLineText(nullptr, "a"), "<unknown source line>");
}

// The report names the line of the instruction that failed, counted from 1
// as the compiler counts, and quotes it; a script's caller is named at the
// line of its call.  On the translated loop and on the checking loop (a
// break point set) alike.
struct FailureLine {
    const char* source;
    const char* at;  // the report's " at ... (line N) - text" line
    const char* calledFrom = nullptr;
};

const FailureLine kFailureLines[] = {
    {"a = 1;\nb = 2;\nc = a + y_unknown;\nd = 4;", " at probe (line 3) - c = a + y_unknown;"},
    {"a = 1;\nif (a == 1) {\n  b = 2;\n  c = b + \"s\";\n  d = 5;\n}\ne = 6;", " at probe (line 4) -   c = b + \"s\";"},
    {"a = 3;\nb = a * 2; c = b - \"x\";\nd = 1;", " at probe (line 2) - b = a * 2; c = b - \"x\";"},
    {"for (i = 0; i < 3; i += 1) {\n  k[i] = i;\n}\nz = k[7];\nw = 0;", " at probe (line 4) - z = k[7];"},
    {"x = 0; y = 1 / x;", " at probe (line 1) - x = 0; y = 1 / x;"},
    {"var t; t = 0;\nrepeat (3) {\n t += 1;\n}\nu = scr_fails();\nv = 1;", " at scr_fails (line 3) - return q / 0;",
     "called from - probe (line 5) - u = scr_fails();"},
};

TEST(VMFatalError, NamesAndQuotesTheLineOfTheFailingInstruction) {
    Variable_Init();
    Variable_SetUnsetIsError(true);
    CInstance* self = qmtest::AddTestInstance(100001, 1);
    vmtest::AddScript("scr_fails", "var q;\nq = 1;\nreturn q / 0;\n");
    ScriptValue compiled = vmtest::RunProgram("return 0;");
    ScriptValue_Free(&compiled);
    for (bool checking : {false, true}) {
        for (const FailureLine& c : kFailureLines) {
            if (checking) VM_AddBreakpoint("no such unit", 1);
            CCode code(c.source, false);
            ASSERT_TRUE(code.Compile("probe"));
            Error_Report_Reset();
            VM_ResetFatalError();
            ScriptValue result = ScriptValue_Zero();
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            EXPECT_FALSE(Code_Execute(self, self, &code, &result));
            testing::internal::GetCapturedStdout();
            testing::internal::GetCapturedStderr();
            std::string report = Error_Last();
            EXPECT_NE(report.find(std::string(c.at) + "\n"), std::string::npos) << c.source << "\n" << report;
            if (c.calledFrom != nullptr) {
                EXPECT_NE(report.find(c.calledFrom), std::string::npos) << c.source << "\n" << report;
            }
            ScriptValue_Free(&result);
            VM_ClearBreakpoints();
        }
    }
    Variable_SetUnsetIsError(false);
    VM_ResetFatalError();
    Error_Report_Reset();
    vmtest::ClearScripts();
    qmtest::ClearTestInstances();
}

TEST(VMSilencedError, ClosesTheFramesItAbandons) {
    Variable_Init();
    CInstance* self = qmtest::AddTestInstance(100001, 1);
    vmtest::AddScript("inner_fails", "var k; k = argument0 + \"!\"; z = 0; return 1 / z;");
    vmtest::AddScript("outer_calls", "return inner_fails(argument0 + \"?\");");
    ScriptValue compiled = vmtest::RunProgram("return 0;");  // compiles the scripts
    ScriptValue_Free(&compiled);
    VM_SetSilentErrors(true);
    Code_Argument_Set(0, VALUE_STRING, "mine", 0);
    CCode code("x = outer_calls(\"text argument\");", false);
    ASSERT_TRUE(code.Compile("watch"));
    ScriptValue result = ScriptValue_Zero();
    EXPECT_FALSE(Code_Execute(self, self, &code, &result));  // warms the pools
    uint32_t before = MemoryManager::BytesInUse();
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(Code_Execute(self, self, &code, &result));
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
    // The caller's own argument is back in its slot.
    int32_t kind = VALUE_REAL;
    char* text = nullptr;
    double real = 0;
    Code_Argument_Get(0, &kind, &text, &real);
    EXPECT_EQ(kind, VALUE_STRING);
    EXPECT_STREQ(text, "mine");
    MEM_FREE(text);
    ScriptValue_Free(&result);
    Code_Argument_Set(0, VALUE_REAL, nullptr, 0);
    VM_SetSilentErrors(false);
    vmtest::ClearScripts();
    qmtest::ClearTestInstances();
}

// The texts and values every open frame holds on the stack when a silenced
// error ends the run are freed: the failing frame's (below the failing
// instruction's operands, or in their place) and each caller's (below its
// call), on the translated loop and on the checking loop alike.
TEST(VMSilencedError, FreesTheValuesOfEveryFrame) {
    Variable_Init();
    CInstance* self = qmtest::AddTestInstance(100001, 1);
    vmtest::AddScript("text_fails", "global.z = 0; return argument0 + test_concat(\"c\", 1 / global.z);");
    vmtest::AddScript("text_calls", "var s; s = \"held\"; switch (s) { case \"held\": return s + text_fails(s); }");
    vmtest::AddScript("push_fails", "return test_concat(\"x\" + argument0, global.never_set[3]);");
    vmtest::RegisterBuiltIns();
    ScriptValue compiled = vmtest::RunProgram("return 0;");
    ScriptValue_Free(&compiled);
    Variable_SetUnsetIsError(true);
    VM_SetSilentErrors(true);
    for (const char* source : {"x = \"a\" + text_calls();", "x = \"b\" + push_fails(\"y\");"}) {
        CCode code(source, false);
        ASSERT_TRUE(code.Compile("watch"));
        for (bool watching : {false, true}) {
            if (watching) VM_AddBreakpoint("no such unit", 1);
            ScriptValue result = ScriptValue_Zero();
            EXPECT_FALSE(Code_Execute(self, self, &code, &result));  // warms the pools
            uint64_t before = MemoryManager::BytesInUse();
            for (int i = 0; i < 20; ++i) EXPECT_FALSE(Code_Execute(self, self, &code, &result));
            EXPECT_EQ(MemoryManager::BytesInUse(), before) << source << (watching ? " (checking loop)" : "");
            ScriptValue_Free(&result);
            VM_ClearBreakpoints();
        }
    }
    VM_SetSilentErrors(false);
    Variable_SetUnsetIsError(false);
    vmtest::ClearScripts();
    qmtest::ClearTestInstances();
}

// A fatal error does not end the process from inside the VM: the run ends,
// the runs around it end, no code runs afterwards, and the error reporter's
// fatal end takes the game down through the normal shutdown.
CCode* g_failing = nullptr;
void RunFailing(ScriptValue* result, CInstance* self, CInstance* other, int32_t, ScriptValue*) {
    Code_Execute(self, other, g_failing, result);
}

TEST(VMFatalError, EndsTheRunsAndLetsTheProgramShutDown) {
    Variable_Init();
    Error_Report_Reset();
    CInstance* self = qmtest::AddTestInstance(100001, 1);
    vmtest::RegisterBuiltIns();
    Function_Add("test_run_failing", RunFailing, 0);
    CCode failing("a = 1; b = \"x\" + a; global.after_inner = 1;", false);
    ASSERT_TRUE(failing.Compile("inner"));
    g_failing = &failing;
    CCode outer("test_run_failing(); global.after_outer = 1;", false);
    ASSERT_TRUE(outer.Compile("outer"));
    ScriptValue result = ScriptValue_Zero();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Code_Execute(self, self, &outer, &result));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(VM_FatalErrorOccurred());
    EXPECT_TRUE(Error_Fatal());
    EXPECT_NE(std::string(Error_Last()).find("DoAdd :: Execution Error"), std::string::npos) << Error_Last();
    CCode later("global.later = 1;", false);
    ASSERT_TRUE(later.Compile("later"));
    EXPECT_FALSE(Code_Execute(self, self, &later, &result));
    ScriptValue value = ScriptValue_Zero();
    for (const char* name : {"after_inner", "after_outer", "later"}) {
        int32_t id = Code_Variable_Find(name);
        EXPECT_FALSE(id >= 0 && Variable_Global_GetValue(id, 0, &value) && value.real == 1) << name;
    }
    VM_ResetFatalError();
    Error_Report_Reset();
    qmtest::ClearTestInstances();
}

}  // namespace
