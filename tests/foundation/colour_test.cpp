#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/colour.h"

TEST(Colour, Records) {
    ColorRecord bgr = Color_MakeBGR(1, 2, 3);
    EXPECT_EQ(bgr.c[0], 3);
    EXPECT_EQ(bgr.c[2], 1);
    EXPECT_EQ(Color_ToInt(bgr), 1 + 2 * 256 + 3 * 65536);  // the colour integer of r, g, b
    ColorRecord rgb = Color_MakeRGB(1, 2, 3);
    EXPECT_EQ(Color_ToInt(rgb), 0x010203);
    ColorRecord swapped = Color_Swap(rgb);
    EXPECT_EQ(Color_ToInt(swapped), Color_ToInt(bgr));
}

// Expected values computed independently in single precision (a short
// script following the conversion steps).
TEST(Colour, HsvRoundTrips) {
    struct Case {
        int32_t colour;
        uint8_t h, s, v;
        int32_t back;
    };
    const Case cases[] = {
        {0x0000FF, 0, 255, 255, 0x0000FF},    // red
        {0x00FF00, 85, 255, 255, 0x00FF00},   // green
        {0xFF0000, 170, 255, 255, 0xFF0000},  // blue
        {0x808080, 0, 0, 128, 0x808080},
        {0xFFFFFF, 0, 0, 255, 0xFFFFFF},
        {0x000000, 0, 0, 0, 0x000000},
        {0x123456, 21, 201, 86, 0x123356},
        {0x80FF40, 99, 191, 255, 0x7EFF3F},
        {0x4080C0, 21, 169, 192, 0x407FC0},
        {0x00FFFF, 42, 255, 255, 0x00FCFF},
    };
    for (const Case& c : cases) {
        ColorRecord hsv = Color_GetHSV(c.colour);
        EXPECT_EQ(hsv.c[0], c.h) << std::hex << c.colour;
        EXPECT_EQ(hsv.c[1], c.s) << std::hex << c.colour;
        EXPECT_EQ(hsv.c[2], c.v) << std::hex << c.colour;
        EXPECT_EQ(Color_FromHSV(hsv), c.back) << std::hex << c.colour;
    }
}

TEST(Colour, FromHsv) {
    struct Case {
        uint8_t h, s, v;
        int32_t colour;
    };
    const Case cases[] = {
        {0, 0, 128, 0x808080}, {0, 255, 255, 0x0000FF},   {85, 255, 255, 0x00FF00}, {170, 255, 255, 0xFF0000},
        {42, 128, 200, 0x63C6C8}, {255, 255, 255, 0x0000FF}, {200, 50, 100, 0x64505E},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Color_FromHSV(Color_MakeRGB(c.h, c.s, c.v)), c.colour) << int(c.h) << "," << int(c.s) << "," << int(c.v);
    }
}

// Every colour survives the trip through HSV to within what the bytes can
// hold: a hue step is 360/255 degrees, up to 6 channel units at full
// saturation, and each conversion truncates.  A wrong sector formula is off
// by far more.
TEST(Colour, HsvRoundTripStaysClose) {
    constexpr int kTolerance = 7;
    for (int r = 0; r < 256; r += 17) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 51) {
                int32_t colour = r + g * 256 + b * 65536;
                int32_t back = Color_FromHSV(Color_GetHSV(colour));
                EXPECT_LE(std::abs((back & 255) - r), kTolerance) << std::hex << colour;
                EXPECT_LE(std::abs(((back >> 8) & 255) - g), kTolerance) << std::hex << colour;
                EXPECT_LE(std::abs(((back >> 16) & 255) - b), kTolerance) << std::hex << colour;
            }
        }
    }
}

TEST(Colour, Merge) {
    struct Case {
        int32_t c1, c2;
        float t;
        int32_t merged;
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 0.5f, 0x808080},  // 127.5 rounds to the even 128
        {0x000000, 0xFFFFFF, 0.0f, 0x000000},
        {0x000000, 0xFFFFFF, 1.0f, 0xFFFFFF},
        {0x0000FF, 0xFF0000, 0.25f, 0x4000BF},
        {0x000001, 0x000002, 0.5f, 0x000002},  // 1.5 -> 2
        {0x000003, 0x000002, 0.5f, 0x000002},  // 2.5 -> 2
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Color_Merge(c.c1, c.c2, c.t), c.merged) << std::hex << c.c1 << " " << c.c2 << " " << c.t;
    }
    ColorRecord record = Color_MergeRecord(0x0000FF, 0xFF0000, 0.25f);
    EXPECT_EQ(record.c[0], 0xBF);
    EXPECT_EQ(record.c[1], 0x00);
    EXPECT_EQ(record.c[2], 0x40);
}
