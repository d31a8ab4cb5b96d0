// The stages of the step on quillpack games: keyboard events with and
// without keys, alarms, motion, the outside-room test, collisions between
// instances with sprites, and the animation-end event.
#include <gtest/gtest.h>

#include <vector>

#include "game_flow_test_game.h"
#include "graphics/profiler.h"
#include "resources/sprite_table.h"

namespace {

using Lines = std::vector<std::string>;

// Native script function registered as t_motion with two arguments: it sets the calling instance's
// horizontal and vertical speed, so the motion stage moves it from the next step on.
void TMotion(ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue* args) {
    self->SetHSpeed(static_cast<float>(args[0].real));
    self->SetVSpeed(static_cast<float>(args[1].real));
}
// Registered as t_x; returns the calling instance's current x as a real, so events can print where
// motion or a path has put it.
void TX(ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    ScriptValue_SetReal(result, self->GetX());
}

// Registered as t_timeline; writes the timeline index, position, speed and loop flag straight onto
// the instance and marks it running, so a case can start at any position and speed, including
// negative ones.
void TTimeline(ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue* args) {
    self->timeline_index = static_cast<int32_t>(args[0].real);
    self->timeline_position = static_cast<float>(args[1].real);
    self->timeline_speed = static_cast<float>(args[2].real);
    self->timeline_loop = args[3].real != 0;
    self->timeline_running = true;
}

// Registered as t_path; starts the path of the first argument at the speed of the second, with the
// other StartPath arguments fixed as written.
void TPath(ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue* args) {
    self->StartPath(static_cast<int32_t>(args[0].real), static_cast<float>(args[1].real), 1, 0, true, 0);
}

class StepTest : public gametest::GameFixture {
protected:
    // Each helper is added only when Function_Find does not already know its name, so running
    // SetUp again for a later test adds no second entry.
    void SetUp() override {
        GameFixture::SetUp();
        int32_t id;
        if (!Function_Find("t_motion", &id)) Function_Add("t_motion", TMotion, 2);
        if (!Function_Find("t_x", &id)) Function_Add("t_x", TX, 0);
        if (!Function_Find("t_timeline", &id)) Function_Add("t_timeline", TTimeline, 4);
        if (!Function_Find("t_path", &id)) Function_Add("t_path", TPath, 2);
    }
    // Sprites made by MakeSprite are not part of the loaded game, so they are deleted here after
    // the fixture's own teardown.
    void TearDown() override {
        GameFixture::TearDown();
        Sprite_DeleteAll();
    }
    // A 16 x 16 sprite of `frames` opaque frames, origin at its top left;
    // made after the load, so it takes index 0 of a game without sprites.
    int32_t MakeSprite(int frames) {
        // The frames lie side by side in one strip 16 * frames wide and 16 high, every pixel
        // opaque; for 3 frames that is 48 x 16 = 768 pixels.
        std::vector<uint32_t> pixels(static_cast<size_t>(16 * frames * 16), 0xFFFFFFFFu);
        return Sprite_AddFromPixels(pixels.data(), 16 * frames, 16, frames, false, false, 0, 0);
    }
};

TEST_F(StepTest, WithoutKeysTheNoKeyEventsRunEveryStepAndAHeldKeyRaisesItsOwnAndTheAnyKeyEvents) {
    Load(R"({"name": "g", "objects": [{"name": "obj_k", "events": [
        {"type": "keyboard", "number": 0, "code": "show_debug_message(\"> no key\");"},
        {"type": "keypress", "number": 0, "code": "show_debug_message(\"> no press\");"},
        {"type": "keyrelease", "number": 0, "code": "show_debug_message(\"> no release\");"},
        {"type": "keyboard", "number": 1, "code": "show_debug_message(\"> any key\");"},
        {"type": "keypress", "number": 1, "code": "show_debug_message(\"> any press\");"},
        {"type": "keyboard", "number": 65, "code": "show_debug_message(\"> A held\");"},
        {"type": "keypress", "number": 65, "code": "show_debug_message(\"> A pressed\");"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_k"}]}]})");
    // With no key down, each step raises the no-key keyboard, keypress and keyrelease events once,
    // in that order.
    EXPECT_EQ(Run(2), (Lines{"no key", "no press", "no release", "no key", "no press", "no release"}));
    IO_KeyDown(65);
    // In the step the key goes down, its own held and pressed events run, then the any-key ones;
    // "no release" still runs because nothing was released.
    EXPECT_EQ(More(1), (Lines{"A held", "A pressed", "any key", "any press", "no release"}));
    // A step later the key is only held, so the pressed events give way to "no press".
    EXPECT_EQ(More(1), (Lines{"A held", "any key", "no press", "no release"}));
    IO_KeyUp(65);
}

// The profiler measures the step's input snapshot and platform tick apart.
TEST_F(StepTest, TheInputSnapshotHasItsOwnProfilerMarker) {
    Load(R"({"name": "g", "rooms": [{"name": "r0", "speed": 1000}]})");
    // Stats are cleared first so the markers searched below are those of this one step only, and
    // cleared again at the end so none are left for later tests.
    Profile_ResetStats();
    Run(1);
    const ProfileMarker* found = nullptr;
    // Takes the first marker named "IO&Kibo"; the loop stops as soon as one is found.
    for (int32_t i = 0; i < Profile_MarkerCount() && found == nullptr; ++i) {
        if (std::string(Profile_Marker(i)->name) == "IO&Kibo") found = Profile_Marker(i);
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->colour, 0xFF00FF00u);
    EXPECT_GE(found->end, found->start) << "closed once the snapshot is taken";
    EXPECT_NE(found->end, 0);
    Profile_ResetStats();
}

TEST_F(StepTest, AnAlarmSetToZeroNeverFires) {
    Load(R"({"name": "g", "objects": [{"name": "obj_a", "events": [
        {"type": "create", "code": "t_alarm(0, 0); t_alarm(1, 2);"},
        {"type": "alarm", "number": 0, "code": "show_debug_message(\"> alarm 0\");"},
        {"type": "alarm", "number": 1, "code": "show_debug_message(\"> alarm 1 in step \" + string(t_step()));"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_a"}]}]})");
    // Of the four steps, only the alarm set to 2 fires, once; the one set to 0 is never raised.
    EXPECT_EQ(Run(4), (Lines{"alarm 1 in step 1"}));
}

TEST_F(StepTest, MotionMovesBySpeedAndTheRoomEdgeIsStillInside) {
    Load(R"({"name": "g", "objects": [{"name": "obj_m", "events": [
        {"type": "create", "code": "t_motion(1, 0);"},
        {"type": "step", "number": 2, "code": "show_debug_message(\"> x \" + string(t_x()));"},
        {"type": "other", "number": 0, "code": "show_debug_message(\"> outside\"); game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "width": 100, "instances": [{"object": "obj_m", "x": 98}]}]})");
    // Starting at x 98 with speed 1, the end step prints 99 and then 100, which is still inside a
    // room 100 wide; at 101 the outside event runs and ends the game, so no "x 101" is printed.
    EXPECT_EQ(Run(10), (Lines{"x 99", "x 100", "outside"}))
        << "outside only once past the width; game_end there stops the step before its end step";
}

TEST_F(StepTest, TheEndOfAPathRaisesItsEventInTheMotionStage) {
    Load(R"({"name": "g", "paths": [{"name": "pth_line", "closed": false, "points": [[0, 0], [30, 0, 100]]}],
      "objects": [{"name": "obj_p", "events": [
        {"type": "create", "code": "t_path(0, 10);"},
        {"type": "step", "code": "show_debug_message(\"> step x \" + string(t_x()));"},
        {"type": "other", "number": 8, "code": "show_debug_message(\"> path end x \" + string(t_x()));"},
        {"type": "step", "number": 2, "code": "if (t_step() == 4) game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_p", "x": 100}]}]})");
    // From x 100 at speed 10 the step event sees 100, 110 and 120; the motion that reaches 130
    // (100 plus the path's length of 30) raises the path end before the next step event, which
    // then keeps seeing 130.
    EXPECT_EQ(Run(10), (Lines{"step x 100", "step x 110", "step x 120", "path end x 130", "step x 130", "step x 130"}));
}

// A view whose far edges lie past the int range (view variables take any
// int): the outside-view and boundary-view tests, the drawing of the view and
// the mouse mapped through it see the edges where they are.  The runtime runs
// the game, so the frames are drawn and the mouse mapped through the ports.
TEST_F(StepTest, ViewsReachingPastTheIntRangeKeepTheirEdges) {
    // The view spans 2147483000 to 2147485000, past the int maximum of 2147483647, and x
    // 2147484160 lies inside it until the step sets x to 5 in the second step.
    const std::string code = R"(
        view_enabled = true; view_visible[0] = true;
        view_xview[0] = 2147483000; view_wview[0] = 2000; view_yview[0] = 2147483000; view_hview[0] = 2000;
        x = 2147484160; y = 2147484160; n = 0;)";
    qmtest::RunResult run = qmtest::PackAndRun(R"({"name": "g", "objects": [{"name": "obj_v", "events": [
        {"type": "create", "code": ")" + qmtest::JsonEscape(code) + R"("},
        {"type": "step", "number": 1, "code": "n += 1;"},
        {"type": "step", "code": "if (n == 2) x = 5;"},
        {"type": "other", "number": 40, "code": "show_debug_message(\"> outside view in step \" + string(n));"},
        {"type": "other", "number": 50, "code": "show_debug_message(\"> boundary view in step \" + string(n));"},
        {"type": "step", "number": 2, "code": "show_debug_message(\"> mouse \" + string(mouse_x > 2000000000) + string(mouse_y > 2000000000)); if (n == 2) game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_v"}]}]})");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The mouse is past 2000000000 on both axes in each step, and the instance leaving the view at
    // x 5 raises both view events in the same step as that move, before the end step.
    EXPECT_EQ(qmtest::GameLines(run.output),
              (Lines{"mouse 11", "outside view in step 2", "boundary view in step 2", "mouse 11"}))
        << run.output;
}

TEST_F(StepTest, TwoCollidingInstancesOfOneObjectEachGetTheEventTwice) {
    Load(R"({"name": "g", "objects": [{"name": "obj_c", "sprite": 0, "events": [
        {"type": "collision", "with": "obj_c", "code": "show_debug_message(\"> hit \" + string(t_id()));"},
        {"type": "step", "number": 2, "code": "game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_c", "x": 0}, {"object": "obj_c", "x": 8},
                                                            {"object": "obj_c", "x": 100}]}]})");
    ASSERT_EQ(MakeSprite(1), 0);
    // With 16-wide sprites, the instances at x 0 and x 8 overlap while the one at x 100 touches
    // neither; in the single step before game_end each of the overlapping pair gets the event
    // twice, in the order shown.
    EXPECT_EQ(Run(5), (Lines{"hit 100001", "hit 100002", "hit 100002", "hit 100001"}));
}

TEST_F(StepTest, TheAnimationEndEventComesWhenTheIndexPassesTheLastFrame) {
    Load(R"({"name": "g", "objects": [{"name": "obj_s", "sprite": 0, "events": [
        {"type": "other", "number": 7, "code": "show_debug_message(\"> animation end \" + string(t_step())); game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_s"}]}]})");
    // MakeSprite must return index 0, the index the object's "sprite": 0 refers to, since the
    // sprite is made after the load.
    ASSERT_EQ(MakeSprite(3), 0);
    EXPECT_EQ(Run(10), (Lines{"animation end 2"}));
}

TEST_F(StepTest, TimelineMomentsRunForwardBackwardAndLooping) {
    struct Case {
        const char* start;  // t_timeline(index, position, speed, loop)
        Lines expected;
    };
    const Case cases[] = {
        {"t_timeline(0, 0, 1, 0);", {"moment 0", "moment 5"}},  // moments 0 and 5 in the first and sixth steps
        {"t_timeline(0, 0, 2.5, 1);", {"moment 0", "moment 2", "moment 3", "moment 5", "moment 6"}},  // loops past 5
        {"t_timeline(0, 6, -1, 0);", {"moment 1", "moment 6"}},  // (new, old] going back
        {"t_timeline(0, 0, 0, 0);", {}},                         // speed 0: nothing
        {"t_timeline(3, 0, 1, 0);", {}},                         // no such timeline
    };
    for (const Case& c : cases) {
        // The timeline lists the moment at step 5 before the one at step 0, so moments run by
        // their step, not by their order in the JSON.
        Load(std::string(R"({"name": "g", "timelines": [{"name": "tl", "moments": [
            {"step": 5, "code": "show_debug_message(\"> moment \" + string(t_step()));"},
            {"step": 0, "code": "show_debug_message(\"> moment \" + string(t_step()));"}]}],
          "objects": [{"name": "obj_t", "events": [
            {"type": "create", "code": ")") + c.start + R"("},
            {"type": "step", "number": 2, "code": "if (t_step() == 6) game_end();"}]}],
          "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_t"}]}]})");
        EXPECT_EQ(Run(10), c.expected) << c.start;
        // Each case loads a new game inside one test, so the rooms, objects, timelines and wad of
        // the last one are freed and the run flag cleared before the next Load; the fixture's
        // teardown only runs once, after the last case.
        GameRoom_FreeAll();
        Object_FreeAll();
        TimeLine_Free();
        Wad_Free();
        g_RunFlag = false;
    }
}

TEST_F(StepTest, PressingTheLeftButtonRaisesTheLocalAndGlobalEventsInOrder) {
    std::string events;
    for (int number : {0, 50, 4, 12, 53, 3})
        events += R"({"type": "mouse", "number": )" + std::to_string(number) +
                  R"(, "code": "show_debug_message(\"> mouse )" + std::to_string(number) + R"(\");"},)";
    // Drops the comma after the last event entry so the list is valid JSON.
    events.pop_back();
    Load(R"({"name": "g", "objects": [{"name": "obj_m", "sprite": 0, "events": [)" + events +
         R"(]}], "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_m", "x": 0, "y": 0}]}]})");
    ASSERT_EQ(MakeSprite(1), 0);
    // Before any button is down only the event numbered 3 runs.
    EXPECT_EQ(Run(1), (Lines{"mouse 3"})) << "no button";
    // The mouse at (5, 5) lies over the 16 x 16 sprite at (0, 0), so the left button raises the
    // instance's own events as well as the global ones, in the order listed, and the event
    // numbered 3 no longer runs.
    IO_SetLiveMouse(5, 5);
    IO_MouseDown(1);
    EXPECT_EQ(More(1), (Lines{"mouse 0", "mouse 50", "mouse 4", "mouse 12", "mouse 53"}));
    IO_MouseUp(1);
}

}  // namespace
