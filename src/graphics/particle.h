#pragma once
// Particles: the type table (how particles look and behave over their life),
// the system table (live particles plus the emitters, attractors, destroyers,
// deflectors and changers that act on them) and the built-in effects.
//
// Types and systems are addressed by integer ids into two global tables
// whose slots are reused once freed; element ids index their system's list.
// Every operation checks its ids and quietly does nothing (or answers
// "none") for an id that names nothing: ids come from scripts.
// Start-up, the step, room drawing and shutdown use the declarations in
// graphics.h (ParticleSystem_UpdateAll, the depth queries, Particle_ClearAll,
// Particle_InitShapes, Particle_Free, Effect_Clear).
#include <cstdint>

#include "graphics/graphics.h"

// Built-in shapes (pt_shape_*) and emitter distributions (ps_distr_*).
constexpr int kParticleShapeCount = 14;
constexpr int kParticleShapeExplosion = 10;
constexpr int kDistributionLinear = 0;
constexpr int kDistributionGaussian = 1;
constexpr int kDistributionInvGaussian = 2;

// Region shapes of emitters, destroyers and changers (ps_shape_*).
constexpr int kRegionRectangle = 0;
constexpr int kRegionEllipse = 1;
constexpr int kRegionDiamond = 2;
constexpr int kRegionLine = 3;

// A system holds at most this many particles (live ones plus those made in
// the current update); requests beyond it are cut with a console line, so a
// script's count or a self-spawning type cannot exhaust memory.
constexpr int32_t kParticleSystemMaxParticles = 1000000;

struct ParticleType {
    uint8_t inUse;
    int32_t sprite;            // -1, or a sprite that does not exist: the shape is drawn
    uint8_t animate, stretch, randomImage;
    int32_t shape;
    float sizeMin, sizeMax, sizeIncr, sizeWiggle;
    float xscale, yscale;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;
    int32_t stepType, stepNumber;
    float speedMin, speedMax, speedIncr, speedWiggle;
    float dirMin, dirMax, dirIncr, dirWiggle;
    float gravityAmount, gravityDir;
    float angMin, angMax, angIncr, angWiggle;
    uint8_t angRelative;
    int32_t colourMode;        // 0 one, 1 two, 2 three colours, 3 RGB, 4 HSV ranges, 5 random mix
    int32_t colourPar[6];      // meaning by mode
    float alpha1, alpha2, alpha3;
    uint8_t additive;
};

struct Particle {
    uint8_t alive;             // 0 marks it for removal
    int32_t type;
    int32_t age, life;
    float x, y;                // relative to the system's position
    float xprevious, yprevious;
    float speed, direction, angle;
    int32_t colour;
    float alpha;
    float size;
    int32_t firstImage;
    int32_t wiggleSeed;        // 0..99999, fixes the phase of the wiggles
};

// ---- Types -------------------------------------------------------------------

int ParticleType_Create();
void ParticleType_Destroy(int id);
bool ParticleType_Exists(int id);
void ParticleType_Clear(int id);
// The record of a type in use, else null.
ParticleType* ParticleType_Get(int id);
void ParticleType_Shape(int id, int shape);
void ParticleType_Sprite(int id, int sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int id, float min, float max, float incr, float wiggle);
void ParticleType_Scale(int id, float xscale, float yscale);
void ParticleType_Life(int id, int min, int max);
void ParticleType_Step(int id, int number, int type);
void ParticleType_Death(int id, int number, int type);
void ParticleType_Speed(int id, float min, float max, float incr, float wiggle);
void ParticleType_Direction(int id, float min, float max, float incr, float wiggle);
void ParticleType_Orientation(int id, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_Gravity(int id, float amount, float direction);
void ParticleType_Color1(int id, int c1);
void ParticleType_Color2(int id, int c1, int c2);
void ParticleType_Color3(int id, int c1, int c2, int c3);
void ParticleType_ColorRGB(int id, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax);
void ParticleType_ColorHSV(int id, int hmin, int hmax, int smin, int smax, int vmin, int vmax);
void ParticleType_ColorMix(int id, int c1, int c2);
void ParticleType_Alpha1(int id, float a);
void ParticleType_Alpha2(int id, float a1, float a2);
void ParticleType_Alpha3(int id, float a1, float a2, float a3);
void ParticleType_Blend(int id, bool additive);
void ParticleType_FreeAll();

// A uniform, gaussian or inverse-gaussian draw in [min, max]; min when
// max - min <= 0.
float Particle_RandomRange(float min, float max, int distribution);
// Fills a particle from a type (nothing for a type that does not exist).
void Particle_Init(float x, float y, int type, Particle* p);
void Particle_ComputeColor(Particle* p);
void Particle_Draw(const Particle* p, float xoff, float yoff);
// Draws `count` particles from `first`, `step` (1 or -1) records apart, in
// that order.
void Particle_DrawList(const Particle* first, int32_t count, int32_t step, float xoff, float yoff);
// The triangle wave of the wiggles: -1..1 over `period`.
float Particle_Tri(int n, int period);
// The device texture of a built-in shape, or null.
DeviceTexture* Particle_ShapeTexture(int shape);
// The 64 x 64 pixels (0xAARRGGBB) of a built-in shape, made by our own code.
void Particle_MakeShapePixels(int shape, uint32_t* pixels);

// ---- Systems -----------------------------------------------------------------

int ParticleSystem_Create();
void ParticleSystem_Destroy(int id);
bool ParticleSystem_Exists(int id);
void ParticleSystem_Clear(int id);
void ParticleSystem_DrawOrder(int id, bool oldToNew);
void ParticleSystem_Depth(int id, float depth);
void ParticleSystem_Position(int id, float x, float y);
void ParticleSystem_AutomaticUpdate(int id, bool automatic);
void ParticleSystem_AutomaticDraw(int id, bool automatic);
void ParticleSystem_Update(int id);
void ParticleSystem_DrawIt(int id);
void ParticleSystem_UpdateLooks(int id);
void ParticleSystem_DestroyAll();

void Particle_Create(int system, float x, float y, int type, int number);
void Particle_CreateColor(int system, float x, float y, int type, int colour, int number);
void ParticleSystem_ClearParticles(int system);
int ParticleSystem_ParticleCount(int system);
// The live particles of a system in list order (tests, the debug window);
// null with *count 0 for a system that does not exist.
const Particle* ParticleSystem_Particles(int system, int* count);

int Emitter_Create(int system);
void Emitter_Destroy(int system, int id);
void Emitter_DestroyAll(int system);
bool Emitter_Exists(int system, int id);
void Emitter_Clear(int system, int id);
void Emitter_Region(int system, int id, float xmin, float xmax, float ymin, float ymax, int shape, int distribution);
void Emitter_Burst(int system, int id, int type, int number);
void Emitter_Stream(int system, int id, int type, int number);

int Attractor_Create(int system);
void Attractor_Destroy(int system, int id);
void Attractor_DestroyAll(int system);
bool Attractor_Exists(int system, int id);
void Attractor_Clear(int system, int id);
void Attractor_Position(int system, int id, float x, float y);
void Attractor_Force(int system, int id, float force, float distance, int kind, bool additive);

int Destroyer_Create(int system);
void Destroyer_Destroy(int system, int id);
void Destroyer_DestroyAll(int system);
bool Destroyer_Exists(int system, int id);
void Destroyer_Clear(int system, int id);
void Destroyer_Region(int system, int id, float xmin, float xmax, float ymin, float ymax, int shape);

int Deflector_Create(int system);
void Deflector_Destroy(int system, int id);
void Deflector_DestroyAll(int system);
bool Deflector_Exists(int system, int id);
void Deflector_Clear(int system, int id);
void Deflector_Region(int system, int id, float xmin, float xmax, float ymin, float ymax);
void Deflector_Kind(int system, int id, int kind);
void Deflector_Friction(int system, int id, float friction);

int Changer_Create(int system);
void Changer_Destroy(int system, int id);
void Changer_DestroyAll(int system);
bool Changer_Exists(int system, int id);
void Changer_Clear(int system, int id);
void Changer_Region(int system, int id, float xmin, float xmax, float ymin, float ymax, int shape);
void Changer_Types(int system, int id, int type1, int type2);
void Changer_Kind(int system, int id, int kind);

// ---- Effects -----------------------------------------------------------------

// Effect kinds (ef_*); sizes 0 small, 2 large, anything else medium.
constexpr int kEffectKindCount = 12;

void Effect_Create(bool below, int kind, float x, float y, int size, int colour);
float Effect_TimeFactor();
// The two effect systems' ids (-1 until the first effect).
int Effect_BelowSystem();
int Effect_AboveSystem();
