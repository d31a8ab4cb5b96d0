#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/crash_handler.h"
#include "support/test_support.h"
#include "world/crash_dump.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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

    EXPECT_EXIT(CrashWith(folder, SIGFPE), ::testing::ExitedWithCode(kCrashExitBase + SIGFPE), "Minidump created");
    EXPECT_NE(ReadText(folder + kCrashDumpName).find("SIGFPE"), std::string::npos);
}

TEST(CrashDump, APathTooLongIsRefused) {
    std::string folder(kCrashPathSize, 'x');
    EXPECT_FALSE(UnhandledExceptionFilter_Install(folder.c_str()));
}

}  // namespace
