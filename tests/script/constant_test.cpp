// The constants table: the built-in constants and their values, "-steam",
// definitions with trimming and invalid names, hiding, and evaluation of
// value texts.
#include <gtest/gtest.h>

#include <string>

#include "script/code_error.h"
#include "script/constants.h"
#include "services/platform_services.h"

namespace {

std::string g_message;
// Assigning rather than appending keeps only the latest message, so each refused definition in the
// loop below is checked against its own text.
void Remember(const char* text) { g_message = text; }

// Each test gets a table freshly built by Code_Constant_Init(false), with the sink installed first
// and g_message emptied; TearDown frees the table and detaches the sink so no later test writes
// into this file's string.
class Constants : public testing::Test {
protected:
    void SetUp() override {
        Code_Constant_SetMessageSink(Remember);
        g_message.clear();
        Code_Constant_Init(false);
    }
    void TearDown() override {
        Code_Constant_Free();
        Code_Constant_SetMessageSink(nullptr);
    }
};

// A name missing from the table records a failure tagged with that name and returns -12345, so the
// caller's comparison fails too instead of reading through a null pointer.
double RealOf(const char* name) {
    const ScriptValue* value = Code_Constant_FindValue(name);
    EXPECT_NE(value, nullptr) << name;
    return value != nullptr ? value->real : -12345;
}

TEST_F(Constants, BuiltInValues) {
    struct Case {
        const char* name;
        double value;
    };
    const Case cases[] = {
        {"self", -1},          {"local", -7},          {"vk_f7", 118},
        {"vk_f12", 123},       {"vk_numpad9", 105},    {"vk_ralt", 165},
        {"ev_user15", 25},     {"ev_close_button", 30}, {"ev_joystick1_button1", 21},
        {"ev_joystick2_button8", 43}, {"ev_mouse_wheel_down", 61}, {"cr_size_nesw", -6},
        {"cr_size_all", -22},  {"c_orange", 4235519}, {"c_silver", 12632256},
        {"bm_src_alpha_sat", 11}, {"phy_joint_angle", 8}, {"phy_debug_render_collision_pairs", 64},
        {"audio_new_system", 1}, {"dll_stdcall", 1},   {"ps_change_motion", 2},
    };
    // Each name is looked up separately and compared with its expected real value; a failure names
    // the constant.
    for (const Case& c : cases) EXPECT_EQ(RealOf(c.name), c.value) << c.name;
    EXPECT_EQ(Code_Constant_FindValue("cr_size_none"), nullptr);
    // pi is the single-precision value widened, not the double one.
    EXPECT_EQ(RealOf("pi"), static_cast<double>(3.14159265358979323846f));
    EXPECT_NE(RealOf("pi"), 3.141592653589793);
    // Without steam, the table holds exactly the built-in constants plus the OS constants, with
    // nothing else left over from Init.
    EXPECT_EQ(Code_Constant_Count(), kBuiltInConstantCount + kOSConstantCount);
    EXPECT_EQ(RealOf("os_linux"), 6);
    EXPECT_EQ(RealOf("browser_windows_store"), 8);
}

TEST_F(Constants, SteamLeavesOutTheCallConventions) {
    // Init runs a second time here on top of SetUp's table; the count drops by
    // kSteamOmittedConstants rather than growing, so a new Init replaces the table instead of
    // adding to it.
    Code_Constant_Init(true);
    EXPECT_EQ(Code_Constant_Count(), kBuiltInConstantCount + kOSConstantCount - kSteamOmittedConstants);
    EXPECT_EQ(Code_Constant_FindValue("dll_cdecl"), nullptr);
    EXPECT_EQ(Code_Constant_FindValue("dll_stdcall"), nullptr);
    EXPECT_EQ(RealOf("ty_string"), 1);
}

TEST_F(Constants, DefinitionsTrimAndRefuseBadNames) {
    // Leading blanks and a trailing tab are trimmed before the name is stored and checked, and a
    // valid definition sends nothing to the sink.
    EXPECT_TRUE(Code_Constant_Define("  spaced\t"));
    EXPECT_NE(Code_Constant_FindValue("spaced"), nullptr);
    EXPECT_TRUE(g_message.empty());
    for (const char* bad : {"9lives", "", "  ", "has space", "dash-ed"}) {
        g_message.clear();
        EXPECT_FALSE(Code_Constant_Define(bad)) << bad;
        // rfind with a start of 0 only matches at the front, so this checks the message begins
        // with the prefix; the two blanks before "is not valid." appear in every refusal, as the
        // exact text below shows.
        EXPECT_EQ(g_message.rfind("Constant name ", 0), 0u) << bad;
        EXPECT_NE(g_message.find("  is not valid."), std::string::npos) << g_message;
    }
    Code_Constant_Define("9lives");
    EXPECT_EQ(g_message, "Constant name 9lives  is not valid.");
    EXPECT_TRUE(Code_IsValidName("_x9"));
}

TEST_F(Constants, ANewerConstantHidesAnOlderOne) {
    ScriptValue twelve{VALUE_REAL, nullptr, 12};
    // The user definition of c_red with 12 is found before the built-in one, so the newer entry
    // hides the older.
    EXPECT_TRUE(Code_Constant_Define("c_red", &twelve));
    ScriptValue out = ScriptValue_Zero();
    EXPECT_TRUE(Code_Constant_Resolve("c_red", &out));
    EXPECT_EQ(out.real, 12);
    // The string constant resolves with kind VALUE_STRING, and out owns its text until
    // ScriptValue_Free.
    Code_Constant_AddString("greeting", "hello");
    EXPECT_TRUE(Code_Constant_Resolve("greeting", &out));
    ASSERT_EQ(out.kind, VALUE_STRING);
    EXPECT_STREQ(ScriptValue_Text(&out), "hello");
    ScriptValue_Free(&out);
    EXPECT_FALSE(Code_Constant_Resolve("no_such_name", &out));
}

// A fake resource lookup: only "pi" is a resource, at index 3, and -1 means no resource of that
// name.
int32_t ProjectResources(const char* name) { return std::string(name) == "pi" ? 3 : -1; }

// While a finder is set, a resource name resolves to its index (pi gives 3, not kConstantPi);
// names the finder rejects still reach the constants, and removing the finder brings pi back.
TEST_F(Constants, AResourceHidesAConstantOfItsName) {
    Code_Constant_SetResourceFinder(ProjectResources);
    ScriptValue out = ScriptValue_Zero();
    EXPECT_TRUE(Code_Constant_Resolve("pi", &out));
    EXPECT_EQ(out.real, 3);
    EXPECT_TRUE(Code_Constant_Resolve("true", &out));
    EXPECT_EQ(out.real, 1);
    Code_Constant_SetResourceFinder(nullptr);
    EXPECT_TRUE(Code_Constant_Resolve("pi", &out));
    EXPECT_EQ(out.real, kConstantPi);
}

// Game constants are defined in order: a value may name an earlier one, and
// a name that is no constant (yet) reads as a variable of the temporary
// instance the value runs on: unset, so 0.
TEST_F(Constants, GameConstantsTakeTheirEvaluatedValuesInOrder) {
    // B is defined before A exists, so "A + 1" reads A as 0 and B stays 1 even after A becomes 2;
    // C's text "hello" names no constant and gives 0, and the empty text gives 0.
    struct Case {
        const char* name;
        const char* text;
        double value;
    } cases[] = {{"SIZE", "4 * 8", 32}, {"TWICE", "SIZE * 2", 64}, {"EMPTY", "", 0},
                 {"B", "A + 1", 1},     {"A", "2", 2},             {"C", "hello", 0}};
    for (const Case& c : cases) EXPECT_TRUE(Code_Constant_DefineGameConstant(c.name, c.text)) << c.name;
    for (const Case& c : cases) EXPECT_EQ(RealOf(c.name), c.value) << c.name;
    // A bad name is refused without raising a code error.
    EXPECT_FALSE(Code_Constant_DefineGameConstant("1st", "1"));
    EXPECT_FALSE(Code_Error_Flag());
    ScriptValue out = ScriptValue_Zero();
    // hello is still no constant, so it reads as 0 and 0 * 3 + 1 gives 1.
    EXPECT_TRUE(Code_Constant_Evaluate("hello * 3 + 1", &out));
    EXPECT_EQ(out.real, 1);
}

TEST_F(Constants, ValueTextsAreEvaluated) {
    ScriptValue out = ScriptValue_Zero();
    EXPECT_TRUE(Code_Constant_Evaluate("2 + 3 * 4", &out));
    EXPECT_EQ(out.real, 14);
    // Names in a value text resolve through the table: c_red is 255 and vk_f7 is 118, so the sum
    // is 373.
    EXPECT_TRUE(Code_Constant_Evaluate("c_red + vk_f7", &out));
    EXPECT_EQ(out.real, 255 + 118);
    EXPECT_TRUE(Code_Constant_Evaluate("'a' + \"b\"", &out));
    ASSERT_EQ(out.kind, VALUE_STRING);
    EXPECT_STREQ(ScriptValue_Text(&out), "ab");
    ScriptValue_Free(&out);
    // An incomplete text fails and raises the code error flag, which is cleared so later tests
    // start without it.
    EXPECT_FALSE(Code_Constant_Evaluate("2 +", &out));
    EXPECT_TRUE(Code_Error_Flag());
    Code_Error_Clear();
}

}  // namespace
