// Particle types: the global type table and its setters, the random start
// values of a new particle, its colour over life, and the drawing of one
// particle as a built-in shape or a sprite frame.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "foundation/colour.h"
#include "foundation/memory_manager.h"
#include "foundation/random.h"
#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"
#include "graphics/particle.h"
#include "graphics/particle_internal.h"
#include "graphics/surface.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"

namespace {

// Default for all three colourPar entries that SetDefaults fills, so a new type draws white in the
// default single-colour mode.
constexpr int32_t kWhite = 0xFFFFFF;
// Bound passed to Random_Int for a new particle's firstImage when the type picks a random image.
// The sprite frame is then counted from that start.
constexpr int32_t kRandomImageRange = 10000;
// Bound for each particle's wiggleSeed. The seed offsets the age fed to Particle_Tri, so particles
// of one type wiggle out of phase.
constexpr int32_t kWiggleSeedRange = 100000;
// Period of the size and angle wiggle in steps. With 16, Particle_Tri gives -1 at 0, 0 at 4, 1 at
// 8, 0 at 12, and -1 again at 16.
constexpr int kLooksWigglePeriod = 16;
// Half the side of a shape quad at size and scale 1.
constexpr float kShapeHalfSide = 32.0f;
// Below this drawn angle (degrees) the quad is not rotated.
constexpr float kNoRotation = 0.01f;
// Pi over 180, used to turn the drawn angle in degrees into radians for cos and sin.
constexpr float kDegToRad = 0.017453292f;
// The gaussian draws sample x in -3..3.
constexpr double kGaussSpan = 6.0;

// Each type is allocated on its own, so growing this pointer array never moves a ParticleType.
// Pointers from Get or Slot stay valid until ParticleType_FreeAll.
ParticleType** s_types = nullptr;
int s_typeCount = 0;

// Zeroes every field, then sets the non-zero defaults. It also sets inUse to 1, so Destroy must
// clear inUse after calling it.
void SetDefaults(ParticleType* t)
{
    std::memset(t, 0, sizeof *t);
    t->inUse = 1;
    t->sprite = -1;
    t->animate = 1;
    t->sizeMin = t->sizeMax = 1.0f;
    t->xscale = t->yscale = 1.0f;
    t->lifeMin = t->lifeMax = 100;
    t->gravityDir = 270.0f;
    t->colourPar[0] = t->colourPar[1] = t->colourPar[2] = kWhite;
    t->alpha1 = t->alpha2 = t->alpha3 = 1.0f;
}

// lrint rounds to nearest under the current rounding mode; in the default mode ties go to even, so
// 2.5 becomes 2 and 3.5 becomes 4.
int RoundToInt(float value) { return int(std::lrint(value)); }

}  // namespace

// Succeeds only for an in-range id whose slot is in use. Setters, Exists and Particle_Init all go
// through it, so they ignore destroyed ids.
ParticleType* ParticleType_Get(int id)
{
    if (id < 0 || id >= s_typeCount || s_types[id]->inUse != 1) return nullptr;
    return s_types[id];
}

// Unlike Get, this does not check inUse. Colour, looks and drawing of a particle whose type was
// destroyed still find the slot, now holding defaults.
ParticleType* ParticleType_Slot(int id) { return id >= 0 && id < s_typeCount ? s_types[id] : nullptr; }

// Reuses the lowest free id before growing. With ids 0, 1 and 2 where 1 was destroyed, this
// returns 1. The reused slot is reset to defaults either way.
int ParticleType_Create()
{
    int id = 0;
    while (id < s_typeCount && s_types[id]->inUse == 1) ++id;
    if (id == s_typeCount) {
        // The table grows by exactly one pointer when every slot is in use.
        s_types = static_cast<ParticleType**>(MEM_REALLOC(s_types, size_t(s_typeCount + 1) * sizeof(ParticleType*)));
        s_types[s_typeCount++] = static_cast<ParticleType*>(MEM_ALLOC(sizeof(ParticleType)));
    }
    SetDefaults(s_types[id]);
    return id;
}

void ParticleType_Destroy(int id)
{
    // Resets the slot and then marks it free. Get now fails, but Slot still returns the default
    // values for particles that keep this id.
    if (ParticleType* t = ParticleType_Get(id)) {
        SetDefaults(t);
        t->inUse = 0;
    }
}

bool ParticleType_Exists(int id) { return ParticleType_Get(id) != nullptr; }

// Resets every setting to its default while the id stays in use.
void ParticleType_Clear(int id)
{
    if (ParticleType* t = ParticleType_Get(id)) SetDefaults(t);
}

// Frees every slot and the table, and ids restart at 0. Any ParticleType pointer obtained earlier
// must not be used after this.
void ParticleType_FreeAll()
{
    for (int i = 0; i < s_typeCount; ++i) MEM_FREE(s_types[i]);
    MEM_FREE(s_types);
    s_types = nullptr;
    s_typeCount = 0;
}

// ---- Setters ------------------------------------------------------------------

#define WITH_TYPE(id)                      \
    ParticleType* t = ParticleType_Get(id); \
    if (t == nullptr) return

// Clearing the sprite makes LookUp draw the built-in shape instead of a sprite.
void ParticleType_Shape(int id, int shape)
{
    WITH_TYPE(id);
    t->shape = shape;
    t->sprite = -1;
}

// The sprite id is not checked here. LookUp tests Sprite_Exists at draw time and uses the shape
// when it fails.
void ParticleType_Sprite(int id, int sprite, bool animate, bool stretch, bool random)
{
    WITH_TYPE(id);
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->randomImage = random;
}

void ParticleType_Size(int id, float min, float max, float incr, float wiggle)
{
    WITH_TYPE(id);
    t->sizeMin = min, t->sizeMax = max, t->sizeIncr = incr, t->sizeWiggle = wiggle;
}

void ParticleType_Scale(int id, float xscale, float yscale)
{
    WITH_TYPE(id);
    t->xscale = xscale, t->yscale = yscale;
}

void ParticleType_Life(int id, int min, int max)
{
    WITH_TYPE(id);
    t->lifeMin = min, t->lifeMax = max;
}

void ParticleType_Step(int id, int number, int type)
{
    WITH_TYPE(id);
    t->stepNumber = number, t->stepType = type;
}

void ParticleType_Death(int id, int number, int type)
{
    WITH_TYPE(id);
    t->deathNumber = number, t->deathType = type;
}

void ParticleType_Speed(int id, float min, float max, float incr, float wiggle)
{
    WITH_TYPE(id);
    t->speedMin = min, t->speedMax = max, t->speedIncr = incr, t->speedWiggle = wiggle;
}

void ParticleType_Direction(int id, float min, float max, float incr, float wiggle)
{
    WITH_TYPE(id);
    t->dirMin = min, t->dirMax = max, t->dirIncr = incr, t->dirWiggle = wiggle;
}

void ParticleType_Orientation(int id, float min, float max, float incr, float wiggle, bool relative)
{
    WITH_TYPE(id);
    t->angMin = min, t->angMax = max, t->angIncr = incr, t->angWiggle = wiggle, t->angRelative = relative;
}

void ParticleType_Gravity(int id, float amount, float direction)
{
    WITH_TYPE(id);
    t->gravityAmount = amount, t->gravityDir = direction;
}

// Stores the mode and writes the values into colourPar in order. Entries past the list keep their
// old values. Modes 1 and 2 change over life in Particle_ComputeColor; 3, 4 and 5 pick at birth;
// any other mode uses colourPar[0].
static void SetColours(int id, int mode, std::initializer_list<int> values)
{
    WITH_TYPE(id);
    t->colourMode = mode;
    int i = 0;
    for (int v : values) t->colourPar[i++] = v;
}

void ParticleType_Color1(int id, int c1) { SetColours(id, 0, {c1}); }
void ParticleType_Color2(int id, int c1, int c2) { SetColours(id, 1, {c1, c2}); }
void ParticleType_Color3(int id, int c1, int c2, int c3) { SetColours(id, 2, {c1, c2, c3}); }
void ParticleType_ColorRGB(int id, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax)
{
    SetColours(id, 3, {rmin, rmax, gmin, gmax, bmin, bmax});
}
void ParticleType_ColorHSV(int id, int hmin, int hmax, int smin, int smax, int vmin, int vmax)
{
    SetColours(id, 4, {hmin, hmax, smin, smax, vmin, vmax});
}
void ParticleType_ColorMix(int id, int c1, int c2) { SetColours(id, 5, {c1, c2}); }

void ParticleType_Alpha1(int id, float a) { ParticleType_Alpha3(id, a, a, a); }
// The middle alpha is the average, so Alpha2(1, 0) gives 1, 0.5 and 0. The fade is then linear
// across both halves of the life in Particle_ApplyLooksOfType.
void ParticleType_Alpha2(int id, float a1, float a2) { ParticleType_Alpha3(id, a1, (a1 + a2) / 2.0f, a2); }
void ParticleType_Alpha3(int id, float a1, float a2, float a3)
{
    WITH_TYPE(id);
    t->alpha1 = a1, t->alpha2 = a2, t->alpha3 = a3;
}

void ParticleType_Blend(int id, bool additive)
{
    WITH_TYPE(id);
    t->additive = additive;
}

#undef WITH_TYPE

// ---- Particles ----------------------------------------------------------------

float Particle_RandomRange(float min, float max, int distribution)
{
    // An empty or reversed range returns min, so Particle_RandomRange(5, 5, …) and
    // Particle_RandomRange(5, 2, …) both give 5.
    const float span = max - min;
    if (span <= 0.0f) return min;
    if (distribution != kDistributionGaussian && distribution != kDistributionInvGaussian) {
        return float(Random_Real(1.0)) * span + min;
    }
    double x = 0.0;
    // Rejection sampling: x is drawn across -3..3 and kept when exp(-x²/2) beats a
    // Random_Real(1.0) draw. x near 0 (y near 1) is nearly always kept; x at ±3 (y about 0.011)
    // rarely is.
    for (;;) {
        x = (Random_Real(1.0) - 0.5) * kGaussSpan;
        const double y = std::exp(-x * x / 2.0);
        if (y > Random_Real(1.0)) break;
    }
    double t = 0.0;
    // The peak maps to the middle. x = 0 gives t = 0.5, so a range of 0..10 yields 5.
    if (distribution == kDistributionGaussian) {
        t = (x + kGaussSpan / 2.0) / kGaussSpan;
    } else {
        // Negative x is moved up by 6, so the peak lands at both ends. x = 0.1 gives t ≈ 0.017 and
        // x = -0.1 gives t ≈ 0.983, leaving the tails in the middle of the range.
        if (x < 0.0) x += kGaussSpan;
        t = x / kGaussSpan;
    }
    return float(t) * span + min;
}

// An unknown or destroyed type leaves *p untouched. Age must be 0 before Particle_ComputeColor so
// that it takes the birth branch and the random modes pick a colour.
void Particle_Init(float x, float y, int type, Particle* p)
{
    const ParticleType* t = ParticleType_Get(type);
    if (t == nullptr) return;
    p->alive = 1;
    p->type = type;
    p->x = p->xprevious = x;
    p->y = p->yprevious = y;
    p->speed = Particle_RandomRange(t->speedMin, t->speedMax, kDistributionLinear);
    p->direction = Particle_RandomRange(t->dirMin, t->dirMax, kDistributionLinear);
    p->angle = Particle_RandomRange(t->angMin, t->angMax, kDistributionLinear);
    // The life is rounded to whole steps. A range of 10..20 with a draw of 14.5 gives 14 under
    // round-half-to-even.
    p->life = RoundToInt(Particle_RandomRange(float(t->lifeMin), float(t->lifeMax), kDistributionLinear));
    p->age = 0;
    Particle_ComputeColor(p);
    p->alpha = t->alpha1;
    p->size = Particle_RandomRange(t->sizeMin, t->sizeMax, kDistributionLinear);
    p->firstImage = t->randomImage ? int32_t(Random_Int(kRandomImageRange)) : 0;
    p->wiggleSeed = int32_t(Random_Int(kWiggleSeedRange));
}

// The mask wraps values outside 0..255 instead of clamping them: 256 becomes 0 and -1 becomes 255.
static int RandomByte(int min, int max) { return RoundToInt(Particle_RandomRange(float(min), float(max), 0)) & 255; }

// After birth (age and life both positive) only modes 1 and 2 change colour, and every other mode
// keeps its birth colour. At age 0, or with life 0 or less, modes 1 and 2 fall to the default case
// and start at colourPar[0].
void Particle_ComputeColor(Particle* p)
{
    const ParticleType* t = ParticleType_Slot(p->type);
    if (t == nullptr) return;
    const int32_t* c = t->colourPar;
    if (p->age > 0 && p->life > 0) {
        if (t->colourMode == 1) {
            const float f = std::fmin(float(p->age) / float(p->life), 1.0f);
            p->colour = Color_Merge(c[0], c[1], f);
        } else if (t->colourMode == 2) {
            // Mode 2 runs twice as fast and switches pairs at half life. With life 100, age 25
            // gives f = 0.5, halfway from c[0] to c[1], and age 75 gives 1.5, halfway from c[1] to
            // c[2]. Past the end of life it stays at c[2].
            const float f = std::fmin(2.0f * float(p->age) / float(p->life), 2.0f);
            p->colour = f < 1.0f ? Color_Merge(c[0], c[1], f) : Color_Merge(c[1], c[2], f - 1.0f);
        }
        return;
    }
    switch (t->colourMode) {
    case 3: {
        const int r = RandomByte(c[0], c[1]);
        const int g = RandomByte(c[2], c[3]);
        const int b = RandomByte(c[4], c[5]);
        // Red goes in the low byte and blue in bits 16 to 23.
        p->colour = r | (g << 8) | (b << 16);
        break;
    }
    case 4: {
        const int h = RandomByte(c[0], c[1]);
        const int s = RandomByte(c[2], c[3]);
        const int v = RandomByte(c[4], c[5]);
        p->colour = Color_FromHSV(ColorRecord{{uint8_t(h), uint8_t(s), uint8_t(v)}});
        break;
    }
    // A single random blend between the two colours, fixed for the whole life.
    case 5: p->colour = Color_Merge(c[0], c[1], float(Random_Real(1.0))); break;
    default: p->colour = c[0]; break;
    }
}

// Triangle wave from -1 to 1 over one period. With period 16, n = 8 gives 8/4 = 2, then 2 - 1 = 1;
// n = 12 gives 3, folded to 4 - 3 = 1, then 0.
float Particle_Tri(int n, int period)
{
    float w = float(n % period) / (float(period) / 4.0f);
    if (w > 2.0f) w = 4.0f - w;
    return w - 1.0f;
}

void Particle_ApplyLooks(Particle* p)
{
    if (const ParticleType* t = ParticleType_Slot(p->type)) Particle_ApplyLooksOfType(p, t);
}

// Size grows by sizeIncr each call and is floored at 0. Alpha is piecewise linear: alpha1 to
// alpha2 over the first half of life, then alpha2 to alpha3. With life 100, age 25 gives f = 0.5,
// the mean of alpha1 and alpha2.
void Particle_ApplyLooksOfType(Particle* p, const ParticleType* t)
{
    p->size += t->sizeIncr;
    if (p->size < 0.0f) p->size = 0.0f;
    if (t->colourMode == 1 || t->colourMode == 2) Particle_ComputeColor(p);
    if (p->life > 0) {
        const float f = 2.0f * float(p->age) / float(p->life);
        p->alpha = f < 1.0f ? (1.0f - f) * t->alpha1 + f * t->alpha2 : (2.0f - f) * t->alpha2 + (f - 1.0f) * t->alpha3;
    } else {
        // A particle with no life left holds the middle alpha.
        p->alpha = t->alpha2;
    }
}

// ---- Drawing ------------------------------------------------------------------

namespace {

// What drawing a particle needs of its type, looked up once for a run of
// particles of one type (nothing a draw does can change it).
struct TypeLooks {
    // Starts at -1 so that an empty TypeLooks matches no real type until LookUp fills it.
    int32_t type = -1;
    const ParticleType* t = nullptr;
    const CSprite* sprite = nullptr;   // null: the shape is drawn
    DeviceTexture* texture = nullptr;  // the shape's texture
    // True when the sprite has at least one frame, or, with no sprite, when the shape has a
    // texture. Only drawable types reach DrawOne.
    bool drawable = false;
};

// Clears every field first, so a missing type cannot keep the sprite or texture of the type looked
// up before. A sprite that Sprite_Exists accepts wins over the shape.
void LookUp(int32_t type, TypeLooks* looks)
{
    looks->type = type;
    looks->t = ParticleType_Slot(type);
    looks->sprite = nullptr;
    looks->texture = nullptr;
    looks->drawable = false;
    const ParticleType* t = looks->t;
    if (t == nullptr) return;
    looks->sprite = Sprite_Exists(t->sprite) ? Sprite_Data(t->sprite) : nullptr;
    if (looks->sprite != nullptr) {
        looks->drawable = looks->sprite->GetFrameCount() >= 1;
    } else {
        looks->texture = Particle_ShapeTexture(t->shape);
        looks->drawable = looks->texture != nullptr;
    }
}

// Where the particles land, for skipping those wholly outside the view
// being drawn (as sprites are skipped); off on surfaces, in 3-D and under a
// script's projection, whose coordinates the view does not describe, and
// while no view has given its rectangle.
struct DrawPlace {
    // Depth written into every shape vertex.
    float z;
    // True only under the conditions PlaceOfDrawing checks. Sprites are not tested here.
    bool cull;
    GR_Rect view;
};

// Culling needs all of the following: no surface target (id below 0), no 3-D mode, no projection
// set, and a view rectangle with positive width and height.
DrawPlace PlaceOfDrawing()
{
    DrawPlace place{GR_Get_Depth(), false, GR_Get_View_Cull_Rect()};
    place.cull = GR_Surface_Get_Target() < 0 && !GR_Get_3D_Mode() && !GR_Get_Projection_Set() &&
                 place.view.right > place.view.left && place.view.bottom > place.view.top;
    return place;
}

// Two triangles (0, 1, 2) and (2, 3, 0) of the quad's corners, so that
// particles of one texture join one batch.
void PutQuad(DeviceTexture* texture, const float (&cx)[4], const float (&cy)[4], uint32_t word, float z)
{
    // Six vertices per quad. When AllocVerts returns null the particle is dropped without drawing.
    auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(kPrimitiveTriangleList, texture, sizeof(FullVertex), 6));
    if (v == nullptr) return;
    // The corners map to the whole texture: 0 to (0,0), 1 to (1,0), 2 to (1,1) and 3 to (0,1).
    v[0] = FullVertex{cx[0], cy[0], z, word, 0.0f, 0.0f};
    v[1] = FullVertex{cx[1], cy[1], z, word, 1.0f, 0.0f};
    v[2] = FullVertex{cx[2], cy[2], z, word, 1.0f, 1.0f};
    v[3] = v[2];
    v[4] = FullVertex{cx[3], cy[3], z, word, 0.0f, 1.0f};
    v[5] = v[0];
}

// The centre is rounded to a whole pixel, and each half side is 32 × scale × size. Size 0.5 at
// scale 1 gives a half side of 16 and a quad 32 pixels wide.
void DrawShape(const TypeLooks& looks, const DrawPlace& place, const Particle* p, float xoff, float yoff, float size,
               float angle)
{
    const ParticleType* t = looks.t;
    const float x = float(std::rint(p->x + xoff)), y = float(std::rint(p->y + yoff));
    const float hw = kShapeHalfSide * t->xscale * size, hh = kShapeHalfSide * t->yscale * size;
    if (place.cull) {
        // Reaches at most the half diagonal from its centre, turned or not.
        const float r = std::sqrt(hw * hw + hh * hh);
        if (!(x + r >= place.view.left && x - r <= place.view.right && y + r >= place.view.top &&
              y - r <= place.view.bottom)) {
            return;
        }
    }
    float cx[4] = {-hw, hw, hw, -hw}, cy[4] = {-hh, -hh, hh, hh};
    // Turns each corner by the angle. With y pointing down, angle 90 takes corner (1,0) to (0,-1),
    // so a positive angle turns the quad anticlockwise on screen.
    if (std::fabs(angle) >= kNoRotation) {
        const float c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad);
        for (int i = 0; i < 4; ++i) {
            const float ox = cx[i], oy = cy[i];
            cx[i] = c * ox + s * oy;
            cy[i] = c * oy - s * ox;
        }
    }
    for (int i = 0; i < 4; ++i) cx[i] += x, cy[i] += y;
    PutQuad(looks.texture, cx, cy, GR_Color_To_ARGB(p->colour, GR_Alpha_To_Byte(p->alpha)), place.z);
}

// One particle whose type is drawable.  A wiggle of 0 adds nothing, so its
// triangle wave is not worked out.
void DrawOne(const TypeLooks& looks, const DrawPlace& place, const Particle* p, float xoff, float yoff)
{
    // The angle wiggle uses twice the seed, so size and angle wave out of step with each other. A
    // relative orientation adds the direction of motion.
    const ParticleType* t = looks.t;
    float size = p->size;
    if (t->sizeWiggle != 0.0f) size += t->sizeWiggle * Particle_Tri(p->age + p->wiggleSeed, kLooksWigglePeriod);
    float angle = p->angle;
    if (t->angRelative) angle += p->direction;
    if (t->angWiggle != 0.0f) angle += t->angWiggle * Particle_Tri(p->age + 2 * p->wiggleSeed, kLooksWigglePeriod);

    if (looks.sprite != nullptr) {
        const int frames = looks.sprite->GetFrameCount();
        int frame = p->firstImage;
        if (t->animate) {
            // Stretch spreads all frames over the life: age 50, life 100 and 8 frames give frame 4
            // plus firstImage. The 64-bit product keeps age × frames from overflowing. Without
            // stretch the frame advances one per step.
            frame = t->stretch ? int(int64_t(p->age) * frames / p->life) + p->firstImage : p->firstImage + p->age;
        }
        // Sprites are drawn at the unrounded position and are not culled here.
        looks.sprite->Draw(frame, p->x + xoff, p->y + yoff, t->xscale * size, t->yscale * size, angle, p->colour,
                           p->alpha);
    } else {
        DrawShape(looks, place, p, xoff, yoff, size, angle);
    }
}

}  // namespace

void Particle_Draw(const Particle* p, float xoff, float yoff) { Particle_DrawList(p, 1, 1, xoff, yoff); }

// step is counted in Particle units, so callers can walk a larger array with a stride. Particles
// with life 0 or less are skipped. The type is looked up again only when it changes, and at index
// 0 because the first particle's type may equal the initial -1.
void Particle_DrawList(const Particle* first, int32_t count, int32_t step, float xoff, float yoff)
{
    const DrawPlace place = PlaceOfDrawing();
    TypeLooks looks;
    // Additive particles switch the blend mode on for a run of them and back
    // to normal after it (a switch ends the batch).
    bool additive = false;
    const Particle* p = first;
    for (int32_t i = 0; i < count; ++i, p += step) {
        if (p->life <= 0) continue;
        if (p->type != looks.type || i == 0) LookUp(p->type, &looks);
        if (!looks.drawable) continue;
        // The blend mode is switched only where additive and normal particles meet. It is set back
        // to normal after the loop, so callers always leave in normal mode.
        if (looks.t->additive != 0 && !additive) {
            GR_SetBlendMode(kBlendModeAdd);
            additive = true;
        } else if (looks.t->additive == 0 && additive) {
            GR_SetBlendMode(kBlendModeNormal);
            additive = false;
        }
        DrawOne(looks, place, p, xoff, yoff);
    }
    if (additive) GR_SetBlendMode(kBlendModeNormal);
}
