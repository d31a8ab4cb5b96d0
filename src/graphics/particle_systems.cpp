// Particle systems: the system table, the live particles of each system and
// the five kinds of elements acting on them, the per-step update, drawing,
// and the depth queries room drawing merges with instances and tiles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "foundation/random.h"
#include "graphics/particle.h"
#include "graphics/particle_internal.h"

namespace {

// What depth queries answer when no system is drawn automatically.
constexpr double kNoDepth = -1e9;
// Systems this close to a depth are drawn at it.
constexpr double kDepthTolerance = 0.01;
// Smallest step Reserve grows by: the new capacity is at least count + 100, so an empty system
// that asks for 5 particles gets room for 100.
constexpr int32_t kParticleGrowth = 100;
// Period passed to Particle_Tri for the speed wiggle; each particle's phase is shifted by four
// times its wiggleSeed, so particles of one type do not wiggle in step.
constexpr int kSpeedWigglePeriod = 20;
// Period passed to Particle_Tri for the direction wiggle; the phase is shifted by three times the
// wiggleSeed.
constexpr int kDirectionWigglePeriod = 24;
// Directions are in degrees, counter-clockwise with y pointing down: a direction d moves by (cos
// d, -sin d), so 90 is up the screen.
constexpr float kDegToRad = 3.1415927f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.1415927f;

// A region that new particles are placed in, by Emitter_Burst directly or by ParticleSystem_Update
// each step while `number` is not 0.
struct ParticleEmitter {
    uint8_t inUse;
    // A negative number makes one particle with a chance of 1 in -number (see Emitter_Burst).
    int32_t number;          // particles per step; 0 = no stream
    float xmin, xmax, ymin, ymax;
    int32_t distribution;
    int32_t shape;
    int32_t type;
};

// Pulls particles within `distance` of (x, y) toward it with `force` (a negative force pushes them
// away). Kind 0 is constant, 1 falls off linearly and 2 quadratically toward the edge. An additive
// attractor changes the particle's lasting speed and direction; otherwise it only shifts the
// particle for that step.
struct ParticleAttractor {
    uint8_t inUse;
    float x, y;
    float force;
    float distance;
    int32_t kind;
    uint8_t additive;
};

// Kills particles inside a rectangle, ellipse or diamond fitted to its box.
struct ParticleDestroyer {
    uint8_t inUse;
    float xmin, xmax, ymin, ymax;
    int32_t shape;
};

// Kind 1 mirrors a particle's motion horizontally, any other kind vertically. Friction is taken
// off the speed on each step the particle is inside.
struct ParticleDeflector {
    uint8_t inUse;
    float xmin, xmax, ymin, ymax;
    int32_t kind;
    float friction;
};

// Turns particles of type1 inside its region into type2. Kind 0 replaces the whole particle, 1
// only its looks, 2 only its motion, and any other kind only its type.
struct ParticleChanger {
    uint8_t inUse;
    float xmin, xmax, ymin, ymax;
    int32_t shape;
    int32_t type1, type2;
    int32_t kind;
};

// Marks the slot in use and zeroes the settings. Attractors default to additive and changers to
// types -1.
void ResetElement(ParticleEmitter* e) { *e = ParticleEmitter{1, 0, 0, 0, 0, 0, 0, 0, 0}; }
void ResetElement(ParticleAttractor* e) { *e = ParticleAttractor{1, 0, 0, 0, 0, 0, 1}; }
void ResetElement(ParticleDestroyer* e) { *e = ParticleDestroyer{1, 0, 0, 0, 0, 0}; }
void ResetElement(ParticleDeflector* e) { *e = ParticleDeflector{1, 0, 0, 0, 0, 0, 0}; }
void ResetElement(ParticleChanger* e) { *e = ParticleChanger{1, 0, 0, 0, 0, 0, -1, -1, 0}; }

// A growable list of element records; an id is an index and a destroyed
// element keeps its slot for the next create.
template <typename T>
struct ElementList {
    // Pointer slots allocated in `items`, while `count` is the number of records allocated.
    // Records are held by pointer, so growing the array never moves them, which Emitter_Burst
    // relies on.
    int32_t length = 0;
    T** items = nullptr;
    int32_t count = 0;

    // Null for an id out of range or a destroyed element.
    T* Get(int id) const { return id >= 0 && id < count && items[id]->inUse == 1 ? items[id] : nullptr; }
    // Also true when every element is destroyed, as long as their records are still allocated. The
    // update stages then run and skip each one.
    bool Any() const { return count > 0; }
    // Reuses the lowest destroyed slot; only when there is none is a new record allocated.
    int Create()
    {
        int id = 0;
        while (id < count && items[id]->inUse == 1) ++id;
        if (id == count) {
            if (count == length) {
                // The pointer array grows by one slot at a time.
                length = count + 1;
                items = static_cast<T**>(MEM_REALLOC(items, size_t(length) * sizeof(T*)));
            }
            // The new record is left unset here; ResetElement fills it below.
            items[count++] = static_cast<T*>(MEM_ALLOC(sizeof(T)));
        }
        ResetElement(items[id]);
        return id;
    }
    // Frees the records themselves, so every id of this list stops being valid and the next Create
    // starts again at 0.
    void FreeAll()
    {
        for (int i = 0; i < count; ++i) MEM_FREE(items[i]);
        MEM_FREE(items);
        items = nullptr;
        length = count = 0;
    }
};

struct ParticleSystem {
    uint8_t inUse;
    // The live particles, held by value in one block so an update walks them
    // in order: `count` records from particles[first]; `capacity` records
    // are allocated.  The oldest die first, so the dead at the front are
    // dropped by moving `first` rather than every survivor.
    int32_t capacity;
    Particle* particles;
    int32_t first;
    int32_t count;
    ElementList<ParticleEmitter> emitters;
    ElementList<ParticleAttractor> attractors;
    ElementList<ParticleDestroyer> destroyers;
    ElementList<ParticleDeflector> deflectors;
    ElementList<ParticleChanger> changers;
    // Draw order: 1 draws the oldest particle first (so the newest ends up on top), 0 the reverse.
    uint8_t oldToNew;
    // ParticleSystem_DrawAtDepth draws the system when its depth is within kDepthTolerance of the
    // depth asked for.
    float depth;
    // Offset passed to Particle_DrawList, so the whole system is drawn shifted by (x, y).
    float x, y;
    // Read by ParticleSystem_UpdateAll; a system with 0 is updated only by explicit calls.
    uint8_t automaticUpdate;
    // Read by the depth queries and DrawAtDepth; with 0 the system is left out of room drawing.
    uint8_t automaticDraw;
};

// The system table. An id is an index, and a destroyed system keeps its record for the next
// create.
ParticleSystem** s_systems = nullptr;
int s_systemCount = 0;

// The first live particle. Recompute it after anything that can grow or compact the block, since
// that may move the particles.
Particle* Live(ParticleSystem* s) { return s->particles + s->first; }
const Particle* Live(const ParticleSystem* s) { return s->particles + s->first; }

// The type of each particle in a pass, looked up again only when the type
// changes from one particle to the next.
class TypeCache {
public:
    // Caches null as well, so a missing type is looked up once per run of equal types. m_valid
    // makes the first call look up even type 0.
    const ParticleType* Of(int32_t type)
    {
        if (type != m_type || !m_valid) {
            m_type = type;
            m_record = ParticleType_Slot(type);
            m_valid = true;
        }
        return m_record;
    }

private:
    int32_t m_type = 0;
    bool m_valid = false;
    const ParticleType* m_record = nullptr;
};

// Null for an id out of range or a destroyed system.
ParticleSystem* SystemOf(int id)
{
    return id >= 0 && id < s_systemCount && s_systems[id]->inUse == 1 ? s_systems[id] : nullptr;
}

// Frees the particles and all elements but leaves the settings and inUse as they are.
void FreeContents(ParticleSystem* s)
{
    MEM_FREE(s->particles);
    s->particles = nullptr;
    s->capacity = s->first = s->count = 0;
    s->emitters.FreeAll();
    s->attractors.FreeAll();
    s->destroyers.FreeAll();
    s->deflectors.FreeAll();
    s->changers.FreeAll();
}

// Defaults: oldest drawn first, depth 0, no offset, updated and drawn automatically. inUse is left
// to the caller.
void ResetSystem(ParticleSystem* s)
{
    FreeContents(s);
    s->oldToNew = 1;
    s->depth = 0.0f;
    s->x = s->y = 0.0f;
    s->automaticUpdate = 1;
    s->automaticDraw = 1;
}

// Room for `needed` particles; false (nothing changed) when that would pass
// the system's limit.  Grows by half again at least, so a long stream does
// not copy its particles every hundred.
bool Reserve(ParticleSystem* s, int64_t needed)
{
    // Fits in the space after `first`. For example, with capacity 200, first 50 and count 100, a
    // request for 150 succeeds with no copy.
    if (needed <= int64_t(s->capacity) - s->first) return true;
    if (needed > kParticleSystemMaxParticles) return false;
    // Slides the live particles to the front, which may free enough room without allocating.
    if (s->first > 0) {
        std::memmove(s->particles, Live(s), size_t(s->count) * sizeof(Particle));
        s->first = 0;
        if (needed <= s->capacity) return true;
    }
    // Grows by at least half. For example, with capacity 200, count 180 and a request for 250,
    // this gives max(250, 300) = 300, then max(300, 280) = 300, capped at the system limit.
    int64_t capacity = std::max<int64_t>(needed, int64_t(s->capacity) + s->capacity / 2);
    capacity = std::min<int64_t>(std::max<int64_t>(capacity, s->count + kParticleGrowth), kParticleSystemMaxParticles);
    // Pointers into the old block are not valid after this.
    s->particles = static_cast<Particle*>(MEM_REALLOC(s->particles, size_t(capacity) * sizeof(Particle)));
    s->capacity = int32_t(capacity);
    return true;
}

// Appends up to n particles of a type at (x, y); the number made.  The
// limit is reported once per request.
int Append(ParticleSystem* s, float x, float y, int type, int n, const char* who)
{
    // The request is cut to what fits under the limit, and the console line is written once for
    // the whole request.
    const int64_t room = int64_t(kParticleSystemMaxParticles) - s->count;
    if (n > room) {
        dbg_csol.Output("%s :: too many particles, at most %d in a system\n", who, kParticleSystemMaxParticles);
        n = int(room);
    }
    // Reserve cannot fail here, since n was already cut to fit the limit.
    if (n <= 0 || !Reserve(s, int64_t(s->count) + n)) return 0;
    for (int i = 0; i < n; ++i) {
        // The count goes up as each record is made, so Live(s) + count is always the next free
        // record.
        Particle* p = Live(s) + s->count++;
        // Zeroed first, so any field Particle_Init does not set starts at 0.
        std::memset(p, 0, sizeof *p);
        Particle_Init(x, y, type, p);
    }
    return n;
}

// Drops the particles marked dead, keeping the order of the rest.
void Compact(ParticleSystem* s)
{
    // Two passes. The dead at the front are dropped by moving `first`; the rest slide down over
    // the gaps. For example, alive flags 0 0 1 0 1 give first += 2, count 3, and then 2 kept.
    Particle* live = Live(s);
    int32_t dead = 0;
    while (dead < s->count && live[dead].alive == 0) ++dead;
    s->first += dead;
    s->count -= dead;
    // An empty system starts its block again at index 0, so later appends need no memmove.
    if (s->count == 0) s->first = 0;
    live = Live(s);
    int32_t kept = 0;
    for (int32_t i = 0; i < s->count; ++i) {
        if (live[i].alive == 0) continue;
        if (kept != i) live[kept] = live[i];
        ++kept;
    }
    s->count = kept;
}

// The step or death spawn of a particle: n > 0 makes n, n < 0 one with a
// chance of 1 in -n.
void Spawn(int system, float x, float y, int type, int n)
{
    // The chance roll is handled here, so Particle_Create only ever sees a positive count.
    if (n < 0) n = Random_Int(-n) == 0 ? 1 : 0;
    // Particle_Create checks the system and type again and writes to the console when either is
    // missing.
    if (n > 0) Particle_Create(system, x, y, type, n);
}

// Ages every particle and makes the step and death spawns.  Particles
// spawned in this pass are aged in it too, and may spawn themselves; what
// they spawn waits for the next update.  A type that spawns itself would
// otherwise feed the pass for ever.
void AgeParticles(int id, ParticleSystem* s)
{
    // Particles are only marked dead here and compacted at the end, so indices stay stable while
    // spawns append behind them.
    TypeCache types;
    // The first pass covers the particles present on entry; the second covers those appended
    // during the first. For example, with 10 particles where the first pass spawns 3, the second
    // ages indices 10 to 12.
    int32_t end = s->count;
    for (int generation = 0; generation < 2; ++generation) {
        const int32_t start = generation == 0 ? 0 : end;
        if (generation == 1) end = s->count;
        for (int32_t i = start; i < end; ++i) {
            // Recomputed each time, because a spawn can move the block; the index stays right
            // because it counts from `first`.
            Particle* p = Live(s) + i;
            p->age += 1;
            const ParticleType* t = types.Of(p->type);
            // A particle whose type slot has no record still ages and dies, but never spawns.
            if (t == nullptr) {
                if (p->age >= p->life) p->alive = 0;
                continue;
            }
            // Careful: a spawn may move the particle block, so `p` is not
            // used after it.
            const float x = p->x, y = p->y;
            if (p->age >= p->life) {
                p->alive = 0;
                if (t->deathNumber != 0) Spawn(id, x, y, t->deathType, t->deathNumber);
            } else if (t->stepNumber != 0) {
                Spawn(id, x, y, t->stepType, t->stepNumber);
            }
        }
    }
    // One compaction for both passes.
    Compact(s);
}

// Turns a screen velocity into the stored direction and speed. For example, (1, -1) (up-right)
// gives atan2 = -45 and direction 45, while (1, 1) gives 315.
void VectorToMotion(Particle* p, float vx, float vy)
{
    float direction = p->direction;
    if (vx != 0.0f) {
        const float a = std::atan2(vy, vx) * kRadToDeg;
        direction = a > 0.0f ? 360.0f - a : -a;
    } else if (vy > 0.0f) {
        direction = 270.0f;
    } else if (vy < 0.0f) {
        direction = 90.0f;
    }
    // A zero velocity keeps the direction it had.
    p->direction = direction - std::floor(direction / 360.0f) * 360.0f;
    p->speed = std::sqrt(vx * vx + vy * vy);
}

// Moves every particle; with `looks` each also takes its size, colour and
// alpha of the step right after (when nothing else acts on the particles
// between the two).
void Move(ParticleSystem* s, bool looks)
{
    // Attractors switch on the velocity path below even for particles whose type has no gravity.
    const bool anyAttractor = s->attractors.Any();
    TypeCache types;
    Particle* const live = Live(s);
    for (int32_t i = 0; i < s->count; ++i) {
        Particle* p = live + i;
        const ParticleType* t = types.Of(p->type);
        // Particles whose type has no record are not moved, nor do their looks change.
        if (t == nullptr) continue;
        p->xprevious = p->x;
        p->yprevious = p->y;
        p->speed += t->speedIncr;
        // Speed never goes negative, so a negative speed increase slows a particle to a stop
        // rather than reversing it.
        if (p->speed < 0.0f) p->speed = 0.0f;
        p->direction += t->dirIncr;
        p->angle += t->angIncr;
        float ox = 0.0f, oy = 0.0f;
        // Without gravity or attractors the stored speed and direction are kept, avoiding a round
        // trip through VectorToMotion.
        if (t->gravityAmount != 0.0f || anyAttractor) {
            const float d = p->direction * kDegToRad, e = t->gravityDir * kDegToRad;
            float vx = std::cos(d) * p->speed + std::cos(e) * t->gravityAmount;
            float vy = -std::sin(d) * p->speed - std::sin(e) * t->gravityAmount;
            for (int a = 0; a < s->attractors.count; ++a) {
                const ParticleAttractor* at = s->attractors.Get(a);
                if (at == nullptr) continue;
                const float dx = at->x - p->x, dy = at->y - p->y;
                const float dist = std::sqrt(dx * dx + dy * dy);
                // Skips particles beyond reach or exactly at the centre, and attractors with no
                // force or no reach (zero distance would divide by zero below).
                if (dist > at->distance || dist == 0.0f || at->force == 0.0f || at->distance == 0.0f) continue;
                float fx = at->force * dx / dist, fy = at->force * dy / dist;
                if (at->kind == 1 || at->kind == 2) {
                    // Falls from 1 at the centre to 0 at the edge. For example, with distance 100
                    // and dist 25, k = 0.75, and 0.5625 for kind 2.
                    float k = (at->distance - dist) / at->distance;
                    if (at->kind == 2) k *= k;
                    fx *= k, fy *= k;
                }
                // Additive force joins the velocity, so VectorToMotion keeps it in the speed and
                // direction. Otherwise it only moves the particle this step.
                if (at->additive) {
                    vx += fx, vy += fy;
                } else {
                    ox += fx, oy += fy;
                }
            }
            VectorToMotion(p, vx, vy);
        }
        // The wiggles change only this step's movement, not the stored speed or direction, so they
        // do not add up over time.
        float speed = p->speed, direction = p->direction;
        if (t->speedWiggle != 0.0f) {
            speed += t->speedWiggle * Particle_Tri(p->age + 4 * p->wiggleSeed, kSpeedWigglePeriod);
        }
        if (t->dirWiggle != 0.0f) {
            direction += t->dirWiggle * Particle_Tri(p->age + 3 * p->wiggleSeed, kDirectionWigglePeriod);
        }
        const float r = direction * kDegToRad;
        p->x += std::cos(r) * speed + ox;
        p->y += -std::sin(r) * speed + oy;
        // Only when no deflector, changer or destroyer acts afterwards, since their effects would
        // be missed by looks applied here.
        if (looks) Particle_ApplyLooksOfType(p, t);
    }
}

// Edges count as inside.
bool Inside(const Particle* p, float xmin, float xmax, float ymin, float ymax)
{
    return p->x >= xmin && p->x <= xmax && p->y >= ymin && p->y <= ymax;
}

void Deflect(ParticleSystem* s)
{
    for (int d = 0; d < s->deflectors.count; ++d) {
        const ParticleDeflector* f = s->deflectors.Get(d);
        // Regions with zero, inverted or NaN extents act on nothing.
        if (f == nullptr || !(f->xmin < f->xmax) || !(f->ymin < f->ymax)) continue;
        for (int32_t i = 0; i < s->count; ++i) {
            Particle* p = Live(s) + i;
            if (!Inside(p, f->xmin, f->xmax, f->ymin, f->ymax)) continue;
            if (f->kind == 1) {
                // A horizontal mirror: for example, 30 becomes 150, and 200 becomes -20 and is
                // wrapped to 340.
                p->direction = 180.0f - p->direction;
                if (p->direction < 0.0f) p->direction += 360.0f;
                // Puts the particle back across its previous position by the step it just took.
                p->x = p->xprevious - (p->x - p->xprevious);
            } else {
                // A vertical mirror: for example, 30 becomes 330.
                p->direction = 360.0f - p->direction;
                p->y = p->yprevious - (p->y - p->yprevious);
            }
            // Applied on each step the particle is inside the region, so friction keeps slowing it
            // while it stays there.
            p->speed -= f->friction;
            if (p->speed < 0.0f) p->speed = 0.0f;
        }
    }
}

void Change(ParticleSystem* s)
{
    for (int c = 0; c < s->changers.count; ++c) {
        const ParticleChanger* ch = s->changers.Get(c);
        if (ch == nullptr || !(ch->xmin < ch->xmax) || !(ch->ymin < ch->ymax)) continue;
        // A changer whose new type does not exist changes nothing.
        if (!ParticleType_Exists(ch->type2)) continue;
        for (int32_t i = 0; i < s->count; ++i) {
            Particle* p = Live(s) + i;
            if (p->type != ch->type1 || !Inside(p, ch->xmin, ch->xmax, ch->ymin, ch->ymax)) continue;
            // The offset from the centre is rounded, scaled by the half-width and rounded again,
            // so nx and ny are whole numbers. For example, with a region of 0 to 100 and x at 80,
            // the offset is 30, which scales to 0.6 and rounds to 1. A corner particle with nx =
            // ny = 1 then fails the ellipse and diamond tests.
            const int nx = int(std::lrint(std::lrint(p->x - (ch->xmin + ch->xmax) / 2.0f) * 2.0f / (ch->xmax - ch->xmin)));
            const int ny = int(std::lrint(std::lrint(p->y - (ch->ymin + ch->ymax) / 2.0f) * 2.0f / (ch->ymax - ch->ymin)));
            if (ch->shape == kRegionEllipse && nx * nx + ny * ny > 1) continue;
            if (ch->shape == kRegionDiamond && std::abs(nx) + std::abs(ny) > 1) continue;
            // A full particle of the new type at the same spot, from which the fields for each
            // kind are taken.
            Particle fresh{};
            Particle_Init(p->x, p->y, ch->type2, &fresh);
            // The type changes whatever the kind, so a changer does not match the same particle
            // again.
            p->type = fresh.type;
            if (ch->kind == 0) {
                *p = fresh;
            } else if (ch->kind == 1) {
                // Only the looks are taken; age, life, position and motion are kept.
                p->colour = fresh.colour, p->alpha = fresh.alpha, p->size = fresh.size;
                p->firstImage = fresh.firstImage, p->angle = fresh.angle;
            } else if (ch->kind == 2) {
                // Only the motion is taken; the particle keeps its look.
                p->speed = fresh.speed, p->direction = fresh.direction;
            }
        }
    }
}

// Regions are normalised to -1..1 about their centre. For example, with a region of 0 to 100, a
// particle at (90, 90) has nx = ny = 0.8: it survives the ellipse (1.28) and the diamond (1.6) but
// not the rectangle. Any other shape value destroys nothing.
void Destroy(ParticleSystem* s)
{
    for (int d = 0; d < s->destroyers.count; ++d) {
        const ParticleDestroyer* de = s->destroyers.Get(d);
        if (de == nullptr || !(de->xmin < de->xmax) || !(de->ymin < de->ymax)) continue;
        const float cx = (de->xmin + de->xmax) / 2.0f, cy = (de->ymin + de->ymax) / 2.0f;
        for (int32_t i = 0; i < s->count; ++i) {
            Particle* p = Live(s) + i;
            if (!Inside(p, de->xmin, de->xmax, de->ymin, de->ymax)) continue;
            const float nx = (p->x - cx) * 2.0f / (de->xmax - de->xmin);
            const float ny = (p->y - cy) * 2.0f / (de->ymax - de->ymin);
            if (de->shape == kRegionRectangle || (de->shape == kRegionEllipse && nx * nx + ny * ny <= 1.0f) ||
                (de->shape == kRegionDiamond && std::fabs(nx) + std::fabs(ny) <= 1.0f)) {
                p->alive = 0;
            }
        }
    }
    Compact(s);
}

}  // namespace

// ---- Systems ------------------------------------------------------------------

int ParticleSystem_Create()
{
    // Reuses the lowest destroyed system's record; otherwise the table grows by one.
    int id = 0;
    while (id < s_systemCount && s_systems[id]->inUse == 1) ++id;
    if (id == s_systemCount) {
        s_systems = static_cast<ParticleSystem**>(
            MEM_REALLOC(s_systems, size_t(s_systemCount + 1) * sizeof(ParticleSystem*)));
        s_systems[s_systemCount++] = static_cast<ParticleSystem*>(MEM_ALLOC(sizeof(ParticleSystem)));
    }
    ParticleSystem* s = s_systems[id];
    // Sets every field but inUse, which is set next.
    ResetSystem(s);
    s->inUse = 1;
    return id;
}

// The record stays in the table for reuse, but this id stops naming a system.
void ParticleSystem_Destroy(int id)
{
    if (ParticleSystem* s = SystemOf(id)) {
        ResetSystem(s);
        s->inUse = 0;
    }
}

bool ParticleSystem_Exists(int id) { return SystemOf(id) != nullptr; }

// Removes the particles and every element and restores the default settings; the system itself
// stays.
void ParticleSystem_Clear(int id)
{
    if (ParticleSystem* s = SystemOf(id)) ResetSystem(s);
}

void ParticleSystem_DrawOrder(int id, bool oldToNew)
{
    if (ParticleSystem* s = SystemOf(id)) s->oldToNew = oldToNew;
}

void ParticleSystem_Depth(int id, float depth)
{
    if (ParticleSystem* s = SystemOf(id)) s->depth = depth;
}

void ParticleSystem_Position(int id, float x, float y)
{
    if (ParticleSystem* s = SystemOf(id)) s->x = x, s->y = y;
}

void ParticleSystem_AutomaticUpdate(int id, bool automatic)
{
    if (ParticleSystem* s = SystemOf(id)) s->automaticUpdate = automatic;
}

void ParticleSystem_AutomaticDraw(int id, bool automatic)
{
    if (ParticleSystem* s = SystemOf(id)) s->automaticDraw = automatic;
}

// Frees every record, destroyed ones included, so every system id becomes invalid.
void ParticleSystem_DestroyAll()
{
    for (int i = 0; i < s_systemCount; ++i) {
        FreeContents(s_systems[i]);
        MEM_FREE(s_systems[i]);
    }
    MEM_FREE(s_systems);
    s_systems = nullptr;
    s_systemCount = 0;
}

// Applies the per-step size, colour and alpha of each particle's type without moving anything.
void ParticleSystem_UpdateLooks(int id)
{
    ParticleSystem* s = SystemOf(id);
    if (s == nullptr) return;
    TypeCache types;
    Particle* const live = Live(s);
    for (int32_t i = 0; i < s->count; ++i) {
        if (const ParticleType* t = types.Of(live[i].type)) Particle_ApplyLooksOfType(live + i, t);
    }
}

// Order of a step: age and spawn, move, deflect, change, destroy, apply looks, then emit.
void ParticleSystem_Update(int id)
{
    ParticleSystem* s = SystemOf(id);
    if (s == nullptr) return;
    AgeParticles(id, s);
    // When any of these elements exist, looks are applied after them, so a changed particle takes
    // the looks of its new type.
    const bool actedOn = s->deflectors.Any() || s->changers.Any() || s->destroyers.Any();
    Move(s, !actedOn);
    if (s->deflectors.Any()) Deflect(s);
    if (s->changers.Any()) Change(s);
    if (s->destroyers.Any()) Destroy(s);
    if (actedOn) ParticleSystem_UpdateLooks(id);
    // Stream emitters run last, so their new particles are neither aged nor moved on the step they
    // appear.
    for (int e = 0; e < s->emitters.count; ++e) {
        const ParticleEmitter* em = s->emitters.Get(e);
        if (em != nullptr && em->number != 0) Emitter_Burst(id, e, em->type, em->number);
    }
}

void ParticleSystem_UpdateAll()
{
    for (int i = 0; i < s_systemCount; ++i) {
        const ParticleSystem* s = SystemOf(i);
        if (s != nullptr && s->automaticUpdate == 1) ParticleSystem_Update(i);
    }
}

// Old to new walks forward from the first live particle; otherwise it walks backward from the last
// with step -1.
void ParticleSystem_DrawIt(int id)
{
    const ParticleSystem* s = SystemOf(id);
    if (s == nullptr) return;
    if (s->count == 0) return;
    if (s->oldToNew) {
        Particle_DrawList(Live(s), s->count, 1, s->x, s->y);
    } else {
        Particle_DrawList(Live(s) + s->count - 1, s->count, -1, s->x, s->y);
    }
}

// The greatest depth of any automatically drawn system, or kNoDepth when there is none.
double ParticleSystem_MaxDepth() { return ParticleSystem_NextDepthBelow(HUGE_VAL); }

// The greatest depth strictly below `depth`. Systems sharing a depth are returned once. For
// example, with depths 10, 5, 5 and -2: MaxDepth gives 10, then 5, then -2, then kNoDepth.
double ParticleSystem_NextDepthBelow(double depth)
{
    double best = kNoDepth;
    for (int i = 0; i < s_systemCount; ++i) {
        const ParticleSystem* s = SystemOf(i);
        if (s == nullptr || s->automaticDraw != 1) continue;
        if (double(s->depth) < depth && double(s->depth) > best) best = s->depth;
    }
    return best;
}

// Depths are stored as float but asked for as double, hence the tolerance rather than an exact
// match.
void ParticleSystem_DrawAtDepth(double depth)
{
    for (int i = 0; i < s_systemCount; ++i) {
        const ParticleSystem* s = SystemOf(i);
        if (s != nullptr && s->automaticDraw == 1 && std::fabs(double(s->depth) - depth) < kDepthTolerance) {
            ParticleSystem_DrawIt(i);
        }
    }
}

// Unlike Particle_Free, keeps the shape textures.
void Particle_ClearAll()
{
    ParticleType_FreeAll();
    ParticleSystem_DestroyAll();
    Effect_Reset();
}

void Particle_Free()
{
    ParticleSystem_DestroyAll();
    ParticleType_FreeAll();
    Effect_Reset();
    Particle_FreeShapes();
}

// ---- Particles ----------------------------------------------------------------

void Particle_Create(int system, float x, float y, int type, int number)
{
    // A count below 1 is ignored silently; Append cuts a count that would pass the limit.
    ParticleSystem* s = SystemOf(system);
    if (s == nullptr) {
        dbg_csol.Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!ParticleType_Exists(type)) {
        dbg_csol.Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    if (number < 1) return;
    Append(s, x, y, type, number, "part_particles_create");
}

// Same checks as Particle_Create, then the colour is set on the records just appended.
void Particle_CreateColor(int system, float x, float y, int type, int colour, int number)
{
    ParticleSystem* s = SystemOf(system);
    if (s == nullptr) {
        dbg_csol.Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!ParticleType_Exists(type)) {
        dbg_csol.Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    if (number < 1) return;
    const int made = Append(s, x, y, type, number, "part_particles_create_color");
    // Live(s) is taken after Append, whose Reserve may have moved the block.
    for (int i = s->count - made; i < s->count; ++i) Live(s)[i].colour = colour;
}

// Keeps the allocated block and the elements; only the particles go.
void ParticleSystem_ClearParticles(int system)
{
    if (ParticleSystem* s = SystemOf(system)) s->first = s->count = 0;
}

int ParticleSystem_ParticleCount(int system)
{
    const ParticleSystem* s = SystemOf(system);
    return s != nullptr ? s->count : 0;
}

// The pointer stays valid only until something appends to or compacts the system.
const Particle* ParticleSystem_Particles(int system, int* count)
{
    const ParticleSystem* s = SystemOf(system);
    *count = s != nullptr ? s->count : 0;
    return s != nullptr ? Live(s) : nullptr;
}

// ---- Elements -----------------------------------------------------------------

// The element `id` of a system's list, or null.
#define ELEMENT(list, system, id)                                                       \
    ParticleSystem* s = SystemOf(system);                                               \
    auto* e = s != nullptr ? s->list.Get(id) : nullptr;                                 \
    if (e == nullptr) return

// Generates each element kind's create, destroy, destroy-all, exists and clear. Create returns -1
// for a missing system. Destroy keeps the record for reuse. Clear resets the settings and keeps
// the element in use.
#define ELEMENT_OPERATIONS(Name, list)                                                  \
    int Name##_Create(int system)                                                       \
    {                                                                                   \
        ParticleSystem* s = SystemOf(system);                                           \
        return s != nullptr ? s->list.Create() : -1;                                    \
    }                                                                                   \
    void Name##_Destroy(int system, int id)                                             \
    {                                                                                   \
        ELEMENT(list, system, id);                                                      \
        e->inUse = 0;                                                                   \
    }                                                                                   \
    void Name##_DestroyAll(int system)                                                  \
    {                                                                                   \
        if (ParticleSystem* s = SystemOf(system)) s->list.FreeAll();                    \
    }                                                                                   \
    bool Name##_Exists(int system, int id)                                              \
    {                                                                                   \
        const ParticleSystem* s = SystemOf(system);                                     \
        return s != nullptr && s->list.Get(id) != nullptr;                              \
    }                                                                                   \
    void Name##_Clear(int system, int id)                                               \
    {                                                                                   \
        ELEMENT(list, system, id);                                                      \
        ResetElement(e);                                                                \
    }

ELEMENT_OPERATIONS(Emitter, emitters)
ELEMENT_OPERATIONS(Attractor, attractors)
ELEMENT_OPERATIONS(Destroyer, destroyers)
ELEMENT_OPERATIONS(Deflector, deflectors)
ELEMENT_OPERATIONS(Changer, changers)

void Emitter_Region(int system, int id, float xmin, float xmax, float ymin, float ymax, int shape, int distribution)
{
    // Only stored; used by later bursts.
    ELEMENT(emitters, system, id);
    e->xmin = xmin, e->xmax = xmax, e->ymin = ymin, e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void Emitter_Burst(int system, int id, int type, int number)
{
    ELEMENT(emitters, system, id);
    // One console line for the whole burst rather than one per particle.
    if (number != 0 && !ParticleType_Exists(type)) {
        dbg_csol.Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    if (number < 0) {
        // INT32_MIN is passed unnegated, since negating it would overflow.
        if (Random_Int(number == INT32_MIN ? INT32_MIN : -number) != 0) return;
        number = 1;
    }
    if (number == 0) return;
    if (int64_t(s->count) + number > kParticleSystemMaxParticles) {
        dbg_csol.Output("part_emitter_burst :: too many particles, at most %d in a system\n",
                        kParticleSystemMaxParticles);
        number = kParticleSystemMaxParticles - s->count;
        if (number <= 0) return;
    }
    // Reserved once so the Particle_Create calls below append without regrowing.
    Reserve(s, int64_t(s->count) + number);
    // Careful: `e` stays valid (element records never move), but the region
    // is read once so a script cannot change it half-way.
    const ParticleEmitter region = *e;
    for (int made = 0; made < number;) {
        float u = Particle_RandomRange(0.0f, 1.0f, region.distribution);
        float v = Particle_RandomRange(0.0f, 1.0f, region.distribution);
        // With inverse Gaussian, one coordinate, chosen at random, is made uniform again.
        if (region.distribution == kDistributionInvGaussian && region.shape != kRegionLine) {
            if (Random_Real(1.0) < 0.5) {
                u = float(Random_Real(1.0));
            } else {
                v = float(Random_Real(1.0));
            }
        }
        float px = region.xmin + (region.xmax - region.xmin) * u;
        float py = region.ymin + (region.ymax - region.ymin) * v;
        // Ellipse and diamond regions reject points outside the unit shape centred on 0.5. The
        // loop retries, so the full number is still made.
        if (region.shape == kRegionEllipse) {
            if ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
        } else if (region.shape == kRegionDiamond) {
            if (std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
        } else if (region.shape == kRegionLine) {
            // A line reuses u for y, putting points on the diagonal from (xmin, ymin) to (xmax,
            // ymax).
            py = region.ymin + (region.ymax - region.ymin) * u;
        }
        // One particle per call, placed at its own point.
        Particle_Create(system, px, py, type, 1);
        ++made;
    }
}

// Only stored; ParticleSystem_Update bursts `number` of `type` on every step while number is not
// 0.
void Emitter_Stream(int system, int id, int type, int number)
{
    ELEMENT(emitters, system, id);
    e->type = type;
    e->number = number;
}

void Attractor_Position(int system, int id, float x, float y)
{
    ELEMENT(attractors, system, id);
    e->x = x, e->y = y;
}

// See ParticleAttractor for the kinds and for additive.
void Attractor_Force(int system, int id, float force, float distance, int kind, bool additive)
{
    ELEMENT(attractors, system, id);
    e->force = force, e->distance = distance, e->kind = kind, e->additive = additive;
}

void Destroyer_Region(int system, int id, float xmin, float xmax, float ymin, float ymax, int shape)
{
    ELEMENT(destroyers, system, id);
    e->xmin = xmin, e->xmax = xmax, e->ymin = ymin, e->ymax = ymax, e->shape = shape;
}

void Deflector_Region(int system, int id, float xmin, float xmax, float ymin, float ymax)
{
    ELEMENT(deflectors, system, id);
    e->xmin = xmin, e->xmax = xmax, e->ymin = ymin, e->ymax = ymax;
}

void Deflector_Kind(int system, int id, int kind)
{
    ELEMENT(deflectors, system, id);
    e->kind = kind;
}

void Deflector_Friction(int system, int id, float friction)
{
    ELEMENT(deflectors, system, id);
    e->friction = friction;
}

void Changer_Region(int system, int id, float xmin, float xmax, float ymin, float ymax, int shape)
{
    ELEMENT(changers, system, id);
    e->xmin = xmin, e->xmax = xmax, e->ymin = ymin, e->ymax = ymax, e->shape = shape;
}

void Changer_Types(int system, int id, int type1, int type2)
{
    ELEMENT(changers, system, id);
    e->type1 = type1, e->type2 = type2;
}

void Changer_Kind(int system, int id, int kind)
{
    ELEMENT(changers, system, id);
    e->kind = kind;
}
