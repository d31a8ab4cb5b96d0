// The built-in effects: twelve ready-made particle effects in three sizes,
// made in two particle systems of their own (one below everything, one
// above) from 35 particle types made on the first effect.  Every recipe
// scales its speeds, size changes and lives by the time factor, so an effect
// lasts about the same real time at room speeds above 30.
#include <cmath>

#include "foundation/random.h"
#include "graphics/particle.h"
#include "graphics/particle_internal.h"
#include "world/game_flow.h"
#include "world/main_loop.h"
#include "world/room.h"

namespace {

// The below system gets a large positive depth and the above system its negative.
constexpr float kBelowDepth = 100000.0f;
constexpr float kAboveDepth = -100000.0f;
// Six explosion types (a main and a centre per size), three per size for the next nine kinds, and
// one each for rain and snow: 6 + 27 + 2 = 35.
constexpr int kEffectTypeCount = 35;
// At or below this speed (steps or frames per second) effects are not scaled.
constexpr int kBaseSpeed = 30;
// Past this ratio of room speed to measured frame rate the frame rate rules.
constexpr float kSlowFrameRatio = 1.2f;
// The colour of the explosion's single centre particle.
constexpr int kBlack = 0;

// The two systems are -1 until EnsureSystems makes them. They are made again whenever the system
// with that id no longer exists.
int s_below = -1;
int s_above = -1;
// These are valid only while s_typesMade is set. Effect_Reset clears the flag, so the next effect
// makes a fresh set.
int s_types[kEffectTypeCount];
bool s_typesMade = false;

// The first type of each kind in s_types.
enum : int {
    // Two types per size, so an explosion's main type is at 2 × the size index and its centre is
    // at the next slot.
    kExplosion = 0,   // small main, small centre, medium main, ...
    kRing = 6,
    kEllipse = 9,
    kFirework = 12,
    kSmoke = 15,
    kSmokeUp = 18,
    kStar = 21,
    kSpark = 24,
    kFlare = 27,
    kCloud = 30,
    kRain = 33,
    kSnow = 34,
};

// Lives are rounded to the nearest step: a life of 12 at factor 0.5 gives 24.
int R(float v) { return int(std::lrint(v)); }

// Picks the small, medium or large value.
template <typename T>
T By(int size, T small, T medium, T large)
{
    // Any size other than 0 or 2, negatives included, picks the medium value.
    return size == 0 ? small : size == 2 ? large : medium;
}

// Without a running room the default room size is used.
int RoomHeight() { return g_RunRoom != nullptr ? g_RunRoom->height : kRoomDefaultHeight; }
int RoomWidth() { return g_RunRoom != nullptr ? g_RunRoom->width : kRoomDefaultWidth; }

void EnsureSystems()
{
    // This checks existence rather than -1, so a system destroyed elsewhere is replaced on the
    // next effect. The types are not checked this way.
    if (!ParticleSystem_Exists(s_below)) {
        s_below = ParticleSystem_Create();
        ParticleSystem_Depth(s_below, kBelowDepth);
    }
    if (!ParticleSystem_Exists(s_above)) {
        s_above = ParticleSystem_Create();
        ParticleSystem_Depth(s_above, kAboveDepth);
    }
    if (!s_typesMade) {
        for (int& t : s_types) t = ParticleType_Create();
        s_typesMade = true;
    }
}

void AnyOrientation(int t) { ParticleType_Orientation(t, 0, 360, 0, 0, false); }

// Shared types are reconfigured on every call with the current size and factor. For example,
// medium at f = 0.5 uses types 2 and 3, main lives R(24)..R(34), and a main speed of 4 × 0.5 = 2.
void Explosion(int system, float x, float y, int size, int colour, float f)
{
    const int index = kExplosion + 2 * By(size, 0, 1, 2);
    const int main = s_types[index], centre = s_types[index + 1];
    ParticleType_Shape(main, kParticleShapeExplosion);
    const float grow = By(size, 0.05f, 0.1f, 0.2f), start = By(size, 0.1f, 0.3f, 0.4f);
    ParticleType_Size(main, start, start, grow * f, 0);
    AnyOrientation(main);
    ParticleType_Direction(main, 0, 360, 0, 0);
    const float speed = By(size, 2.0f, 4.0f, 7.0f), slow = By(size, -0.1f, -0.18f, -0.2f);
    ParticleType_Speed(main, speed * f, speed * f, slow * f, 0);
    ParticleType_Alpha2(main, 0.6f, 0);
    const float life = By(size, 10.0f, 12.0f, 15.0f);
    ParticleType_Life(main, R(life / f), R((life + 5) / f));

    ParticleType_Shape(centre, kParticleShapeExplosion);
    ParticleType_Size(centre, start, start, By(size, 0.1f, 0.2f, 0.4f) * f, 0);
    AnyOrientation(centre);
    ParticleType_Alpha2(centre, 0.8f, 0);
    ParticleType_Life(centre, R((life + 5) / f), R((life + 5) / f));

    // Twenty main particles in the given colour, plus one black centre.
    Particle_CreateColor(system, x, y, main, colour, 20);
    Particle_CreateColor(system, x, y, centre, kBlack, 1);
}

// The ring's lives, shared by the ellipse.
void RingLife(int t, int size, float f)
{
    const float low = By(size, 10.0f, 13.0f, 18.0f);
    ParticleType_Life(t, R(low / f), R((low + 2) / f));
}

void Ring(int system, float x, float y, int size, int colour, float f, bool ellipse)
{
    const int t = s_types[(ellipse ? kEllipse : kRing) + By(size, 0, 1, 2)];
    ParticleType_Shape(t, 6);
    ParticleType_Alpha2(t, 1, 0);
    // The ellipse grows faster than the ring and is squashed to half height by its scale.
    const float k = ellipse ? By(size, 0.2f, 0.35f, 0.6f) : By(size, 0.15f, 0.25f, 0.4f);
    ParticleType_Size(t, 0, 0, k * f, 0);
    if (ellipse) ParticleType_Scale(t, 1, 0.5f);
    RingLife(t, size, f);
    Particle_CreateColor(system, x, y, t, colour, 1);
}

void Firework(int system, float x, float y, int size, int colour, float f)
{
    // Only the middle type serves every size.
    const int t = s_types[kFirework + 1];
    ParticleType_Shape(t, 8);
    ParticleType_Size(t, 0.1f, 0.2f, 0, 0);
    // Speeds range from 0.5 up to 3, 6 or 8 by size, all scaled by f.
    ParticleType_Speed(t, 0.5f * f, By(size, 3.0f, 6.0f, 8.0f) * f, 0, 0);
    ParticleType_Direction(t, 0, 360, 0, 0);
    ParticleType_Alpha2(t, 1, 0.4f);
    const float low = By(size, 15.0f, 20.0f, 30.0f);
    ParticleType_Life(t, R(low / f), R((low + 10) / f));
    ParticleType_Gravity(t, By(size, 0.1f, 0.15f, 0.17f) * f, 270);
    // 75, 150 or 250 particles by size.
    Particle_CreateColor(system, x, y, t, colour, By(size, 75, 150, 250));
}

void Smoke(int system, float x, float y, int size, int colour, float f, bool rising)
{
    const int t = s_types[(rising ? kSmokeUp : kSmoke) + By(size, 0, 1, 2)];
    ParticleType_Shape(t, kParticleShapeExplosion);
    ParticleType_Size(t, By(size, 0.2f, 0.4f, 0.4f), By(size, 0.4f, 0.7f, 1.0f), -0.01f * f, 0);
    ParticleType_Alpha2(t, 0.4f, 0);
    const int life = R(By(size, 25.0f, 30.0f, 50.0f) / f);
    ParticleType_Life(t, life, life);
    if (rising) {
        const float low = By(size, 3.0f, 5.0f, 6.0f);
        ParticleType_Speed(t, low * f, (low + 1) * f, 0, 0);
        ParticleType_Direction(t, 90, 90, 0, 0);
    }
    // Puffs are scattered around the point by a random offset of Random_Int(2h) - h on each axis:
    // medium uses h = 15 and 11 puffs.
    const int h = By(size, 5, 15, 30);
    for (int i = By(size, 6, 11, 16); i > 0; --i) {
        const float py = y - float(h) + float(Random_Int(2 * h));
        const float px = x - float(h) + float(Random_Int(2 * h));
        Particle_CreateColor(system, px, py, t, colour, 1);
    }
}

// Star, spark and flare differ only in their shape.
void Flash(int system, float x, float y, int size, int colour, float f, int first, int shape)
{
    const int t = s_types[first + By(size, 0, 1, 2)];
    ParticleType_Shape(t, shape);
    const float start = By(size, 0.4f, 0.75f, 1.2f);
    // Only the star draws its size from a range; spark and flare start at a fixed size.
    ParticleType_Size(t, start, first == kStar ? By(size, 0.3f, 0.75f, 1.2f) : start,
                      By(size, -0.02f, -0.03f, -0.04f) * f, 0);
    AnyOrientation(t);
    const int life = R(By(size, 20.0f, 25.0f, 30.0f) / f);
    ParticleType_Life(t, life, life);
    Particle_CreateColor(system, x, y, t, colour, 1);
}

void Cloud(int system, float x, float y, int size, int colour, float f)
{
    const int t = s_types[kCloud + By(size, 0, 1, 2)];
    ParticleType_Shape(t, 11);
    const float s = By(size, 2.0f, 4.0f, 8.0f);
    ParticleType_Size(t, s, s, 0, 0);
    ParticleType_Scale(t, 1, 0.5f);
    ParticleType_Alpha3(t, 0, 0.3f, 0);
    const int life = R(100.0f / f);
    ParticleType_Life(t, life, life);
    Particle_CreateColor(system, x, y, t, colour, 1);
}

void Rain(int system, int size, int colour, float f)
{
    const int t = s_types[kRain];
    ParticleType_Shape(t, 3);
    ParticleType_Size(t, 0.2f, 0.3f, 0, 0);
    ParticleType_Orientation(t, 0, 0, 0, 0, true);
    ParticleType_Speed(t, 7 * f, 7 * f, 0, 0);
    ParticleType_Direction(t, 260, 260, 0, 0);
    ParticleType_Alpha1(t, 0.4f);
    // Life follows the room height so the drops cross the room: a 480-high room at f = 1 gives
    // R(96) steps.
    const int life = R(0.2f * float(RoomHeight()) / f);
    ParticleType_Life(t, life, life);
    for (int i = By(size, 2, 5, 9); i > 0; --i) {
        // Drops start above the top edge, at Random_Real(20) - 30, and spread over 1.2 room widths
        // so the slanted fall still covers the room.
        const float py = float(Random_Real(20.0)) - 30.0f;
        const float px = float(Random_Real(1.0) * 1.2 * RoomWidth());
        Particle_CreateColor(system, px, py, t, colour, 1);
    }
}

void Snow(int system, int size, int colour, float f)
{
    const int t = s_types[kSnow];
    ParticleType_Shape(t, 13);
    ParticleType_Size(t, 0.1f, 0.25f, 0, 0);
    ParticleType_Alpha1(t, 0.6f);
    AnyOrientation(t);
    ParticleType_Speed(t, 2.5f * f, 3 * f, 0, 0);
    ParticleType_Direction(t, 240, 300, 0, 20);
    const int life = R(0.5f * float(RoomHeight()) / f);
    ParticleType_Life(t, life, life);
    for (int i = By(size, 1, 3, 7); i > 0; --i) {
        const float py = float(Random_Real(20.0)) - 30.0f;
        // Snow is shifted 60 left of rain's spread.
        const float px = float(Random_Real(1.0) * 1.2 * RoomWidth()) - 60.0f;
        Particle_CreateColor(system, px, py, t, colour, 1);
    }
}

}  // namespace

// With room speed 60 and 60 fps the ratio is 1 < 1.2, giving 30/60 = 0.5. At 40 fps the ratio is
// 1.5, giving 30/40 = 0.75. A speed or fps of 30 or less gives 1.
float Effect_TimeFactor()
{
    const int s = g_RunRoom != nullptr ? Room_GetSpeed(g_RunRoom) : kBaseSpeed;
    const int p = g_Fps;
    if (s <= kBaseSpeed || p <= kBaseSpeed) return 1.0f;
    if (float(s) / float(p) < kSlowFrameRatio) return float(kBaseSpeed) / float(s);
    return float(kBaseSpeed) / float(p);
}

void Effect_Create(bool below, int kind, float x, float y, int size, int colour)
{
    EnsureSystems();
    const int system = below ? s_below : s_above;
    // Computed once, so every property and life in one effect uses the same factor.
    const float f = Effect_TimeFactor();
    switch (kind) {
    case 0: Explosion(system, x, y, size, colour, f); break;
    case 1: Ring(system, x, y, size, colour, f, false); break;
    case 2: Ring(system, x, y, size, colour, f, true); break;
    case 3: Firework(system, x, y, size, colour, f); break;
    case 4: Smoke(system, x, y, size, colour, f, false); break;
    case 5: Smoke(system, x, y, size, colour, f, true); break;
    case 6: Flash(system, x, y, size, colour, f, kStar, 4); break;
    case 7: Flash(system, x, y, size, colour, f, kSpark, 9); break;
    case 8: Flash(system, x, y, size, colour, f, kFlare, 8); break;
    case 9: Cloud(system, x, y, size, colour, f); break;
    case 10: Rain(system, size, colour, f); break;
    case 11: Snow(system, size, colour, f); break;
    default: break;  // an unknown kind makes nothing
    }
}

void Effect_Clear()
{
    // Before the first effect both ids are -1, which the particle calls ignore.
    ParticleSystem_ClearParticles(s_below);
    ParticleSystem_ClearParticles(s_above);
}

int Effect_BelowSystem() { return s_below; }
int Effect_AboveSystem() { return s_above; }

// Forgets the systems and types without destroying them, so the next effect creates new ones.
void Effect_Reset()
{
    s_below = s_above = -1;
    s_typesMade = false;
}
