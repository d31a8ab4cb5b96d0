// Particle types, systems and their elements, and the effects, without a
// device: counts and positions step by step on fixed seeds, the colour and
// alpha over life, the id checks and the limits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/random.h"
#include "graphics/particle.h"
#include "world/main_loop.h"
#include "world/room.h"

namespace {

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Random_GetState();
        Random_SetSeed(1234);
        Particle_ClearAll();
    }
    void TearDown() override
    {
        Particle_ClearAll();
        Random_SetState(saved_);
    }

    // A type with a fixed life that moves `speed` pixels a step to the right.
    static int Mover(int life, float speed = 0.0f)
    {
        const int t = ParticleType_Create();
        ParticleType_Life(t, life, life);
        ParticleType_Speed(t, speed, speed, 0, 0);
        return t;
    }
    static std::vector<Particle> Live(int system)
    {
        int count = 0;
        const Particle* p = ParticleSystem_Particles(system, &count);
        return std::vector<Particle>(p, p + count);
    }
    // Counts after each of `steps` updates.
    static std::vector<int> Counts(int system, int steps)
    {
        std::vector<int> out;
        for (int i = 0; i < steps; ++i) {
            ParticleSystem_Update(system);
            out.push_back(ParticleSystem_ParticleCount(system));
        }
        return out;
    }

    RandomState saved_{};
};

TEST_F(ParticleTest, BurstsAndStreamsLiveTheirLife)
{
    const int s = ParticleSystem_Create();
    const int t = Mover(3);
    const int burst = Emitter_Create(s);
    Emitter_Burst(s, burst, t, 10);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 10);
    EXPECT_EQ(Counts(s, 3), (std::vector<int>{10, 10, 0}));

    const int s2 = ParticleSystem_Create();
    const int stream = Emitter_Create(s2);
    Emitter_Stream(s2, stream, t, 5);
    EXPECT_EQ(Counts(s2, 4), (std::vector<int>{5, 10, 15, 15}));
    Emitter_Stream(s2, stream, t, 0);
    EXPECT_EQ(Counts(s2, 3), (std::vector<int>{10, 5, 0}));

    // A negative number: one particle with a chance of 1 in -n.
    const int s3 = ParticleSystem_Create();
    const int e3 = Emitter_Create(s3);
    int made = 0;
    for (int i = 0; i < 400; ++i) {
        const int before = ParticleSystem_ParticleCount(s3);
        Emitter_Burst(s3, e3, t, -4);
        const int d = ParticleSystem_ParticleCount(s3) - before;
        ASSERT_TRUE(d == 0 || d == 1);
        made += d;
    }
    EXPECT_GT(made, 60);
    EXPECT_LT(made, 140);
}

TEST_F(ParticleTest, IdsNamingNothingAreRefused)
{
    EXPECT_EQ(Emitter_Create(999), -1);
    EXPECT_EQ(Emitter_Create(-1), -1);
    const int s = ParticleSystem_Create();
    const int t = Mover(10);
    Particle_Create(s, 0, 0, t, 3);
    ParticleSystem_Destroy(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
    EXPECT_FALSE(ParticleSystem_Exists(s));
    // The slot comes back cleared.
    EXPECT_EQ(ParticleSystem_Create(), s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);

    // Every element operation checks the system and the element.
    for (int bad : {-1, 1, 1000000, INT32_MIN}) {
        EXPECT_FALSE(Emitter_Exists(s, bad));
        Emitter_Region(s, bad, 0, 1, 0, 1, 0, 0);
        Emitter_Burst(s, bad, t, 5);
        Emitter_Stream(bad, 0, t, 5);
        Attractor_Force(s, bad, 1, 1, 0, true);
        Destroyer_Region(bad, bad, 0, 1, 0, 1, 0);
        Deflector_Kind(s, bad, 1);
        Changer_Types(s, bad, t, t);
        ParticleType_Size(bad, 1, 1, 1, 1);
        Particle_Create(bad, 0, 0, t, 1);
        Particle_Create(s, 0, 0, bad, 1);
        ParticleSystem_Update(bad);
    }
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
    const int e = Emitter_Create(s);
    EXPECT_EQ(e, 0);
    EXPECT_TRUE(Emitter_Exists(s, e));
    Emitter_Destroy(s, e);
    EXPECT_FALSE(Emitter_Exists(s, e));
    EXPECT_EQ(Emitter_Create(s), e);   // the slot is reused
    EXPECT_EQ(Changer_Create(s), 0);   // each kind has its own list
    Changer_DestroyAll(s);
    EXPECT_FALSE(Changer_Exists(s, 0));
}

TEST_F(ParticleTest, TypesComeBackWithTheirDefaults)
{
    const int t = ParticleType_Create();
    ParticleType_Life(t, 5, 5);
    ParticleType_Destroy(t);
    EXPECT_FALSE(ParticleType_Exists(t));
    EXPECT_EQ(ParticleType_Create(), t);
    const ParticleType* type = ParticleType_Get(t);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->lifeMin, 100);
    EXPECT_EQ(type->sprite, -1);
    EXPECT_EQ(type->colourPar[2], 0xFFFFFF);
    EXPECT_EQ(type->gravityDir, 270.0f);

    // A size range whose maximum is below its minimum gives the minimum.
    ParticleType_Size(t, 0.4f, 0.3f, 0, 0);
    const int s = ParticleSystem_Create();
    Particle_Create(s, 0, 0, t, 20);
    for (const Particle& p : Live(s)) EXPECT_EQ(p.size, 0.4f);
}

TEST_F(ParticleTest, AlphaAndColourFollowTheLife)
{
    const int t = Mover(10);
    ParticleType_Alpha2(t, 1, 0);
    const ParticleType* type = ParticleType_Get(t);
    EXPECT_EQ(type->alpha2, 0.5f);
    const int s = ParticleSystem_Create();
    Particle_Create(s, 0, 0, t, 1);
    std::vector<float> alphas;
    for (int i = 0; i < 6; ++i) {
        ParticleSystem_Update(s);
        alphas.push_back(Live(s)[0].alpha);
    }
    EXPECT_NEAR(alphas[0], 0.9f, 1e-6);   // age 1
    EXPECT_NEAR(alphas[5], 0.4f, 1e-6);   // age 6

    // Three colours over a life of 6: c2 at age 3, c3 at age 6.
    const int t3b = Mover(6);
    ParticleType_Color3(t3b, 0x0000FF, 0x00FF00, 0xFF0000);
    Particle p{};
    Particle_Init(0, 0, t3b, &p);
    EXPECT_EQ(p.colour, 0x0000FF);
    p.age = 3;
    Particle_ComputeColor(&p);
    EXPECT_EQ(p.colour, 0x00FF00);
    p.age = 6;
    Particle_ComputeColor(&p);
    EXPECT_EQ(p.colour, 0xFF0000);

    // RGB ranges give bytes inside the ranges; a fixed range gives it exactly.
    ParticleType_ColorRGB(t3b, 10, 10, 20, 30, 200, 200);
    for (int i = 0; i < 20; ++i) {
        Particle q{};
        Particle_Init(0, 0, t3b, &q);
        EXPECT_EQ(q.colour & 255, 10);
        EXPECT_GE((q.colour >> 8) & 255, 20);
        EXPECT_LE((q.colour >> 8) & 255, 30);
        EXPECT_EQ(q.colour >> 16, 200);
    }
}

TEST_F(ParticleTest, MotionGravityAndAttractorsMoveParticles)
{
    const int s = ParticleSystem_Create();
    const int t = Mover(100, 2.0f);
    ParticleType_Direction(t, 90, 90, 0, 0);   // up
    Particle_Create(s, 10, 10, t, 1);
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    Particle p = Live(s)[0];
    EXPECT_NEAR(p.x, 10.0f, 1e-4);
    EXPECT_NEAR(p.y, 6.0f, 1e-4);
    EXPECT_NEAR(p.yprevious, 8.0f, 1e-4);

    // Gravity downwards turns a resting particle into a falling one.
    const int g = Mover(100);
    ParticleType_Gravity(g, 1.0f, 270);
    ParticleSystem_ClearParticles(s);
    Particle_Create(s, 0, 0, g, 1);
    for (int i = 0; i < 3; ++i) ParticleSystem_Update(s);
    p = Live(s)[0];
    EXPECT_NEAR(p.speed, 3.0f, 1e-4);
    EXPECT_NEAR(p.direction, 270.0f, 1e-3);
    EXPECT_NEAR(p.y, 6.0f, 1e-4);   // 1 + 2 + 3
    EXPECT_NEAR(p.x, 0.0f, 1e-4);

    // A constant attractor that is not additive pulls by its force each step
    // without changing the particle's own motion.
    const int s2 = ParticleSystem_Create();
    const int rest = Mover(100);
    const int a = Attractor_Create(s2);
    Attractor_Position(s2, a, 100, 0);
    Attractor_Force(s2, a, 2.0f, 50.0f, 0, false);
    Particle_Create(s2, 60, 0, rest, 1);   // 40 away: inside
    Particle_Create(s2, 0, 0, rest, 1);    // 100 away: outside
    ParticleSystem_Update(s2);
    std::vector<Particle> live = Live(s2);
    EXPECT_NEAR(live[0].x, 62.0f, 1e-4);
    EXPECT_EQ(live[0].speed, 0.0f);
    EXPECT_NEAR(live[1].x, 0.0f, 1e-4);
    // Linear and additive: the force falls with the distance and becomes speed.
    Attractor_Force(s2, a, 2.0f, 50.0f, 1, true);
    ParticleSystem_ClearParticles(s2);
    Particle_Create(s2, 75, 0, rest, 1);   // 25 away: half the force
    ParticleSystem_Update(s2);
    p = Live(s2)[0];
    EXPECT_NEAR(p.speed, 1.0f, 1e-4);
    EXPECT_NEAR(p.direction, 0.0f, 1e-4);
    EXPECT_NEAR(p.x, 76.0f, 1e-4);
}

TEST_F(ParticleTest, DestroyersKeepTheCornersOfTheirEllipse)
{
    const int s = ParticleSystem_Create();
    const int t = Mover(100);
    const int d = Destroyer_Create(s);
    Destroyer_Region(s, d, 0, 100, 0, 100, kRegionEllipse);
    struct { float x, y; bool kept; } cases[] = {
        {50, 50, false}, {100, 50, false}, {95, 95, true}, {2, 2, true}, {150, 50, true},
    };
    for (const auto& c : cases) Particle_Create(s, c.x, c.y, t, 1);
    ParticleSystem_Update(s);
    std::vector<Particle> live = Live(s);
    ASSERT_EQ(live.size(), 3u);
    EXPECT_EQ(live[0].x, 95.0f);
    EXPECT_EQ(live[1].x, 2.0f);
    EXPECT_EQ(live[2].x, 150.0f);

    // A rectangle takes its edges; a line takes nothing.
    Destroyer_Region(s, d, 0, 100, 0, 100, kRegionRectangle);
    Particle_Create(s, 100, 100, t, 1);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 1);
    Destroyer_Region(s, d, 100, 200, 0, 100, kRegionLine);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 1);
}

TEST_F(ParticleTest, DeflectorsBounceAndChangersSwapTypes)
{
    const int s = ParticleSystem_Create();
    const int down = Mover(100, 4.0f);
    ParticleType_Direction(down, 270, 270, 0, 0);
    const int f = Deflector_Create(s);
    Deflector_Region(s, f, 0, 10, 10, 20);
    Deflector_Friction(s, f, 1.0f);
    Particle_Create(s, 5, 8, down, 1);
    ParticleSystem_Update(s);   // to y 12: inside, bounced back to 4
    Particle p = Live(s)[0];
    EXPECT_NEAR(p.y, 4.0f, 1e-4);
    EXPECT_NEAR(p.direction, 90.0f, 1e-4);
    EXPECT_NEAR(p.speed, 3.0f, 1e-4);
    // A region without width does nothing.
    Deflector_Region(s, f, 5, 5, 0, 100);
    ParticleSystem_Update(s);
    EXPECT_NEAR(Live(s)[0].y, 1.0f, 1e-4);

    // Kind 2 (motion): the new type's speed and direction, the old colour and age.
    const int s2 = ParticleSystem_Create();
    const int slow = Mover(100);
    ParticleType_Color1(slow, 0x123456);
    const int fast = Mover(50, 5.0f);
    ParticleType_Direction(fast, 180, 180, 0, 0);
    ParticleType_Color1(fast, 0x00FF00);
    const int c = Changer_Create(s2);
    Changer_Region(s2, c, 0, 10, 0, 10, kRegionRectangle);
    Changer_Types(s2, c, slow, fast);
    Changer_Kind(s2, c, 2);
    Particle_Create(s2, 5, 5, slow, 1);
    ParticleSystem_Update(s2);
    p = Live(s2)[0];
    EXPECT_EQ(p.type, fast);
    EXPECT_EQ(p.speed, 5.0f);
    EXPECT_EQ(p.direction, 180.0f);
    EXPECT_EQ(p.colour, 0x123456);
    EXPECT_EQ(p.age, 1);
    EXPECT_EQ(p.life, 100);
    // A changer to a type that does not exist leaves the particle alone.
    Changer_Types(s2, c, fast, 77);
    ParticleSystem_Update(s2);
    EXPECT_EQ(Live(s2)[0].type, fast);
}

TEST_F(ParticleTest, EmitterRegionsPlaceParticlesInsideTheirShape)
{
    const int s = ParticleSystem_Create();
    const int t = Mover(10);
    const int e = Emitter_Create(s);
    for (int shape : {kRegionEllipse, kRegionDiamond, kRegionLine, kRegionRectangle}) {
        for (int distribution : {kDistributionLinear, kDistributionGaussian, kDistributionInvGaussian}) {
            ParticleSystem_ClearParticles(s);
            Emitter_Region(s, e, 100, 200, 0, 50, shape, distribution);
            Emitter_Burst(s, e, t, 200);
            ASSERT_EQ(ParticleSystem_ParticleCount(s), 200);
            for (const Particle& p : Live(s)) {
                const float u = (p.x - 100) / 100, v = p.y / 50;
                ASSERT_GE(u, 0.0f);
                ASSERT_LE(u, 1.0f);
                ASSERT_GE(v, 0.0f);
                ASSERT_LE(v, 1.0f);
                if (shape == kRegionEllipse) {
                    EXPECT_LE((u - .5f) * (u - .5f) + (v - .5f) * (v - .5f), 0.2501f);
                } else if (shape == kRegionDiamond) {
                    EXPECT_LE(std::fabs(u - .5f) + std::fabs(v - .5f), 0.5001f);
                } else if (shape == kRegionLine) {
                    EXPECT_NEAR(u, v, 1e-4);
                }
            }
        }
    }
}

TEST_F(ParticleTest, SpawningIsAgedInThePassAndBounded)
{
    const int s = ParticleSystem_Create();
    const int child = Mover(1);   // dies at its first ageing
    const int parent = Mover(1);
    ParticleType_Death(parent, 3, child);
    Particle_Create(s, 7, 8, parent, 2);
    ParticleSystem_Update(s);
    // The six children made by the deaths were aged in the same pass.
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);

    // A type that spawns itself every step and at death would feed the pass
    // for ever; each update adds a bounded number.
    const int self = ParticleType_Create();
    ParticleType_Life(self, 1, 1);
    ParticleType_Death(self, 1, self);
    ParticleType_Step(self, 2, self);
    Particle_Create(s, 0, 0, self, 1);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 1);
    for (const Particle& p : Live(s)) EXPECT_EQ(p.age, 0);

    const int grow = ParticleType_Create();
    ParticleType_Step(grow, 1, grow);
    ParticleSystem_ClearParticles(s);
    Particle_Create(s, 0, 0, grow, 1);
    EXPECT_EQ(Counts(s, 3), (std::vector<int>{3, 9, 27}));
}

TEST_F(ParticleTest, CountsThatWouldExhaustMemoryAreCut)
{
    const int s = ParticleSystem_Create();
    const int t = Mover(10);
    Particle_Create(s, 0, 0, t, kParticleSystemMaxParticles - 5);
    Particle_Create(s, 0, 0, t, 2000000000);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), kParticleSystemMaxParticles);
    ParticleSystem_ClearParticles(s);
    const int e = Emitter_Create(s);
    Emitter_Burst(s, e, t, INT32_MAX);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), kParticleSystemMaxParticles);
    Emitter_Burst(s, e, t, INT32_MIN);   // a chance of 1 in 2^31
    EXPECT_EQ(ParticleSystem_ParticleCount(s), kParticleSystemMaxParticles);
}

TEST_F(ParticleTest, DepthQueriesSeeAutomaticallyDrawnSystemsOnly)
{
    EXPECT_EQ(ParticleSystem_MaxDepth(), -1e9);
    const int a = ParticleSystem_Create(), b = ParticleSystem_Create(), c = ParticleSystem_Create();
    ParticleSystem_Depth(a, 10);
    ParticleSystem_Depth(b, -5);
    ParticleSystem_Depth(c, 50);
    ParticleSystem_AutomaticDraw(c, false);
    EXPECT_EQ(ParticleSystem_MaxDepth(), 10.0);
    EXPECT_EQ(ParticleSystem_NextDepthBelow(10), -5.0);
    EXPECT_EQ(ParticleSystem_NextDepthBelow(-5), -1e9);
    ParticleSystem_Destroy(a);
    EXPECT_EQ(ParticleSystem_MaxDepth(), -5.0);
}

TEST_F(ParticleTest, EffectsMakeTheirParticlesInTheirSystems)
{
    CRoom room;
    CRoom* saved = g_RunRoom;
    const int savedFps = g_Fps;
    g_RunRoom = &room;
    room.speed = 30;
    g_Fps = 30;

    Effect_Create(false, 0, 100, 100, 0, 0x0000FF);   // small explosion above
    const int above = Effect_AboveSystem(), below = Effect_BelowSystem();
    EXPECT_EQ(ParticleSystem_ParticleCount(above), 21);
    EXPECT_EQ(ParticleSystem_ParticleCount(below), 0);
    std::vector<Particle> live = Live(above);
    for (int i = 0; i < 20; ++i) {
        EXPECT_GE(live[i].life, 10);
        EXPECT_LE(live[i].life, 15);
        EXPECT_EQ(live[i].colour, 0x0000FF);
    }
    EXPECT_EQ(live[20].colour, 0);
    EXPECT_EQ(ParticleSystem_MaxDepth(), 100000.0);
    EXPECT_EQ(ParticleSystem_NextDepthBelow(100000.0), -100000.0);

    // Size 7 is medium; rain starts along the top, whatever the position.
    Effect_Create(true, 3, 0, 0, 7, 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(below), 150);
    Effect_Clear();
    Effect_Create(true, 10, 5000, 5000, 2, 0);
    live = Live(below);
    ASSERT_EQ(live.size(), 9u);
    for (const Particle& p : live) {
        EXPECT_GE(p.y, -30.0f);
        EXPECT_LT(p.y, -10.0f);
        EXPECT_LT(p.x, 1.2f * 640);
    }
    // A star of size small takes its minimum size.
    Effect_Create(true, 6, 0, 0, 0, 0);
    EXPECT_EQ(Live(below).back().size, 0.4f);
    Effect_Create(true, 12, 0, 0, 0, 0);   // unknown kind: nothing
    EXPECT_EQ(ParticleSystem_ParticleCount(below), 10);

    // The time factor: 1 up to 30; 30 / speed while frames keep up, else 30 / fps.
    struct { int speed, fps; float factor; } factors[] = {
        {30, 30, 1.0f}, {60, 60, 0.5f}, {60, 45, 30.0f / 45.0f}, {60, 55, 0.5f}, {60, 20, 1.0f},
    };
    for (const auto& f : factors) {
        room.speed = f.speed;
        g_Fps = f.fps;
        EXPECT_FLOAT_EQ(Effect_TimeFactor(), f.factor) << f.speed << " " << f.fps;
    }
    room.speed = 60;
    g_Fps = 60;
    Effect_Clear();
    Effect_Create(false, 0, 0, 0, 0, 0);
    live = Live(above);
    for (int i = 0; i < 20; ++i) {
        EXPECT_GE(live[i].life, 20);
        EXPECT_LE(live[i].life, 30);
        EXPECT_FLOAT_EQ(live[i].speed, 1.0f);
    }
    g_RunRoom = saved;
    g_Fps = savedFps;
}

}  // namespace
