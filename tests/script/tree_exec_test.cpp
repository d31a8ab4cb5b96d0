// The tree walker's own rules, where they are its own: truth tests, both
// operands of && evaluated, switch labels, with over destroyed instances,
// the last value of a run, array bounds and its run-time error texts.
#include <gtest/gtest.h>

#include <string>

#include "script/code.h"
#include "script/code_error.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "script/instance_lookup.h"
#include "script/tree_exec.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "script/vm_error.h"
#include "support/test_world.h"
#include "vm_support_test.h"

namespace {

class TreeExec : public ::testing::Test {
protected:
    void SetUp() override {
        Code_SetTreeExecutor(TreeExec_Run);
        Code_SetOldExec(true);
        Variable_Init();
        self_ = qmtest::AddTestInstance(100001, 1);
    }
    void TearDown() override {
        qmtest::ClearTestInstances();
        vmtest::ClearScripts();
        Code_SetOldExec(false);
        Variable_SetUnsetIsError(false);
    }
    // Runs a program and answers the error text ("" when it ran).
    std::string ErrorOf(const char* source) {
        vmtest::RegisterBuiltIns();
        CCode code(source, false);
        EXPECT_TRUE(code.Compile("test")) << Code_Error_LastText();
        ScriptValue result = ScriptValue_Zero();
        bool ok = Code_Execute(self_, self_, &code, &result);
        ScriptValue_Free(&result);
        return ok ? "" : Code_Error_LastText();
    }
    CInstance* self_ = nullptr;
};

TEST_F(TreeExec, TruthAndControlFlow) {
    const struct {
        const char* source;
        double expected;
    } cases[] = {
        {"x = 0.5; if x r = 1 else r = 2; return r;", 2},
        {"x = 0.5; n = 0; while (x) { n += 1; x = 0; } return n;", 1},  // a loop runs from 0.5
        {"n = 0; do n += 1; until (n >= 3) return n;", 3},
        {"n = 0; for (i = 0; i < 10; i += 1) { if (i == 2) continue; if (i == 5) break; n += 1; } return n;", 4},
        {"n = 0; repeat (2.5) n += 1; return n;", 2},  // ties to even
        {"n = 0; repeat (3.5) n += 1; return n;", 4},
        {"n = test_count() && test_count(); return test_count();", 3},  // both sides called
        {"r = 0; switch (2) { default: r += 10; case 2: r += 1; } return r;", 11},  // default first wins
        {"r = 0; switch (\"b\") { case \"a\": r = 1; break; case \"b\": r = 2; case \"c\": r += 5; break; } return r;",
         7},
        {"a[2, 5] = 7; return a[64005];", 7},
        {"globalvar g; g = 4; return global.g;", 4},
        {"var v; v = 3; v += 2; return v;", 5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(vmtest::RunReal(c.source, self_), c.expected) << c.source;
}

TEST_F(TreeExec, TheResultIsTheLastCallAssignmentOrReturn) {
    vmtest::AddScript("last_assigned", "x = argument0 * 2;");
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return last_assigned(21);", self_), 42);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("a = 1; b = 5;", self_), 5);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("a = 1; b = 7; exit; c = 2;", self_), 7);
    // A block lets go of a text result before each statement.
    EXPECT_EQ(vmtest::RunString("a = 1; b = \"s\"; exit;", self_), "");
}

TEST_F(TreeExec, WithOverAnObjectVisitsEachInstanceOnceWhileTheyAreDestroyed) {
    for (int32_t id = 100002; id <= 100004; ++id) qmtest::AddTestInstance(id, 7);
    int32_t id;
    if (!Function_Find("test_destroy", &id))
        Function_Add("test_destroy", [](ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue*) {
            qmtest::MarkTestInstanceDeleted(self, true);
        }, 0);
    // The body destroys the current instance and the walk goes on to the next.
    EXPECT_DOUBLE_EQ(vmtest::RunReal("global.n = 0; with (7) { global.n += 1; test_destroy(); } return global.n;",
                                     self_),
                     3);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("global.n = 0; with (7) global.n += 1; return global.n;", self_), 0);
    for (int32_t i = 100002; i <= 100004; ++i) qmtest::MarkTestInstanceDeleted(Instance_Find(i), false);
    qmtest::MarkTestInstanceDeleted(Instance_Find(100003), true);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("global.n = 0; with (7) global.n += 1; return global.n;", self_), 2);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("global.n = 0; with (100003) global.n += 1; return global.n;", self_), 0);
}

TEST_F(TreeExec, RunTimeErrorsNameTheirText) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"a[32000] = 1;", "Array index >= 32000"},
        {"i = -1; a[i] = 1;", "Negative array index"},
        {"i = \"x\"; a[i] = 1;", "Wrong type of array index"},
        {"s = \"x\"; if s r = 1;", "Expression expected"},
        {"s = \"x\"; while (s) r = 1;", "bool expression expected"},
        {"s = \"x\"; repeat (s) r = 1;", "Repeat count must be a number"},
        {"s = \"x\"; with (s) r = 1;", "Object id expected"},
        {"with (global) r = 1;", "Cannot use global in with statement."},
        {"noone.x = 1;", "Cannot assign to the variable"},
        {"s = \"a\"; r = s - 1;", ""},  // the operator's own message
    };
    for (const auto& c : cases) {
        std::string error = ErrorOf(c.source);
        EXPECT_FALSE(error.empty()) << c.source;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.source << "\n" << error;
    }
    // A second error in the same run is not recorded over the first.
    EXPECT_NE(ErrorOf("a[32000] = 1; b[-1] = 2;").find(">= 32000"), std::string::npos);
}

TEST_F(TreeExec, RunawayRecursionIsAnErrorNotACrash) {
    vmtest::AddScript("forever", "return forever(argument0 + 1) + 1;");
    ScriptValue compiled = vmtest::RunProgram("return 0;", self_, self_);  // compiles the script
    ScriptValue_Free(&compiled);
    EXPECT_NE(ErrorOf("return forever(0);").find("Stack overflow..."), std::string::npos);
    // It is fatal, as on the VM; the program state is made fresh for what follows.
    EXPECT_TRUE(VM_FatalErrorOccurred());
    VM_ResetFatalError();
    Error_Report_Reset();
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return 1;", self_), 1);  // and the next run starts afresh
}

// The walker reads 0 wherever the options make unset variables fail (the
// VM stops there instead); with the flag clear an unset variable reads 0 and
// only a read that really fails, past an array's end, is an error.
TEST_F(TreeExec, FailedReadsAreErrorsOnlyWhileTheUnsetFlagIsClear) {
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return never_set + 1;", self_), 1);
    EXPECT_NE(ErrorOf("q[3] = 1; r = q[7];").find("Unknown variable q or array index out of bounds"),
              std::string::npos);
    Variable_SetUnsetIsError(true);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return never_set2 + 1;", self_), 1);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("w[3] = 1; return w[7] + 2;", self_), 2);
}

}  // namespace
