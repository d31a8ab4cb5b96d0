// The header (both passes), the room order, the options chunk, the save-folder
// name and "options.ini".
#include <gtest/gtest.h>

#include <map>

#include "foundation/ini.h"
#include "resources/game_header.h"
#include "resources/options.h"
#include "resources/room_order.h"
#include "wad_test_util.h"

using qmtest::PutU32;
using qmtest::SetU32;

namespace {

// STRG as the first chunk; gives the file offset of each text's characters.
std::vector<uint32_t> AddStrings(qmtest::WadBuilder& b, const std::vector<std::string>& texts) {
    // Offsets are absolute: `at` plus a position inside this chunk's data, which holds only if
    // STRG is the first chunk added.
    uint32_t at = b.DataOffset(0);
    std::vector<uint8_t> data;
    // Layout: count, one offset slot per text, then for each text its length, characters and a
    // NUL; for {"ab"} the slot at 4 holds at+8, the length sits at 8 and the characters at 12.
    PutU32(data, static_cast<uint32_t>(texts.size()));
    size_t slots = data.size();
    data.resize(data.size() + 4 * texts.size());
    std::vector<uint32_t> characters;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The slot points at the length word, while the returned offset points past it at the
        // characters, which is what header and option fields store.
        SetU32(data, slots + 4 * i, at + static_cast<uint32_t>(data.size()));
        PutU32(data, static_cast<uint32_t>(texts[i].size()));
        characters.push_back(at + static_cast<uint32_t>(data.size()));
        data.insert(data.end(), texts[i].begin(), texts[i].end());
        data.push_back(0);
    }
    b.Add("STRG", data);
    return characters;
}

class HeaderTest : public WadFixture {};

TEST_F(HeaderTest, BothPassesReadTheHeaderFields) {
    qmtest::WadBuilder b;
    std::vector<uint32_t> s = AddStrings(b, {"Display", "Config", "game_name", "Caption"});
    std::vector<uint8_t> header = HeaderData(10, 29);
    SetU32(header, 0, 0x0A00);  // flags 0, version 10
    SetU32(header, 4, s[0]);
    SetU32(header, 8, s[1]);
    SetU32(header, 12, 100050);
    SetU32(header, 16, 10000077);
    SetU32(header, 20, 42);
    SetU32(header, 24, 0xCAFE);
    SetU32(header, 40, s[2]);
    SetU32(header, 60, 800);
    SetU32(header, 64, 600);
    // Word 17 holds the window flags; with kWindowFlagRestricted among them, restrictedPlatform is
    // set.
    SetU32(header, 68, kWindowFlagRestricted | 16);
    SetU32(header, 100, s[3]);
    SetU32(header, 104, 1);
    SetU32(header, 108, 3);
    b.Add("GEN8", header);
    ASSERT_TRUE(BothPasses(b.Bytes())) << Wad_LastError();
    const GameHeaderInfo& h = Game_Header();
    EXPECT_EQ(h.flags, 0);
    EXPECT_EQ(h.version, 10);
    EXPECT_STREQ(h.displayName, "Display");
    EXPECT_STREQ(h.configName, "Config");
    EXPECT_STREQ(h.gameName, "game_name");
    EXPECT_STREQ(h.caption, "Caption");
    EXPECT_EQ(h.lastInstanceId, 100050);
    EXPECT_EQ(h.lastTileId, 10000077);
    EXPECT_EQ(h.gameId, 42);
    // Word 6 is not read as any named field and is kept as given.
    EXPECT_EQ(h.kept[0], 0xCAFEu);
    EXPECT_EQ(h.windowWidth, 800);
    EXPECT_EQ(h.windowHeight, 600);
    EXPECT_EQ(h.windowFlags, kWindowFlagRestricted | 16);
    EXPECT_TRUE(h.restrictedPlatform);
    // Word 26 holds the room-order count 1 and word 27 its one entry, 3; reading past the count
    // gives -1.
    ASSERT_EQ(RoomOrder_Count(), 1);
    EXPECT_EQ(RoomOrder_Get(0), 3);
    EXPECT_EQ(RoomOrder_Get(1), -1);
}

struct OrderCase {
    // A word index, not a byte offset: the byte is 4 * countWord.
    int version;
    int countWord;
};

TEST_F(HeaderTest, RoomOrderSitsWhereTheVersionPutsIt) {
    // The count sits at word 26 in version 10, at word 25 in versions 8, 9 and 11, and at word 9
    // in versions 5 and 7.
    for (OrderCase c : {OrderCase{10, 26}, OrderCase{9, 25}, OrderCase{8, 25}, OrderCase{11, 25}, OrderCase{7, 9},
                        OrderCase{5, 9}}) {
        qmtest::WadBuilder b;
        std::vector<uint8_t> header = HeaderData(c.version, 30);
        // Count 2 followed by the entries 5 and 4.
        SetU32(header, 4 * c.countWord, 2);
        SetU32(header, 4 * c.countWord + 4, 5);
        SetU32(header, 4 * c.countWord + 8, 4);
        b.Add("GEN8", header);
        ASSERT_TRUE(BothPasses(b.Bytes())) << "version " << c.version << ": " << Wad_LastError();
        ASSERT_EQ(RoomOrder_Count(), 2) << "version " << c.version;
        EXPECT_EQ(RoomOrder_Get(0), 5);
        EXPECT_EQ(RoomOrder_Get(1), 4);
        if (c.version != 10) {
            EXPECT_EQ(Game_Header().caption, nullptr) << "only version 10 has a caption";
        }
    }
}

TEST_F(HeaderTest, NegativeRoomOrderCountLeavesTheOrderEmpty) {
    qmtest::WadBuilder b;
    std::vector<uint8_t> header = HeaderData(9);
    // Version 9 keeps the count at word 25 (byte 100); 0xFFFFFFFF read as signed is -1, which
    // leaves no entries.
    SetU32(header, 100, 0xFFFFFFFF);
    b.Add("GEN8", header);
    ASSERT_TRUE(BothPasses(b.Bytes())) << Wad_LastError();
    EXPECT_EQ(RoomOrder_Count(), 0);
}

TEST_F(HeaderTest, SaveFolderNameKeepsToOneFolder) {
    // e.g. "my/../game" drops the separators and the ".." to give "mygame", "a...b" becomes "a.b",
    // and a name that leaves nothing becomes "unnamed_game".
    const std::map<std::string, std::string> cases = {
        {"My Game", "My Game"},   {"a.b", "a.b"},           {"../../etc", "etc"}, {"..\\..\\x", "x"},
        {"my/../game", "mygame"}, {"..", "unnamed_game"},   {".", "unnamed_game"}, {"a...b", "a.b"},
        {"/", "unnamed_game"},    {"", "unnamed_game"},
    };
    for (const auto& [name, folder] : cases) {
        qmtest::WadBuilder b;
        // The empty name still needs a text to build STRG, but the header then stores offset 0,
        // which reads back as an empty game name.
        std::vector<uint32_t> s = AddStrings(b, {name.empty() ? "unused" : name});
        std::vector<uint8_t> header = HeaderData(10);
        SetU32(header, 40, name.empty() ? 0 : s[0]);
        b.Add("GEN8", header);
        // The save-folder name and game name are ready after the first pass alone.
        ASSERT_TRUE(Pass1(b.Bytes())) << Wad_LastError();
        EXPECT_STREQ(Game_SaveFolderName(), folder.c_str()) << "game name \"" << name << "\"";
        EXPECT_STREQ(Game_Header().gameName, name.c_str());
    }
}

TEST_F(HeaderTest, OldHeadersNameTheSaveFolderFromTheDisplayName) {
    qmtest::WadBuilder b;
    std::vector<uint32_t> s = AddStrings(b, {"Old/Game"});
    std::vector<uint8_t> header = HeaderData(7);
    // Below version 8 the display name at word 1 names the save folder; dropping the slash from
    // "Old/Game" gives "OldGame".
    SetU32(header, 4, s[0]);
    SetU32(header, 36, 1);   // room-order count at word 9 ...
    SetU32(header, 40, 0);   // ... whose first entry is word 10
    b.Add("GEN8", header);
    ASSERT_TRUE(BothPasses(b.Bytes())) << Wad_LastError();
    EXPECT_STREQ(Game_SaveFolderName(), "OldGame");
    EXPECT_EQ(RoomOrder_Count(), 1);
    EXPECT_EQ(RoomOrder_Get(0), 0);
    EXPECT_EQ(Game_Header().windowWidth, 0) << "no window fields below version 8";
}

// ---- OPTN ----------------------------------------------------------------------

class OptionsTest : public WadFixture {
protected:
    // The in-a-window setting outlives a test, so it is reset before the next one loads options.
    void TearDown() override {
        Option_SetInAWindow(false);
        WadFixture::TearDown();
    }

    // A file with a header of `version` and an OPTN chunk of these words,
    // then constant pairs of texts (null: offset 0).
    bool Load(int version, std::vector<uint32_t> words,
              const std::vector<std::pair<const char*, const char*>>& constants = {}) {
        qmtest::WadBuilder b;
        std::vector<std::string> texts;
        for (auto [name, value] : constants) {
            // A null becomes an empty text so that pair i always owns texts 2i and 2i+1 in `s`.
            texts.push_back(name != nullptr ? name : "");
            texts.push_back(value != nullptr ? value : "");
        }
        std::vector<uint32_t> s = AddStrings(b, texts);
        b.Add("GEN8", HeaderData(version));
        std::vector<uint8_t> options;
        // The chunk always carries exactly 35 option words, padded with zeros, before the constant
        // count and pairs.
        words.resize(35, 0);
        for (uint32_t w : words) PutU32(options, w);
        PutU32(options, static_cast<uint32_t>(constants.size()));
        for (size_t i = 0; i < constants.size(); ++i) {
            // A null name or value is written as offset 0 instead of its text's offset.
            PutU32(options, constants[i].first != nullptr ? s[2 * i] : 0);
            PutU32(options, constants[i].second != nullptr ? s[2 * i + 1] : 0);
        }
        b.Add("OPTN", options);
        return BothPasses(b.Bytes());
    }
};

TEST_F(OptionsTest, DefaultsHoldWithoutAnOptionsChunk) {
    // Clearing showCursor first shows Option_Defaults resets it instead of leaving it.
    Game_Options().showCursor = false;
    Option_Defaults();
    const GameOptions& o = Game_Options();
    EXPECT_TRUE(o.showCursor);
    EXPECT_FALSE(o.fullScreen);
    EXPECT_EQ(o.option5, 100u);
    EXPECT_EQ(o.windowColour, 0xFFFFFFu);
    EXPECT_TRUE(o.altEnterSwitches);
    EXPECT_EQ(o.option28, 255u);
    EXPECT_TRUE(o.displayErrors);
    EXPECT_FALSE(o.unsetVariableError);
}

TEST_F(OptionsTest, WordsAreReadAsFlagsAndNumbers) {
    std::vector<uint32_t> words(35, 0);
    words[0] = 7;     // full screen (any non-zero)
    words[2] = 1;     // new audio
    words[8] = 0x123456;
    words[9] = 1;
    words[10] = 2;
    words[11] = 4;
    words[12] = 9;
    words[22] = 1;
    words[28] = 5;    // stored as 0 or 1
    words[30] = 0;
    words[32] = 1;
    words[33] = 1;
    words[34] = 1;
    // Word 1 stays 0, which turns the cursor off.
    ASSERT_TRUE(Load(10, words)) << Wad_LastError();
    const GameOptions& o = Game_Options();
    EXPECT_TRUE(o.fullScreen);
    EXPECT_TRUE(o.newAudio);
    EXPECT_FALSE(o.showCursor);
    EXPECT_EQ(o.windowColour, 0x123456u);
    EXPECT_TRUE(o.setDisplayMode);
    EXPECT_EQ(o.colourDepthCode, 2u);
    EXPECT_EQ(o.resolutionCode, 4u);
    EXPECT_EQ(o.frequencyCode, 9u);
    EXPECT_TRUE(o.freezeOnLostFocus);
    EXPECT_EQ(o.option28, 1u);
    EXPECT_FALSE(o.displayErrors);
    EXPECT_TRUE(o.abortOnError);
    EXPECT_TRUE(o.unsetVariableError);
    EXPECT_TRUE(o.createEventFirst);
}

TEST_F(OptionsTest, CreateOrderWordIsIgnoredBelowVersionFive) {
    // Set beforehand so that a load leaving it alone is visible.
    Game_Options().createEventFirst = true;
    std::vector<uint32_t> words(35, 0);
    ASSERT_TRUE(Load(4, words)) << Wad_LastError();
    EXPECT_TRUE(Game_Options().createEventFirst) << "kept its value";
    // From version 5 the word is read; 0 clears the flag.
    ASSERT_TRUE(Load(5, words)) << Wad_LastError();
    EXPECT_FALSE(Game_Options().createEventFirst);
}

TEST_F(OptionsTest, InAWindowForcesFullScreenOff) {
    Option_SetInAWindow(true);
    // Word 0 is 1, which alone would turn full screen on.
    ASSERT_TRUE(Load(10, {1})) << Wad_LastError();
    EXPECT_FALSE(Game_Options().fullScreen);
}

TEST_F(OptionsTest, ConstantsAreCopiedAndSetTheVersion) {
    // The third value is offset 0, which reads back as null; the two version constants also set
    // the game's version numbers.
    ASSERT_TRUE(Load(10, {}, {{"VersionMajor", "3"}, {"VersionMinor", "14"}, {"empty", nullptr}}))
        << Wad_LastError();
    ASSERT_EQ(Option_ConstantCount(), 3);
    EXPECT_STREQ(Option_ConstantName(0), "VersionMajor");
    EXPECT_STREQ(Option_ConstantValue(1), "14");
    EXPECT_STREQ(Option_ConstantName(2), "empty");
    EXPECT_EQ(Option_ConstantValue(2), nullptr);
    // An index past the count gives null.
    EXPECT_EQ(Option_ConstantName(3), nullptr);
    EXPECT_EQ(Game_VersionMajor(), 3);
    EXPECT_EQ(Game_VersionMinor(), 14);
}

// ---- "options.ini" ---------------------------------------------------------------

TEST(OptionsIniTest, PathIsBesideTheGameFile) {
    char path[64];
    ASSERT_TRUE(Runner_OptionsIniPath("/games/x/game.win", path, sizeof path));
    EXPECT_STREQ(path, "/games/x/options.ini");
    // The folder part is kept as written and "/options.ini" is appended.
    ASSERT_TRUE(Runner_OptionsIniPath("C:\\games\\game.win", path, sizeof path));
    EXPECT_STREQ(path, "C:\\games/options.ini");
    ASSERT_TRUE(Runner_OptionsIniPath("game.win", path, sizeof path)) << "a game in the current folder";
    EXPECT_STREQ(path, "options.ini");
    // The 35-character result does not fit 16 bytes, so the call fails.
    EXPECT_FALSE(Runner_OptionsIniPath("/a/very/long/folder/name/game.win", path, 16)) << "does not fit";
}

TEST(OptionsIniTest, DefaultSectionSetsOrientationsDebugAndTrace) {
    const char text[] = "[DEFAULT]\nOrientLandscape=0\nOrientPortraitFlipped=2\nDebug=1\n[OTHER]\nTrace=1\n";
    IniFile ini;
    // The length leaves out the terminating NUL of `text`.
    ini.OpenFromText("options.ini", text, static_cast<int32_t>(sizeof text - 1));
    Runner_ReadIni(ini);
    const RunnerIniSettings& s = Runner_IniSettings();
    EXPECT_FALSE(s.landscape);
    // OrientPortrait is absent; OrientPortraitFlipped=2 counts as true since it is non-zero.
    EXPECT_TRUE(s.portrait) << "a missing key counts as 1";
    EXPECT_TRUE(s.landscapeFlipped);
    EXPECT_TRUE(s.portraitFlipped);
    EXPECT_TRUE(s.debugGiven);
    EXPECT_TRUE(s.debug);
    EXPECT_FALSE(s.traceGiven) << "only the DEFAULT section counts";
}

TEST(OptionsIniTest, FileBesideTheGameIsReadAndKept) {
    qmtest::TempDir dir;
    std::string game = dir.File("game.win");
    testing::internal::CaptureStdout();
    // With no file yet the call fails and logs both the check and the miss.
    EXPECT_FALSE(Runner_LoadOptionsIni(game.c_str()));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Checking if INIFile " + dir.File("options.ini") + " Exists\n"), std::string::npos) << log;
    EXPECT_NE(log.find("!!!!No INI File " + dir.File("options.ini") + "\n"), std::string::npos) << log;

    // CRLF line ends and spaces around "=" are accepted.
    qmtest::WriteFile(dir.File("options.ini"), "[DEFAULT]\r\nOrientPortrait = 0\r\nTrace=1\r\n");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Runner_LoadOptionsIni(game.c_str()));
    // The log is captured only to keep it off the test output.
    testing::internal::GetCapturedStdout();
    ASSERT_NE(Runner_OptionsIni(), nullptr);
    EXPECT_FALSE(Runner_IniSettings().portrait);
    EXPECT_TRUE(Runner_IniSettings().trace);
    // The parsed file is kept, so its keys can still be read after loading.
    EXPECT_EQ(Runner_OptionsIni()->ReadInt("DEFAULT", "Trace", 0), 1);
    // Freed before the next load so the kept file does not carry over.
    Runner_FreeOptionsIni();
    EXPECT_FALSE(Runner_LoadOptionsIni("game.win")) << "no folder: no ini";
}

}  // namespace
