// The message, question and input built-ins and the desktop built-ins:
// called by name with the dialogs answered through the test hook, and in
// games run by the runtime with the answers scripted in QM_DIALOG_ANSWERS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "builtins/function_interaction.h"
#include "platform/joystick_synthetic.h"
#include "services/dialogs.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace {

// Enters the interaction built-ins once per process through a function-local static. The count is
// not needed in this file.
void EnterOnce() { static const int32_t entered = qmtest::EnterBuiltins(InitInteractionFunctions); (void)entered; }

// Answers every dialog with `answer`, keeping what each one showed.
class InteractionBuiltins : public testing::Test {
protected:
    // Dialog_Reset clears dialog state left by an earlier test before the responder is installed.
    // The responder records each view and returns m_answer as it stands at call time, so a test
    // may change the answer between calls.
    void SetUp() override {
        EnterOnce();
        Dialog_Reset();
        Dialog_SetResponder([this](const DialogView& view) {
            m_seen.push_back(view);
            return m_answer;
        });
    }
    void TearDown() override {
        // The empty responder removes the hook, which captures this, before the fixture object is
        // destroyed.
        Dialog_SetResponder({});
        Dialog_Reset();
    }
    // The default answer is OK with empty texts, used by tests that never set one.
    DialogAnswer m_answer{DialogOutcome::Ok, "", ""};
    std::vector<DialogView> m_seen;
};

TEST_F(InteractionBuiltins, ShowMessageFormsItsText) {
    struct Case {
        qmtest::BuiltinArg arg;
        const char* shown;
    };
    // A whole real shows with no decimals and any other real with two. In text, '#' becomes a line
    // break and "\#" keeps a literal '#'.
    const Case cases[] = {{3, "3"}, {2.5, "2.50"}, {-0.125, "-0.12"}, {"a#b", "a\nb"}, {"a\\#b", "a#b"}};
    for (const Case& c : cases) {
        m_seen.clear();
        EXPECT_EQ(qmtest::CallBuiltinReal("show_message", {c.arg}), 1);
        ASSERT_EQ(m_seen.size(), 1u) << c.shown;
        EXPECT_EQ(m_seen[0].prompt, c.shown);
        EXPECT_EQ(m_seen[0].kind, DialogKind::Message);
    }
    m_seen.clear();
    // An empty text still returns 1, but no dialog is shown.
    EXPECT_EQ(qmtest::CallBuiltinReal("show_message", {""}), 1);
    EXPECT_TRUE(m_seen.empty()) << "an empty text shows nothing";
}

TEST_F(InteractionBuiltins, InputBoxesReadTheirAnswers) {
    struct Case {
        const char* answer;
        DialogOutcome outcome;
        double expected;
    };
    // get_integer(.., 7.6) starts from 8 and reads what was typed as a number.
    const Case cases[] = {{"12abc", DialogOutcome::Ok, 12},   {"", DialogOutcome::Ok, 8},
                          {"  -3.5e1", DialogOutcome::Ok, -35}, {"abc", DialogOutcome::Ok, 0},
                          {"5", DialogOutcome::Cancel, 8}};
    for (const Case& c : cases) {
        m_seen.clear();
        // The shown default, 7.6 rounded to 8, is also the result for an empty text or a cancel.
        // Leading spaces and an exponent are read ("  -3.5e1" gives -35). Trailing letters are
        // ignored, and text with no number gives 0.
        m_answer = DialogAnswer{c.outcome, c.answer, ""};
        EXPECT_EQ(qmtest::CallBuiltinReal("get_integer", {"How many?", 7.6}), c.expected) << c.answer;
        ASSERT_EQ(m_seen.size(), 1u);
        EXPECT_EQ(m_seen[0].defaultText, "8");
        EXPECT_TRUE(m_seen[0].modal);
    }
    m_answer = DialogAnswer{DialogOutcome::Ok, "Ann", ""};
    // get_string shows a real default with two decimals, so 2.5 becomes "2.50".
    EXPECT_EQ(qmtest::CallBuiltinText("get_string", {"Name?", 2.5}), "Ann");
    EXPECT_EQ(m_seen.back().defaultText, "2.50");
    // m_seen is cleared so the three calls below can be checked to open nothing. With an empty
    // string as default they answer "", 0 and 0.
    m_seen.clear();
    EXPECT_EQ(qmtest::CallBuiltinText("get_string", {"Name?", ""}), "");
    EXPECT_EQ(qmtest::CallBuiltinReal("get_integer", {"N?", ""}), 0);
    EXPECT_EQ(qmtest::CallBuiltinReal("get_string_async", {"Name?", ""}), 0);
    EXPECT_TRUE(m_seen.empty()) << "an empty string default opens no dialog";
}

TEST_F(InteractionBuiltins, AsynchronousFormsQueueWithTheirDefaults) {
    // A Pending answer keeps each dialog open, so later requests queue behind the first and only
    // it reaches the responder.
    m_answer = DialogAnswer{DialogOutcome::Pending, "", ""};
    double first = qmtest::CallBuiltinReal("get_integer_async", {"N?", 2.5});
    double second = qmtest::CallBuiltinReal("get_string_async", {"S?", "text"});
    // Request ids are handed out in order.
    EXPECT_EQ(second, first + 1);
    // get_login_async with a real second argument answers 0 and is not queued. The count of 4 is
    // the other four requests.
    EXPECT_EQ(qmtest::CallBuiltinReal("get_login_async", {"user", 5}), 0) << "needs two strings";
    qmtest::CallBuiltinReal("show_question_async", {"Sure?"});
    qmtest::CallBuiltinReal("show_message_async", {"x#y"});
    EXPECT_EQ(Dialog_QueuedCount(), 4);
    ASSERT_EQ(m_seen.size(), 1u) << "only the oldest is open";
    EXPECT_EQ(m_seen[0].defaultText, "2") << "halves round to even";
}

TEST(InteractionNotices, PlaceholdersPrintTheirNotice) {
    EnterOnce();
    // Stdout is captured around all three calls. Each notice is searched for exactly as printed,
    // character for character.
    testing::internal::CaptureStdout();
    EXPECT_EQ(qmtest::CallBuiltinReal("show_message_ext", {"m", "a", "b", "c"}), 1);
    EXPECT_EQ(qmtest::CallBuiltinText("get_directory", {"x"}), "");
    qmtest::CallBuiltinReal("message_size", {1, 2});
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("show_message_ext(str,but1,but2,but3) not impleneted\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("get_directory(dname) not implemented.\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("message_size(w,h)not impleneted\n"), std::string::npos) << printed;
}

TEST(InteractionJoystick, PovIsAnsweredOnlyForAHat) {
    EnterOnce();
    // Six axes, four buttons and no hat give has_pov 0, whatever the number of axes. Attaching two
    // axes and one hat afterwards gives 1.
    if (!SyntheticJoystick_Attach(6, 4, 0)) GTEST_SKIP() << "SDL offers no virtual joystick here";
    EXPECT_EQ(qmtest::CallBuiltinReal("joystick_has_pov", {1}), 0) << "extra axes are no hat";
    SyntheticJoystick_Attach(2, 4, 1);
    EXPECT_EQ(qmtest::CallBuiltinReal("joystick_has_pov", {1}), 1);
    SyntheticJoystick_Detach();
}

// ---- games run by the runtime -----------------------------------------------------------------

qmtest::RunResult RunGame(const std::string& code, const char* answers, const std::vector<std::string>& args = {},
                          const char* path = nullptr) {
    // QM_DIALOG_ANSWERS holds one scripted answer per line for the run. PATH is replaced only when
    // a path is given.
    qmtest::EnvironmentGuard environment;
    environment.Set("QM_DIALOG_ANSWERS", answers);
    if (path != nullptr) environment.Set("PATH", path);
    // The project has one script p, which prints '> ' and its argument, and one object whose
    // create event runs the code with game_end() appended. The code goes through JsonEscape
    // because it holds quotes and sits inside a JSON string.
    std::string project = R"({"name": "dialogs",
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [{"name": "obj_main", "events": [{"type": "create", "code": ")" +
                          qmtest::JsonEscape(code + " game_end();") + R"("}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_main", "x": 0}]}]})";
    return qmtest::PackAndRun(project, args);
}

TEST(InteractionGame, ModalDialogsAnswerTheGame) {
    // Answers are used in the order the dialogs open. "ok 12abc" gives get_integer 12, "ok" makes
    // the question answer 1, "cancel" makes the second get_string answer "", and "fail" makes the
    // second question answer 0.
    qmtest::RunResult run = RunGame(
        "p(get_string('Name?', 'Bob')); p(get_integer('N?', 7.6)); p(show_question('Sure?'));"
        "p(get_string('Again?', 'x')); p(show_question('Sure?'));",
        "ok Ann\nok 12abc\nok\ncancel\nfail\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"Ann", "12", "1", "", "0"})) << run.output;
}

TEST(InteractionGame, DesktopBuiltInsAnswerFromTheCommandLineAndClipboard) {
    // With the one extra argument "foo", parameter_count is 4. parameter_string gives the
    // runtime's path at 1, "foo" at 4, and "" at 0 and past the end. A clipboard set to '' still
    // reports text, and non-ASCII text comes back whole.
    qmtest::RunResult run = RunGame(
        "p(parameter_count()); p(parameter_string(0)); p(parameter_string(1)); p(parameter_string(4));"
        "p(parameter_string(5)); clipboard_set_text(''); p(clipboard_has_text()); clipboard_set_text('Zoë');"
        "p(clipboard_get_text()); p(mouse_check_button(0)); p(keyboard_check(300)); set_program_priority(7);",
        "", {"foo"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output),
              (std::vector<std::string>{"4", "", qmtest::RuntimePath(), "foo", "", "1", "Zoë", "1", "0"}))
        << run.output;
}

TEST(InteractionGame, FileDialogsAskTheDesktopsChooser) {
    qmtest::TempDir dir;
    const std::string zenity = dir.File("zenity");
    // The fake chooser writes its arguments one per line to the args file, truncating it each run,
    // and prints a fixed path as the choice. chmod makes it executable, and PATH set to the
    // temporary directory makes the runtime find it.
    qmtest::WriteFile(zenity, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + dir.File("args") + "\necho /x/picked.txt\n");
    chmod(zenity.c_str(), 0755);
    qmtest::RunResult run = RunGame(
        "p(get_open_filename('Text|*.txt', 'start.txt')); p(get_save_filename_ext('', 'out', '/d', 'Keep'));"
        "p(get_open_filename('Text|*.txt', 3));",
        "", {}, dir.Path().c_str());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"/x/picked.txt", "/x/picked.txt", ""}))
        << run.output;
    // Each chooser run overwrites the args file, so finding the save call's arguments there means
    // the third call, with a real default, returned "" without running the chooser. The save call
    // joins '/d' and 'out' into one filename.
    EXPECT_EQ(qmtest::ReadConfinedText(dir.File("args")),
              "--file-selection\n--save\n--confirm-overwrite\n--title=Keep\n--filename=/d/out\n");
}

TEST(InteractionGame, SplashScreensReportMissingFiles) {
    // Each missing file prints its own notice and the game goes on to the next call.
    qmtest::RunResult run = RunGame(
        "splash_show_text('no_such.txt', 10); splash_show_image('no_such.png', 10); show_video('no.avi', 1, 0);"
        "splash_show_text('GAME.win', 100000); p('went on');",
        "");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Text file not found."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Image file not found."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Video file not found (or name too long)."), std::string::npos) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), std::vector<std::string>{"went on"})
        << "a found file shows nothing headless and does not wait";
}

TEST(InteractionGame, AsynchronousAnswersArriveAsTheDialogEvent) {
    qmtest::EnvironmentGuard environment;
    // Three scripted answers cover three asynchronous requests. "ok a\tb" splits at the tab into
    // username a and password b, and the bare "ok" answers the message.
    environment.Set("QM_DIALOG_ANSWERS", "ok 12abc\nok a\tb\nok\n");
    // The event tells requests apart by their keys: a login map has 'username', an input map has
    // 'value', and a message map has neither and holds 2 entries. n counts the events, so the game
    // ends after the third.
    const std::string event =
        "var m; m = async_load; n += 1; "
        "if (ds_map_exists(m, 'username')) p('login ' + ds_map_find_value(m, 'username') + '/' + "
        "ds_map_find_value(m, 'password') + ' ' + string(ds_map_find_value(m, 'status')));"
        "else if (ds_map_exists(m, 'value')) p('input ' + string(ds_map_find_value(m, 'value')) + ' ' + "
        "string(ds_map_find_value(m, 'status')) + ' ' + string(ds_map_find_value(m, 'id') == first));"
        "else p('message ' + string(ds_map_size(m)) + ' ' + string(ds_map_find_value(m, 'status')));"
        "if (n == 3) game_end();";
    // The create event keeps the first request's id in first, which the input answer's 'id' must
    // match. Other event 63 is where the answers arrive.
    qmtest::RunResult run = qmtest::PackAndRun(R"({"name": "async_dialogs",
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [{"name": "obj_main", "events": [
        {"type": "create", "code": "n = 0; first = get_integer_async('How many?', 3); get_login_async('u', 'p'); show_message_async('Hi');"},
        {"type": "other", "number": 63, "code": ")" + qmtest::JsonEscape(event) + R"("}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_main"}]}]})");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"input 12 1 1", "login a/b 1", "message 2 1"}))
        << run.output;
}

}  // namespace
