// The main window's part in the desktop's own windows: a message box or a
// file chooser opening over a full-screen game first takes the display out
// of full screen, and the next frame goes back (on a real device, offscreen).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "graphics/graphics_fixture.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "support/test_support.h"
#include "world/main_loop.h"
#include "world/main_window.h"

namespace {

class DesktopWindowTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        PlatformWindow_SetDesktopWindowHook(Window_LeaveFullScreenForDesktopWindow);
        // No chooser on the path: the file dialog runs none and answers so.
        m_env.Set("PATH", m_bin.Path().c_str());
    }
    void TearDown() override {
        PlatformWindow_SetDesktopWindowHook(nullptr);
        Graphics::SetFullScreen(false);
        g_DisplayResetRequest = false;
        GraphicsTest::TearDown();
    }
    void SetFullScreen(bool on) {
        Graphics::SetFullScreen(on);
        ASSERT_TRUE(GR_D3D_Reset());
        ASSERT_EQ(Graphics::IsFullScreen(), on);
        g_DisplayResetRequest = false;
    }
    qmtest::TempDir m_bin;
    qmtest::EnvironmentGuard m_env;
};

TEST_F(DesktopWindowTest, MessageBoxesAndChoosersLeaveFullScreenUntilTheNextFrame) {
    const struct {
        const char* name;
        std::function<void()> open;
    } windows[] = {
        {"message box",
         [] { MessageBox_Show("t", "shown", MessageBoxButtons::Ok, MessageBoxAnswer::Ok, MessageBoxIcon::Information); }},
        {"file chooser",
         [] {
             std::string path;
             EXPECT_EQ(FileDialog_Run(FileDialogMode::Open, "", "", "", "", &path), FileDialogResult::Unavailable);
         }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        SetFullScreen(true);
        ASSERT_TRUE(GR_D3D_Start_Frame());
        w.open();
        EXPECT_FALSE(Graphics::IsFullScreen()) << "the display left full screen before the window opened";
        EXPECT_TRUE(g_DisplayResetRequest) << "the next frame's display reset goes back";
        GR_D3D_Finish_Frame(false);
        // A windowed game is left as it is.
        SetFullScreen(false);
        w.open();
        EXPECT_FALSE(g_DisplayResetRequest);
    }
}

}  // namespace
