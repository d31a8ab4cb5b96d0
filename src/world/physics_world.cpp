// The physics world of a room: stepping, contacts turned into collision
// events, collision categories, gravity, debug drawing and the room's hooks.
#include "world/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/console.h"
#include "graphics/graphics.h"
#include "graphics/primitives.h"
#include "resources/event_table.h"
#include "resources/object.h"
#include "script/error_report.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/main_loop.h"
#include "world/room.h"
#include "world/room_physics.h"

namespace {

constexpr int32_t kDefaultIterations = 10;
// The event number used with EVENT_OTHER when an instance's path ends.
constexpr int32_t kOtherEndOfPath = 8;
constexpr float kPi = 3.14159265358979f;
constexpr int32_t kDebugCrossPixels = 2;

// Sum of all sub-step lengths taken by every world, read by Physics_TotalTime.
double g_physicsTime = 0;

// Draws the engine's debug shapes in room pixels.
class RoomPainter final : public PhysicsPainter {
public:
    // m_k turns engine units into pixels; DrawDebug passes 1 / scale.
    explicit RoomPainter(float pixelsPerMetre) : m_k(pixelsPerMetre) {}
    void Line(float x1, float y1, float x2, float y2, uint32_t colour) override {
        GR_Draw_Line_Color(x1 * m_k, y1 * m_k, x2 * m_k, y2 * m_k, static_cast<int>(colour),
                           static_cast<int>(colour));
    }
    void Circle(float x, float y, float radius, uint32_t colour) override {
        GR_Draw_Ellipse_Color((x - radius) * m_k, (y - radius) * m_k, (x + radius) * m_k, (y + radius) * m_k,
                              static_cast<int>(colour), static_cast<int>(colour), true);
    }
    // A fixed X reaching 2 pixels each way from the point, not scaled with the world.
    void Cross(float x, float y, uint32_t colour) override {
        float px = x * m_k, py = y * m_k, d = kDebugCrossPixels;
        GR_Draw_Line_Color(px - d, py - d, px + d, py + d, static_cast<int>(colour), static_cast<int>(colour));
        GR_Draw_Line_Color(px - d, py + d, px + d, py - d, static_cast<int>(colour), static_cast<int>(colour));
    }

private:
    float m_k;
};

// The partners of an object: the other objects of the collision pairs that
// hold it (itself for a pair with itself).
std::vector<int32_t> Partners(int32_t objectIndex) {
    // A pair (x, x) gives x once, and a pair listed twice gives its partner twice. Example: pairs
    // (1,2), (3,1), (1,1) give object 1 the partners 2, 3 and 1.
    std::vector<int32_t> partners;
    int32_t count = 0;
    const int32_t* pairs = Object_CollisionPairs(&count);
    for (int32_t i = 0; pairs != nullptr && i < count; ++i) {
        int32_t a = pairs[2 * i], b = pairs[2 * i + 1];
        if (a == objectIndex)
            partners.push_back(b);
        else if (b == objectIndex)
            partners.push_back(a);
    }
    return partners;
}

}  // namespace

double Physics_TotalTime() { return g_physicsTime; }

// Null without a running room or when that room has no physics world.
CPhysicsWorld* Physics_CurrentWorld() { return g_RunRoom != nullptr ? g_RunRoom->physicsWorld : nullptr; }

// ---- life ---------------------------------------------------------------------------------

CPhysicsWorld::CPhysicsWorld(float worldScale, int32_t speed)
    : scale(worldScale), updateSpeed(speed), iterations(kDefaultIterations), m_simulation(0, 10, this) {}

// Only scale, update speed, iterations and gravity cross over; no body or joint of the source is
// copied.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& source)
    : PhysicsListener(),
      scale(source.scale),
      updateSpeed(source.updateSpeed),
      iterations(source.iterations),
      m_simulation(0, 10, this) {
    float gx = 0, gy = 0;
    source.m_simulation.Gravity(&gx, &gy);
    m_simulation.SetGravity(gx, gy);
}

CPhysicsWorld::~CPhysicsWorld() {
    // Every instance with a body in this world loses its record; every joint
    // record of this world goes.  The engine frees the rest with the world.
    for (PhysicsBody* b = m_simulation.FirstBody(); b != nullptr; b = PhysicsBody_Next(b)) {
        // A body's user may belong to a record of another world, hence the world check before
        // deleting.
        auto* instance = static_cast<CInstance*>(PhysicsBody_User(b));
        if (instance != nullptr && instance->physicsObject != nullptr && instance->physicsObject->world == this) {
            delete instance->physicsObject;
            instance->physicsObject = nullptr;
        }
    }
    CPhysicsJoint_ForgetWorld(this);
}

// ---- the step -----------------------------------------------------------------------------

void CPhysicsWorld::PushPathInstances(CRoom* room) {
    if (room == nullptr) return;
    // Walkers are gathered first because an end-of-path event may create or destroy instances;
    // each is looked up again by id before advancing and after its event.
    std::vector<std::pair<CInstance*, int32_t>> walkers;
    for (CInstance* i = room->Active().head; i != nullptr; i = i->next)
        if (i->path_index >= 0 && !i->markedForDeletion) walkers.emplace_back(i, i->GetId());
    uint64_t stamp = Run_NextEventStamp();
    for (auto [instance, id] : walkers) {
        if (InstanceTable_Find(id) != instance || instance->markedForDeletion) continue;
        // Only an instance whose creation stamp is not after the stamp taken above gets the
        // end-of-path event.
        if (instance->AdvancePath() && instance->creationStamp <= stamp)
            Perform_Event_Instance(instance, instance, EVENT_OTHER, kOtherEndOfPath);
        if (InstanceTable_Find(id) != instance) continue;
        CPhysicsObject* object = instance->physicsObject;
        // Non-dynamic bodies follow the path: the instance's new pixel place, times scale, is
        // pushed to the body, while dynamic bodies stay with the simulation.
        if (object != nullptr && object->world == this && PhysicsBody_Type(object->body) != kPhysicsDynamic)
            object->SetPosition(instance->GetX() * scale, instance->GetY() * scale);
    }
}

void CPhysicsWorld::Step(int32_t roomSpeed, CRoom* room) {
    // A room speed below 1 skips everything, path movement included.
    if (roomSpeed < 1) return;
    PushPathInstances(room);
    // A paused world still moves path instances but neither steps, writes bodies back nor raises
    // collision events.
    if (paused) return;
    if (updateSpeed > 0) {
        int64_t speed = updateSpeed;
        // Sub-steps per room step are capped at kPhysicsMaxSubSteps, the product taken in 64 bits
        // so it cannot overflow.
        if (speed > int64_t(roomSpeed) * kPhysicsMaxSubSteps) speed = int64_t(roomSpeed) * kPhysicsMaxSubSteps;
        float dt = 1.0f / static_cast<float>(speed);
        // n sub-steps per room step, the last shortened to the fraction left. Example: update
        // speed 60, room speed 25: dt = 1/60, n = 2.4, so steps of 1/60, 1/60 and 0.4/60, together
        // 1/25 second.
        float n = static_cast<float>(speed) / static_cast<float>(roomSpeed);
        int32_t iter = std::clamp(iterations, 1, kPhysicsMaxIterations);
        while (n > 0) {
            float step = n > 1 ? dt : n * dt;
            m_simulation.Step(step, iter, iter);
            g_physicsTime += step;
            // Holds the inverse length of the last sub-step, which may be shorter than dt.
            m_inverseStep = 1.0f / step;
            n -= 1;
        }
    }
    // Forces are cleared once per room step, after all sub-steps, not between them.
    m_simulation.ClearForces();
    for (PhysicsBody* b = m_simulation.FirstBody(); b != nullptr; b = PhysicsBody_Next(b)) {
        auto* instance = static_cast<CInstance*>(PhysicsBody_User(b));
        if (instance == nullptr) continue;
        float x = 0, y = 0;
        PhysicsBody_Position(b, &x, &y);
        // Engine units back to room pixels; the angle is negated and turned to degrees, the
        // reverse of CreateBody.
        instance->SetPosition(x / scale, y / scale);
        instance->SetImageAngle(-PhysicsBody_Angle(b) * 180.0f / kPi);
    }
    // Collision events run only after every instance has its new place.
    RaiseCollisionEvents();
}

// Open addressing with linear probing over a power-of-two table; the pair is ordered by address so
// (a, b) and (b, a) probe alike. Returns the slot holding the pair or the first empty one; Contact
// keeps the table at most half full, so an empty slot always ends the probe.
size_t CPhysicsWorld::FindContactSlot(const void* a, const void* b) const {
    auto low = reinterpret_cast<uintptr_t>(a < b ? a : b), high = reinterpret_cast<uintptr_t>(a < b ? b : a);
    size_t mask = m_contactSlots.size() - 1;
    size_t k = ((low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full)) >> 7 & mask;
    for (;; k = (k + 1) & mask) {
        uint32_t slot = m_contactSlots[k];
        if (slot == 0) return k;
        const ContactRecord& r = m_contacts[slot - 1];
        if ((r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a)) return k;
    }
}

void CPhysicsWorld::Contact(const void* fixtureA, const void* fixtureB, void* userA, void* userB,
                            const PhysicsManifold& manifold) {
    // The table must hold at least twice the records after this insert. Example: 40 records and 64
    // slots: 64 < 82, so it grows to 256, the first power of two from 64 reaching 164, and every
    // record is placed again since slots depend on the size.
    if (m_contactSlots.size() < 2 * (m_contacts.size() + 1)) {
        // Grow to a power of two and place every record again.
        size_t size = 64;
        while (size < 4 * (m_contacts.size() + 1)) size <<= 1;
        m_contactSlots.assign(size, 0);
        for (size_t i = 0; i < m_contacts.size(); ++i)
            m_contactSlots[FindContactSlot(m_contacts[i].fixtureA, m_contacts[i].fixtureB)] =
                static_cast<uint32_t>(i + 1);
    }
    size_t k = FindContactSlot(fixtureA, fixtureB);
    // A known fixture pair adds its manifold to its record, up to kPhysicsMaxManifolds; further
    // manifolds are dropped with a warning.
    if (m_contactSlots[k] != 0) {
        ContactRecord& record = m_contacts[m_contactSlots[k] - 1];
        if (record.count >= kPhysicsMaxManifolds) {
            dbg_csol.Output("WARNING: Too many manifolds in collision\n");
            return;
        }
        record.manifolds[record.count++] = manifold;
        return;
    }
    auto* a = static_cast<CInstance*>(userA);
    auto* b = static_cast<CInstance*>(userB);
    // Ids are kept beside the pointers so RaiseCollisionEvents can tell a destroyed instance from
    // a new one at the same address; a slot holds index + 1, so 0 means empty.
    ContactRecord record{fixtureA, fixtureB, a, b, a ? a->GetId() : 0, b ? b->GetId() : 0, 1, {}};
    record.manifolds[0] = manifold;
    m_contacts.push_back(record);
    m_contactSlots[k] = static_cast<uint32_t>(m_contacts.size());
}

void CPhysicsWorld::RaiseCollisionEvents() {
    // The two stores trade places each step, so both keep their room.
    std::vector<ContactRecord>& contacts = m_dispatching;
    contacts.clear();
    contacts.swap(m_contacts);
    std::fill(m_contactSlots.begin(), m_contactSlots.end(), 0u);
    // Records are handled newest first; a record with a body that has no instance raises nothing.
    for (size_t k = contacts.size(); k-- > 0;) {
        const ContactRecord& record = contacts[k];
        if (record.a == nullptr || record.b == nullptr) continue;
        // An event may have destroyed either instance since the record was made.
        auto alive = [](CInstance* i, int32_t id) { return InstanceTable_Find(id) == i && !i->markedForDeletion; };
        if (!alive(record.a, record.idA) || !alive(record.b, record.idB)) continue;
        // m_current lets the contact queries answer only inside these two events.
        m_current = &record;
        Perform_Event_Instance(record.a, record.b, EVENT_COLLISION, record.b->GetObjectIndex());
        // The second instance gets its event only if both instances survived the first.
        if (alive(record.a, record.idA) && alive(record.b, record.idB))
            Perform_Event_Instance(record.b, record.a, EVENT_COLLISION, record.a->GetObjectIndex());
        m_current = nullptr;
    }
}

// ---- contact queries ------------------------------------------------------------------------

const CPhysicsWorld::ContactRecord* CPhysicsWorld::CurrentFor(const CInstance* instance) const {
    // Answers only while a collision event runs, and only for one of its two instances.
    if (m_current == nullptr || instance == nullptr) return nullptr;
    return m_current->a == instance || m_current->b == instance ? m_current : nullptr;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const {
    const ContactRecord* record = CurrentFor(instance);
    if (record == nullptr) return 0;
    int32_t points = 0;
    // Points are counted across all manifolds of the pair.
    for (int32_t i = 0; i < record->count; ++i) points += record->manifolds[i].pointCount;
    return points;
}

// n numbers points across manifolds. Example: manifolds with 2 and 1 points give n 0 and 1 in the
// first, n 2 as point 0 of the second, and null for n 3 or a negative n.
const PhysicsManifold* CPhysicsWorld::ManifoldOfPoint(const CInstance* instance, int32_t n, int32_t* point) const {
    const ContactRecord* record = CurrentFor(instance);
    if (record == nullptr || n < 0) return nullptr;
    for (int32_t i = 0; i < record->count; ++i) {
        if (n < record->manifolds[i].pointCount) {
            *point = n;
            return &record->manifolds[i];
        }
        n -= record->manifolds[i].pointCount;
    }
    return nullptr;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const {
    int32_t point = 0;
    const PhysicsManifold* m = ManifoldOfPoint(instance, n, &point);
    // The point comes back in room pixels; GetCollisionNormal returns the normal unscaled.
    if (m == nullptr) return false;
    *x = m->pointX[point] / scale;
    *y = m->pointY[point] / scale;
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const {
    int32_t point = 0;
    const PhysicsManifold* m = ManifoldOfPoint(instance, n, &point);
    if (m == nullptr) return false;
    *x = m->normalX;
    *y = m->normalY;
    return true;
}

PhysicsBody* CPhysicsWorld::BodyOf(const CInstance* instance) const {
    if (instance == nullptr || instance->physicsObject == nullptr || instance->physicsObject->world != this)
        return nullptr;
    return instance->physicsObject->body;
}

bool CPhysicsWorld::TestOverlap(const CInstance* instance, const CInstance* other, float x, float y,
                                float angle) const {
    // False unless both instances have bodies in this world; x, y and angle place the first body
    // for the test.
    PhysicsBody* a = BodyOf(instance);
    PhysicsBody* b = BodyOf(other);
    if (a == nullptr || b == nullptr) return false;
    return PhysicsBody_TestOverlap(a, x, y, angle, b);
}

// ---- gravity and drawing ----------------------------------------------------------------------

void CPhysicsWorld::SetGravity(float x, float y) {
    m_simulation.SetGravity(x, y);
    // Non-zero gravity wakes sleeping bodies so they respond to it; zero gravity leaves them
    // asleep.
    if (x != 0 || y != 0) m_simulation.WakeSleepingBodies();
}

void CPhysicsWorld::DrawDebug(int32_t flags) {
    // Script flag bits 1, 2, 4, 8 and 64 map to shapes, joints, centres, boxes and pairs; other
    // bits are ignored.
    uint32_t f = 0;
    if (flags & 1) f |= kPhysicsDrawShapes;
    if (flags & 2) f |= kPhysicsDrawJoints;
    if (flags & 4) f |= kPhysicsDrawCentres;
    if (flags & 8) f |= kPhysicsDrawBoxes;
    if (flags & 64) f |= kPhysicsDrawPairs;
    // A zero, negative or NaN scale draws nothing, which also keeps 1 / scale from dividing by
    // zero.
    if (!(scale > 0)) return;
    RoomPainter painter(1.0f / scale);
    m_simulation.Draw(f, &painter);
}

// ---- categories ---------------------------------------------------------------------------------

int32_t CPhysicsWorld::FindCategory(int32_t objectIndex) const {
    for (int32_t k = 0; k < kPhysicsCategorySlots; ++k)
        if (m_slots[k].object == objectIndex) return k;
    return -1;
}

// Returns the object's slot, or claims the first free slot (object -1) with category bit 1 << slot
// and an empty mask. Example: slots 0 and 1 taken, slot 2 free: the object gets category 4. With
// every slot taken it reports and returns -1.
int32_t CPhysicsWorld::AssignCategory(int32_t objectIndex) {
    int32_t slot = FindCategory(objectIndex);
    if (slot >= 0) return slot;
    slot = FindCategory(-1);
    if (slot < 0) {
        char message[512];
        std::snprintf(message, sizeof message,
                      "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                      "collision overheads where possible.",
                      Object_Name(objectIndex));
        Error_Show_Action(message, false);
        return -1;
    }
    m_slots[slot] = Slot{objectIndex, 1u << slot, 0};
    return slot;
}

int32_t CPhysicsWorld::Representative(int32_t objectIndex) const {
    // Climbs the parent chain while each parent has as many collision partners as the object, so a
    // child with its parent's partner count shares the parent's category. Example: a child with 2
    // partners, its parent with 2, the grandparent with 0: the parent represents the child. Only
    // counts are compared.
    size_t partners = Partners(objectIndex).size();
    int32_t representative = objectIndex;
    const CObject* object = Object_Data(objectIndex);
    // A bounded walk: parent chains never loop, but the table may change.
    for (int32_t guard = 0; object != nullptr && guard < 100000; ++guard) {
        int32_t parent = object->ParentIndex();
        if (parent < 0 || Object_Data(parent) == nullptr || Partners(parent).size() != partners) break;
        representative = parent;
        object = Object_Data(parent);
    }
    return representative;
}

int32_t CPhysicsWorld::GetCategory(int32_t objectIndex) {
    // Objects without collision pairs get no slot (-1). Otherwise each partner in a slot, by its
    // own index or its representative, gets this slot's category in its mask and this mask gets
    // theirs; any widening marks the filters dirty. Partners without a slot yet are linked when
    // they get one themselves.
    std::vector<int32_t> partners = Partners(objectIndex);
    if (partners.empty()) return -1;
    int32_t slot = AssignCategory(Representative(objectIndex));
    if (slot < 0) return -1;
    Slot& own = m_slots[slot];
    for (int32_t partner : partners) {
        int32_t partnerRepresentative = Representative(partner);
        for (Slot& other : m_slots) {
            if (other.object < 0 || (other.object != partner && other.object != partnerRepresentative)) continue;
            uint32_t mask = own.mask | other.category;
            uint32_t otherMask = other.mask | own.category;
            if (mask != own.mask || otherMask != other.mask) m_filtersDirty = true;
            own.mask = mask;
            other.mask = otherMask;
        }
    }
    return slot;
}

void CPhysicsWorld::RefreshFilters() {
    // Sets every body with a slot to that slot's current category and mask; bodies without a slot
    // keep their filter.
    for (PhysicsBody* b = m_simulation.FirstBody(); b != nullptr; b = PhysicsBody_Next(b)) {
        auto* instance = static_cast<CInstance*>(PhysicsBody_User(b));
        if (instance == nullptr || instance->physicsObject == nullptr) continue;
        int32_t slot = instance->physicsObject->slot;
        if (slot < 0) continue;
        m_simulation.SetFilter(b, m_slots[slot].category, m_slots[slot].mask);
    }
    m_filtersDirty = false;
}

// ---- the room's hooks ---------------------------------------------------------------------------

void RoomPhysics_MakeWorld(CRoom* room) {
    // Replaces any earlier world; deleting it drops its instances' body records and its joint
    // records.
    delete room->physicsWorld;
    room->physicsWorld = new CPhysicsWorld(room->pixelToMetre, room->speed);
    room->physicsWorld->SetGravity(static_cast<float>(room->gravityX), static_cast<float>(room->gravityY));
}

void RoomPhysics_CopyWorld(CRoom* room, const CRoom* source) {
    RoomPhysics_FreeWorld(room);
    if (source->physicsWorld != nullptr) room->physicsWorld = new CPhysicsWorld(*source->physicsWorld);
}

void RoomPhysics_FreeWorld(CRoom* room) {
    delete room->physicsWorld;
    room->physicsWorld = nullptr;
}

bool RoomPhysics_CreateBody(CRoom* room, CInstance* instance) {
    if (room == nullptr || room->physicsWorld == nullptr) return false;
    // True whenever the instance ends up with a body record, which may be an earlier one when this
    // binding failed.
    room->physicsWorld->CreateObjectBody(instance);
    return instance->physicsObject != nullptr;
}

void RoomPhysics_FreeBody(CPhysicsObject* body) {
    // Destroys the engine body through its own world, then frees the record.
    if (body == nullptr) return;
    if (body->world != nullptr) body->world->DestroyBody(body);
    delete body;
}

bool RoomPhysics_HasWorld(const CRoom* room) { return room != nullptr && room->physicsWorld != nullptr; }

void RoomPhysics_Step(CRoom* room) {
    if (room != nullptr && room->physicsWorld != nullptr) room->physicsWorld->Step(room->speed, room);
}

void CPhysicsObject::DrawDebug(float pixelsPerMetre) {
    // A non-finite scale draws nothing.
    if (body == nullptr || !std::isfinite(pixelsPerMetre)) return;
    RoomPainter painter(pixelsPerMetre);
    PhysicsBody_Draw(body, &painter);
}
