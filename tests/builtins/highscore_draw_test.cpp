// draw_highscore through a game: the table is drawn in the game window, the
// screen saved and read back.  Names start at x1, scores end at x2, one row
// every (y2 - y1) / 10 pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bmp_files.h"
#include "support/test_support.h"

namespace {

// Rows every 30 pixels; row 1 is "bob" with 70, row 2 "ann" with 5.
constexpr char kGame[] = R"({"name": "hsdraw", "objects": [{"name": "obj_draw", "events": [{"type": "draw", "code":
  "draw_rectangle_color(0, 0, 639, 479, c_white, c_white, c_white, c_white, false); highscore_clear(); highscore_add('ann', 5); highscore_add('bob', 70); draw_highscore(100, 40, 300, 340); screen_save('table.bmp'); game_end();"}]}],
  "rooms": [{"name": "rm", "width": 640, "height": 480, "instances": [{"object": "obj_draw"}]}]})";

// Pixels of the text's colour (the default, black, on white) in the shot in [x0, x1) x [y0, y1).
int Ink(const std::vector<uint32_t>& pixels, int width, int x0, int x1, int y0, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += pixels[static_cast<size_t>(y) * width + x] == 0xFF000000u;
    return count;
}

TEST(HighscoreDraw, NamesFromTheLeftScoresEndingAtTheRightOneRowPerTenth) {
    qmtest::TempDir data;
    qmtest::EnvironmentGuard environment;
    environment.Set("XDG_DATA_HOME", data.Path().c_str());
    qmtest::RunResult run = qmtest::PackAndRun(kGame);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    qmtest::BmpImage image = qmtest::ReadBmp(data.File("hsdraw/table.bmp"));
    ASSERT_EQ(image.width, 640) << run.output;
    const std::vector<uint32_t>& shot = image.pixels;
    int width = image.width;
    for (int row = 0; row < 10; ++row) {
        SCOPED_TRACE(row + 1);
        int top = 40 + row * 30;
        EXPECT_GT(Ink(shot, width, 100, 130, top, top + 20), 10) << "the name";
        EXPECT_GT(Ink(shot, width, 284, 300, top, top + 20), 5) << "the score's last digit";
        EXPECT_EQ(Ink(shot, width, 300, 340, top, top + 30), 0) << "nothing right of x2";
    }
    EXPECT_GT(Ink(shot, width, 130, 170, 100, 340), 10) << "\"<nobody>\" is longer than the two names";
    EXPECT_EQ(Ink(shot, width, 130, 170, 40, 100), 0);
    EXPECT_EQ(Ink(shot, width, 0, 640, 340, 480), 0) << "nothing below the tenth row";
    EXPECT_EQ(Ink(shot, width, 0, 100, 0, 480), 0) << "nothing left of x1";
}

}  // namespace
