// with-statements over self, other, all, objects and instance ids, run on
// stand-in instances that record the order in which the body visits them.
#include <gtest/gtest.h>

#include "script/instance_lookup.h"
#include "script/tree_exec.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "support/test_world.h"
#include "vm_support_test.h"

namespace {

// On the VM and on the tree walker (true), which visits several instances
// in list order where the VM runs three or more from the last.
class VMWith : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        Code_SetTreeExecutor(TreeExec_Run);
        Code_SetOldExec(GetParam());
        Variable_Init();
        runner_ = Add(100001, 1, 9);
    }
    void TearDown() override {
        qmtest::ClearTestInstances();
        vmtest::ClearScripts();
        Code_SetOldExec(false);
    }
    // The value on the VM, or on the tree walker.
    double Either(double vm, double tree) const { return GetParam() ? tree : vm; }

    // An instance whose variable tag holds a digit, so that visits can be
    // written down as a number.
    CInstance* Add(int32_t id, int32_t object, int tag) {
        CInstance* instance = qmtest::AddTestInstance(id, object);
        RunOn(instance, ("tag = " + std::to_string(tag) + ";").c_str());
        return instance;
    }
    void RunOn(CInstance* instance, const char* source) {
        ScriptValue v = vmtest::RunProgram(source, instance, instance);
        ScriptValue_Free(&v);
    }
    double Run(const char* source) { return vmtest::RunReal(source, runner_); }

    CInstance* runner_ = nullptr;
};

TEST_P(VMWith, ObjectWithThreeInstancesRunsFromTheLast) {
    Add(100002, 7, 1);
    Add(100003, 7, 2);
    Add(100004, 7, 3);
    EXPECT_EQ(Run("global.order = 0; with (7) global.order = global.order * 10 + tag; return global.order;"), Either(321, 123));
}

TEST_P(VMWith, ObjectWithTwoInstancesRunsInListOrder) {
    Add(100002, 7, 1);
    Add(100003, 7, 2);
    EXPECT_EQ(Run("global.order = 0; with (7) global.order = global.order * 10 + tag; return global.order;"), 12);
}

TEST_P(VMWith, AllSkipsDeletedInstances) {
    Add(100002, 7, 1);
    CInstance* gone = Add(100003, 8, 2);
    Add(100004, 7, 3);
    qmtest::MarkTestInstanceDeleted(gone, true);
    EXPECT_EQ(Run("global.order = 0; with (all) global.order = global.order * 10 + tag; return global.order;"), Either(319, 913));
}

TEST_P(VMWith, SelfOtherAndInstanceIds) {
    Add(100002, 7, 5);
    // Inside with (other) and with an id, other is the instance that ran the statement.
    EXPECT_EQ(Run("with (100002) { r = other.tag * 10 + tag; } return r;"), 0);
    EXPECT_EQ(Run("with (100002) { global.r = other.tag * 10 + tag; } return global.r;"), 95);
    EXPECT_EQ(Run("with (self) { global.r = other.tag * 10 + tag; } return global.r;"), 99);
    EXPECT_EQ(Run("with (noone) tag = 1; with (100077) tag = 2; return tag;"), 9);
    EXPECT_EQ(Run("k = 0; with (3) k = 1; return k;"), 0);  // no such object
    // Assignments inside the body go to the instance it runs for.
    Run("with (7) tag = 6;");
    EXPECT_EQ(Run("return (100002).tag;"), 6);
}

// The same element of every instance a body runs for is that instance's own.
TEST_P(VMWith, ElementsInsideTheBodyAreTheInstancesOwn) {
    Add(100002, 7, 1);
    Add(100003, 7, 2);
    Run("with (7) { b[1] = tag; b[2] = tag * 10; }");
    EXPECT_EQ(Run("global.s = 0; with (7) { global.s += b[1] + b[2]; b[2] += 1; } "
                  "with (7) global.s = global.s * 100 + b[2]; return global.s;"),
              331121);
}

TEST_P(VMWith, BreakAndContinueInsideTheBody) {
    Add(100002, 7, 1);
    Add(100003, 7, 2);
    Add(100004, 7, 3);
    Add(100005, 7, 4);
    // break leaves the walk and restores self: tag is the runner's again.
    EXPECT_EQ(Run("global.n = 0; with (7) { global.n += 1; if (tag == 3) break; } return global.n * 10 + tag;"),
              Either(29, 39));
    EXPECT_EQ(Run("global.n = 0; with (7) { if (tag == 3) continue; global.n += tag; } return global.n * 10 + tag;"),
              79);
    // A switch inside the body: continue drops the switched value before stepping.
    EXPECT_EQ(Run("global.n = 0; with (7) { switch (tag) { case 2: continue; } global.n += 1; } return global.n;"), 3);
    // Nested: the inner walk ends and the outer one goes on.
    EXPECT_EQ(Run("global.n = 0; with (7) { with (7) { global.n += 1; } } return global.n * 10 + tag;"), 169);
}

TEST_P(VMWith, ReturnAndExitOutOfABody) {
    Add(100002, 7, 1);
    Add(100003, 7, 2);
    Add(100004, 7, 3);
    vmtest::AddScript("first_tag", "with (7) return tag; return -1;");
    EXPECT_EQ(Run("a = first_tag(); return a * 10 + tag;"), Either(39, 19));
    EXPECT_EQ(Run("with (7) { return tag; }"), Either(3, 1));
}

INSTANTIATE_TEST_SUITE_P(Executors, VMWith, testing::Bool(),
                         [](const auto& info) { return info.param ? "TreeWalker" : "VM"; });

}  // namespace
