// The step's joystick pass on a quillpack game: a virtual joystick's stick
// and buttons raise the joystick events as mouse events, in the pass's order.
#include <gtest/gtest.h>

#include <vector>

#include "game_flow_test_game.h"
#include "platform/joystick_synthetic.h"

namespace {

using Lines = std::vector<std::string>;

// Detaches the virtual joystick after every test, even one that skipped, failed or already
// detached it, so no later test in the process finds a joystick still attached.
class StepJoystick : public gametest::GameFixture {
protected:
    void TearDown() override {
        SyntheticJoystick_Detach();
        GameFixture::TearDown();
    }
};

// Builds one mouse event entry for the game's JSON whose code prints "> " and the text; the lines
// the runs return are compared as the bare text.
std::string MouseEvent(int number, const char* text) {
    return R"({"type": "mouse", "number": )" + std::to_string(number) + R"(, "code": "show_debug_message(\"> )" +
           text + R"(\");"})";
}

TEST_F(StepJoystick, StickAndButtonsRaiseTheirEventsInOrder) {
    if (!SyntheticJoystick_Attach(2, 10, 0)) GTEST_SKIP() << "SDL offers no virtual joystick here";
    Load(R"({"name": "g", "objects": [{"name": "obj_j", "events": [)" + MouseEvent(28, "button 8") + "," +
         MouseEvent(16, "left") + "," + MouseEvent(17, "right") + "," + MouseEvent(18, "up") + "," +
         MouseEvent(19, "down") + "," + MouseEvent(21, "button 1") + "," + MouseEvent(23, "button 3") + "," +
         MouseEvent(31, "second left") +
         R"(]}], "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_j"}]}]})");
    // The expected order is the pass's, not the JSON's: "button 8" is listed first and "second
    // left" last, yet the stick's events come before the buttons', and buttons 0 and 2 raise the
    // events labelled one-based.
    ASSERT_TRUE(SyntheticJoystick_SetAxis(0, -32768));
    ASSERT_TRUE(SyntheticJoystick_SetAxis(1, 32767));
    ASSERT_TRUE(SyntheticJoystick_SetButton(0, true));
    ASSERT_TRUE(SyntheticJoystick_SetButton(2, true));
    ASSERT_TRUE(SyntheticJoystick_SetButton(9, true));  // beyond the eighth: no event
    EXPECT_EQ(Run(1), (Lines{"left", "down", "button 1", "button 3"}));
    ASSERT_TRUE(SyntheticJoystick_SetAxis(0, 0));
    // With y now at its negative extreme and both buttons released, only the up event is left for
    // the next step.
    ASSERT_TRUE(SyntheticJoystick_SetAxis(1, -32768));
    ASSERT_TRUE(SyntheticJoystick_SetButton(0, false));
    ASSERT_TRUE(SyntheticJoystick_SetButton(2, false));
    EXPECT_EQ(More(1), (Lines{"up"})) << "a centred x raises nothing";
    SyntheticJoystick_Detach();
    EXPECT_EQ(More(1), Lines{}) << "a missing joystick raises nothing";
}

}  // namespace
