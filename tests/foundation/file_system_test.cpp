/*
 * Tests splitting file names into path, name, extension and drive, and the file and folder
 * helpers. Those helpers check existence, create and delete trees, manage a temporary folder for
 * the run and read file times. Fixture tests work inside a private folder made by `TempDir`. Names
 * returned as allocated text are taken over by `TakeText`.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "support/test_support.h"

namespace {

using qmtest::TakeText;

// The `ASSERT_NE` inside this void helper ends only the helper, so the calling test goes on after
// a failed open.
void WriteFile(const std::string& path, const char* text) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fputs(text, file);
    fclose(file);
}

// A private folder for one test, removed afterwards.
class FileSystemTest : public ::testing::Test {
protected:
    qmtest::TempDir m_dir;
    // This is set from `m_dir` and relies on being declared after it.
    const std::string m_root = m_dir.Path();
};

}  // namespace

TEST(FileNames, PartsOfNames) {
    struct Case {
        const char* name;
        const char* path;
        const char* file;
        const char* ext;
        const char* drive;
    };
    // Both separators count as path breaks, and a drive is given only for a letter followed by a
    // colon.
    const Case cases[] = {
        {"C:\\a\\b.txt", "C:\\a", "b.txt", ".txt", "C:"},
        {"b.txt", "", "b.txt", ".txt", ""},
        {"C:/a/b.txt", "C:/a", "b.txt", ".txt", "C:"},
        {"/home/u/save.dat", "/home/u", "save.dat", ".dat", ""},
        {"/top", "", "top", "", ""},  // a separator in first place gives no path
        {"dir.d/name", "dir.d", "name", "", ""},
        {"a\\b/c", "a", "b/c", "", ""},  // a backslash wins over a later slash
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TakeText(ExtractFilePath(c.name)), c.path) << c.name;
        EXPECT_EQ(TakeText(ExtractFileName(c.name)), c.file) << c.name;
        EXPECT_EQ(TakeText(ExtractFileExt(c.name)), c.ext) << c.name;
        EXPECT_EQ(TakeText(ExtractFileDrive(c.name)), c.drive) << c.name;
    }
}

TEST(FileNames, DelimiterAndTrailingSeparator) {
    // A separator at index 0 is not a delimiter, and index 2 of "a\\" is the terminator, so it is
    // not one either.
    EXPECT_FALSE(File_IsDelimiter("\\a", 0));
    EXPECT_TRUE(File_IsDelimiter("a\\b", 1));
    EXPECT_FALSE(File_IsDelimiter("a\\", 2));
    char a[] = "dir\\";
    char b[] = "\\";
    char c[] = "dir/";
    File_ExcludeTrailingBackslash(a);
    // A lone separator is kept, so the root is not emptied, and a trailing '/' is removed like a
    // backslash.
    File_ExcludeTrailingBackslash(b);
    File_ExcludeTrailingBackslash(c);
    EXPECT_STREQ(a, "dir");
    EXPECT_STREQ(b, "\\");
    EXPECT_STREQ(c, "dir");
}

TEST_F(FileSystemTest, ExistenceTellsFilesFromFolders) {
    std::string file = m_root + "/f.txt";
    WriteFile(file, "x");
    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_FALSE(DirectoryExists(file.c_str()));
    EXPECT_TRUE(DirectoryExists(m_root.c_str()));
    EXPECT_FALSE(FileExists(m_root.c_str()));
    EXPECT_FALSE(FileExists("/dev/null"));  // a device is not a file
    EXPECT_FALSE(FileExists((m_root + "/missing").c_str()));
    // A null name gives false rather than failing.
    EXPECT_FALSE(FileExists(nullptr));
}

TEST_F(FileSystemTest, CreateDirectoryTreeMakesEveryLevel) {
    std::string deep = m_root + "/a/b/c/";
    EXPECT_TRUE(CreateDirectoryTree(deep.c_str()));
    EXPECT_TRUE(DirectoryExists((m_root + "/a/b/c").c_str()));
    EXPECT_TRUE(CreateDirectoryTree(deep.c_str()));  // existing: true
    EXPECT_FALSE(CreateDirectoryTree(""));
    EXPECT_FALSE(CreateDirectoryTree(nullptr));
    // A file in the way cannot become a folder.
    WriteFile(m_root + "/file", "x");
    // Creating a folder under a regular file must fail rather than replace it.
    EXPECT_FALSE(CreateDirectoryTree((m_root + "/file/sub").c_str()));
    // Only the folders above the last name are made, so name.txt does not become a folder.
    EXPECT_TRUE(File_CreateParentDirectories((m_root + "/p/q/name.txt").c_str()));
    EXPECT_TRUE(DirectoryExists((m_root + "/p/q").c_str()));
    EXPECT_FALSE(DirectoryExists((m_root + "/p/q/name.txt").c_str()));
}

TEST_F(FileSystemTest, DeleteTreeRemovesLinksWithoutFollowingThem) {
    std::string outside = m_root + "/outside";
    std::string tree = m_root + "/tree";
    ASSERT_TRUE(CreateDirectoryTree(outside.c_str()));
    ASSERT_TRUE(CreateDirectoryTree((tree + "/sub/deeper").c_str()));
    WriteFile(outside + "/keep.txt", "keep");
    WriteFile(tree + "/sub/deeper/f.txt", "x");
    WriteFile(tree + "/readonly.txt", "x");
    // The read-only file and the link check that deletion neither stops at a file without write
    // rights nor follows a link out of the tree.
    chmod((tree + "/readonly.txt").c_str(), 0400);
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/sub/link").c_str()), 0);

    EXPECT_TRUE(File_DeleteTree(tree.c_str()));
    EXPECT_FALSE(DirectoryExists(tree.c_str()));
    EXPECT_TRUE(FileExists((outside + "/keep.txt").c_str()));

    // A link given as the tree itself is refused, and its target kept.
    std::string top = m_root + "/toplink";
    ASSERT_EQ(symlink(outside.c_str(), top.c_str()), 0);
    EXPECT_FALSE(File_DeleteTree(top.c_str()));
    EXPECT_TRUE(FileExists((outside + "/keep.txt").c_str()));
}

TEST_F(FileSystemTest, TemporaryFolderLivesForTheRun) {
    qmtest::EnvironmentGuard env;
    env.Set("TMPDIR", m_root.c_str());

    ASSERT_TRUE(TempFolder_Create());
    std::string first = TakeText(File_TempDirectory());
    // The folder is made under TMPDIR with the name prefix shown, and only its owner may use it.
    EXPECT_EQ(first.rfind(m_root + "/ql_ttt_", 0), 0u) << first;
    EXPECT_TRUE(DirectoryExists(first.c_str()));
    struct stat info;
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);  // private to this user

    std::string name = TakeText(File_TempFileName(".png"));
    // Temporary file names sit directly in the run's folder, start with 'a' and keep the extension
    // given.
    EXPECT_EQ(name.rfind(first + "/a", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".png");
    WriteFile(first + "/left.txt", "x");

    ASSERT_TRUE(TempFolder_Delete());
    EXPECT_FALSE(DirectoryExists(first.c_str()));
    // After deletion both lookups give null, so nothing can write into a folder that is gone.
    EXPECT_EQ(File_TempDirectory(), nullptr);
    EXPECT_EQ(File_TempFileName(".png"), nullptr);

    // A second run gets a fresh, different name.
    ASSERT_TRUE(TempFolder_Create());
    std::string second = TakeText(File_TempDirectory());
    EXPECT_NE(second, first);
    EXPECT_TRUE(TempFolder_Delete());
}

TEST_F(FileSystemTest, TemporaryFolderGoesWhenTheProgramExitsEarly) {
    std::string base = m_root + "/tmp";
    ASSERT_TRUE(CreateDirectoryTree(base.c_str()));
    // The body runs in a child process. `exit` runs the handlers registered for process exit,
    // while `_exit(2)` skips them, so the parent can tell a failed create from the case under
    // test.
    EXPECT_EXIT(
        {
            setenv("TMPDIR", base.c_str(), 1);
            if (!TempFolder_Create()) _exit(2);
            char* folder = File_TempDirectory();
            WriteFile(std::string(folder) + "/left.txt", "x");
            exit(0);  // as a fatal error does, without the shutdown sequence
        },
        ::testing::ExitedWithCode(0), "");
    // `rmdir` works only on an empty folder, so it succeeds only if the child's folder and its
    // file were removed.
    EXPECT_EQ(rmdir(base.c_str()), 0) << "the run's folder was left in " << base;
}

TEST_F(FileSystemTest, FileTimesAreUnixSeconds) {
    std::string file = m_root + "/t.txt";
    WriteFile(file, "x");
    FileTimes times;
    ASSERT_TRUE(File_GetTimes(file.c_str(), &times));
    double now = static_cast<double>(time(nullptr));
    // Times are seconds since 1970, so the new file's time must be within a minute of
    // `time(nullptr)`.
    EXPECT_NEAR(times.modified, now, 60.0);
    EXPECT_GT(times.accessed, 0.0);
    EXPECT_FALSE(File_GetTimes((m_root + "/none").c_str(), &times));
}

TEST(FileSystem, CurrentDirectoryIsAbsolute) {
    std::string cwd = TakeText(File_GetCurrentDir());
    ASSERT_FALSE(cwd.empty());
    EXPECT_EQ(cwd[0], '/');
}
