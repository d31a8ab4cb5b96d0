// Objects read from games made by quillpack: parent chains, the collision
// rule, per-event lists, run-time additions, cycles and the physics layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "resources/object.h"
#include "script/code.h"
#include "wad_test_util.h"

namespace {

// Loads each packed project through WadFixture and frees every object on teardown, so each test
// starts from an empty object table and the next load gets indices 0, 1, 2 and so on in file
// order.
class ObjectTest : public WadFixture {
protected:
    void TearDown() override {
        Object_FreeAll();
        WadFixture::TearDown();
    }
    // Packs the JSON into game bytes and requires both loading passes to succeed; a failure prints
    // the loader's last error.
    void Load(const std::string& json) { ASSERT_TRUE(BothPasses(qmtest::PackBytes(json))) << Wad_LastError(); }
    // The event an object holds itself in slot (type, number).
    static CEvent* Own(int32_t object, int32_t type, int32_t number) {
        // Reads only the slot the object holds itself; an event it inherits reads as null here, as
        // the child's step check below shows.
        return Object_Data(object)->GetEvent(type, number);
    }
};

// Indices follow file order: obj_gp is 0, obj_p is 1 and obj_c is 2, so the chain runs 2 to 1 to
// 0.
constexpr char kFamily[] = R"({"name": "g", "objects": [
    {"name": "obj_gp", "events": [{"type": "step", "code": "a = 1;"}, {"type": "create", "code": "a = 2;"}]},
    {"name": "obj_p", "parent": "obj_gp", "events": [{"type": "create", "code": "a = 3;"}]},
    {"name": "obj_c", "parent": "obj_p"}]})";

TEST_F(ObjectTest, EventsAreFoundInTheNearestAncestorThatHasThem) {
    Load(kFamily);
    int32_t found = -1;
    // The lookup walks up from obj_c and reports in `found` the index of the object that holds the
    // event.
    EXPECT_EQ(Object_FindEvent(2, EVENT_STEP, 0, &found), Own(0, EVENT_STEP, 0));
    EXPECT_EQ(found, 0) << "the grandparent holds the step event";
    EXPECT_EQ(Object_FindEvent(2, EVENT_CREATE, 0, &found), Own(1, EVENT_CREATE, 0));
    EXPECT_EQ(found, 1) << "the parent's create hides the grandparent's";
    EXPECT_EQ(Object_FindEvent(2, EVENT_DRAW, 0, &found), nullptr);
    // Object 99 does not exist, so the lookup returns null.
    EXPECT_EQ(Object_FindEvent(99, EVENT_STEP, 0, &found), nullptr);
    CObject* child = Object_Data(2);
    EXPECT_EQ(child->GetEvent(EVENT_STEP, 0), nullptr) << "not its own";
    EXPECT_TRUE(child->HasInheritedEvent(EVENT_STEP, 0));
    EXPECT_TRUE(child->HasAncestor(0));
    EXPECT_FALSE(child->HasAncestor(2));
    EXPECT_FALSE(Object_Data(0)->HasAncestor(2));
}

TEST_F(ObjectTest, ParentsThatWouldLoopAreRefused) {
    Load(kFamily);
    // An object cannot be its own parent.
    EXPECT_FALSE(Object_Data(2)->SetParent(2));
    // Making obj_c the parent of obj_gp would close the loop 0 to 2 to 1 to 0; it is refused and
    // the old parent, none, is kept.
    EXPECT_FALSE(Object_Data(0)->SetParent(2)) << "the grandchild cannot become the parent";
    EXPECT_EQ(Object_Data(0)->ParentIndex(), -1);
    EXPECT_TRUE(Object_Data(2)->SetParent(0));
    EXPECT_TRUE(Object_Data(1)->SetParent(-1));
    // The limit is accepted but leaves no parent, so obj_c no longer inherits obj_gp's step event.
    EXPECT_TRUE(Object_Data(2)->SetParent(kObjectIndexLimit));
    EXPECT_EQ(Object_Data(2)->Parent(), nullptr) << "an index of 100000 or more names no parent";
    EXPECT_FALSE(Object_Data(2)->HasInheritedEvent(EVENT_STEP, 0));

    std::vector<uint8_t> loop = qmtest::PackBytes(R"({"name": "g", "objects": [
        {"name": "obj_a", "parent": "obj_b"}, {"name": "obj_b", "parent": "obj_a"}]})");
    // The table is emptied first so the looping file loads into a fresh table.
    Object_FreeAll();
    EXPECT_FALSE(BothPasses(loop));
    EXPECT_NE(std::string(Wad_LastError()).find("is its own ancestor"), std::string::npos) << Wad_LastError();
}

TEST_F(ObjectTest, EventNumbersOutsideTheirRangeAreADamagedFile) {
    // A keyboard event 254, then its number made 300 (an entry is the number,
    // then the action count 1).
    std::vector<uint8_t> bytes = qmtest::PackBytes(R"({"name": "g", "objects": [{"name": "o", "events": [
        {"type": "keyboard", "number": 254, "code": "a = 1;"}]}]})");
    // The test's own comment gives the layout: the number word 254, then the action count 1.
    const std::vector<uint8_t> entry = {254, 0, 0, 0, 1, 0, 0, 0};
    auto at = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
    ASSERT_NE(at, bytes.end());
    // The two low bytes become 44 and 1, so the little-endian word is 44 + 1 * 256 = 300.
    at[0] = 44;
    at[1] = 1;
    EXPECT_FALSE(BothPasses(bytes));
    EXPECT_NE(std::string(Wad_LastError()).find("object 0 has event 5 with number 300"), std::string::npos)
        << Wad_LastError();
}

// Indices: obj_pb 0, obj_b 1, obj_a 2, obj_a2 3, obj_x 4, obj_y 5, obj_k 6.
constexpr char kCollisions[] = R"({"name": "g", "objects": [
    {"name": "obj_pb"},
    {"name": "obj_b", "parent": "obj_pb"},
    {"name": "obj_a", "events": [{"type": "collision", "with": "obj_pb", "code": "a = 1;"}]},
    {"name": "obj_a2", "events": [{"type": "collision", "with": "obj_pb", "code": "a = 1;"},
                                  {"type": "collision", "with": "obj_b", "code": "a = 2;"}]},
    {"name": "obj_x", "events": [{"type": "collision", "with": "obj_y", "code": "a = 1;"}]},
    {"name": "obj_y", "events": [{"type": "collision", "with": "obj_x", "code": "a = 1;"}]},
    {"name": "obj_k", "events": [{"type": "keyboard", "number": 65, "code": "a = 1;"},
                                 {"type": "keyboard", "number": 200, "code": "a = 1;"}]}]})";

TEST_F(ObjectTest, ACollisionWithAnObjectAlsoAnswersItsAncestors) {
    Load(kCollisions);
    int32_t found = -1;
    // Collision number 1 names obj_b; obj_a has only an event for obj_pb, held in its own slot 0,
    // and it answers because obj_pb is obj_b's parent.
    EXPECT_EQ(Object_FindEvent(2, EVENT_COLLISION, 1, &found), Own(2, EVENT_COLLISION, 0))
        << "obj_a meets obj_b through obj_b's parent";
    EXPECT_EQ(found, 2);
    EXPECT_EQ(Object_FindEvent(3, EVENT_COLLISION, 1, &found), Own(3, EVENT_COLLISION, 1))
        << "the event for the object itself wins over the one for its parent";
    // Collision events are not mirrored: obj_b has no event for obj_a even though obj_a has one
    // for obj_b's parent.
    EXPECT_EQ(Object_FindEvent(1, EVENT_COLLISION, 2, &found), nullptr);
}

TEST_F(ObjectTest, PerEventListsAndTheCollisionPairs) {
    Load(kCollisions);
    Object_Rebuild_Event_Lists();
    int32_t count = 0;
    const int32_t* pairs = Object_CollisionPairs(&count);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (int32_t i = 0; i < count; ++i) got.emplace_back(pairs[2 * i], pairs[2 * i + 1]);
    // obj_a's event for obj_pb yields pairs with obj_pb and its child obj_b; obj_a2 reaches obj_b
    // both directly and through the parent, yet each pair appears once.
    std::vector<std::pair<int32_t, int32_t>> expected = {{0, 2}, {1, 2}, {0, 3}, {1, 3}, {4, 5}};
    EXPECT_EQ(got, expected) << "(4, 5) once although both have the event";
    const int32_t* keys = Object_EventList(EVENT_KEYBOARD, 65, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(keys[0], 6);
    Object_EventList(EVENT_KEYBOARD, 200, &count);
    // Number 200 was loaded but gets no list.
    EXPECT_EQ(count, 0) << "keys above 128 get no list";
    Object_EventList(EVENT_COLLISION, 5, &count);
    EXPECT_EQ(count, 0) << "collisions use the pairs";
    Object_Rebuild_Event_Lists();
    Object_CollisionPairs(&count);
    // Without a fresh start the second rebuild would report 10 pairs.
    EXPECT_EQ(count, 5) << "a rebuild starts afresh";
}

TEST_F(ObjectTest, AddedAndDeletedObjectsAndNames) {
    Load(kCollisions);
    // The seven objects of kCollisions.
    EXPECT_EQ(Object_Count(), 7);
    EXPECT_EQ(Object_Add(), 7);
    EXPECT_STREQ(Object_Name(7), "__newobject7");
    EXPECT_TRUE(Object_Delete(7));
    EXPECT_FALSE(Object_Exists(7));
    // The count includes the deleted slot 7, so it stays 8.
    EXPECT_EQ(Object_Count(), 8);
    EXPECT_EQ(Object_Add(), 8) << "a deleted index is not reused";
    EXPECT_STREQ(Object_Name(7), "<undefined>");
    EXPECT_EQ(Object_Find_By_Name("obj_x"), 4);
    // Lookup by name is case-sensitive.
    EXPECT_EQ(Object_Find_By_Name("obj_X"), -1);
}

TEST_F(ObjectTest, PhysicsWordsFollowTheHeaderVersion) {
    const char* kProject = R"({"name": "g", "header_version": %d, "objects": [{"name": "o",
        "physics": {"enabled": true, "friction": 0.9, "awake": false, "kinematic": true, "density": 2,
                    "points": [[1, 2], [3, 4]]},
        "events": [{"type": "create", "code": "a = 1;"}]}]})";
    struct Case {
        int version;
        bool enabled;
        float friction;
        bool awake, kinematic;
        int points;
    };
    // Version 5 leaves every physics field at its default (disabled, friction 0.2, awake, not
    // kinematic, no points); version 8 reads enabled and the points but keeps the other defaults;
    // version 9 reads all of them.
    for (Case c : {Case{5, false, 0.2f, true, false, 0}, Case{8, true, 0.2f, true, false, 2},
                   Case{9, true, 0.9f, false, true, 2}}) {
        // The format string with a small integer filled in fits well within 1024 bytes.
        char json[1024];
        snprintf(json, sizeof json, kProject, c.version);
        Object_FreeAll();
        Load(json);
        const ObjectPhysics& physics = Object_Data(0)->Physics();
        EXPECT_EQ(physics.enabled, c.enabled) << c.version;
        EXPECT_FLOAT_EQ(physics.friction, c.friction) << c.version;
        EXPECT_EQ(physics.awake, c.awake) << c.version;
        EXPECT_EQ(physics.kinematic, c.kinematic) << c.version;
        ASSERT_EQ(physics.pointCount, c.points) << c.version;
        if (c.points > 0) {
            // The points are stored flat as x, y pairs, so index 3 is the y of the second point,
            // [3, 4].
            EXPECT_FLOAT_EQ(physics.points[3], 4.0f);
        }
        // Finding the create event after the points shows the reader stepped over exactly the
        // physics words this version holds.
        EXPECT_NE(Object_Data(0)->GetEvent(EVENT_CREATE, 0), nullptr) << "the events follow the points";
    }
}

TEST_F(ObjectTest, InstancesJoinTheListsOfTheirObjectAndItsAncestors) {
    Load(kFamily);
    // Two distinct addresses serve as list entries; the test only counts them and compares them by
    // value.
    auto* first = reinterpret_cast<CInstance*>(0x10);
    auto* second = reinterpret_cast<CInstance*>(0x20);
    Object_Data(2)->AddInstance(first);
    Object_Data(1)->AddInstance(second);
    EXPECT_EQ(Object_Data(2)->Instances().Count(), 1);
    EXPECT_EQ(Object_Data(0)->Instances().Count(), 0);
    // obj_gp holds no instance itself but sees both: first through obj_c and obj_p, second through
    // obj_p.
    EXPECT_EQ(Object_Data(0)->InstancesWithDescendants().Count(), 2);
    EXPECT_EQ(Object_Data(1)->InstancesWithDescendants().Count(), 2);
    EXPECT_TRUE(Object_Data(2)->RemoveInstance(first));
    EXPECT_EQ(Object_Data(0)->InstancesWithDescendants().Count(), 1);
    EXPECT_EQ(Object_Data(0)->InstancesWithDescendants().Head()->value, second);
    // Removing an instance that is no longer listed reports false.
    EXPECT_FALSE(Object_Data(2)->RemoveInstance(first));
    // Leaves every list empty before teardown frees the objects.
    Object_Data(1)->RemoveInstance(second);
}

TEST_F(ObjectTest, PreparationCompilesEveryEventAndLogsEachObject) {
    Load(kFamily);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Object_Prepare());
    std::string log = testing::internal::GetCapturedStdout();
    // The log names the count, then each object by index and name in table order.
    EXPECT_NE(log.find("Preparing 3 objects:\n\tObjects 0: obj_gp\n\tObjects 1: obj_p\n\tObjects 2: obj_c\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(Own(0, EVENT_STEP, 0)->Code()->IsCompiled());
}

}  // namespace
