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
#include "resources/sprite.h"
#include "resources/sprite_table.h"

namespace {

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kRandomImageRange = 10000;
constexpr int32_t kWiggleSeedRange = 100000;
constexpr int kLooksWigglePeriod = 16;
// Half the side of a shape quad at size and scale 1.
constexpr float kShapeHalfSide = 32.0f;
// Below this drawn angle (degrees) the quad is not rotated.
constexpr float kNoRotation = 0.01f;
constexpr float kDegToRad = 0.017453292f;
// The gaussian draws sample x in -3..3.
constexpr double kGaussSpan = 6.0;

ParticleType** s_types = nullptr;
int s_typeCount = 0;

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

int RoundToInt(float value) { return int(std::lrint(value)); }

}  // namespace

ParticleType* ParticleType_Get(int id)
{
    if (id < 0 || id >= s_typeCount || s_types[id]->inUse != 1) return nullptr;
    return s_types[id];
}

ParticleType* ParticleType_Slot(int id) { return id >= 0 && id < s_typeCount ? s_types[id] : nullptr; }

int ParticleType_Create()
{
    int id = 0;
    while (id < s_typeCount && s_types[id]->inUse == 1) ++id;
    if (id == s_typeCount) {
        s_types = static_cast<ParticleType**>(MEM_REALLOC(s_types, size_t(s_typeCount + 1) * sizeof(ParticleType*)));
        s_types[s_typeCount++] = static_cast<ParticleType*>(MEM_ALLOC(sizeof(ParticleType)));
    }
    SetDefaults(s_types[id]);
    return id;
}

void ParticleType_Destroy(int id)
{
    if (ParticleType* t = ParticleType_Get(id)) {
        SetDefaults(t);
        t->inUse = 0;
    }
}

bool ParticleType_Exists(int id) { return ParticleType_Get(id) != nullptr; }

void ParticleType_Clear(int id)
{
    if (ParticleType* t = ParticleType_Get(id)) SetDefaults(t);
}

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

void ParticleType_Shape(int id, int shape)
{
    WITH_TYPE(id);
    t->shape = shape;
    t->sprite = -1;
}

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
    const float span = max - min;
    if (span <= 0.0f) return min;
    if (distribution != kDistributionGaussian && distribution != kDistributionInvGaussian) {
        return float(Random_Real(1.0)) * span + min;
    }
    double x = 0.0;
    for (;;) {
        x = (Random_Real(1.0) - 0.5) * kGaussSpan;
        const double y = std::exp(-x * x / 2.0);
        if (y > Random_Real(1.0)) break;
    }
    double t = 0.0;
    if (distribution == kDistributionGaussian) {
        t = (x + kGaussSpan / 2.0) / kGaussSpan;
    } else {
        if (x < 0.0) x += kGaussSpan;
        t = x / kGaussSpan;
    }
    return float(t) * span + min;
}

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
    p->life = RoundToInt(Particle_RandomRange(float(t->lifeMin), float(t->lifeMax), kDistributionLinear));
    p->age = 0;
    Particle_ComputeColor(p);
    p->alpha = t->alpha1;
    p->size = Particle_RandomRange(t->sizeMin, t->sizeMax, kDistributionLinear);
    p->firstImage = t->randomImage ? int32_t(Random_Int(kRandomImageRange)) : 0;
    p->wiggleSeed = int32_t(Random_Int(kWiggleSeedRange));
}

static int RandomByte(int min, int max) { return RoundToInt(Particle_RandomRange(float(min), float(max), 0)) & 255; }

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
    case 5: p->colour = Color_Merge(c[0], c[1], float(Random_Real(1.0))); break;
    default: p->colour = c[0]; break;
    }
}

float Particle_Tri(int n, int period)
{
    float w = float(n % period) / (float(period) / 4.0f);
    if (w > 2.0f) w = 4.0f - w;
    return w - 1.0f;
}

void Particle_ApplyLooks(Particle* p)
{
    const ParticleType* t = ParticleType_Slot(p->type);
    if (t == nullptr) return;
    p->size += t->sizeIncr;
    if (p->size < 0.0f) p->size = 0.0f;
    if (t->colourMode == 1 || t->colourMode == 2) Particle_ComputeColor(p);
    if (p->life > 0) {
        const float f = 2.0f * float(p->age) / float(p->life);
        p->alpha = f < 1.0f ? (1.0f - f) * t->alpha1 + f * t->alpha2 : (2.0f - f) * t->alpha2 + (f - 1.0f) * t->alpha3;
    } else {
        p->alpha = t->alpha2;
    }
}

// ---- Drawing ------------------------------------------------------------------

namespace {

// Two triangles (0, 1, 2) and (2, 3, 0) of the quad's corners, so that
// particles of one texture join one batch.
void PutQuad(DeviceTexture* texture, const float (&cx)[4], const float (&cy)[4], uint32_t word)
{
    auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(kPrimitiveTriangleList, texture, sizeof(FullVertex), 6));
    if (v == nullptr) return;
    static constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    static constexpr float kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    const float z = GR_Get_Depth();
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        v[i] = FullVertex{cx[k], cy[k], z, word, kU[k], kV[k]};
    }
}

void DrawShape(const ParticleType* t, const Particle* p, float xoff, float yoff, float size, float angle)
{
    DeviceTexture* texture = Particle_ShapeTexture(t->shape);
    if (texture == nullptr) return;
    const float x = float(std::rint(p->x + xoff)), y = float(std::rint(p->y + yoff));
    const float hw = kShapeHalfSide * t->xscale * size, hh = kShapeHalfSide * t->yscale * size;
    float cx[4] = {-hw, hw, hw, -hw}, cy[4] = {-hh, -hh, hh, hh};
    if (std::fabs(angle) >= kNoRotation) {
        const float c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad);
        for (int i = 0; i < 4; ++i) {
            const float ox = cx[i], oy = cy[i];
            cx[i] = c * ox + s * oy;
            cy[i] = c * oy - s * ox;
        }
    }
    for (int i = 0; i < 4; ++i) cx[i] += x, cy[i] += y;
    PutQuad(texture, cx, cy, GR_Color_To_ARGB(p->colour, GR_Alpha_To_Byte(p->alpha)));
}

}  // namespace

void Particle_Draw(const Particle* p, float xoff, float yoff)
{
    if (p->life <= 0) return;
    const ParticleType* t = ParticleType_Slot(p->type);
    if (t == nullptr) return;
    const CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Data(t->sprite) : nullptr;
    if (sprite != nullptr && sprite->GetFrameCount() < 1) return;
    if (sprite == nullptr && Particle_ShapeTexture(t->shape) == nullptr) return;

    const float size = p->size + t->sizeWiggle * Particle_Tri(p->age + p->wiggleSeed, kLooksWigglePeriod);
    float angle = p->angle;
    if (t->angRelative) angle += p->direction;
    angle += t->angWiggle * Particle_Tri(p->age + 2 * p->wiggleSeed, kLooksWigglePeriod);

    if (t->additive) GR_SetBlendMode(kBlendModeAdd);
    if (sprite != nullptr) {
        const int frames = sprite->GetFrameCount();
        int frame = p->firstImage;
        if (t->animate) {
            frame = t->stretch ? int(int64_t(p->age) * frames / p->life) + p->firstImage : p->firstImage + p->age;
        }
        sprite->Draw(frame, p->x + xoff, p->y + yoff, t->xscale * size, t->yscale * size, angle, p->colour,
                     p->alpha);
    } else {
        DrawShape(t, p, xoff, yoff, size, angle);
    }
    if (t->additive) GR_SetBlendMode(kBlendModeNormal);
}
