// An asynchronous dialog drawn in a real window: the runtime runs a game
// under Xvfb, the dialog stays open while the game goes on, and the game's
// own screenshot shows the panel over the room.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "support/bmp_files.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kRoomColour = 0x00FF00;   // script colour: pure green
constexpr uint32_t kCaptionBar = 0x2B579A;   // the panel's caption bar (RGB)
constexpr uint32_t kEditBox = 0xFFFFFF;

bool HaveXvfb() { return access("/usr/bin/xvfb-run", X_OK) == 0 && access("/usr/bin/Xvfb", X_OK) == 0; }

TEST(DialogWindow, AnOpenDialogIsDrawnOverTheRunningGame) {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    qmtest::TempDir dir;
    std::string game;
    qmtest::RunResult packed = qmtest::Pack(dir, R"({"name": "dialog_window",
      "objects": [{"name": "obj_main", "events": [
        {"type": "create", "code": "t = 0; get_string_async('Your name?', 'Bob');"},
        {"type": "step", "code": "t += 1; if (t == 6) { screen_save('shot.bmp'); show_debug_message('> steps went on'); game_end(); }"}]}],
      "rooms": [{"name": "r0", "width": 320, "height": 240, "speed": 60, "colour": )" +
                                                    std::to_string(kRoomColour) + R"(, "show_colour": true,
                 "instances": [{"object": "obj_main"}]}]})",
                                                &game);
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    qmtest::EnvironmentGuard environment;
    environment.Set("SDL_VIDEODRIVER", "x11");
    environment.Set("XDG_DATA_HOME", dir.Path().c_str());
    environment.Set("QM_DIALOG_ANSWERS", nullptr);
    qmtest::RunResult run = qmtest::Run(
        {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 640x480x24", qmtest::RuntimePath(), "-game", game});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), std::vector<std::string>{"steps went on"}) << run.output;

    qmtest::BmpImage shot = qmtest::ReadBmp(dir.File("dialog_window/shot.bmp"));
    ASSERT_EQ(shot.width, 320) << run.output;
    ASSERT_EQ(shot.height, 240);
    const int width = shot.width, height = shot.height;
    auto rgb = [&](int x, int y) { return shot.At(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(rgb(2, 2), 0x00FF00u) << "the room's colour around the panel";
    EXPECT_EQ(rgb(318, 238), 0x00FF00u);
    // The panel is centred: its caption bar crosses the middle column near
    // its top, and its edit box lies below the prompt.
    int top = -1;
    for (int y = 0; y < height && top < 0; ++y) {
        if (rgb(width / 2, y) == kCaptionBar) top = y;
    }
    ASSERT_GT(top, 0) << "no caption bar in the middle column";
    EXPECT_EQ(rgb(width - 20, top + 10), kCaptionBar);
    bool editBox = false;
    for (int y = top; y < height && !editBox; ++y) editBox = rgb(width - 24, y) == kEditBox;
    EXPECT_TRUE(editBox) << "no edit box at the panel's right";
}

}  // namespace
