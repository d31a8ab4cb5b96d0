/*
 * Checks that game file names stay confined: a name resolves under the program folder for reading
 * and under the save folder for writing, and escapes through "..", absolute names, look-alike
 * prefixes or links that lead out are refused with an empty path. The fixture builds a temporary
 * tree, moves into the program folder and names the game before each test, then frees that state
 * and returns to the previous folder. The whitelists for dialog choices, whole-file reads and
 * writes, and MemFile's byte and number reading are checked on the same tree.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "platform/posix_files.h"
#include "support/test_support.h"

namespace {

using qmtest::TakeText;

// Resolves a name for reading through a fixed buffer; the cases below expect an empty string where
// the name is refused.
std::string Bundle(const std::string& name) {
    char out[kLoadSavePathSize];
    LoadSave_BundlePath(out, sizeof out, name.c_str());
    return out;
}

// Same as Bundle but for writing, so an empty result means the name may not be written.
std::string Save(const std::string& name) {
    char out[kLoadSavePathSize];
    LoadSave_SavePath(out, sizeof out, name.c_str());
    return out;
}

// root/prog is the program folder and the current folder, root/data the user
// data folder (so the save folder is root/data/Game/), root/outside a folder
// that no game name may reach.
class ConfinedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected paths are built from the resolved root, so they compare equal with the
        // link-free paths the resolvers return.
        m_root = TakeText(Platform_RealPath(m_dir.Path().c_str()));
        // Kept so TearDown can leave the program folder, which SetUp makes the current one.
        m_oldCwd = TakeText(File_GetCurrentDir());
        // Set before LoadSave_SetGameName, which is where the save folder root/data/Game/ is
        // derived from this variable.
        m_env.Set("XDG_DATA_HOME", (m_root + "/data").c_str());
        m_prog = m_root + "/prog/";
        m_save = m_root + "/data/Game/";
        m_outside = m_root + "/outside/";
        ASSERT_TRUE(CreateDirectoryTree((m_prog + "data").c_str()));
        ASSERT_TRUE(CreateDirectoryTree(m_outside.c_str()));
        // Relative names and a game file given without a folder resolve against the current
        // folder, so it must be the program folder.
        ASSERT_EQ(chdir(m_prog.c_str()), 0);
        LoadSave_SetGameFile((m_prog + "game.win").c_str());
        LoadSave_SetGameName("Game");
        ASSERT_NE(GetSaveDirectory(), nullptr);
        // Seven bytes, which is the size WholeFilesReadAndWrite expects for data/a.txt.
        Put(m_prog + "data/a.txt", "program");
        Put(m_outside + "secret.txt", "secret");
    }
    void TearDown() override {
        LoadSave_Free();
        if (chdir(m_oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_oldCwd;
    }
    // Writes the whole text without its terminator; a failed write stops the test at once and
    // names the path.
    void Put(const std::string& path, const char* text) {
        ASSERT_TRUE(LoadSave_WriteWholeFile(path.c_str(), text, static_cast<int32_t>(strlen(text)))) << path;
    }
    std::string Get(const std::string& path) { return qmtest::ReadConfinedText(path); }
    qmtest::TempDir m_dir;
    std::string m_root, m_prog, m_save, m_outside, m_oldCwd;  // m_root: m_dir with no links
    qmtest::EnvironmentGuard m_env;  // XDG_DATA_HOME
};

}  // namespace

TEST_F(ConfinedTest, FoldersComeFromTheGameFileAndTheGameName) {
    EXPECT_STREQ(GetProgramDirectory(), m_prog.c_str());
    EXPECT_STREQ(GetSaveDirectory(), m_save.c_str());
    EXPECT_TRUE(DirectoryExists(m_save.c_str()));
    // With no folder in the name, the program folder still comes out as root/prog/ because that is
    // the current folder.
    LoadSave_SetGameFile("game.win");  // no folder: the current one
    EXPECT_STREQ(GetProgramDirectory(), m_prog.c_str());

    // Without XDG_DATA_HOME the folder lies under ~/.local/share.
    const char* home = getenv("HOME");
    // Copied before setenv, which may replace the string that getenv returned.
    std::string savedHome = home != nullptr ? home : "";
    setenv("HOME", (m_root + "/home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    LoadSave_SetGameName("Other");
    EXPECT_STREQ(GetSaveDirectory(), (m_root + "/home/.local/share/Other/").c_str());
    if (home != nullptr) setenv("HOME", savedHome.c_str(), 1);
}

// Separators of both kinds and each ".." are taken out of a game name, and a name left empty or
// only "." becomes unnamed_game. For example ".../x" loses its "..", leaving "./x", then its
// slash, leaving ".x"; "...." loses both pairs and becomes unnamed_game.
TEST(ConfinedNames, GameNamesStayOneFolder) {
    struct Case {
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {"My Game", "My Game"}, {"../../etc", "etc"},        {"a/b\\c", "abc"},
        {"a..b", "ab"},         {"..", "unnamed_game"},      {"....", "unnamed_game"},
        {".", "unnamed_game"},  {"", "unnamed_game"},        {"/", "unnamed_game"},
        {".../x", ".x"},
    };
    for (const Case& c : cases) EXPECT_EQ(TakeText(LoadSave_SafeFolderName(c.name)), c.folder) << c.name;
    EXPECT_EQ(TakeText(LoadSave_SafeFolderName(nullptr)), "unnamed_game");
}

// Each name is resolved twice: for reading under the program folder, for writing under the save
// folder. Backslashes count as separators, "." and doubled slashes drop out and ".." is followed
// only while it stays inside. An absolute name inside the program folder keeps its relative part,
// data/a.txt, for the save side, while a name in the save folder cannot be read as a bundle file.
// root/prog2 and root/data/Game2 start with the right letters but lie outside the folder.
TEST_F(ConfinedTest, NamesResolveIntoTheirFolders) {
    struct Case {
        std::string name;
        std::string forReading;  // empty: refused
        std::string forWriting;
    };
    const Case cases[] = {
        {"data/a.txt", m_prog + "data/a.txt", m_save + "data/a.txt"},
        {"data\\a.txt", m_prog + "data/a.txt", m_save + "data/a.txt"},
        {"./data//x/../a.txt", m_prog + "data/a.txt", m_save + "data/a.txt"},
        {m_prog + "data/a.txt", m_prog + "data/a.txt", m_save + "data/a.txt"},
        {m_save + "s.dat", "", m_save + "s.dat"},
        // Escapes: "..", absolute names elsewhere, and a prefix without a boundary.
        {"../outside/secret.txt", "", ""},
        {"data/../../outside/secret.txt", "", ""},
        {"../../../../../../etc/passwd", "", ""},
        {m_outside + "secret.txt", "", ""},
        {"/etc/passwd", "", ""},
        {m_root + "/prog2/x.txt", "", ""},
        {m_root + "/data/Game2/x.txt", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bundle(c.name), c.forReading) << c.name;
        EXPECT_EQ(Save(c.name), c.forWriting) << c.name;
    }
}

// Links to the outside folder are placed in both folders, together with a dangling link whose
// target would be created outside and a link that stays inside.
TEST_F(ConfinedTest, LinksThatLeadOutAreRefused) {
    ASSERT_EQ(symlink(m_outside.c_str(), (m_prog + "out").c_str()), 0);
    ASSERT_EQ(symlink(m_outside.c_str(), (m_save + "out").c_str()), 0);
    ASSERT_EQ(symlink((m_outside + "new.txt").c_str(), (m_save + "dangling").c_str()), 0);
    ASSERT_EQ(symlink((m_prog + "data").c_str(), (m_prog + "inside").c_str()), 0);

    EXPECT_EQ(Bundle("out/secret.txt"), "");
    EXPECT_EQ(Save("out/secret.txt"), "");
    EXPECT_FALSE(LoadSave_BundleFileExists("out/secret.txt"));
    EXPECT_FALSE(LoadSave_WriteSaveFile("out/secret.txt", "x", 1));
    EXPECT_FALSE(LoadSave_WriteSaveFile("dangling", "x", 1));
    // The refused write through the dangling link must not have created its target either.
    EXPECT_FALSE(FileExists((m_outside + "new.txt").c_str()));
    EXPECT_EQ(Get(m_outside + "secret.txt"), "secret");

    // A link that stays inside its folder is fine.
    EXPECT_EQ(Bundle("inside/a.txt"), m_prog + "inside/a.txt");
    EXPECT_TRUE(LoadSave_BundleFileExists("inside/a.txt"));
}

// A chosen file is allowed by its exact path only: other names in its folder and a name differing
// only in case are refused.
TEST_F(ConfinedTest, DialogChoicesOpenTheirOwnFilesOnly) {
    std::string chosen = m_outside + "secret.txt";
    LoadSave_AddReadWhiteList(chosen.c_str());
    EXPECT_EQ(Bundle(chosen), chosen);
    EXPECT_EQ(Save(chosen), "");  // read permission does not give write permission
    EXPECT_EQ(Bundle(m_outside + "SECRET.TXT"), "");
    EXPECT_EQ(Bundle(m_outside + "other.txt"), "");
    // The write list is separate, so writing outside needs a name added to it.
    LoadSave_AddWriteWhiteList((m_outside + "export.txt").c_str());
    EXPECT_TRUE(LoadSave_WriteSaveFile((m_outside + "export.txt").c_str(), "e", 1));
    EXPECT_EQ(Get(m_outside + "export.txt"), "e");
}

TEST_F(ConfinedTest, WholeFilesReadAndWrite) {
    EXPECT_TRUE(LoadSave_WriteSaveFile("deep/er/f.bin", "\x00\x01\xff", 3));
    EXPECT_EQ(Get(m_save + "deep/er/f.bin"), std::string("\x00\x01\xff", 3));
    EXPECT_TRUE(LoadSave_SaveFileExists("deep/er/f.bin"));
    EXPECT_FALSE(LoadSave_BundleFileExists("deep/er/f.bin"));
    EXPECT_EQ(LoadSave_SaveFileSize("deep/er/f.bin"), 3);
    EXPECT_EQ(LoadSave_BundleFileSize("data/a.txt"), 7);
    EXPECT_EQ(LoadSave_BundleFileSize("none"), -1);
    // The name of a folder does not count as an existing save file.
    EXPECT_FALSE(LoadSave_SaveFileExists("deep"));  // a folder is no file

    // An empty file reads as a non-null block of size 0, unlike a missing file, which gives
    // nullptr with size 0.
    EXPECT_TRUE(LoadSave_WriteSaveFile("empty", "", 0));
    int32_t size = -1;
    uint8_t* empty = LoadSave_ReadSaveFile("empty", &size);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(size, 0);
    MEM_FREE(empty);
    EXPECT_EQ(LoadSave_ReadBundleFile("missing", &size), nullptr);
    EXPECT_EQ(size, 0);

    // The save folder's copy comes first, for streams as for ini files.
    EXPECT_TRUE(LoadSave_WriteSaveFile("data/a.txt", "saved", 5));
    // Both folders now hold data/a.txt; the save folder's copy ("saved", 5 bytes) is returned, not
    // the program's 7-byte one.
    uint8_t* both = LoadSave_ReadSaveThenBundleFile("data/a.txt", &size);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(both), static_cast<size_t>(size)), "saved");
    MEM_FREE(both);
    LoadSave_Init();
    CStream stream;
    stream.LoadFromFile("data/a.txt");
    EXPECT_EQ(stream.GetSize(), 5);
    // The stream goes through the same confinement, so a name outside both folders loads nothing
    // and leaves it empty.
    stream.LoadFromFile((m_outside + "secret.txt").c_str());
    EXPECT_EQ(stream.GetSize(), 0);
}

TEST_F(ConfinedTest, TooLongResultsAreRefusedNotCut) {
    char small[8];
    // The full path does not fit in 8 bytes, so the buffer is left empty rather than holding a cut
    // path.
    LoadSave_BundlePath(small, sizeof small, "data/a.txt");
    EXPECT_STREQ(small, "");
    LoadSave_BundlePath(small, sizeof small, nullptr);
    EXPECT_STREQ(small, "");
}

TEST_F(ConfinedTest, MemFileReadsBytesAndNumbers) {
    // Four bytes: 0xFF, 'A', then a carriage return and a line feed.
    Put(m_prog + "bin", "\xff\x41\x0d\x0a");
    MemFile* file = MemFile_Open("bin", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(MemFile_GetChar(file), 0xFF);  // not the end-of-file value
    // Eoln is false before 'A' and true once the next byte is the carriage return.
    EXPECT_FALSE(MemFile_Eoln(file));
    EXPECT_EQ(MemFile_GetChar(file), 'A');
    EXPECT_TRUE(MemFile_Eoln(file));
    // Origin 2 counts back from the end: offset 0 gives position 4 here, and the failed read then
    // moves it to 5.
    MemFile_Seek(file, 0, 2);
    EXPECT_TRUE(MemFile_Eof(file));
    EXPECT_EQ(MemFile_GetChar(file), -1);
    EXPECT_EQ(MemFile_Position(file), 5);  // advances past the end too
    // Offset 2 from the end of 4 bytes gives position 2.
    MemFile_Seek(file, 2, 2);
    EXPECT_EQ(MemFile_Position(file), 2);
    MemFile_Seek(file, -100, 1);
    EXPECT_EQ(MemFile_Position(file), 0);  // never before the data
    MemFile_Seek(file, 1, 7);             // unknown origin: unchanged
    EXPECT_EQ(MemFile_Position(file), 0);
    char bytes[8] = {};
    // Three items of 2 bytes ask for 6 bytes; 4 is returned, the bytes that are left from position
    // 0.
    EXPECT_EQ(MemFile_Read(bytes, 2, 3, file), 4);
    EXPECT_EQ(MemFile_Read(bytes, 1, 1, file), 0);
    MemFile_Close(file);

    // ReadReal skips leading blanks and stops at the first byte that cannot continue the number,
    // so "3.5e2" gives 350 and leaves the 'x' to be read next.
    Put(m_save + "numbers.txt", "  3.5e2x -12\n.5 e 7");
    file = MemFile_Open("numbers.txt", "rt");  // found in the save folder
    ASSERT_NE(file, nullptr);
    EXPECT_DOUBLE_EQ(MemFile_ReadReal(file), 350.0);
    EXPECT_EQ(MemFile_GetChar(file), 'x');
    EXPECT_DOUBLE_EQ(MemFile_ReadReal(file), -12.0);
    EXPECT_DOUBLE_EQ(MemFile_ReadReal(file), 0.5);
    EXPECT_DOUBLE_EQ(MemFile_ReadReal(file), 0.0);  // "e" is no number
    // One byte back from the end is the final '7', so ReadReal reads 7 and then stands at the end.
    MemFile_Seek(file, 1, 2);
    EXPECT_DOUBLE_EQ(MemFile_ReadReal(file), 7.0);  // the last byte of the data
    EXPECT_TRUE(MemFile_Eof(file));
    MemFile_Close(file);

    EXPECT_EQ(MemFile_Open("missing.txt", "rt"), nullptr);
}

// Text mode passes over the three-byte mark, so a file holding only the mark is at its end at
// once; binary mode keeps the mark at position 0.
TEST_F(ConfinedTest, MemFileTextModeSkipsTheByteOrderMark) {
    Put(m_prog + "bom.txt", "\xEF\xBB\xBF");
    MemFile* text = MemFile_Open("bom.txt", "rt");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(MemFile_Eof(text));
    MemFile_Close(text);
    MemFile* binary = MemFile_Open("bom.txt", "rb");
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(MemFile_Position(binary), 0);
    MemFile_Close(binary);
}
