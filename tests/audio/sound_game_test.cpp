// Games made by quillpack that play sounds, run by the runtime with the mix
// written by OpenAL Soft's wave back end: what was really heard, for both
// sound systems, and the built-ins' answers at their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sound_files.h"
#include "support/test_support.h"

namespace {

// A game whose obj_main runs `create`, then alarm i runs alarms[i] (each
// alarm sets the next one itself).  Sounds: snd_tone (a looping-friendly
// 440 Hz tone), snd_bad (a file that holds no audio).
std::string Project(bool newAudio, const std::string& create, const std::vector<std::string>& alarms,
                    const std::string& extraSounds = "") {
    // Alarm event i carries alarms[i]; JsonEscape lets the code hold quotes and backslashes.
    std::string events = R"({"type": "create", "code": ")" + qmtest::JsonEscape(create) + R"("})";
    for (size_t i = 0; i < alarms.size(); ++i)
        events += R"(, {"type": "alarm", "number": )" + std::to_string(i) + R"(, "code": ")" + qmtest::JsonEscape(alarms[i]) + R"("})";
    // Room speed 30 makes an alarm step about 33 ms, so alarm[0] = 20 is about 667 ms. extraSounds
    // is pasted right after snd_bad, so it must begin with a comma.
    return R"({"name": "snd", "options": {"new_audio": )" + std::string(newAudio ? "true" : "false") + R"(},
      "sounds": [{"name": "snd_tone", "file": "tone.wav"}, {"name": "snd_bad", "file": "bad.wav"})" + extraSounds + R"(],
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [{"name": "obj_main", "events": [)" + events + R"(]}],
      "rooms": [{"name": "r0", "speed": 30, "instances": [{"object": "obj_main"}]}]})";
}

// Packs the project beside its sound files.
std::string PackGame(const qmtest::TempDir& dir, const std::string& json) {
    // Every game gets tone.wav (3 s at 440 Hz, 22050 Hz) and bad.wav, text that is no audio, so
    // snd_tone and snd_bad always have a file.
    qmtest::WriteBytes(dir.File("tone.wav"), soundtest::ToneWav(3.0));
    qmtest::WriteFile(dir.File("bad.wav"), "this file holds no audio at all");
    std::string game;
    qmtest::RunResult packed = qmtest::Pack(dir, json, &game);
    // A failed pack is reported here, but the game path is still returned.
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    return game;
}

// The longest run of windows whose peak lies within [low, high].
size_t LongestRun(const std::vector<int>& peaks, int low, int high) {
    // run counts in-band windows so far and drops to 0 on any outside one; for peaks 5, 9, 9, 1, 9
    // and band [8, 10] it goes 0, 1, 2, 0, 1 and the answer is 2.
    size_t best = 0, run = 0;
    for (int peak : peaks) {
        run = (peak >= low && peak <= high) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// The first window after `from` whose peak lies within [low, high]; npos when none.
size_t FirstAfter(const std::vector<int>& peaks, size_t from, int low, int high) {
    // The search includes index from itself.
    for (size_t i = from; i < peaks.size(); ++i)
        if (peaks[i] >= low && peaks[i] <= high) return i;
    return std::string::npos;
}

TEST(SoundGame, OlderSystemMixesTheToneThenHalfThenAFadeThenSilence) {
    qmtest::TempDir dir;
    // At 30 steps a second: about 667 ms full, 667 ms half, an 833 ms span in which the 500 ms
    // fade runs down, 500 ms after the stop, then the end.
    std::string game = PackGame(dir, Project(false, "sound_loop(snd_tone); alarm[0] = 20;",
                                             {"sound_volume(snd_tone, 0.5); alarm[1] = 20;",
                                              "sound_fade(snd_tone, 0, 500); alarm[2] = 25;",
                                              "sound_stop(snd_tone); alarm[3] = 15;", "game_end();"}));
    soundtest::MixedRun mixed = soundtest::RunMixed(dir, game);
    ASSERT_EQ(mixed.run.exitCode, 0) << mixed.run.output;
    // 441 stereo frames at 44.1 kHz make each window 10 ms.
    std::vector<int> peaks = soundtest::Peaks(mixed.samples);  // 10 ms windows
    ASSERT_GT(peaks.size(), 50u) << mixed.run.output;
    // Levels are measured against the loudest window rather than a fixed value, so neither the
    // tone's amplitude nor the mix gain needs to be known.
    const int full = *std::max_element(peaks.begin(), peaks.end());
    ASSERT_GT(full, 3000) << "nothing was mixed";
    // About 660 ms at full level, then about 660 ms at half level...
    size_t fullStart = FirstAfter(peaks, 0, full * 9 / 10, full);
    // 40 windows are 400 ms, well under the 667 ms each level lasts, leaving room for the alarms'
    // timing.
    EXPECT_GE(LongestRun(peaks, full * 9 / 10, full), 40u);
    // Half level is taken as 45 to 55 percent of full.
    size_t halfStart = FirstAfter(peaks, fullStart, full * 45 / 100, full * 55 / 100);
    ASSERT_NE(halfStart, std::string::npos);
    EXPECT_GE(LongestRun(peaks, full * 45 / 100, full * 55 / 100), 40u);
    // ...then the fade passes through a quarter on its way down...
    size_t quarter = FirstAfter(peaks, halfStart + 40, full * 20 / 100, full * 30 / 100);
    EXPECT_NE(quarter, std::string::npos);
    // ...and the end of the run is silence.
    ASSERT_GT(peaks.size(), 20u);
    // The last 200 ms must be all but silent; a peak up to 2 still counts as silence.
    for (size_t i = peaks.size() - 20; i < peaks.size(); ++i) EXPECT_LE(peaks[i], 2) << "window " << i;
}

TEST(SoundGame, NewerSystemMixesAVoiceUntilItIsStoppedAndMutedGainIsSilent) {
    qmtest::TempDir dir;
    // audio_play_sound's voice handle is printed first; the expected lines take 200000 for the
    // first voice.
    std::string game =
        PackGame(dir, Project(true, "v = audio_play_sound(snd_tone, 1, 1); p(v); alarm[0] = 20;",
                              {"p(audio_is_playing(v)); audio_stop_sound(v); p(audio_is_playing(v)); alarm[1] = 15;",
                               "audio_master_gain(0); audio_play_sound(snd_tone, 1, 1); alarm[2] = 20;",
                               "game_end();"}));
    soundtest::MixedRun mixed = soundtest::RunMixed(dir, game);
    ASSERT_EQ(mixed.run.exitCode, 0) << mixed.run.output;
    // Then the voice plays before the stop and not after it.
    EXPECT_EQ(qmtest::GameLines(mixed.run.output), (std::vector<std::string>{"200000", "1", "0"}));
    std::vector<int> peaks = soundtest::Peaks(mixed.samples);
    ASSERT_GT(peaks.size(), 50u);
    const int full = *std::max_element(peaks.begin(), peaks.end());
    ASSERT_GT(full, 3000) << "nothing was mixed";
    size_t loud = FirstAfter(peaks, 0, full * 9 / 10, full);
    EXPECT_GE(LongestRun(peaks, full * 9 / 10, full), 40u);
    // From the stop on (with the muted voice after it), nothing is heard.
    size_t quiet = FirstAfter(peaks, loud, 0, 2);
    ASSERT_NE(quiet, std::string::npos);
    for (size_t i = quiet + 2; i < peaks.size(); ++i) EXPECT_LE(peaks[i], 2) << "window " << i;
}

TEST(SoundGame, MusicOfBothSystemsStreamsTheEmbeddedMp3) {
    const std::string mp3 = qmtest::SourcePath("examples/demo/sounds/music.mp3");
    // Kind 1 marks the sound as music; the file is the demo's mp3, taken from its source path.
    const std::string music = R"(, {"name": "snd_music", "file": ")" + mp3 + R"(", "kind": 1})";
    for (bool newAudio : {false, true}) {
        SCOPED_TRACE(newAudio ? "newer system" : "older system");
        qmtest::TempDir dir;
        std::string play = newAudio ? "audio_play_music(snd_music, 1);" : "sound_loop(snd_music);";
        std::string playing = newAudio ? "p(audio_is_playing(snd_music));" : "p(sound_isplaying(snd_music));";
        std::string stop = newAudio ? "audio_stop_music();" : "sound_stop(snd_music);";
        // The music plays for 30 steps (1 s) before the check, the stop and the second check; 10
        // more steps then end the game.
        std::string game = PackGame(dir, Project(newAudio, play + " alarm[0] = 30;",
                                                 {playing + stop + playing + " alarm[1] = 10;", "game_end();"}, music));
        soundtest::MixedRun mixed = soundtest::RunMixed(dir, game);
        ASSERT_EQ(mixed.run.exitCode, 0) << mixed.run.output;
        EXPECT_EQ(qmtest::GameLines(mixed.run.output), (std::vector<std::string>{"1", "0"}));
        std::vector<int> peaks = soundtest::Peaks(mixed.samples);
        ASSERT_FALSE(peaks.empty());
        // Some window must pass 2000 for the music to count as mixed.
        EXPECT_GT(*std::max_element(peaks.begin(), peaks.end()), 2000) << "the music was not mixed";
        // The start index guards runs of fewer than 10 windows, where size() - 10 would wrap
        // around.
        for (size_t i = peaks.size() > 10 ? peaks.size() - 10 : 0; i < peaks.size(); ++i) EXPECT_LE(peaks[i], 2);
    }
}

TEST(SoundGame, NoAudioOpensNoDeviceAndTheGameRunsOn) {
    // Newer system: no audio system, no voice, no emitter (0, -1, -1). Older: sound_isplaying is 0
    // even after a loop, and snd_tone prints its index 0.
    struct Case {
        bool newAudio;
        const char* code;
        std::vector<std::string> lines;
    } const cases[] = {
        {true, "p(audio_system()); p(audio_play_sound(snd_tone, 1, 0)); p(audio_emitter_create());", {"0", "-1", "-1"}},
        {false, "sound_loop(snd_tone); sound_fade(snd_tone, 0, 100); p(sound_isplaying(snd_tone)); p(snd_tone);",
         {"0", "0"}},
    };
    for (const Case& c : cases) {
        qmtest::TempDir dir;
        std::string game = PackGame(dir, Project(c.newAudio, std::string(c.code) + " alarm[0] = 3;", {"game_end();"}));
        soundtest::MixedRun mixed = soundtest::RunMixed(dir, game, {"-noaudio"});
        ASSERT_EQ(mixed.run.exitCode, 0) << mixed.run.output;
        EXPECT_EQ(qmtest::GameLines(mixed.run.output), c.lines);
        // No samples, so nothing reached the wave back end.
        EXPECT_TRUE(mixed.samples.empty());
    }
}

// Built-ins at their edges, one line each, for each system.
struct EdgeCase {
    bool newAudio;
    const char* code;
    const char* expected;  // the lines printed, joined by "|"
};

// Older system: the newer built-ins answer as absent, snd_bad takes volume and fade without
// playing, the CD built-ins answer zero, MCI_command gives false and an empty status for
// MediaFile9. Newer system: snd_tone exists and 5 does not, sound_play plays nothing, a freed
// emitter's number 0 is handed out again, voices count up from 200000, and the length of a voice
// number or of a file that is no audio is -1.
const EdgeCase kEdgeCases[] = {
    {false, "p(audio_system()); p(audio_play_sound(0, 1, 0)); p(audio_emitter_create()); p(audio_sound_length(0));",
     "0|-1|-1|-1"},
    {false, "p(audio_exists(0)); p(audio_get_type(0)); p(sound_isplaying(999)); p(sound_isplaying(snd_tone));", "0|-1|0|0"},
    {false, "sound_play(snd_bad); p(sound_isplaying(snd_bad)); sound_volume(snd_bad, 0.5); sound_fade(snd_bad, 1, 0);",
     "0"},
    {false, "p(cd_present()); p(cd_number()); p(cd_track_length(1)); cd_play(1, 2); p(cd_playing());", "0|0|0|0"},
    {false, "p(MCI_command('status cdaudio media present')); p(string_length(MCI_command('status MediaFile9 mode')));",
     "false|0"},
    {true, "p(audio_system()); p(audio_exists(snd_tone)); p(audio_get_type(snd_tone)); p(audio_exists(5));", "1|1|0|0"},
    {true, "p(sound_isplaying(snd_tone)); sound_play(snd_tone); p(audio_is_playing(snd_tone));", "0|0"},
    {true, "e = audio_emitter_create(); p(e); p(audio_emitter_exists(e)); p(audio_emitter_exists(e + 1));",
     "0|1|0"},
    {true, "e = audio_emitter_create(); audio_emitter_gain(e, 0.5); audio_emitter_free(e); p(audio_emitter_create());"
           "p(audio_play_sound_on(7, snd_tone, 0, 1)); p(audio_play_sound_on(-1, snd_tone, 0, 1));",
     "0|-1|-1"},
    {true, "p(audio_play_sound(99, 1, 0)); p(audio_play_sound(snd_tone, 1, 0)); p(audio_play_sound(snd_tone, 1, 0));",
     "-1|200000|200001"},
    {true, "p(string_format(audio_sound_length(snd_tone), 1, 2)); p(audio_sound_length(200123)); p(audio_sound_length(snd_bad));",
     "3.00|-1|-1"},
    {true, "p(audio_play_sound_at(snd_tone, 10, 0, 0, 100, 300, 1, 0, 1)); p(audio_is_playing(200000));", "200000|1"},
};

TEST(SoundGame, BuiltinEdgeValues) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.code);
        qmtest::TempDir dir;
        // No alarms: the code ends the game from its create event.
        std::string game = PackGame(dir, Project(c.newAudio, std::string(c.code) + " game_end();", {}));
        qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::string joined;
        // Puts "|" before each line but the first, matching the form of expected.
        for (const std::string& line : qmtest::GameLines(run.output)) joined += (joined.empty() ? "" : "|") + line;
        EXPECT_EQ(joined, c.expected) << run.output;
    }
}

TEST(SoundGame, MessagesOfTheTwoSystems) {
    struct Case {
        bool newAudio;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {false, "sound_play(999);", "Sound does not exist."},
        {true, "sound_3d_set_sound_cone(0, 0, 0, 0, 0, 0, 0);", "Sound does not exist."},
        {true, "audio_falloff_set_model(7);", "Attempting to set audio falloff to unknown model\n"},
        {false, "sound_play(snd_bad);", "ALUT error on load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        qmtest::TempDir dir;
        std::string game = PackGame(dir, Project(c.newAudio, std::string(c.code) + " game_end();", {}));
        qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Only containment is checked; the falloff message carries its trailing newline.
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    // In the newer system sound_play of a sound reports nothing.
    qmtest::TempDir dir;
    std::string game = PackGame(dir, Project(true, "sound_play(0); game_end();", {}));
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
    // Only the absence of the message is checked.
    EXPECT_EQ(run.output.find("Sound does not exist."), std::string::npos) << run.output;
}

// Sound files whose chunks or header claim more bytes than they hold: the
// loader would read past the end of the image.
std::vector<std::vector<uint8_t>> DamagedSoundFiles() {
    // A 0.2 s tone: 12 header bytes, the fmt chunk (8 + 16) up to byte 36, then the data chunk.
    const std::vector<uint8_t> tone = soundtest::ToneWav(0.2);
    std::vector<std::vector<uint8_t>> files;
    files.push_back({'R', 'I', 'F', 'F'});
    files.push_back(std::vector<uint8_t>(tone.begin(), tone.begin() + 12));  // no chunk after the header
    std::vector<uint8_t> dataId = tone;
    // Bytes 36 to 39 hold the data chunk's id, so byte 39 is its last letter.
    dataId[39] = '?';  // "dat?": the walk goes on past the samples
    files.push_back(dataId);
    files.push_back(std::vector<uint8_t>(tone.begin(), tone.begin() + tone.size() / 2));  // cut short
    std::vector<uint8_t> fmtSize = tone;
    // Offset 16 is the fmt chunk's size field, set far past the file's end.
    qmtest::SetU32(fmtSize, 16, 0x00ffffff);
    files.push_back(fmtSize);
    // An 8-byte AU file whose header places the data at offset 24.
    files.push_back({'.', 's', 'n', 'd', 0, 0, 0, 24});  // an AU header cut short
    std::vector<uint8_t> auOffset = {'.', 's', 'n', 'd', 0, 0, 0x10, 0, 0, 0, 0, 8, 0, 0, 0, 2,
                                     0, 0, 0x56, 0x22, 0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8};
    // The data offset field, bytes 4 to 7, holds 0x1000, beyond this 32-byte file.
    files.push_back(auOffset);  // the data starts past the end
    return files;
}

TEST(SoundGame, DamagedSoundFilesGetTheLoadErrorAndPlayNothing) {
    const std::vector<std::vector<uint8_t>> damaged = DamagedSoundFiles();
    const std::string loadError = "ALUT error on load 00000211(529) : ";
    for (bool newAudio : {false, true}) {
        SCOPED_TRACE(newAudio ? "newer system" : "older system");
        qmtest::TempDir dir;
        std::string sounds, code;
        // In the older system each file is also loaded at run time through sound_add, played and
        // checked.
        for (size_t i = 0; i < damaged.size(); ++i) {
            const std::string file = "damaged" + std::to_string(i) + ".wav";
            qmtest::WriteBytes(dir.File(file), damaged[i]);
            sounds += R"(, {"name": "snd_damaged)" + std::to_string(i) + R"(", "file": ")" + file + R"("})";
            // The same file once more, added while the game runs.
            if (!newAudio)
                code += "s = sound_add('" + file + "', 0, true); sound_play(s); p(sound_isplaying(s));";
        }
        // snd_damaged2 is the file whose data id reads dat?.
        code += newAudio ? "p(audio_sound_length(snd_damaged2));"
                         : "sound_play(snd_damaged2); p(sound_isplaying(snd_damaged2));";
        std::string game = PackGame(dir, Project(newAudio, code + " game_end();", {}, sounds));
        qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        size_t errors = 0;
        // Counts every match, each search starting past the one before.
        for (size_t at = 0; (at = run.output.find(loadError, at)) != std::string::npos; at += loadError.size()) ++errors;
        // Each damaged sound of the game file, and each one added.
        EXPECT_EQ(errors, newAudio ? damaged.size() : 2 * damaged.size()) << run.output;
        // Older system: one 0 per sound_add check plus one for snd_damaged2; newer: only its
        // length, -1.
        std::vector<std::string> lines(newAudio ? 1 : damaged.size() + 1, newAudio ? "-1" : "0");
        EXPECT_EQ(qmtest::GameLines(run.output), lines) << run.output;
    }
}

TEST(SoundGame, ADamagedAudoIndexRefusesTheLoad) {
    for (bool newAudio : {false, true}) {
        qmtest::TempDir dir;
        std::string game = PackGame(dir, Project(newAudio, "game_end();", {}));
        std::vector<uint8_t> bytes = qmtest::ReadBytes(game);
        size_t sond = qmtest::FindChunk(bytes, "SOND");
        // A result of 0 is taken as no SOND chunk found.
        ASSERT_NE(sond, 0u);
        // The first entry's AUDO index (word 8 of the entry) names entry 5 of 2.
        uint32_t entry = qmtest::GetU32(bytes, sond + 12);
        // The game packs two sounds, so the AUDO entries are 0 and 1 and 5 is out of range.
        qmtest::SetU32(bytes, entry + 32, 5);
        qmtest::WriteBytes(game, bytes);
        qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
        // The load fails with exit code 1 and names the sound, the index and the entry count.
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("sound snd_tone names AUDO entry 5 of 2"), std::string::npos) << run.output;
        // An image length that runs past the chunk is refused too.
        qmtest::SetU32(bytes, entry + 32, 0);
        size_t audo = qmtest::FindChunk(bytes, "AUDO");
        // The first AUDO entry is found the same way, through the word 12 bytes into the chunk,
        // and its first word, the image length, is set far beyond the chunk.
        qmtest::SetU32(bytes, qmtest::GetU32(bytes, audo + 12), 0x7fffff00);
        qmtest::WriteBytes(game, bytes);
        run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        // The same refusal, with exit code 1 and its own message.
        EXPECT_NE(run.output.find("runs past the AUDO chunk"), std::string::npos) << run.output;
    }
}

}  // namespace
