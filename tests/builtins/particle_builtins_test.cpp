// The particle built-ins: called through the function table as the VM calls
// them (argument counts, rounding, flags, results for ids naming nothing),
// and a game made by quillpack that streams particles, draws them and
// destroys its system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "builtins/media_families.h"
#include "foundation/random.h"
#include "graphics/graphics.h"
#include "graphics/particle.h"
#include "script/function_table.h"
#include "support/bmp_files.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace {

// Enters the particle functions into the function table on the first call only; the function-local
// static keeps the count EnterBuiltins returned, so every later call, from any test, gets the same
// number without entering the names again.
int32_t EnterOnce()
{
    static const int32_t entered = qmtest::EnterBuiltins(InitParticleFunctions);
    return entered;
}

// Calls a built-in by name and keeps only its real result; entering first means it works whether
// or not a fixture has already run.
double Real(const char* name, std::initializer_list<qmtest::BuiltinArg> list = {})
{
    EnterOnce();
    return qmtest::CallBuiltinReal(name, list);
}

// Each test starts from empty particle tables and puts the random state back afterwards, so the
// random draws one test makes do not shift the numbers the next test sees.
class ParticleBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnterOnce();
        saved_ = Random_GetState();
        Particle_ClearAll();
    }
    void TearDown() override
    {
        Particle_ClearAll();
        Random_SetState(saved_);
    }
    RandomState saved_{};
};

TEST_F(ParticleBuiltins, EntersEveryNameWithItsArgumentCount)
{
    // The same 82 comes back however many tests called EnterOnce before, since the static caches
    // it; the rows below sample the names it entered.
    EXPECT_EQ(EnterOnce(), 82);
    struct { const char* name; int32_t count; } rows[] = {
        {"part_type_create", 0}, {"part_type_sprite", 5}, {"part_type_orientation", 6},
        {"part_type_color_rgb", 7}, {"part_type_color", 4}, {"part_type_alpha", 4},
        {"part_system_position", 3}, {"part_particles_create_color", 6}, {"part_emitter_region", 8},
        {"part_attractor_force", 6}, {"part_destroyer_region", 7}, {"part_deflector_region", 6},
        {"part_changer_types", 4}, {"effect_create_above", 5}, {"effect_clear", 0},
    };
    for (const auto& row : rows) {
        int32_t id = -1;
        // ASSERT stops the row before Function_ArgCount could be asked about an id of -1.
        ASSERT_TRUE(Function_Find(row.name, &id)) << row.name;
        EXPECT_EQ(Function_ArgCount(id), row.count) << row.name;
    }
}

TEST_F(ParticleBuiltins, ArgumentsAreRoundedAndFlagsStartAtAHalf)
{
    const int t = int(Real("part_type_create"));
    // Flags count as true from 0.5 up: animate 0.5 becomes 1, stretch 0.49 becomes 0, and the
    // sprite 3 and the random flag 1 pass through unchanged.
    Real("part_type_sprite", {t, 3, 0.5, 0.49, 1});
    const ParticleType* type = ParticleType_Get(t);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->sprite, 3);
    EXPECT_EQ(type->animate, 1);
    EXPECT_EQ(type->stretch, 0);
    EXPECT_EQ(type->randomImage, 1);
    Real("part_type_life", {t + 0.5, 2.5, 3.5});   // halves to even: type t, lives 2 and 4
    EXPECT_EQ(type->lifeMin, 2);
    EXPECT_EQ(type->lifeMax, 4);
    // Sizes are kept as floats, so 0.3 is compared with 0.3f and 0.125 with 0.125f.
    Real("part_type_size", {t, 0.3, 0.3, -0.01, 0.125});
    EXPECT_EQ(type->sizeMin, 0.3f);
    EXPECT_EQ(type->sizeWiggle, 0.125f);

    // part_type_color is part_type_color3.
    const int u = int(Real("part_type_create"));
    // Type t gets the three colours through part_type_color and type u through part_type_color3;
    // mode 2 and equal colourPar triples show the two names do the same.
    Real("part_type_color", {t, 255, 65280, 16711680});
    Real("part_type_color3", {u, 255, 65280, 16711680});
    const ParticleType* other = ParticleType_Get(u);
    EXPECT_EQ(type->colourMode, 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(type->colourPar[i], other->colourPar[i]);
    EXPECT_EQ(Real("part_type_exists", {u}), 1.0);
    Real("part_type_destroy", {u});
    EXPECT_EQ(Real("part_type_exists", {u}), 0.0);
}

TEST_F(ParticleBuiltins, IdsNamingNothingGiveTheirFixedResults)
{
    // Creating an emitter in a system id that names nothing, whether too high or negative, answers
    // -1 instead of an emitter id.
    EXPECT_EQ(Real("part_emitter_create", {999}), -1.0);
    EXPECT_EQ(Real("part_attractor_create", {-1}), -1.0);
    const double s = Real("part_system_create");
    const double t = Real("part_type_create");
    // Four particles of type t at (10, 10); once the system is destroyed, its count, its existence
    // and its emitter 0 all read 0.
    Real("part_particles_create", {s, 10, 10, t, 4});
    EXPECT_EQ(Real("part_particles_count", {s}), 4.0);
    Real("part_system_destroy", {s});
    EXPECT_EQ(Real("part_particles_count", {s}), 0.0);
    EXPECT_EQ(Real("part_system_exists", {s}), 0.0);
    EXPECT_EQ(Real("part_emitter_exists", {s, 0}), 0.0);
    // Nothing happens for ids out of every table, huge or negative.
    for (double bad : {-1.0, 1e12, 2147483648.0, -5e9}) {
        // -1 and -5e9 lie below every table, and 1e12 and 2147483648, one past the largest int32,
        // lie above it; each call must return without touching any table.
        Real("part_emitter_burst", {bad, bad, t, 5});
        Real("part_type_speed", {bad, 1, 2, 0, 0});
        Real("part_changer_kind", {bad, 0, 1});
        Real("part_system_drawit", {bad});
        EXPECT_EQ(Real("part_particles_count", {bad}), 0.0);
    }
}

TEST_F(ParticleBuiltins, EffectsGoToTheirOwnSystems)
{
    // Effect kind 0 at (50, 50), size 0, colour 255, lands in the above-effects system as 21
    // particles.
    Real("effect_create_above", {0, 50, 50, 0, 255});
    EXPECT_EQ(Real("part_particles_count", {Effect_AboveSystem()}), 21.0);
    // effect_clear empties the particles but keeps the system, so its id still names a system
    // afterwards.
    Real("effect_clear");
    EXPECT_EQ(Real("part_particles_count", {Effect_AboveSystem()}), 0.0);
    EXPECT_EQ(Real("part_system_exists", {Effect_AboveSystem()}), 1.0);
}

// ---- A whole game ---------------------------------------------------------------

// The screenshot's pixels (0xAARRGGBB, rows from the top); screen_save
// writes 24-bit BMP files.
std::vector<uint32_t> ReadPixels(const std::string& path, int* width, int* height)
{
    // Width and height go back through the pointers; the pixels come back by value.
    const qmtest::BmpImage image = qmtest::ReadBmp(path);
    *width = image.width;
    *height = image.height;
    return image.pixels;
}

TEST(ParticleGame, StreamsCountAndDrawInARunningGame)
{
    // A stream of 5 a step with life 3, in a system deeper than the instance
    // that saves the screen from its draw event.
    const std::string create =
        "sys = part_system_create(); part_system_depth(sys, 10);"
        "t = part_type_create(); part_type_shape(t, pt_shape_square); part_type_size(t, 0.25, 0.25, 0, 0);"
        "part_type_color1(t, c_red); part_type_life(t, 3, 3);"
        "em = part_emitter_create(sys);"
        "part_emitter_region(sys, em, 100, 100, 60, 60, ps_shape_rectangle, ps_distr_linear);"
        "part_emitter_stream(sys, em, t, 5);"
        "show_debug_message('> ' + string(part_emitter_create(999))); n = 0;";
    const std::string step = "n += 1; show_debug_message('> ' + string(part_particles_count(sys)));";
    const std::string draw =
        "if (n == 5) { screen_save('shot.bmp'); part_system_destroy(sys);"
        "show_debug_message('> ' + string(part_particles_count(sys))); game_end(); }";
    const std::string json = R"({"name": "partgame", "objects": [{"name": "obj_main", "events": [)"
                             R"({"type": "create", "code": ")" + create + R"("},)"
                             R"({"type": "step", "code": ")" + step + R"("},)"
                             R"({"type": "draw", "code": ")" + draw + R"("}]}],)"
                             R"("rooms": [{"name": "r", "width": 200, "height": 120, "colour": 0,)"
                             R"("instances": [{"object": "obj_main"}]}]})";
    qmtest::TempDir data;
    qmtest::EnvironmentGuard env;
    // Points the save folder into the temp dir, so screen_save's shot.bmp lands under the game's
    // name at data/partgame/shot.bmp.
    env.Set("XDG_DATA_HOME", data.Path().c_str());
    const qmtest::RunResult run = qmtest::PackAndRun(json);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Traced: -1 from part_emitter_create(999) in create; 0 at the first step, before the stream
    // has emitted; then 5, 10 and 15 as a batch of 5 arrives each step; 15 again because a life of
    // 3 keeps only three batches alive; and 0 from the draw event after the system is destroyed.
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"-1", "0", "5", "10", "15", "15", "0"}))
        << run.output;

    int width = 0, height = 0;
    const std::vector<uint32_t> shot = ReadPixels(data.File("partgame/shot.bmp"), &width, &height);
    ASSERT_EQ(width, 200) << run.output;
    // Masks off the top byte: the BMP holds 24 bits, so only the colour is compared.
    auto at = [&](int x, int y) { return shot[size_t(y) * width + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(100, 60), 0xFF0000u);   // the 16 x 16 square around (100, 60)
    EXPECT_EQ(at(92, 52), 0xFF0000u);
    EXPECT_EQ(at(107, 67), 0xFF0000u);
    // Ten pixels left of the centre and ten below it fall outside the square spanning 92 to 107 on
    // both axes, so they show the room's colour 0.
    EXPECT_EQ(at(90, 60), 0x000000u);
    EXPECT_EQ(at(100, 70), 0x000000u);
}

}  // namespace
