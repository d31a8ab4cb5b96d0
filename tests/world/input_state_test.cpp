/*
 * Tests the per-step input state: key, mouse, wheel and character events are recorded as they
 * arrive, and each IO_StartStep folds them into the state the queries read for that step. Presses
 * and releases show for exactly one step, while held follows the key or button. The first fixture
 * initialises the state before each test and ends it after. The second fixture also starts SDL
 * video and routes the message pump to Window_Proc, so synthetic SDL events pass through
 * Platform_ProcessMessages and the window procedure into the same state.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/message_pump.h"
#include "platform/sdl_video.h"
#include "platform/synthetic_input.h"
#include "world/input_state.h"
#include "world/main_loop.h"
#include "world/main_window.h"

namespace {

class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        IO_Init();
        IO_StartStep();  // the first fold of the run seeds the live state
    }
    void TearDown() override { IO_End(); }
};

// Two KeyDown calls before one fold still give a single press, and a later KeyDown while the key
// stays down presses nothing new.
TEST_F(InputStateTest, PressAndReleaseLastExactlyOneStepAndHeldFollowsTheKey) {
    IO_KeyDown('A');
    IO_KeyDown('A');  // auto-repeat
    IO_StartStep();
    EXPECT_TRUE(IO_KeyPressed('A'));
    EXPECT_TRUE(IO_KeyHeld('A'));
    EXPECT_EQ(IO_LastKey(), 'A');
    EXPECT_EQ(IO_CurrentKey(), 'A');
    IO_KeyDown('A');  // more repeats in the next step press nothing
    IO_StartStep();
    EXPECT_FALSE(IO_KeyPressed('A'));
    EXPECT_TRUE(IO_KeyHeld('A'));
    IO_KeyUp('A');
    IO_StartStep();
    EXPECT_TRUE(IO_KeyReleased('A'));
    EXPECT_FALSE(IO_KeyHeld('A'));
    EXPECT_EQ(IO_CurrentKey(), 0);
    IO_StartStep();
    EXPECT_FALSE(IO_KeyReleased('A'));
}

// Down and up both arrive before one fold, so that step reports the press and the release, but the
// key or button is already up and so is not held.
TEST_F(InputStateTest, AKeyTappedBetweenTwoStepsIsPressedAndReleasedButNotHeld) {
    IO_KeyDown('B');
    IO_KeyUp('B');
    IO_StartStep();
    EXPECT_TRUE(IO_KeyPressed('B'));
    EXPECT_TRUE(IO_KeyReleased('B'));
    EXPECT_FALSE(IO_KeyHeld('B'));
    IO_MouseDown(1);
    IO_MouseUp(1);
    IO_StartStep();
    EXPECT_TRUE(IO_MousePressed(1, 0));
    EXPECT_TRUE(IO_MouseReleased(1, 0));
    EXPECT_FALSE(IO_MouseHeld(1, 0));
}

// Code 300 lies outside the key table, so setting its map has no effect and reading its map
// returns the code itself; mapping Q to W makes a Q event land on W.
TEST_F(InputStateTest, KeysOutsideTheTableAndTheKeyMap) {
    EXPECT_FALSE(IO_KeyHeld(300));
    IO_SetKeyMap(300, 65);  // no effect
    EXPECT_EQ(IO_GetKeyMap(300), 300);
    IO_SetKeyMap('Q', 'W');
    IO_SetKeyMap('E', 400);  // maps out of range: ignored
    IO_KeyDown('Q');
    IO_KeyDown('E');
    IO_StartStep();
    EXPECT_TRUE(IO_KeyHeld('W'));
    EXPECT_FALSE(IO_KeyHeld('Q'));
    EXPECT_FALSE(IO_KeyHeld('E'));
    IO_UnsetKeyMap();
    EXPECT_EQ(IO_GetKeyMap('Q'), 'Q');
}

TEST_F(InputStateTest, TypedStringBackspaceAndTheCutAtTheLimit) {
    // Once the text is folded, the carriage return has added nothing and the backspace has removed
    // the two-byte letter whole, leaving "hi", while IO_LastChar reports the backspace.
    const uint16_t typed[] = {'h', 'i', 0x0416 /* Cyrillic Zhe, low byte 0x16 */, 13, 8};
    for (uint16_t c : typed) IO_Char(c);
    IO_StartStep();
    EXPECT_STREQ(IO_KeyboardString(), "hi");
    EXPECT_EQ(IO_LastChar(), 8);
    IO_Char(0x0416);
    IO_StartStep();
    EXPECT_STREQ(IO_KeyboardString(), "hi\xD0\x96") << "non-Latin letters are typed, not dropped";
    EXPECT_EQ(IO_LastChar(), 0x0416);

    // A null string empties the live text, and a backspace on empty text leaves it empty.
    IO_SetKeyboardString(nullptr);
    IO_Char(8);
    IO_StartStep();
    EXPECT_STREQ(IO_KeyboardString(), "");

    // The expected value shows what happens at the cut: once kInputLiveStringCut letters are
    // typed, only the newest letter survives, and '!' is appended after it.
    for (int i = 0; i < kInputLiveStringCut; ++i) IO_Char(static_cast<uint16_t>('a' + i % 26));
    IO_Char('!');
    IO_StartStep();
    std::string expected(1, static_cast<char>('a' + (kInputLiveStringCut - 1) % 26));
    EXPECT_EQ(std::string(IO_KeyboardString()), expected + "!");
}

TEST_F(InputStateTest, SettingKeyboardStringCarriesIntoTheLiveString) {
    // Text set directly becomes the live string, so the next typed character is appended to it,
    // with its UTF-8 bytes kept.
    IO_SetKeyboardString("ab\xC3\xA9");
    IO_Char('c');
    IO_StartStep();
    EXPECT_STREQ(IO_KeyboardString(), "ab\xC3\xA9" "c");
}

TEST_F(InputStateTest, MouseButtonsWheelAndClear) {
    IO_MouseDown(2);
    IO_WheelUp();
    IO_SetLiveMouse(40, 50);
    IO_StartStep();
    EXPECT_TRUE(IO_MousePressed(2, 0));
    EXPECT_TRUE(IO_MouseHeld(2, 0));
    // Index 0 is the only mouse here; button 4 was never pressed, and device index 5 reports no
    // button.
    EXPECT_EQ(IO_MouseButton(0), 2);
    EXPECT_EQ(IO_MouseLastButton(0), 2);
    EXPECT_TRUE(IO_WheelUpOf(0));
    EXPECT_EQ(IO_DeviceMouseX(0), 40);
    EXPECT_EQ(IO_DeviceMouseY(0), 50);
    EXPECT_FALSE(IO_MouseHeld(4, 0));
    EXPECT_EQ(IO_MouseButton(5), 0);
    // The wheel lasts one step like a press, while button 2 stays held because no MouseUp came.
    IO_StartStep();
    EXPECT_FALSE(IO_MousePressed(2, 0));
    EXPECT_FALSE(IO_WheelUpOf(0));
    EXPECT_TRUE(IO_MouseHeld(2, 0));

    // io_clear: a key or button still down is not held until pressed again.
    IO_KeyDown('K');
    IO_StartStep();
    // Clearing after the fold drops held state even though no KeyUp or MouseUp arrives, and the
    // next fold does not bring it back.
    IO_Clear();
    EXPECT_FALSE(IO_KeyHeld('K'));
    EXPECT_FALSE(IO_MouseHeld(2, 0));
    IO_StartStep();
    EXPECT_FALSE(IO_KeyHeld('K'));
    EXPECT_FALSE(IO_MouseHeld(2, 0));
}

// The whole path: SDL events through the pump and the window procedure
// into the step state.
class InputFromEventsTest : public InputStateTest {
protected:
    void SetUp() override {
        char error[256];
        ASSERT_TRUE(SdlVideo_Init(error, sizeof error)) << error;
        Platform_SetWindowProcedure(Window_Proc);
        // Messages are processed once before the input state is initialised and seeded.
        Platform_ProcessMessages();
        InputStateTest::SetUp();
    }
    void TearDown() override {
        InputStateTest::TearDown();
        Platform_SetWindowProcedure(nullptr);
        SdlVideo_Quit();
    }
    void Step() {
        // The pump runs before the fold so queued SDL events reach the window procedure first.
        Platform_ProcessMessages();
        IO_StartStep();
    }
};

TEST_F(InputFromEventsTest, KeysTextAndButtonsFromSdlEvents) {
    SyntheticInput_Key(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, true, KMOD_RSHIFT);
    SyntheticInput_Key(SDL_SCANCODE_LEFT, SDLK_LEFT, true);
    SyntheticInput_Text("Hi");
    SyntheticInput_MouseButton(SDL_BUTTON_MIDDLE, true, 7, 8);
    Step();
    // Right Shift is reported both as code 16 and as code 161, while code 160 stays up.
    EXPECT_TRUE(IO_KeyPressed(16));
    EXPECT_TRUE(IO_KeyPressed(161)) << "right Shift";
    EXPECT_FALSE(IO_KeyHeld(160));
    EXPECT_TRUE(IO_KeyHeld(37));
    EXPECT_EQ(IO_LastKey(), 37);
    EXPECT_STREQ(IO_KeyboardString(), "Hi");
    EXPECT_EQ(IO_LastChar(), 'i');
    // The middle button is pressed at position 7, 8.
    EXPECT_TRUE(IO_MousePressed(3, 0)) << "SDL's middle button is the game's button 3";
    SyntheticInput_Key(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false);
    SyntheticInput_MouseButton(SDL_BUTTON_MIDDLE, false, 7, 8);
    Step();
    EXPECT_TRUE(IO_KeyReleased(16));
    EXPECT_TRUE(IO_KeyReleased(161));
    EXPECT_FALSE(IO_KeyHeld(161));
    EXPECT_TRUE(IO_MouseReleased(3, 0));
    Step();
    EXPECT_FALSE(IO_KeyReleased(161));
    EXPECT_FALSE(IO_MouseReleased(3, 0));
}

TEST_F(InputFromEventsTest, AltF4EndsTheRunAndTheQuitMessageToo) {
    g_RunFlag = true;
    // Alt+F4 clears g_RunFlag, and the F4 key itself never reaches the step state.
    SyntheticInput_Key(SDL_SCANCODE_F4, SDLK_F4, true, KMOD_LALT);
    Step();
    EXPECT_FALSE(g_RunFlag);
    EXPECT_FALSE(IO_KeyHeld(115)) << "the hook swallows Alt+F4";
    g_RunFlag = true;
    SyntheticInput_Quit();
    Platform_ProcessMessages();
    // A quit message sent straight to the window procedure also clears g_RunFlag.
    Window_Proc(WindowMessage{WindowMessageKind::Quit, 0, false, false, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(g_RunFlag);
}

TEST_F(InputFromEventsTest, AnOffscreenWindowStaysActiveWhenItLosesTheFocus) {
    SyntheticInput_Focus(false);
    Step();
    EXPECT_TRUE(Window_IsActive()) << "headless runs must not freeze as if the player had switched away";
    SyntheticInput_Focus(true);
    Step();
    EXPECT_TRUE(Window_IsActive());
}

TEST_F(InputFromEventsTest, WindowsKeysDoNothingInFullScreenAndAltEnterSwitchesIt) {
    GR_Window_Set_Fullscreen(true);
    // In full screen the Windows key press is dropped.
    SyntheticInput_Key(SDL_SCANCODE_LGUI, SDLK_LGUI, true);
    Step();
    EXPECT_FALSE(IO_KeyHeld(91));
    // Alt+Enter leaves full screen and still records Enter as held.
    SyntheticInput_Key(SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_LALT);
    Step();
    EXPECT_FALSE(GR_Window_Get_Fullscreen()) << "Alt+Enter leaves full screen";
    EXPECT_TRUE(IO_KeyHeld(13));
    SyntheticInput_Key(SDL_SCANCODE_LGUI, SDLK_LGUI, true);
    Step();
    EXPECT_TRUE(IO_KeyHeld(91));
    // g_DisplayResetRequest is set back to false so later tests start with it cleared.
    g_DisplayResetRequest = false;
}

}  // namespace
