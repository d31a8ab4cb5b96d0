// The asynchronous dialog event on a quillpack game: the step delivers each
// answer to every instance whose object has Other event 63, with async_load
// naming the answer's map for the event's duration.
#include <gtest/gtest.h>

#include <vector>

#include "game_flow_test_game.h"
#include "script/builtin_vars.h"
#include "services/dialogs.h"

namespace {

using Lines = std::vector<std::string>;

class DialogEvent : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        int32_t id;
        if (!Function_Find("ds_map_find_value", &id)) InitDSFunctions();
        if (!Function_Find("get_integer_async", &id)) InitInteractionFunctions();
        Dialog_Reset();
        Dialog_SetScriptedAnswers("ok 12abc\nok a\tb\n");
    }
    void TearDown() override {
        Dialog_SetScriptedAnswers("");
        Dialog_Reset();
        GameFixture::TearDown();
    }
};

TEST_F(DialogEvent, AnswersArriveAsOtherEvent63WithTheirMaps) {
    const char* shown =
        "var m; m = async_load; if (ds_map_exists(m, 'username')) show_debug_message('> ' + string(x) + ' login ' + "
        "ds_map_find_value(m, 'username') + '/' + ds_map_find_value(m, 'password') + ' ' + "
        "string(ds_map_find_value(m, 'status'))); else show_debug_message('> ' + string(x) + ' input ' + "
        "string(ds_map_find_value(m, 'value')) + ' ' + "
        "string(ds_map_find_value(m, 'status')));";
    Load(std::string(R"({"name": "g", "objects": [
        {"name": "obj_ask", "events": [{"type": "create", "code": "get_integer_async('N?', 3); get_login_async('u', 'p');"},
                                       {"type": "other", "number": 63, "code": ")") + shown + R"("}]},
        {"name": "obj_plain", "events": [{"type": "create", "code": ""}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_ask", "x": 1}, {"object": "obj_plain", "x": 2},
                                                          {"object": "obj_ask", "x": 3}]}]})");
    // The room's first step delivers the oldest answer; each later step the next.
    EXPECT_EQ(Run(1), (Lines{"1 input 12 1", "3 input 12 1"}));
    EXPECT_EQ(Dialog_QueuedCount(), 3);
    EXPECT_EQ(More(1), (Lines{"1 login a/b 1", "3 login a/b 1"}));
    EXPECT_EQ(More(1), (Lines{"1 input 3 1", "3 input 3 1"})) << "unscripted: the default is accepted";
    EXPECT_EQ(More(1), (Lines{"1 login u/p 1", "3 login u/p 1"}));
    EXPECT_EQ(More(1), Lines{});
    EXPECT_EQ(g_AsyncLoad, -1);
}

}  // namespace
