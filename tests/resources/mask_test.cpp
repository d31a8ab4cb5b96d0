// Collision masks and the precise tests: masks built from frame alpha (holes
// stay empty), points, rectangles, ellipses and lines against placed,
// scaled and turned sprites, and sprite against sprite.
#include <gtest/gtest.h>

#include <vector>

#include "resources/sprite.h"
#include "support/png_files.h"

namespace {

constexpr uint32_t kSolid = 0xFF336699u;

// One frame of w x h pixels: solid where `solid(x, y)`, transparent elsewhere.
template <typename Solid>
std::vector<uint32_t> Frame(int w, int h, Solid solid)
{
    std::vector<uint32_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = solid(x, y) ? kSolid : 0;
    return p;
}

// A 4 x 4 ring: the border solid, the 2 x 2 centre a hole.
std::vector<uint32_t> Ring() { return Frame(4, 4, [](int x, int y) { return x == 0 || y == 0 || x == 3 || y == 3; }); }
std::vector<uint32_t> Full(int w, int h) { return Frame(w, h, [](int, int) { return true; }); }

// Frames side by side as a PNG strip.
std::vector<uint8_t> Strip(const std::vector<std::vector<uint32_t>>& frames, int w, int h)
{
    const int n = int(frames.size());
    std::vector<uint32_t> pixels(size_t(w) * n * h);
    for (int f = 0; f < n; ++f)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels[size_t(y) * w * n + f * w + x] = frames[f][size_t(y) * w + x];
    return qmtest::EncodePng(pixels, w * n, h);
}

class MaskTest : public ::testing::Test {
protected:
    // A precise transparent sprite of the frames (each w x h) with its origin.
    void Make(CSprite* sprite, const std::vector<std::vector<uint32_t>>& frames, int w, int h, int ox = 0, int oy = 0,
              bool precise = true)
    {
        const std::vector<uint8_t> file = Strip(frames, w, h);
        testing::internal::CaptureStdout();
        const bool loaded = sprite->LoadFromMemory(file.data(), int(file.size()), int(frames.size()), precise, true,
                                                   false, ox, oy, true);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
    }

    static SpritePlacement At(int x, int y, float scale = 1, float angle = 0, int frame = 0)
    {
        return {frame, {x, y, x + int(4 * scale) - 1, y + int(4 * scale) - 1}, x, y, scale, scale, angle};
    }
};

TEST_F(MaskTest, MasksFollowAlphaAndKeepHoles)
{
    CSprite ring;
    Make(&ring, {Ring(), Full(4, 4)}, 4, 4);
    ASSERT_TRUE(ring.HasMasks());
    EXPECT_EQ(ring.GetMaskCount(), 2);
    const SpriteMask* mask = ring.GetMask(0);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->size, 16u);
    const uint8_t expected[16] = {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(mask->bytes[i], expected[i]) << i;
    EXPECT_EQ(ring.GetMask(3), ring.GetMask(1));   // frame index wraps
    EXPECT_EQ(ring.GetMask(-1), ring.GetMask(1));
    // Automatic box: the opaque area of every frame.
    const SpriteRect box = ring.GetBoundingBox();
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 3);
}

TEST_F(MaskTest, SpritesWithoutPrecisionOrTransparencyHaveNoMasksAndAnswerTrue)
{
    CSprite box;
    Make(&box, {Ring()}, 4, 4, 0, 0, false);
    EXPECT_FALSE(box.HasMasks());
    EXPECT_TRUE(box.CollisionPoint(At(10, 10), 11, 11));   // the hole counts: the caller checked the box
    EXPECT_GT(box.GetBoundingRadius(), 0);
    box.SetPrecise(true);
    EXPECT_TRUE(box.HasMasks());
    EXPECT_FALSE(box.CollisionPoint(At(10, 10), 11, 11));
}

struct PointCase {
    const char* name;
    float scale, angle;
    int px, py;
    bool hit;
};

// The ring at (10, 10), origin (0, 0).  At 45 degrees room pixel (10 + dx, 10)
// maps to frame pixel (floor(0.707 dx), floor(0.707 dx)) and (12, 11) to (0, 2).
const PointCase kPoints[] = {
    {"corner", 1, 0, 10, 10, true},
    {"hole", 1, 0, 11, 11, false},
    {"right_border", 1, 0, 13, 12, true},
    {"outside", 1, 0, 14, 10, false},
    {"left_of_frame", 1, 0, 9, 10, false},
    {"scaled_corner", 2, 0, 11, 11, true},
    {"scaled_hole", 2, 0, 12, 12, false},
    {"scaled_far_border", 2, 0, 17, 17, true},
    {"scaled_outside", 2, 0, 18, 18, false},
    {"turned_border", 1, 45, 12, 11, true},
    {"turned_hole", 1, 45, 12, 10, false},
    {"turned_hole_far", 1, 45, 14, 10, false},
    {"turned_far_border", 1, 45, 15, 10, true},
    {"turned_outside", 1, 45, 16, 10, false},
    {"tiny_angle_is_unturned", 1, 0.00005f, 11, 11, false},
};

class MaskPointTest : public MaskTest, public ::testing::WithParamInterface<PointCase> {};

TEST_P(MaskPointTest, PointHitsOnlySolidPixels)
{
    const PointCase& c = GetParam();
    CSprite ring;
    Make(&ring, {Ring()}, 4, 4);
    EXPECT_EQ(ring.CollisionPoint(At(10, 10, c.scale, c.angle), c.px, c.py), c.hit);
}

INSTANTIATE_TEST_SUITE_P(Placements, MaskPointTest, ::testing::ValuesIn(kPoints),
                         [](const ::testing::TestParamInfo<PointCase>& info) { return info.param.name; });

TEST_F(MaskTest, RectanglesEllipsesAndLines)
{
    CSprite ring;
    Make(&ring, {Ring()}, 4, 4);
    const SpritePlacement at = At(10, 10);
    EXPECT_FALSE(ring.CollisionRectangle(at, {11, 11, 12, 12}));   // wholly in the hole
    EXPECT_TRUE(ring.CollisionRectangle(at, {12, 12, 20, 20}));    // reaches the border
    EXPECT_FALSE(ring.CollisionRectangle(at, {20, 20, 30, 30}));   // no overlap with the box
    // A one-pixel-wide ellipse keeps its centre line (0 / 0 there).
    EXPECT_TRUE(ring.CollisionEllipse(at, {11, 8, 11, 12}));
    EXPECT_FALSE(ring.CollisionEllipse(at, {11, 11, 12, 12}));
    // Lines: in the hole, across the border, and the same line both ways.
    EXPECT_FALSE(ring.CollisionLine(at, 11, 11, 12, 11));
    EXPECT_TRUE(ring.CollisionLine(at, 12, 11, 15, 11));
    EXPECT_TRUE(ring.CollisionLine(at, 15, 11, 12, 11));
    EXPECT_TRUE(ring.CollisionLine(at, 11, 11, 13, 12));   // a slope ending on the border
    EXPECT_FALSE(ring.CollisionLine(at, 11, 11, 12, 12));  // a slope inside the hole
    EXPECT_FALSE(ring.CollisionLine(at, 12, 12, 11, 11));
}

TEST_F(MaskTest, SpriteAgainstSpriteUsesBothMasks)
{
    CSprite ring, dot;
    Make(&ring, {Ring(), Full(4, 4)}, 4, 4);
    Make(&dot, {Full(2, 2)}, 2, 2);
    auto dotAt = [](int x, int y) { return SpritePlacement{0, {x, y, x + 1, y + 1}, x, y, 1, 1, 0}; };
    EXPECT_FALSE(ring.CollisionSprite(At(10, 10), &dot, dotAt(11, 11)));  // inside the hole
    EXPECT_TRUE(ring.CollisionSprite(At(10, 10), &dot, dotAt(12, 12)));   // over the border
    EXPECT_TRUE(dot.CollisionSprite(dotAt(12, 12), &ring, At(10, 10)));
    EXPECT_TRUE(ring.CollisionSprite(At(10, 10, 1, 0, 1), &dot, dotAt(11, 11)));  // frame 1 is solid
    EXPECT_FALSE(ring.CollisionSprite(At(10, 10), &dot, dotAt(20, 20)));
    // Scaled by 2 the hole is 4 x 4 pixels: the dot fits at (12, 12).
    EXPECT_FALSE(ring.CollisionSprite(At(10, 10, 2), &dot, dotAt(12, 12)));
    EXPECT_TRUE(ring.CollisionSprite(At(10, 10, 2), &dot, dotAt(15, 15)));
}

TEST_F(MaskTest, MirroredSpriteTruncatesInTheSpriteTestAndFloorsInTheShapeTests)
{
    // A 2 x 1 sprite, left pixel solid, origin (1, 0), mirrored in x at
    // (10, 0): room pixel px maps to (px - 10) / -1 + 1.
    CSprite half;
    Make(&half, {Frame(2, 1, [](int x, int) { return x == 0; })}, 2, 1, 1, 0);
    SpritePlacement mirrored{0, {9, 0, 10, 0}, 10, 0, -1, 1, 0};
    EXPECT_TRUE(half.CollisionPoint(mirrored, 11, 0));   // local floor(-1 + 1) = 0: solid
    EXPECT_FALSE(half.CollisionPoint(mirrored, 10, 0));  // local 1: empty
}

}  // namespace
