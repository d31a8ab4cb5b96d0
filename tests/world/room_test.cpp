// Rooms: defaults, the ROOM entry as quillpack writes it (backgrounds,
// views, instances, tiles), copying, the instance lists in depth order, the
// deactivated list, tiles, the room-state record, the room table and order,
// and the preparation of creation codes.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/stream.h"
#include "game_flow_test_game.h"
#include "resources/room_order.h"
#include "script/error_report.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/room.h"
#include "world/room_table.h"

namespace {

// Follows the next pointers from the active list's head to the end, so the tests can compare the
// whole depth order in one expectation.
std::vector<CInstance*> ActiveOrder(const CRoom& room) {
    std::vector<CInstance*> order;
    for (CInstance* instance = room.Active().head; instance != nullptr; instance = instance->next)
        order.push_back(instance);
    return order;
}

// An instance of no object at a depth.
CInstance* At(float depth) {
    // Each call takes a fresh id from Instance_NextId, which the tests use to find instances in
    // the instance table.
    auto* instance = new CInstance(0, 0, Instance_NextId(), -1, false);
    instance->StoreDepth(depth);
    return instance;
}

// TearDown clears the instance table, so instances and ids from one test never reach another
// test's InstanceTable_Count or InstanceTable_Find.
class RoomListTest : public ::testing::Test {
protected:
    void TearDown() override { InstanceTable_Clear(); }
    CRoom room;
};

// The checks cover every background and view slot, not only the first, so a slot left
// uninitialised fails here.
TEST(RoomDefaults, ANewRoom) {
    CRoom room;
    EXPECT_EQ(room.speed, 30);
    EXPECT_EQ(room.width, 640);
    EXPECT_EQ(room.height, 480);
    EXPECT_EQ(room.colour, 0xC0C0C0u);
    EXPECT_TRUE(room.showColour);
    for (const RoomBackground& b : room.backgrounds) {
        EXPECT_FALSE(b.visible);
        EXPECT_TRUE(b.htiled && b.vtiled);
        EXPECT_EQ(b.index, -1);
    }
    for (const RoomView& v : room.views) {
        EXPECT_FALSE(v.visible);
        EXPECT_EQ(v.wview, 640);
        EXPECT_EQ(v.hport, 480);
        EXPECT_EQ(v.hborder, 32);
        EXPECT_EQ(v.vspeed, -1);
        EXPECT_EQ(v.surface, -1);
    }
}

// The list runs from lower depth at the head to higher at the tail: first(0), deep(10), second(0)
// come out first, second, deep. An unchanged depth leaves first in place, but depth 10 moves it
// behind deep, the last of its new equals; depth -5 goes ahead of all.
TEST_F(RoomListTest, EqualDepthsKeepTheirOrderAndAChangedDepthGoesBehindItsNewEquals) {
    CInstance* first = At(0);
    CInstance* deep = At(10);
    CInstance* second = At(0);
    for (CInstance* instance : {first, deep, second}) room.AddInstance(instance);
    EXPECT_EQ(ActiveOrder(room), (std::vector<CInstance*>{first, second, deep}));
    room.SetInstanceDepth(first, 0);
    EXPECT_EQ(ActiveOrder(room), (std::vector<CInstance*>{first, second, deep})) << "the same depth: no move";
    room.SetInstanceDepth(first, 10);
    EXPECT_EQ(ActiveOrder(room), (std::vector<CInstance*>{second, deep, first}));
    CInstance* front = At(-5);
    room.AddInstance(front);
    EXPECT_EQ(room.Active().head, front);
    EXPECT_EQ(room.Active().count, 4);
    EXPECT_EQ(InstanceTable_Find(front->GetId()), front);
}

// The deactivated flag takes effect only at UpdateActive. The deactivated list keeps a before c,
// and a reactivated a goes behind b, its equal in depth. Removal drops c from the deactivated list
// and b from the active list; the table count of 1 shows that both also leave the instance table.
TEST_F(RoomListTest, DeactivatingAndActivatingMovesBetweenTheLists) {
    CInstance* a = At(0);
    CInstance* b = At(0);
    CInstance* c = At(0);
    for (CInstance* instance : {a, b, c}) room.AddInstance(instance);
    a->deactivated = true;
    c->deactivated = true;
    room.UpdateActive();
    EXPECT_EQ(ActiveOrder(room), (std::vector<CInstance*>{b}));
    EXPECT_EQ(room.Deactivated().count, 2);
    EXPECT_EQ(room.Deactivated().head, a);
    EXPECT_EQ(InstanceTable_Find(a->GetId()), a) << "still found by id";
    a->deactivated = false;
    room.UpdateActive();
    EXPECT_EQ(ActiveOrder(room), (std::vector<CInstance*>{b, a})) << "back behind its equals";
    c->markedForDeletion = true;
    room.RemoveInstance(c);  // from the deactivated list
    EXPECT_EQ(room.Deactivated().count, 0);
    b->markedForDeletion = true;
    room.RemoveMarkedInstances();
    EXPECT_EQ(ActiveOrder(room), (std::vector<CInstance*>{a}));
    EXPECT_EQ(InstanceTable_Count(), 1);
}

// On load, the active instances come back sorted by depth, b(1) before a(5). The deactivated ones
// keep the order they had when deactivated, which was the active order by depth.
TEST_F(RoomListTest, SavingAndLoadingKeepsTheDeactivatedOrderAndSortsTheActiveOnes) {
    CInstance* a = At(5);
    CInstance* b = At(1);
    CInstance* d1 = At(9);
    CInstance* d2 = At(3);
    for (CInstance* instance : {a, b, d1, d2}) room.AddInstance(instance);
    d1->deactivated = d2->deactivated = true;
    room.UpdateActive();
    // The eighth field is the depth; its value 7 is checked after the load.
    RoomTile tile = {1, 2, 3, 0, 0, 16, 16, 7, 0, 1, 1, 0xFFFFFF, 1, true};
    room.AddTile(tile);
    room.caption = nullptr;
    room.SetCaption("Saved");
    CStream stream;
    room.SaveToStream(&stream);
    stream.SetPosition(0);
    CRoom loaded;
    ASSERT_TRUE(loaded.LoadFromStream(&stream));
    ASSERT_EQ(loaded.Active().count, 2);
    EXPECT_EQ(loaded.Active().head->GetId(), b->GetId());
    EXPECT_EQ(loaded.Active().tail->GetId(), a->GetId());
    ASSERT_EQ(loaded.Deactivated().count, 2);
    // Deactivated in active-list order: d2 (depth 3) first.
    EXPECT_EQ(loaded.Deactivated().head->GetId(), d2->GetId());
    EXPECT_EQ(loaded.Deactivated().tail->GetId(), d1->GetId());
    EXPECT_STREQ(loaded.caption, "Saved");
    ASSERT_EQ(loaded.TileCount(), 1);
    EXPECT_EQ(loaded.Tile(0)->depth, 7);
    // Another version is refused and leaves the room cleared.
    CStream other;
    other.WriteInteger(541);
    other.SetPosition(0);
    EXPECT_FALSE(loaded.LoadFromStream(&other));
    EXPECT_EQ(loaded.Active().count, 0);
    EXPECT_EQ(loaded.TileCount(), 0);
}

// ---- tiles ----------------------------------------------------------------------

RoomTile TileAt(float x, float y, float depth) { return {x, y, 0, 0, 0, 10, 10, depth, 0, 1, 1, 0xFFFFFF, 1, true}; }

// The three tiles start at indices 0, 1, 2 in the order added. SortTiles puts higher depths first
// (20, 10, 0), so the depth-10 tile moves from index 0 to index 1, and FindTile by id follows it.
TEST(RoomTiles, FindingDeletingAndSortingByDepth) {
    CRoom room;
    int32_t i10 = room.AddTile(TileAt(0, 0, 10));
    room.AddTile(TileAt(0, 0, 20));
    room.AddTile(TileAt(50, 0, 0));
    // AddTile returned index 0. The tile's own id is what FindTile takes, and it is a different
    // number from the index.
    int32_t id10 = room.Tile(i10)->id;
    EXPECT_EQ(room.FindTile(id10), 0);
    room.SortTiles();
    EXPECT_EQ(room.Tile(0)->depth, 20);
    EXPECT_EQ(room.Tile(1)->depth, 10);
    EXPECT_EQ(room.FindTile(id10), 1);
    // The right edge: tile_find misses it, tile_delete_at takes it.
    EXPECT_EQ(room.FindTileAt(60, 5, false), -1);
    EXPECT_EQ(room.FindTileAt(59, 5, false), 2);
    EXPECT_EQ(room.FindTileAt(55, 5, true), -1) << "depth 0 is no foreground tile for tile_find";
    room.DeleteTileAt(60, 5, true);
    EXPECT_EQ(room.TileCount(), 2) << "but tile_delete_at takes it in either mode";
    // A deleted tile's id is not found even where the cache still points.
    EXPECT_EQ(room.FindTile(id10), 1);
    // The removed tile's id no longer resolves, even though FindTile found it at index 1 just
    // before.
    room.DeleteTile(1);
    EXPECT_EQ(room.FindTile(id10), -1);
    // The new depth-20 tile goes in at index 1, behind the older depth-20 tile. The layer calls
    // act on both tiles: hide, shift x from 0 to 5, then delete, which leaves none.
    room.AddTile(TileAt(0, 0, 20));
    room.HideTileLayer(20);
    EXPECT_FALSE(room.Tile(0)->visible);
    room.ShiftTileLayer(20, 5, 0);
    EXPECT_EQ(room.Tile(1)->x, 5);
    room.DeleteTileLayer(20);
    EXPECT_EQ(room.TileCount(), 0);
}

// ---- rooms from the game file ----------------------------------------------------------

constexpr char kRooms[] = R"({"name": "rooms", "last_instance_id": 100000, "last_tile_id": 500,
  "objects": [{"name": "obj_a", "depth": 3}],
  "rooms": [
    {"name": "r_main", "width": 800, "height": 600, "speed": 45, "persistent": true, "colour": 255,
     "views_enabled": true,
     "backgrounds": [{"visible": true, "background": 2, "x": 4, "y": -6, "htiled": false, "hspeed": 2, "vspeed": -1}],
     "views": [{}, {"visible": true, "xview": 10, "yview": 20, "wview": 320, "hview": 240, "xport": 5, "yport": 6,
                    "wport": 640, "hport": 480, "hborder": 8, "vborder": 9, "hspeed": 3, "vspeed": 4,
                    "object": "obj_a"}],
     "instances": [{"object": "obj_a", "x": 7, "y": 8, "colour": 2164195328, "xscale": 2, "rotation": 30},
                   {"object": "obj_a", "x": 1, "y": 2, "code": "x = 1;"}],
     "tiles": [{"background": 2, "x": 16, "y": 32, "left": 1, "top": 2, "width": 8, "height": 9, "depth": -4,
                "xscale": 0.5, "colour": 2164195328},
               {"background": 3, "depth": 9, "id": 777}]},
    {"name": "r_b"}, {"name": "r_c"}, {"name": "r_d"}],
  "room_order": ["r_d", "r_b", "r_c"]})";

// Load packs the JSON game and loads it, so each test starts from a room table built the way a
// game builds it.
class RoomTableTest : public gametest::GameFixture {};

// The test first checks the table room's fields against the JSON, then enters a copy of it with
// Assign, so that the records become instances and tiles.
TEST_F(RoomTableTest, TheRoomEntryWithItsLayersViewsInstancesAndTiles) {
    Load(kRooms);
    ASSERT_EQ(Room_Count(), 4);
    CRoom* table = Room_Data(0);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(Room_Name(0), "r_main");
    EXPECT_EQ(table->width, 800);
    EXPECT_EQ(table->speed, 45);
    EXPECT_TRUE(table->persistent);
    EXPECT_TRUE(table->viewsEnabled);
    const RoomBackground& b = table->backgrounds[0];
    EXPECT_TRUE(b.visible);
    EXPECT_EQ(b.index, 2);
    EXPECT_EQ(b.y, -6);
    EXPECT_FALSE(b.htiled);
    EXPECT_EQ(b.hspeed, 2);
    EXPECT_EQ(table->backgrounds[1].index, -1);
    const RoomView& v = table->views[1];
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.xview, 10);
    EXPECT_EQ(v.hview, 240);
    EXPECT_EQ(v.yport, 6);
    EXPECT_EQ(v.vborder, 9);
    EXPECT_EQ(v.vspeed, 4);
    // The view's object is given by name in the JSON and resolves to index 0, because obj_a is the
    // first object.
    EXPECT_EQ(v.object, 0);
    EXPECT_FALSE(table->views[0].visible);
    ASSERT_NE(table->Definition(), nullptr);
    EXPECT_EQ(table->Definition()->instances.length, 2);
    EXPECT_EQ(table->Active().count, 0) << "a table room holds records, not instances";

    CRoom current;
    // Assign with true makes instances from the records. Their ids continue from last_instance_id
    // 100000, giving 100001 and 100002 in record order, because both share the object's depth 3.
    current.Assign(table, true);
    ASSERT_EQ(current.Active().count, 2);
    CInstance* first = current.Active().head;
    EXPECT_EQ(first->GetId(), 100001);
    EXPECT_EQ(first->GetDepth(), 3) << "the object's depth";
    // The colour 2164195328 is 0x80FF0000: the low 24 bits become the blend 0xFF0000 and the top
    // byte 0x80 becomes the alpha 128/255. The tile's colour below splits the same way.
    EXPECT_EQ(first->image_blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(first->image_alpha, 128 / 255.0f);
    EXPECT_EQ(first->GetImageXScale(), 2);
    EXPECT_EQ(first->GetImageAngle(), 30);
    EXPECT_EQ(first->creationCode, nullptr);
    EXPECT_NE(current.Active().tail->creationCode, nullptr);
    EXPECT_EQ(InstanceTable_Find(100002), current.Active().tail);
    ASSERT_EQ(current.TileCount(), 2);
    const RoomTile* tile = current.Tile(0);
    EXPECT_EQ(tile->x, 16);
    EXPECT_EQ(tile->height, 9);
    EXPECT_EQ(tile->depth, -4);
    // The second tile claims id 777, above last_tile_id 500, so the first tile, which has no id,
    // gets 778.
    EXPECT_EQ(tile->id, 778) << "quillpack numbers it after the largest id in use";
    EXPECT_EQ(tile->xscale, 0.5f);
    EXPECT_EQ(tile->blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(tile->alpha, 128 / 255.0f);
    EXPECT_EQ(current.Tile(1)->id, 777);
    EXPECT_EQ(current.Tile(1)->background, 3);
    // One scroll adds each background's speed to its position: x 4 + 2 = 6 and y -6 + -1 = -7.
    current.ScrollBackgrounds();
    EXPECT_EQ(current.backgrounds[0].x, 6);
    EXPECT_EQ(current.backgrounds[0].y, -7);
}

// Names are matched case-sensitively. An index outside the table gives "<undefined>" or null. The
// room order r_d, r_b, r_c makes 3 first and 2 last, and r_main (index 0) has neither a next nor a
// previous room.
TEST_F(RoomTableTest, LookupsTheRoomOrderAndRunTimeRooms) {
    Load(kRooms);
    EXPECT_EQ(Room_Find("r_c"), 2);
    EXPECT_EQ(Room_Find("R_C"), -1);
    EXPECT_STREQ(Room_Name(9), "<undefined>");
    EXPECT_EQ(Room_Data(-1), nullptr);
    EXPECT_EQ(Room_First(), 3);
    EXPECT_EQ(Room_Last(), 2);
    EXPECT_EQ(Room_Next(3), 1);
    EXPECT_EQ(Room_Previous(3), -1);
    EXPECT_EQ(Room_Next(2), -1);
    EXPECT_EQ(Room_Previous(2), 1);
    EXPECT_EQ(Room_Next(0), -1) << "a room outside the order";
    // A run-time room is appended at the end of the table, gets a generated name and has the
    // default speed.
    EXPECT_EQ(Room_Add(), 4);
    EXPECT_STREQ(Room_Name(4), "__newroom4");
    EXPECT_EQ(Room_Data(4)->speed, 30);
    // Duplicating an index that does not exist returns -1 and adds nothing; the count stays 5.
    EXPECT_EQ(Room_Duplicate(17), -1);
    EXPECT_EQ(Room_Count(), 5);
    int32_t copy = Room_Duplicate(0);
    EXPECT_EQ(copy, 5);
    EXPECT_EQ(Room_Data(copy)->width, 800);
    // The copy's records are its own: adding to it or clearing it leaves the
    // source room's definition as it was.
    const int32_t sourceInstances = Room_Data(0)->Definition()->instances.length;
    const int32_t sourceTiles = Room_Data(0)->Definition()->tiles.length;
    ASSERT_GT(sourceInstances, 0);
    EXPECT_EQ(Room_Data(copy)->Definition()->instances.length, sourceInstances);
    Room_Data(copy)->AddInstanceDef(1, 2, 0);
    Room_Data(copy)->AddTileDef(0, 0, 0, 8, 8, 0, 0, 0, 1, 1, 0xFFFFFF, 1);
    EXPECT_EQ(Room_Data(copy)->Definition()->instances.length, sourceInstances + 1);
    EXPECT_EQ(Room_Data(0)->Definition()->instances.length, sourceInstances);
    EXPECT_EQ(Room_Data(0)->Definition()->tiles.length, sourceTiles);
    Room_Data(copy)->ClearInstanceDefs();
    EXPECT_EQ(Room_Data(0)->Definition()->instances.length, sourceInstances);
    int32_t last = Instance_GetLastId();
    // The record's id is one past the last instance id, and the x of 3.7 is stored as 3.
    EXPECT_EQ(Room_Data(4)->AddInstanceDef(3.7f, 4.2f, 0), last + 1);
    EXPECT_EQ(Room_Data(4)->Definition()->instances[0].x, 3);
    // room_assign: the slot becomes a copy of the other room and keeps its name.
    EXPECT_TRUE(Room_Assign(1, 0));
    EXPECT_STREQ(Room_Name(1), "r_b");
    EXPECT_EQ(Room_Data(1)->width, 800);
    EXPECT_EQ(Room_Data(1)->Active().count, 0) << "its instances are made when the room is entered";
    Room_Data(1)->ClearInstanceDefs();
    EXPECT_EQ(Room_Data(0)->Definition()->instances.length, sourceInstances);
    EXPECT_FALSE(Room_Assign(1, 40));
}

// The error in r0 must fail the whole preparation, even though r1 compiles after it. The compile
// message goes to stdout, so it is captured.
TEST_F(RoomTableTest, AFailedRoomCreationCodeFailsThePreparationEvenWhenALaterRoomCompiles) {
    m_bytes = qmtest::PackBytes(R"({"name": "bad", "rooms": [{"name": "r0", "code": "x = ;"}, {"name": "r1", "code": "y = 2;"}]})");
    // Loading the code and the chunks succeeds; the bad source is only found when Room_Prepare
    // compiles the creation codes.
    ASSERT_TRUE(Code_LoadFromWad(m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    ASSERT_TRUE(Wad_ProcessChunks(m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Room_Prepare());
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("COMPILATION ERROR in room script\n"), std::string::npos) << output;
    // The failed preparation's state is reset here, so the tests that run after this one start
    // with no pending room change and no reported error.
    g_RoomChangeCode = kRoomChangeNone;
    Error_Report_Reset();
}

// A damaged instance list (a count far beyond the file) fails the load with
// its reason at once, and a record outside the file too.
TEST_F(RoomTableTest, ADamagedInstanceListFailsTheLoad) {
    // Each case patches one word of a freshly packed game, so every load meets exactly one damaged
    // value.
    std::vector<uint8_t> bytes = qmtest::PackBytes(
        R"({"name": "d", "objects": [{"name": "o"}], "rooms": [{"name": "r0", "instances": [{"object": "o"}]}]})");
    size_t room = std::string(bytes.begin(), bytes.end()).find("ROOM");
    ASSERT_NE(room, std::string::npos);
    uint32_t entry = qmtest::GetU32(bytes, room + 12);  // slot 0 of the room list
    // The thirteenth word of the room entry is read as the offset of the room's instance list,
    // whose first word is the count.
    uint32_t instances = qmtest::GetU32(bytes, entry + 4 * 12);
    struct Case {
        uint32_t at, value;
        const char* reason;
    };
    const Case cases[] = {
        {instances, 0x7FFFFFFF, "ROOM r0: the instance list lies outside the file"},
        {instances + 4, 0xFFFFFF00, "ROOM r0: instance record 0 lies outside the file"},
    };
    // Each case starts from an unpatched copy of the bytes and calls Wad_Free afterwards, so the
    // two cases do not affect each other.
    for (const Case& c : cases) {
        m_bytes = bytes;
        qmtest::SetU32(m_bytes, c.at, c.value);
        ASSERT_TRUE(Code_LoadFromWad(m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
        EXPECT_FALSE(Wad_ProcessChunks(m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
        EXPECT_NE(std::string(Wad_LastError()).find(c.reason), std::string::npos) << Wad_LastError();
        Wad_Free();
    }
}

// With header version 5, the physics setting is not written, so physicsWorldEnabled stays false.
// r1's height reading 100 shows that the words after r0 were not read from the wrong place.
TEST_F(RoomTableTest, AHeaderBeforeVersion6HasNoPhysicsWords) {
    Load(R"({"name": "old", "header_version": 5, "rooms": [{"name": "r0", "width": 320,
             "physics": {"enabled": true}, "instances": []}, {"name": "r1", "height": 100}]})");
    ASSERT_EQ(Room_Count(), 2);
    EXPECT_EQ(Room_Data(0)->width, 320);
    EXPECT_FALSE(Room_Data(0)->physicsWorldEnabled);
    EXPECT_EQ(Room_Data(1)->height, 100);
}

}  // namespace
