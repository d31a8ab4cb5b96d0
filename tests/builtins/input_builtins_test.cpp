// The keyboard, mouse and joystick built-ins, called through the function
// table by name: SDL events are put on the queue as a keyboard and mouse
// would, the message pump and the window procedure take them into the live
// state, one step is folded, and the built-ins read the step's state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "builtins/function_input.h"
#include "builtins/function_interaction.h"
#include "platform/joystick.h"
#include "platform/joystick_synthetic.h"
#include "platform/message_pump.h"
#include "platform/sdl_video.h"
#include "platform/synthetic_input.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "world/input_state.h"
#include "world/main_loop.h"
#include "world/main_window.h"

namespace {

// Virtual-key codes for the left arrow, up arrow, A and Num Lock. The SDL keys the tests send are
// read back under these codes.
constexpr int kVkLeft = 37;
constexpr int kVkUp = 38;
constexpr int kVkA = 65;
constexpr int kVkNumLock = 144;

// Enters the built-ins on the first call; how many InitInteractionFunctions entered.
int32_t EnterOnce() {
    // A function-local static runs EnterBuiltins once per process. Every later call, from a
    // fixture or from a plain TEST, returns the same count without entering the table again.
    static const int32_t entered = qmtest::EnterBuiltins(InitInteractionFunctions);
    return entered;
}

using Result = qmtest::BuiltinResult;

// Enters the built-ins before calling, so a test can call by name outside the InputBuiltins
// fixture. The whole result is kept for built-ins such as joystick_name that answer a string.
Result Call(const char* name, std::initializer_list<qmtest::BuiltinArg> list = {}) {
    EnterOnce();
    return qmtest::CallBuiltin(name, list);
}

// Like Call, but returns only the real part of the answer, which is what every numeric query here
// compares.
double Real(const char* name, std::initializer_list<qmtest::BuiltinArg> list = {}) {
    EnterOnce();
    return qmtest::CallBuiltinReal(name, list);
}

// One expected answer of a one-argument query.
struct Query {
    const char* name;
    double argument;
    double expected;
};

// Checks each query in order and labels a failure with the phase and the call, for example "left
// went down: keyboard_check(37)". One phase holds many checks of the same built-in, so the label
// tells them apart.
void ExpectQueries(const char* when, std::initializer_list<Query> queries) {
    for (const Query& q : queries) {
        EXPECT_EQ(Real(q.name, {q.argument}), q.expected) << when << ": " << q.name << "(" << q.argument << ")";
    }
}

// Queues one SDL key event. Callers assert the result, so a failed queue stops the test before any
// step is folded.
bool Key(SDL_Scancode scancode, SDL_Keycode sym, bool down) { return SyntheticInput_Key(scancode, sym, down); }

class InputBuiltins : public ::testing::Test {
protected:
    // Order matters here. The window procedure is set before the first pump so queued messages
    // reach Window_Proc, and IO_Init comes before the first IO_StartStep. g_RunFlag is set because
    // a quit event clears it, as the wait test shows.
    void SetUp() override {
        EnterOnce();
        char error[256];
        ASSERT_TRUE(SdlVideo_Init(error, sizeof error)) << error;
        Platform_SetWindowProcedure(Window_Proc);
        Platform_ProcessMessages();
        IO_Init();
        IO_StartStep();  // the first fold of the run seeds the live state
        g_RunFlag = true;
    }
    void TearDown() override {
        // Teardown runs in reverse: the virtual joystick is detached before the joystick layer
        // shuts down, and the window procedure is removed before SDL video quits.
        SyntheticJoystick_Detach();
        Joystick_Shutdown();
        g_RunFlag = false;
        IO_End();
        Platform_SetWindowProcedure(nullptr);
        SdlVideo_Quit();
    }
    // The pump, then the fold that starts a step.
    static void Step() {
        // Pumping first moves queued SDL events into the live state, and the fold then copies the
        // live state into the step's state. A fold without the pump would miss events queued since
        // the last one.
        Platform_ProcessMessages();
        IO_StartStep();
    }
};

TEST_F(InputBuiltins, EntersTheKeyboardMouseAndJoystickBuiltIns) {
    // 33 dialogs, 19 splash screens, 23 keyboard and mouse, 14 joystick, 13 high-score.
    EXPECT_EQ(EnterOnce(), 102);
    // Function_Find writes the found id into id, but only the found flag is checked, for one
    // joystick name and one mouse name from the table.
    int32_t id = kUnknownFunctionId;
    EXPECT_TRUE(Function_Find("joystick_vpos", &id));
    EXPECT_TRUE(Function_Find("device_mouse_dbclick_enable", &id));
}

TEST_F(InputBuiltins, PressAndReleaseLastOneStepHeldLastsWhileTheKeyIsDown) {
    // Code 0 means "no key" and code 1 means "any key". With nothing held, check(0) reads 1 and
    // check(1) reads 0, and pressed and released follow the same codes.
    ExpectQueries("nothing held", {{"keyboard_check", 0, 1}, {"keyboard_check", 1, 0},
                                   {"keyboard_check_pressed", 0, 1}, {"keyboard_check_released", 1, 0}});
    ASSERT_TRUE(Key(SDL_SCANCODE_LEFT, SDLK_LEFT, true));
    Step();
    ExpectQueries("left went down", {{"keyboard_check", kVkLeft, 1},        {"keyboard_check_pressed", kVkLeft, 1},
                                     {"keyboard_check_released", kVkLeft, 0}, {"keyboard_check", 0, 0},
                                     {"keyboard_check", 1, 1},              {"keyboard_check_pressed", 1, 1},
                                     {"keyboard_check_released", 0, 1},     {"keyboard_check", kVkUp, 0}});
    // A second fold with left still down keeps it held but ends its press. pressed(37) drops to 0,
    // while the any-key code still reads held.
    Step();
    ExpectQueries("left still down", {{"keyboard_check", kVkLeft, 1}, {"keyboard_check_pressed", kVkLeft, 0},
                                      {"keyboard_check_pressed", 0, 1}, {"keyboard_check", 1, 1}});
    ASSERT_TRUE(Key(SDL_SCANCODE_LEFT, SDLK_LEFT, false));
    Step();
    ExpectQueries("left came up", {{"keyboard_check", kVkLeft, 0},          {"keyboard_check_released", kVkLeft, 1},
                                   {"keyboard_check_released", 1, 1},       {"keyboard_check_released", 0, 0},
                                   {"keyboard_check", 0, 1}});
    // Released also lasts exactly one step. One fold after the key came up, released(37) is 0 and
    // the no-key code answers 1 for released again.
    Step();
    ExpectQueries("a step later", {{"keyboard_check_released", kVkLeft, 0}, {"keyboard_check_released", 0, 1}});
}

TEST_F(InputBuiltins, KeysOutsideTheTableAnswerZeroAndCodesRoundHalfToEven) {
    ASSERT_TRUE(Key(SDL_SCANCODE_LEFT, SDLK_LEFT, true));
    Step();
    // Codes below 0, from 256 up, huge values and NaN all answer 0. The one exception is
    // keyboard_get_map, which hands an out-of-range code back unchanged. A code of 36.6 rounds to
    // 37, the held left, and so answers 1.
    ExpectQueries("left held", {{"keyboard_check", -1, 0},           {"keyboard_check", 256, 0},
                                {"keyboard_check", 300, 0},          {"keyboard_check_pressed", -5, 0},
                                {"keyboard_check_released", 1e10, 0}, {"keyboard_check", NAN, 0},
                                {"keyboard_check", 36.5, 0} /* 36 */, {"keyboard_check", 37.5, 0} /* 38 */,
                                {"keyboard_check", 36.6, 1},          {"keyboard_check_direct", 300, 0},
                                {"keyboard_get_map", 300, 300}});
}

TEST_F(InputBuiltins, MouseButtonsInTheGamesOrderAndTheAnyAndNoneCodes) {
    // Mouse codes follow the keyboard pattern, with -1 for any button and 0 for none. The presses
    // below show right read as 2 and middle as 3.
    ExpectQueries("no button", {{"mouse_check_button", -1, 0}, {"mouse_check_button", 0, 1},
                                {"mouse_check_button_pressed", 0, 1}, {"mouse_check_button_released", -1, 0}});
    ASSERT_TRUE(SyntheticInput_MouseButton(SDL_BUTTON_MIDDLE, true, 5, 5));
    Step();
    ExpectQueries("middle only", {{"mouse_check_button", -1, 1},        {"mouse_check_button", 0, 0},
                                  {"mouse_check_button", 3, 1},         {"mouse_check_button", 2, 0},
                                  {"mouse_check_button", 1, 0},         {"mouse_check_button", 4, 0},
                                  {"mouse_check_button_pressed", 3, 1}, {"mouse_check_button_pressed", -1, 1}});
    ASSERT_TRUE(SyntheticInput_MouseButton(SDL_BUTTON_RIGHT, true, 5, 5));
    // Right goes down and middle comes up before one fold, so both edges land in the same step:
    // pressed for 2 and released for 3.
    ASSERT_TRUE(SyntheticInput_MouseButton(SDL_BUTTON_MIDDLE, false, 5, 5));
    Step();
    ExpectQueries("right down, middle up",
                  {{"mouse_check_button", 2, 1}, {"mouse_check_button", 3, 0},
                   {"mouse_check_button_pressed", 2, 1}, {"mouse_check_button_pressed", 3, 0},
                   {"mouse_check_button_released", 3, 1}, {"mouse_check_button_released", 2, 0}});
    // One fold later both edges are gone but right is still held. Any-pressed reads 0 and the
    // no-button code answers 1 for released.
    Step();
    ExpectQueries("a step later", {{"mouse_check_button", 2, 1}, {"mouse_check_button_pressed", -1, 0},
                                   {"mouse_check_button_released", 0, 1}});
}

TEST_F(InputBuiltins, TheWheelTurnsForOneStep) {
    // Only the direction of a step's turn counts, not its size: a turn of -2 reads as
    // mouse_wheel_down 1. A step with no turn reads 0 both ways.
    ASSERT_TRUE(SyntheticInput_Wheel(1));
    Step();
    EXPECT_EQ(Real("mouse_wheel_up"), 1);
    EXPECT_EQ(Real("mouse_wheel_down"), 0);
    ASSERT_TRUE(SyntheticInput_Wheel(-2));
    Step();
    EXPECT_EQ(Real("mouse_wheel_up"), 0);
    EXPECT_EQ(Real("mouse_wheel_down"), 1);
    Step();
    EXPECT_EQ(Real("mouse_wheel_down"), 0);
}

TEST_F(InputBuiltins, DirectKeysSeeTheMomentBeforeTheStepDoes) {
    // keyboard_check_direct pumps for itself, so it sees A and the left button without a Step,
    // while keyboard_check still reads the last fold. After the fold, the released A reads 0
    // directly too.
    ASSERT_TRUE(Key(SDL_SCANCODE_A, SDLK_a, true));
    ASSERT_TRUE(SyntheticInput_MouseButton(SDL_BUTTON_LEFT, true, 1, 1));
    EXPECT_EQ(Real("keyboard_check_direct", {kVkA}), 1) << "pumped by the query itself";
    EXPECT_EQ(Real("keyboard_check_direct", {1}), 1) << "key code 1 is the left mouse button";
    EXPECT_EQ(Real("keyboard_check_direct", {2}), 0);
    EXPECT_EQ(Real("keyboard_check", {kVkA}), 0) << "not folded yet";
    ASSERT_TRUE(Key(SDL_SCANCODE_A, SDLK_a, false));
    EXPECT_EQ(Real("keyboard_check_direct", {kVkA}), 1) << "tapped since the last fold";
    Step();
    EXPECT_EQ(Real("keyboard_check_direct", {kVkA}), 0);
}

TEST_F(InputBuiltins, SimulatedKeysReachTheGameLikeRealOnes) {
    // A simulated press is seen by the direct query at once. After the next fold it shows as a
    // press and a hold of A, the same as a real key.
    Call("keyboard_key_press", {kVkA});
    EXPECT_EQ(Real("keyboard_check_direct", {kVkA}), 1);
    Step();
    ExpectQueries("pressed", {{"keyboard_check_pressed", kVkA, 1}, {"keyboard_check", kVkA, 1}});
    // The release and the press of 321 share one fold. 321 is A's code plus 256, so the step must
    // show A released and not pressed again.
    Call("keyboard_key_release", {kVkA});
    Call("keyboard_key_press", {kVkA + 256});  // not a key: must not press A
    Step();
    ExpectQueries("released", {{"keyboard_check_released", kVkA, 1}, {"keyboard_check", kVkA, 0},
                               {"keyboard_check_pressed", kVkA, 0}});
}

TEST_F(InputBuiltins, NumLockChangesOnlyWhenItDiffersAndPressesTheKey) {
    // The test reads the host's current Num Lock and asks for the opposite. By the expectations,
    // 0.4 is taken as off and 0.5 as on.
    bool was = Real("keyboard_get_numlock") != 0;
    Call("keyboard_set_numlock", {was ? 0.4 : 0.5});
    EXPECT_EQ(Real("keyboard_get_numlock"), was ? 0 : 1);
    Step();
    // Changing the lock yields both a press and a release of code 144 in the next step.
    ExpectQueries("toggled", {{"keyboard_check_pressed", kVkNumLock, 1}, {"keyboard_check_released", kVkNumLock, 1}});
    Call("keyboard_set_numlock", {was ? 0.0 : 1.0});  // already so: no key
    Step();
    ExpectQueries("unchanged", {{"keyboard_check_pressed", kVkNumLock, 0}});
    // Sets the lock back to the state read at the start.
    Call("keyboard_set_numlock", {was ? 1.0 : 0.0});
    EXPECT_EQ(Real("keyboard_get_numlock"), was ? 1 : 0);
}

TEST_F(InputBuiltins, TheKeyMapRedirectsKeysUntilUnset) {
    // After mapping, get_map answers left's code for A, and a real A press reads as left, not as
    // A.
    Call("keyboard_set_map", {kVkA, kVkLeft});
    EXPECT_EQ(Real("keyboard_get_map", {kVkA}), kVkLeft);
    ASSERT_TRUE(Key(SDL_SCANCODE_A, SDLK_a, true));
    Step();
    ExpectQueries("A mapped to left", {{"keyboard_check", kVkLeft, 1}, {"keyboard_check", kVkA, 0}});
    // keyboard_unset_map takes no argument and gives A its own code back as its mapping.
    Call("keyboard_unset_map");
    EXPECT_EQ(Real("keyboard_get_map", {kVkA}), kVkA);
}

TEST_F(InputBuiltins, ClearsForgetKeysButtonsAndInputStillOnItsWay) {
    ASSERT_TRUE(Key(SDL_SCANCODE_LEFT, SDLK_LEFT, true));
    ASSERT_TRUE(SyntheticInput_MouseButton(SDL_BUTTON_LEFT, true, 1, 1));
    Step();
    // Clearing acts on the folded state at once, before any Step: held and pressed both read 0 for
    // the cleared key and button.
    Call("keyboard_clear", {kVkLeft});
    Call("mouse_clear", {1});
    ExpectQueries("cleared now", {{"keyboard_check", kVkLeft, 0}, {"keyboard_check_pressed", kVkLeft, 0},
                                  {"mouse_check_button", 1, 0}, {"mouse_check_button_pressed", 1, 0}});
    // The next fold does not bring them back, even though the key and button were never released.
    Step();
    ExpectQueries("and next step", {{"keyboard_check", kVkLeft, 0}, {"mouse_check_button", 1, 0}});
    // Input queued before io_clear is pumped first, then cleared with the rest.
    ASSERT_TRUE(Key(SDL_SCANCODE_UP, SDLK_UP, true));
    // Text queued with the key is dropped as well. After io_clear and a fold, the keyboard string
    // is empty and the any-key press reads 0.
    ASSERT_TRUE(SyntheticInput_Text("hi"));
    Call("io_clear");
    Step();
    ExpectQueries("after io_clear", {{"keyboard_check", kVkUp, 0}, {"keyboard_check_pressed", 1, 0}});
    EXPECT_STREQ(IO_KeyboardString(), "");
}

TEST_F(InputBuiltins, WaitsEndAtTheNextKeyOrButtonAndWhenTheGameCloses) {
    ASSERT_TRUE(Key(SDL_SCANCODE_A, SDLK_a, true));
    EXPECT_EQ(Real("keyboard_wait"), 0);
    EXPECT_EQ(IO_LastKey(), kVkA) << "keyboard_lastkey holds the key at once";
    // mouse_wait ends on the queued right button, which is recorded as button 2.
    ASSERT_TRUE(SyntheticInput_MouseButton(SDL_BUTTON_RIGHT, true, 1, 1));
    Call("mouse_wait");
    EXPECT_EQ(IO_MouseLastButton(0), 2);
    // A quit event ends a wait with no key: the run flag is cleared and the last key reset to 0.
    ASSERT_TRUE(SyntheticInput_Quit());
    Call("keyboard_wait");
    EXPECT_FALSE(g_RunFlag);
    EXPECT_EQ(IO_LastKey(), 0);
}

TEST_F(InputBuiltins, NoJoystickAnswersTheMissingValues) {
    // Ids 1 and 2, and also 0, get the same answers when nothing is attached. The name is an empty
    // string but is still of string kind.
    for (double id : {1.0, 2.0, 0.0}) {
        ExpectQueries("no joystick", {{"joystick_exists", id, 0},    {"joystick_axes", id, 0},
                                      {"joystick_buttons", id, 0},   {"joystick_has_pov", id, 0},
                                      {"joystick_direction", id, 101}, {"joystick_xpos", id, 0},
                                      {"joystick_ypos", id, 0},      {"joystick_zpos", id, 0},
                                      {"joystick_rpos", id, 0},      {"joystick_upos", id, 0},
                                      {"joystick_vpos", id, 0},      {"joystick_pov", id, -1}});
        EXPECT_EQ(Real("joystick_check_button", {id, 1}), 0);
        Result name = Call("joystick_name", {id});
        EXPECT_EQ(name.kind, VALUE_STRING);
        EXPECT_EQ(name.text, "");
    }
}

TEST(JoystickArithmetic, DirectionKeysAxisScaleAndPointOfView) {
    struct DirectionCase {
        int32_t x, y, key;
    };
    // Each case pairs an x, y position with the key code expected for it. The cases (20000, 44000)
    // and (19999, 44001) sit on either side of a boundary, giving 101 and 97.
    for (DirectionCase c : std::initializer_list<DirectionCase>{
             {10000, 10000, 103}, {50000, 50000, 99}, {32768, 32768, 101}, {0, 32768, 100},
             {65535, 32768, 102}, {32768, 0, 104},    {20000, 44000, 101}, {19999, 44001, 97}}) {
        EXPECT_EQ(Joystick_DirectionKey(c.x, c.y), c.key) << c.x << ", " << c.y;
    }
    // Axis units are the raw value over 32767 minus 1. So 0 gives -1, 32767 gives 0, and 65535
    // gives 65535/32767 - 1, just over 1.
    EXPECT_EQ(Joystick_AxisUnit(0), -1.0);
    EXPECT_EQ(Joystick_AxisUnit(32767), 0.0);
    EXPECT_DOUBLE_EQ(Joystick_AxisUnit(65535), 65535.0 / 32767.0 - 1.0);
    // Points of view are hundredths of a degree: 9000 is 90 and 36000 is 360. Both 36001 and
    // kJoystickPovCentred answer -1.
    EXPECT_EQ(Joystick_PovDegrees(9000), 90.0);
    EXPECT_EQ(Joystick_PovDegrees(36000), 360.0);
    EXPECT_EQ(Joystick_PovDegrees(36001), -1.0);
    EXPECT_EQ(Joystick_PovDegrees(kJoystickPovCentred), -1.0);
}

TEST_F(InputBuiltins, AnAttachedJoystickIsReadThroughSdl) {
    // Attaches six axes, twelve buttons and one hat. Where SDL cannot make a virtual joystick, the
    // test is skipped rather than failed.
    if (!SyntheticJoystick_Attach(6, 12, 1)) GTEST_SKIP() << "SDL offers no virtual joystick here";
    // SDL axis values are signed: -32768 reads as xpos -1 and 32767 as ypos 1.
    ASSERT_TRUE(SyntheticJoystick_SetAxis(0, -32768));
    ASSERT_TRUE(SyntheticJoystick_SetAxis(1, 32767));
    // SDL button 2 is set. The built-in numbers buttons from 1, so it is read as button 3 below.
    // Button 0 and any number past the twelve answer 0.
    ASSERT_TRUE(SyntheticJoystick_SetButton(2, true));
    ASSERT_TRUE(SyntheticJoystick_SetHat(0, kSyntheticHatRight));
    ExpectQueries("joystick 1", {{"joystick_exists", 1, 1},     {"joystick_exists", 2, 0},
                                 {"joystick_axes", 1, 6},       {"joystick_buttons", 1, 12},
                                 {"joystick_has_pov", 1, 1},    {"joystick_direction", 1, 97},
                                 {"joystick_xpos", 1, -1},      {"joystick_zpos", 1, 0} /* at rest */,
                                 {"joystick_pov", 1, 90}});
    EXPECT_EQ(Real("joystick_ypos", {1}), 1.0) << "the far end reads 1 exactly";
    EXPECT_EQ(Real("joystick_check_button", {1, 3}), 1);
    EXPECT_EQ(Real("joystick_check_button", {1, 2}), 0);
    EXPECT_EQ(Real("joystick_check_button", {1, 0}), 0);
    EXPECT_EQ(Real("joystick_check_button", {1, 33}), 0);
    EXPECT_NE(Call("joystick_name", {1}).text, "");
    // Centring the hat turns the point of view back to -1. After detaching, id 1 no longer exists.
    ASSERT_TRUE(SyntheticJoystick_SetHat(0, kSyntheticHatCentred));
    EXPECT_EQ(Real("joystick_pov", {1}), -1);
    SyntheticJoystick_Detach();
    EXPECT_EQ(Real("joystick_exists", {1}), 0) << "unplugged";
}

}  // namespace
