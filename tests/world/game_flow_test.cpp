// Whole games in the test process: the order in which the events fire at
// game and room start, over a few steps, when instances are created and
// destroyed during a pass, across room changes with persistent instances
// and rooms, and through a restart.  Each game prints its trace through
// show_debug_message; the trace is compared with the order the runtime
// promises.
#include <gtest/gtest.h>

#include "game_flow_test_game.h"
#include "script/instance_lookup.h"
#include "world/instance_table.h"
#include "world/room_table.h"

namespace {

using Lines = std::vector<std::string>;

// SetUp registers the test built-ins and resets the run flags and the t_count counter, and
// TearDown frees rooms, objects and the other resources. So each test loads its own game with Load
// and drives it with Run.
class GameFlowTest : public gametest::GameFixture {};

// Prints "> text" from QSL.
#define SAY(text) "show_debug_message(\\\"> " text "\\\");"

// %OPTIONS% sits right after the name so that an options key can be spliced in or dropped. The
// create event sets alarm 0 to 1, so the alarm fires in the first step, between begin and step.
// The end step calls game_end in step 1, so only two steps run.
constexpr char kStartAndSteps[] = R"({"name": "g", %OPTIONS%
  "objects": [{"name": "obj_a", "events": [
    {"type": "create", "code": "show_debug_message(\"> create \" + string(t_id())); t_alarm(0, 1);"},
    {"type": "other", "number": 2, "code": ")" SAY("game start") R"("},
    {"type": "other", "number": 4, "code": ")" SAY("room start") R"("},
    {"type": "step", "number": 1, "code": "show_debug_message(\"> begin \" + string(t_step()));"},
    {"type": "alarm", "number": 0, "code": ")" SAY("alarm") R"("},
    {"type": "step", "code": ")" SAY("step") R"("},
    {"type": "step", "number": 2, "code": ")" SAY("end") R"( if (t_step() == 1) game_end();"}]}],
  "rooms": [{"name": "r0", "speed": 1000, "code": ")" SAY("room code") R"(",
             "instances": [{"object": "obj_a", "code": ")" SAY("instance code") R"("}]}]})";

// Replaces the 9-character "%OPTIONS%" with options. An empty options string still leaves valid
// JSON, and a non-empty one must end with a comma because "objects" follows. Without the
// placeholder, find gives npos and replace throws std::out_of_range.
std::string WithOptions(const char* json, const char* options) {
    std::string text = json;
    text.replace(text.find("%OPTIONS%"), 9, options);
    return text;
}

TEST_F(GameFlowTest, RoomStartThenStepsInTheirFixedOrder) {
    Load(WithOptions(kStartAndSteps, ""));
    // The instance's creation code comes before its create event, and 100001 is the first instance
    // id. Game start, the room's code and room start each run once. Each step runs begin, then
    // alarm (step 0 only), then step and end, and nothing follows step 1's end step although ten
    // frames were allowed.
    EXPECT_EQ(Run(10), (Lines{"instance code", "create 100001", "game start", "room code", "room start", "begin 0",
                              "alarm", "step", "end", "begin 1", "step", "end"}));
    // game_end cleared the run flag, and that is what ended Run's frame loop early.
    EXPECT_FALSE(g_RunFlag);
}

TEST_F(GameFlowTest, TheOptionPutsTheCreateEventBeforeTheCreationCode) {
    Load(WithOptions(kStartAndSteps, R"("options": {"create_event_first": true},)"));
    Lines lines = Run(1);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "create 100001");
    EXPECT_EQ(lines[1], "instance code");
}

TEST_F(GameFlowTest, AnInstanceCreatedDuringAPassIsSkippedByThatPass) {
    Load(R"({"name": "g", "objects": [
      {"name": "obj_spawner", "events": [
        {"type": "step", "code": "if (t_step() == 0) { )" SAY("spawn") R"( t_create(1); } )" SAY("spawner step") R"("},
        {"type": "step", "number": 2, "code": ")" SAY("spawner end") R"( if (t_step() == 1) game_end();"}]},
      {"name": "obj_child", "events": [
        {"type": "create", "code": ")" SAY("child create") R"("},
        {"type": "step", "code": ")" SAY("child step") R"("},
        {"type": "step", "number": 2, "code": ")" SAY("child end") R"("}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_spawner"}]}]})");
    // In step 0, t_create runs the child's create event inside the call, so "child create" falls
    // between "spawn" and "spawner step". The child gets no step in that pass but does get the end
    // step. In step 1, game_end in the spawner's end step leaves the child's end step unrun.
    EXPECT_EQ(Run(10), (Lines{"spawn", "child create", "spawner step", "spawner end", "child end",
                              "spawner step", "child step", "spawner end"}))
        << "no child step in the pass that made it; nothing after game_end";
}

TEST_F(GameFlowTest, ADestroyedInstanceMissesTheRestOfTheStepAndIsRemovedAfterIt) {
    Load(R"({"name": "g", "objects": [{"name": "obj_d", "events": [
        {"type": "step", "code": "show_debug_message(\"> step \" + string(t_id())); if (t_id() == 100001) t_destroy();"},
        {"type": "destroy", "code": ")" SAY("destroy") R"("},
        {"type": "step", "number": 2, "code": "show_debug_message(\"> end \" + string(t_id()));"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_d"}, {"object": "obj_d"}]}]})");
    // Instance 100001 destroys itself in its step; t_destroy runs the destroy event at once and
    // marks it, so it misses the end step. Instance 100002 gets both step and end.
    EXPECT_EQ(Run(1), (Lines{"step 100001", "destroy", "step 100002", "end 100002"}));
    EXPECT_EQ(Instance_Find(100001), nullptr) << "removed after the end step";
    EXPECT_NE(Instance_Find(100002), nullptr);
    EXPECT_EQ(g_RunRoom->Active().count, 1);
}

TEST_F(GameFlowTest, APersistentInstanceIsCarriedIntoTheNextRoomWithItsVariables) {
    Load(R"({"name": "g", "objects": [
      {"name": "obj_p", "persistent": true, "events": [
        {"type": "create", "code": ")" SAY("p create") R"( n = 0; went = 0;"},
        {"type": "other", "number": 4, "code": "n += 1; show_debug_message(\"> p room start \" + string(n));"},
        {"type": "other", "number": 5, "code": ")" SAY("p room end") R"("},
        {"type": "step", "number": 1, "code": "if (went == 0) { went = 1; t_goto(1); } )" SAY("p begin") R"("},
        {"type": "step", "code": ")" SAY("p step") R"("}]},
      {"name": "obj_q", "events": [
        {"type": "create", "code": ")" SAY("q create") R"("},
        {"type": "other", "number": 4, "code": ")" SAY("q room start") R"("},
        {"type": "step", "code": ")" SAY("q step") R"( game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_p"}]},
                {"name": "r1", "speed": 1000, "instances": [{"object": "obj_q"}]}]})");
    // t_goto only sets the room change code, so "p begin" still prints. The change then cuts the
    // step short (no "p step") and fires room end. In r1, q gets its room start before the carried
    // p, which prints n = 2 because its variables came along and its create event did not run
    // again.
    EXPECT_EQ(Run(10), (Lines{"p create", "p room start 1", "p begin", "p room end", "q create", "q room start",
                              "p room start 2", "p begin", "p step", "q step"}))
        << "the room change stops the step; the carried instance gets no create event in the new room";
    EXPECT_EQ(Run_CurrentRoomIndex(), 1);
    EXPECT_EQ(Run_RoomState(0), nullptr) << "the room left is freed";
    EXPECT_NE(Instance_Find(100001), nullptr) << "the carried instance keeps its id";
}

TEST_F(GameFlowTest, APersistentInstanceTakesOverTheInstanceTheNextRoomPlacesWithItsId) {
    Load(R"({"name": "g", "objects": [
      {"name": "obj_p", "persistent": true, "events": [
        {"type": "create", "code": ")" SAY("p create") R"( n = 0; went = 0;"},
        {"type": "other", "number": 4, "code": "n += 1; show_debug_message(\"> p room start \" + string(n));"},
        {"type": "step", "number": 1, "code": "if (went == 0) { went = 1; t_goto(1); } else game_end();"}]},
      {"name": "obj_q", "events": [{"type": "create", "code": ")" SAY("q create") R"("}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_p"}]},
                {"name": "r1", "speed": 1000}]})");
    // Room r1 places an obj_q under the id the persistent instance has.
    int32_t last = Instance_GetLastId();
    // Setting the last id to 100000 makes the placed definition get 100001, the id obj_p will get
    // as r0's first instance. The old value is restored at once, so the run numbers its own
    // instances as usual.
    Instance_SetLastId(100000);
    ASSERT_EQ(Room_Data(1)->AddInstanceDef(5, 5, 1), 100001);
    Instance_SetLastId(last);
    // There is no "q create": the placed obj_q is never made because obj_p holds its id. On the
    // second begin step went is 1, so the game ends.
    EXPECT_EQ(Run(10), (Lines{"p create", "p room start 1", "p room start 2"}));
    ASSERT_EQ(g_RunRoom->Active().count, 1) << "taken over, not made a second time";
    EXPECT_EQ(g_RunRoom->Active().head->GetObjectIndex(), 0);
    EXPECT_EQ(Instance_Find(100001), g_RunRoom->Active().head);
}

TEST_F(GameFlowTest, APersistentRoomKeepsItsStateAndRunsNoCreationAgain) {
    Load(R"({"name": "g", "objects": [
      {"name": "obj_c", "events": [
        {"type": "create", "code": ")" SAY("c create") R"( n = 0;"},
        {"type": "other", "number": 4, "code": "n += 1; show_debug_message(\"> c room start \" + string(n));"},
        {"type": "step", "number": 1, "code": "if (n == 1) t_goto(1); else game_end();"}]},
      {"name": "obj_back", "events": [
        {"type": "other", "number": 4, "code": ")" SAY("back room start") R"( t_goto(0);"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "persistent": true, "code": ")" SAY("r0 code") R"(",
                 "instances": [{"object": "obj_c"}]},
                {"name": "r1", "speed": 1000, "instances": [{"object": "obj_back"}]}]})");
    // r0 is persistent, so on return neither the create event nor r0's creation code runs again. n
    // keeps its 1, so room start prints 2. obj_back's room start sends the game back, and the next
    // begin step sees n == 2 and ends it.
    EXPECT_EQ(Run(10), (Lines{"c create", "r0 code", "c room start 1", "back room start", "c room start 2"}));
    EXPECT_EQ(Run_CurrentRoomIndex(), 0);
    EXPECT_EQ(Instance_Find(100001), g_RunRoom->Active().head) << "the kept instance is found by id again";
}

TEST_F(GameFlowTest, ARoomChangeFromACreateEventSkipsThatRoomsStartEvents) {
    Load(R"({"name": "g", "objects": [
      {"name": "obj_g", "events": [
        {"type": "create", "code": ")" SAY("g create") R"( t_goto(1);"},
        {"type": "other", "number": 2, "code": ")" SAY("g game start") R"("},
        {"type": "other", "number": 4, "code": ")" SAY("g room start") R"("},
        {"type": "other", "number": 5, "code": ")" SAY("g room end") R"("}]},
      {"name": "obj_h", "events": [
        {"type": "other", "number": 4, "code": ")" SAY("h room start") R"( game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "code": ")" SAY("r0 code") R"(", "instances": [{"object": "obj_g"}]},
                {"name": "r1", "speed": 1000, "instances": [{"object": "obj_h"}]}]})");
    // t_goto in the create event leaves the change pending. r0's game start and room start then do
    // nothing, while its creation code runs. r0's room end runs, then r1's room start ends the
    // game.
    EXPECT_EQ(Run(5), (Lines{"g create", "r0 code", "g room end", "h room start"}))
        << "events do nothing while the change is pending (the room's creation code is no event and runs); "
           "only the room end runs, with the change set aside";
}

TEST_F(GameFlowTest, RestartEndsTheGameAndStartsAFreshOneWithoutCarriedInstances) {
    Load(R"({"name": "g", "objects": [{"name": "obj_r", "persistent": true, "events": [
        {"type": "create", "code": ")" SAY("create") R"("},
        {"type": "other", "number": 2, "code": ")" SAY("game start") R"("},
        {"type": "other", "number": 3, "code": ")" SAY("game end") R"("},
        {"type": "other", "number": 5, "code": ")" SAY("room end") R"("},
        {"type": "step", "code": "if (t_count() == 0) t_restart(); else game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_r"}]}]})");
    // In step 0, t_count returns 0 and asks for a restart. The restart fires room end and game
    // end, then the fresh game creates obj_r again and fires game start. In step 1, t_count
    // returns 1 and the game ends.
    EXPECT_EQ(Run(10), (Lines{"create", "game start", "room end", "game end", "create", "game start"}));
    EXPECT_EQ(g_RunRoom->Active().count, 1) << "the persistent instance was not carried into the new run";
    EXPECT_EQ(Run_PersistentCount(), 0);
}

// The runtime as a program: the same order end to end, from source and from
// precompiled code (the room's and the instance's creation code are then
// code indices), ending with the room-end and game-end events of game_end.
TEST(GameFlowProgram, TheStartStepsAndEndInOrderFromSourceAndPrecompiled) {
    // %PRECOMPILE% is 12 characters and is replaced whole by each setting. n counts end steps, so
    // game_end comes at the second.
    const std::string game = R"({"name": "g", %PRECOMPILE%
      "objects": [{"name": "obj_a", "events": [
        {"type": "create", "code": ")" SAY("create") R"( n = 0;"},
        {"type": "other", "number": 2, "code": ")" SAY("game start") R"("},
        {"type": "other", "number": 4, "code": ")" SAY("room start") R"("},
        {"type": "other", "number": 5, "code": ")" SAY("room end") R"("},
        {"type": "other", "number": 3, "code": ")" SAY("game end") R"("},
        {"type": "step", "number": 1, "code": ")" SAY("begin") R"("},
        {"type": "step", "code": ")" SAY("step") R"("},
        {"type": "step", "number": 2, "code": ")" SAY("end") R"( n += 1; if (n == 2) game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "code": ")" SAY("room code") R"(",
                 "instances": [{"object": "obj_a", "code": ")" SAY("instance code") R"("}]}]})";
    for (const char* precompile : {R"("precompile": false,)", R"("precompile": true,)"}) {
        std::string json = game;
        json.replace(json.find("%PRECOMPILE%"), 12, precompile);
        // Each setting runs the packed game as a program; the whole output is printed if the exit
        // code or the lines differ.
        qmtest::RunResult run = qmtest::PackAndRun(json);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // Here game_end in step 1 is followed by the room end and game end events before the
        // program exits.
        EXPECT_EQ(gametest::GameLines(run.output),
                  (Lines{"instance code", "create", "game start", "room code", "room start", "begin", "step", "end",
                         "begin", "step", "end", "room end", "game end"}))
            << precompile << "\n" << run.output;
    }
}

}  // namespace
