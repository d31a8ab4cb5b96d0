// The two sound systems in this process, over a real device (OpenAL Soft's
// null back end): a game made by quillpack is loaded, the device started,
// and the tables driven directly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/music_channel.h"
#include "audio/sound_hardware.h"
#include "audio/sound_services.h"
#include "audio/sound_table.h"
#include "platform/audio_device.h"
#include "resources/game_file.h"
#include "sound_files.h"
#include "support/test_support.h"
#include "world/main_loop.h"
#include "world/room.h"

namespace {

class SoundSystemTest : public ::testing::Test {
protected:
    void Load(bool newAudio) {
        qmtest::WriteBytes(dir_.File("tone.wav"), soundtest::ToneWav(1.0));
        qmtest::WriteFile(dir_.File("bad.wav"), "no audio here");
        const std::string project = R"({"name": "snd", "options": {"new_audio": )" +
                                    std::string(newAudio ? "true" : "false") + R"(},
            "sounds": [{"name": "snd_tone", "file": "tone.wav"}, {"name": "snd_bad", "file": "bad.wav"},
                       {"name": "snd_music", "kind": 1, "file": ")" +
                                    qmtest::SourcePath("examples/demo/sounds/music.mp3") + R"("}]})";
        ASSERT_TRUE(qmtest::PackAndLoad(dir_, project, &bytes_));
        testing::internal::CaptureStdout();
        Sound_InitHardware();
        Sound_Prepare();
        Audio_Prepare();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(AudioDevice_IsOpen());
    }
    void TearDown() override {
        g_RunRoom = nullptr;
        Sound_QuitHardware();
        Sound_FreeAll();
        Wad_Free();
        EXPECT_EQ(AudioDevice_LiveBuffers(), 0);
        EXPECT_EQ(AudioDevice_LiveSources(), 0);
    }
    qmtest::TempDir dir_;
    std::vector<uint8_t> bytes_;
};

TEST(SoundFade, StepsFollowTheRoomSpeedAndSpeedZeroDividesNothing) {
    struct Case {
        int speed;  // 0 and below: a room that stands still; -1000: no room
        int timeMs;
        int steps;
    } const cases[] = {{30, 1000, 30}, {2000, 500, 500}, {30, 10, 1}, {30, 0, 1}, {-1000, 1000, 30},
                       {0, 1000, 1},   {0, 5000, 5},     {-5, 3000, 3}};
    CRoom room;
    for (const Case& c : cases) {
        room.speed = c.speed;
        g_RunRoom = c.speed == -1000 ? nullptr : &room;
        EXPECT_EQ(Sound_FadeSteps(c.timeMs), c.steps) << c.speed << " " << c.timeMs;
    }
    g_RunRoom = nullptr;
}

TEST_F(SoundSystemTest, AFadeToSilenceOverASecondIsAtHalfAfterFifteenTicks) {
    Load(false);
    CRoom room;
    room.speed = 30;
    g_RunRoom = &room;
    CSound* tone = Sound_Data(0);
    ASSERT_NE(tone, nullptr);
    int32_t slot = tone->GetSoundId();
    ASSERT_NE(Wave_Slot(slot), nullptr);
    SoundHandle* handle = Wave_Slot(slot)->handle;
    ASSERT_NE(handle, nullptr);
    Sound_Tick();  // the restore's own volume step
    Sound_Play(tone->fileName.c_str(), slot, true);
    Sound_Volume(slot, 0.0f, 1000);
    EXPECT_EQ(handle->fadeSteps, 30);
    for (int i = 0; i < 15; ++i) Sound_Tick();
    EXPECT_NEAR(handle->volume, 0.5f, 1e-4);
    for (int i = 0; i < 15; ++i) Sound_Tick();
    EXPECT_NEAR(handle->volume, 0.0f, 1e-4);
    EXPECT_EQ(handle->fadeSteps, 0);
    EXPECT_TRUE(Sound_IsPlaying(tone->fileName.c_str(), slot));  // faded out, still playing
    // A volume that is no number is silence, and a later fade starts from there.
    Sound_Volume(slot, std::nanf(""), 0);
    Sound_Tick();
    EXPECT_EQ(handle->volume, 0.0f);
    Sound_Volume(slot, 1.0f, 0);
    Sound_Tick();
    EXPECT_EQ(handle->volume, 1.0f);
    Sound_Stop(tone->fileName.c_str(), slot);
    EXPECT_FALSE(Sound_IsPlaying(tone->fileName.c_str(), slot));
}

TEST_F(SoundSystemTest, SlotsGiveTheirBuffersAndSourcesBackOnceWhenReleased) {
    Load(false);
    const int buffers = AudioDevice_LiveBuffers();
    const int sources = AudioDevice_LiveSources();
    CSound* tone = Sound_Data(0);
    tone->Discard();
    EXPECT_EQ(AudioDevice_LiveBuffers(), buffers - 1);
    EXPECT_EQ(AudioDevice_LiveSources(), sources - kHandleSources);
    tone->Discard();  // a second release frees nothing more
    EXPECT_EQ(AudioDevice_LiveBuffers(), buffers - 1);
    int32_t slot = tone->GetSoundId();  // restored into the freed slot
    EXPECT_EQ(AudioDevice_LiveBuffers(), buffers);
    EXPECT_LT(slot, Wave_SlotCount());
    EXPECT_TRUE(Sound_Delete(0));
    EXPECT_EQ(AudioDevice_LiveBuffers(), buffers - 1);
    EXPECT_EQ(AudioDevice_LiveSources(), sources - kHandleSources);
    // The image that is no audio has a slot without a handle.
    CSound* bad = Sound_Data(1);
    ASSERT_NE(Wave_Slot(bad->GetSoundId()), nullptr);
    EXPECT_EQ(Wave_Slot(bad->GetSoundId())->handle, nullptr);
}

TEST_F(SoundSystemTest, MusicNamesMapOnlyRealMidiExtensionsAndNeverBecomeCommands) {
    Load(false);
    SoundHardware* hardware = Sound_Hardware();
    struct Case {
        const char* name;
        const char* opened;  // the end of the path that was opened
    } const cases[] = {{"song.mid", "/song.mp3"},
                       {"song.midi", "/song.mp3"},
                       {"music/intro.mid", "/music/intro.mp3"},
                       {"notes", "/notes"},
                       {"a \"quoted\" name alias MediaFile1.mid", "/a \"quoted\" name alias MediaFile1.mp3"}};
    testing::internal::CaptureStdout();
    int32_t alias = MCI_AliasCounter();
    for (const Case& c : cases) {
        hardware->PlayMIDI(c.name, false);
        const std::string& opened = MCI_LastOpenedPath();
        EXPECT_EQ(opened.substr(opened.size() - std::string(c.opened).size()), c.opened) << c.name;
        EXPECT_EQ(MCI_AliasCounter(), ++alias);
        EXPECT_STREQ(hardware->MusicFileName(), c.name);
    }
    // A music fade while nothing is loaded sets the volume at once.
    hardware->StopMusic();
    hardware->SetMusicVolume(0.25f, 1000);
    EXPECT_FLOAT_EQ(hardware->MusicVolume(), 0.25f);
    EXPECT_EQ(hardware->MusicFadeSteps(), 0);
    // A name too long for the music buffer is refused, not cut.
    hardware->PlayMP3(std::string(300, 'x').append(".mp3").c_str(), false);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("The file name is too long."), std::string::npos);
    EXPECT_STREQ(hardware->MusicFileName(), "");
    // Music outside the game's folders is not read, however it is named.
    qmtest::TempDir elsewhere;
    std::vector<uint8_t> mp3 = qmtest::ReadBytes(qmtest::SourcePath("examples/demo/sounds/music.mp3"));
    ASSERT_FALSE(mp3.empty());
    qmtest::WriteBytes(elsewhere.File("outside.mp3"), mp3);
    testing::internal::CaptureStdout();
    hardware->PlayMP3(elsewhere.File("outside.mp3").c_str(), false);
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("error opening mp3 file " + elsewhere.File("outside.mp3")), std::string::npos) << log;
    EXPECT_FALSE(MCI_IsPlaying());
}

TEST_F(SoundSystemTest, EmbeddedMusicAnswersTheRawCommandsOfItsAlias) {
    Load(false);
    SoundHardware* hardware = Sound_Hardware();
    hardware->PlayMP3("music.mp3", true);  // not beside the game: the embedded image
    const std::string alias = "MediaFile" + std::to_string(MCI_AliasCounter());
    EXPECT_TRUE(hardware->PlayingMP3());
    EXPECT_EQ(MCI_Command(("status " + alias + " mode").c_str()), "playing");
    EXPECT_EQ(MCI_Command("status MediaFile999 mode"), "");
    MCI_Command(("pause " + alias).c_str());
    EXPECT_EQ(MCI_Command(("status " + alias + " mode").c_str()), "paused");
    MCI_Command(("resume " + alias).c_str());
    MCI_Command(("setaudio " + alias + " volume to 500").c_str());
    EXPECT_EQ(MCI_LastVolume(), 500);
    hardware->SetMusicVolume(0.0f, 100);  // 3 frames at speed 30
    for (int i = 0; i < 3; ++i) Sound_Tick();
    EXPECT_EQ(MCI_LastVolume(), 0);
    MCI_Command(("close " + alias).c_str());
    EXPECT_EQ(MCI_Command(("status " + alias + " mode").c_str()), "");
    EXPECT_EQ(MCI_Command("status cdaudio media present"), "false");
}

TEST_F(SoundSystemTest, OpeningMusicSetsMillisecondTimesAndExactSeeksAndSaysWhenItCannot) {
    Load(false);
    SoundHardware* hardware = Sound_Hardware();
    hardware->PlayMP3("music.mp3", false);
    EXPECT_TRUE(MCI_MillisecondTimes());
    EXPECT_TRUE(MCI_SeekExactly());
    const std::string alias = "MediaFile" + std::to_string(MCI_AliasCounter());
    MCI_Command(("set " + alias + " seek exactly off").c_str());
    MCI_Command(("set " + alias + " seek exactly sometimes").c_str());
    EXPECT_FALSE(MCI_SeekExactly());
    MCI_Command(("set " + alias + " seek exactly on").c_str());
    EXPECT_TRUE(MCI_SeekExactly());

    // A file that does not open: every command after the open fails against
    // the alias that is not there, each with its own line, in order.
    testing::internal::CaptureStdout();
    hardware->PlayMP3("missing.mp3", false);
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string path = MCI_LastOpenedPath();
    const std::string lines[] = {
        "error opening mp3 file " + path + " - ",
        "error opening set file time format for " + path + " - The specified device is not open.\n",
        "error opening set file seek exactly for " + path + " - The specified device is not open.\n",
        "error playing file for " + path + " - The specified device is not open.\n",
    };
    size_t at = 0;
    for (const std::string& line : lines) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\nin:\n" << log;
    }
    EXPECT_FALSE(MCI_MillisecondTimes());
    EXPECT_FALSE(MCI_SeekExactly());
}

TEST_F(SoundSystemTest, TheOlderSystemsSoundsAreNotTheNewerOnes) {
    Load(false);
    EXPECT_FALSE(Audio_Enabled());
    EXPECT_EQ(Audio_PlaySimple(0, 1, 0), -1);
    EXPECT_EQ(Sound_Find("snd_bad"), 1);
    EXPECT_EQ(Sound_GetName(7), "<undefined>");
}

TEST_F(SoundSystemTest, PoolOfVoicesStealsFromLowerPriorityOnlyAndNeverForAFailedPlay) {
    Load(true);
    ASSERT_TRUE(Audio_Enabled());
    EXPECT_EQ(Audio_ChannelCount(), kDefaultChannels);
    EXPECT_EQ(Sound_Find("snd_tone"), 0);  // names resolve under the newer system too
    for (int i = 0; i < kDefaultChannels; ++i) ASSERT_EQ(Audio_PlaySimple(0, 1.0f, 1), kFirstVoiceId + i);
    EXPECT_TRUE(Audio_IsPlaying(kFirstVoiceId));
    EXPECT_EQ(Audio_PlaySimple(0, 1.0f, 1), -1);  // equal priority never steals
    // A play that cannot play (no such sound) takes nobody's source.
    EXPECT_EQ(Audio_PlaySimple(99, 5.0f, 1), -1);
    EXPECT_TRUE(Audio_IsPlaying(kFirstVoiceId));
    int32_t id = Audio_PlaySimple(0, 2.0f, 1);
    EXPECT_EQ(id, kFirstVoiceId + kDefaultChannels);
    EXPECT_FALSE(Audio_IsPlaying(kFirstVoiceId));  // its source was taken
    EXPECT_TRUE(Audio_IsPlaying(id));
    EXPECT_TRUE(Audio_IsPlaying(0));
    // Stopping by sound index stops every voice of the sound.
    Audio_StopSound(0);
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_FALSE(Audio_IsPlaying(id));
    // Rebuilding the pool retires the voices; the old sources are freed.
    Audio_PlaySimple(0, 1.0f, 1);
    // A gain the device refused leaves its error pending: the new pool is
    // made all the same.
    Audio_MasterGain(std::nanf(""));
    Audio_ChannelNum(16);
    EXPECT_EQ(Audio_ChannelCount(), 16);
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_EQ(AudioDevice_LiveSources(), 16);
}

TEST_F(SoundSystemTest, AChannelCountBeyondTheLimitIsRefusedAndThePoolKept) {
    Load(true);
    Audio_ChannelNum(16);
    testing::internal::CaptureStdout();
    Audio_ChannelNum(2000000000);
    Audio_ChannelNum(kMaxChannels + 1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("audio_channel_num :: 2000000000 channels asked, at most 1024"), std::string::npos) << log;
    EXPECT_EQ(Audio_ChannelCount(), 16);
    EXPECT_EQ(AudioDevice_LiveSources(), 16);
    EXPECT_EQ(Audio_PlaySimple(0, 1.0f, 0), kFirstVoiceId);
}

TEST_F(SoundSystemTest, EmittersComeBackAsTheyWereLeftAndCarryTheirVoices) {
    Load(true);
    int32_t e = AudioEmitter_Create();
    EXPECT_EQ(e, 0);
    AudioEmitter_Position(e, 10, 20, 30);
    AudioEmitter_Falloff(e, 50, 500, 2);
    AudioEmitter_Gain(e, 0.5f);
    AudioEmitter_Gain(e, -1.0f);  // refused
    AudioEmitter_Pitch(e, -2.0f);  // refused
    int32_t voice = Audio_PlaySound(e, 0, 1, 1.0f);
    EXPECT_GE(voice, kFirstVoiceId);
    Audio_Tick();
    EXPECT_TRUE(Audio_IsPlaying(voice));
    AudioEmitter_Free(e);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_PlaySound(e, 0, 0, 1.0f), -1);
    EXPECT_EQ(Audio_PlaySound(e + 3, 0, 0, 1.0f), -1);
    Audio_FalloffSetModel(7);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Audio_PlaySound Attempting to play sound on inactive emitter 0\n"), std::string::npos);
    EXPECT_NE(log.find("Attempting to set audio falloff to unknown model\n"), std::string::npos);
    EXPECT_EQ(Audio_FalloffModel(), 1);
    EXPECT_EQ(AudioEmitter_Create(), e);
    const AudioEmitter* back = Audio_Emitter(e);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->x, 10);
    EXPECT_FLOAT_EQ(back->reference, 50);
    EXPECT_FLOAT_EQ(back->maximum, 500);
    EXPECT_FLOAT_EQ(back->gain, 0.5f);
    EXPECT_FLOAT_EQ(back->pitch, 1.0f);
    // Every place of the list is taken: the next create grows it by a block.
    for (int i = 1; i < kEmitterGrowth; ++i) EXPECT_EQ(AudioEmitter_Create(), i);
    EXPECT_EQ(AudioEmitter_Create(), kEmitterGrowth);
}

TEST_F(SoundSystemTest, AVoiceRecordTakenAgainLeavesTheEmitterThatHeldIt) {
    Load(true);
    int32_t e = AudioEmitter_Create();
    AudioEmitter_Position(e, 500, 0, 0);
    int32_t first = Audio_PlaySound(e, 0, 1, 1.0f);
    ASSERT_GE(first, kFirstVoiceId);
    Audio_StopSound(first);
    int32_t simple = Audio_PlaySimple(0, 1.0f, 1);  // takes the stopped voice's record
    const AudioVoice* voice = Audio_Voice(simple);
    ASSERT_NE(voice, nullptr);
    for (const AudioVoice* place : Audio_Emitter(e)->voices) EXPECT_NE(place, voice);
    int32_t second = Audio_PlaySound(e, 0, 1, 1.0f);
    Audio_Tick();
    EXPECT_TRUE(Audio_IsPlaying(simple));
    EXPECT_TRUE(Audio_IsPlaying(second));
}

}  // namespace
