// Games made by quillpack that use the d3d_* built-ins: a perspective camera
// with the depth test (pixels of a screenshot), model files saved and loaded
// from the save folder and the program folder, and the answers of the model
// and transform-stack built-ins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/bmp_files.h"
#include "support/test_support.h"

namespace {

std::string Project(const std::string& create, const std::string& draw)
{
    return R"({"name": "d3dgame",
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"},
                  {"name": "square", "code": ")" +
           qmtest::JsonEscape("d3d_primitive_begin(pr_trianglefan);"
                "d3d_vertex_color(-argument0, -argument0, argument1, argument2, 1);"
                "d3d_vertex_color(argument0, -argument0, argument1, argument2, 1);"
                "d3d_vertex_color(argument0, argument0, argument1, argument2, 1);"
                "d3d_vertex_color(-argument0, argument0, argument1, argument2, 1);"
                "d3d_primitive_end();") +
           R"("}],
      "objects": [{"name": "obj", "events": [{"type": "create", "code": ")" + qmtest::JsonEscape(create) +
           R"("}, {"type": "draw", "code": ")" + qmtest::JsonEscape(draw) + R"("}]}],
      "rooms": [{"name": "rm", "width": 320, "height": 240, "instances": [{"object": "obj"}]}]})";
}

uint32_t Rgb(const qmtest::BmpImage& shot, int x, int y) { return shot.At(x, y) & 0xFFFFFFu; }

TEST(D3DGame, TheNearerSquareHidesTheFartherOneDrawnAfterIt)
{
    qmtest::TempDir data;
    qmtest::EnvironmentGuard env;
    env.Set("XDG_DATA_HOME", data.Path().c_str());
    const std::string draw =
        "d3d_set_projection_ext(0, 0, -100, 0, 0, 0, 0, 1, 0, 60, 320 / 240, 1, 1000);"
        "square(10, 0, c_red); square(40, 50, c_blue);"
        "d3d_set_hidden(false); square(5, 60, c_lime); d3d_set_hidden(true);"
        "screen_save('shot.bmp'); game_end();";
    const qmtest::RunResult run = qmtest::PackAndRun(Project("p(d3d_start()); p(d3d_start());", draw));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"1", "1"}));
    const qmtest::BmpImage shot = qmtest::ReadBmp(data.File("d3dgame/shot.bmp"));
    ASSERT_EQ(shot.width, 320) << run.output;
    // Pixels as 0xRRGGBB; vertices with their own colour have the red byte's low bit set.
    EXPECT_EQ(Rgb(shot, 160, 120), 0x01FF00u);   // without the depth test the last square shows
    EXPECT_EQ(Rgb(shot, 145, 120), 0xFF0000u);   // the near square
    EXPECT_EQ(Rgb(shot, 160, 90), 0x0100FFu);    // the far square around it
    EXPECT_EQ(Rgb(shot, 100, 120), Rgb(shot, 5, 5));   // the room's background beyond both
    EXPECT_NE(Rgb(shot, 5, 5), 0x0100FFu);
}

TEST(D3DGame, ModelFilesAndTheAnswersOfTheBuiltIns)
{
    qmtest::TempDir data;
    qmtest::TempDir game;
    qmtest::EnvironmentGuard env;
    env.Set("XDG_DATA_HOME", data.Path().c_str());
    const std::string create =
        "m = d3d_model_create(); p(m); p(d3d_model_create()); d3d_model_destroy(m + 1); p(d3d_model_create());"
        "p(d3d_model_save(m, 'empty.txt')); p(d3d_model_save(m, 'sub/dir/m.txt'));"
        "p(d3d_model_save('x', 'm')); p(d3d_model_save(m, 5)); p(d3d_model_save(99, 'nope.txt'));"
        "p(d3d_model_load(m, 'missing'));"
        "p(d3d_model_load(m, 'both.txt'));"      // the save folder's copy is the one read
        "p(d3d_model_load(m, 'program.txt'));"   // only in the program folder
        "p(d3d_model_load(m, 'damaged.txt'));"   // found, but not a model file
        "d3d_model_block(m, 0, 0, 0, 1, 1, 1, 1, 1); d3d_model_cylinder(m, 0, 0, 0, 1, 1, 1, 1, 1, true, 12);"
        "d3d_model_vertex_color(m, 1, 2, 3, c_orange, 0.5);"
        "p(d3d_model_save(m, 'three.txt'));"
        "p(d3d_transform_stack_empty()); p(d3d_transform_stack_push()); p(d3d_transform_stack_top());"
        "p(d3d_transform_stack_discard()); p(d3d_transform_stack_pop()); p(d3d_end());"
        "game_end();";
    const std::string project = Project(create, "");
    std::string gamePath;
    const qmtest::RunResult packed = qmtest::Pack(game, project, &gamePath);
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    qmtest::WriteFile(game.File("both.txt"), "101\n0\n");
    qmtest::WriteFile(game.File("program.txt"), "100\n1\n1\n");
    qmtest::WriteFile(game.File("damaged.txt"), "1OO\n");
    const std::string saves = data.File("d3dgame");
    std::system(("mkdir -p '" + saves + "'").c_str());
    qmtest::WriteFile(saves + "/both.txt", "100\n0\n");

    const qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", gamePath});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"0", "1", "1", "1", "1", "-1", "-1", "0", "0", "1",
                                                                     "1", "0", "1", "1", "1", "1", "1", "0", "1"}));
    EXPECT_NE(run.output.find("d3d_model_load - unable to find file missing\n"), std::string::npos) << run.output;
    std::string text = qmtest::ReadConfinedText(saves + "/empty.txt");
    EXPECT_EQ(text, "100\n0\n");
    EXPECT_EQ(qmtest::ReadConfinedText(saves + "/sub/dir/m.txt"), "100\n0\n");   // folders made as needed
    text = qmtest::ReadConfinedText(saves + "/three.txt");
    EXPECT_EQ(text.substr(0, 6), "100\n3\n") << text;
    // The colour's field keeps the colour (c_orange is 4235519).
    EXPECT_NE(text.find("3     1.0000     2.0000     3.0000 4235519.0000     0.5000"), std::string::npos) << text;
}

}  // namespace
