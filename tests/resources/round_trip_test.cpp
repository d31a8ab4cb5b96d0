// Files written by quillpack and read back by the loader: every field that
// the writer writes is found where the loaders of scripts, objects, events
// and rooms read it (the layouts in tools/README.md).
#include <gtest/gtest.h>

#include "resources/chunk_hooks.h"
#include "resources/game_header.h"
#include "resources/options.h"
#include "resources/room_order.h"
#include "world/main_window.h"
#include "wad_test_util.h"

namespace {

// The %VERSION% placeholder stands in for header_version so that one text serves every header
// version under test; the project fills the fields that the loaders of the header, options,
// scripts, objects, events and rooms read.
const char kFullProject[] = R"({
  "name": "round/trip", "display_name": "Round Trip", "config": "Release", "caption": "The Caption",
  "header_version": %VERSION%, "flags": 0, "game_id": 1234, "last_instance_id": 100500, "last_tile_id": 10000100,
  "window": {"width": 800, "height": 600, "flags": 16},
  "options": {"full_screen": true, "show_cursor": false, "window_colour": 255, "option_5": 7,
              "create_event_first": true,
              "constants": {"VersionMajor": "2", "VersionMinor": "5", "GREETING": "hi"}},
  "scripts": [{"name": "scr_a", "code": "return 1;"}, {"name": "scr_b"}],
  "objects": [
    {"name": "obj_parent", "depth": -5, "visible": false, "solid": true, "persistent": true, "sprite": 3, "mask": 2,
     "physics": {"enabled": true, "sensor": true, "shape": 2, "density": 1.5, "restitution": 0.25, "group": -3,
                 "linear_damping": 0.5, "angular_damping": 0.75, "friction": 0.125, "awake": false,
                 "kinematic": true, "points": [[1, 2], [3.5, -4]]}},
    {"name": "obj_child", "parent": "obj_parent",
     "events": [{"type": "create", "code": "a = 1;"}, {"type": 2, "number": 3, "code": "b"},
                {"type": "collision", "with": "obj_parent", "code": "c"},
                {"type": "step", "number": 2, "code": ""}, {"type": "trigger", "number": 1, "code": "t"},
                {"type": "alarm", "number": 0, "code": "b0"}]}],
  "rooms": [
    {"name": "rm_a", "caption": "Room A", "width": 320, "height": 240, "speed": 60, "persistent": true,
     "colour": 65280, "show_colour": false, "code": "room code", "views_enabled": true,
     "physics": {"enabled": true, "gravity_x": 1.5, "gravity_y": -2, "pixel_to_metre": 0.05},
     "instances": [{"object": "obj_child", "x": 10, "y": -20, "code": "inst code", "xscale": 2, "yscale": 0.5,
                    "colour": 2164195328, "rotation": 45},
                   {"object": "obj_parent", "x": 1, "y": 2, "id": 100700}]},
    {"name": "rm_b"}],
  "room_order": ["rm_b", "rm_a"]
})";

// Replaces the 9-character placeholder, which occurs exactly once in the text: Project(8) yields
// "header_version": 8.
std::string Project(int version) {
    std::string text = kFullProject;
    text.replace(text.find("%VERSION%"), 9, std::to_string(version));
    return text;
}

// Reads the loaded file word by word through the fixture's Word, Int, Real and Text helpers, at
// byte offsets that follow the layouts each test checks.
class RoundTripTest : public WadFixture {
protected:
    // Loads the file through both passes and returns chunk `id`'s checked list.
    WadList List(const char (&id)[5]) {
        // The chunk is looked up by its four-character id; a missing chunk or a failed list check
        // returns an empty list with a count of 0.
        const WadChunk* chunk = Wad_KeptChunk(Wad_ChunkId(id));
        EXPECT_NE(chunk, nullptr) << id;
        WadList list;
        if (chunk == nullptr || !Wad_CheckList(*chunk, &list)) return {};
        return list;
    }

    // The code text of the one action of the event entry at `entry`.
    std::string EventCode(uint32_t entry) {
        // An event entry holds its sub-event number, then the action count at +4 and the offset of
        // the first action record at +8; within that record, +32 is the code index and +60 is the
        // offset of the code text.
        EXPECT_EQ(Word(entry + 4), 1u) << "one action";
        uint32_t record = Word(entry + 8);
        EXPECT_EQ(Int(record + 32), -1) << "no code index: the game carries source";
        return Text(Word(record + 60));
    }

    // Sub-event number and code of every event of type `type` of the object
    // whose event part begins at `events`.
    std::vector<std::pair<int, std::string>> Events(uint32_t events, int type) {
        // The event part starts with its type count, 12, followed by one list offset per type, so
        // type 2's list offset sits at events + 12; each list is a count followed by entry
        // offsets.
        EXPECT_EQ(Word(events), 12u);
        uint32_t list = Word(events + 4 + 4 * static_cast<uint32_t>(type));
        std::vector<std::pair<int, std::string>> out;
        for (uint32_t i = 0; i < Word(list); ++i) {
            uint32_t entry = Word(list + 4 + 4 * i);
            out.emplace_back(Int(entry), EventCode(entry));
        }
        return out;
    }
};

TEST_F(RoundTripTest, HeaderOptionsAndRoomOrder) {
    ASSERT_TRUE(BothPasses(qmtest::PackBytes(Project(10)))) << Wad_LastError();
    const GameHeaderInfo& h = Game_Header();
    EXPECT_EQ(h.version, 10);
    EXPECT_EQ(h.flags, 0);
    EXPECT_STREQ(h.displayName, "Round Trip");
    EXPECT_STREQ(h.configName, "Release");
    EXPECT_STREQ(h.gameName, "round/trip");
    // The slash in "round/trip" is dropped from the save folder name; at version 5 the display
    // name is used instead.
    EXPECT_STREQ(Game_SaveFolderName(), "roundtrip");
    EXPECT_STREQ(h.caption, "The Caption");
    EXPECT_EQ(h.gameId, 1234);
    // The project says 100500, so the header keeps the largest id the instances use rather than
    // the project's value.
    EXPECT_EQ(h.lastInstanceId, 100701) << "the largest id, after the unnumbered instance took 100701";
    EXPECT_EQ(h.lastTileId, 10000100);
    EXPECT_EQ(h.windowWidth, 800);
    EXPECT_EQ(h.windowHeight, 600);
    EXPECT_EQ(h.windowFlags, 16u);
    ASSERT_EQ(RoomOrder_Count(), 2);
    // room_order puts rm_b first, so order slot 0 holds room index 1 and slot 1 holds room index
    // 0.
    EXPECT_EQ(RoomOrder_Get(0), 1);
    EXPECT_EQ(RoomOrder_Get(1), 0);
    const GameOptions& o = Game_Options();
    EXPECT_TRUE(o.fullScreen);
    EXPECT_FALSE(o.showCursor);
    EXPECT_EQ(o.windowColour, 255u);
    EXPECT_EQ(GR_Window_Get_Color(), 255u) << "handed to the window at once";
    EXPECT_EQ(o.option5, 7u);
    EXPECT_TRUE(o.createEventFirst);
    EXPECT_TRUE(o.altEnterSwitches) << "unset options keep their defaults";
    EXPECT_EQ(o.option28, 0u);
    // The constants keep the project's order; VersionMajor and VersionMinor are also parsed as
    // numbers.
    ASSERT_EQ(Option_ConstantCount(), 3);
    EXPECT_STREQ(Option_ConstantName(2), "GREETING");
    EXPECT_STREQ(Option_ConstantValue(2), "hi");
    EXPECT_EQ(Game_VersionMajor(), 2);
    EXPECT_EQ(Game_VersionMinor(), 5);
}

TEST_F(RoundTripTest, Scripts) {
    ASSERT_TRUE(BothPasses(qmtest::PackBytes(Project(10)))) << Wad_LastError();
    WadList scripts = List("SCPT");
    ASSERT_EQ(scripts.count, 2u);
    // Each script entry holds the name offset at word 0 and the code text offset at word 1.
    uint32_t a = Wad_ListSlot(scripts, 0), b = Wad_ListSlot(scripts, 1);
    EXPECT_EQ(Text(Word(a)), "scr_a");
    EXPECT_EQ(Text(Word(a + 4)), "return 1;");
    EXPECT_EQ(Text(Word(b)), "scr_b");
    EXPECT_EQ(Word(b + 4), 0u) << "no code: no text";
}

TEST_F(RoundTripTest, ObjectsWithPhysicsAndEvents) {
    ASSERT_TRUE(BothPasses(qmtest::PackBytes(Project(10)))) << Wad_LastError();
    WadList objects = List("OBJT");
    ASSERT_EQ(objects.count, 2u);
    uint32_t p = Wad_ListSlot(objects, 0);
    EXPECT_EQ(Text(Word(p)), "obj_parent");
    EXPECT_EQ(Int(p + 4), 3);     // sprite
    EXPECT_EQ(Word(p + 8), 0u);   // visible
    EXPECT_EQ(Word(p + 12), 1u);  // solid
    EXPECT_EQ(Int(p + 16), -5);   // depth
    EXPECT_EQ(Word(p + 20), 1u);  // persistent
    EXPECT_EQ(Int(p + 24), -1);   // parent
    EXPECT_EQ(Int(p + 28), 2);    // mask
    EXPECT_EQ(Word(p + 32), 1u);  // physics enabled
    EXPECT_EQ(Word(p + 36), 1u);  // sensor
    EXPECT_EQ(Int(p + 40), 2);    // shape
    // Offsets 44 to 60 hold density, restitution, group, linear damping and angular damping, in
    // the project's order.
    EXPECT_FLOAT_EQ(Real(p + 44), 1.5f);
    EXPECT_FLOAT_EQ(Real(p + 48), 0.25f);
    EXPECT_EQ(Int(p + 52), -3);
    EXPECT_FLOAT_EQ(Real(p + 56), 0.5f);
    EXPECT_FLOAT_EQ(Real(p + 60), 0.75f);
    EXPECT_EQ(Word(p + 64), 2u);  // points
    EXPECT_FLOAT_EQ(Real(p + 68), 0.125f);
    EXPECT_EQ(Word(p + 72), 0u);  // awake
    EXPECT_EQ(Word(p + 76), 1u);  // kinematic
    // The points follow as x, y pairs from offset 80, so two points take 16 bytes and the event
    // part begins at 96.
    EXPECT_FLOAT_EQ(Real(p + 80), 1.0f);
    EXPECT_FLOAT_EQ(Real(p + 84), 2.0f);
    EXPECT_FLOAT_EQ(Real(p + 88), 3.5f);
    EXPECT_FLOAT_EQ(Real(p + 92), -4.0f);
    // The parent has no events, so all 12 type lists are empty.
    for (int type = 0; type < 12; ++type) EXPECT_TRUE(Events(p + 96, type).empty());

    uint32_t c = Wad_ListSlot(objects, 1);
    EXPECT_EQ(Text(Word(c)), "obj_child");
    EXPECT_EQ(Int(c + 4), -1);
    EXPECT_EQ(Word(c + 8), 1u) << "visible by default";
    EXPECT_EQ(Int(c + 24), 0) << "parent obj_parent";
    EXPECT_EQ(Word(c + 64), 0u);
    // With no physics block, friction defaults to 0.2; with no points, awake and kinematic end at
    // 80, where the events begin.
    EXPECT_FLOAT_EQ(Real(c + 68), 0.2f);
    uint32_t events = c + 80;
    using E = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(Events(events, 0), (E{{0, "a = 1;"}}));
    // The type-2 event with number 3 and the alarm with number 0 share type 2's list, kept in the
    // project's order rather than sorted by sub-event.
    EXPECT_EQ(Events(events, 2), (E{{3, "b"}, {0, "b0"}})) << "in the project's order";
    EXPECT_EQ(Events(events, 3), (E{{2, ""}}));
    // A collision's sub-event is the other object's index; obj_parent is object 0.
    EXPECT_EQ(Events(events, 4), (E{{0, "c"}})) << "collision with object 0";
    EXPECT_EQ(Events(events, 11), (E{{1, "t"}}));
    EXPECT_TRUE(Events(events, 8).empty());
}

TEST_F(RoundTripTest, RoomsWithInstances) {
    ASSERT_TRUE(BothPasses(qmtest::PackBytes(Project(10)))) << Wad_LastError();
    WadList rooms = List("ROOM");
    ASSERT_EQ(rooms.count, 2u);
    // A room holds the name, caption, width, height, speed, persistent flag, colour, show-colour
    // flag and code at offsets 0 to 32, the views flag at 36, four list offsets at 40 to 52, the
    // physics flag at 56, and gravity and the metre scale at 76 to 84.
    uint32_t r = Wad_ListSlot(rooms, 0);
    EXPECT_EQ(Text(Word(r)), "rm_a");
    EXPECT_EQ(Text(Word(r + 4)), "Room A");
    EXPECT_EQ(Int(r + 8), 320);
    EXPECT_EQ(Int(r + 12), 240);
    EXPECT_EQ(Int(r + 16), 60);
    EXPECT_EQ(Word(r + 20), 1u);
    EXPECT_EQ(Word(r + 24), 65280u);
    EXPECT_EQ(Word(r + 28), 0u);
    EXPECT_EQ(Text(Word(r + 32)), "room code");
    EXPECT_EQ(Word(r + 36), 1u);
    EXPECT_EQ(Word(r + 56), 1u);  // physics world
    EXPECT_FLOAT_EQ(Real(r + 76), 1.5f);
    EXPECT_FLOAT_EQ(Real(r + 80), -2.0f);
    EXPECT_FLOAT_EQ(Real(r + 84), 0.05f);

    uint32_t backgrounds = Word(r + 40), views = Word(r + 44), instances = Word(r + 48), tiles = Word(r + 52);
    // Rooms always get eight background and eight view entries, even with none in the project.
    ASSERT_EQ(Word(backgrounds), 8u);
    uint32_t bg = Word(backgrounds + 4);
    EXPECT_EQ(Int(bg + 8), -1) << "no background";
    EXPECT_EQ(Word(bg + 20), 1u) << "tiled";
    ASSERT_EQ(Word(views), 8u);
    // views + 32 is the eighth and last entry offset (4 + 4 * 7), which holds the default view
    // values.
    uint32_t view = Word(views + 32);
    EXPECT_EQ(Int(view + 12), 640);
    EXPECT_EQ(Int(view + 36), 32) << "border";
    EXPECT_EQ(Int(view + 52), -1) << "follows nothing";
    EXPECT_EQ(Word(tiles), 0u);

    ASSERT_EQ(Word(instances), 2u);
    // Each instance holds x, y, object index, id, code offset, x and y scale, colour and rotation,
    // in that order.
    uint32_t i0 = Word(instances + 4), i1 = Word(instances + 8);
    EXPECT_EQ(Int(i0), 10);
    EXPECT_EQ(Int(i0 + 4), -20);
    EXPECT_EQ(Int(i0 + 8), 1);
    EXPECT_EQ(Int(i0 + 12), 100701);
    EXPECT_EQ(Text(Word(i0 + 16)), "inst code");
    EXPECT_FLOAT_EQ(Real(i0 + 20), 2.0f);
    EXPECT_FLOAT_EQ(Real(i0 + 24), 0.5f);
    // The project's colour word passes through unchanged.
    EXPECT_EQ(Word(i0 + 28), 0x80FF0000u);
    EXPECT_FLOAT_EQ(Real(i0 + 32), 45.0f);
    EXPECT_EQ(Int(i1 + 8), 0);
    EXPECT_EQ(Int(i1 + 12), 100700);
    EXPECT_EQ(Word(i1 + 16), 0u) << "no creation code";
    EXPECT_EQ(Word(i1 + 28), 0xFFFFFFFFu) << "white, opaque";

    uint32_t b = Wad_ListSlot(rooms, 1);
    EXPECT_EQ(Text(Word(b + 4)), "") << "an empty caption";
    // rm_b gives only its name, so these are the room defaults: width 640, speed 30, colour
    // 0xC0C0C0, background colour shown, and no code.
    EXPECT_EQ(Int(b + 8), 640);
    EXPECT_EQ(Int(b + 16), 30);
    EXPECT_EQ(Word(b + 24), 0xC0C0C0u);
    EXPECT_EQ(Word(b + 28), 1u);
    EXPECT_EQ(Word(b + 32), 0u);
}

// Older header versions drop the words their loaders do not read.
TEST_F(RoundTripTest, OlderVersionsDropGatedWords) {
    ASSERT_TRUE(BothPasses(qmtest::PackBytes(Project(8)))) << Wad_LastError();
    uint32_t child = Wad_ListSlot(List("OBJT"), 1);
    // At version 8, the point count at 64 is followed directly by the events at 68: friction,
    // awake and kinematic are absent. The caption is absent too.
    EXPECT_EQ(Word(child + 64), 0u) << "point count, then the events: no friction words";
    EXPECT_EQ(Events(child + 68, 0).size(), 1u);
    EXPECT_EQ(Game_Header().caption, nullptr);
    EXPECT_EQ(RoomOrder_Count(), 2);

    ASSERT_TRUE(BothPasses(qmtest::PackBytes(Project(5)))) << Wad_LastError();
    child = Wad_ListSlot(List("OBJT"), 1);
    // At version 5, the events start right after the mask word at 28.
    EXPECT_EQ(Events(child + 32, 0).size(), 1u) << "no physics words";
    uint32_t room = Wad_ListSlot(List("ROOM"), 0);
    EXPECT_EQ(Word(Word(room + 48)), 2u) << "instance list at word 12";
    EXPECT_EQ(Word(Word(room + 52)), 0u) << "the tile list ends the 14 words";
    ASSERT_EQ(RoomOrder_Count(), 2);
    EXPECT_EQ(RoomOrder_Get(0), 1);
    // At version 5, the save folder name is the display name as it stands.
    EXPECT_STREQ(Game_SaveFolderName(), "Round Trip");
}

}  // namespace
