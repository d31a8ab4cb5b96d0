// The frame profiler without a device: markers and their bound, the frame
// rate statistics and their exit print, the overlay's gestures and buttons,
// and the debug font's tab stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gr_core.h"
#include "graphics/profiler.h"
#include "graphics_fixture.h"
#include "support/bmp_files.h"
#include "support/input_records.h"
#include "support/test_support.h"

namespace {

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Profile_ResetStats();
        Overlay_SetFlags(0);
    }
    void TearDown() override {
        Profile_ResetStats();
        Overlay_SetFlags(0);
    }
};

TEST_F(ProfilerTest, WithNoCountedFrameTheExitPrintShowsTheStartValues) {
    for (int i = 0; i <= kProfileWarmupFrames; ++i) Profile_CountFrame(i % 2 == 0 ? 10.0f : 1000.0f);
    testing::internal::CaptureStdout();
    Profile_PrintStats();
    const std::string rule = "---------------------------------------------------------------\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              rule + "minFPS, maxFPS, avgFPS\n2147483647, -2147483648, 30\n" + rule);
    Profile_CountFrame(50.0f);
    Profile_CountFrame(70.5f);
    int32_t minimum, maximum, average, frames;
    Profile_Stats(&minimum, &maximum, &average, &frames);
    EXPECT_EQ(minimum, 50);
    EXPECT_EQ(maximum, 70);
    EXPECT_EQ(average, 55) << "(30 + 50) / 2 = 40, then (40 + 70.5) / 2";
    EXPECT_EQ(frames, kProfileWarmupFrames + 3);
    EXPECT_FLOAT_EQ(Profile_Fps(), 70.5f);
}

TEST_F(ProfilerTest, MarkersNestAndTheStackIsBounded) {
    Profile_FrameReset();
    EXPECT_EQ(Profile_MarkerCount(), 1);
    EXPECT_STREQ(Profile_Marker(0)->name, "Total");
    EXPECT_EQ(Profile_Marker(0)->colour, 0xFF000080u);
    for (int i = 0; i < 80; ++i) Profile_Begin(0xFF00FF00u, "deep");
    EXPECT_EQ(Profile_Depth(), kProfileMaxDepth);
    EXPECT_EQ(Profile_MarkerCount(), kProfileMaxDepth);
    for (int i = 0; i < 100; ++i) Profile_End();
    EXPECT_EQ(Profile_Depth(), 0);
    EXPECT_GE(Profile_Marker(1)->end, Profile_Marker(1)->start);
    // A marker opened and never closed keeps an end of 0.
    Profile_Begin(1, "open");
    EXPECT_EQ(Profile_Marker(Profile_MarkerCount() - 1)->end, 0);
    // No more than 1024 a frame; the end of one not recorded still pops
    // what is open (here "Total").
    Profile_FrameReset();
    for (int i = 0; i < 1100; ++i) {
        Profile_Begin(1, "many");
        Profile_End();
    }
    EXPECT_EQ(Profile_MarkerCount(), kProfileMaxMarkers);
    EXPECT_EQ(Profile_Depth(), 0);
    EXPECT_NE(Profile_Marker(0)->end, 0);
    Profile_End();
    EXPECT_EQ(Profile_Depth(), 0);
}

TEST_F(ProfilerTest, GesturesOpenThePanelAndItsButtonsWork) {
    const int w = 640, h = 480;
    auto at = [&](int gx, int gy, uint32_t) { Overlay_Click(gx * w / 10 + 5, gy * h / 10 + 5, w, h); };
    // Corners then the centre twice opens the panel; a wrong click starts over.
    at(0, 0, 0);
    at(9, 0, 0);
    at(4, 4, 0);  // wrong
    EXPECT_EQ(Overlay_Flags(), 0u);
    for (auto [x, y] : {std::pair{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {5, 5}, {5, 5}}) at(x, y, 0);
    EXPECT_EQ(Overlay_Flags(), kOverlayPanel);
    for (auto [x, y] : {std::pair{5, 5}, {0, 0}, {5, 5}, {9, 0}, {5, 5}, {9, 9}, {5, 5}, {0, 9}}) at(x, y, 0);
    EXPECT_EQ(Overlay_Flags(), kOverlayPanel | kOverlayFpsButton);
    Overlay_Click(20, 15, w, h);  // the FPS button
    EXPECT_EQ(Overlay_Flags(), kOverlayPanel | kOverlayFpsButton | kOverlayFps);
    Overlay_Click(w - 40, 90, w, h);  // CLOSE
    EXPECT_EQ(Overlay_Flags(), kOverlayFps);
    Overlay_Click(-5, 10, w, h);  // outside the grid: nothing
    EXPECT_EQ(Overlay_Flags(), kOverlayFps);
}

TEST(DebugFont, TabsStopEvery64Pixels) {
    EXPECT_EQ(DebugFont_Advance(10, "\t"), 64);
    EXPECT_EQ(DebugFont_Advance(64, "\t"), 64);
    EXPECT_EQ(DebugFont_Advance(0, "ab\t"), 64);
    EXPECT_EQ(DebugFont_Advance(0, "ab"), 16);
    EXPECT_EQ(DebugFont_Advance(10.7f, ""), 10);
}

// The frame close draws the FPS line over the finished frame only while
// the option is on.
class OverlayDrawTest : public gfxtest::GraphicsTest {
protected:
    // White pixels above the timeline (its bar starts at row 10): the text.
    int WhiteAtTheTop(uint32_t flags) {
        Overlay_SetFlags(flags);
        EXPECT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
        GR_D3D_Finish_Frame(false);
        std::vector<uint32_t> screen = Screen();
        int white = 0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < kWidth; ++x) white += (screen[size_t(y) * kWidth + x] & 0xFFFFFF) == 0xFFFFFF;
        return white;
    }
    void TearDown() override {
        Overlay_SetFlags(0);
        gfxtest::GraphicsTest::TearDown();
    }
};

TEST_F(OverlayDrawTest, TheFpsLineIsDrawnOnlyWhenShown) {
    EXPECT_EQ(WhiteAtTheTop(0), 0);
    EXPECT_GT(Profile_Fps(), 0.0f) << "the frame rate is computed either way";
    EXPECT_GT(WhiteAtTheTop(kOverlayFps), 20);
}

// Word-wrapped debug text on the 64-pixel-wide test screen: lines end at a
// line break or at the last blank before 60 pixels, 18 pixels apart.
class DebugPrintfTest : public gfxtest::GraphicsTest {
protected:
    struct Ink {
        int left = -1, right = -1;  // the white columns of a line's band; -1 when none
    };
    // The ink of each 18-pixel line band after printing.
    std::vector<Ink> Print(int x, uint32_t outline, const char* text) {
        Overlay_SetFlags(0);
        EXPECT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0xFF0000, 1.0f);
        Overlay_BeginDraw();
        DebugFont_Printf(x, 0, outline, 0xFFFFFFFF, "%s", text);
        Overlay_EndDraw();
        GR_D3D_Finish_Frame(false);
        std::vector<uint32_t> screen = Screen();
        std::vector<Ink> lines(kHeight / 18 + 1);
        for (int y = 0; y < kHeight; ++y) {
            for (int px = 0; px < kWidth; ++px) {
                if ((screen[size_t(y) * kWidth + px] & 0xFFFFFF) != 0xFFFFFF) continue;
                Ink& ink = lines[size_t(y / 18)];
                if (ink.left < 0 || px < ink.left) ink.left = px;
                if (px > ink.right) ink.right = px;
            }
        }
        return lines;
    }
};

TEST_F(DebugPrintfTest, LinesBreakAtBlanksLineBreaksAndTheScreensWidth) {
    const struct {
        const char* text;
        int x;
        uint32_t outline;
        int firstLeft, firstRight, secondLeft, secondRight;  // -1: no ink
    } cases[] = {
        // "AB CD EF" would be 64 pixels: the line ends at the blank before EF.
        {"  AB CD EF GH", 0, 0, 1, 37, 1, 37},
        {"\nAB\n\n  CD", 0, 0, 1, 13, 1, 13},
        // A word longer than the line is cut where it passes it.
        {"ABCDEFGHIJ", 0, 0, 1, 53, 1, 21},
        // Centred: (64 - 40 + 1) / 2 = 12, the glyphs' ink one column in.
        {"AB CD", kDebugFontCentreX, 0, 13, 49, -1, -1},
        // Outlined in black, the white stays where it was.
        {"AB", 4, 0xFF000000, 5, 17, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Ink> lines = Print(c.x, c.outline, c.text);
        EXPECT_EQ(lines[0].left, c.firstLeft);
        EXPECT_EQ(lines[0].right, c.firstRight);
        EXPECT_EQ(lines[1].left, c.secondLeft);
        EXPECT_EQ(lines[1].right, c.secondRight);
        EXPECT_EQ(lines[2].left, -1) << "nothing past the second line";
    }
}

// The overlay's panel in a running game, opened by the gesture's seven
// clicks played back from a recording: its caption marks a game whose
// objects carry the sprite word's marker, and a line names the game with
// the version from its options.  The screenshot of the next step shows it.
TEST(OverlayGame, ThePanelNamesTheGameAndMarksIt) {
    const std::string project = R"({"name": "panel", "display_name": "Zed",
      "window": {"width": 320, "height": 240, "flags": 0},
      "options": {"constants": {"VersionMajor": "3", "VersionMinor": "4"}},
      "objects": [{"name": "o", "events": [{"type": "create", "code": "n = 0;"},
        {"type": "step", "code": "n += 1; if (n == 9) { screen_save('shot.bmp'); game_end(); }"}]}],
      "rooms": [{"name": "r0", "width": 320, "height": 240, "speed": 1000, "colour": 8388608,
                 "instances": [{"object": "o"}]}]})";
    std::vector<qmtest::MouseStep> clicks;
    for (auto [gx, gy] : {std::pair{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {5, 5}, {5, 5}}) {
        clicks.push_back({gx * 32 + 5, gy * 24 + 5, true});
    }
    std::vector<uint8_t> game = qmtest::PackBytes(project);
    // The object's sprite word with its top bit set (and bits 28-30 clear).
    const size_t objects = qmtest::FindChunk(game, "OBJT");
    ASSERT_NE(objects, 0u);
    ASSERT_EQ(qmtest::GetU32(game, objects + 8), 1u) << "one object";
    const uint32_t entry = qmtest::GetU32(game, objects + 12);
    const struct {
        const char* name;
        bool marked;
    } cases[] = {{"unmarked", false}, {"marked", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qmtest::TempDir dir, data;
        qmtest::EnvironmentGuard env;
        env.Set("XDG_DATA_HOME", data.Path().c_str());
        std::vector<uint8_t> bytes = game;
        qmtest::SetU32(bytes, entry + 4, c.marked ? 0x80000000u : 0xFFFFFFFFu);
        qmtest::WriteBytes(dir.File("panel.win"), bytes);
        qmtest::WriteBytes(dir.File("clicks.rec"), qmtest::MouseRecording(clicks));
        qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", dir.File("panel.win"), "-playback",
                                             dir.File("clicks.rec")});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        qmtest::BmpImage shot = qmtest::ReadBmp(data.Path() + "/panel/shot.bmp");
        ASSERT_EQ(shot.width, 320);
        // White ink in the rows of a text line at `top`, between two columns.
        auto ink = [&](int top, int left, int right) {
            int white = 0;
            for (int y = top; y < top + 16; ++y)
                for (int x = left; x < right; ++x) white += (shot.At(x, y) & 0xFFFFFF) == 0xFFFFFF;
            return white;
        };
        // "Game : Zed v3.4", 15 glyphs centred from x 152 - 60 = 100.
        EXPECT_GT(ink(54, 100, 220), 40) << "the game's line";
        EXPECT_EQ(ink(54, 0, 100) + ink(54, 220, 320), 0);
        // The caption is 30 glyphs from x 40; its last holds the marker.
        EXPECT_GT(ink(40, 40, 272), 100) << "the caption";
        EXPECT_EQ(ink(40, 272, 280) > 0, c.marked) << "the marker";
    }
}

}  // namespace
