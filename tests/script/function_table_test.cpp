// The function table: records, growth, lookup order and ids, dispatch, call
// counters, and the argument slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/console.h"
#include "script/function_table.h"

namespace {

int g_calls = 0;
// Counted writes argc into the result, so callers can see how many arguments were passed; g_calls
// counts its calls.
void Counted(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue*) {
    g_calls++;
    result->real = argc;
}
void Other(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}

// The script lookup knows ft_shared as 7; the extension lookup knows ft_shared as 2 and ft_ext as
// 3, and only extension 3 reports an argument count, 4. RunScript's result 1000 + index shows
// which script ran.
int32_t FindScript(const char* name) { return strcmp(name, "ft_shared") == 0 ? 7 : -1; }
int32_t FindExtension(const char* name) {
    if (strcmp(name, "ft_shared") == 0) return 2;
    return strcmp(name, "ft_ext") == 0 ? 3 : -1;
}
int32_t ExtensionArgs(int32_t index) { return index == 3 ? 4 : -1; }
bool RunScript(int32_t index, ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    result->real = 1000 + index;
    return true;
}

// The table is one per program and other tests register into it too, so
// every name here is unique to this file.
class FunctionTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table keeps its records across tests, so the static flag registers these names only
        // once per program; ft_dup is added twice with different handlers and counts to test
        // duplicates.
        static bool registered = false;
        if (!registered) {
            Function_Add("ft_counted", Counted, 1);
            Function_Add("ft_dup", Counted, 1);
            Function_Add("ft_dup", Other, 2);
            Function_Add("ft_shared", Other, kAnyArgumentCount);
            registered = true;
        }
    }
    void TearDown() override {
        // Both providers are removed after each test, so later lookups see only built-ins until a
        // test installs them again.
        Function_SetScriptProvider(nullptr);
        Function_SetExtensionProvider(nullptr);
    }
};

TEST_F(FunctionTableTest, LookupOrderScriptExtensionBuiltin) {
    int32_t id = 0;
    ASSERT_TRUE(Function_Find("ft_shared", &id));
    EXPECT_LT(id, kScriptIdBase);  // only the built-in so far

    // The provider fields go in order: find by name, argument count, run; the extension provider
    // here has no run function.
    CallableProvider extensions = {FindExtension, ExtensionArgs, nullptr};
    Function_SetExtensionProvider(&extensions);
    // With both providers set, a name they share resolves to the script id, then the extension id,
    // then the built-in; each kind of id is offset by its own base.
    ASSERT_TRUE(Function_Find("ft_shared", &id));
    EXPECT_EQ(id, kExtensionIdBase + 2);

    CallableProvider scripts = {FindScript, nullptr, RunScript};
    Function_SetScriptProvider(&scripts);
    ASSERT_TRUE(Function_Find("ft_shared", &id));
    EXPECT_EQ(id, kScriptIdBase + 7);
    ASSERT_TRUE(Function_Find("ft_ext", &id));
    EXPECT_EQ(id, kExtensionIdBase + 3);

    EXPECT_FALSE(Function_Find("ft_missing", &id));
    // A failed lookup sets the id to -1, and the empty name and null both fail.
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Function_Find("", &id));
    EXPECT_FALSE(Function_Find(nullptr, &id));
    EXPECT_FALSE(Function_Find("FT_COUNTED", &id));  // case-sensitive
}

TEST_F(FunctionTableTest, DuplicateNameFindsTheFirst) {
    int32_t id = 0;
    // Of two records with the same name, the first registered is found, with its handler and
    // count.
    ASSERT_TRUE(Function_Find("ft_dup", &id));
    EXPECT_EQ(Function_Entry(id)->handler, &Counted);
    EXPECT_EQ(Function_ArgCount(id), 1);
}

TEST_F(FunctionTableTest, ArgumentCounts) {
    CallableProvider extensions = {FindExtension, ExtensionArgs, nullptr};
    Function_SetExtensionProvider(&extensions);
    // Script ids report -1 whether or not such a script exists, while ids below 0 or at
    // Function_Count() report kBadFunctionId.
    EXPECT_EQ(Function_ArgCount(kScriptIdBase), -1);
    EXPECT_EQ(Function_ArgCount(kScriptIdBase + 99), -1);
    EXPECT_EQ(Function_ArgCount(kExtensionIdBase + 3), 4);
    EXPECT_EQ(Function_ArgCount(-3), kBadFunctionId);
    EXPECT_EQ(Function_ArgCount(Function_Count()), kBadFunctionId);
    int32_t id = 0;
    ASSERT_TRUE(Function_Find("ft_shared", &id));
    EXPECT_EQ(Function_ArgCount(id), kAnyArgumentCount);
}

TEST_F(FunctionTableTest, GrowsAndCutsLongNames) {
    int32_t before = Function_Count();
    // More than two growth steps are added, so the table is grown and its records moved at least
    // twice; each name keeps its own argument count.
    for (int i = 0; i < 2 * kFunctionTableGrowth + 10; i++) {
        Function_Add(("ft_grow_" + std::to_string(i)).c_str(), Other, i);
    }
    EXPECT_EQ(Function_Count(), before + 2 * kFunctionTableGrowth + 10);
    int32_t id = 0;
    ASSERT_TRUE(Function_Find("ft_grow_1005", &id));
    EXPECT_EQ(Function_ArgCount(id), 1005);
    ASSERT_TRUE(Function_Find("ft_counted", &id));  // records survive the moves
    EXPECT_EQ(Function_Entry(id)->handler, &Counted);

    std::string long_name(100, 'z');
    Function_Add(long_name.c_str(), Other, 0);
    // A 100-character name is stored cut to kFunctionNameSize - 1 characters and is found by that
    // prefix.
    ASSERT_TRUE(Function_Find(long_name.substr(0, kFunctionNameSize - 1).c_str(), &id));
    EXPECT_EQ(strlen(Function_Entry(id)->name), static_cast<size_t>(kFunctionNameSize - 1));
}

TEST_F(FunctionTableTest, GetEntryOutsideLeavesOutputsAlone) {
    const char* name = "unchanged";
    BuiltinHandler handler = nullptr;
    int32_t count = 42;
    // Ids below 0 or at Function_Count() leave all three outputs as they were.
    Function_GetEntry(-1, &name, &handler, &count);
    Function_GetEntry(Function_Count(), &name, &handler, &count);
    EXPECT_STREQ(name, "unchanged");
    EXPECT_EQ(count, 42);
    int32_t id = 0;
    ASSERT_TRUE(Function_Find("ft_counted", &id));
    Function_GetEntry(id, &name, &handler, &count);
    EXPECT_STREQ(name, "ft_counted");
    EXPECT_EQ(handler, &Counted);
    EXPECT_EQ(count, 1);
}

std::string g_captured;
void Capture(const char* text) { g_captured += text; }

TEST_F(FunctionTableTest, CallDispatchesAndCounts) {
    int32_t id = 0;
    ASSERT_TRUE(Function_Find("ft_counted", &id));
    FunctionEntry* entry = Function_Entry(id);
    // The counter starts at -1 and two calls leave it at 1, so each call adds one.
    entry->call_counter = -1;
    ScriptValue result = ScriptValue_Zero();
    ScriptValue args[3] = {};
    g_calls = 0;
    EXPECT_TRUE(Function_Call(id, &result, nullptr, nullptr, 3, args));
    EXPECT_TRUE(Function_Call(id, &result, nullptr, nullptr, 3, args));
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(result.real, 3);
    EXPECT_EQ(entry->call_counter, 1);  // -1, then raised twice

    // A script id fails while no script provider is set; with one set, script 7 runs and returns
    // 1007, and a negative id fails.
    EXPECT_FALSE(Function_Call(kScriptIdBase + 7, &result, nullptr, nullptr, 0, nullptr));  // no script module
    CallableProvider scripts = {FindScript, nullptr, RunScript};
    Function_SetScriptProvider(&scripts);
    EXPECT_TRUE(Function_Call(kScriptIdBase + 7, &result, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(result.real, 1007);
    EXPECT_FALSE(Function_Call(-5, &result, nullptr, nullptr, 0, nullptr));

    // Print the counters: largest first, each once, then reset to -1.
    int32_t dup = 0;
    ASSERT_TRUE(Function_Find("ft_dup", &dup));
    // The output lists ft_dup with 5 before ft_counted with 1, largest first, as name, four blanks
    // and count. Printed counters are set back to -1, so the second print adds nothing.
    Function_Entry(dup)->call_counter = 5;
    g_captured.clear();
    TConsole::SetDebugSink(Capture);
    Code_Function_PrintCounts();
    Code_Function_PrintCounts();
    TConsole::SetDebugSink(nullptr);
    EXPECT_EQ(g_captured, "ft_dup    5\nft_counted    1\n");
    EXPECT_EQ(entry->call_counter, -1);
}

TEST(ArgumentSlots, SetGetAndBounds) {
    // Setting a real value clears the slot's text to null, so the same slot can change kind.
    Code_Argument_Set(3, VALUE_STRING, "three", 0);
    int32_t kind = -1;
    char* text = nullptr;
    double real = -1;
    Code_Argument_Get(3, &kind, &text, &real);
    EXPECT_EQ(kind, VALUE_STRING);
    EXPECT_STREQ(text, "three");
    Code_Argument_Set(3, VALUE_REAL, nullptr, 9.5);
    Code_Argument_Get(3, &kind, &text, &real);
    EXPECT_EQ(kind, VALUE_REAL);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(real, 9.5);

    // Index 16 is no slot, and must not reach the argument_relative flag.
    ArgumentRelative_Set(0);
    // Index 16 and index -1 are no slots: setting them leaves the argument_relative flag clear,
    // and Get on 16 leaves the outputs alone.
    Code_Argument_Set(16, VALUE_REAL, "x", 1);
    Code_Argument_Set(-1, VALUE_REAL, "x", 1);
    EXPECT_FALSE(ArgumentRelative_Get());
    kind = 77;
    Code_Argument_Get(16, &kind, &text, &real);
    EXPECT_EQ(kind, 77);

    // Only 1 sets the flag: Set(1) returns 1 and reads true, while Set(2) returns 0 and reads
    // false.
    EXPECT_EQ(ArgumentRelative_Set(1), 1);
    EXPECT_TRUE(ArgumentRelative_Get());
    EXPECT_EQ(ArgumentRelative_Set(2), 0);
    EXPECT_FALSE(ArgumentRelative_Get());
    // Code_Argument_Free releases the slots once the checks are done.
    Code_Argument_Free();
}

}  // namespace
