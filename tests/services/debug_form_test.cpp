// The debug window's model without a window: the value texts, watches
// evaluated in a loaded game with errors muted, and the layout's round trip
// through "Debug.ini"; then a whole run in debug mode that keeps its watches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "foundation/ini.h"
#include "foundation/memory_manager.h"
#include "script/error_report.h"
#include "services/debug_break.h"
#include "services/debug_form.h"
#include "services/platform_services.h"
#include "world/command_line.h"
#include "support/test_support.h"
#include "world/game_flow_test_game.h"

namespace {

// A real ScriptValue with no string attached.
ScriptValue Real(double v) { return ScriptValue{VALUE_REAL, nullptr, v}; }

// Whole numbers show no decimals, and the rest show an even count from two to ten: 0.125 needs
// three and gets four, 1/64 gets six, and 1/3 is cut at ten. 1e12 is shown with ten decimals
// although it is whole.
TEST(DebugValueText, RealsShowTheFewestDecimalsThatHoldThem) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2, "2"},           {-7, "-7"},           {3.5, "3.50"},         {0.25, "0.25"},
        {0.125, "0.1250"},  {1.0 / 64, "0.015625"}, {1e-8 * 3, "0.00000003"}, {1.0 / 3, "0.3333333333"},
        {1e12, "1000000000000.0000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(Debug_ValueText(Real(c.value)), c.text) << c.value;
    // A string is shown as it stands, even when it contains a number.
    ScriptValue text = ScriptValue_Zero();
    ScriptValue_SetString(&text, "as it is 1.5");
    EXPECT_EQ(Debug_ValueText(text), "as it is 1.5");
    ScriptValue_Free(&text);
}

class DebugWatchTest : public gametest::GameFixture {};

// The room sets the globals gx = 2.5 and s2 = "hi" before three steps run, so the watches read a
// live game.
TEST_F(DebugWatchTest, WatchesShowValuesAndMuteTheirErrors) {
    Load(R"({"name": "w", "objects": [{"name": "obj_w", "events": [
        {"type": "step", "code": "game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "code": "globalvar gx, s2; gx = 2.5; s2 = \"hi\";",
                 "instances": [{"object": "obj_w"}]}]})");
    Run(3);
    // The watches are evaluated with this instance as self, so a bare x reads its own x.
    CInstance scratch(0, 0, 0, -100, false);
    Error_SetOptions(true, true);  // shown errors would open the dialog and end the game
    // Standard output is captured so the check below can tell whether any error text was printed.
    testing::internal::CaptureStdout();
    DebugForm form;
    // "undefined_name * 2" and the unfinished "gx +" cannot be evaluated; both show
    // kUnableToEvaluate instead of raising an error.
    for (const char* watch : {"gx + 1", "1/3", "s2 + \"!\"", "undefined_name * 2", "gx +", "gx", "x"})
        form.AddWatch(watch);
    form.EvaluateWatches(&scratch);
    std::string printed = testing::internal::GetCapturedStdout();
    // x is the scratch instance's own: it stands at (0, 0).
    const char* expected[] = {"3.50", "0.3333333333", "hi!", kUnableToEvaluate, kUnableToEvaluate, "2.50", "0"};
    ASSERT_EQ(form.Watches().size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(form.Watches()[i].value, expected[i]) << form.Watches()[i].expression;
    // Nothing printed and no error flags left set, while the options set before evaluating are
    // unchanged: errors are only muted for the watches.
    EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
    EXPECT_FALSE(Error_Fatal());
    EXPECT_FALSE(Error_Occurred());
    EXPECT_TRUE(Error_DisplayErrors());
    EXPECT_TRUE(Error_AbortOnAllErrors());
    // Restores the error options for the tests that follow.
    Error_SetOptions(true, false);
}

TEST(DebugLayout, WatchesWindowsAndTheFpsOptionComeBack) {
    DebugForm form;
    for (const char* watch : {"b", "a", "c + 1"}) form.AddWatch(watch);
    form.SetFpsVisible(false);
    // The child at kDebugFirstLocals + 1 is saved as "LocalsWindow4", as checked below.
    DebugChildWindow& locals = form.Child(kDebugFirstLocals + 1);
    locals.visible = true;
    locals.hasRect = true;
    locals.rect[0] = 10, locals.rect[1] = 20, locals.rect[2] = 300, locals.rect[3] = 200;
    locals.instanceId = 100004;
    form.Child(2).visible = true;  // messages, never placed
    IniFile ini;
    // An empty ini is filled by SaveLayout, turned into text, and parsed again, so the whole round
    // goes through the file format.
    ini.OpenFromText(kDebugIniFile, "", 0);
    form.SaveLayout(&ini);
    int32_t length = 0;
    char* text = ini.BuildText(&length);
    IniFile again;
    again.OpenFromText(kDebugIniFile, text, length);
    MEM_FREE(text);
    DebugForm back;
    back.LoadLayout(again);
    ASSERT_EQ(back.Watches().size(), 3u);
    EXPECT_EQ(back.Watches()[0].expression, "b");
    EXPECT_EQ(back.Watches()[1].expression, "a");
    EXPECT_EQ(back.Watches()[2].expression, "c + 1");
    EXPECT_FALSE(back.FpsVisible());
    const DebugChildWindow& l = back.Child(kDebugFirstLocals + 1);
    EXPECT_TRUE(l.visible);
    EXPECT_TRUE(l.hasRect);
    EXPECT_EQ(l.rect[2], 300);
    EXPECT_EQ(l.instanceId, 100004);
    EXPECT_EQ(back.Child(kDebugFirstLocals + 1).name, "LocalsWindow4");
    EXPECT_TRUE(back.Child(2).visible);
    EXPECT_FALSE(back.Child(2).hasRect);
    // Child 0 was never shown, so it comes back hidden.
    EXPECT_FALSE(back.Child(0).visible);

    // Fewer watches saved later leave no old keys behind.
    back.DeleteWatch(0);
    back.SaveLayout(&again);
    EXPECT_EQ(again.ReadString(kDebugFormSection, "Watch2", nullptr), nullptr);
    EXPECT_STREQ(again.ReadString(kDebugFormSection, "Watch0", nullptr), "a");
}

// The GlobalsWindow section has no bottom key, so the window is shown but keeps its default place.
// NumWatches says 2, but only Watch0 exists, so one watch is read.
TEST(DebugLayout, ARectangleMissingAKeyKeepsTheDefaultPlace) {
    const char text[] =
        "[GlobalsWindow]\r\nVisible=true\r\nleft=1\r\ntop=2\r\nright=30\r\n"
        "[DebugForm]\r\nNumWatches=2\r\nWatch0=first\r\n";
    IniFile ini;
    ini.OpenFromText(kDebugIniFile, text, static_cast<int32_t>(sizeof text - 1));
    DebugForm form;
    form.LoadLayout(ini);
    EXPECT_TRUE(form.Child(0).visible);
    EXPECT_FALSE(form.Child(0).hasRect);
    EXPECT_TRUE(form.FpsVisible()) << "a missing key keeps the option as it stands";
    ASSERT_EQ(form.Watches().size(), 1u) << "a watch key that is missing adds nothing";
    EXPECT_EQ(form.Watches()[0].expression, "first");
}

// "Debug.ini" is the player's to edit: rectangles far off any desktop are
// not taken, and the watch count is bounded (a count of 2147483647 once
// kept the start-up busy for most of a minute).
TEST(DebugLayout, WhatTheFileSaysIsBounded) {
    // The count is cut to kDebugMaxWatches: Watch0 and Watch(kDebugMaxWatches - 1) are read, and
    // the next key is never reached, so two watches result.
    std::string text = "[DebugForm]\r\nNumWatches=2147483647\r\nWatch0=first\r\n";
    text += "Watch" + std::to_string(kDebugMaxWatches - 1) + "=last\r\n";
    text += "Watch" + std::to_string(kDebugMaxWatches) + "=beyond\r\n";
    const struct {
        const char* section;
        const char* rect;
        bool taken;
    } windows[] = {
        {"GlobalsWindow", "left=-32767\r\ntop=-32767\r\nright=32767\r\nbottom=32767", true},
        {"InstancesWindow", "left=-2147483648\r\ntop=0\r\nright=2147483647\r\nbottom=100", false},
        {"MessagesWindow", "left=0\r\ntop=32768\r\nright=10\r\nbottom=40000", false},
    };
    // Children 0, 1 and 2 are the Globals, Instances and Messages windows in that order; only the
    // rectangle within -32767..32767 is taken.
    for (const auto& w : windows) text += std::string("[") + w.section + "]\r\nVisible=true\r\n" + w.rect + "\r\n";
    IniFile ini;
    ini.OpenFromText(kDebugIniFile, text.c_str(), static_cast<int32_t>(text.size()));
    DebugForm form;
    form.LoadLayout(ini);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(windows[i].section);
        EXPECT_TRUE(form.Child(i).visible);
        EXPECT_EQ(form.Child(i).hasRect, windows[i].taken);
    }
    ASSERT_EQ(form.Watches().size(), 2u);
    EXPECT_EQ(form.Watches()[1].expression, "last");
    // Nor can the list grow past the bound once running.
    while (form.Watches().size() < static_cast<size_t>(kDebugMaxWatches)) EXPECT_TRUE(form.AddWatch("x"));
    EXPECT_FALSE(form.AddWatch("one more"));
    EXPECT_EQ(form.Watches().size(), static_cast<size_t>(kDebugMaxWatches));
}

// The debug form of a run in debug mode, made without video (so without its
// window) in a fresh save folder, and closed again when the object goes.
class DebugModeForm {
public:
    // The save folder, game file and name are set before the form is created, so its Debug.ini is
    // read and written in the temporary folder; standard output is captured to keep the run quiet.
    explicit DebugModeForm(const char* game) {
        m_env.Set("XDG_DATA_HOME", m_data.Path().c_str());
        LoadSave_SetGameFile(m_data.File("game.win").c_str());
        LoadSave_SetGameName(game);
        g_RunSettings.debugMode = true;
        testing::internal::CaptureStdout();
        Debug_CreateForm();
    }
    // Undoes the constructor in reverse order. debugMode is a global run setting, so leaving it
    // set would put every later test in debug mode.
    ~DebugModeForm() {
        Debug_CloseForm();
        testing::internal::GetCapturedStdout();
        g_RunSettings.debugMode = false;
    }
    // A copy would close the same form twice.
    DebugModeForm(const DebugModeForm&) = delete;
    DebugModeForm& operator=(const DebugModeForm&) = delete;

private:
    qmtest::TempDir m_data;
    qmtest::EnvironmentGuard m_env;
};

// Restart hides the form at once and asks the main loop for a new game,
// which opens the form again.
TEST(DebugRun, RestartHidesTheFormAndRestartsTheGame) {
    DebugModeForm form("restarts");
    Debug_ShowWindow(1);
    ASSERT_TRUE(Debug_FormVisible());
    // Cleared first so the check below sees the code that the restart request set.
    g_RoomChangeCode = kRoomChangeNone;
    Debug_Request(kDebugRequestRestart);
    Debug_ServeRequests();
    EXPECT_FALSE(Debug_FormVisible());
    EXPECT_EQ(g_RoomChangeCode, kRoomChangeRestart);
    // The globals are put back so the tests that follow do not restart or start paused.
    g_RoomChangeCode = kRoomChangeNone;
    g_Paused = false;
}

// The Debug.ini is written before the packed game runs with -debug. The game ends itself after
// four steps, and the file it saves must list the same three watches in the same order, with
// FPSVisible still true.
TEST(DebugRun, ThreeWatchesComeBackInOrderAfterARunInDebugMode) {
    qmtest::TempDir data;
    qmtest::EnvironmentGuard env;
    env.Set("XDG_DATA_HOME", data.Path().c_str());
    ASSERT_TRUE(CreateDirectoryTree((data.Path() + "/dbgrun/").c_str()));
    qmtest::WriteFile(data.Path() + "/dbgrun/Debug.ini",
                      "[DebugForm]\r\nNumWatches=3\r\nWatch0=zeta\r\nWatch1=alpha + 1\r\nWatch2=mid\r\n");
    qmtest::RunResult run = qmtest::PackAndRun(R"({"name": "dbgrun", "objects": [{"name": "o", "events": [
        {"type": "step", "code": "n += 1; if (n > 3) game_end();"}, {"type": "create", "code": "n = 0;"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "o"}]}]})",
                                               {"-debug"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromText(kDebugIniFile, "", 0));
    std::string saved = qmtest::ReadConfinedText(data.Path() + "/dbgrun/Debug.ini");
    ASSERT_TRUE(ini.OpenFromText(kDebugIniFile, saved.c_str(), static_cast<int32_t>(saved.size())));
    EXPECT_EQ(ini.ReadInt(kDebugFormSection, "NumWatches", -1), 3);
    EXPECT_STREQ(ini.ReadString(kDebugFormSection, "Watch0", ""), "zeta");
    EXPECT_STREQ(ini.ReadString(kDebugFormSection, "Watch1", ""), "alpha + 1");
    EXPECT_STREQ(ini.ReadString(kDebugFormSection, "Watch2", ""), "mid");
    EXPECT_STREQ(ini.ReadString(kDebugFormSection, "FPSVisible", ""), "true");
}

// Without a debug form, breakpoints are inactive and answer continue. Inside the form, each
// pending request gives its own answer, and a stop stays pending so the main loop can take it.
// Closing the form makes breakpoints inactive again.
TEST(DebugBreak, ABreakPointWaitsForTheDebuggersAnswer) {
    ASSERT_FALSE(Debug_BreakPointsActive());
    EXPECT_EQ(Debug_OnBreakPoint("obj_a step", 3, nullptr), DebugBreakAnswer::kContinue) << "no debugger";
    {
        DebugModeForm form("breaks");
        ASSERT_TRUE(Debug_BreakPointsActive());
        Debug_Request(kDebugRequestStep);
        EXPECT_EQ(Debug_OnBreakPoint("obj_a step", 3, nullptr), DebugBreakAnswer::kStepLine);
        Debug_Request(kDebugRequestRun);
        EXPECT_EQ(Debug_OnBreakPoint("obj_a step", 4, nullptr), DebugBreakAnswer::kContinue);
        Debug_Request(kDebugRequestStop);
        EXPECT_EQ(Debug_OnBreakPoint("obj_a step", 5, nullptr), DebugBreakAnswer::kStop);
        EXPECT_EQ(Debug_TakeRequests(), static_cast<uint32_t>(kDebugRequestStop)) << "left for the main loop";
    }
    EXPECT_FALSE(Debug_BreakPointsActive());
}

}  // namespace
