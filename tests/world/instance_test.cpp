// CInstance (motion, bounding box, alarms, paths, copying, its record) and
// the instance table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/stream.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "script/instance_lookup.h"
#include "script/script_value.h"
#include "script/variable_list.h"
#include "world/game_room.h"
#include "world/instance.h"
#include "resources/path.h"
#include "world/instance_resources.h"
#include "world/instance_table.h"

namespace {

TEST(InstanceMotion, SpeedAndDirectionFollowHSpeedAndVSpeed) {
    struct Case {
        float hspeed, vspeed;
        float direction, speed;
    };
    const Case cases[] = {
        {0, 5, 270, 5}, {0, -5, 90, 5}, {0, 0, 0, 0}, {3, -4, 53.130102f, 5}, {-2, 0, 180, 2}, {1, 1, 315, 1.4142135f},
    };
    for (const Case& c : cases) {
        CInstance instance(0, 0, 100001, -1, false);
        instance.SetHSpeed(c.hspeed);
        instance.SetVSpeed(c.vspeed);
        EXPECT_NEAR(instance.GetDirection(), c.direction, 1e-4) << c.hspeed << ", " << c.vspeed;
        EXPECT_NEAR(instance.GetSpeed(), c.speed, 1e-5) << c.hspeed << ", " << c.vspeed;
    }
}

TEST(InstanceMotion, HSpeedAndVSpeedFollowDirectionAndSpeedSnappedToWholeNumbers) {
    CInstance instance(0, 0, 100001, -1, false);
    instance.SetSpeed(2);
    instance.SetDirection(90);
    EXPECT_EQ(instance.GetHSpeed(), 0.0f) << "cos 90 degrees is snapped to 0";
    EXPECT_EQ(instance.GetVSpeed(), -2.0f);
    instance.SetDirection(180);
    EXPECT_EQ(instance.GetHSpeed(), -2.0f);
    EXPECT_EQ(instance.GetVSpeed(), 0.0f);
}

TEST(InstanceMotion, DirectionIsReducedIntoATurnAndNonFiniteValuesAreRefused) {
    struct Case {
        float set, stored;
    };
    const Case cases[] = {
        {-30, 330}, {720, 0}, {360, 0}, {-360, 0}, {725, 5}, {-725, 355},
        {1e30f, static_cast<float>(std::fmod(static_cast<double>(1e30f), 360.0))},
    };
    for (const Case& c : cases) {
        CInstance instance(0, 0, 100001, -1, false);
        instance.SetDirection(c.set);
        EXPECT_FLOAT_EQ(instance.GetDirection(), c.stored) << c.set;
        EXPECT_GE(instance.GetDirection(), 0.0f);
        EXPECT_LT(instance.GetDirection(), 360.0f);
    }
    // Infinity and NaN would never leave a loop of subtractions; they leave
    // the motion as it was.
    CInstance instance(0, 0, 100001, -1, false);
    instance.SetSpeed(3);
    instance.SetDirection(45);
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        instance.SetDirection(bad);
        EXPECT_FLOAT_EQ(instance.GetDirection(), 45);
        EXPECT_FLOAT_EQ(instance.GetSpeed(), 3);
    }
}

TEST(InstanceMotion, FrictionStopsWithoutReversingAndGravityAddsMotion) {
    CInstance instance(0, 0, 100001, -1, false);
    instance.SetHSpeed(0.5f);
    instance.friction = 1;
    instance.ApplyFrictionGravity();
    EXPECT_EQ(instance.GetSpeed(), 0.0f);
    EXPECT_EQ(instance.GetHSpeed(), 0.0f);
    instance.friction = 0;
    instance.gravity = 0.5f;  // gravity_direction 270: downwards
    instance.ApplyFrictionGravity();
    instance.ApplyFrictionGravity();
    EXPECT_FLOAT_EQ(instance.GetVSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(instance.GetDirection(), 270);
    instance.MoveBySpeed();
    EXPECT_FLOAT_EQ(instance.GetY(), 1.0f);
}

// Directions that follow each other (the same again, another, -0 after 0)
// add exactly the motion of their own cosine and sine.
TEST(InstanceMotion, AddedMotionIsExactForEachDirectionInTurn) {
    const float directions[] = {270, 270, 90, 0.0f, -0.0f, 45, 45, 270, 123.25f};
    CInstance instance(0, 0, 100001, -1, false);
    instance.SetHSpeed(-0.0f);
    for (float direction : directions) {
        const double d = direction * 3.14159265358979323846 / 180;
        const float hspeed = static_cast<float>(instance.GetHSpeed() + std::cos(d) * 0.75f);
        const float vspeed = static_cast<float>(instance.GetVSpeed() - std::sin(d) * 0.75f);
        instance.AddMotion(direction, 0.75f);
        EXPECT_EQ(std::signbit(instance.GetHSpeed()), std::signbit(hspeed)) << direction;
        EXPECT_EQ(instance.GetHSpeed(), hspeed) << direction;
        EXPECT_EQ(instance.GetVSpeed(), vspeed) << direction;
    }
}

TEST(InstanceAlarms, TwelveAlarmsOffAtFirstAndOthersIgnored) {
    CInstance instance(0, 0, 100001, -1, false);
    for (int32_t i = 0; i < kAlarmCount; ++i) EXPECT_EQ(instance.GetAlarm(i), -1);
    instance.SetAlarm(11, 4);
    instance.SetAlarm(12, 4);
    instance.SetAlarm(-1, 4);
    EXPECT_EQ(instance.GetAlarm(11), 4);
    EXPECT_EQ(instance.GetAlarm(12), -1);
    EXPECT_EQ(instance.GetAlarm(-1), -1);
}

// Sprites made from pixels: 16 x 16 frames, every pixel opaque, so the
// sprite's box is the whole frame.
class InstanceSpriteTest : public ::testing::Test {
protected:
    int32_t MakeSprite(int frames, int xorig, int yorig) {
        std::vector<uint32_t> pixels(static_cast<size_t>(16 * frames * 16), 0xFF00FF00u);
        return Sprite_AddFromPixels(pixels.data(), 16 * frames, 16, frames, false, false, xorig, yorig);
    }
    void TearDown() override { Sprite_DeleteAll(); }
};

TEST_F(InstanceSpriteTest, TheBoxFollowsPositionScaleAndAngleAndIsRecomputedOnlyWhenRead) {
    int32_t sprite = MakeSprite(1, 8, 8);
    ASSERT_GE(sprite, 0);
    SpriteGeometry geometry;
    ASSERT_TRUE(InstanceSprite_Geometry(sprite, &geometry));
    ASSERT_EQ(geometry.left, 0);
    ASSERT_EQ(geometry.right, 15);
    CInstance instance(100, 50, 100001, -1, false);
    instance.SetSpriteIndex(sprite);
    EXPECT_TRUE(instance.IsBBoxDirty());
    EXPECT_EQ(instance.GetBBoxLeft(), 92);
    EXPECT_EQ(instance.GetBBoxRight(), 107);
    EXPECT_EQ(instance.GetBBoxTop(), 42);
    EXPECT_EQ(instance.GetBBoxBottom(), 57);
    EXPECT_FALSE(instance.IsBBoxDirty());
    instance.SetImageXScale(-2);  // a mirrored sprite: the edges swap
    EXPECT_TRUE(instance.IsBBoxDirty());
    EXPECT_EQ(instance.GetBBoxLeft(), 83);
    EXPECT_EQ(instance.GetBBoxRight(), 116);
    instance.SetImageXScale(1);
    instance.SetImageAngle(90);
    EXPECT_EQ(instance.GetBBoxLeft(), 92);
    EXPECT_EQ(instance.GetBBoxRight(), 107);
    EXPECT_EQ(instance.GetBBoxTop(), 43);
    EXPECT_EQ(instance.GetBBoxBottom(), 58);
    instance.SetPosition(0, 0);
    EXPECT_EQ(instance.GetBBoxLeft(), -8);
    // A mask that names no sprite leaves the instance without a box.
    instance.SetMaskIndex(sprite + 100);
    EXPECT_EQ(instance.GetBBoxLeft(), kNoBoundingBox);
    EXPECT_EQ(instance.GetBBoxBottom(), kNoBoundingBox);
}

TEST_F(InstanceSpriteTest, AnInstanceWithoutSpriteHasNoBox) {
    CInstance instance(10, 10, 100001, -1, false);
    EXPECT_EQ(instance.GetBBoxLeft(), kNoBoundingBox);
    EXPECT_EQ(instance.GetBBoxTop(), kNoBoundingBox);
    EXPECT_EQ(instance.GetBBoxRight(), kNoBoundingBox);
    EXPECT_EQ(instance.GetBBoxBottom(), kNoBoundingBox);
}

TEST_F(InstanceSpriteTest, FramesWrapWithTheAnimationEndAndAFewerFramedSpriteResetsTheIndex) {
    int32_t four = MakeSprite(4, 0, 0);
    int32_t two = MakeSprite(2, 0, 0);
    CInstance instance(0, 0, 100001, -1, false);
    instance.SetSpriteIndex(four);
    instance.image_speed = 1.5f;
    EXPECT_FALSE(instance.AdvanceAnimation());  // 1.5
    EXPECT_FALSE(instance.AdvanceAnimation());  // 3.0
    EXPECT_TRUE(instance.AdvanceAnimation());   // 4.5 wraps to 0.5
    EXPECT_FLOAT_EQ(instance.image_index, 0.5f);
    instance.image_index = 3;
    instance.SetSpriteIndex(two);
    EXPECT_EQ(instance.image_index, 0.0f);
    instance.image_index = 1.5f;
    instance.SetSpriteIndex(four);
    EXPECT_EQ(instance.image_index, 1.5f);
}

class InstancePathTest : public ::testing::Test {
protected:
    // Path 0: an open straight line from (0, 0) to (100, 0).
    void SetUp() override {
        Path_Free();
        CPath* line = Path_Data(Path_Add());
        line->SetClosed(false);
        line->AddPoint(0, 0, 100);
        line->AddPoint(100, 0, 100);
    }
    void TearDown() override { Path_Free(); }
};

TEST_F(InstancePathTest, AStoppedPathLeavesTheInstanceAtItsEnd) {
    CInstance instance(500, 500, 100001, -1, false);
    instance.StartPath(0, 30, 1, 0, false, 0);
    EXPECT_FLOAT_EQ(instance.GetX(), 0) << "an absolute path starts at its first point";
    EXPECT_FALSE(instance.AdvancePath());
    EXPECT_FLOAT_EQ(instance.GetX(), 30);
    EXPECT_FLOAT_EQ(instance.GetDirection(), 0) << "the motion follows the path";
    EXPECT_FLOAT_EQ(instance.GetSpeed(), 0);
    instance.AdvancePath();
    instance.AdvancePath();
    EXPECT_TRUE(instance.AdvancePath());
    EXPECT_EQ(instance.path_index, -1);
    EXPECT_FLOAT_EQ(instance.GetPathPosition(), 1);
    EXPECT_FLOAT_EQ(instance.GetX(), 100);
}

TEST_F(InstancePathTest, ReverseAndRelativePathsAndAStandingPathReportsNoEnd) {
    CInstance instance(10, 20, 100001, -1, false);
    instance.StartPath(0, 60, 1, 0, true, 3);
    instance.AdvancePath();
    EXPECT_TRUE(instance.AdvancePath()) << "1.2 is past the end";
    EXPECT_FLOAT_EQ(instance.GetPathPosition(), 0.8f);
    EXPECT_LT(instance.path_speed, 0);
    EXPECT_FLOAT_EQ(instance.GetX(), 90) << "relative: mapped from where it started";
    EXPECT_FLOAT_EQ(instance.GetY(), 20);
    CInstance still(0, 0, 100002, -1, false);
    still.StartPath(0, 0, 1, 0, true, 0);
    EXPECT_FALSE(still.AdvancePath()) << "at its start with speed 0: the end is not reported";
    EXPECT_EQ(still.path_index, 0);
    CInstance none(0, 0, 100003, -1, false);
    none.StartPath(7, 1, 1, 0, true, 0);
    EXPECT_EQ(none.path_index, -1) << "a path that does not exist";
}

// A path that reverses, restarts or continues goes on for good: landing
// exactly on either end turns it round, or takes it round, like passing the
// end does.  Each case runs three rounds of `steps`, after which the
// instance is back at the position it began at, going the same way, having
// reached an end `ends` times, once for each trip from end to end; the
// position never leaves 0..1.  A continuing path moves its anchor by the
// path's end-to-start offset on each lap and only then.  The speeds are
// exact in binary, so every position is exact.
TEST_F(InstancePathTest, APathGoingOnPassesBothEndsEvenWhenItLandsOnThem) {
    int32_t open = Path_Add(), closed = Path_Add();
    for (int32_t index : {open, closed}) {
        CPath* path = Path_Data(index);
        path->SetClosed(index == closed);
        path->AddPoint(0, 0, 100);
        path->AddPoint(64, 0, 100);
    }
    struct Case {
        float speed;
        bool closed;  // 128 pixels round, else 64 long
        float start;
        int32_t steps;
        int32_t ends;
    };
    const Case cases[] = {
        {1, false, 0, 128, 2},          // lands on 1, then on 0
        {-1, false, 1, 128, 2},         // backwards from the end, lands on 0 first
        {64, false, 0, 2, 2},           // a whole length a step: an end every step
        {-64, false, 1, 2, 2},
        {-16, false, 0.5f, 8, 2},
        {0.5f, false, 0, 256, 2},
        {2.5f, false, 0.25f, 256, 10},  // passes the ends, and lands on 0 once a round
        {-3, false, 0.75f, 128, 6},     // lands on 0 going backwards
        {0, false, 0, 1, 0},            // standing at the start
        {0, false, 1, 1, 0},            // standing at the end
        {1, true, 0, 256, 2},
        {-4, true, 1, 64, 2},
        {0.75f, true, 0.5f, 1024, 6},   // passes the ends, and lands on 0 once a round
        {128, true, 0, 2, 2},
        {0, true, 0, 1, 0},
    };
    const int32_t kRestart = 1, kContinue = 2, kReverse = 3;
    for (int32_t action : {kRestart, kContinue, kReverse}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "end action " << action << ", speed " << c.speed
                                            << (c.closed ? " closed" : " open") << " from " << c.start);
            CInstance instance(10, 20, 100001, -1, false);
            instance.StartPath(c.closed ? closed : open, c.speed, 1, 0, true, action);
            instance.SetPathPosition(c.start);
            // A lap of the open path moves the anchor 64 along; the closed
            // one ends where it starts.
            const float lap = action != kContinue || c.closed ? 0.0f : std::copysign(64.0f, c.speed);
            for (int32_t round = 1; round <= 3; ++round) {
                int32_t ends = 0;
                for (int32_t step = 0; step < c.steps; ++step) {
                    const float anchor = instance.pathXStart;
                    const bool reached = instance.AdvancePath();
                    if (reached) ++ends;
                    ASSERT_GE(instance.GetPathPosition(), 0) << "round " << round << " step " << step;
                    ASSERT_LE(instance.GetPathPosition(), 1) << "round " << round << " step " << step;
                    ASSERT_EQ(instance.pathXStart, reached ? anchor + lap : anchor)
                        << "round " << round << " step " << step;
                }
                EXPECT_EQ(ends, c.ends) << "round " << round;
                EXPECT_EQ(instance.GetPathPosition(), c.start) << "round " << round;
                EXPECT_EQ(instance.path_speed, c.speed) << "round " << round;
                EXPECT_EQ(instance.path_index, c.closed ? closed : open);
            }
            const double offset = c.closed ? 64 * (1 - std::fabs(2 * c.start - 1)) : 64 * c.start;
            EXPECT_FLOAT_EQ(instance.GetX(), static_cast<float>(10 + offset + 3 * c.ends * lap))
                << "back where it began, a lap on for each end a continuing path reached";
        }
    }
}

TEST(InstanceCopy, AssignAndTheSavedRecordKeepTheWholeState) {
    CInstance source(12.5f, -3, 100042, -1, false);
    source.SetSpeed(4);
    source.SetDirection(30);
    source.SetAlarm(3, 9);
    source.image_alpha = 0.5f;
    source.path_scale = 2;
    source.timeline_running = true;
    source.persistent = true;
    ScriptValue value = ScriptValue_Zero();
    ScriptValue_SetReal(&value, 77);
    source.Variables()->Set(100005, 0, &value);
    CInstance copy(0, 0, 1, -1, false);
    copy.carried = true;
    copy.Assign(&source, false);
    CStream stream;
    copy.Save(&stream);
    stream.SetPosition(0);
    CInstance loaded(0, 0, 2, -1, false);
    loaded.Load(&stream);
    for (CInstance* instance : {&copy, &loaded}) {
        EXPECT_EQ(instance->GetId(), 100042);
        EXPECT_FALSE(instance->carried);
        EXPECT_FLOAT_EQ(instance->GetX(), 12.5f);
        EXPECT_FLOAT_EQ(instance->GetSpeed(), 4);
        EXPECT_FLOAT_EQ(instance->GetDirection(), 30);
        EXPECT_FLOAT_EQ(instance->GetHSpeed(), source.GetHSpeed());
        EXPECT_EQ(instance->GetAlarm(3), 9);
        EXPECT_FLOAT_EQ(instance->image_alpha, 0.5f);
        EXPECT_FLOAT_EQ(instance->path_scale, 2);
        EXPECT_TRUE(instance->timeline_running);
        EXPECT_TRUE(instance->persistent);
        ScriptValue read = ScriptValue_Zero();
        EXPECT_TRUE(instance->Variables()->Get(100005, 0, &read));
        EXPECT_EQ(read.real, 77);
    }
}

// ---- the instance table ----------------------------------------------------------

class InstanceTableTest : public ::testing::Test {
protected:
    void TearDown() override { InstanceTable_Clear(); }
};

TEST_F(InstanceTableTest, FindRemoveAndSharedIds) {
    CInstance a(0, 0, 100000, -1, false), b(0, 0, 100512, -1, false), c(0, 0, 100000, -1, false);
    EXPECT_EQ(InstanceTable_Find(100000), nullptr);
    InstanceTable_Insert(&a);
    InstanceTable_Insert(&b);
    InstanceTable_Insert(&c);
    EXPECT_EQ(InstanceTable_Count(), 3);
    EXPECT_EQ(InstanceTable_Find(100000), &a) << "the one entered first";
    EXPECT_EQ(InstanceTable_Find(100512), &b);
    // 100000 and 100512 share a bucket: the walk gives them in insertion order.
    std::vector<CInstance*> order;
    InstanceTable_ForEach(
        [](CInstance* instance, void* context) {
            static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
            return true;
        },
        &order);
    EXPECT_EQ(order, (std::vector<CInstance*>{&a, &b, &c}));
    // Removing the second holder of an id takes out its own entry, not the
    // first one's: a deleted instance never stays reachable.
    EXPECT_TRUE(InstanceTable_Remove(&c));
    EXPECT_EQ(InstanceTable_Find(100000), &a);
    EXPECT_FALSE(InstanceTable_Remove(&c));
    EXPECT_TRUE(InstanceTable_Remove(&a));
    EXPECT_EQ(InstanceTable_Find(100000), nullptr);
    EXPECT_EQ(InstanceTable_Count(), 1);
}

TEST_F(InstanceTableTest, FreeAllDeletesEachInstanceOnceAndIdsCountOn) {
    Instance_SetLastId(100000);
    for (int i = 0; i < 600; ++i) InstanceTable_Insert(new CInstance(0, 0, Instance_NextId(), -1, false));
    EXPECT_EQ(Instance_GetLastId(), 100600);
    EXPECT_EQ(InstanceTable_Count(), 600);
    InstanceTable_FreeAll();  // a double delete would be caught by the sanitiser run
    EXPECT_EQ(InstanceTable_Count(), 0);
    EXPECT_EQ(InstanceTable_Find(100001), nullptr);
}

TEST_F(InstanceTableTest, TheScriptEngineFindsInstancesThroughTheTable) {
    GameRoom_InstallLookups();
    CInstance a(0, 0, 100123, -1, false);
    InstanceTable_Insert(&a);
    EXPECT_EQ(Instance_Find(100123), &a);
    EXPECT_EQ(Instance_Variables(&a), a.Variables());
    a.markedForDeletion = true;
    EXPECT_TRUE(Instance_IsMarkedForDeletion(&a));
    EXPECT_EQ(Object_Find(0), nullptr) << "no object table is loaded";
    InstanceLookup_Install(nullptr);
}

}  // namespace
