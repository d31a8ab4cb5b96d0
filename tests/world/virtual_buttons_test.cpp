// Virtual buttons: the ini file's buttons, what a press does step by step,
// and the virtual_key_* built-ins that add, show, hide and delete them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/ini.h"
#include "script/constants.h"
#include "script/error_report.h"
#include "services/platform_services.h"
#include "support/builtin_call.h"
#include "world/input_state.h"
#include "world/virtual_buttons.h"

namespace {

// The last error shown ends with the message (the reporter frames it).
bool LastErrorIs(const std::string& message) {
    // The size check comes first, so the compare never starts before the start of the last error.
    std::string last = Error_Last();
    return last.size() >= message.size() && last.compare(last.size() - message.size(), message.size(), message) == 0;
}

class VirtualButtons : public ::testing::Test {
protected:
    void SetUp() override {
        // The constants are set up before IO, and one step is started so that every test begins
        // from a stepped input state.
        Code_Constant_Init(false);
        IO_Init();
        IO_StartStep();
    }
    void TearDown() override {
        IO_End();
        Code_Constant_Free();
    }
    // One step with the pointer down at (x, y), or up.
    void Step(bool down, int32_t x = 0, int32_t y = 0) {
        // On an up step no pointer is set, so the step sees nothing held.
        if (down) IO_SetPointer(5, x, y);
        IO_StartStep();
    }
};

// Button 0's key is A and button 1's is VK_LEFT with U and V given. Button 2 has a key of a quoted
// space and mouse button MB_RIGHT. Button 3 has only a key, MB_LEFT, and no position.
constexpr char kIni[] = "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=4\nTEXTURE=pad.png\n"
                        "[IO_BUTTON_0]\nX=10\nY=10\nW=20\nH=20\nKEY=A\n"
                        "[IO_BUTTON_1]\nX=40\nY=10\nW=20\nH=20\nKEY=VK_LEFT\nU=3\nV=4\n"
                        "[IO_BUTTON_2]\nX=70\nY=10\nW=20\nH=20\nKEY=\" \"\nBUTTON=MB_RIGHT\n"
                        "[IO_BUTTON_3]\nKEY=MB_LEFT\n";

TEST_F(VirtualButtons, TheIniFileGivesKeysAndButtons) {
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromText("options.ini", kIni, static_cast<int32_t>(strlen(kIni))));
    IO_LoadVirtualButtons(&ini);
    EXPECT_STREQ(IO_VirtualButtonTexture(), "pad.png");
    struct Expected {
        int32_t key, mouseButton, left, right;
    };
    // Keys 65 and 37 come from A and VK_LEFT. The right edge is X + W, so button 0 gives 10 + 20 =
    // 30. Button 2 answers as mouse button 2, and button 3 ends with key, mouse button and both
    // edges at 0.
    const Expected expected[] = {{65, 0, 10, 30}, {37, 0, 40, 60}, {0, 2, 70, 90}, {0, 0, 0, 0}};
    for (int32_t i = 0; i < 4; ++i) {
        const VirtualButton* b = IO_VirtualButton(i);
        EXPECT_EQ(b->flags, kVirtualButtonActive) << i;
        EXPECT_EQ(b->key, expected[i].key) << i;
        EXPECT_EQ(b->mouseButton, expected[i].mouseButton) << i;
        EXPECT_EQ(b->left, expected[i].left) << i;
        EXPECT_EQ(b->right, expected[i].right) << i;
    }
    EXPECT_EQ(IO_VirtualButton(1)->u, 3);
    // Record 4 lies past NUM_BUTTONS=4, so it stays inactive.
    EXPECT_EQ(IO_VirtualButton(4)->flags, 0);

    // A press of three steps: pressed, then held twice, then released once
    // the pointer has gone; the mouse-button button answers as mouse button 2.
    struct StepCase {
        bool down;
        int32_t x;
        bool pressed, held, released, mousePressed;
    };
    // x = 15 falls in button 0's [10, 30), so A is pressed. x = 29 and the left edge 10 keep A
    // held. The first up step releases it and the second reports nothing. x = 75 lands in button
    // 2, pressing mouse button 2.
    const StepCase steps[] = {{true, 15, true, false, false, false},  {true, 29, false, true, false, false},
                              {true, 10, false, true, false, false},  {false, 0, false, false, true, false},
                              {false, 0, false, false, false, false}, {true, 75, false, false, false, true}};
    int n = 0;
    for (const StepCase& s : steps) {
        SCOPED_TRACE(n++);
        Step(s.down, s.x, 15);
        EXPECT_EQ(IO_KeyPressed('A'), s.pressed);
        EXPECT_EQ(IO_KeyHeld('A'), s.held);
        EXPECT_EQ(IO_KeyReleased('A'), s.released);
        EXPECT_EQ(IO_MousePressed(2, 0), s.mousePressed);
    }
    // x = 30 is button 0's right edge and lies outside it, so button 2's press ends and button 0
    // is not pressed again.
    Step(true, 30, 15);  // the right edge lies outside
    EXPECT_TRUE(IO_MouseReleased(2, 0));
    EXPECT_FALSE(IO_KeyPressed('A'));
    // After every button is cleared, a press inside button 0's old area reaches no key.
    IO_VirtualButtonClearAll();
    Step(true, 15, 15);
    EXPECT_FALSE(IO_KeyPressed('A')) << "cleared buttons press nothing";

    // Edges past the int range stay at its ends.
    constexpr char kFar[] = "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n"
                            "[IO_BUTTON_0]\nX=2147483647\nY=-2147483648\nW=10\nH=-10\nKEY=A\n";
    IniFile far;
    ASSERT_TRUE(far.OpenFromText("options.ini", kFar, static_cast<int32_t>(strlen(kFar))));
    IO_LoadVirtualButtons(&far);
    EXPECT_EQ(IO_VirtualButton(0)->left, 2147483647);
    EXPECT_EQ(IO_VirtualButton(0)->right, 2147483647);
    EXPECT_EQ(IO_VirtualButton(0)->bottom, -2147483647 - 1);
}

TEST_F(VirtualButtons, TheBuiltInsAddShowHideAndDeleteEveryKeyTheFirstToo) {
    qmtest::EnterBuiltins(InitKiboFunctions);
    // Handles start at 1 and name record handle - 1, so the first add returns 1 for record 0.
    EXPECT_EQ(qmtest::CallBuiltinReal("virtual_key_add", {0, 0, 10, 10, 'K'}), 1);
    EXPECT_EQ(qmtest::CallBuiltinReal("virtual_key_add", {0, 0, 10, 10, 'L'}), 2);
    // Deleting handle 1 frees record 0, and the next add takes that record again and returns 1.
    qmtest::CallBuiltin("virtual_key_delete", {1});
    EXPECT_EQ(IO_VirtualButton(0)->flags, 0) << "the first key is deleted like the others";
    EXPECT_EQ(qmtest::CallBuiltinReal("virtual_key_add", {50, 60, 10, 10, 'M'}), 1);
    // Show adds the visible flag and hide removes only that flag, leaving the button active.
    qmtest::CallBuiltin("virtual_key_show", {1});
    EXPECT_EQ(IO_VirtualButton(0)->flags, kVirtualButtonActive | kVirtualButtonVisible);
    qmtest::CallBuiltin("virtual_key_hide", {1});
    EXPECT_EQ(IO_VirtualButton(0)->flags, kVirtualButtonActive);
    // Handle 0 lies below the first handle, and kVirtualButtonCount + 1 lies past the last.
    for (int handle : {0, kVirtualButtonCount + 1}) {
        Error_Report_Reset();
        qmtest::CallBuiltin("virtual_key_show", {handle});
        EXPECT_TRUE(LastErrorIs("Illegal virtual key handle")) << handle;
    }
    // A string where a number is expected makes the add return 0 and report a type error.
    EXPECT_EQ(qmtest::CallBuiltinReal("virtual_key_add", {0, 0, 1, 1, "x"}), 0);
    EXPECT_TRUE(LastErrorIs("Illegal argument type"));

    // Keys past the 32nd are told apart as well as the first.
    for (int i = 3; i <= 40; ++i) qmtest::CallBuiltinReal("virtual_key_add", {i * 100, 0, 10, 10, 'Z'});
    qmtest::CallBuiltinReal("virtual_key_add", {5000, 0, 10, 10, 'Q'});
    Step(true, 5005, 5);
    EXPECT_TRUE(IO_KeyPressed('Q'));
    EXPECT_FALSE(IO_KeyPressed('Z'));
    // A hundred more adds fill the records that remain, so the next add finds none free and
    // returns 0.
    for (int i = 0; i < 100; ++i) qmtest::CallBuiltinReal("virtual_key_add", {0, 9000, 1, 1, 'Y'});
    EXPECT_EQ(qmtest::CallBuiltinReal("virtual_key_add", {0, 0, 1, 1, 'Y'}), 0) << "no record is free";
}

}  // namespace
