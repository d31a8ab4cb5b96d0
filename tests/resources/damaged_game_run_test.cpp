// The runtime given a damaged game file: it says why on the console, exits
// with a non-zero code and does not crash.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using qmtest::FindChunk;
using qmtest::SetU32;

// A small complete game whose one instance calls game_end() in its create event; each case damages
// the packed bytes before the runtime is started on them.
const char kGame[] = R"({"name": "damaged",
  "scripts": [{"name": "scr_a", "code": "return 1;"}],
  "objects": [{"name": "obj_a", "events": [{"type": "create", "code": "game_end();"}]}],
  "rooms": [{"name": "rm_a", "instances": [{"object": "obj_a"}]}]})";

struct RunDamage {
    const char* name;
    void (*apply)(std::vector<uint8_t>&);
    const char* message;
};

// Each case patches the packed file at one place: the length word at offset 4, a word in a chunk's
// data (8 bytes after the position FindChunk returns), or an appended chunk.
const RunDamage kRunDamages[] = {
    {"length_word", [](std::vector<uint8_t>& f) { SetU32(f, 4, 12345); }, "length word"},
    {"object_list_count", [](std::vector<uint8_t>& f) { SetU32(f, FindChunk(f, "OBJT") + 8, 0x10000000); },
     "does not fit"},
    {"header_string", [](std::vector<uint8_t>& f) { SetU32(f, FindChunk(f, "GEN8") + 12, 0xFFFFFFF0); },
     "not point at a string"},
    {"unknown_chunk",
     [](std::vector<uint8_t>& f) {
         // The appended chunk has an id, a size of 4 and four data bytes; the length word is then
         // fixed so that only the unknown id is wrong.
         f.insert(f.end(), {'N', 'O', 'P', 'E', 4, 0, 0, 0, 1, 2, 3, 4});
         SetU32(f, 4, static_cast<uint32_t>(f.size() - 8));
     },
     "chunk NOPE"},
};

class DamagedGameRunTest : public testing::TestWithParam<RunDamage> {};

TEST_P(DamagedGameRunTest, StopsWithItsMessage) {
    std::vector<uint8_t> file = qmtest::PackBytes(kGame);
    ASSERT_FALSE(file.empty());
    GetParam().apply(file);
    qmtest::TempDir dir;
    qmtest::WriteBytes(dir.File("game.win"), file);
    // The runtime runs as its own process, so a crash shows up in the exit code and output, not
    // inside the test.
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", dir.File("game.win")});
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_LT(run.exitCode, 128) << "ended by a signal:\n" << run.output;
    EXPECT_NE(run.output.find("The game data file is damaged: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Failed to load the game\n"), std::string::npos) << run.output;
}

// The case names become the test names.
INSTANTIATE_TEST_SUITE_P(Table, DamagedGameRunTest, testing::ValuesIn(kRunDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
