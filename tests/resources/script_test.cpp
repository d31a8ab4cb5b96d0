// Scripts read from games made by quillpack and run in the test process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/memory_manager.h"
#include "resources/script.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "wad_test_util.h"

namespace {

// What test_record saw: the sixteen argument slots, as text.
std::vector<std::vector<std::string>> g_records;

// Strings come back with an "s:" prefix, and reals through std::to_string, so 5 reads as
// "5.000000". The returned text is freed once it has been copied into `out`.
std::string SlotText(int32_t slot) {
    int32_t kind = 0;
    char* text = nullptr;
    double real = 0;
    Code_Argument_Get(slot, &kind, &text, &real);
    std::string out = kind == VALUE_STRING ? std::string("s:") + (text != nullptr ? text : "") : std::to_string(real);
    MEM_FREE(text);
    return out;
}

// The native behind test_record: it ignores its arguments and result and snapshots all
// kArgumentSlotCount slots.
void Record(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {
    std::vector<std::string> slots;
    for (int32_t i = 0; i < kArgumentSlotCount; ++i) slots.push_back(SlotText(i));
    g_records.push_back(slots);
}

// scr_rec records once before and once after its inner call. The scripts get indices 0 to 3 in
// this order.
constexpr char kScripts[] = R"({"name": "g", "scripts": [
    {"name": "scr_probe", "code": "test_record(); return argument0;"},
    {"name": "scr_rec", "code": "if (argument0 > 0) { test_record(); scr_rec(argument0 - 1); test_record(); } return argument0;"},
    {"name": "scr_fact", "code": "if (argument0 <= 1) return 1; var r; r = scr_fact(argument0 - 1); return r * argument0;"},
    {"name": "scr_empty"}]})";

class ScriptTest : public WadFixture {
protected:
    void SetUp() override {
        int32_t id;
        // The function table outlives each test, so test_record is added only when it is not found
        // yet, avoiding a second entry.
        if (!Function_Find("test_record", &id)) Function_Add("test_record", Record, 0);
        g_records.clear();
    }
    void TearDown() override {
        Script_Free();
        Error_Report_Reset();
        WadFixture::TearDown();
    }
    void Load(const std::string& json) {
        ASSERT_TRUE(BothPasses(qmtest::PackBytes(json))) << Wad_LastError();
        // Compiles the loaded scripts; on failure the last error is shown.
        ASSERT_TRUE(Script_Prepare()) << Error_Last();
    }
    // Takes the arguments by value and frees each one after the call, then returns the real part
    // of the result and frees the result.
    double Perform(const char* name, std::vector<ScriptValue> args) {
        ScriptValue result = ScriptValue_Zero();
        EXPECT_TRUE(Script_Perform(Script_Find(name), nullptr, nullptr, static_cast<int32_t>(args.size()), &result,
                                   args.data()));
        for (ScriptValue& arg : args) ScriptValue_Free(&arg);
        double real = result.real;
        ScriptValue_Free(&result);
        return real;
    }
};

ScriptValue RealValue(double value) { return ScriptValue{VALUE_REAL, nullptr, value}; }

TEST_F(ScriptTest, ArgumentsFillTheSlotsAndTheCallersSlotsComeBack) {
    Load(kScripts);
    // Sets the caller's slots before the call so the test can check that they come back
    // afterwards.
    Code_Argument_Set(0, VALUE_REAL, nullptr, 7);
    Code_Argument_Set(3, VALUE_STRING, "keep", 0);
    ScriptValue text = ScriptValue_Zero();
    ScriptValue_SetString(&text, "x");
    ScriptValue result = ScriptValue_Zero();
    ScriptValue args[2];
    args[0] = RealValue(5);
    args[1] = text;
    ASSERT_TRUE(Script_Perform(Script_Find("scr_probe"), nullptr, nullptr, 2, &result, args));
    ScriptValue_Free(&text);
    ScriptValue_Free(&result);
    ASSERT_EQ(g_records.size(), 1u);
    EXPECT_EQ(g_records[0][0], std::to_string(5.0));
    EXPECT_EQ(g_records[0][1], "s:x");
    // Slots beyond the two passed arguments read as zero during the call, not as the caller's
    // values.
    for (int i = 2; i < kArgumentSlotCount; ++i) EXPECT_EQ(g_records[0][i], std::to_string(0.0)) << i;
    // After the call, slot 0 is back to 7, slot 1 back to 0 and slot 3 back to "keep".
    EXPECT_EQ(SlotText(0), std::to_string(7.0));
    EXPECT_EQ(SlotText(1), std::to_string(0.0));
    EXPECT_EQ(SlotText(3), "s:keep");
}

TEST_F(ScriptTest, AScriptCallingItselfSeesItsOwnArgumentsAgainAfterTheInnerCall) {
    Load(kScripts);
    Perform("scr_rec", {RealValue(2)});
    std::vector<std::string> firsts;
    for (const auto& slots : g_records) firsts.push_back(slots[0]);
    // scr_rec(2) records 2, calls scr_rec(1), which records 1, calls scr_rec(0), which records
    // nothing, then records 1 again; the outer call then records 2.
    std::vector<std::string> expected = {std::to_string(2.0), std::to_string(1.0), std::to_string(1.0),
                                         std::to_string(2.0)};
    EXPECT_EQ(firsts, expected);
}

TEST_F(ScriptTest, SourceAndPrecompiledScriptsComputeAlike) {
    for (bool precompile : {false, true}) {
        std::string json = R"({"name": "g", "precompile": )" + std::string(precompile ? "true" : "false") +
                           R"(, "scripts": [
            {"name": "scr_add", "code": "return argument0 + argument1;"},
            {"name": "scr_fact", "code": "if (argument0 <= 1) return 1; var r; r = scr_fact(argument0 - 1); return r * argument0;"},
            {"name": "scr_empty"}]})";
        Load(json);
        EXPECT_EQ(Perform("scr_add", {RealValue(2), RealValue(3)}), 5) << precompile;
        EXPECT_EQ(Perform("scr_fact", {RealValue(5)}), 120) << precompile;
        EXPECT_EQ(Perform("scr_empty", {}), 0) << "no text compiles the empty text";
        // Freeing the scripts and the file between the two iterations lets the second Load start
        // from nothing.
        Script_Free();
        Wad_Free();
    }
}

TEST_F(ScriptTest, LookupsOfMissingScripts) {
    Load(kScripts);
    EXPECT_EQ(Script_Count(), 4);
    EXPECT_EQ(Script_Find("scr_rec"), 1);
    // Lookup by name is case-sensitive, and index 4, one past the last script, counts as
    // undefined.
    EXPECT_EQ(Script_Find("SCR_REC"), -1);
    EXPECT_STREQ(Script_Name(1), "scr_rec");
    EXPECT_STREQ(Script_Name(4), "<undefined>");
    EXPECT_STREQ(Script_Name(-1), "<undefined>");
    EXPECT_FALSE(Script_Exists(4));
    ScriptValue result = ScriptValue_Zero();
    EXPECT_FALSE(Script_Perform(4, nullptr, nullptr, 0, &result, nullptr));
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("scr_fact", &id));
    // scr_fact is script index 2, so its function id is kScriptIdBase + 2.
    EXPECT_EQ(id, kScriptIdBase + 2) << "scripts are callable by name";
}

TEST_F(ScriptTest, ACompileErrorIsAFatalReportNamingTheScript) {
    Error_SetOptions(false, false);
    ASSERT_TRUE(BothPasses(qmtest::PackBytes(R"({"name": "g", "scripts": [
        {"name": "scr_ok", "code": "return 1;"}, {"name": "scr_bad", "code": "return (;"}]})")));
    EXPECT_FALSE(Script_Prepare());
    EXPECT_TRUE(Error_Fatal());
    // rfind with position 0 matches only at the start, so this checks that the report begins with
    // the line naming scr_bad.
    EXPECT_EQ(std::string(Error_Last()).rfind("COMPILATION ERROR in Script: scr_bad\n", 0), 0u) << Error_Last();
    Error_SetOptions(true, false);
}

}  // namespace
