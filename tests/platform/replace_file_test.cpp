// Whole-file replacement through temporary files: streams that replace
// their file when closed, the leftovers of killed runs, and a forced end
// that lets writes finish or leaves the old files whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/directory_scan.h"
#include "platform/replace_file.h"
#include "platform/termination.h"
#include "support/test_support.h"

namespace {

std::string Read(const std::string& path) {
    std::vector<uint8_t> bytes = qmtest::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The names in a folder and below it, relative to it, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The id of a process that has ended (and been waited for).
long EndedProcess() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<long>(child);
}

TEST(ReplaceStream, TheOldFileStaysUntilTheStreamIsClosed) {
    qmtest::TempDir dir;
    const std::string target = dir.File("save.txt");
    qmtest::WriteFile(target, "old");
    FILE* stream = Platform_ReplaceStreamOpen(target.c_str(), true);
    ASSERT_NE(stream, nullptr);
    fputs("new text", stream);
    fflush(stream);
    EXPECT_EQ(Read(target), "old");
    // The temporary file is no entry of the folder for the game.
    std::vector<DirectoryEntry> listed = Platform_ListDirectory(dir.Path().c_str());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "save.txt");
    EXPECT_EQ(Names(dir.Path()).size(), 2u);
    EXPECT_TRUE(Platform_ReplaceStreamClose(stream));
    EXPECT_EQ(Read(target), "new text");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"save.txt"});

    stream = Platform_ReplaceStreamOpen(target.c_str(), false);
    ASSERT_NE(stream, nullptr);
    fputs("dropped", stream);
    Platform_ReplaceStreamDiscard(stream);
    EXPECT_EQ(Read(target), "new text");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"save.txt"});
    EXPECT_EQ(Platform_ReplaceStreamOpen(dir.File("no/such/folder/f").c_str(), false), nullptr);
}

TEST(ReplaceFileLeftovers, OnlyThoseOfEndedRunsAreRemoved) {
    qmtest::TempDir dir;
    qmtest::TempDir outside;
    const std::string ended = std::to_string(EndedProcess());
    const std::string mine = std::to_string(getpid());
    std::filesystem::create_directories(dir.File("sub/deeper"));
    const std::vector<std::string> removed = {"a.txt.quillmark-" + ended + "-abc123",
                                              "sub/deeper/b.ini.quillmark-" + ended + "-XYZ789",
                                              "ZozaRuva.dmp.quillmark-" + ended + "-report"};
    const std::vector<std::string> kept = {"c.sav.quillmark-" + mine + "-abc123",  // this run is writing it
                                           "d.quillmark-" + ended + "-abc12",      // not six characters
                                           "e.quillmark-" + ended + "-abc12!",
                                           "f.quillmark--abc123",
                                           "plain.txt",
                                           "sub/g.txt"};
    for (const std::string& name : removed) qmtest::WriteFile(dir.File(name), "x");
    for (const std::string& name : kept) qmtest::WriteFile(dir.File(name), "x");
    // A link to another folder is not followed.
    qmtest::WriteFile(outside.File("h.quillmark-" + ended + "-abc123"), "x");
    ASSERT_EQ(symlink(outside.Path().c_str(), dir.File("link").c_str()), 0);
    Platform_ReplaceFileRemoveLeftovers(dir.Path().c_str());
    for (const std::string& name : removed) EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir.File(name))) << name;
    EXPECT_TRUE(std::filesystem::exists(outside.File("h.quillmark-" + ended + "-abc123")));
    Platform_ReplaceFileRemoveLeftovers(dir.File("missing").c_str());
    Platform_ReplaceFileRemoveLeftovers(nullptr);
}

// The forced end (the watchdog's, once the grace after SIGTERM has run out)
// runs in a child process; the test reads what it left.
constexpr int kForcedExitCode = 128 + 15;

// A large saved game still being written in the background is finished.
void StartLargeWriteThenForceTheEnd(const std::string& target, const std::vector<uint8_t>* bytes) {
    Platform_ReplaceFileStart(target.c_str(), bytes->data(), static_cast<int64_t>(bytes->size()));
    Termination_ForcedEnd(kForcedExitCode);
}

// A file the game was writing through a stream keeps its old contents.
void WriteAStreamThenForceTheEnd(const std::string& target) {
    FILE* stream = Platform_ReplaceStreamOpen(target.c_str(), false);
    if (stream == nullptr) _exit(1);
    fputs("half of the new", stream);
    fflush(stream);
    Termination_ForcedEnd(kForcedExitCode);
}

TEST(ForcedEnd, WritesInProgressFinishAndOpenStreamsLeaveTheOldFile) {
    // Forked, so that the child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    qmtest::TempDir dir;
    const std::string saved = dir.File("big.sav");
    qmtest::WriteFile(saved, "old save");
    std::vector<uint8_t> bytes(32u << 20);
    for (size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<uint8_t>(i >> 12);
    EXPECT_EXIT(StartLargeWriteThenForceTheEnd(saved, &bytes), ::testing::ExitedWithCode(kForcedExitCode), "");
    EXPECT_EQ(qmtest::ReadBytes(saved), bytes);

    const std::string text = dir.File("notes.txt");
    qmtest::WriteFile(text, "old notes");
    EXPECT_EXIT(WriteAStreamThenForceTheEnd(text), ::testing::ExitedWithCode(kForcedExitCode), "");
    EXPECT_EQ(Read(text), "old notes");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"big.sav", "notes.txt"}));
}

}  // namespace
