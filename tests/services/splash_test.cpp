// The picture of a text splash screen: the splash colour behind lines of the
// file, in an ink that stands out from it.
#include "services/splash.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/text_canvas.h"

namespace {

// Pixels of the rows top..bottom nearer the ink than the background (by
// their blue channel, which both test colours set apart).
int Inked(const TextCanvas& canvas, uint32_t ink, int top, int bottom) {
    int count = 0;
    int inkBlue = static_cast<int>(ink & 0xFF);
    int background = static_cast<int>(canvas.At(canvas.Width() - 1, canvas.Height() - 1) & 0xFF);
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            int blue = static_cast<int>(canvas.At(x, y) & 0xFF);
            count += std::abs(blue - inkBlue) < std::abs(blue - background) ? 1 : 0;
        }
    }
    return count;
}

TEST(Splash, TextIsDrawnLineByLineInAContrastingInk) {
    if (!Text_FontAvailable()) GTEST_SKIP() << "no DejaVu Sans here";
    SplashSettings saved = Splash_Settings();
    Splash_Settings().colour = 0x000000;  // black: dark, so the ink is white
    TextCanvas canvas(0, 0, 0);
    Splash_PaintText("First line\r\n\nThird", 200, 120, &canvas);
    EXPECT_EQ(canvas.At(199, 119), 0xFF000000u);
    int line = Text_LineHeight();
    EXPECT_GT(Inked(canvas, 0xFFFFFFFFu, 16, 16 + line), 20);
    EXPECT_EQ(Inked(canvas, 0xFFFFFFFFu, 16 + line, 16 + 2 * line), 0) << "the empty second line";
    EXPECT_GT(Inked(canvas, 0xFFFFFFFFu, 16 + 2 * line, 16 + 3 * line), 10);
    Splash_Settings().colour = 0xFFFFFF;
    Splash_PaintText("Dark ink", 200, 60, &canvas);
    EXPECT_GT(Inked(canvas, 0xFF000000u, 0, 60), 10);
    Splash_Settings() = saved;
}

}  // namespace
