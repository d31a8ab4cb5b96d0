// Performing events: the parent chain, the current-event globals around each
// event (nested ones too), the relative flag, pending room changes, and the
// event names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/object.h"
#include "resources/wad_test_util.h"
#include "script/event_context.h"
#include "script/function_table.h"
#include "script/instance_lookup.h"
#include "world/event.h"
#include "world/main_loop.h"

namespace {

// A room of instances that are only an object index and a deletion mark:
// the event layer needs nothing more of them.
struct TestInstance {
    int32_t objectIndex;
    bool deleted;
};
// The room that ForEachActive walks, in the order instances were added; the tests own these
// objects, and TearDown deletes them.
std::vector<TestInstance*> g_room;

// The event layer only passes these pointers back to the hooks below, which turn them into
// TestInstance again before reading them.
CInstance* AsInstance(TestInstance* instance) { return reinterpret_cast<CInstance*>(instance); }
TestInstance* AsTest(CInstance* instance) { return reinterpret_cast<TestInstance*>(instance); }

CInstance* FindNone(int32_t) { return nullptr; }
// Visits in insertion order and stops as soon as the visitor returns false.
void ForEachActive(InstanceVisitor visit, void* context) {
    for (TestInstance* instance : g_room)
        if (!visit(AsInstance(instance), context)) return;
}
// Walks of a single object visit nothing, because these tests raise events only on given instances
// or on the whole room.
void ForEachOfObject(int32_t, InstanceVisitor, void*) {}
CVariableList* NoVariables(CInstance*) { return nullptr; }
bool IsDeleted(CInstance* instance) { return AsTest(instance)->deleted; }
int32_t ObjectOf(CInstance* instance) { return AsTest(instance)->objectIndex; }
// The world installed for lookups: no instance is found by id, objects come from the loaded game,
// and the last hook is left null.
const InstanceWorld kTestWorld = {FindNone, Object_Data, ForEachActive, ForEachOfObject, NoVariables, IsDeleted, nullptr};

CInstance* AddInstance(int32_t objectIndex) {
    g_room.push_back(new TestInstance{objectIndex, false});
    return AsInstance(g_room.back());
}

struct Seen {
    int32_t type, number, object;
    CInstance* self;
    bool relative;
};
std::vector<Seen> g_seen;

// Takes a snapshot of the current-event globals and the relative flag at the moment the event's
// code calls test_record.
void Record(ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    g_seen.push_back({g_eventContext.type, g_eventContext.number, g_eventContext.object, self, ArgumentRelative_Get()});
}

// Raises user event 0 of the caller's object from inside an event.
void Nested(ScriptValue*, CInstance* self, CInstance* other, int32_t, ScriptValue*) {
    Perform_Event_Instance(self, other, EVENT_OTHER, kOtherUser0);
}

// Objects are indexed in order, so obj_gp is 0, obj_p is 1 and obj_c is 2. Only obj_gp holds the
// step event and Other event 10, so a child's inherited events must run with object 0.
constexpr char kGame[] = R"({"name": "g", "objects": [
    {"name": "obj_gp", "events": [{"type": "step", "code": "test_record();"},
                                  {"type": "other", "number": 10, "code": "test_record();"}]},
    {"name": "obj_p", "parent": "obj_gp"},
    {"name": "obj_c", "parent": "obj_p", "events": [{"type": "create", "code": "test_record(); test_nested(); test_record();"}]}]})";

class EventTest : public WadFixture {
protected:
    void SetUp() override {
        int32_t id;
        // Function_Find keeps a later test in the same process from adding the functions a second
        // time.
        if (!Function_Find("test_record", &id)) Function_Add("test_record", Record, 0);
        if (!Function_Find("test_nested", &id)) Function_Add("test_nested", Nested, 0);
        g_seen.clear();
        ASSERT_TRUE(BothPasses(qmtest::PackBytes(kGame))) << Wad_LastError();
        ASSERT_TRUE(Object_Prepare());
        InstanceLookup_Install(&kTestWorld);
        Event_SetInstanceObjectSource(ObjectOf);
        // Sentinel values, so the tests can check that each event puts back the context it found.
        g_eventContext = {-7, -8, -9, 0};
    }
    void TearDown() override {
        // Clears the globals the tests change, so the next test starts with no pending room change
        // and no relative flag.
        g_RoomChangeCode = kRoomChangeNone;
        ArgumentRelative_Set(0);
        for (TestInstance* instance : g_room) delete instance;
        g_room.clear();
        InstanceLookup_Install(nullptr);
        Event_SetInstanceObjectSource(nullptr);
        Object_FreeAll();
        WadFixture::TearDown();
    }
};

TEST_F(EventTest, AnInheritedEventRunsWithTheAncestorAsEventObjectAndTheGlobalsComeBack) {
    CInstance* child = AddInstance(2);
    ArgumentRelative_Set(1);
    // The relative flag is set beforehand to show that the event clears it while it runs and
    // restores it afterwards.
    Perform_Event_Instance(child, child, EVENT_STEP, kStepNormal);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].type, EVENT_STEP);
    EXPECT_EQ(g_seen[0].number, kStepNormal);
    EXPECT_EQ(g_seen[0].object, 0) << "the grandparent holds the event";
    EXPECT_EQ(g_seen[0].self, child);
    EXPECT_FALSE(g_seen[0].relative) << "actions start with the relative flag off";
    EXPECT_TRUE(ArgumentRelative_Get()) << "and it comes back";
    EXPECT_EQ(g_eventContext.type, -7);
    EXPECT_EQ(g_eventContext.number, -8);
    EXPECT_EQ(g_eventContext.object, -9);
}

// obj_c's create event records itself, raises user event 0 (answered by obj_gp), then records
// again, giving three records in total.
TEST_F(EventTest, EventsRaisedInsideEventsNest) {
    CInstance* child = AddInstance(2);
    Perform_Event(child, child, 2, EVENT_CREATE, 0);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].type, EVENT_CREATE);
    EXPECT_EQ(g_seen[0].object, 2);
    EXPECT_EQ(g_seen[1].type, EVENT_OTHER);
    EXPECT_EQ(g_seen[1].number, kOtherUser0);
    EXPECT_EQ(g_seen[1].object, 0);
    EXPECT_EQ(g_seen[2].type, EVENT_CREATE) << "the outer event's globals after the inner one";
    EXPECT_EQ(g_seen[2].object, 2);
}

TEST_F(EventTest, NothingRunsWhileARoomChangeIsPending) {
    CInstance* child = AddInstance(2);
    // Any code other than kRoomChangeNone blocks events, both 0 and kRoomChangeEndGame, for one
    // instance or for the whole room.
    g_RoomChangeCode = 0;
    Perform_Event_Instance(child, child, EVENT_STEP, kStepNormal);
    Perform_Event_All(EVENT_STEP, kStepNormal);
    EXPECT_TRUE(g_seen.empty());
    g_RoomChangeCode = kRoomChangeEndGame;
    Perform_Event_Instance(child, child, EVENT_STEP, kStepNormal);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(EventTest, EveryLiveInstanceOfTheRoomAndNoMissingOne) {
    CInstance* first = AddInstance(1);
    CInstance* gone = AddInstance(0);
    CInstance* last = AddInstance(2);
    AsTest(gone)->deleted = true;
    Perform_Event_All(EVENT_STEP, kStepNormal);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].self, first);
    EXPECT_EQ(g_seen[1].self, last);
    // Each call fails on one input: a null instance, object 1 with no draw event in its parent
    // chain, and object 57, which does not exist.
    Perform_Event_Instance(nullptr, nullptr, EVENT_STEP, kStepNormal);
    Perform_Event(first, first, 1, EVENT_DRAW, 0);
    Perform_Event(first, first, 57, EVENT_STEP, 0);
    EXPECT_EQ(g_seen.size(), 2u) << "no instance, no event, no object: nothing runs";
}

// Only timeline 4 has a moment, moment 1, at time 30; its event is borrowed from obj_gp's step, so
// test_record reports it.
CEvent* MomentOfTimeline4(int32_t timeline, int32_t moment, int32_t* time) {
    if (timeline != 4 || moment != 1) return nullptr;
    *time = 30;
    return Object_Data(0)->GetEvent(EVENT_STEP, kStepNormal);
}

TEST_F(EventTest, ATimelineMomentRunsAsTheTimelinesEvent) {
    CInstance* self = AddInstance(1);
    Perform_Event_Timeline(self, self, 4, 1);
    EXPECT_TRUE(g_seen.empty()) << "no timeline module: no moment";
    Event_SetTimelineMomentSource(MomentOfTimeline4);
    Perform_Event_Timeline(self, self, 4, 1);
    // Moment 2 has no event, and the pending room change set next blocks moment 1, so only the
    // first call records anything.
    Perform_Event_Timeline(self, self, 4, 2);
    g_RoomChangeCode = 0;
    Perform_Event_Timeline(self, self, 4, 1);
    Event_SetTimelineMomentSource(nullptr);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].type, kTimelineEventType);
    // The moment runs with its time (30) as the event number and the timeline index (4) as the
    // event object.
    EXPECT_EQ(g_seen[0].number, 30);
    EXPECT_EQ(g_seen[0].object, 4);
    EXPECT_EQ(g_eventContext.type, -7);
}

TEST(EventNameTest, ShortAndFullNames) {
    struct Case {
        int32_t type, number;
        const char* shortName;
        const char* fullName;
    };
    const Case cases[] = {
        {EVENT_CREATE, 0, "Create", "Create Event"},
        {EVENT_ALARM, 3, "Alarm 3", "Alarm Event for alarm 3"},
        {EVENT_STEP, kStepBegin, "BeginStep", " Step Event1"},
        {EVENT_STEP, kStepNormal, "Step", " Step Event0"},
        {EVENT_STEP, kStepEnd, "EndStep", " Step Event2"},
        {EVENT_KEYBOARD, 65, "A-key", "Keyboard Event for A-key Key"},
        {EVENT_KEYBOARD, 100, "Keypad-4", "Keyboard Event for Keypad-4 Key"},
        {EVENT_KEYPRESS, 113, "press F2", "Key Press Event for F2 Key"},
        {EVENT_KEYRELEASE, 37, "release <Left>", "Key Release Event for <Left> Key"},
        {EVENT_KEYBOARD, 200, "<unknown>", "Keyboard Event for <unknown> Key"},
        {EVENT_MOUSE, 23, "Joystick 1 Button 3", "Mouse Event for Joystick 1 Button 3"},
        {EVENT_MOUSE, 58, "Glob Middle Released", "Mouse Event for Glob Middle Released"},
        {EVENT_OTHER, 12, "User Defined 2", "Other Event: User Defined 2"},
        {EVENT_OTHER, 47, "Outside View 7", "Other Event: Outside View 7"},
        {EVENT_OTHER, 61, "Sound Loaded", "Web Event: Sound Loaded"},
        {EVENT_OTHER, 62, "<unknown>", "Web Event: <unknown>"},
        {EVENT_DRAW, 0, "Draw", "Draw Event"},
        {EVENT_TRIGGER, 0, "<Unknown Event>", "<Unknown Event>"},
    };
    for (const Case& c : cases) {
        // Short and full names follow different patterns, for example step kStepBegin is
        // "BeginStep" but " Step Event1", and unknown keys and events get placeholder names.
        EXPECT_STREQ(Event_GetName(c.type, c.number), c.shortName) << c.type << " " << c.number;
        EXPECT_STREQ(Event_GetFullName(c.type, c.number), c.fullName) << c.type << " " << c.number;
    }
}

}  // namespace
