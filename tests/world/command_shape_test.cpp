// Shape queries of the command layer (collision_rectangle, _ellipse,
// _circle, _line) against a precise sprite with a hole: with precision they
// follow the mask, without it the bounding box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_files.h"
#include "support/test_support.h"

namespace {

// A 16 x 16 ring: opaque except for the 8 x 8 hole in the middle.
std::vector<uint8_t> RingPng() {
    // Every pixel starts at the same non-zero value; the loop then zeroes x and y from 4 to 11,
    // leaving a transparent 8 x 8 hole.
    std::vector<uint32_t> pixels(16 * 16, 0xFF00FF00u);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) pixels[static_cast<size_t>(y * 16 + x)] = 0;
    return qmtest::EncodePng(pixels, 16, 16);
}

TEST(CommandShapeQueries, PreciseQueriesFollowTheMaskAndOthersTheBox) {
    qmtest::TempDir dir;
    qmtest::WriteBytes(dir.File("ring.png"), RingPng());
    // The ring's instance stands at (100, 100): the hole covers 104..111.
    const std::string code =
        "b = instance_find(obj_ring, 0); "
        "show_debug_message('> ' + string(collision_rectangle(105, 105, 110, 110, obj_ring, 1, 0) == b)); "
        "show_debug_message('> ' + string(collision_rectangle(105, 105, 110, 110, obj_ring, 0, 0) == b)); "
        "show_debug_message('> ' + string(collision_rectangle(101, 101, 110, 110, obj_ring, 1, 0) == b)); "
        "show_debug_message('> ' + string(collision_circle(108, 108, 2, obj_ring, 1, 0) == b)); "
        "show_debug_message('> ' + string(collision_circle(108, 108, 2, obj_ring, 0, 0) == b)); "
        "show_debug_message('> ' + string(collision_ellipse(104, 104, 111, 111, obj_ring, 1, 0) == b)); "
        "show_debug_message('> ' + string(collision_line(105, 108, 110, 108, obj_ring, 1, 0) == b)); "
        "show_debug_message('> ' + string(collision_line(90, 108, 110, 108, obj_ring, 1, 0) == b)); "
        "game_end();";
    // The GML is spliced into a JSON string, so it uses single quotes to keep the JSON quoting
    // intact.
    const std::string json = R"({"name": "shapes",
        "sprites": [{"name": "spr_ring", "frames": ["ring.png"], "precise": true}],
        "objects": [{"name": "obj_ring", "sprite": "spr_ring"},
                    {"name": "obj_main", "events": [{"type": "create", "code": ")" + code + R"("}]}],
        "rooms": [{"name": "r", "instances": [{"object": "obj_ring", "x": 100, "y": 100}, {"object": "obj_main"}]}]})";
    qmtest::WriteFile(dir.File("shapes.json"), json);
    const std::string game = dir.File("shapes.win");
    // The packer turns the JSON and PNG into a .win file, which the runtime then runs with -game.
    qmtest::RunResult packed = qmtest::Run({qmtest::QuillpackPath(), dir.File("shapes.json"), "-o", game});
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> expected = {"0", "1", "1", "0", "1", "0", "0", "1"};
    EXPECT_EQ(qmtest::GameLines(run.output), expected) << run.output;
}

}  // namespace
