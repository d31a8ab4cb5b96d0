/*
 * Tests the command-line layer: splitting a text into tokens, parsing options into the global run
 * settings and a break-point list, storing the process command line in a fixed array, joining argv
 * back into one quoted line, and deriving the data-file and game-folder paths. Tokenising is
 * driven by calling CommandLine_NextToken with a position and reading the global
 * g_CommandLineToken after each call. Each ParseCommandLine test resets the global settings before
 * and after it runs, because every parse writes into that shared state.
 */
#include <gtest/gtest.h>

#include <string>

#include "world/command_line.h"
#include "world/entry.h"

namespace {

// Every token of a text, as ParseCommandLine walks it.
std::vector<std::string> Tokens(const std::string& text) {
    // Each call overwrites g_CommandLineToken, so each token is copied into the vector at once.
    // The loop goes on while separators remain, so trailing blanks give one last empty token: "
    // prog\t\r\n-x  " yields "prog", "-x", "".
    std::vector<std::string> tokens;
    size_t position = 0;
    while (text[position] != '\0') {
        position = CommandLine_NextToken(position, text.c_str());
        tokens.push_back(g_CommandLineToken);
    }
    return tokens;
}

TEST(CommandLineTokens, SeparatorsQuotesAndNonAsciiBytes) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    // Tab, CR and LF count as separators like space. Quotes only group characters and may sit
    // mid-token, so a"b c"d becomes "ab cd". A pair of empty quotes gives an empty token, and an
    // unclosed quote runs to the end of the text.
    const Case cases[] = {
        {"prog -debug", {"prog", "-debug"}},
        {"  prog\t\r\n-x  ", {"prog", "-x", ""}},
        {"prog -game \"my game.win\"", {"prog", "-game", "my game.win"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog \"\"", {"prog", ""}},
        // UTF-8 bytes (128 and above) are part of a token, not separators.
        {"prog -game /home/j\xC3\xBCrgen/sp\xC3\xA9l.win", {"prog", "-game", "/home/j\xC3\xBCrgen/sp\xC3\xA9l.win"}},
        {"prog \"unterminated quote", {"prog", "unterminated quote"}},
    };
    // Streaming c.text adds the failing input to the message.
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(CommandLineTokens, ALongTokenIsCutToTheBufferAndTheRestSkipped) {
    // The second token is 100 characters longer than the token buffer can hold.
    std::string text = "prog " + std::string(kCommandLineTokenSize + 100, 'x') + " next";
    size_t position = CommandLine_NextToken(0, text.c_str());
    position = CommandLine_NextToken(position, text.c_str());
    // The stored token keeps kCommandLineTokenSize - 1 characters, which leaves room for the
    // terminator.
    EXPECT_EQ(strlen(g_CommandLineToken), kCommandLineTokenSize - 1);
    // The position returned for the long token lies past its whole run of x's, so the next call
    // reads "next" and not the leftover x's.
    CommandLine_NextToken(position, text.c_str());
    EXPECT_STREQ(g_CommandLineToken, "next");
}

class ParseCommandLineTest : public ::testing::Test {
protected:
    // Clearing the settings both before and after keeps values from one test out of the next.
    void SetUp() override { RunSettings_Free(); }
    void TearDown() override { RunSettings_Free(); }
};

TEST_F(ParseCommandLineTest, OptionsSetTheirSettingsAndOthersAreIgnored) {
    // The assertions show the mapping: -oldexec clears useVM, -ext sets noExternalCalls and -steam
    // sets restrictedPlatform.
    ParseCommandLine("prog -debug -ext -oldexec -noaudio -inawindow -steam -DEBUG stray");
    EXPECT_TRUE(g_RunSettings.debugMode);
    EXPECT_EQ(g_RunSettings.debugLevel, 2);
    EXPECT_TRUE(g_RunSettings.noExternalCalls);
    EXPECT_FALSE(g_RunSettings.useVM);
    EXPECT_TRUE(g_RunSettings.noAudio);
    EXPECT_TRUE(g_RunSettings.inAWindow);
    EXPECT_TRUE(g_RunSettings.restrictedPlatform);

    // A new parse resets every setting but trace and the restricted platform.
    ParseCommandLine("prog -trace -Debug");
    // After "-Debug", debugMode is false, so option names match case-sensitively.
    EXPECT_FALSE(g_RunSettings.debugMode);
    EXPECT_EQ(g_RunSettings.debugLevel, 0);
    EXPECT_TRUE(g_RunSettings.useVM);
    EXPECT_FALSE(g_RunSettings.noAudio);
    EXPECT_TRUE(g_RunSettings.trace);
    EXPECT_TRUE(g_RunSettings.restrictedPlatform);
    // The parse leaves these two set, so they are cleared by hand to keep them from reaching later
    // tests.
    g_RunSettings.trace = false;
    g_RunSettings.restrictedPlatform = false;
}

TEST_F(ParseCommandLineTest, ValuesOfGameRecordPlaybackAndBreakPoints) {
    ParseCommandLine("prog -game first.win -game second.win -record rec.bin -playback \"play back.bin\" "
                     "-bp foo@12 -bp bare -bp");
    EXPECT_STREQ(g_RunSettings.gameFilePath, "first.win");
    EXPECT_TRUE(g_RunSettings.recordInput);
    EXPECT_TRUE(g_RunSettings.playbackInput);
    EXPECT_STREQ(g_RunSettings.recordFileName, "play back.bin");
    // ASSERT stops the test here, so the index calls below stay within the count.
    ASSERT_EQ(CommandLine_BreakPointCount(), 3);
    const char* name;
    int32_t line;
    ASSERT_TRUE(CommandLine_BreakPoint(0, &name, &line));
    EXPECT_STREQ(name, "foo");
    EXPECT_EQ(line, 12);
    ASSERT_TRUE(CommandLine_BreakPoint(1, &name, &line));
    EXPECT_STREQ(name, "bare");
    EXPECT_EQ(line, 0);
    ASSERT_TRUE(CommandLine_BreakPoint(2, &name, &line));
    EXPECT_STREQ(name, "") << "an option standing last takes the empty value";
}

TEST_F(ParseCommandLineTest, NullTextOnlyResets) {
    ParseCommandLine("prog -noaudio");
    // A null text still clears the earlier -noaudio and the game path, and adds nothing.
    ParseCommandLine(nullptr);
    EXPECT_FALSE(g_RunSettings.noAudio);
    EXPECT_EQ(g_RunSettings.gameFilePath, nullptr);
}

TEST(CommandLineArray, TheProcessCommandLineIsCutTo8191Characters) {
    // A line as long as the array is cut to 8191 characters.
    std::string line(kCommandLineArraySize, 'a');
    CommandLine_Store(line.c_str());
    EXPECT_EQ(strlen(g_CommandLineArray), 8191u);
    // A second store replaces the first and does not append to it.
    CommandLine_Store("prog -debug");
    EXPECT_STREQ(g_CommandLineArray, "prog -debug");
}

TEST(CommandLineArray, ArgumentsAreJoinedSoThatTheyTokeniseBack) {
    char prog[] = "/bin/quillmark", game[] = "-game", file[] = "my game.win", empty[] = "", last[] = "-x";
    char* argv[] = {prog, game, file, empty, last};
    char joined[256];
    // Only the argument with a space and the empty argument are quoted; the others stay bare.
    CommandLine_Join(5, argv, joined, sizeof joined);
    EXPECT_STREQ(joined, "/bin/quillmark -game \"my game.win\" \"\" -x");
    // Splitting the joined line again gives back the original five arguments.
    EXPECT_EQ(Tokens(joined), (std::vector<std::string>{"/bin/quillmark", "-game", "my game.win", "", "-x"}));
    char small[8];
    CommandLine_Join(5, argv, small, sizeof small);
    // An 8-byte output holds 7 characters and the terminator, so the join is cut mid-argument.
    EXPECT_STREQ(small, "/bin/qu");
}

TEST(Entry, DataFileLiesBesideTheExecutable) {
    char out[64];
    ASSERT_TRUE(Entry_DataFilePath("/opt/game/quillmark", out, sizeof out));
    // The executable's name is replaced by data.win, and its folder with the trailing slash is
    // kept.
    EXPECT_STREQ(out, "/opt/game/data.win");
    ASSERT_TRUE(Entry_DataFilePath("quillmark", out, sizeof out));
    EXPECT_STREQ(out, "data.win");
    // "/a/very/long/folder/name/data.win" is 33 characters, which does not fit in 20 bytes, so the
    // call fails.
    EXPECT_FALSE(Entry_DataFilePath("/a/very/long/folder/name/quillmark", out, 20));
}

}  // namespace

#include <unistd.h>

#include "foundation/confined_file.h"

namespace {

TEST(Entry, TheGameFolderOfABareFileNameIsTheCurrentFolder) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    LoadSave_SetGameFile("game.win");
    // A bare file name resolves to the current folder with a trailing slash appended.
    EXPECT_EQ(std::string(GetProgramDirectory()), std::string(cwd) + "/");
    LoadSave_SetGameFile("/opt/games/game.win");
    EXPECT_STREQ(GetProgramDirectory(), "/opt/games/");
    // Releasing the load/save state keeps this game file from reaching later tests.
    LoadSave_Free();
}

}  // namespace
