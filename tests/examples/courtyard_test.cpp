// The 3-D example (examples/courtyard, packed into build/examples/courtyard.win):
// it builds its models, sends the crate through a model file, draws its
// scene and keeps running until it is asked to quit; its floor texture is
// packed to be repeated, and repeats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/bmp_files.h"
#include "support/test_support.h"

namespace {

std::string CourtyardPath()
{
    const char* tools = getenv("QM_TOOLS_DIR");
    std::filesystem::path base = tools != nullptr ? std::filesystem::path(tools).parent_path() : ".";
    return (base / "examples" / "courtyard.win").string();
}

TEST(Courtyard, DrawsItsSceneAndWritesTheCratesModelFile)
{
    qmtest::TempDir data;
    qmtest::EnvironmentGuard env;
    env.Set("XDG_DATA_HOME", data.Path().c_str());
    const qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", CourtyardPath()}, "courtyard drawn");
    EXPECT_EQ(run.exitCode, 128 + 15) << run.output;
    EXPECT_NE(run.output.find("courtyard drawn"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    // A cube: begin, 36 vertices, end.
    const std::string model = qmtest::ReadConfinedText(data.File("courtyard/crate.mdl"));
    EXPECT_EQ(model.substr(0, 7), "100\n38\n") << model;
}

int16_t EntryField(const std::vector<uint8_t>& file, uint32_t entry, int field)
{
    return static_cast<int16_t>(file[entry + 2 * field] | file[entry + 2 * field + 1] << 8);
}

uint32_t BigEndian(const std::vector<uint8_t>& file, uint32_t at)
{
    return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
}

// The floor's image lies alone on a texture page of its own size, so that
// the floor's repeated texture repeats the image and not the page.
TEST(Courtyard, TheFloorTextureHasAPageOfItsOwn)
{
    const std::vector<uint8_t> file = qmtest::ReadBytes(CourtyardPath());
    const size_t bgnd = qmtest::FindChunk(file, "BGND") + 8, tpag = qmtest::FindChunk(file, "TPAG") + 8;
    const size_t txtr = qmtest::FindChunk(file, "TXTR") + 8;
    ASSERT_GT(bgnd, 8u);
    uint32_t floorEntry = 0;
    for (uint32_t i = 0; i < qmtest::GetU32(file, bgnd); ++i) {
        const uint32_t record = qmtest::GetU32(file, bgnd + 4 + 4 * i);
        if (std::string(reinterpret_cast<const char*>(&file[qmtest::GetU32(file, record)])) == "bg_floor")
            floorEntry = qmtest::GetU32(file, record + 16);
    }
    ASSERT_NE(floorEntry, 0u) << "bg_floor";
    const int16_t page = EntryField(file, floorEntry, 10);
    for (uint32_t i = 0; i < qmtest::GetU32(file, tpag); ++i) {
        const uint32_t entry = qmtest::GetU32(file, tpag + 4 + 4 * i);
        if (entry != floorEntry) EXPECT_NE(EntryField(file, entry, 10), page) << "entry " << i;
    }
    EXPECT_EQ(EntryField(file, floorEntry, 0), 0);
    EXPECT_EQ(EntryField(file, floorEntry, 1), 0);
    const uint32_t png = qmtest::GetU32(file, qmtest::GetU32(file, txtr + 4 + 4 * uint32_t(page)) + 4);
    EXPECT_EQ(BigEndian(file, png + 16), uint32_t(EntryField(file, floorEntry, 2)));
    EXPECT_EQ(BigEndian(file, png + 20), uint32_t(EntryField(file, floorEntry, 3)));
}

// The courtyard's floor texture, marked as the example marks it, drawn on a
// floor with 2 x 2 repetitions beside the background itself: every pixel of
// the floor is the image's pixel at the same place in its repetition.
TEST(Courtyard, TheRepeatedFloorShowsItsImageInEveryRepetition)
{
    qmtest::TempDir dir;
    qmtest::EnvironmentGuard env;
    env.Set("XDG_DATA_HOME", dir.Path().c_str());
    const std::string art = qmtest::SourcePath("examples/courtyard/art/");
    const qmtest::RunResult run = qmtest::PackAndRun(R"({"name": "floor",
        "backgrounds": [{"name": "bg_crate", "file": ")" + art + R"(crate.png"},
                        {"name": "bg_floor", "file": ")" + art + R"(grass.png", "repeat_texture": true}],
        "objects": [{"name": "o", "events": [{"type": "draw", "code": ")" +
                                                     qmtest::JsonEscape(
                                                         "texture_set_interpolation(false); draw_set_color(c_white);"
                                                         "d3d_draw_floor(0, 0, 0, 128, 128, 0, "
                                                         "background_get_texture(bg_floor), 2, 2);"
                                                         "draw_background(bg_floor, 128, 0);"
                                                         "screen_save('shot.bmp'); game_end();") + R"("}]}],
        "rooms": [{"name": "r", "width": 192, "height": 128, "instances": [{"object": "o"}]}]})");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const qmtest::BmpImage shot = qmtest::ReadBmp(dir.File("floor/shot.bmp"));
    ASSERT_EQ(shot.width, 192) << run.output;
    int differing = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint32_t floor = shot.At(x, y), image = shot.At(128 + x % 64, y % 64);
            // A shape's colour is the drawing colour with its lowest bit
            // cleared: blue may read one less.
            const bool same = (floor & 0xFFFF00) == (image & 0xFFFF00) && (image & 0xFF) - (floor & 0xFF) <= 1;
            differing += same ? 0 : 1;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_NE(shot.At(128, 0), shot.At(140, 10)) << "the image is not one colour";
}

}  // namespace
