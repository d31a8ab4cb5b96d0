// quillpack's sounds: what it refuses (reported by JSON path), what it
// writes, and the bundled demo's sounds as the runtime loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sound_files.h"
#include "support/test_support.h"

namespace {

// Each case packs a project whose only fault is in its one sound entry, and expects quillpack to
// exit with 1 and name that entry's JSON path.
TEST(SoundPack, BadSoundEntriesAreReportedByPath) {
    struct Case {
        // JSON text of the whole "sounds" array, spliced into the project as it stands.
        const char* sounds;
        // Text the output must contain, not the whole message.
        const char* error;
    } const cases[] = {
        {R"([{"name": "s"}])", "$.sounds[0].file: missing"},
        {R"([{"name": "s", "file": "missing.wav"}])", "$.sounds[0].file: cannot read"},
        {R"([{"name": "s", "file": "tone.wav", "kind": 4}])", "$.sounds[0].kind"},
        {R"([{"name": "s", "file": "tone.wav", "effects": 128}])", "$.sounds[0].effects"},
        {R"([{"name": "s", "file": "tone.wav", "loud": true}])", "$.sounds[0].loud: unknown key"},
    };
    for (const Case& c : cases) {
        // A fresh folder per case, so no case sees files written by another.
        qmtest::TempDir dir;
        // tone.wav exists in each folder, so the kind, effects and unknown-key cases fail on their
        // own field rather than on an unreadable file.
        qmtest::WriteBytes(dir.File("tone.wav"), soundtest::ToneWav(0.1));
        std::string game;
        // For the first case the project reads {"name": "g", "sounds": [{"name": "s"}]}.
        qmtest::RunResult run = qmtest::Pack(dir, std::string(R"({"name": "g", "sounds": )") + c.sounds + "}", &game);
        EXPECT_EQ(run.exitCode, 1) << c.sounds;
        EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
    }
}

TEST(SoundPack, EntriesAndImagesAreWrittenAsTheFilesLie) {
    qmtest::TempDir dir;
    std::vector<uint8_t> tone = soundtest::ToneWav(0.1);
    qmtest::WriteBytes(dir.File("tone.wav"), tone);
    std::string game;
    ASSERT_EQ(qmtest::Pack(dir, R"({"name": "g", "sounds": [{"name": "a", "file": "tone.wav", "kind": 2,
        "volume": 0.5, "pan": -1, "preload": false, "effects": 18}, {"name": "b", "file": "tone.wav"}]})", &game)
                  .exitCode,
              0);
    std::vector<uint8_t> bytes = qmtest::ReadBytes(game);
    // FindChunk's result of 0 is taken as "not found", so the ASSERT_NE below stops the test
    // before any offsets are read.
    size_t sond = qmtest::FindChunk(bytes, "SOND");
    size_t audo = qmtest::FindChunk(bytes, "AUDO");
    ASSERT_NE(sond, 0u);
    // Assumes each chunk is a 4-byte tag and a 4-byte length followed by its body, so the next
    // chunk starts at sond + 8 + length.
    ASSERT_EQ(audo, sond + 8 + qmtest::GetU32(bytes, sond + 4));  // AUDO follows SOND
    ASSERT_EQ(qmtest::GetU32(bytes, sond + 8), 2u);
    // The entry count at sond + 8 is followed by one absolute file offset per entry: sond + 12 for
    // "a", sond + 16 for "b".
    uint32_t entry = qmtest::GetU32(bytes, sond + 12);
    EXPECT_EQ(qmtest::GetU32(bytes, entry + 4), 2u);                  // kind
    EXPECT_EQ(qmtest::GetU32(bytes, entry + 16), 18u);                // effects
    EXPECT_EQ(qmtest::GetU32(bytes, entry + 20), 0x3f000000u);        // volume 0.5
    EXPECT_EQ(qmtest::GetU32(bytes, entry + 24), 0xbf800000u);        // pan -1
    EXPECT_EQ(qmtest::GetU32(bytes, entry + 28), 0u);                 // preload
    EXPECT_EQ(qmtest::GetU32(bytes, entry + 32), 0u);                 // AUDO index
    // Both entries name tone.wav, yet "b" gets AUDO index 1, so each entry gets its own image.
    EXPECT_EQ(qmtest::GetU32(bytes, qmtest::GetU32(bytes, sond + 16) + 32), 1u);
    // AUDO uses the same layout as SOND: count at +8, then offsets at +12 and +16.
    uint32_t image = qmtest::GetU32(bytes, audo + 16);  // the second image
    // An image is a 4-byte length followed by the file's bytes, copied unchanged.
    ASSERT_EQ(qmtest::GetU32(bytes, image), tone.size());
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), bytes.begin() + image + 4));
}

// Runs the bundled demo and checks that "room title" appears and that none of the audio error
// lines do.
TEST(SoundPack, TheDemoLoadsItsSoundsAndStartsItsMusic) {
    std::string game = std::string(QM_TEST_TOOLS_DIR) + "/../examples/demo.win";
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game}, "room title");
    EXPECT_NE(run.output.find("room title"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ALUT error"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error opening mp3"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error playing"), std::string::npos) << run.output;
}

}  // namespace
