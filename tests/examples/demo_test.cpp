// The bundled demo (examples/demo, packed into build/examples/demo.win by
// quillpack), played headless from start to end.
//
// How the test drives it: the runtime's own input playback.  The test writes
// an input plan in the recording format: it feeds key presses and releases
// into the input state exactly as the window procedure does (IO_KeyDown,
// IO_KeyUp) and folds one step at a time with recording on, so the file
// holds one step state per step.  The runtime then runs the demo with
// "-playback FILE" and its steps read those states instead of the keyboard.
// The keys therefore arrive on the same step numbers however fast or slow the
// machine is, and what the test checks (the rooms entered, the score, the
// lives) depends only on steps.  The plan ends by pressing Escape, on which
// the demo ends itself; the runtime's own run limit stops a demo that would
// not end.
//
// The demo reports what happens with show_debug_message: "room title",
// "room play", "room over", "score N", "lives N", "game over N",
// "screenshot saved".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/memory_manager.h"
#include "graphics/graphics.h"
#include "graphics/screen_save.h"
#include "support/bmp_files.h"
#include "support/test_support.h"
#include "world/input_recording.h"
#include "world/input_state.h"

namespace {

// Virtual key codes as the demo's key events name them.
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kF12 = 123;

// A plan of key presses counted in steps.
class InputPlan {
public:
    // Holds `key` from step `from` up to (not including) step `to`.
    InputPlan& Hold(int key, int from, int to) {
        m_changes[from].push_back({key, true});
        m_changes[to].push_back({key, false});
        m_length = std::max(m_length, to + 1);
        return *this;
    }
    // A press of two steps, long enough to be seen as pressed and held.
    InputPlan& Tap(int key, int at) { return Hold(key, at, at + 2); }

    // Writes one step state per step with the runtime's recorder.
    void Write(const std::string& file) const {
        IO_Init();
        IO_StartStep();  // seeds the live state, as the run's first fold does
        IO_OpenRecordFile(file.c_str(), true, false);
        ASSERT_TRUE(IO_IsRecording());
        for (int step = 0; step < m_length; ++step) {
            auto changes = m_changes.find(step);
            if (changes != m_changes.end()) {
                for (const auto& [key, down] : changes->second) down ? IO_KeyDown(key) : IO_KeyUp(key);
            }
            IO_StartStep();
        }
        IO_CloseRecordFile();
        IO_End();
    }

private:
    std::map<int, std::vector<std::pair<int, bool>>> m_changes;
    int m_length = 0;
};

std::string DemoPath() {
    const char* tools = getenv("QM_TOOLS_DIR");
    std::filesystem::path base = tools != nullptr ? std::filesystem::path(tools).parent_path() : ".";
    return (base / "examples" / "demo.win").string();
}

// The demo's own report lines, in order (the runtime's start-up lines left out).
std::vector<std::string> DemoLines(const std::string& output) {
    static const char* const kPrefixes[] = {"room ", "score ", "lives ", "game over ", "wave ", "screenshot "};
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        for (const char* prefix : kPrefixes) {
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
                break;
            }
        }
    }
    return lines;
}

class Demo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(DemoPath())) << DemoPath() << " is built with the examples";
        // The save folder (where screenshots go) lives in the temporary folder.
        setenv("XDG_DATA_HOME", m_dir.Path().c_str(), 1);
    }
    qmtest::RunResult Play(const InputPlan& plan) {
        const std::string file = m_dir.File("plan.rec");
        plan.Write(file);
        return qmtest::Run({qmtest::RuntimePath(), "-game", DemoPath(), "-playback", file});
    }
    std::string SaveFile(const std::string& name) const { return m_dir.File("meadow_stars/" + name); }

    qmtest::TempDir m_dir;
};

TEST_F(Demo, PlaysFromTheTitleThroughAGameOverAndStartsAgain) {
    // Title: Enter starts.  Play: the player (at 320, 240) walks right along
    // the row of three stars at x 400, 480 and 560, then stands still; the
    // beetle that homes in on the player takes the three lives one by one (a
    // hit makes the player safe for 60 steps).  Game over: after its 30-step
    // pause Enter plays again; Escape ends the game.
    InputPlan plan;
    plan.Tap(kEnter, 10).Hold(kRight, 20, 90).Tap(kEnter, 600).Tap(kEscape, 640);
    qmtest::RunResult run = Play(plan);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> expected = {
        "room title", "room play", "score 10", "score 20", "score 30", "lives 2", "lives 1",
        "lives 0",    "game over 30", "room over", "room play",
    };
    EXPECT_EQ(DemoLines(run.output), expected) << run.output;
}

TEST_F(Demo, F12SavesTheScreenAsABmpOfTheWholeRoom) {
    InputPlan plan;
    plan.Tap(kEnter, 10).Hold(kRight, 20, 45).Hold(kUp, 45, 60).Tap(kF12, 65).Tap(kEscape, 75);
    qmtest::RunResult run = Play(plan);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> expected = {"room title", "room play", "score 10", "screenshot saved"};
    EXPECT_EQ(DemoLines(run.output), expected) << run.output;

    const qmtest::BmpImage shot = qmtest::ReadBmp(SaveFile("screenshot.bmp"));
    ASSERT_GT(shot.width, 0);
    const int width = shot.width;
    const uint32_t* pixels = shot.pixels.data();
    EXPECT_EQ(width, 640);
    EXPECT_EQ(shot.height, 480);
    // The meadow is green (its tile has no blue above 80 and green above
    // 130), and the score bar across the top is dark.
    auto channel = [&](int x, int y, int shift) { return int((pixels[y * width + x] >> shift) & 0xFF); };
    int green = 0;
    for (int x = 0; x < width; x += 16) green += channel(x, 470, 8) > 120 && channel(x, 470, 0) < 100;
    EXPECT_GT(green, 30);
    EXPECT_LT(channel(600, 2, 16) + channel(600, 2, 8), 80);

    // A PNG copy for the README when asked for (QM_DEMO_SCREENSHOT=docs/demo.png).
    if (const char* copy = getenv("QM_DEMO_SCREENSHOT")) {
        int size = 0;
        uint8_t* png = PNG_Encode(pixels, width, shot.height, &size);
        ASSERT_NE(png, nullptr);
        qmtest::WriteBytes(copy, std::vector<uint8_t>(png, png + size));
        MemoryManager::Free(png);
    }
}

}  // namespace
