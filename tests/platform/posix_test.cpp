/*
 * Tests the POSIX helpers: folders chosen from environment variables, opening restricted to
 * regular files, file kinds, real paths, tree deletion and the monotonic clock. EnvTest sets
 * variables through an EnvironmentGuard member that puts them back after each test. TakeText turns
 * returned text into a std::string, with "<null>" expected where no path results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/memory_manager.h"
#include "platform/posix_files.h"
#include "support/test_support.h"

namespace {

using qmtest::TakeText;

// Sets environment variables for one test and puts them back afterwards.
class EnvTest : public ::testing::Test {
protected:
    void Set(const char* name, const char* value) { m_env.Set(name, value); }
    qmtest::EnvironmentGuard m_env;
};

}  // namespace

TEST_F(EnvTest, FoldersFromTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // XDG_DATA_HOME counts only when absolute, otherwise HOME/.local/share is used; with neither
    // set there is no folder.
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data"},
        {"relative/data", "/home/u", "/home/u/.local/share"},  // relative values are ignored
        {nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, "<null>"},
    };
    for (const Case& c : cases) {
        Set("XDG_DATA_HOME", c.xdg);
        Set("HOME", c.home);
        EXPECT_EQ(TakeText(Platform_UserDataDirectory()), c.expected) << (c.xdg ? c.xdg : "-");
    }
    // TMPDIR likewise counts only when absolute, with /tmp as the fallback.
    Set("TMPDIR", "/var/tmp");
    EXPECT_STREQ(Platform_TempBase(), "/var/tmp");
    Set("TMPDIR", "tmp");
    EXPECT_STREQ(Platform_TempBase(), "/tmp");
    Set("TMPDIR", nullptr);
    EXPECT_STREQ(Platform_TempBase(), "/tmp");
}

// A directory and a device both fail to open, while a new file in the unique folder opens for
// writing.
TEST(Posix, OnlyRegularFilesOpen) {
    std::string dir = TakeText(Platform_MakeUniqueDirectory(Platform_TempBase(), "posix_test_"));
    ASSERT_NE(dir, "<null>");
    EXPECT_EQ(Platform_OpenRegularFile(dir.c_str(), "rb"), nullptr);
    EXPECT_EQ(Platform_OpenRegularFile("/dev/null", "rb"), nullptr);
    std::string file = dir + "/f";
    FILE* made = Platform_OpenRegularFile(file.c_str(), "wb");
    ASSERT_NE(made, nullptr);
    fclose(made);
    EXPECT_EQ(Platform_FileKind(file.c_str()), PlatformFileKind::Regular);
    EXPECT_EQ(Platform_FileKind("/dev/null"), PlatformFileKind::Device);
    // Real paths resolve "./" segments, and a missing file gives no path.
    EXPECT_EQ(TakeText(Platform_RealPath((dir + "/./f").c_str())), TakeText(Platform_RealPath(file.c_str())));
    EXPECT_EQ(TakeText(Platform_RealPath((dir + "/missing").c_str())), "<null>");
    EXPECT_TRUE(Platform_DeleteTree(dir.c_str()));
    EXPECT_EQ(Platform_FileKind(dir.c_str()), PlatformFileKind::Missing);
}

TEST(Posix, MonotonicClockNeverGoesBack) {
    // Compares 1000 successive readings; equal values pass.
    int64_t previous = Platform_MonotonicMicroseconds();
    for (int i = 0; i < 1000; ++i) {
        int64_t now = Platform_MonotonicMicroseconds();
        EXPECT_GE(now, previous);
        previous = now;
    }
}
