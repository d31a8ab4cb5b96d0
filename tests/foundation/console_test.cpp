/*
 * Console output is formatted and written to standard output, and the same text goes to the debug
 * sink when one is set. A null format adds nothing, and a long line reaches standard output whole
 * while the sink receives at most 4095 bytes of it.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/console.h"

namespace {
// Gathers all text passed to the sink; each test clears it before use.
std::string g_sunk;
void Sink(const char* text) { g_sunk += text; }
}  // namespace

TEST(Console, OutputGoesToStandardOutputAndTheDebugWindow) {
    g_sunk.clear();
    TConsole::SetDebugSink(&Sink);
    testing::internal::CaptureStdout();
    dbg_csol.Output("Create Window\n");
    dbg_csol.Output("%s %d\n", "step", 42);
    dbg_csol.Output(nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    // The sink is removed before the checks, so later output does not go on filling g_sunk.
    TConsole::SetDebugSink(nullptr);
    EXPECT_EQ(out, "Create Window\nstep 42\n");
    EXPECT_EQ(g_sunk, out);
    EXPECT_TRUE(dbg_csol.Query());
}

TEST(Console, LongLinesReachStandardOutputWhole) {
    g_sunk.clear();
    TConsole::SetDebugSink(&Sink);
    std::string line(5000, 'x');
    testing::internal::CaptureStdout();
    dbg_csol.Output("%s", line.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    TConsole::SetDebugSink(nullptr);
    EXPECT_EQ(out, line);
    // The debug window's copy is held to its 4096-byte buffer.
    EXPECT_EQ(g_sunk, line.substr(0, 4095));
}
