// Particle built-ins: part_type_*, part_system_*, part_particles_*, the five
// kinds of system elements (part_emitter_*, part_attractor_*,
// part_destroyer_*, part_deflector_*, part_changer_*) and effect_*.  Each
// converts its arguments and calls one particle operation; the operations
// check every id, so no handler reports an error.
#include "builtins/function_math.h"
#include "builtins/media_families.h"
#include "graphics/particle.h"

// Defines the full handler signature so each body below can use result, argc and args by name.
// self and other are left unnamed because no particle handler reads them.
#define PART_HANDLER(name)                                                                                     \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/,                  \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

namespace {

// Ids, kinds, shapes, numbers, lives and colours: rounded half to even.
int32_t I(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
// Sizes, speeds, angles, alphas, positions and the like: 32-bit floats.
float F(int32_t argc, const ScriptValue* args, int32_t i) { return float(MathArg_Real(argc, args, i)); }
// Flags: true from 0.5 on.
bool B(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i) >= 0.5; }
// Stores a real result; every create, exists and count handler answers through this.
void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }

// These three shorthands expand to calls that name argc and args, so they only compile inside a
// PART_HANDLER body. A_I(n) rounds argument n, A_F(n) narrows it to float, and A_B(n) tests it
// against 0.5.
#define A_I(n) I(argc, args, n)
#define A_F(n) F(argc, args, n)
#define A_B(n) B(argc, args, n)

// ---- Types --------------------------------------------------------------------

PART_HANDLER(F_TypeCreate) { SetReal(result, ParticleType_Create()); }
// Writes no result. Whatever happens to an unknown id is left to ParticleType_Destroy.
PART_HANDLER(F_TypeDestroy) { ParticleType_Destroy(A_I(0)); }
// The boolean becomes real 1 or 0, so scripts can compare it with true/false values.
PART_HANDLER(F_TypeExists) { SetReal(result, ParticleType_Exists(A_I(0)) ? 1 : 0); }
// Argument 0 is the type id; the operation receives nothing else.
PART_HANDLER(F_TypeClear) { ParticleType_Clear(A_I(0)); }
// The shape number is rounded like the id, so 2.5 becomes 2 and 3.5 becomes 4.
PART_HANDLER(F_TypeShape) { ParticleType_Shape(A_I(0), A_I(1)); }
// Arguments 2 to 4 are flags read with the 0.5 threshold, so 0.4 counts as false and 0.5 as true.
PART_HANDLER(F_TypeSprite) { ParticleType_Sprite(A_I(0), A_I(1), A_B(2), A_B(3), A_B(4)); }
// All four size values stay fractional as floats; only the type id is rounded.
PART_HANDLER(F_TypeSize) { ParticleType_Size(A_I(0), A_F(1), A_F(2), A_F(3), A_F(4)); }
PART_HANDLER(F_TypeScale) { ParticleType_Scale(A_I(0), A_F(1), A_F(2)); }
// Both life values are rounded to whole numbers before they reach the type.
PART_HANDLER(F_TypeLife) { ParticleType_Life(A_I(0), A_I(1), A_I(2)); }
// Arguments 1 and 2 are both rounded, the same way as the type id.
PART_HANDLER(F_TypeStep) { ParticleType_Step(A_I(0), A_I(1), A_I(2)); }
PART_HANDLER(F_TypeDeath) { ParticleType_Death(A_I(0), A_I(1), A_I(2)); }
// Argument 0 picks the type; arguments 1 to 4 pass through as floats.
PART_HANDLER(F_TypeSpeed) { ParticleType_Speed(A_I(0), A_F(1), A_F(2), A_F(3), A_F(4)); }
PART_HANDLER(F_TypeDirection) { ParticleType_Direction(A_I(0), A_F(1), A_F(2), A_F(3), A_F(4)); }
// This handler takes four float arguments and a final flag, six arguments in all.
PART_HANDLER(F_TypeOrientation) { ParticleType_Orientation(A_I(0), A_F(1), A_F(2), A_F(3), A_F(4), A_B(5)); }
PART_HANDLER(F_TypeGravity) { ParticleType_Gravity(A_I(0), A_F(1), A_F(2)); }
// All three arguments are rounded, including both colour values.
PART_HANDLER(F_TypeColorMix) { ParticleType_ColorMix(A_I(0), A_I(1), A_I(2)); }
// This handler takes the type id and six rounded components, seven arguments in all.
PART_HANDLER(F_TypeColorRGB) { ParticleType_ColorRGB(A_I(0), A_I(1), A_I(2), A_I(3), A_I(4), A_I(5), A_I(6)); }
PART_HANDLER(F_TypeColorHSV) { ParticleType_ColorHSV(A_I(0), A_I(1), A_I(2), A_I(3), A_I(4), A_I(5), A_I(6)); }
// One colour for the whole life; the table maps part_type_color3 and part_type_color both to
// F_TypeColor3.
PART_HANDLER(F_TypeColor1) { ParticleType_Color1(A_I(0), A_I(1)); }
PART_HANDLER(F_TypeColor2) { ParticleType_Color2(A_I(0), A_I(1), A_I(2)); }
PART_HANDLER(F_TypeColor3) { ParticleType_Color3(A_I(0), A_I(1), A_I(2), A_I(3)); }
// Alpha values stay as floats; rounding them would clamp everything to 0 or 1.
PART_HANDLER(F_TypeAlpha1) { ParticleType_Alpha1(A_I(0), A_F(1)); }
PART_HANDLER(F_TypeAlpha2) { ParticleType_Alpha2(A_I(0), A_F(1), A_F(2)); }
// The table also reaches this handler under the name part_type_alpha, with the same four
// arguments.
PART_HANDLER(F_TypeAlpha3) { ParticleType_Alpha3(A_I(0), A_F(1), A_F(2), A_F(3)); }
// The flag uses the 0.5 threshold, like every A_B argument.
PART_HANDLER(F_TypeBlend) { ParticleType_Blend(A_I(0), A_B(1)); }

// ---- Systems and particles ------------------------------------------------------

PART_HANDLER(F_SystemCreate) { SetReal(result, ParticleSystem_Create()); }
// Writes no result, the same as the type destroy handler.
PART_HANDLER(F_SystemDestroy) { ParticleSystem_Destroy(A_I(0)); }
PART_HANDLER(F_SystemExists) { SetReal(result, ParticleSystem_Exists(A_I(0)) ? 1 : 0); }
PART_HANDLER(F_SystemClear) { ParticleSystem_Clear(A_I(0)); }
// The draw order is a flag, not a number.
PART_HANDLER(F_SystemDrawOrder) { ParticleSystem_DrawOrder(A_I(0), A_B(1)); }
// The depth stays fractional because it is read as a float.
PART_HANDLER(F_SystemDepth) { ParticleSystem_Depth(A_I(0), A_F(1)); }
// x and y are floats, so sub-pixel positions survive the conversion.
PART_HANDLER(F_SystemPosition) { ParticleSystem_Position(A_I(0), A_F(1), A_F(2)); }
PART_HANDLER(F_SystemAutoUpdate) { ParticleSystem_AutomaticUpdate(A_I(0), A_B(1)); }
PART_HANDLER(F_SystemAutoDraw) { ParticleSystem_AutomaticDraw(A_I(0), A_B(1)); }
// These two calls step or draw one system on demand, apart from its automatic settings.
PART_HANDLER(F_SystemUpdate) { ParticleSystem_Update(A_I(0)); }
PART_HANDLER(F_SystemDrawIt) { ParticleSystem_DrawIt(A_I(0)); }
// The position is read as floats; the type id and the count are rounded.
PART_HANDLER(F_ParticlesCreate) { Particle_Create(A_I(0), A_F(1), A_F(2), A_I(3), A_I(4)); }
// Argument 5 is a colour, rounded as an integer after the same five arguments that Particle_Create
// takes.
PART_HANDLER(F_ParticlesCreateColor) { Particle_CreateColor(A_I(0), A_F(1), A_F(2), A_I(3), A_I(4), A_I(5)); }
PART_HANDLER(F_ParticlesClear) { ParticleSystem_ClearParticles(A_I(0)); }
// The count comes back as a real. A script receives whatever the particle layer returns for a bad
// system id.
PART_HANDLER(F_ParticlesCount) { SetReal(result, ParticleSystem_ParticleCount(A_I(0))); }

// ---- Elements -------------------------------------------------------------------

// The five operations every element kind has.
#define ELEMENT_HANDLERS(Kind)                                                            \
    PART_HANDLER(F_##Kind##Create) { SetReal(result, Kind##_Create(A_I(0))); }            \
    PART_HANDLER(F_##Kind##Destroy) { Kind##_Destroy(A_I(0), A_I(1)); }                   \
    PART_HANDLER(F_##Kind##DestroyAll) { Kind##_DestroyAll(A_I(0)); }                     \
    PART_HANDLER(F_##Kind##Exists) { SetReal(result, Kind##_Exists(A_I(0), A_I(1)) ? 1 : 0); } \
    PART_HANDLER(F_##Kind##Clear) { Kind##_Clear(A_I(0), A_I(1)); }

// Each line expands to five handlers, for example F_EmitterCreate and F_EmitterExists. Create
// takes only the system id. Destroy, Exists and Clear also take the element id as argument 1.
ELEMENT_HANDLERS(Emitter)
ELEMENT_HANDLERS(Attractor)
ELEMENT_HANDLERS(Destroyer)
ELEMENT_HANDLERS(Deflector)
ELEMENT_HANDLERS(Changer)

PART_HANDLER(F_EmitterRegion)
{
    // This handler takes the system and emitter ids, four float region values and two rounded
    // values, eight arguments in all.
    Emitter_Region(A_I(0), A_I(1), A_F(2), A_F(3), A_F(4), A_F(5), A_I(6), A_I(7));
}
// Burst and stream share the same four rounded arguments; only the operation differs.
PART_HANDLER(F_EmitterBurst) { Emitter_Burst(A_I(0), A_I(1), A_I(2), A_I(3)); }
PART_HANDLER(F_EmitterStream) { Emitter_Stream(A_I(0), A_I(1), A_I(2), A_I(3)); }
PART_HANDLER(F_AttractorPosition) { Attractor_Position(A_I(0), A_I(1), A_F(2), A_F(3)); }
// Two float values are followed by a rounded value and a flag in argument 5.
PART_HANDLER(F_AttractorForce) { Attractor_Force(A_I(0), A_I(1), A_F(2), A_F(3), A_I(4), A_B(5)); }
// The destroyer region takes the same four floats as the emitter region, plus one rounded value.
PART_HANDLER(F_DestroyerRegion) { Destroyer_Region(A_I(0), A_I(1), A_F(2), A_F(3), A_F(4), A_F(5), A_I(6)); }
// The deflector region has only the four floats and no trailing value.
PART_HANDLER(F_DeflectorRegion) { Deflector_Region(A_I(0), A_I(1), A_F(2), A_F(3), A_F(4), A_F(5)); }
PART_HANDLER(F_DeflectorKind) { Deflector_Kind(A_I(0), A_I(1), A_I(2)); }
// The friction is the only float argument among the deflector settings.
PART_HANDLER(F_DeflectorFriction) { Deflector_Friction(A_I(0), A_I(1), A_F(2)); }
PART_HANDLER(F_ChangerRegion) { Changer_Region(A_I(0), A_I(1), A_F(2), A_F(3), A_F(4), A_F(5), A_I(6)); }
PART_HANDLER(F_ChangerKind) { Changer_Kind(A_I(0), A_I(1), A_I(2)); }
// After the two ids come two rounded type ids.
PART_HANDLER(F_ChangerTypes) { Changer_Types(A_I(0), A_I(1), A_I(2), A_I(3)); }

// ---- Effects ----------------------------------------------------------------------

PART_HANDLER(F_EffectBelow) { Effect_Create(true, A_I(0), A_F(1), A_F(2), A_I(3), A_I(4)); }
// The boolean passed first is false here and true in F_EffectBelow. Everything else matches
// argument for argument.
PART_HANDLER(F_EffectAbove) { Effect_Create(false, A_I(0), A_F(1), A_F(2), A_I(3), A_I(4)); }
// Takes no arguments, so the table gives it arity 0.
PART_HANDLER(F_EffectClear) { Effect_Clear(); }

// Adjacent string literals join, so "part_emitter" "_create" becomes "part_emitter_create". The
// counts 1, 2, 1, 2, 2 match the argument indices each ELEMENT_HANDLERS body reads.
#define ELEMENT_ROWS(prefix, Kind)                                                        \
    {prefix "_create", F_##Kind##Create, 1}, {prefix "_destroy", F_##Kind##Destroy, 2},   \
        {prefix "_destroy_all", F_##Kind##DestroyAll, 1},                                 \
        {prefix "_exists", F_##Kind##Exists, 2}, {prefix "_clear", F_##Kind##Clear, 2}

// The third column equals the number of arguments each handler reads. For example,
// part_emitter_region reads indices 0 to 7, so its count is 8.
const MathFamilyEntry kParticleFunctions[] = {
    {"part_type_create", F_TypeCreate, 0},
    {"part_type_destroy", F_TypeDestroy, 1},
    {"part_type_exists", F_TypeExists, 1},
    {"part_type_clear", F_TypeClear, 1},
    {"part_type_shape", F_TypeShape, 2},
    {"part_type_sprite", F_TypeSprite, 5},
    {"part_type_size", F_TypeSize, 5},
    {"part_type_scale", F_TypeScale, 3},
    {"part_type_life", F_TypeLife, 3},
    {"part_type_step", F_TypeStep, 3},
    {"part_type_death", F_TypeDeath, 3},
    {"part_type_speed", F_TypeSpeed, 5},
    {"part_type_direction", F_TypeDirection, 5},
    {"part_type_orientation", F_TypeOrientation, 6},
    {"part_type_gravity", F_TypeGravity, 3},
    {"part_type_color_mix", F_TypeColorMix, 3},
    {"part_type_color_rgb", F_TypeColorRGB, 7},
    {"part_type_color_hsv", F_TypeColorHSV, 7},
    {"part_type_color1", F_TypeColor1, 2},
    {"part_type_color2", F_TypeColor2, 3},
    {"part_type_color3", F_TypeColor3, 4},
    {"part_type_color", F_TypeColor3, 4},
    {"part_type_alpha1", F_TypeAlpha1, 2},
    {"part_type_alpha2", F_TypeAlpha2, 3},
    {"part_type_alpha3", F_TypeAlpha3, 4},
    {"part_type_alpha", F_TypeAlpha3, 4},
    {"part_type_blend", F_TypeBlend, 2},

    {"part_system_create", F_SystemCreate, 0},
    {"part_system_destroy", F_SystemDestroy, 1},
    {"part_system_exists", F_SystemExists, 1},
    {"part_system_clear", F_SystemClear, 1},
    {"part_system_draw_order", F_SystemDrawOrder, 2},
    {"part_system_depth", F_SystemDepth, 2},
    {"part_system_position", F_SystemPosition, 3},
    {"part_system_automatic_update", F_SystemAutoUpdate, 2},
    {"part_system_automatic_draw", F_SystemAutoDraw, 2},
    {"part_system_update", F_SystemUpdate, 1},
    {"part_system_drawit", F_SystemDrawIt, 1},
    {"part_particles_create", F_ParticlesCreate, 5},
    {"part_particles_create_color", F_ParticlesCreateColor, 6},
    {"part_particles_clear", F_ParticlesClear, 1},
    {"part_particles_count", F_ParticlesCount, 1},

    ELEMENT_ROWS("part_emitter", Emitter),
    {"part_emitter_region", F_EmitterRegion, 8},
    {"part_emitter_burst", F_EmitterBurst, 4},
    {"part_emitter_stream", F_EmitterStream, 4},
    ELEMENT_ROWS("part_attractor", Attractor),
    {"part_attractor_position", F_AttractorPosition, 4},
    {"part_attractor_force", F_AttractorForce, 6},
    ELEMENT_ROWS("part_destroyer", Destroyer),
    {"part_destroyer_region", F_DestroyerRegion, 7},
    ELEMENT_ROWS("part_deflector", Deflector),
    {"part_deflector_region", F_DeflectorRegion, 6},
    {"part_deflector_kind", F_DeflectorKind, 3},
    {"part_deflector_friction", F_DeflectorFriction, 3},
    ELEMENT_ROWS("part_changer", Changer),
    {"part_changer_region", F_ChangerRegion, 7},
    {"part_changer_kind", F_ChangerKind, 3},
    {"part_changer_types", F_ChangerTypes, 4},

    {"effect_create_below", F_EffectBelow, 5},
    {"effect_create_above", F_EffectAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};

}  // namespace

// Registers every row of the table in one call.
void InitParticleFunctions() { MathFamily_Add(kParticleFunctions); }
