// The dialog queue and the modal dialogs, answered through the test hook:
// the maps the asynchronous answers deliver, the order they open in, and
// that every dialog keeps its own answer.
#include "services/dialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/ds_map.h"
#include "foundation/ds_table.h"
#include "script/builtin_vars.h"
#include "world/step.h"

namespace {

// One delivered map, its entries as text ("s:" strings, "r:" reals).
using Delivered = std::map<std::string, std::string>;

// A function-local static, since Record is passed as a plain function pointer and cannot capture
// the fixture.
std::vector<Delivered>& Deliveries() {
    static std::vector<Delivered> deliveries;
    return deliveries;
}

// Formats one entry as "s:" plus text or "r:" plus the real in %g, which prints 12.0 as "12" and
// 1.0 as "1", as the expected maps are written.
std::string Entry(CDS_Map* map, const char* key) {
    ScriptValue k = ScriptValue_Zero();
    ScriptValue_SetString(&k, key);
    ScriptValue* value = map->Find(&k);
    ScriptValue_Free(&k);
    if (value == nullptr) return "<none>";
    if (value->kind == VALUE_STRING) return "s:" + std::string(ScriptValue_Text(value));
    char text[64];
    snprintf(text, sizeof text, "r:%g", value->real);
    return text;
}

// Runs during each asynchronous event: it checks async_load names the map, copies the six known
// keys that are present, and adds "size", the map's entry count, so a key outside the six would
// still change the result.
void Record(int32_t asyncMap) {
    EXPECT_EQ(g_AsyncLoad, asyncMap) << "async_load names the map during the event";
    CDS_Map* map = DsMaps().Find(asyncMap);
    ASSERT_NE(map, nullptr);
    Delivered delivered;
    for (const char* key : {"id", "result", "value", "status", "username", "password"}) {
        std::string entry = Entry(map, key);
        if (entry != "<none>") delivered[key] = entry;
    }
    delivered["size"] = std::to_string(map->Size());
    Deliveries().push_back(delivered);
}

// Answer shorthands; Outcome carries empty text and password.
DialogAnswer Ok(const std::string& text, const std::string& password = "") {
    return DialogAnswer{DialogOutcome::Ok, text, password};
}
DialogAnswer Outcome(DialogOutcome outcome) { return DialogAnswer{outcome, "", ""}; }

class Dialogs : public testing::Test {
protected:
    void SetUp() override {
        // The queue is reset before the observer is attached, so each test starts with no dialog
        // open and nothing waiting.
        Dialog_Reset();
        Deliveries().clear();
        Dialog_SetDeliveryObserver(Record);
    }
    void TearDown() override {
        // The responder captures the fixture, and scripted answers would answer later dialogs, so
        // both are cleared before the next test.
        Dialog_SetResponder({});
        Dialog_SetScriptedAnswers("");
        Dialog_SetDeliveryObserver(nullptr);
        Dialog_Reset();
    }
    // Answers the dialogs in turn with these answers, noting what each showed.
    void Answer(std::vector<DialogAnswer> answers) {
        m_answers = std::move(answers);
        m_next = 0;
        m_seen.clear();
        // The responder gets each dialog's view as it opens; once the list runs out it returns
        // Pending, which leaves that dialog open for Dialog_Complete to answer.
        Dialog_SetResponder([this](const DialogView& view) {
            m_seen.push_back(view);
            if (m_next >= m_answers.size()) return Outcome(DialogOutcome::Pending);
            return m_answers[m_next++];
        });
    }
    // Runs the asynchronous stage of `steps` steps.
    static void Steps(int steps) {
        // Each test runs as many steps as the deliveries it expects.
        for (int i = 0; i < steps; ++i) HandleAsyncEvents();
    }

    std::vector<DialogAnswer> m_answers;
    size_t m_next = 0;
    std::vector<DialogView> m_seen;
};

TEST_F(Dialogs, AnswersDeliverTheirMaps) {
    // Trace: "12abc" gives result "12abc" with value 12 from its leading number; the login gives
    // username and password in place of result and value; the message has only id and status; the
    // question's Ok gives result "1", value 1; Cancel gives result "", value 0 and status 0.
    Answer({Ok("12abc"), Ok("a", "b"), Ok(""), Ok("anything"), Outcome(DialogOutcome::Cancel)});
    int32_t input = Dialog_GetStringAsync("Game", "How many?", "7");
    int32_t login = Dialog_GetLoginAsync("user", "secret");
    int32_t message = Dialog_ShowMessageAsync("Game", "Hello");
    int32_t yes = Dialog_ShowQuestionAsync("Game", "Sure?");
    int32_t no = Dialog_ShowQuestionAsync("Game", "Really?");
    Steps(5);
    ASSERT_EQ(Deliveries().size(), 5u);
    auto id = [](int32_t value) { return "r:" + std::to_string(value); };
    EXPECT_EQ(Deliveries()[0], (Delivered{{"id", id(input)}, {"result", "s:12abc"}, {"value", "r:12"},
                                          {"status", "r:1"}, {"size", "4"}}));
    EXPECT_EQ(Deliveries()[1], (Delivered{{"id", id(login)}, {"username", "s:a"}, {"password", "s:b"},
                                          {"status", "r:1"}, {"size", "4"}}));
    EXPECT_EQ(Deliveries()[2], (Delivered{{"id", id(message)}, {"status", "r:1"}, {"size", "2"}}));
    EXPECT_EQ(Deliveries()[3], (Delivered{{"id", id(yes)}, {"result", "s:1"}, {"value", "r:1"},
                                          {"status", "r:1"}, {"size", "4"}}));
    EXPECT_EQ(Deliveries()[4], (Delivered{{"id", id(no)}, {"result", "s:"}, {"value", "r:0"},
                                          {"status", "r:0"}, {"size", "4"}}));
    // After the events async_load is back to -1 and no map remains under id 0.
    EXPECT_EQ(g_AsyncLoad, -1);
    EXPECT_EQ(DsMaps().Find(0), nullptr) << "each map is destroyed after its event";
    // The responder saw all five views, and the login's view carries the username and password
    // passed in as defaults.
    ASSERT_EQ(m_seen.size(), 5u);
    EXPECT_EQ(m_seen[1].defaultText, "user");
    EXPECT_EQ(m_seen[1].defaultPassword, "secret");
}

TEST_F(Dialogs, QueuedDialogsOpenOneAtATimeInCallOrder) {
    Answer({});  // every dialog stays open until answered below
    int32_t first = Dialog_GetStringAsync("c", "first", "1");
    int32_t second = Dialog_GetStringAsync("c", "second", "2");
    int32_t third = Dialog_GetStringAsync("c", "third", "3");
    // Ids rise in call order.
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    DialogView open;
    ASSERT_TRUE(Dialog_OpenView(&open));
    EXPECT_EQ(open.prompt, "first");
    // Only the open dialog can be completed; completing a waiting one returns false and delivers
    // nothing.
    EXPECT_FALSE(Dialog_Complete(second, Ok("early"))) << "a waiting dialog cannot be answered";
    for (int32_t id : {first, second, third}) {
        ASSERT_TRUE(Dialog_OpenView(&open));
        EXPECT_EQ(open.id, id);
        EXPECT_TRUE(Dialog_Complete(id, Ok("answer " + open.prompt)));
        // A dialog completes once; a second completion of the same id returns false.
        EXPECT_FALSE(Dialog_Complete(id, Ok("twice")));
        Steps(1);
    }
    ASSERT_EQ(Deliveries().size(), 3u);
    EXPECT_EQ(Deliveries()[0]["result"], "s:answer first");
    EXPECT_EQ(Deliveries()[2]["result"], "s:answer third");
    // Nothing is left waiting after the third delivery.
    EXPECT_EQ(Dialog_QueuedCount(), 0);
}

TEST_F(Dialogs, OkWithNothingTypedCancelAndFailureAllAnswerStatusZero) {
    // Ok with empty text answers like Cancel, status 0 and result ""; CannotOpen does too, and the
    // fourth dialog still opens and gets its answer.
    Answer({Ok(""), Outcome(DialogOutcome::Cancel), Outcome(DialogOutcome::CannotOpen), Ok("after")});
    Dialog_GetStringAsync("c", "empty", "x");
    Dialog_GetStringAsync("c", "cancel", "x");
    Dialog_GetStringAsync("c", "cannot open", "x");
    Dialog_GetStringAsync("c", "next", "x");
    Steps(4);
    ASSERT_EQ(Deliveries().size(), 4u) << "a dialog that cannot open does not block the queue";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Deliveries()[i]["status"], "r:0") << i;
        EXPECT_EQ(Deliveries()[i]["result"], "s:") << i;
    }
    EXPECT_EQ(Deliveries()[3]["result"], "s:after");
}

TEST_F(Dialogs, ModalDialogOverAnOpenOneAnswersOnlyItself) {
    Answer({Outcome(DialogOutcome::Pending)});
    int32_t async = Dialog_GetStringAsync("c", "async", "a");
    // The asynchronous dialog stays open under Pending; this second responder answers the modal
    // dialog opened over it.
    Answer({Ok("modal answer")});
    std::string text;
    // InputQuery returns true with the responder's text, and the view it showed is marked modal.
    EXPECT_TRUE(InputQuery("c", "modal", "m", &text));
    EXPECT_EQ(text, "modal answer");
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_TRUE(m_seen[0].modal);
    Steps(1);
    // A step later the asynchronous dialog is still open with nothing delivered.
    EXPECT_TRUE(Deliveries().empty()) << "the open dialog was not answered by the modal one";
    EXPECT_TRUE(Dialog_Complete(async, Ok("its own")));
    Steps(1);
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0]["result"], "s:its own");
}

TEST_F(Dialogs, ModalFormsAnswerTextOnlyOnOk) {
    // One scripted line per dialog in order: "ok typed" answers Ok with "typed", "cancel" cancels,
    // and a bare "ok" makes Question return true.
    Dialog_SetScriptedAnswers("ok typed\ncancel\nok\ncancel\n");
    std::string text = "stale";
    EXPECT_TRUE(InputQuery("c", "p", "d", &text));
    EXPECT_EQ(text, "typed");
    // On cancel the text is set to "", not left as "typed".
    EXPECT_FALSE(InputQuery("c", "p", "d", &text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(Question("c", "q"));
    EXPECT_FALSE(Question("c", "q"));
}

TEST_F(Dialogs, HeadlessRunAcceptsTheDefaultAndNeverPrintsThePassword) {
    Dialog_SetScriptedAnswers("");
    testing::internal::CaptureStderr();
    // With these settings each dialog takes its defaults, as the deliveries below show; the prompt
    // is printed to stderr, but the password never is.
    Dialog_GetLoginAsync("player", "hunter2");
    Dialog_GetStringAsync("Game", "Name?", "Bob");
    Steps(2);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("hunter2"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Name?"), std::string::npos) << printed;
    ASSERT_EQ(Deliveries().size(), 2u);
    EXPECT_EQ(Deliveries()[0]["username"], "s:player");
    EXPECT_EQ(Deliveries()[1]["result"], "s:Bob");
}

TEST_F(Dialogs, LongDefaultsAreCut) {
    Answer({Outcome(DialogOutcome::Pending)});
    // A 5000-character default reaches the view cut to kDialogAnswerLimit; login defaults are each
    // cut to kDialogLoginLimit.
    Dialog_GetStringAsync("c", "p", std::string(5000, 'x').c_str());
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].defaultText.size(), kDialogAnswerLimit);
    // Reset closes the pending dialog, so the login opens at once and its view reaches the
    // responder.
    Dialog_Reset();
    m_seen.clear();
    Dialog_GetLoginAsync(std::string(3000, 'u').c_str(), std::string(3000, 'p').c_str());
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].defaultText.size(), kDialogLoginLimit);
    EXPECT_EQ(m_seen[0].defaultPassword.size(), kDialogLoginLimit);
}

}  // namespace
