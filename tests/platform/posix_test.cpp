#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "foundation/memory_manager.h"
#include "platform/posix_files.h"

namespace {

std::string Take(char* text) {
    std::string copy = text != nullptr ? text : "<null>";
    if (text != nullptr) MEM_FREE(text);
    return copy;
}

// Sets environment variables for one test and puts them back afterwards.
class EnvTest : public ::testing::Test {
protected:
    void Set(const char* name, const char* value) {
        if (m_saved.count(name) == 0) {
            const char* old = getenv(name);
            m_saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    void TearDown() override {
        for (auto& [name, value] : m_saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace

TEST_F(EnvTest, FoldersFromTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data"},
        {"relative/data", "/home/u", "/home/u/.local/share"},  // relative values are ignored
        {nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, "<null>"},
    };
    for (const Case& c : cases) {
        Set("XDG_DATA_HOME", c.xdg);
        Set("HOME", c.home);
        EXPECT_EQ(Take(Platform_UserDataDirectory()), c.expected) << (c.xdg ? c.xdg : "-");
    }
    Set("TMPDIR", "/var/tmp");
    EXPECT_STREQ(Platform_TempBase(), "/var/tmp");
    Set("TMPDIR", "tmp");
    EXPECT_STREQ(Platform_TempBase(), "/tmp");
    Set("TMPDIR", nullptr);
    EXPECT_STREQ(Platform_TempBase(), "/tmp");
}

TEST(Posix, OnlyRegularFilesOpen) {
    std::string dir = Take(Platform_MakeUniqueDirectory(Platform_TempBase(), "posix_test_"));
    ASSERT_NE(dir, "<null>");
    EXPECT_EQ(Platform_OpenRegularFile(dir.c_str(), "rb"), nullptr);
    EXPECT_EQ(Platform_OpenRegularFile("/dev/null", "rb"), nullptr);
    std::string file = dir + "/f";
    FILE* made = Platform_OpenRegularFile(file.c_str(), "wb");
    ASSERT_NE(made, nullptr);
    fclose(made);
    EXPECT_EQ(Platform_FileKind(file.c_str()), PlatformFileKind::Regular);
    EXPECT_EQ(Platform_FileKind("/dev/null"), PlatformFileKind::Device);
    EXPECT_EQ(Take(Platform_RealPath((dir + "/./f").c_str())), Take(Platform_RealPath(file.c_str())));
    EXPECT_EQ(Take(Platform_RealPath((dir + "/missing").c_str())), "<null>");
    EXPECT_TRUE(Platform_DeleteTree(dir.c_str()));
    EXPECT_EQ(Platform_FileKind(dir.c_str()), PlatformFileKind::Missing);
}

TEST(Posix, MonotonicClockNeverGoesBack) {
    int64_t previous = Platform_MonotonicMicroseconds();
    for (int i = 0; i < 1000; ++i) {
        int64_t now = Platform_MonotonicMicroseconds();
        EXPECT_GE(now, previous);
        previous = now;
    }
}
