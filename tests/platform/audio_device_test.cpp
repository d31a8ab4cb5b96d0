// Which sound file images reach the loader: those whose chunks and header
// lie within the bytes present, whatever else they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sound_files.h"
#include "platform/audio_device.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A chunk of an id and a body, with the pad byte after an odd body.
std::vector<uint8_t> Chunk(const char* id, const std::string& body) {
    std::vector<uint8_t> chunk = Bytes(std::string(id, 4));
    qmtest::PutU32(chunk, static_cast<uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    if (body.size() % 2 == 1) chunk.push_back(0);
    return chunk;
}

// The tone with a chunk put in before its "data" chunk.
std::vector<uint8_t> WithChunkBeforeData(const std::vector<uint8_t>& chunk) {
    std::vector<uint8_t> wav = soundtest::ToneWav(0.01);
    wav.insert(wav.begin() + 36, chunk.begin(), chunk.end());
    return wav;
}

TEST(AudioImage, ChunksAndHeadersMustLieWithinTheImage) {
    const std::vector<uint8_t> tone = soundtest::ToneWav(0.01);
    std::vector<uint8_t> dataId = tone, fmtSize = tone, dataSize = tone;
    dataId[36] = 'D';
    qmtest::SetU32(fmtSize, 16, 1000);
    qmtest::SetU32(dataSize, 40, static_cast<uint32_t>(tone.size()));
    std::vector<uint8_t> oddTail = WithChunkBeforeData(Chunk("LIST", "abc"));
    oddTail.pop_back();  // the samples end one byte short of what "data" claims
    const std::vector<uint8_t> au = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0, 0, 0, 4, 0, 0, 0, 2,
                                     0, 0, 0x56, 0x22, 0, 0, 0, 1, 1, 2, 3, 4};
    std::vector<uint8_t> auUnknownLength = au, auLong = au, auOffset = au;
    qmtest::SetU32(auUnknownLength, 8, 0xffffffff);  // all ones: to the end of the file
    std::vector<uint8_t> auUnknownShort = auUnknownLength;
    for (int i = 0; i < 20; ++i) auUnknownLength.push_back(static_cast<uint8_t>(i));
    auLong[11] = 5;
    auOffset[7] = 29;
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        bool whole;
    } const cases[] = {
        {"a tone", tone, true},
        {"a chunk of odd size with its pad byte before the samples", WithChunkBeforeData(Chunk("LIST", "abc")), true},
        {"an unknown chunk before the samples", WithChunkBeforeData(Chunk("fact", "1234")), true},
        {"\"RIFF\" alone", Bytes("RIFF"), false},
        {"the RIFF header alone", std::vector<uint8_t>(tone.begin(), tone.begin() + 12), false},
        {"a damaged \"data\" id", dataId, false},
        {"a \"fmt \" chunk longer than the file", fmtSize, false},
        {"samples cut short", dataSize, false},
        {"samples one byte short after a padded chunk", oddTail, false},
        {"an unknown chunk longer than the file", WithChunkBeforeData(Bytes("junk\xff\xff\xff\x7f")), false},
        {"an AU file", au, true},
        {"an AU file of unknown length", auUnknownLength, true},
        {"an AU file of unknown length shorter than two headers", auUnknownShort, false},
        {"an AU header cut short", std::vector<uint8_t>(au.begin(), au.begin() + 8), false},
        {"AU samples past the end", auLong, false},
        {"an AU data offset past the end", auOffset, false},
        {"no sound file at all (the loader's to refuse)", Bytes("this holds no audio"), true},
        {"three bytes", Bytes("RIF"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioDevice_ImageIsWhole(c.image.data(), c.image.size()), c.whole) << c.what;
}

}  // namespace
