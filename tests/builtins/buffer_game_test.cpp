// buffer_* from a game's code: ids from 0, a wrong call reported and -1,
// the three that do nothing answering -1; the buffers freed at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Each call's result goes out as one debug line starting with "> ", so the expected lines below
// follow the calls in order.
TEST(BufferGame, CreateNumbersFromZeroAndTheRestAnswerMinusOne) {
    const std::string json = R"({"name": "g", "objects": [{"name": "obj_a", "events": [{"type": "create", "code":
        "a = buffer_create(16, 1, 4); b = buffer_create(0, 2, 1);
         show_debug_message(\"> \" + string(a) + \" \" + string(b));
         show_debug_message(\"> \" + string(buffer_create(8, 1)));
         show_debug_message(\"> \" + string(buffer_create(8, \"grow\", 1)));
         show_debug_message(\"> \" + string(buffer_write(a, 1, 5) + buffer_read(a, 1) + buffer_grab_surface(a, 0, 0)));
         game_end();"}]}], "rooms": [{"name": "r", "instances": [{"object": "obj_a"}]}]})";
    // The same game is packed and run twice, once with each setting of the precompile flag, and
    // both runs must give the same output.
    for (const char* precompile : {"false", "true"}) {
        std::string project = json;
        // Inserting at index 1, just after the opening brace, makes the flag the project's first
        // member; the trailing ", " separates it from "name".
        project.insert(1, std::string(R"("precompile": )") + precompile + ", ");
        qmtest::RunResult run = qmtest::PackAndRun(project);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // The first two buffers get ids 0 and 1. Two arguments give -1 for a wrong count, "grow"
        // gives -1 for a wrong type, and the last line is three -1 answers added up to -3.
        EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"0 1", "-1", "-1", "-3"})) << run.output;
        // The two wrong calls must also leave their messages in the output, not only the -1
        // answers.
        EXPECT_NE(run.output.find("Illegal argument count"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Illegal argument type"), std::string::npos) << run.output;
    }
}

}  // namespace
