// Walks over chosen instances whose visits may deactivate the instances
// still to come: a with-statement's body, and the command layer's walk over
// a selection (position_destroy runs destroy events while it walks).  An
// instance deactivated before its turn is passed over, as one destroyed
// before its turn is; one activated again before its turn still gets it.
#include <gtest/gtest.h>
#include <png.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Lines = std::vector<std::string>;

// `count` instances of obj_a (ids 100001 on), then obj_main, whose create
// event runs `code` and ends the game.
std::string WithGame(int count, const std::string& code) {
    std::string instances;
    for (int i = 0; i < count; ++i) instances += R"({"object": "obj_a"}, )";
    return R"({"name": "g", "objects": [{"name": "obj_a"},
      {"name": "obj_main", "events": [{"type": "create", "code": ")" +
           code + R"( game_end();"}]}],
      "rooms": [{"name": "r0", "instances": [)" +
           instances + R"({"object": "obj_main"}]}]})";
}

// The body of a with-statement that prints self's id.
std::string PrintingWith(const std::string& target, const std::string& more) {
    return "with (" + target + ") { show_debug_message(\\\"> with \\\" + string(id)); " + more + " }";
}

struct WithCase {
    const char* name;
    std::string game;
    Lines expected;
};

const WithCase kWithCases[] = {
    // Three or more run from the last back to the first.
    {"three_of_an_object", WithGame(3, PrintingWith("obj_a", "if (id == 100003) instance_deactivate_object(100002);")),
     {"with 100003", "with 100001"}},
    {"two_of_an_object", WithGame(2, PrintingWith("obj_a", "if (id == 100001) instance_deactivate_object(100002);")),
     {"with 100001"}},
    {"all_of_the_room", WithGame(3, PrintingWith("all", "if (id == 100004) instance_deactivate_object(obj_a);")),
     {"with 100004"}},
    {"deactivating_all_but_self", WithGame(3, PrintingWith("obj_a", "instance_deactivate_all(true);")),
     {"with 100003"}},
    {"activated_again_before_its_turn",
     WithGame(3, PrintingWith("obj_a", "if (id == 100003) { instance_deactivate_object(100002); "
                                       "instance_activate_object(100002); }")),
     {"with 100003", "with 100002", "with 100001"}},
    {"an_instance_deactivated_before",
     WithGame(1, "instance_deactivate_object(100001); " + PrintingWith("100001", "") +
                     " show_debug_message(\\\"> after\\\");"),
     {"after"}},
};

void PrintTo(const WithCase& c, std::ostream* out) { *out << c.name; }

class WithDeactivatedGame : public testing::TestWithParam<WithCase> {};

TEST_P(WithDeactivatedGame, PassesOverTheInstancesDeactivatedBeforeTheirTurn) {
    qmtest::RunResult run = qmtest::PackAndRun(GetParam().game);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), GetParam().expected) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Games, WithDeactivatedGame, testing::ValuesIn(kWithCases),
                         [](const auto& info) { return std::string(info.param.name); });

void WriteBoxPng(const std::string& path) {
    constexpr int kSide = 16;
    std::vector<uint8_t> pixels(kSide * kSide * 4, 255);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

TEST(WithDeactivatedCommand, PositionDestroyPassesOverAnInstanceDeactivatedByAnEarlierDestroyEvent) {
    // Three boxes over the point; the first one's destroy event deactivates the second.
    qmtest::TempDir dir;
    WriteBoxPng(dir.File("box.png"));
    std::string game;
    qmtest::RunResult packed = qmtest::Pack(dir, R"({"name": "g",
      "sprites": [{"name": "spr_box", "frames": ["box.png"], "origin": [0, 0]}],
      "objects": [
        {"name": "obj_t", "sprite": "spr_box", "events": [{"type": "destroy", "code":
          "show_debug_message(\"> destroy \" + string(id)); if (id == 100001) instance_deactivate_object(100002);"}]},
        {"name": "obj_main", "events": [{"type": "create", "code":
          "position_destroy(5, 5); game_end();"}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_t"}, {"object": "obj_t"}, {"object": "obj_t"},
                                             {"object": "obj_main", "x": 100}]}]})",
                                            &game);
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), (Lines{"destroy 100001", "destroy 100003"})) << run.output;
}

}  // namespace
