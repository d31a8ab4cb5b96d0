// The frame profiler without a device: markers and their bound, the frame
// rate statistics and their exit print, the overlay's gestures and buttons,
// and the debug font's tab stops.
#include <gtest/gtest.h>

#include <string>

#include "graphics/gr_core.h"
#include "graphics/profiler.h"
#include "graphics_fixture.h"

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

}  // namespace
