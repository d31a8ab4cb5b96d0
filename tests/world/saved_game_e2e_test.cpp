// Saved games through the runtime itself: a game saves, plays on, loads
// what it saved and must play the same steps again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Lines = std::vector<std::string>;

// obj_main counts its steps in n.  It saves during its step 3, plays to
// step 6 and loads; the data structure that counts the loads is not part of
// a saved game, so the second time step 6 ends the game.  Every step prints
// the state that a load must bring back: position, a global, an array, an
// alarm (which re-arms itself), a timeline in progress (its moment every
// third step), and a second instance's variable and place on a path.
constexpr char kRoundTrip[] = R"({"name": "saves",
  "paths": [{"name": "pth_line", "closed": false, "points": [[0, 0], [100, 0]]}],
  "timelines": [{"name": "tl_beat", "moments": [{"step": 1, "code": "show_debug_message('> beat ' + string(n));"}]}],
  "objects": [
    {"name": "obj_main", "events": [
      {"type": "create", "code": "x = 10; y = 20; n = 0; global.g = 7; arr[2] = 1; arr[1, 3] = 'cell'; alarm[0] = 2; global.loads = ds_list_create(); timeline_index = tl_beat; timeline_running = true; timeline_loop = true; timeline_speed = 0.5; show_debug_message('> missing ' + string(game_load('nope')));"},
      {"type": "alarm", "number": 0, "code": "show_debug_message('> alarm at ' + string(n)); y += 100; alarm[0] = 2;"},
      {"type": "step", "code": "n += 1; show_debug_message('> step ' + string(n) + ' x ' + string(x) + ' y ' + string(y) + ' g ' + string(global.g) + ' arr ' + string(arr[2]) + arr[1, 3] + ' alarm ' + string(alarm[0]) + ' other ' + string(obj_other.k) + ' path ' + string(obj_other.x) + ' ' + string(obj_other.path_position)); x += 1; global.g += 2; arr[2] += 3; if (n == 3 && ds_list_size(global.loads) == 0) { show_debug_message('> save ' + string(game_save('slot.sav')) + ' ' + string(file_exists('slot.sav'))); } if (n == 5 && ds_list_size(global.loads) == 0) { global.late = 1; } if (n == 6) { if (ds_list_size(global.loads) == 0) { ds_list_add(global.loads, 1); show_debug_message('> load ' + string(game_load('slot.sav'))); } else { show_debug_message('> late ' + string(variable_global_exists('late'))); game_end(); } }"}]},
    {"name": "obj_other", "events": [
      {"type": "create", "code": "k = 0; path_start(pth_line, 10, 1, true);"},
      {"type": "step", "code": "k += 10;"}]}],
  "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_main"}, {"object": "obj_other"}]}]})";

TEST(SavedGameRun, ALoadedGamePlaysTheStepsAfterTheSaveAgain) {
    qmtest::TempDir data;
    qmtest::EnvironmentGuard environment;
    environment.Set("XDG_DATA_HOME", data.Path().c_str());
    qmtest::RunResult run = qmtest::PackAndRun(kRoundTrip);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("game_load - unable to find file nope\n"), std::string::npos);
    Lines lines = qmtest::GameLines(run.output);
    Lines expected = {"missing 0",
                      "step 1 x 10 y 20 g 7 arr 1cell alarm 1 other 0 path 0 0",
                      "alarm at 1",
                      "step 2 x 11 y 120 g 9 arr 4cell alarm 2 other 10 path 10 0.10",
                      "beat 2",
                      "step 3 x 12 y 120 g 11 arr 7cell alarm 1 other 20 path 20 0.20",
                      "save -1 1"};
    // The save is taken at the call, inside obj_main's step 3: what follows
    // it is played twice, the second time from the loaded file, where
    // obj_other has not yet made its step 3 (its count and its place on the
    // path stay one step behind).
    Lines afterSave = {"alarm at 3",
                       "step 4 x 13 y 220 g 13 arr 10cell alarm 2 other 30 path 30.00 0.30",
                       "step 5 x 14 y 220 g 15 arr 13cell alarm 1 other 40 path 40 0.40",
                       "beat 5",
                       "alarm at 5",
                       "step 6 x 15 y 320 g 17 arr 16cell alarm 2 other 50 path 50 0.50"};
    Lines afterLoad = {"alarm at 3",
                       "step 4 x 13 y 220 g 13 arr 10cell alarm 2 other 20 path 20 0.20",
                       "step 5 x 14 y 220 g 15 arr 13cell alarm 1 other 30 path 30.00 0.30",
                       "beat 5",
                       "alarm at 5",
                       "step 6 x 15 y 320 g 17 arr 16cell alarm 2 other 40 path 40 0.40"};
    expected.insert(expected.end(), afterSave.begin(), afterSave.end());
    expected.push_back("load 1");
    expected.insert(expected.end(), afterLoad.begin(), afterLoad.end());
    expected.push_back("late 0");
    EXPECT_EQ(lines, expected);
    std::vector<uint8_t> file = qmtest::ReadBytes(data.File("saves/slot.sav"));
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4), (std::vector<uint8_t>{0x1C, 0x02, 0x00, 0x00}));
}

}  // namespace
