/*
 * Feeds synthetic SDL input through Platform_ProcessMessages and checks the WindowMessage values
 * handed to the window procedure. The fixture starts video and drains start-up events before
 * installing Record. Pump clears the shared g_messages before each pass, so each test sees only
 * the messages of its own pass. TearDown removes the procedure before shutting video down.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/message_pump.h"
#include "platform/sdl_video.h"
#include "platform/synthetic_input.h"

namespace {

// Shared between Record and Pump at file level, since Record receives only the message.
std::vector<WindowMessage> g_messages;
void Record(const WindowMessage& message) { g_messages.push_back(message); }

class MessagePumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        char error[256];
        ASSERT_TRUE(SdlVideo_Init(error, sizeof error)) << error;
        // Processes events queued by initialisation before Record is installed, so none of them
        // count as test messages.
        Platform_ProcessMessages();
        g_messages.clear();
        Platform_SetWindowProcedure(Record);
    }
    void TearDown() override {
        Platform_SetWindowProcedure(nullptr);
        SdlVideo_Quit();
    }
    // Returns a copy of what one pass of the pump delivered.
    std::vector<WindowMessage> Pump() {
        g_messages.clear();
        Platform_ProcessMessages();
        return g_messages;
    }
};

// SDL's left, middle and right come out as buttons 1, 3 and 2, a release as MouseUp, with the
// position passed through unchanged.
TEST_F(MessagePumpTest, MouseButtonsAreNumberedLeftRightMiddle) {
    SyntheticInput_MouseButton(SDL_BUTTON_LEFT, true, 5, 6);
    SyntheticInput_MouseButton(SDL_BUTTON_MIDDLE, true, 5, 6);
    SyntheticInput_MouseButton(SDL_BUTTON_RIGHT, false, 5, 6);
    std::vector<WindowMessage> got = Pump();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, WindowMessageKind::MouseDown);
    EXPECT_EQ(got[0].button, 1);
    EXPECT_EQ(got[1].button, 3);
    EXPECT_EQ(got[2].kind, WindowMessageKind::MouseUp);
    EXPECT_EQ(got[2].button, 2);
    EXPECT_EQ(got[0].x, 5);
    EXPECT_EQ(got[0].y, 6);
}

// Three keys give four messages. Right Shift gives code 16 with extended set and the mask
// kModShift. Backspace down adds a Char of 8 after its KeyDown. Releasing A with left Alt gives
// KeyUp 'A' with kModAlt.
TEST_F(MessagePumpTest, KeysCarryTheirCodeSideAndModifiersAndBackspaceAlsoTypes) {
    SyntheticInput_Key(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, true, KMOD_RSHIFT);
    SyntheticInput_Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, true);
    SyntheticInput_Key(SDL_SCANCODE_A, SDLK_a, false, KMOD_LALT);
    std::vector<WindowMessage> got = Pump();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].kind, WindowMessageKind::KeyDown);
    EXPECT_EQ(got[0].key, 16);
    EXPECT_TRUE(got[0].extended);
    EXPECT_EQ(got[0].modifiers, static_cast<uint32_t>(kModShift));
    EXPECT_EQ(got[1].key, 8);
    EXPECT_EQ(got[2].kind, WindowMessageKind::Char);
    EXPECT_EQ(got[2].character, 8);
    EXPECT_EQ(got[3].kind, WindowMessageKind::KeyUp);
    EXPECT_EQ(got[3].key, 'A');
    EXPECT_EQ(got[3].modifiers, static_cast<uint32_t>(kModAlt));
}

// Each UTF-16 unit becomes one Char message; the four-byte sequence yields the pair 0xD83D 0xDE00.
// The stray continuation byte and the cut-off sequence yield nothing, so only z survives from the
// last string.
TEST_F(MessagePumpTest, TextBecomesUtf16UnitsAndMalformedBytesAreDropped) {
    SyntheticInput_Text("a\xC3\xA9\xE2\x82\xAC");  // a, e-acute, euro sign
    SyntheticInput_Text("\xF0\x9F\x98\x80");        // beyond 16 bits: a surrogate pair
    SyntheticInput_Text("\x80z\xE2\x82");           // stray continuation, z, cut sequence
    std::vector<WindowMessage> got = Pump();
    std::vector<uint16_t> units;
    for (const WindowMessage& m : got) {
        ASSERT_EQ(m.kind, WindowMessageKind::Char);
        units.push_back(m.character);
    }
    EXPECT_EQ(units, (std::vector<uint16_t>{'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, 'z'}));
}

// Wheel steps scale by 120: 2 gives 240 and -1 gives -120. Losing focus gives KillFocus then
// Deactivate. A pass stops at Quit, so the mouse move pushed after it arrives only on the next
// Pump.
TEST_F(MessagePumpTest, WheelFocusCloseAndQuit) {
    SyntheticInput_Wheel(2);
    SyntheticInput_Wheel(-1);
    SyntheticInput_Focus(false);
    SyntheticInput_Close();
    SyntheticInput_Quit();
    SyntheticInput_MouseMove(1, 1);  // after the quit: waits for the next pass
    std::vector<WindowMessage> got = Pump();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].delta, 240);
    EXPECT_EQ(got[1].delta, -120);
    EXPECT_EQ(got[2].kind, WindowMessageKind::KillFocus);
    EXPECT_EQ(got[3].kind, WindowMessageKind::Deactivate);
    EXPECT_EQ(got[4].kind, WindowMessageKind::Close);
    EXPECT_EQ(got[5].kind, WindowMessageKind::Quit);
    got = Pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, WindowMessageKind::MouseMove);
}

}  // namespace
