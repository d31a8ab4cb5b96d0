// The sound actions in games made by quillpack, under both sound systems:
// the sound plays until the action stops it, and the replacing action keeps
// the sound playable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound_files.h"
#include "support/test_support.h"

namespace {

// Builds a one-object game whose create event runs `code` pasted raw into a JSON string, so the
// code must hold no double quote or backslash; new_audio picks the sound system. The script p
// prints each value it is given, and those printed values are what the tests compare.
qmtest::RunResult RunSoundActions(bool newAudio, const std::string& code) {
    const std::string json = R"({"name": "actsnd", "options": {"new_audio": )" +
                             std::string(newAudio ? "true" : "false") + R"(},
      "sounds": [{"name": "snd_tone", "file": "tone.wav"}],
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [{"name": "obj_main", "events": [{"type": "create", "code": ")" + code + R"("}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_main"}]}]})";
    qmtest::TempDir dir;
    // other.wav (2 s, 880 Hz) is written only for action_replace_sound to load; snd_tone itself is
    // packed from the 3 s tone.
    qmtest::WriteBytes(dir.File("tone.wav"), soundtest::ToneWav(3.0));
    qmtest::WriteBytes(dir.File("other.wav"), soundtest::ToneWav(2.0, 22050, 880));
    std::string game;
    qmtest::RunResult packed = qmtest::Pack(dir, json, &game);
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    // The game is run even when packing failed, so the pack output shows beside the run's.
    return qmtest::Run({qmtest::RuntimePath(), "-game", game});
}

// The parameter is new_audio: false for the older sound system, true for the newer one.
class ActionSound : public testing::TestWithParam<bool> {};

TEST_P(ActionSound, PlaysUntilStopped) {
    qmtest::RunResult run = RunSoundActions(
        GetParam(), "p(action_if_sound(snd_tone)); action_sound(snd_tone, 1); p(action_if_sound(snd_tone));"
                    "action_end_sound(snd_tone); p(action_if_sound(snd_tone)); game_end();");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Before the start, while playing, after the stop: 0, 1, 0. The 3 s tone is still sounding at
    // the third check, so only the stop can make it 0.
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"0", "1", "0"})) << run.output;
}

INSTANTIATE_TEST_SUITE_P(BothSystems, ActionSound, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AudioSystem" : "OlderSystem"; });

TEST(ActionSoundReplace, AReplacedSoundStillPlays) {
    qmtest::RunResult run = RunSoundActions(
        false, "action_replace_sound(snd_tone, 'other.wav'); action_sound(snd_tone, 0);"
               "p(action_if_sound(snd_tone)); game_end();");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Only the older system is checked here; the 2 s replacement is still sounding right after the
    // action starts it.
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"1"})) << run.output;
}

}  // namespace
