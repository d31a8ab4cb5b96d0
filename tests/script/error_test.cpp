// Error reporting: the compile-error text, the run-time reporter's framing,
// the shower's effects (fatal end, console, error_last), and the dialog text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "script/code_error.h"
#include "script/error_report.h"
#include "script/event_context.h"

namespace {

// room_change stays -1 until a hook asks for a room change, and each counter rises by one per hook
// call.
struct Observed {
    std::string console;
    int32_t room_change = -1;
    int quits = 0;
    int input_clears = 0;
    int debug_updates = 0;
};
Observed g_seen;

// The console sink appends, so one test can check everything logged since SetUp.
void Capture(const char* text) { g_seen.console += text; }
void SetRoomChange(int32_t code) { g_seen.room_change = code; }
void PostQuit() { g_seen.quits++; }
void InputClear() { g_seen.input_clears++; }
void DebugUpdate() { g_seen.debug_updates++; }
// The name hooks know one index each; every other index gets the same placeholder text that
// appears when no hooks are set.
const char* ObjectName(int32_t index) { return index == 4 ? "obj_wall" : "<undefined>"; }
const char* TimelineName(int32_t index) { return index == 2 ? "tl_intro" : "<undefined>"; }
const char* EventName(int32_t type, int32_t number) {
    return type == 3 && number == 0 ? " Step Event0" : "<Unknown Event>";
}

class ErrorReportTest : public ::testing::Test {
protected:
    // SetUp resets the reporter and turns off both options and silence, and saves the global event
    // context that tests overwrite; TearDown removes the hooks, sets the options back to true,
    // false and restores the context.
    void SetUp() override {
        g_seen = Observed{};
        Error_Report_Reset();
        Error_SetOptions(false, false);
        Error_SetSilent(false);
        saved_ = g_eventContext;
        TConsole::SetDebugSink(Capture);
    }
    void TearDown() override {
        TConsole::SetDebugSink(nullptr);
        Error_SetHooks(nullptr);
        Error_SetOptions(true, false);
        Error_Report_Reset();
        g_eventContext = saved_;
    }
    static void UseHooks() {
        // The fields go in order: object, timeline and event names, then debug update, input
        // clear, room change and quit.
        ErrorReportHooks hooks = {ObjectName, TimelineName, EventName, DebugUpdate, InputClear, SetRoomChange, PostQuit};
        Error_SetHooks(&hooks);
    }
    EventContext saved_;
};

TEST(CodeErrorText, LineAndPosition) {
    struct Case {
        int32_t kind;
        const char* source;
        int32_t position;
        const char* text;
    };
    const Case cases[] = {
        {CODE_PROGRAM, "#x", 0, "Error in code at line 1:\n   #x\n\nat position 1: M"},
        {CODE_PROGRAM, "a = 1;\r\nb = 2;\r\nccc?;\r\n", 19, "Error in code at line 3:\n   ccc?;\r\n\nat position 4: M"},
        {CODE_PROGRAM, "a\nb", -5, "Error in code at line 1:\n   a\n\nat position 1: M"},
        {CODE_PROGRAM, "a\nbc", 99, "Error in code at line 2:\n   bc\n\nat position 3: M"},
        {CODE_PROGRAM, nullptr, 3, "Error in code at line 1:\n   \n\nat position 1: M"},
        {CODE_EXPRESSION, "1 +\n+", 4, "Error in expression: 1 +\n+\n position 1: M"},
        {CODE_CONSTANT, "q", 1, "Error in expression: q\n position 2: M"},
    };
    for (const Case& c : cases) {
        CodeUnitText code = {c.kind, c.source};
        Code_Error_Clear();
        Code_Error(&code, c.position, "M");
        EXPECT_TRUE(Code_Error_Flag());
        EXPECT_STREQ(Code_Error_LastText(), c.text);
    }
    Code_Error_Clear();
    // Without a unit the message is stored as is, with no framing.
    Code_Error(nullptr, 0, "no unit");
    EXPECT_STREQ(Code_Error_LastText(), "no unit");
    Code_Error_Clear();
}

TEST_F(ErrorReportTest, ActionFraming) {
    UseHooks();
    // The context is event type 3, number 0 (" Step Event0"), object 4 (obj_wall) and action index
    // 1, printed 1-based as "action number 2"; the event name's leading blank gives the double
    // blank after "of".
    g_eventContext = EventContext{3, 0, 4, 1};
    Error_Show_Action("Trying to draw non-existing sprite.", false);
    EXPECT_STREQ(Error_Last(), "ERROR in\naction number 2\nof  Step Event0\nfor object obj_wall:\n\n\n"
                               "Trying to draw non-existing sprite.");
    EXPECT_TRUE(Error_Occurred());

    // For a timeline event, the number is printed as the time step and the index names the
    // timeline; a null message leaves the framing with an empty body, and a non-fatal error
    // requests no room change.
    g_eventContext = EventContext{kTimelineEventType, 30, 2, 0};
    Error_Show_Action(nullptr, false);
    EXPECT_STREQ(Error_Last(), "ERROR in\naction number 1\nat time step30\nof time line tl_intro:\n\n\n");
    EXPECT_EQ(g_seen.room_change, -1);
}

TEST_F(ErrorReportTest, DefaultNamesBeforeTheTablesExist) {
    g_eventContext = EventContext{8, 0, 12, 0};
    // No hooks are set in this test, so the placeholder names appear, and the fatal flag turns the
    // header into "FATAL ERROR".
    Error_Show_Action("m", true);
    EXPECT_STREQ(Error_Last(), "FATAL ERROR in\naction number 1\nof <Unknown Event>\nfor object <undefined>:\n\n\nm");
}

TEST_F(ErrorReportTest, ShowLogsAndEndsTheGameWhenFatal) {
    UseHooks();
    // A plain error is logged with the "ERROR!!! :: " prefix, and clears input and updates the
    // debugger once each.
    Error_Show("plain", false);
    EXPECT_EQ(g_seen.console, "ERROR!!! :: plain\n");
    EXPECT_EQ(g_seen.input_clears, 1);
    EXPECT_EQ(g_seen.debug_updates, 1);
    EXPECT_FALSE(Error_Fatal());

    // A fatal error requests kRoomChangeFatalEnd and posts one quit.
    Error_Show("fatal", true);
    EXPECT_TRUE(Error_Fatal());
    EXPECT_EQ(g_seen.room_change, kRoomChangeFatalEnd);
    EXPECT_EQ(g_seen.quits, 1);

    // Nothing after the first fatal error.
    g_seen.console.clear();
    Error_Show("later", false);
    Error_Show_Action("later", true);
    EXPECT_EQ(g_seen.console, "");
    EXPECT_STREQ(Error_Last(), "fatal");
    EXPECT_EQ(g_seen.quits, 1);
}

TEST_F(ErrorReportTest, AbortOnAllErrorsWithoutDialog) {
    UseHooks();
    // With the dialog off and abort-on-all-errors on, even a non-fatal action error ends the game.
    Error_SetOptions(false, true);
    Error_Show_Action("not meant to be fatal", false);
    EXPECT_EQ(g_seen.room_change, kRoomChangeFatalEnd);
    EXPECT_TRUE(Error_Fatal());
}

TEST_F(ErrorReportTest, DialogAbortMakesItFatal) {
    // The test hooks' dialog answers Ignore when it is offered, else Abort.
    UseHooks();
    // The dialog option is on here, so each error goes through the hooks' dialog answer.
    Error_SetOptions(true, false);
    Error_Show("ignored", false);
    EXPECT_FALSE(Error_Fatal());
    Error_Show("aborted", true);
    EXPECT_TRUE(Error_Fatal());
}

TEST_F(ErrorReportTest, SilentSkipsTheConsoleOnly) {
    // Silence skips only the console: the text is still recorded and the occurred flag still set.
    Error_SetSilent(true);
    Error_Show("quiet", false);
    EXPECT_EQ(g_seen.console, "");
    EXPECT_STREQ(Error_Last(), "quiet");
    EXPECT_TRUE(Error_Occurred());
    // A null message is stored as an empty string.
    Error_Show(nullptr, false);
    EXPECT_STREQ(Error_Last(), "");
}

TEST_F(ErrorReportTest, LongMessageIsCutAtTheBuffer) {
    std::string message(40000, 'm');
    Error_SetSilent(true);  // keep the test log short
    g_eventContext = EventContext{0, 0, 0, 0};
    Error_Show_Action(message.c_str(), false);
    // The 40000-character body plus its framing is cut to fit the buffer, leaving room for the
    // terminator.
    EXPECT_EQ(strlen(Error_Last()), kErrorTextBufferSize - 1);
}

TEST(ErrorDialogText, LayoutAndSize) {
    // Every dialog text starts with a rule of underscores between two CRLFs, even for an empty
    // message.
    const std::string rule = "\r\n" + std::string(kErrorDialogRuleLength, '_') + "\r\n";
    struct Case {
        const char* text;
        std::string shown;
    };
    // A tab becomes kErrorDialogTabBlanks blanks, and \r\n, \n and \r each become \r\n; in these
    // cases a run of line breaks shrinks by one, so "\n\n" gives one \r\n and "\n\n\n" gives two.
    const Case cases[] = {
        {"", rule},
        {"a\tb", rule + "a       b"},
        {"a\r\nb\n\nc\rd", rule + "a\r\nb\r\nc\r\nd"},
        {"a\n\n\nb", rule + "a\r\n\r\nb"},
    };
    for (const Case& c : cases) {
        char* shown = ErrorDialog_BuildText(c.text);
        EXPECT_EQ(std::string(shown), c.shown);
        MEM_FREE(shown);
    }
    // A deeply indented line: the text grows sevenfold, and the block must
    // hold it all.
    std::string tabs(1000, '\t');
    char* shown = ErrorDialog_BuildText(tabs.c_str());
    // The 1000 tabs each become kErrorDialogTabBlanks blanks after the rule.
    EXPECT_EQ(strlen(shown), rule.size() + 1000 * kErrorDialogTabBlanks);
    // The allocated block must hold the whole text plus its terminator, not just the size of the
    // input.
    EXPECT_GE(MemoryManager::GetSize(shown), strlen(shown) + 1);
    MEM_FREE(shown);
}

}  // namespace
