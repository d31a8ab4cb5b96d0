/*
 * Checks the INI reader and writer: parsing text into sections and keys, typed reads with
 * defaults, rebuilding text with CRLF line ends, quoting and line-break handling when values and
 * names are written, dirty tracking, and saving through confined file access. The helpers Text and
 * Parse wrap BuildText and OpenFromText so a test can send an IniFile through its text form and
 * compare what comes back. The fixture points XDG_DATA_HOME and the game file into a temporary
 * directory, so that Open looks in the save folder before the program folder and Save writes only
 * into the save folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "foundation/ini.h"
#include "foundation/memory_manager.h"
#include "support/test_support.h"

namespace {

// BuildText hands back a buffer and its length; the text is copied using that length rather than a
// terminator, and the buffer is released with MEM_FREE so tests leak nothing.
std::string Text(const IniFile& ini) {
    int32_t length = 0;
    char* text = ini.BuildText(&length);
    std::string copy(text, static_cast<size_t>(length));
    MEM_FREE(text);
    return copy;
}

// Every text is parsed under the name "t.ini"; most tests ignore the returned flag and look only
// at what was stored.
bool Parse(IniFile& ini, const std::string& text) { return ini.OpenFromText("t.ini", text.data(), static_cast<int32_t>(text.size())); }

}  // namespace

TEST(IniRead, TableOfTexts) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* value;  // null: not stored
    };
    // Each row parses one text and reads one key. Inside quotes ';' and '#' are kept and whatever
    // follows the closing quote is dropped, while outside quotes either one starts a comment even
    // with no blank before it. Empty values, comment-only values and an empty quoted pair all
    // leave no key, and a key that comes before any header is not found in the first section.
    const Case cases[] = {
        {"[a]\nx=1\n[a]\nx=2\n", "a", "x", "2"},  // the last read wins
        {"[s]\nk=\"  v  \"\n", "s", "k", "  v"},  // leading blanks kept inside quotes
        {"[s]\nk='a;b#c' trailing\n", "s", "k", "a;b#c"},
        {"[s]\nk=v ; note\n", "s", "k", "v"},
        {"[s]\nk=v#w\n", "s", "k", "v"},
        {"[s]\nk=\n", "s", "k", nullptr},
        {"[s]\nk= ; only a comment\n", "s", "k", nullptr},
        {"[s]\nk=\"\"\n", "s", "k", nullptr},
        {"\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", "v"},
        {"# head\n; more\n[s]\n  my key \t= value with = sign \r\n", "s", "my key", "value with = sign"},
        {"[with space ]\nk=v", "with space ", "k", "v"},  // header names are not trimmed
        {"stray=1\n[s]\nk=v", "s", "stray", nullptr},     // before the first header
        // Damaged texts read as far as they can.
        {"[s]\nno equals sign\nk=v\n", "s", "k", "v"},
        {"[s]\nno equals sign\n[t]\nk=v\n", "t", "k", "v"},
        {"[s\nk=v\n", "s", "k", "v"},                      // header without ']'
        {"[s]\nk=\"open\nj=w\n", "s", "j", "w"},           // quote without its end
        {"[s]\nk=\"open\nj=w\n", "s", "k", "open"},
        {"[s]\n=v\n", "s", "", "v"},
        {"[s]\nk=v", "s", "k", "v"},                       // no final line end
    };
    for (const Case& c : cases) {
        // A fresh object for each row, so no key from an earlier text can answer the read.
        IniFile ini;
        Parse(ini, c.text);
        const char* got = ini.ReadString(c.section, c.key, nullptr);
        if (c.value == nullptr) {
            EXPECT_EQ(got, nullptr) << c.text;
        } else {
            EXPECT_STREQ(got, c.value) << c.text;
        }
    }
}

TEST(IniRead, NumbersAndDefaults) {
    IniFile ini;
    Parse(ini, "[n]\ni=42x\nbig=99999999999\nneg=-7\nr=2.5\nhuge=1e300\n");
    // Only the leading digits of "42x" count; 99999999999 does not fit in 32 bits and is clamped
    // to INT32_MAX.
    EXPECT_EQ(ini.ReadInt("n", "i", 0), 42);
    EXPECT_EQ(ini.ReadInt("n", "big", 0), INT32_MAX);
    EXPECT_EQ(ini.ReadInt("n", "neg", 0), -7);
    // A missing key and a missing section both give back the default.
    EXPECT_EQ(ini.ReadInt("n", "none", 9), 9);
    EXPECT_EQ(ini.ReadInt("none", "i", 9), 9);
    EXPECT_FLOAT_EQ(ini.ReadReal("n", "r", 0.0f), 2.5f);
    // 1e300 overflows a float and reads as infinity, not as the default.
    EXPECT_TRUE(std::isinf(ini.ReadReal("n", "huge", 0.0f)));
    EXPECT_FLOAT_EQ(ini.ReadReal("n", "none", 1.5f), 1.5f);
    EXPECT_STREQ(ini.ReadString("n", "none", "dflt"), "dflt");
}

TEST(IniRead, GarbageNeverCrashes) {
    // Deterministic noise weighted toward the characters the parser acts on.
    const char alphabet[] = "[]=\"';#\r\n \tab\xEF\xBB\xBF";
    // A linear congruential generator with a fixed seed, so every run tests the same texts; bits
    // 16 and up are used because the low bits of such a generator repeat quickly.
    uint32_t x = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Lengths run from 0 to 63, so the empty text is tested too.
        int length = round % 64;
        for (int i = 0; i < length; ++i) {
            x = x * 1103515245u + 12345u;
            // sizeof alphabet - 1 leaves out the terminator, so '\0' never enters a text.
            text += alphabet[(x >> 16) % (sizeof alphabet - 1)];
        }
        IniFile ini;
        Parse(ini, text);
        IniFile again;
        std::string written = Text(ini);
        Parse(again, written);
        // Only the length is compared: text written from what was read must read back and write
        // out again at the same size.
        EXPECT_EQ(Text(again).size(), written.size()) << "round " << round;
    }
}

TEST(IniWrite, NewestFirstWithCrLf) {
    IniFile ini;
    Parse(ini, "");
    // New sections and new keys go in front, so t ends up before s and a before b, while replacing
    // b keeps its place.
    EXPECT_TRUE(ini.WriteKey("s", "b", "2"));
    EXPECT_TRUE(ini.WriteKey("s", "a", "1"));
    EXPECT_TRUE(ini.WriteKey("t", "c", "3"));
    EXPECT_TRUE(ini.WriteKey("s", "b", "22"));  // replaced in place
    EXPECT_EQ(Text(ini), "[t]\r\nc=3\r\n[s]\r\na=1\r\nb=22\r\n");
    // A null section or key name is refused with false.
    EXPECT_FALSE(ini.WriteKey(nullptr, "k", "v"));
    EXPECT_FALSE(ini.WriteKey("s", nullptr, "v"));
}

TEST(IniWrite, ReadingAWrittenTextTwiceRestoresTheOrder) {
    IniFile first;
    Parse(first, "; comment\n[one]\nx=1\ny=2\n[two]\nz=3\n");
    IniFile second;
    // Each read puts the newer sections and keys first, so Text(first) lists them reversed and
    // reading that text again turns them back; the comment line is not kept.
    Parse(second, Text(first));
    EXPECT_EQ(Text(second), "[one]\r\nx=1\r\ny=2\r\n[two]\r\nz=3\r\n");
}

TEST(IniWrite, ValuesThatNeedQuotesComeBackUnchanged) {
    struct Case {
        const char* value;
        const char* readBack;
    };
    // readBack is what ReadString must give both straight after WriteKey and after the text is
    // saved and read again. Values with ';', '#', leading blanks, quotes or '=' come back
    // unchanged, so the writer has to quote them, and blank-only or empty values leave no key.
    const Case cases[] = {
        {"plain", "plain"},
        {"a;b", "a;b"},
        {"a#b", "a#b"},
        {"  lead", "  lead"},
        {"\"quoted\"", "\"quoted\""},
        {"'single'", "'single'"},
        {"it's; fine", "it's; fine"},
        {"key=value", "key=value"},
        // A line break cannot stay in a one-line value: it becomes a space,
        // and nothing after it turns into a key or a section.
        {"x\r\n[evil]\r\ninjected=1", "x  [evil]  injected=1"},
        // What the format cannot hold is kept as the file gives it back (null: no key).
        {"v  \t", "v"},
        {"line\r\n", "line"},
        {"  ", nullptr},
        {"", nullptr},
        {"\"it's\"", nullptr},  // needs quotes, holds both: ends at its first '"'
        {"a'b\"c;d", "a'b"},
    };
    for (const Case& c : cases) {
        IniFile ini;
        Parse(ini, "[s]\nk=old\n");
        ini.WriteKey("s", "k", c.value);
        // Every value differs from "old", so each write must leave the object dirty.
        EXPECT_TRUE(ini.IsDirty());
        EXPECT_STREQ(ini.ReadString("s", "k", nullptr), c.readBack) << c.value;
        IniFile back;
        Parse(back, Text(ini));
        EXPECT_STREQ(back.ReadString("s", "k", nullptr), c.readBack) << c.value;
        // These are checked on every row, not only the line-break row, so that no value can make a
        // section or key appear.
        EXPECT_EQ(back.FindSection("evil"), nullptr);
        EXPECT_EQ(back.ReadString("s", "injected", nullptr), nullptr);
    }
}

// Every value over the characters the reader acts on reads the same from the
// object that was written and from the text it saves; what the format cannot
// hold is kept as the file will give it back.
TEST(IniWrite, EveryValueReadsTheSameBeforeAndAfterSaving) {
    const char alphabet[] = "a \t\"';#=[]\r\n";
    // count is 12, so lengths 0 to 4 cover 1 + 12 + 144 + 1728 + 20736 = 22621 values.
    const int count = sizeof alphabet - 1;
    int total = 1;
    // total is multiplied at the end of each pass, so it equals count to the power of length while
    // that length is being built.
    for (int length = 0; length <= 4; ++length, total *= count) {
        for (int code = 0; code < total; ++code) {
            std::string value;
            // code is read as base-count digits, lowest first; for example code 13 at length 2
            // gives alphabet[1] twice, two spaces.
            for (int i = 0, rest = code; i < length; ++i, rest /= count) value += alphabet[rest % count];
            IniFile ini;
            Parse(ini, "");
            ini.WriteKey("s", "k", value.c_str());
            IniFile back;
            Parse(back, Text(ini));
            const char* before = ini.ReadString("s", "k", "<none>");
            const char* after = back.ReadString("s", "k", "<none>");
            ASSERT_STREQ(before, after) << "[" << value << "]";
        }
    }
}

TEST(IniWrite, NamesCannotInjectLines) {
    IniFile ini;
    Parse(ini, "");
    ini.WriteKey("a]\r\n[b", "k\r\nj", "v");
    IniFile back;
    Parse(back, Text(ini));
    EXPECT_EQ(back.FindSection("b"), nullptr);
    ASSERT_NE(back.Sections(), nullptr);
    // Exactly one section comes back, so the CR and LF in the section name started no new header.
    EXPECT_EQ(back.Sections()->next, nullptr);
    // The section name is taken from the parsed object rather than spelled out; the key shows CR
    // and LF each turned into a space.
    EXPECT_STREQ(back.ReadString(back.Sections()->name, "k  j", nullptr), "v");
}

TEST(IniWrite, DeleteSetsDirtyOnlyWhenSomethingGoes) {
    IniFile ini;
    Parse(ini, "[s]\na=1\nb=2\n[t]\nc=3\n");
    EXPECT_FALSE(ini.IsDirty());
    // Deleting a key or section that does not exist returns false and leaves the object clean.
    EXPECT_FALSE(ini.DeleteKey("s", "none"));
    EXPECT_FALSE(ini.DeleteSection("none"));
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_TRUE(ini.DeleteKey("s", "a"));
    EXPECT_TRUE(ini.IsDirty());
    EXPECT_TRUE(ini.DeleteSection("t"));
    // Once a and t are deleted, only b remains.
    EXPECT_EQ(Text(ini), "[s]\r\nb=2\r\n");
}

TEST(IniHelpers, RealToIntAndPosition) {
    // Real_ToInt truncates toward zero; a result outside the int32 range, and NaN, gives
    // INT32_MIN, while -2147483648.9 truncates to INT32_MIN itself and so is in range.
    EXPECT_EQ(Real_ToInt(2.9), 2);
    EXPECT_EQ(Real_ToInt(-2.9), -2);
    EXPECT_EQ(Real_ToInt(2147483647.5), INT32_MAX);
    EXPECT_EQ(Real_ToInt(-2147483648.9), INT32_MIN);
    EXPECT_EQ(Real_ToInt(3e10), INT32_MIN);
    EXPECT_EQ(Real_ToInt(NAN), INT32_MIN);
    // The position is 1-based: "lo" starts at index 3 of "hello", so 4. Not found and null
    // arguments both give 0.
    EXPECT_EQ(String_PosFrom("lo", "hello"), 4);
    EXPECT_EQ(String_PosFrom("x", "hello"), 0);
    EXPECT_EQ(String_PosFrom(nullptr, "hello"), 0);
    EXPECT_EQ(String_PosFrom("h", nullptr), 0);
}

// Files go through the confined access: read from the save folder, else the
// program folder, and written into the save folder.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The save folder becomes <root>/data/IniGame/, built from XDG_DATA_HOME and the game name
        // set just below.
        m_env.Set("XDG_DATA_HOME", (m_root + "/data").c_str());
        ASSERT_TRUE(CreateDirectoryTree((m_root + "/prog").c_str()));
        // The game file's folder, <root>/prog, is the program folder that Open falls back to.
        LoadSave_SetGameFile((m_root + "/prog/game.win").c_str());
        LoadSave_SetGameName("IniGame");
        m_save = m_root + "/data/IniGame/";
    }
    void TearDown() override { LoadSave_Free(); }
    qmtest::TempDir m_dir;
    // m_dir is declared first, so it is built before this initializer reads its path.
    const std::string m_root = m_dir.Path();
    std::string m_save;
    qmtest::EnvironmentGuard m_env;  // XDG_DATA_HOME
};

TEST_F(IniFileTest, ProgramFolderFileIsSavedIntoTheSaveFolder) {
    std::string options = m_root + "/prog/options.ini";
    // 20 is the length of "[DEFAULT]\r\nDebug=1\r\n": 9 + 2 + 7 + 2.
    ASSERT_TRUE(LoadSave_WriteWholeFile(options.c_str(), "[DEFAULT]\r\nDebug=1\r\n", 20));
    IniFile ini;
    ASSERT_TRUE(ini.Open(options.c_str(), false));
    EXPECT_EQ(ini.ReadInt("DEFAULT", "Debug", 0), 1);
    // Save on a clean object still returns true, but creates no file in the save folder.
    EXPECT_TRUE(ini.Save());  // clean: nothing written
    EXPECT_EQ(qmtest::ReadConfinedText(m_save + "options.ini"), "<missing>");

    ini.WriteKey("DEFAULT", "Trace", "1");
    EXPECT_TRUE(ini.Save());
    EXPECT_FALSE(ini.IsDirty());
    // Trace, the newer key, comes before Debug.
    EXPECT_EQ(qmtest::ReadConfinedText(m_save + "options.ini"), "[DEFAULT]\r\nTrace=1\r\nDebug=1\r\n");
    EXPECT_EQ(qmtest::ReadConfinedText(options), "[DEFAULT]\r\nDebug=1\r\n");  // the program folder is never written

    IniFile again;  // the save folder's copy now comes first
    // A bare name is looked up in the save folder first, so the copy that was just written is the
    // one read.
    ASSERT_TRUE(again.Open("options.ini", false));
    EXPECT_EQ(again.ReadInt("DEFAULT", "Trace", 0), 1);
}

TEST_F(IniFileTest, MissingFileIsEmptyAndFlushCommandSavesAtOnce) {
    IniFile ini;
    EXPECT_FALSE(ini.Open("scores.ini", false));
    EXPECT_EQ(ini.Sections(), nullptr);
    ini.WriteKey("s", "k", "v");
    // Writing to SYSTEM_COMMAND returns true but stores no section, and with any key other than
    // INI_FILE_FLUSH it writes no file.
    EXPECT_TRUE(ini.WriteKey("SYSTEM_COMMAND", "OTHER", "NOW"));
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    EXPECT_EQ(qmtest::ReadConfinedText(m_save + "scores.ini"), "<missing>");
    EXPECT_TRUE(ini.WriteKey("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    // The flush command saves at once and clears the dirty flag.
    EXPECT_EQ(qmtest::ReadConfinedText(m_save + "scores.ini"), "[s]\r\nk=v\r\n");
    EXPECT_FALSE(ini.IsDirty());
}

TEST_F(IniFileTest, FailedSaveReportsFailureAndStaysDirty) {
    // A plain file named blocker stops the folder blocker/ from being created.
    ASSERT_TRUE(LoadSave_WriteSaveFile("blocker", "x", 1));  // a file where a folder must go
    IniFile ini;
    ini.Open("blocker/settings.ini", false);
    ini.WriteKey("s", "k", "v");
    // A failed save keeps the object dirty, so a later Save still has the change to write.
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(ini.IsDirty());
    // Once the way is clear the pending change is written.
    ASSERT_EQ(unlink((m_save + "blocker").c_str()), 0);
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(qmtest::ReadConfinedText(m_save + "blocker/settings.ini"), "[s]\r\nk=v\r\n");
}

TEST_F(IniFileTest, ShowPrintsTheFileText) {
    ASSERT_TRUE(LoadSave_WriteSaveFile("shown.ini", "[a]\r\nb=c\r\n", 10));
    IniFile ini;
    testing::internal::CaptureStdout();
    ini.Open("shown.ini", true);
    std::string out = testing::internal::GetCapturedStdout();
    // Opening with the second argument true prints the name, " file contents: ", the text and a
    // newline.
    EXPECT_EQ(out, "shown.ini file contents: [a]\r\nb=c\r\n\n");
}
