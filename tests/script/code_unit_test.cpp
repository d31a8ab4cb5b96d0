// Compiled code units: kinds, constants, recompilation, precompiled code,
// execution results, and that a unit frees everything it holds.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/memory_manager.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/vm_buffer.h"
#include "script/vm_opcodes.h"
#include "vm_support_test.h"

namespace {

TEST(CodeUnit, ConstantExpressionsNeedNoCode) {
    CCode six("2 * 3", true);
    ASSERT_TRUE(six.Compile("six"));
    EXPECT_EQ(six.Kind(), CODE_CONSTANT);
    EXPECT_EQ(six.Code(), nullptr);
    ScriptValue result = ScriptValue_Zero();
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &six, &result));
    EXPECT_EQ(result.real, 6);

    CCode empty("", true);
    ASSERT_TRUE(empty.Compile("empty"));
    EXPECT_EQ(empty.Kind(), CODE_CONSTANT);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &empty, &result));
    EXPECT_EQ(result.real, 0);

    CCode text("\"a\" + \"b\"", true);
    ASSERT_TRUE(text.Compile("text"));
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &text, &result));
    EXPECT_STREQ(ScriptValue_Text(&result), "ab");
    ScriptValue_Free(&result);
}

TEST(CodeUnit, ExpressionAndProgramResults) {
    vmtest::RegisterBuiltIns();
    CCode expression("test_sum(2, 3) * 2", true);
    ASSERT_TRUE(expression.Compile("expression"));
    EXPECT_EQ(expression.Kind(), CODE_EXPRESSION);
    ScriptValue result{VALUE_REAL, nullptr, -1};
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &expression, &result));
    EXPECT_EQ(result.real, 10);

    // A program without return leaves the result untouched.
    CCode program("test_sum(1);", false);
    ASSERT_TRUE(program.Compile("program"));
    result.real = -1;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &program, &result));
    EXPECT_EQ(result.real, -1);
}

TEST(CodeUnit, NamesAndRecompilation) {
    CCode code("a = 1;", false);
    ASSERT_TRUE(code.Compile("my event\tcode"));
    EXPECT_STREQ(code.Name(), "my_event_code");
    EXPECT_FALSE(code.Compile("again"));
    EXPECT_NE(std::string(Code_Error_LastText()).find("Internal Error: Recompiling compiled code."),
              std::string::npos);
    Code_Error_Clear();
    CCode bad("a = ;", false);
    EXPECT_FALSE(bad.Compile("bad"));
    EXPECT_TRUE(Code_Error_Flag());
    Code_Error_Clear();
}

TEST(CodeUnit, PrecompiledWords) {
    uint32_t words[2] = {VM_Word(OP_PUSH, VT_INLINE, 0, 21), VM_Word(OP_CONV, VT_INT, VT_VAR, 0)};
    uint8_t bytes[8];
    memcpy(bytes, words, sizeof(bytes));
    CCode* unit = CCode::FromPrecompiled(bytes, sizeof(bytes), "pre", true, nullptr, 0, nullptr);
    ScriptValue result = ScriptValue_Zero();
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, unit, &result));
    EXPECT_EQ(result.real, 21);
    delete unit;  // the words are not the unit's: nothing is freed but the wrapper
    EXPECT_EQ(words[0], VM_Word(OP_PUSH, VT_INLINE, 0, 21));

    // An entry outside the code table: nothing to run, and that is no failure.
    CCode* none = CCode::FromPrecompiled(nullptr, 0, nullptr, false, nullptr, 0, nullptr);
    result.real = 5;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, none, &result));
    EXPECT_EQ(result.real, 5);
    delete none;
}

// Deleting a unit frees its tree, its code, its debug table, its copy of the
// source and its name: the memory manager's block count returns to where it was.
TEST(CodeUnit, DeletingAUnitFreesEverything) {
    vmtest::RegisterBuiltIns();
    CCode* warm = new CCode("s = \"warm\"; for (i = 0; i < 3; i += 1) s += \"x\";", false);
    warm->Compile("warm");  // variable names and string constants enter their tables once
    delete warm;
    uint32_t blocks = MemoryManager::BlockCount();
    CCode* unit = new CCode("s = \"warm\"; for (i = 0; i < 3; i += 1) s += \"x\";", false);
    ASSERT_TRUE(unit->Compile("warm"));
    EXPECT_NE(unit->Code(), nullptr);
    EXPECT_NE(unit->DebugTable(), nullptr);
    EXPECT_GT(MemoryManager::BlockCount(), blocks);
    delete unit;
    EXPECT_EQ(MemoryManager::BlockCount(), blocks);
}

}  // namespace
