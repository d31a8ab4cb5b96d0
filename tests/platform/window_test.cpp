/*
 * Tests the main window on SDL's offscreen driver. It checks a single OpenGL 3.3 core window of
 * the requested size, plus focus, system id, colour depth and display size without a real display.
 * It also checks message boxes that answer their default. The fixture starts video and requires
 * the offscreen driver. TearDown destroys the window before SdlVideo_Quit, including in tests that
 * created none.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/message_box.h"
#include "platform/sdl_video.h"
#include "platform/window.h"

namespace {

class PlatformWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char error[256];
        ASSERT_TRUE(SdlVideo_Init(error, sizeof error)) << error;
        ASSERT_TRUE(SdlVideo_IsOffscreen()) << "tests run on the offscreen driver";
    }
    void TearDown() override {
        PlatformWindow_Destroy();
        SdlVideo_Quit();
    }
};

TEST_F(PlatformWindowTest, TheMainWindowIsAnOpenGlWindowWithTheCoreProfile) {
    // The context attributes read back below must be 3.3 with the core profile.
    ASSERT_TRUE(PlatformWindow_Create(320, 200, WindowStyle::Fixed));
    SDL_Window* window = Window_GetSDLWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL, 0u);
    int major = 0, minor = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 3);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
    int width = 0, height = 0;
    // The client size must match the size requested at creation.
    PlatformWindow_GetClientSize(&width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    // A second create while the main window exists fails.
    EXPECT_FALSE(PlatformWindow_Create(10, 10, WindowStyle::Fixed)) << "only one main window";
}

TEST_F(PlatformWindowTest, AnOffscreenWindowCountsAsFocusedAndTheDepthAsThirtyTwoBits) {
    // Before any window exists the id is 0, and it stays 0 for an offscreen window.
    EXPECT_EQ(PlatformWindow_SystemId(), 0u) << "no window";
    ASSERT_TRUE(PlatformWindow_Create(64, 64, WindowStyle::Sizeable));
    EXPECT_EQ(PlatformWindow_SystemId(), 0u) << "an offscreen window has no X id";
    // An offscreen window counts as focused, and the colour depth reported is 32.
    EXPECT_TRUE(PlatformWindow_HasFocus());
    EXPECT_EQ(SdlVideo_GetColourDepth(), 32);
    int width = 0, height = 0;
    SdlVideo_GetDisplaySize(&width, &height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
}

// Without a display no box is shown and the default comes back. A YesNoCancel box given Ok, which
// it lacks, answers Yes.
TEST_F(PlatformWindowTest, MessageBoxesWithoutADisplayAnswerTheirDefault) {
    EXPECT_EQ(MessageBox_Show("t", "question", MessageBoxButtons::YesNo, MessageBoxAnswer::No,
                              MessageBoxIcon::Warning),
              MessageBoxAnswer::No);
    EXPECT_EQ(MessageBox_Show("t", "note", MessageBoxButtons::Ok, MessageBoxAnswer::Ok, MessageBoxIcon::Information),
              MessageBoxAnswer::Ok);
    // A default that is not one of the box's buttons falls back to the first.
    EXPECT_EQ(MessageBox_Show("t", "q", MessageBoxButtons::YesNoCancel, MessageBoxAnswer::Ok, MessageBoxIcon::Error),
              MessageBoxAnswer::Yes);
}

}  // namespace
