// Images of run-time sprites and backgrounds get the bitmap's own background
// removal and edge smoothing: the removed pixels take a neighbour's colour
// (no dark fringe when filtered) and the edge pixels lose alpha in steps.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/bitmap32.h"
#include "resources/sprite_image.h"

namespace {

TEST(SpriteImage, BackgroundRemovalAndSmoothingAreTheBitmaps)
{
    const uint32_t white = 0xFFFFFFFFu, red = 0xFFFF0000u;
    const uint32_t pixels[3] = {white, red, white};
    struct Case {
        ImageOptions options;
        uint32_t left, middle;
    } const cases[] = {
        {{false, false, false}, white, red},
        {{false, true, false}, 0x00FF0000u, red},
        {{false, true, true}, 0x00FF0000u, (0xFFu - 0x40u) << 24 | 0xFF0000u},
        {{false, false, true}, white, red},  // smoothing only follows a removal
    };
    for (const Case& c : cases) {
        std::unique_ptr<CBitmap32> bitmap(Image_FromPixels(pixels, 3, 1, c.options));
        ASSERT_NE(bitmap, nullptr);
        const uint32_t* out = bitmap->GetData().pixels;
        EXPECT_EQ(out[0], c.left) << c.options.removeBack << c.options.smooth;
        EXPECT_EQ(out[1], c.middle) << c.options.removeBack << c.options.smooth;
    }
}

}  // namespace
