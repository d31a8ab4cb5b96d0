/*
 * Checks the crash handler from a forked child: CrashWith installs the filter for a temporary
 * folder and raises a fatal signal, and the parent then reads the report the child left there.
 * Each crash must exit with kCrashExitBase plus the signal number and print its message on stderr.
 * A symbolic link planted at the report's name must be replaced rather than written through. A
 * folder name that is too long is refused when the handler is installed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crash_handler.h"
#include "support/test_support.h"
#include "world/crash_dump.h"

namespace {

// Returns the whole file as one string, or an empty one if the file cannot be read, so the find
// checks below fail instead of stopping the test.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folder must end in a slash, since the report's name is appended to it directly; this runs
// only inside EXPECT_EXIT, so only the child process dies.
void CrashWith(const std::string& folder, int signal) {
    UnhandledExceptionFilter_Install(folder.c_str());
    raise(signal);
}

TEST(CrashDump, AFatalSignalWritesAReadableReportAndExitsNonZero) {
    // Forked, so that the child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    qmtest::TempDir dir;
    std::string folder = dir.Path() + "/";
    EXPECT_EXIT(CrashWith(folder, SIGSEGV), ::testing::ExitedWithCode(kCrashExitBase + SIGSEGV),
                "Unhandled Exception");
    std::string report = ReadText(folder + kCrashDumpName);
    EXPECT_NE(report.find("Signal: 11 SIGSEGV"), std::string::npos) << report;
    EXPECT_NE(report.find("(main thread)"), std::string::npos);
    EXPECT_NE(report.find("Backtrace:"), std::string::npos);
    EXPECT_NE(report.find("Memory map:"), std::string::npos);

    // A second crash into the same folder writes the report again, so the file now names SIGFPE.
    EXPECT_EXIT(CrashWith(folder, SIGFPE), ::testing::ExitedWithCode(kCrashExitBase + SIGFPE), "Minidump created");
    EXPECT_NE(ReadText(folder + kCrashDumpName).find("SIGFPE"), std::string::npos);
}

// A link planted at the report's name is replaced by the report, never
// written through; no temporary file is left beside it.
TEST(CrashDump, ALinkAtTheReportsNameIsNotFollowed) {
    GTEST_FLAG_SET(death_test_style, "fast");
    qmtest::TempDir dir;
    qmtest::TempDir outside;
    std::string folder = dir.Path() + "/";
    const std::string victim = outside.File("victim.txt");
    qmtest::WriteFile(victim, "precious");
    ASSERT_EQ(symlink(victim.c_str(), (folder + kCrashDumpName).c_str()), 0);
    EXPECT_EXIT(CrashWith(folder, SIGSEGV), ::testing::ExitedWithCode(kCrashExitBase + SIGSEGV), "Minidump created");
    EXPECT_EQ(ReadText(victim), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(folder + kCrashDumpName));
    EXPECT_NE(ReadText(folder + kCrashDumpName).find("SIGSEGV"), std::string::npos);
    std::vector<std::string> names;
    // Only file names are gathered, so the equality below proves that the report is the single
    // entry and that no temporary file is left.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{kCrashDumpName});
}

TEST(CrashDump, APathTooLongIsRefused) {
    // A folder of kCrashPathSize characters is refused on its own, before any report name is added
    // to it.
    std::string folder(kCrashPathSize, 'x');
    EXPECT_FALSE(UnhandledExceptionFilter_Install(folder.c_str()));
}

}  // namespace
