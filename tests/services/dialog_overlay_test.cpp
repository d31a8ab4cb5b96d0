// The in-window dialog takes the player's input: SDL events put on the
// queue as a keyboard and mouse would reach the open dialog instead of the
// game, and its answer is delivered as the dialog event's map.
#include "services/dialog_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ds_map.h"
#include "foundation/ds_table.h"
#include "platform/message_pump.h"
#include "platform/sdl_video.h"
#include "platform/synthetic_input.h"
#include "services/dialog_panel.h"
#include "services/dialogs.h"
#include "world/step.h"

namespace {

// The screen size given to DialogOverlay_SetAvailableForTest; the click test repeats the overlay's
// centring from these numbers to find where a panel-relative button lands on screen.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// A function-local static lets GameProcedure, a plain function with no captures, record into it;
// SetUp clears it so each test counts only its own messages.
std::vector<WindowMessageKind>& GameMessages() {
    static std::vector<WindowMessageKind> messages;
    return messages;
}
// Installed as the window procedure in SetUp; it keeps only each message's kind, which is all
// Count needs to tell what the open dialog swallowed and what reached the game.
void GameProcedure(const WindowMessage& message) { GameMessages().push_back(message.kind); }

// Holds each delivered answer as one "result|username|password|status" line, appended by Record
// through the delivery observer.
std::vector<std::string>& Delivered() {
    static std::vector<std::string> delivered;
    return delivered;
}
std::string Text(int32_t map, const char* key) {
    ScriptValue k = ScriptValue_Zero();
    ScriptValue_SetString(&k, key);
    ScriptValue* value = DsMaps().Find(map)->Find(&k);
    ScriptValue_Free(&k);
    if (value == nullptr) return "<none>";
    return value->kind == VALUE_STRING ? ScriptValue_Text(value) : std::to_string(static_cast<int>(value->real));
}
void Record(int32_t map) {
    Delivered().push_back(Text(map, "result") + "|" + Text(map, "username") + "|" + Text(map, "password") + "|" +
                          Text(map, "status"));
}

class DialogOverlay : public testing::Test {
protected:
    void SetUp() override {
        char error[256];
        // Video must be up before the window procedure and message pump are used; on failure the
        // error buffer's text becomes the assertion message.
        ASSERT_TRUE(SdlVideo_Init(error, sizeof error)) << error;
        Platform_SetWindowProcedure(GameProcedure);
        // Dispatches whatever the window queued at start-up, and the clear just after drops what
        // GameProcedure recorded from it, so every count starts at zero.
        Platform_ProcessMessages();
        GameMessages().clear();
        Delivered().clear();
        // No dialog, answer or observer left by an earlier test survives into this one.
        Dialog_Reset();
        Dialog_SetScriptedAnswers("");
        Dialog_SetDeliveryObserver(Record);
        DialogOverlay_SetAvailableForTest(kScreenWidth, kScreenHeight);
    }
    // Undoes SetUp in reverse, taking the overlay, observer and procedure away before video shuts
    // down.
    void TearDown() override {
        DialogOverlay_SetAvailableForTest(0, 0);
        Dialog_SetDeliveryObserver(nullptr);
        Dialog_Reset();
        Platform_SetWindowProcedure(nullptr);
        SdlVideo_Quit();
    }
    // A press then a release; the test checks that the dialog keeps the KeyDown while the KeyUp
    // still reaches the game.
    static void Press(SDL_Scancode scancode, SDL_Keycode key) {
        SyntheticInput_Key(scancode, key, true);
        SyntheticInput_Key(scancode, key, false);
    }
    static void Click(int x, int y) {
        SyntheticInput_MouseButton(SDL_BUTTON_LEFT, true, x, y);
        SyntheticInput_MouseButton(SDL_BUTTON_LEFT, false, x, y);
    }
    // Counts how many messages of one kind the game has received since SetUp.
    static int Count(WindowMessageKind kind) {
        int count = 0;
        for (WindowMessageKind seen : GameMessages()) count += seen == kind ? 1 : 0;
        return count;
    }
};

TEST_F(DialogOverlay, TypedTextAndEnterAnswerTheDialogNotTheGame) {
    // Typing appends to the default "Bob"; the one Backspace removes the whole character typed
    // after "by ", both of its units, so Enter answers "Bobby " with status 1.
    Dialog_GetStringAsync("Game", "Name?", "Bob");
    SyntheticInput_Text("by ");
    SyntheticInput_Text("\xF0\x9F\x98\x80");  // outside the 16-bit range: two UTF-16 units
    Press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    Press(SDL_SCANCODE_RETURN, SDLK_RETURN);
    // The synthetic events are only dispatched here, after all are queued; while the dialog is
    // open it takes the key presses and typed text.
    Platform_ProcessMessages();
    EXPECT_EQ(Count(WindowMessageKind::KeyDown), 0);
    EXPECT_EQ(Count(WindowMessageKind::Char), 0);
    EXPECT_EQ(Count(WindowMessageKind::KeyUp), 2) << "releases reach the game";
    // The answer becomes a map only when the asynchronous stage runs, so Delivered stays empty
    // until this call.
    HandleAsyncEvents();
    EXPECT_EQ(Delivered(), std::vector<std::string>{"Bobby |<none>|<none>|1"});

    // Enter closed the dialog, so typed text is routed to the game again and arrives as one Char
    // message.
    SyntheticInput_Text("q");
    Platform_ProcessMessages();
    EXPECT_EQ(Count(WindowMessageKind::Char), 1) << "with no dialog open the game has the keys again";
}

TEST_F(DialogOverlay, ClicksOnTheDialogPressItsButtonsOthersReachTheGame) {
    DialogView view;
    view.kind = DialogKind::Login;
    view.caption = "Login";
    DialogPanel geometry(view, kScreenWidth);
    // The overlay centres the panel, so adding these offsets turns a panel rectangle into screen
    // coordinates; a 300-wide panel, for example, starts at x = (640 - 300) / 2 = 170.
    int left = (kScreenWidth - geometry.Width()) / 2, top = (kScreenHeight - geometry.Height()) / 2;
    Dialog_GetLoginAsync("me", "");
    // Tab moves focus from the username field to the password field, so "pw" is typed into the
    // password.
    Press(SDL_SCANCODE_TAB, SDLK_TAB);
    SyntheticInput_Text("pw");
    // Point (2, 2) lies outside the centred panel, so this press goes to the game and is the one
    // MouseDown counted below.
    Click(2, 2);
    DialogPanel::Rect ok = geometry.ButtonRect(0);
    // Five pixels in from button 0's corner lies inside OK, which answers the login with username
    // "me" and password "pw".
    Click(left + ok.x + 5, top + ok.y + 5);
    Platform_ProcessMessages();
    EXPECT_EQ(Count(WindowMessageKind::MouseDown), 1) << "the click beside the dialog";
    HandleAsyncEvents();
    EXPECT_EQ(Delivered(), std::vector<std::string>{"<none>|me|pw|1"});

    Dialog_GetStringAsync("Game", "Name?", "Bob");
    // Built with the same caption, prompt and default as the dialog just opened, so its size, and
    // so the place of button 1, matches the overlay's panel.
    DialogPanel input(DialogView{DialogKind::Input, false, 0, "Game", "Name?", "Bob", ""}, kScreenWidth);
    DialogPanel::Rect cancel = input.ButtonRect(1);
    // Button 1 cancels: the result is empty and the status is 0.
    Click((kScreenWidth - input.Width()) / 2 + cancel.x + 3, (kScreenHeight - input.Height()) / 2 + cancel.y + 3);
    Platform_ProcessMessages();
    HandleAsyncEvents();
    ASSERT_EQ(Delivered().size(), 2u);
    EXPECT_EQ(Delivered()[1], "|<none>|<none>|0");
}

}  // namespace
