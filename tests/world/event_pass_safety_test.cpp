// Event passes whose events take other instances out of the lists being
// walked: deactivation and instance_change unlink an instance from its
// object's list (and deactivation from the room's active list) at once.
// A pass must neither read a freed list node nor wander off into another
// list; it runs exactly the instances it would have run, skipping those
// destroyed, deactivated or changed before their turn.  Run under the
// address sanitizer these games showed the reads of freed nodes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game_flow_test_game.h"
#include "resources/sprite_table.h"
#include "script/constants.h"
#include "script/parser.h"
#include "support/test_support.h"

namespace {

using Lines = std::vector<std::string>;

// Three instances of obj_a (ids 100001 to 100003) whose step event prints
// "a <id>"; 100001 then does `action`.  obj_b prints "b create <id>" and
// "b <id>" in its step; obj_end ends the game at the end of the first step.
std::string StepGame(const std::string& action) {
    return R"({"name": "g", "objects": [
      {"name": "obj_a", "events": [{"type": "step", "code":
        "show_debug_message(\"> a \" + string(id)); if (id == 100001) { )" +
           action + R"( }"}]},
      {"name": "obj_b", "events": [
        {"type": "create", "code": "show_debug_message(\"> b create \" + string(id));"},
        {"type": "step", "code": "show_debug_message(\"> b \" + string(id));"}]},
      {"name": "obj_end", "events": [{"type": "step", "number": 2, "code": "game_end();"}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_a"}, {"object": "obj_a"}, {"object": "obj_a"},
                                             {"object": "obj_end"}]}]})";
}

// Three instances of obj_d whose draw event prints "draw <id>" and does
// `action`; the room is drawn once as it starts, and the game ends in the
// first step before it is drawn again.
std::string DrawGame(const std::string& action) {
    return R"({"name": "g", "objects": [{"name": "obj_d", "events": [
        {"type": "draw", "code": "show_debug_message(\"> draw \" + string(id)); )" + action + R"("},
        {"type": "step", "number": 2, "code": "game_end();"}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_d"}, {"object": "obj_d"}, {"object": "obj_d"}]}]})";
}

struct PassCase {
    const char* name;
    std::string game;
    Lines expected;
};

const PassCase kPassCases[] = {
    {"deactivating_the_next_instance", StepGame("instance_deactivate_object(100002);"), {"a 100001", "a 100003"}},
    {"deactivating_the_whole_object", StepGame("instance_deactivate_object(obj_a);"), {"a 100001"}},
    {"changing_the_next_instance", StepGame("with (100002) instance_change(obj_b, false);"),
     {"a 100001", "a 100003"}},  // a changed instance waits for the next pass, obj_b's included
    {"changing_the_others_with_events",
     StepGame("with (obj_a) if (id != 100001) instance_change(obj_b, true);"),
     {"a 100001", "b create 100003", "b create 100002"}},  // with runs the last instance first
    {"destroying_the_next_instance", StepGame("with (100002) instance_destroy();"), {"a 100001", "a 100003"}},
    // Taken out and put back, the instance stands at the end of its object's list.
    {"deactivating_and_activating_again",
     StepGame("instance_deactivate_object(100002); instance_activate_object(100002);"),
     {"a 100001", "a 100003", "a 100002"}},
    // Drawing goes from the deepest: an event that moves its instance within
    // the list or out of it neither draws an instance again nor ends the pass.
    {"draw_event_raising_its_depth", DrawGame("global.k += 1; if (global.k < 10) depth += 1;"),
     {"draw 100003", "draw 100002", "draw 100001"}},
    {"draw_event_deactivating_itself", DrawGame("if (id == 100003) instance_deactivate_object(id);"),
     {"draw 100003", "draw 100002", "draw 100001"}},
    // Events raised for every instance of the room: the walk stays in the active list.
    {"room_start_deactivating_the_next_instance",
     R"({"name": "g", "objects": [{"name": "obj_a", "events": [
        {"type": "other", "number": 4, "code":
          "show_debug_message(\"> start \" + string(id)); if (id == 100001) instance_deactivate_object(100002);"},
        {"type": "step", "code": "game_end();"}]}],
        "rooms": [{"name": "r0", "instances": [{"object": "obj_a"}, {"object": "obj_a"}, {"object": "obj_a"}]}]})",
     {"start 100001", "start 100003"}},
    // The passes over every instance learn which objects draw, draw in GUI
    // coordinates or answer the animation end once; a parent given or taken
    // at run time changes that from the next pass on.
    {"parent_given_and_taken_changes_the_drawing_passes",
     R"({"name": "g", "objects": [
        {"name": "obj_parent", "events": [
          {"type": "draw", "code": "show_debug_message(\"> draw \" + string(id));"},
          {"type": "draw", "number": 64, "code": "show_debug_message(\"> gui \" + string(id));"},
          {"type": "other", "number": 7, "code": "show_debug_message(\"> end \" + string(id));"}]},
        {"name": "obj_child"},
        {"name": "obj_ctl", "events": [
          {"type": "create", "code": "global.n = 0;"},
          {"type": "step", "code": "global.n += 1; show_debug_message(\"> step \" + string(global.n));"},
          {"type": "step", "number": 2, "code":
            "if (global.n == 1) object_set_parent(obj_child, obj_parent); if (global.n == 2) object_set_parent(obj_child, -1); if (global.n == 3) game_end();"}]}],
        "rooms": [{"name": "r0", "instances": [{"object": "obj_child"}, {"object": "obj_ctl"}]}]})",
     {"step 1", "draw 100001", "gui 100001", "end 100001", "step 2", "step 3"}},
};

void PrintTo(const PassCase& c, std::ostream* out) { *out << c.name; }

class EventPassSafetyGame : public testing::TestWithParam<PassCase> {};

TEST_P(EventPassSafetyGame, RunsTheInstancesLeftInTheirOrder) {
    qmtest::RunResult run = qmtest::PackAndRun(GetParam().game);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(gametest::GameLines(run.output), GetParam().expected) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Games, EventPassSafetyGame, testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The passes over instances with sprites (collisions, animation), in the
// test process: the sprite is made after the load.  The built-in constants
// (other, all, ...) and the resource names are made known to the compiler
// as the runtime's start-up does, and forgotten again afterwards.
class EventPassSafetyTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Code_Constant_Init(false);
    }
    void TearDown() override {
        GameFixture::TearDown();
        Sprite_DeleteAll();
        Code_Constant_Free();
        Code_SetConstantFinder(nullptr);
        g_RoomChangeCode = kRoomChangeNone;  // game_end leaves it set for the tests after
    }
    // A 16 x 16 sprite of `frames` opaque frames at index 0.
    void MakeSprite(int frames) {
        std::vector<uint32_t> pixels(static_cast<size_t>(16 * frames * 16), 0xFFFFFFFFu);
        ASSERT_EQ(Sprite_AddFromPixels(pixels.data(), 16 * frames, 16, frames, false, false, 0, 0), 0);
    }
};

TEST_F(EventPassSafetyTest, ACollisionEventThatDeactivatesTheNextOtherEndsThatPairSafely) {
    // obj_p at 0 overlaps the three obj_q; its first hit deactivates the second obj_q.
    Load(R"({"name": "g", "objects": [
      {"name": "obj_p", "sprite": 0, "events": [{"type": "collision", "with": "obj_q", "code":
        "show_debug_message(\"> hit \" + string(other.id)); if (other.id == 100002) instance_deactivate_object(100003);"},
        {"type": "step", "number": 2, "code": "game_end();"}]},
      {"name": "obj_q", "sprite": 0}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_p"}, {"object": "obj_q", "x": 2},
                {"object": "obj_q", "x": 4}, {"object": "obj_q", "x": 6}]}]})");
    MakeSprite(1);
    EXPECT_EQ(Run(3), (Lines{"hit 100002", "hit 100004"}));
}

TEST_F(EventPassSafetyTest, AnAnimationEndThatDeactivatesTheNextInstanceStaysInTheActiveList) {
    // obj_n (first in the list) has no such event: the walk meets the first
    // event part way along.
    Load(R"({"name": "g", "objects": [{"name": "obj_n", "sprite": 0}, {"name": "obj_s", "sprite": 0, "events": [
        {"type": "other", "number": 7, "code":
          "show_debug_message(\"> end \" + string(id)); if (id == 100002) instance_deactivate_object(100003);"},
        {"type": "step", "number": 2, "code": "if (t_step() == 1) game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_n"}, {"object": "obj_s"},
                                                            {"object": "obj_s"}, {"object": "obj_s"}]}]})");
    MakeSprite(1);
    EXPECT_EQ(Run(5), (Lines{"end 100002", "end 100004"}));
}

}  // namespace
