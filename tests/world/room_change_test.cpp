// Room changes in whole games run by the runtime: room_goto to an index,
// room_goto_next and room_goto_previous along the room order, room_restart,
// game_restart, game_end, and requests for rooms that do not exist, each
// checked by the order in which the events print.
//
// Every room holds one obj_t, which prints its create, game start and end,
// room start and end, step and end-step events with the room's index.  Its
// step event counts the steps of the whole run in global.n (globals outlive
// a restart) and then runs the case's code.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game_flow_test_game.h"
#include "support/test_support.h"

namespace {

using Lines = std::vector<std::string>;

std::string Say(const std::string& what) {
    return R"(show_debug_message(\"> )" + what + R"( \" + string(room));)";
}

// The game: rooms r0, r1, r2 (with the room order given, or the default).
std::string Game(const std::string& createCode, const std::string& stepCode, const std::string& roomOrder) {
    std::string json = R"({"name": "g", "objects": [{"name": "obj_t", "events": [
      {"type": "create", "code": ")" + Say("create") + createCode + R"("},
      {"type": "other", "number": 2, "code": ")" + Say("game start") + R"("},
      {"type": "other", "number": 3, "code": ")" + Say("game end") + R"("},
      {"type": "other", "number": 4, "code": ")" + Say("room start") + R"("},
      {"type": "other", "number": 5, "code": ")" + Say("room end") + R"("},
      {"type": "step", "code": "global.n += 1; )" + Say("step") + stepCode + R"("},
      {"type": "step", "number": 2, "code": ")" + Say("end step") + R"("}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_t"}]}, {"name": "r1", "instances": [{"object": "obj_t"}]},
                {"name": "r2", "instances": [{"object": "obj_t"}]}])";
    if (!roomOrder.empty()) json += R"(, "room_order": )" + roomOrder;
    return json + "}";
}

struct RoomChangeCase {
    const char* name;
    std::string createCode;
    std::string stepCode;  // global.n is the number of this step in the run, from 1
    std::string roomOrder;
    Lines expected;
    int exitCode;
    const char* message;  // printed by the runtime; null for none
};

void PrintTo(const RoomChangeCase& c, std::ostream* out) { *out << c.name; }

const Lines kStart0 = {"create 0", "game start 0", "room start 0"};

Lines Then(Lines lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

const RoomChangeCase kCases[] = {
    // The changing step stops at its stage: no end step; the room ends, the new one starts.
    {"goto_an_index", "", "if (global.n == 2) room_goto(2); if (global.n == 3) game_end();", "",
     Then(kStart0, {"step 0", "end step 0", "step 0", "room end 0", "create 2", "room start 2", "step 2",
                    "room end 2", "game end 2"}),
     0, nullptr},
    // Next and previous follow the room order r0, r2, r1, not the indices.
    {"next_and_previous_along_the_room_order", "",
     "if (global.n < 3) room_goto_next(); if (global.n == 3) room_goto_previous(); if (global.n == 4) game_end();",
     R"(["r0", "r2", "r1"])",
     Then(kStart0, {"step 0", "room end 0", "create 2", "room start 2", "step 2", "room end 2", "create 1",
                    "room start 1", "step 1", "room end 1", "create 2", "room start 2", "step 2", "room end 2",
                    "game end 2"}),
     0, nullptr},
    {"room_restart", "", "if (global.n == 1) room_restart(); if (global.n == 2) game_end();", "",
     Then(kStart0, {"step 0", "room end 0", "create 0", "room start 0", "step 0", "room end 0", "game end 0"}), 0,
     nullptr},
    // The whole game ends (room end, game end) and starts again from the first room.
    {"game_restart", "", "if (global.n == 1) game_restart(); if (global.n == 2) game_end();", "",
     Then(Then(kStart0, {"step 0", "room end 0", "game end 0"}),
          Then(kStart0, {"step 0", "room end 0", "game end 0"})),
     0, nullptr},
    {"game_end", "", "game_end();", "", Then(kStart0, {"step 0", "room end 0", "game end 0"}), 0, nullptr},
    // A change asked for in the first room's create event: nothing else runs
    // there, not even the game start, before the next room starts.
    {"goto_from_the_first_create_event", "if (room == 0) room_goto(1);", "game_end();", "",
     {"create 0", "room end 0", "create 1", "room start 1", "step 1", "room end 1", "game end 1"}, 0, nullptr},
    // A room that does not exist is a fatal error: the game ends after the step.
    {"goto_a_room_that_does_not_exist", "", "room_goto(7);", "",
     Then(kStart0, {"step 0", "room end 0", "game end 0"}), 2, "Unexisting room number: 7"},
    {"next_after_the_last_room", "", "if (global.n == 1) room_goto(2); else room_goto_next();", "",
     Then(kStart0, {"step 0", "room end 0", "create 2", "room start 2", "step 2", "room end 2", "game end 2"}), 2,
     "Moving to next room after the last room."},
    {"previous_before_the_first_room", "", "room_goto_previous();", "",
     Then(kStart0, {"step 0", "room end 0", "game end 0"}), 2, "Moving to previous room before the first room."},
};

class RoomChangeGame : public testing::TestWithParam<RoomChangeCase> {};

TEST_P(RoomChangeGame, RunsTheEventsInOrder) {
    const RoomChangeCase& c = GetParam();
    qmtest::RunResult run = qmtest::PackAndRun(Game(c.createCode, c.stepCode, c.roomOrder));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_EQ(gametest::GameLines(run.output), c.expected) << run.output;
    if (c.message != nullptr) {
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Games, RoomChangeGame, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
