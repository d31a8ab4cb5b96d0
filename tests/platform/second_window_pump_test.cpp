// A second window of the program (the debug window) in the message pump:
// it takes its own events, and a focus moving to it does not deactivate
// the program.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/message_pump.h"
#include "platform/sdl_video.h"

namespace {

// Ids put into pushed events; TakeOwn claims only kOtherWindow.
constexpr Uint32 kGameWindow = 1;
constexpr Uint32 kOtherWindow = 7;

std::vector<WindowMessageKind> g_kinds;
int g_taken = 0;
void Record(const WindowMessage& message) { g_kinds.push_back(message.kind); }
// Second-window handler: claims window events and key presses addressed to kOtherWindow and counts
// them in g_taken. The tests expect a claimed event never to reach Record.
bool TakeOwn(const void* sdlEvent) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
    bool own = (event.type == SDL_WINDOWEVENT && event.window.windowID == kOtherWindow) ||
               (event.type == SDL_KEYDOWN && event.key.windowID == kOtherWindow);
    if (own) ++g_taken;
    return own;
}

// Queues a window event for the given id, to be read by the next Platform_ProcessMessages.
void PushWindowEvent(Uint32 window, Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window;
    event.window.event = what;
    SDL_PushEvent(&event);
}

class SecondWindowPump : public ::testing::Test {
protected:
    void SetUp() override {
        char error[256];
        ASSERT_TRUE(SdlVideo_Init(error, sizeof error)) << error;
        // Start-up events are processed before either handler is installed.
        Platform_ProcessMessages();
        Platform_SetWindowProcedure(Record);
        Platform_SetSecondWindowHandler(TakeOwn);
        g_kinds.clear();
        g_taken = 0;
    }
    void TearDown() override {
        Platform_SetSecondWindowHandler(nullptr);
        Platform_SetWindowProcedure(nullptr);
        SdlVideo_Quit();
    }
};

// The game losing focus and the other window then gaining it give KillFocus only; the gain is
// taken by the handler.
TEST_F(SecondWindowPump, FocusMovingToTheOtherWindowDoesNotDeactivate) {
    PushWindowEvent(kGameWindow, SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(kOtherWindow, SDL_WINDOWEVENT_FOCUS_GAINED);
    Platform_ProcessMessages();
    EXPECT_EQ(g_kinds, std::vector<WindowMessageKind>{WindowMessageKind::KillFocus});
    EXPECT_EQ(g_taken, 1);
    // Leaving for another program does.
    g_kinds.clear();
    // A focus loss with no gain in the other window adds Deactivate.
    PushWindowEvent(kGameWindow, SDL_WINDOWEVENT_FOCUS_LOST);
    Platform_ProcessMessages();
    EXPECT_EQ(g_kinds, (std::vector<WindowMessageKind>{WindowMessageKind::KillFocus, WindowMessageKind::Deactivate}));
}

// The other window's close and key press go only to the handler, while the game's own close still
// arrives as Close.
TEST_F(SecondWindowPump, TheOtherWindowsCloseAndKeysNeverReachTheGame) {
    PushWindowEvent(kOtherWindow, SDL_WINDOWEVENT_CLOSE);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = kOtherWindow;
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&key);
    PushWindowEvent(kGameWindow, SDL_WINDOWEVENT_CLOSE);
    Platform_ProcessMessages();
    EXPECT_EQ(g_kinds, std::vector<WindowMessageKind>{WindowMessageKind::Close});
    EXPECT_EQ(g_taken, 2);
}

}  // namespace
