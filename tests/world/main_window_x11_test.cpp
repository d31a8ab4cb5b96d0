// The main window on a real X server: the window built-ins size and place
// it, full screen is left while a file chooser is open and taken up again
// after, and window_handle answers the window's X id.  Runs under xvfb-run
// (the MainWindowOnXvfb test, a 1280 x 1024 screen without a window
// manager); without a display it skips.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

// Last: Xlib's macros (None, Status, ...) clash with names above.
#include "support/x11_windows.h"

namespace {

constexpr const char* kCaption = "xwin";
// Polls of the server before giving up (the game ends itself long after).
constexpr int kPolls = 600;
constexpr useconds_t kPollPause = 100000;

struct Placement {
    Window id = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

Placement Measure(Display* display, Window window) {
    Placement placement;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return placement;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &placement.x, &placement.y, &child);
    placement.id = window;
    placement.width = attributes.width;
    placement.height = attributes.height;
    return placement;
}

// Each change is seen two steps after it is asked for (the display reset
// comes with the next frame).  The game then waits for the test's flag.
const char* kSteps =
    "n += 1;"
    "if (n == 2) { show_debug_message('> handle ' + string(window_handle())); p('start'); }"
    "if (n == 3) window_set_size(400, 300);           if (n == 5) p('size');"
    "if (n == 6) window_set_position(50, 60);         if (n == 8) p('position');"
    "if (n == 9) window_set_size(500, 400);           if (n == 11) p('size where placed');"
    "if (n == 12) window_set_fullscreen(1);           if (n == 14) p('full screen');"
    "if (n == 15) { get_open_filename('All|*.*', ''); p('chooser open'); }"
    "if (n == 17) p('after the chooser');"
    "if (n == 18) window_set_fullscreen(0);           if (n == 20) p('windowed');"
    "if (n == 21) window_set_size(5000, 5000);        if (n == 23) p('cut to the screen');"
    "if (n == 24) window_set_rectangle(100, 110, 200, 150); if (n == 26) p('rectangle');"
    "if (n == 27) window_center();                    if (n == 29) p('centred');"
    "if (n > 29 && (file_exists('stop.flag') || n > 1800)) game_end();";

TEST(MainWindowOnX, WindowBuiltInsSizeAndPlaceTheWindowAndAChooserLeavesFullScreen) {
    if (std::getenv("DISPLAY") == nullptr || std::getenv("QM_WANT_DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display (xvfb-run)";
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) GTEST_SKIP() << "no X display";
    // Windows come and go while the tree is walked: an error about one that
    // went is no failure of ours.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    qmtest::TempDir data, bin, dir;
    qmtest::EnvironmentGuard env;
    env.Set("XDG_DATA_HOME", data.Path().c_str());
    env.Set("SDL_VIDEODRIVER", "x11");
    // The file chooser answers at once.
    qmtest::WriteFile(bin.File("zenity"), "#!/bin/sh\necho /x/picked.win\n");
    chmod(bin.File("zenity").c_str(), 0755);
    env.Set("PATH", bin.Path().c_str());
    const std::string game = std::string(R"({"name": "xwin", "window": {"width": 320, "height": 240, "flags": 0},
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + argument0 + ' ' + string(window_get_x()) + ',' + string(window_get_y()) + ' ' + string(window_get_width()) + 'x' + string(window_get_height()));"}],
      "objects": [{"name": "o", "events": [{"type": "create", "code": "n = 0;"},
        {"type": "step", "code": ")") + qmtest::JsonEscape(kSteps) + R"("}]}],
      "rooms": [{"name": "r0", "width": 320, "height": 240, "speed": 60, "instances": [{"object": "o"}]}]})";
    std::string gamePath;
    ASSERT_EQ(qmtest::Pack(dir, game, &gamePath).exitCode, 0);
    qmtest::RunResult run;
    std::thread runner([&] { run = qmtest::Run({qmtest::RuntimePath(), "-game", gamePath}); });
    // The window as the server has it once the game has centred it.
    Placement last;
    for (int i = 0; i < kPolls; ++i) {
        Window window = qmtest::FindNamedWindow(display, DefaultRootWindow(display), kCaption);
        if (window != 0) last = Measure(display, window);
        if (last.width == 200 && last.x == 540) break;
        usleep(kPollPause);
    }
    qmtest::WriteFile(dir.File("stop.flag"), "");
    runner.join();
    XCloseDisplay(display);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> lines = qmtest::GameLines(run.output);
    ASSERT_FALSE(lines.empty()) << run.output;
    EXPECT_EQ(lines[0], "handle " + std::to_string(last.id)) << "the window's X id";
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"start 480,392 320x240", "size 440,362 400x300", "position 50,60 400x300",
                                        "size where placed 50,60 500x400", "full screen 0,0 1280x1024",
                                        "chooser open 390,312 500x400", "after the chooser 0,0 1280x1024",
                                        "windowed 390,312 500x400", "cut to the screen 0,0 1280x1024",
                                        "rectangle 100,110 200x150", "centred 540,437 200x150"}));
    EXPECT_EQ(last.x, 540);
    EXPECT_EQ(last.y, 437);
    EXPECT_EQ(last.width, 200);
    EXPECT_EQ(last.height, 150);
}

}  // namespace
