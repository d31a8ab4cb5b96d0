// The high-score table: its order, the bytes of "hiscore.dat", what reading
// a short or damaged file keeps, and the table kept across two runs of a
// game by the runtime itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_support.h"
#include "builtins/function_highscore.h"
#include "world/highscore.h"

namespace {

// Maps a null name to "<null>" so that nameless rows, and rows out of range such as 11, can be
// compared as strings.
std::string Name(int32_t row) {
    const char* name = Highscore_GetName(row);
    return name != nullptr ? name : "<null>";
}

// One row as the file stores it: a four-byte name length, the name bytes with no terminator, then
// a four-byte score. "<nobody>" with 0 takes 4 + 8 + 4 = 16 bytes.
std::vector<uint8_t> Row(const std::string& name, int32_t score) {
    std::vector<uint8_t> bytes;
    qmtest::PutU32(bytes, static_cast<uint32_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    qmtest::PutU32(bytes, static_cast<uint32_t>(score));
    return bytes;
}

TEST(Highscore, AFreshTableIs168BytesOfNobodies) {
    Highscore_Clear();
    std::vector<uint8_t> bytes = Highscore_ToBytes();
    // 168 is 8 header bytes ("HISC" and the total length) plus ten rows of 16.
    ASSERT_EQ(bytes.size(), 168u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "HISC");
    EXPECT_EQ(qmtest::GetU32(bytes, 4), 168u);
    for (size_t at = 8; at < bytes.size(); at += 16)
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 16), Row("<nobody>", 0)) << at;
}

TEST(Highscore, ScoresGoInOrderAndEqualScoresBelowTheOlder) {
    Highscore_Clear();
    Highscore_Add("zero", 0);
    EXPECT_EQ(Name(1), "<nobody>") << "0 is no better than a fresh row";
    Highscore_Add("a", 5);
    Highscore_Add("b", 9);
    Highscore_Add("c", 5);
    EXPECT_EQ(Name(1), "b");
    EXPECT_EQ(Name(2), "a");
    EXPECT_EQ(Name(3), "c");
    EXPECT_EQ(Highscore_LastInserted(), 2);
    EXPECT_EQ(Name(4), "<nobody>");
    EXPECT_EQ(Highscore_GetValue(1), 9);
    for (int i = 0; i < 8; ++i) Highscore_Add("late", 1);
    EXPECT_EQ(Name(10), "late");
    // b 9, a 5 and c 5 fill rows 1 to 3. Eight scores of 1 then compete for rows 4 to 10 and one
    // is left out, so another 1 finds no place.
    EXPECT_EQ(Highscore_PlaceFor(1), 0) << "the table is full of scores of 1 or more";
    // A null name still enters: the 7 lands at row 2, above a's 5, and still reads as null after
    // the round trip through the bytes.
    Highscore_Add(nullptr, 7);
    EXPECT_EQ(Name(2), "<null>");
    std::vector<uint8_t> bytes = Highscore_ToBytes();
    Highscore_Clear();
    Highscore_FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(Name(2), "<null>");
    EXPECT_EQ(Highscore_GetValue(2), 7) << "a row without a name keeps its score";
    EXPECT_EQ(Name(1), "b");
    EXPECT_EQ(Highscore_GetValue(0), 0);
    EXPECT_EQ(Name(11), "<null>");
}

TEST(Highscore, ALongNameIsCutSoThatTheFileReadsBackWhole) {
    Highscore_Clear();
    // 255 ASCII bytes and then two-byte characters: the cut falls inside one.
    std::string name = std::string(255, 'n');
    // 255 ASCII bytes plus 20 two-byte characters make 295 bytes. Read back, the name is the 255
    // ASCII bytes alone, with no part of the character the cut falls in.
    for (int i = 0; i < 20; ++i) name += "\xC3\xA9";
    Highscore_Add(name.c_str(), 9);
    Highscore_Add("b", 5);
    Highscore_SetEntry(3, name.c_str(), 4);
    std::vector<uint8_t> bytes = Highscore_ToBytes();
    Highscore_Clear();
    Highscore_FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(Name(1), std::string(255, 'n'));
    EXPECT_EQ(Name(2), "b");
    EXPECT_EQ(Name(3), std::string(255, 'n'));
    EXPECT_EQ(Highscore_GetValue(3), 4);
}

TEST(Highscore, ReadingKeepsWhatADamagedFileCannotGive) {
    std::vector<uint8_t> good = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    for (auto row : {Row("ann", 30), Row("", 20), Row("bob", 10)}) good.insert(good.end(), row.begin(), row.end());
    // The length field is patched to the real size. The empty second name reads back as null.
    qmtest::SetU32(good, 4, static_cast<uint32_t>(good.size()));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::string> names;  // rows 1 to 4 afterwards
    };
    std::vector<uint8_t> longer = good, tooLong = good, cut = good, magic = good;
    qmtest::SetU32(longer, 4, static_cast<uint32_t>(good.size() + 1));
    // Row 1 takes 4 + 3 + 4 = 11 bytes after the 8-byte header, so row 2's length field starts at
    // byte 19.
    qmtest::SetU32(tooLong, 8 + 11, 257);  // row 2's length
    // Dropping two bytes cuts into bob's score, the last field in the file.
    cut.resize(good.size() - 2);
    magic[0] = 'X';
    const Case cases[] = {
        {"whole", good, {"ann", "<null>", "bob", "<nobody>"}},
        {"length field past the end", longer, {"<nobody>", "<nobody>", "<nobody>", "<nobody>"}},
        {"name over 256 bytes", tooLong, {"ann", "<nobody>", "<nobody>", "<nobody>"}},
        {"cut inside a score", cut, {"ann", "<null>", "<nobody>", "<nobody>"}},
        {"not HISC", magic, {"<nobody>", "<nobody>", "<nobody>", "<nobody>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Highscore_Clear();
        std::vector<uint8_t> bytes = c.bytes;
        // Only the cut case has this size. Its length field is set to the shorter size, so reading
        // meets the cut score and not a length mismatch.
        if (c.bytes.size() == good.size() - 2) qmtest::SetU32(bytes, 4, static_cast<uint32_t>(bytes.size()));
        Highscore_FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
        for (int row = 1; row <= 4; ++row) EXPECT_EQ(Name(row), c.names[static_cast<size_t>(row - 1)]) << row;
    }
}

TEST(Highscore, WithoutAWindowTheFormEntersTheScoreAndShowsTheTableOnTheConsole) {
    Highscore_Clear();
    Highscore_Add("ann", 80);
    testing::internal::CaptureStdout();
    // Without a window, Show(50) enters 50 under an empty name at row 2, below ann's 80, and
    // prints the table. Show(0) earns no place.
    Highscore_Show(50);
    Highscore_Show(0);
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Name(2), "");
    EXPECT_EQ(Highscore_GetValue(2), 50);
    EXPECT_EQ(Name(4), "<nobody>") << "a score that earns no place adds nothing";
    EXPECT_NE(shown.find("Top Ten Players\n 1. ann 80\n 2.  50\n 3. <nobody> 0\n"), std::string::npos) << shown;
}

// The first run fills the table, which is saved at the end; the second run
// finds it in the save folder.
constexpr char kScores[] = R"({"name": "scores",
  "objects": [{"name": "obj_main", "events": [{"type": "create", "code":
    "if (highscore_value(1) == 0) { highscore_clear(); highscore_add('a', 5); highscore_add('b', 9.4); } show_debug_message('> ' + highscore_name(1) + ' ' + string(highscore_value(1)) + ' ' + highscore_name(2) + ' ' + highscore_name(3)); game_end();"}]}],
  "rooms": [{"name": "r0", "instances": [{"object": "obj_main"}]}]})";

TEST(HighscoreRun, TheTableIsKeptInTheSaveFolderAcrossRuns) {
    qmtest::TempDir data;
    qmtest::EnvironmentGuard environment;
    // XDG_DATA_HOME points the save folder into the temporary directory, where the file appears
    // under the game's name.
    environment.Set("XDG_DATA_HOME", data.Path().c_str());
    for (int run = 0; run < 2; ++run) {
        qmtest::RunResult result = qmtest::PackAndRun(kScores);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        // The first run fills the table because row 1 starts at 0, and 9.4 is kept as 9. The
        // second run finds row 1 set and adds nothing, so both runs print the same line.
        EXPECT_EQ(qmtest::GameLines(result.output), std::vector<std::string>{"b 9 a <nobody>"}) << run;
    }
    std::vector<uint8_t> file = qmtest::ReadBytes(data.File("scores/hiscore.dat"));
    // 8 header bytes, two rows of 4 + 1 + 4 = 9 bytes, and eight "<nobody>" rows of 16, for 154
    // bytes in all.
    ASSERT_EQ(file.size(), 8u + 9 + 9 + 8 * 16);
    // Bytes 8 to 17 hold b's length 1, 'b' and the score 9, then the first byte of a's length.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 18),
              (std::vector<uint8_t>{1, 0, 0, 0, 'b', 9, 0, 0, 0, 1}));
}

}  // namespace
