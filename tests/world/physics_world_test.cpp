// Physics rooms end to end: games packed by quillpack whose room runs a
// physics world (gravity 10, 32 pixels a metre), with bodies from the
// objects' physics properties and from scripts, run headless.  The code
// prints through p(value), a script that writes "> " and the value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_files.h"
#include "support/test_support.h"

namespace {

constexpr int kBoxSide = 16;

// A white square sprite frame.
void WriteBoxPng(const std::string& path) {
    qmtest::WriteBytes(path, qmtest::EncodePng(std::vector<uint32_t>(kBoxSide * kBoxSide, 0xFFFFFFFFu), kBoxSide, kBoxSide));
}

// obj_main runs `create` at its creation and `step` every step (t counts
// the steps from 1).  obj_box (a 16 x 16 box, density 1) has a collision
// event with obj_floor (a static 320 x 16 box) that runs `hit`; obj_ghost
// (a circle of radius 8) has no collision events, so it collides with
// nothing; obj_sensor is a thin static sensor that obj_box reports passing;
// obj_plain has a sprite and no physics properties.
std::string Project(const std::string& create, const std::string& step, const std::string& hit,
                    const std::string& instances, bool physicsRoom = true, const std::string& draw = "") {
    const std::string box = R"("points": [[-8, -8], [8, -8], [8, 8], [-8, 8]])";
    return R"({"name": "g",
      "sprites": [{"name": "spr_box", "frames": ["box.png"], "origin": [8, 8]}],
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [
        {"name": "obj_main", "events": [
          {"type": "create", "code": "t = 0; )" + qmtest::JsonEscape(create) + R"("},
          {"type": "step", "code": "t += 1; )" + qmtest::JsonEscape(step) + R"("},
          {"type": "draw", "code": ")" + qmtest::JsonEscape(draw) + R"("}]},
        {"name": "obj_box", "sprite": "spr_box",
         "physics": {"enabled": true, "shape": 1, "density": 1, "friction": 0.5, )" + box + R"(},
         "events": [{"type": "create", "code": "hits = 0; sensed = 0;"},
                    {"type": "collision", "with": "obj_floor", "code": ")" + qmtest::JsonEscape(hit) + R"("},
                    {"type": "collision", "with": "obj_sensor", "code": "sensed += 1; p('sensed');"}]},
        {"name": "obj_sensor", "sprite": "spr_box",
         "physics": {"enabled": true, "shape": 1, "density": 0, "sensor": true,
                     "points": [[-160, -2], [160, -2], [160, 2], [-160, 2]]}},
        {"name": "obj_floor", "sprite": "spr_box",
         "physics": {"enabled": true, "shape": 1, "density": 0,
                     "points": [[-160, -8], [160, -8], [160, 8], [-160, 8]]}},
        {"name": "obj_ghost", "sprite": "spr_box",
         "physics": {"enabled": true, "shape": 0, "density": 1, "points": [[0, 0], [8, 0]]}},
        {"name": "obj_plain", "sprite": "spr_box"}],
      "rooms": [{"name": "r0", "speed": 30, "width": 320, "height": 240,
                 "physics": {"enabled": )" +
           std::string(physicsRoom ? "true" : "false") + R"(, "gravity_x": 0, "gravity_y": 10,
                             "pixel_to_metre": 0.03125},
                 "instances": [)" + instances + R"({"object": "obj_main"}]}]})";
}

qmtest::RunResult RunProject(const std::string& json) {
    qmtest::TempDir dir;
    WriteBoxPng(dir.File("box.png"));
    std::string game;
    qmtest::RunResult packed = qmtest::Pack(dir, json, &game);
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    if (packed.exitCode != 0) return packed;
    return qmtest::Run({qmtest::RuntimePath(), "-game", game});
}

const char* const kFloorAndBox = R"({"object": "obj_floor", "x": 160, "y": 200},
                                    {"object": "obj_box", "x": 160, "y": 84},)";

TEST(PhysicsRoom, ABoxDroppedOnTheFloorComesToRestOnItAndRaisesItsCollisionEvent) {
    // The box's bottom starts 100 px above the floor's top (y 192); at rest
    // its centre is 8 px above that.  On its way it passes a sensor, which
    // raises one event as the contact begins.  The ghost falls through the floor.
    std::string hit =
        "hits += 1; if (hits == 1) { p(other.object_index == obj_floor);"
        "p(phy_collision_points > 0); p(abs(phy_collision_y[0] - 192) < 1.5); p(abs(phy_col_normal_y[0]));"
        "p(phy_collision_x[5]); }";
    std::string step =
        "if (t == 61) { with (obj_box) { p(abs(y - 184) <= 1); p(abs(x - 160) < 0.5); p(hits > 0); }"
        "with (obj_ghost) p(y > 240); game_end(); }";
    std::string instances = std::string(kFloorAndBox) + R"({"object": "obj_ghost", "x": 200, "y": 20},
                                                           {"object": "obj_sensor", "x": 160, "y": 140},)";
    qmtest::RunResult run = RunProject(Project("", step, hit, instances));
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"sensed", "1", "1", "1", "1", "0", "1", "1",
                                                                       "1", "1"}))
        << run.output;
}

// One room step of free fall from rest (gravity 10 m/s^2, 32 px a metre)
// with the world's update speed: each sub-step adds g dt to the velocity and
// then moves by it, so two sub-steps of 1/60 s fall 3 g / 3600 m and a
// whole step of 1/30 s falls 4 g / 3600 m.  n sub-steps of 1/(30 n) s fall
// (n + 1) / 2n of that.
struct SubStepCase {
    const char* name;
    int updateSpeed;
    const char* fallInHundredthsOfAPixel;
};

class PhysicsSubSteps : public testing::TestWithParam<SubStepCase> {};

TEST_P(PhysicsSubSteps, TheWorldStepsAtItsOwnSpeedWithinTheRoomStep) {
    const SubStepCase& c = GetParam();
    std::string create = "physics_world_update_speed(" + std::to_string(c.updateSpeed) + ");";
    std::string step = "if (t == 2) { with (obj_ghost) p(floor((y - 20) * 100)); game_end(); }";
    qmtest::RunResult run = RunProject(Project(create, step, "", R"({"object": "obj_ghost", "x": 50, "y": 20},)"));
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{c.fallInHundredthsOfAPixel})) << run.output;
}

const SubStepCase kSubSteps[] = {
    {"two_steps_of_a_sixtieth", 60, "26"},       // 3 x 10 / 3600 m x 32
    {"one_step_of_a_thirtieth", 30, "35"},       // 4 x 10 / 3600 m x 32
    {"a_whole_and_a_half_step", 45, "27"},       // 1/45 s then 0.5/45 s: 1.75 x 10 / 2025 m x 32
    {"update_speed_0_does_not_step", 0, "0"},
    // At most 256 sub-steps a room step: 257 / 512 x 4 x 10 / 3600 m x 32.
    {"a_huge_update_speed_takes_at_most_256_sub_steps", 2147483647, "17"},
    {"room_speed_times_256_is_the_same", 30 * 256, "17"},
};

INSTANTIATE_TEST_SUITE_P(UpdateSpeeds, PhysicsSubSteps, testing::ValuesIn(kSubSteps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsRoom, ScriptFixturesMakeBodiesThatThePhyVariablesReadAndWrite) {
    std::string create =
        "a = instance_create(100, 50, obj_plain); f = physics_fixture_create();"
        "physics_fixture_set_box_shape(f, 8, 8); physics_fixture_set_density(f, 1); physics_fixture_bind(f, a);"
        "with (a) { p(phy_dynamic); p(phy_mass); p(phy_position_x); phy_linear_velocity_x = 60; p(phy_speed_x);"
        "phy_rotation = 90; p(round(phy_rotation)); }"
        "physics_fixture_bind(f, a); p(a.phy_mass);"  // a second fixture joins the same body
        "s = instance_create(10, 10, obj_plain); g = physics_fixture_create(); physics_fixture_set_circle_shape(g, 4);"
        "physics_fixture_bind(g, s); p(s.phy_dynamic); p(s.phy_kinematic);"
        "k = instance_create(30, 10, obj_plain); physics_fixture_set_kinematic(g); physics_fixture_bind(g, k);"
        "p(k.phy_kinematic); physics_fixture_delete(g); physics_fixture_set_density(g, 1);";
    std::string step = "if (t == 2) { p(a.image_angle); p(a.x > 100); game_end(); }";
    qmtest::RunResult run = RunProject(Project(create, step, "", ""));
    EXPECT_EQ(qmtest::GameLines(run.output),
              (std::vector<std::string>{"1", "0.25", "100", "2", "90", "0.50", "0", "0", "1", "-90", "1"}))
        << run.output;
    EXPECT_NE(run.output.find("The physics fixture does not exist"), std::string::npos) << run.output;
}

TEST(PhysicsRoom, JointsHoldTheirBodies) {
    // A box hangs from a static anchor by a distance joint of 64 px; a second
    // one turns on a revolute joint with a motor; gears need revolute or
    // prismatic joints.
    std::string create =
        "f = physics_fixture_create(); physics_fixture_set_box_shape(f, 8, 8);"
        "anchor = instance_create(100, 40, obj_plain); physics_fixture_bind(f, anchor);"
        "physics_fixture_set_density(f, 1);"
        "b = instance_create(164, 40, obj_plain); physics_fixture_bind(f, b);"
        "d = physics_joint_distance_create(anchor, b, 100, 40, 164, 40, 0); p(d > 0);"
        "w = instance_create(250, 40, obj_plain); physics_fixture_bind(f, w);"
        "r = physics_joint_revolute_create(anchor, w, 250, 40, 0, 0, 0, 1000, 3.14159, 1, 0); p(r > d);"
        "p(physics_joint_gear_create(anchor, w, r, d, 1));"
        "p(physics_joint_get_value(d, phy_joint_length_1) * 32);"
        "h = instance_create(100, 104, obj_plain); physics_fixture_bind(f, h);"
        "hang = physics_joint_distance_create(anchor, h, 100, 40, 100, 104, 0);";
    std::string step =
        "if (t == 31) { p(abs(point_distance(100, 40, b.x, b.y) - 64) < 1); p(b.y > 60);"
        "p(abs(w.x - 250) < 0.5 && abs(w.y - 40) < 0.5);"
        "p(abs(physics_joint_get_value(r, phy_joint_angle) - 3.14159) < 0.2);"
        "p(physics_joint_get_value(r, phy_joint_motor_speed)); physics_joint_delete(d);"
        // The joint holds the 0.25 kg box against gravity: 2.5 N, in newtons
        // whatever the step's length.
        "p(round(abs(physics_joint_get_value(hang, phy_joint_reaction_force_y)) * 10));"
        "physics_joint_get_value(d, 0); game_end(); }";
    // The world draws itself for debugging every frame.
    std::string draw = "physics_world_draw_debug(1 | 2 | 4 | 8 | 64); with (b) physics_draw_debug();";
    qmtest::RunResult run = RunProject(Project(create, step, "", "", true, draw));
    EXPECT_EQ(qmtest::GameLines(run.output),
              (std::vector<std::string>{"1", "1", "-1", "64", "1", "1", "1", "1", "3.14", "25"}))
        << run.output;
    EXPECT_NE(run.output.find("A joint does not exist"), std::string::npos) << run.output;
}

TEST(PhysicsRoom, RestartingTheRoomMakesAFreshWorldAndForgetsTheOldJoints) {
    // score outlives the restarts.  Each start binds the room's bodies again
    // and joins the box to the floor; the last run finds the first joint gone.
    std::string create =
        "j = physics_joint_distance_create(obj_box, obj_floor, 160, 84, 160, 200, 0);"
        "if (score == 2) { p(j > 1); physics_joint_get_value(1, 0); }";
    std::string step =
        "if (t == 3) { if (score < 2) { score += 1; room_restart(); } else { with (obj_box) p(phy_dynamic);"
        "p(instance_number(obj_box)); game_end(); } }";
    qmtest::RunResult run = RunProject(Project(create, step, "", kFloorAndBox));
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"1", "1", "1"})) << run.output;
    EXPECT_NE(run.output.find("A joint does not exist"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(PhysicsRoom, TestOverlapPlacesTheCallersShapesAgainstTheTargets) {
    std::string create =
        "f = physics_fixture_create(); physics_fixture_set_box_shape(f, 8, 8);"
        "a = instance_create(50, 50, obj_plain); b = instance_create(100, 50, obj_plain);"
        "physics_fixture_bind(f, obj_plain);"  // every instance of the object
        "with (a) { p(physics_test_overlap(95, 50, 0, other.b)); p(physics_test_overlap(82, 50, 0, other.b));"
        "p(physics_test_overlap(82, 50, 45, other.b)); p(physics_test_overlap(50, 50, 0, obj_main));"
        "p(physics_test_overlap(100, 50, 0, all)); }"
        "p('end'); game_end();";
    qmtest::RunResult run = RunProject(Project(create, "", "", ""));
    // At 82 the boxes' edges are 2 px apart; turned 45 degrees the corner reaches 93.3.
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"1", "0", "1", "0", "1", "end"})) << run.output;
}

// 33 objects that each collide with themselves need 33 categories, unless
// the last is a child of the one before: it then has the same collision
// partners as its parent and shares its category.
class PhysicsCategories : public testing::TestWithParam<bool> {};

TEST_P(PhysicsCategories, MoreThan32AreReportedAndChildrenShareTheirParents) {
    const bool child = GetParam();
    std::string objects, instances;
    for (int i = 0; i < 33; ++i) {
        std::string name = "obj_c" + std::to_string(i);
        bool last = i == 32;
        objects += R"({"name": ")" + name + R"(", "sprite": "spr_box", "physics": {"enabled": true, "shape": 0,
                      "density": 1, "points": [[0, 0], [4, 0]]}, )" +
                   std::string(last && child ? R"("parent": "obj_c31", "events": []},)"
                                             : R"("events": [{"type": "collision", "with": ")" + name +
                                                   R"(", "code": ""}]},)");
        instances += R"({"object": ")" + name + R"(", "x": )" + std::to_string(10 + 9 * i) + R"(, "y": 50},)";
    }
    std::string json = Project("", "if (t == 2) { p(instance_number(obj_c32)); game_end(); }", "", instances);
    json.replace(json.find(R"({"name": "obj_main")"), 0, objects);
    qmtest::RunResult run = RunProject(json);
    bool reported = run.output.find("Unable to assign a collision category for object obj_c32.\nConsider using "
                                    "parenting") != std::string::npos;
    EXPECT_EQ(reported, !child) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), std::vector<std::string>{"1"}) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Parenting, PhysicsCategories, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "child" : "own_object"); });

// A tower of 12 boxes on a static floor, after one second: with the
// world's 10 iterations it stands (its top stays within 3 px of 24), with 1
// it sinks into itself.  A huge count is held to the solver's limit rather
// than stalling the step: the tower stands, pressed a little less (its top
// near 20).
class PhysicsIterations : public testing::TestWithParam<int> {};

TEST_P(PhysicsIterations, TheSolverUsesTheWorldsIterations) {
    const std::string box = R"("points": [[-8, -8], [8, -8], [8, 8], [-8, 8]])";
    std::string json = R"({"name": "g", "sprites": [{"name": "spr_box", "frames": ["box.png"], "origin": [8, 8]}],
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [
        {"name": "obj_floor", "sprite": "spr_box", "physics": {"enabled": true, "shape": 1, "density": 0,
         "points": [[-100, -8], [100, -8], [100, 8], [-100, 8]]}},
        {"name": "obj_box", "sprite": "spr_box", "physics": {"enabled": true, "shape": 1, "density": 1, )" + box + R"(},
         "events": [{"type": "collision", "with": "obj_box", "code": ""},
                    {"type": "collision", "with": "obj_floor", "code": ""}]},
        {"name": "obj_main", "events": [
          {"type": "create", "code": "t = 0; physics_world_update_iterations()" + std::to_string(GetParam()) + R"();
            instance_create(100, 216, obj_floor); )"
                               R"(for (i = 0; i < 12; i += 1) top = instance_create(100, 200 - 16 * i, obj_box);"},
          {"type": "step", "code": "t += 1; if (t == 31) { p(abs(top.y - 24) < 3); p(top.y < 27); game_end(); }"}]}],
      "rooms": [{"name": "r0", "speed": 30, "physics": {"enabled": true, "gravity_x": 0, "gravity_y": 10,
                 "pixel_to_metre": 0.03125}, "instances": [{"object": "obj_main"}]}]})";
    qmtest::RunResult run = RunProject(json);
    const char* const exact = GetParam() == 10 ? "1" : "0";
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{exact, GetParam() >= 10 ? "1" : "0"}))
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(Iterations, PhysicsIterations, testing::Values(1, 10, 2000000000));

// Bad calls: each gives its message (and never reaches an engine assert,
// which would end the process); the game goes on to print "end".
struct BadCall {
    const char* name;
    const char* code;
    const char* message;
    bool physicsRoom;
};

const BadCall kBadCalls[] = {
    {"a_ninth_polygon_point",
     "f = physics_fixture_create(); physics_fixture_set_polygon_shape(f);"
     "for (i = 0; i < 9; i += 1) physics_fixture_add_point(f, 10 * cos(-i * pi / 4), 10 * sin(-i * pi / 4));",
     "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points", true},
    {"an_anticlockwise_polygon",
     "f = physics_fixture_create(); physics_fixture_set_polygon_shape(f); physics_fixture_add_point(f, 0, 0);"
     "physics_fixture_add_point(f, 0, 10); physics_fixture_add_point(f, 10, 0);",
     "is concave or ordered anti-clockwise", true},
    {"a_polygon_on_a_line",
     "f = physics_fixture_create(); physics_fixture_set_polygon_shape(f); physics_fixture_add_point(f, 0, 0);"
     "physics_fixture_add_point(f, 10, 0); physics_fixture_add_point(f, 20, 0); physics_fixture_set_density(f, 1);"
     "physics_fixture_bind(f, instance_create(50, 50, obj_plain));",
     "cannot be bound", true},
    {"a_circle_of_radius_0",
     "f = physics_fixture_create(); physics_fixture_set_circle_shape(f, 0);"
     "physics_fixture_bind(f, instance_create(50, 50, obj_plain));",
     "cannot be bound", true},
    {"a_body_beyond_any_place",
     "f = physics_fixture_create(); physics_fixture_set_circle_shape(f, 5);"
     "physics_fixture_bind(f, instance_create(power(10, 30), 50, obj_plain));",
     "cannot be bound: the place is out of range", true},
    {"a_fixture_without_a_shape",
     "physics_fixture_bind(physics_fixture_create(), instance_create(50, 50, obj_plain));", "has no shape", true},
    {"gravity_without_a_world", "physics_world_gravity(0, 10);",
     "The current room does not have a physics world representation", false},
    {"a_joint_to_an_instance_that_does_not_exist",
     "physics_joint_distance_create(123456, 123457, 0, 0, 0, 0, 0);", "Unable to find instance: 123456", true},
    {"a_joint_to_instances_without_bodies",
     "a = instance_create(0, 0, obj_plain); physics_joint_revolute_create(a, a, 0, 0, 0, 0, 0, 0, 0, 0, 0);",
     "physics_joint_revolute_create: An instance does not have an associated physics representation", true},
    {"binding_to_an_instance_that_does_not_exist",
     "f = physics_fixture_create(); physics_fixture_set_circle_shape(f, 5); physics_fixture_bind(f, 123456);",
     "  is not valid.", true},
    {"binding_without_a_world",
     "physics_fixture_bind(physics_fixture_create(), instance_create(0, 0, obj_plain));",
     "Cannot bind a fixture if no physics world exists for the current room", false},
    {"a_force_on_an_instance_without_a_body", "physics_apply_force(0, 0, 1, 1);",
     "The instance does not have an associated physics representation", true},
    {"inertia_below_the_offset_centre",
     "f = physics_fixture_create(); physics_fixture_set_box_shape(f, 8, 8); physics_fixture_set_density(f, 1);"
     "a = instance_create(50, 50, obj_plain); physics_fixture_bind(f, a);"
     "with (a) physics_mass_properties(1, 320, 0, 0.5);",
     "physics_mass_properties: the inertia must exceed", true},
    {"pause_without_a_world", "physics_pause_enable(1);",
     "physics_pause_enable() The current room does not have a physics world representation", false},
};

class PhysicsBadCalls : public testing::TestWithParam<BadCall> {};

TEST_P(PhysicsBadCalls, AnswerWithTheirMessage) {
    const BadCall& c = GetParam();
    qmtest::RunResult run =
        RunProject(Project(std::string(c.code) + " p('end'); game_end();", "", "", "", c.physicsRoom));
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), std::vector<std::string>{"end"}) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Calls, PhysicsBadCalls, testing::ValuesIn(kBadCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls the engine would assert on, refused: each creator answers -1.
TEST(PhysicsRoom, JointsTheEngineWouldRefuseAnswerMinus1) {
    std::string create =
        "f = physics_fixture_create(); physics_fixture_set_box_shape(f, 8, 8); physics_fixture_set_density(f, 1);"
        "a = instance_create(50, 50, obj_plain); physics_fixture_bind(f, a);"
        "b = instance_create(90, 50, obj_plain); physics_fixture_bind(f, b);"
        "p(physics_joint_distance_create(a, a, 50, 50, 50, 50, 0));"                      // one body twice
        "p(physics_joint_revolute_create(a, b, 70, 50, 45, -45, 1, 0, 0, 0, 0));"          // limits reversed
        "p(physics_joint_prismatic_create(a, b, 70, 50, 0, 0, 0, 10, 1, 0, 0, 0, 0));"      // no axis
        "p(physics_joint_pulley_create(a, b, 50, 0, 90, 0, 0, 0, 0, 0, 0, 100, 100, 0));"  // ratio 0
        "d = physics_joint_distance_create(a, b, 50, 50, 90, 50, 0);"
        "p(physics_joint_gear_create(a, b, d, d, 1));"                                     // over a distance joint
        "r1 = physics_joint_revolute_create(a, b, 50, 50, 0, 0, 0, 0, 0, 0, 0);"
        "c = instance_create(130, 50, obj_plain); physics_fixture_bind(f, c);"
        "r2 = physics_joint_revolute_create(a, c, 130, 50, 0, 0, 0, 0, 0, 0, 0);"
        "g = physics_joint_gear_create(b, c, r1, r2, 2); p(g > r2);"
        "with (a) instance_destroy();";  // takes its joints, and the gear over them
    std::string step = "if (t == 3) { p(physics_joint_get_value(g, 0)); game_end(); }";
    qmtest::RunResult run = RunProject(Project(create, step, "", ""));
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"-1", "-1", "-1", "-1", "-1", "1", "0"}))
        << run.output;
    EXPECT_NE(run.output.find("A joint does not exist"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(PhysicsRoom, APolygonOfTwoPointsIsAFatalError) {
    std::string create =
        "f = physics_fixture_create(); physics_fixture_set_polygon_shape(f); physics_fixture_add_point(f, 0, 0);"
        "physics_fixture_add_point(f, 10, 0); physics_fixture_bind(f, instance_create(0, 0, obj_plain)); p('on');";
    qmtest::RunResult run = RunProject(Project(create, "game_end();", "", ""));
    EXPECT_NE(run.output.find("Too few vertices in polygon shape fixture for obj_plain"), std::string::npos)
        << run.output;
}

}  // namespace
