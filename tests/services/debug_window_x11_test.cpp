// The debug window on a real X server: a game runs in debug mode, and a
// capture of the screen shows the "Quillmark Debugger" window with the
// debugger drawn in it.  Runs under xvfb-run (the DebugWindowOnXvfb test);
// without a display it skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "support/test_support.h"

// Last: Xlib's macros (None, Status, ...) clash with names above.
#include "support/x11_windows.h"

#include <X11/Xutil.h>

namespace {

constexpr const char* kTitle = "Quillmark Debugger";
// Polls of the screen before giving up (the game ends itself long after).
constexpr int kPolls = 600;
constexpr useconds_t kPollPause = 100000;

struct Capture {
    int width = 0, height = 0;
    size_t colours = 0;
    size_t accent = 0;  // pixels of the debugger's blue buttons and headers
};

Capture Grab(Display* display, Window window) {
    Capture capture;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return capture;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return capture;
    capture.width = attributes.width;
    capture.height = attributes.height;
    std::set<unsigned long> seen;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            seen.insert(p);
            int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF);
            int b = static_cast<int>(p & 0xFF);
            if (b > r + 40 && b > g + 10) ++capture.accent;
        }
    }
    capture.colours = seen.size();
    XDestroyImage(image);
    return capture;
}

TEST(DebugWindowOnX, TheDebuggerWindowIsShownAndDrawn) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || std::getenv("QM_WANT_DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (xvfb-run)";
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) GTEST_SKIP() << "no X display";
    // Windows come and go while the tree is walked (the runtime makes and
    // drops its own): an error about one that went is no failure of ours,
    // where Xlib's default handler would end the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    qmtest::TempDir data;
    qmtest::EnvironmentGuard env;
    env.Set("XDG_DATA_HOME", data.Path().c_str());
    env.Set("SDL_VIDEODRIVER", "x11");
    // The game runs until the test leaves a file beside it (or for a minute).
    const std::string game = R"({"name": "xdebug", "objects": [{"name": "o", "events": [
        {"type": "create", "code": "n = 0;"},
        {"type": "step", "code": "n += 1; if (file_exists(\"stop.flag\") || n > 1800) game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 30, "instances": [{"object": "o"}]}]})";
    qmtest::TempDir dir;
    std::string gamePath;
    ASSERT_EQ(qmtest::Pack(dir, game, &gamePath).exitCode, 0);
    qmtest::RunResult run;
    std::thread runner([&] { run = qmtest::Run({qmtest::RuntimePath(), "-game", gamePath, "-debug"}); });
    Capture best;
    for (int i = 0; i < kPolls; ++i) {
        Window window = qmtest::FindNamedWindow(display, DefaultRootWindow(display), kTitle);
        if (window != 0) {
            best = Grab(display, window);
            if (best.colours >= 4 && best.accent > 100) break;
        }
        usleep(kPollPause);
    }
    qmtest::WriteFile(dir.File("stop.flag"), "");
    runner.join();
    XCloseDisplay(display);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GT(best.width, 200) << "the window was not found";
    EXPECT_GE(best.colours, 4u) << "the window shows nothing drawn";
    EXPECT_GT(best.accent, 100u) << "no buttons or headers of the debugger";
    EXPECT_TRUE(qmtest::ReadBytes(data.Path() + "/xdebug/Debug.ini").size() > 0);
}

}  // namespace
