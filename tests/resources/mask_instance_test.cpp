// Instance collisions: the box rejects first (inclusive of right and
// bottom), the masks decide only when precision is asked of a precise
// sprite, and destroyed instances and instances without a sprite collide
// with nothing.
#include <gtest/gtest.h>

#include <vector>

#include "resources/sprite_table.h"
#include "world/collision.h"
#include "world/instance.h"
#include "support/png_files.h"

namespace {

constexpr uint32_t kSolid = 0xFF808080u;

// An 8 x 8 ring (border 2 pixels, 4 x 4 hole) as a PNG.
std::vector<uint8_t> RingPng()
{
    std::vector<uint32_t> pixels(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixels[y * 8 + x] = (x < 2 || x > 5 || y < 2 || y > 5) ? kSolid : 0;
    return qmtest::EncodePng(pixels, 8, 8);
}

class InstanceCollisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<uint8_t> png = RingPng();
        testing::internal::CaptureStdout();
        precise_ = Sprite_CreateFromSurface();
        Sprite_Data(precise_)->LoadFromMemory(png.data(), int(png.size()), 1, true, true, false, 0, 0, true);
        box_ = Sprite_CreateFromSurface();
        Sprite_Data(box_)->LoadFromMemory(png.data(), int(png.size()), 1, false, true, false, 0, 0, true);
        testing::internal::GetCapturedStdout();
        ring_ = Make(10, 10, precise_);
        plainRing_ = Make(40, 10, box_);
    }
    void TearDown() override
    {
        for (CInstance* instance : made_) delete instance;
        Sprite_DeleteAll();
    }
    CInstance* Make(float x, float y, int sprite)
    {
        auto* instance = new CInstance(x, y, 100001 + int(made_.size()), -1, false);
        instance->SetSpriteIndex(sprite);
        made_.push_back(instance);
        return instance;
    }

    int precise_ = -1, box_ = -1;
    CInstance* ring_ = nullptr;
    CInstance* plainRing_ = nullptr;
    std::vector<CInstance*> made_;
};

TEST_F(InstanceCollisionTest, PointsByBoxThenByMask)
{
    EXPECT_EQ(ring_->GetBBoxRight(), 17);
    EXPECT_TRUE(InstanceCollision_Point(ring_, 17, 10, true));     // on the right edge
    EXPECT_TRUE(InstanceCollision_Point(ring_, 17.9f, 10, false));
    EXPECT_FALSE(InstanceCollision_Point(ring_, 18, 10, false));   // right + 1
    EXPECT_FALSE(InstanceCollision_Point(ring_, 13, 13, true));    // the hole, precisely
    EXPECT_TRUE(InstanceCollision_Point(ring_, 13, 13, false));    // the hole, by the box
    EXPECT_TRUE(InstanceCollision_Point(plainRing_, 43, 13, true)); // a sprite that is not precise: the box
    ring_->markedForDeletion = true;
    EXPECT_FALSE(InstanceCollision_Point(ring_, 10, 10, false));
}

TEST_F(InstanceCollisionTest, ShapesRespectTheHole)
{
    EXPECT_FALSE(InstanceCollision_Rectangle(ring_, 12, 12, 15, 15, true));
    EXPECT_TRUE(InstanceCollision_Rectangle(ring_, 15, 15, 12, 12, false));  // corners in any order
    EXPECT_TRUE(InstanceCollision_Rectangle(ring_, 14, 14, 30, 30, true));
    EXPECT_FALSE(InstanceCollision_Ellipse(ring_, 12, 12, 15, 15, true));
    EXPECT_TRUE(InstanceCollision_Ellipse(ring_, 4, 4, 12, 12, true));
    EXPECT_FALSE(InstanceCollision_Ellipse(ring_, 0, 0, 10, 10, true));      // no corner of the box inside
    EXPECT_TRUE(InstanceCollision_Ellipse(ring_, 11, 0, 11, 20, true));      // zero width: a rectangle
    EXPECT_FALSE(InstanceCollision_Line(ring_, 12, 13, 15, 14, true));
    EXPECT_TRUE(InstanceCollision_Line(ring_, 0, 13, 30, 14, true));
    EXPECT_TRUE(InstanceCollision_Line(ring_, 30, 14, 0, 13, true));
    EXPECT_FALSE(InstanceCollision_Line(ring_, 0, 0, 30, 5, false));         // above the box inside its columns
}

TEST_F(InstanceCollisionTest, InstancesTouchByMasksOnlyWhenAPreciseSpriteIsAsked)
{
    CInstance* inside = Make(12, 12, box_);
    inside->SetImageXScale(0.5f);
    inside->SetImageYScale(0.5f);   // 4 x 4, filling the hole exactly
    EXPECT_FALSE(InstanceCollision_Instance(ring_, inside, true));
    EXPECT_TRUE(InstanceCollision_Instance(ring_, inside, false));
    EXPECT_FALSE(InstanceCollision_Instance(ring_, ring_, false));
    inside->SetPosition(13, 12);     // one column over the border
    EXPECT_TRUE(InstanceCollision_Instance(ring_, inside, true));
    EXPECT_TRUE(InstanceCollision_Instance(inside, ring_, true));
    CInstance* none = Make(12, 12, -1);
    EXPECT_FALSE(InstanceCollision_Instance(ring_, none, false));
    EXPECT_FALSE(InstanceCollision_Point(none, 12, 12, false));
    inside->markedForDeletion = true;
    EXPECT_FALSE(InstanceCollision_Instance(ring_, inside, false));
}

}  // namespace
