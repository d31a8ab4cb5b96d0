// The Box2D glue.  Every engine call that asserts on its arguments or on a
// locked world is guarded here: the engine's asserts end the process, so a
// bad script call must never reach one.
#include "platform/physics_engine.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Each handle is the engine object's own address under another pointer type and is never
// dereferenced as itself, so B(H(x)) gives back x. A handle is valid exactly as long as the engine
// object it names.
b2Body* B(PhysicsBody* body) { return reinterpret_cast<b2Body*>(body); }
const b2Body* B(const PhysicsBody* body) { return reinterpret_cast<const b2Body*>(body); }
PhysicsBody* H(b2Body* body) { return reinterpret_cast<PhysicsBody*>(body); }
b2Joint* J(PhysicsJoint* joint) { return reinterpret_cast<b2Joint*>(joint); }
const b2Joint* J(const PhysicsJoint* joint) { return reinterpret_cast<const b2Joint*>(joint); }
PhysicsJoint* HJ(b2Joint* joint) { return reinterpret_cast<PhysicsJoint*>(joint); }

// There is one handler per process, shared by every simulation. It stays null until
// PhysicsEngine_SetRefusalHandler sets it, and while it is null refusals are silent.
PhysicsRefusalHandler g_refusalHandler = nullptr;

// False after telling the handler which condition failed.
bool Holds(bool condition, const char* text) {
    // The handler runs only on failure and receives the engine's own wording of the condition that
    // would otherwise have asserted.
    if (!condition && g_refusalHandler != nullptr) g_refusalHandler(text);
    return condition;
}
bool Unlocked(const b2World* world) { return Holds(!world->IsLocked(), "IsLocked() == false"); }

bool Finite(float v) { return std::isfinite(v); }
bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }
// A place whose bounding boxes stay finite in the broad phase.
constexpr float kFarthest = 1e15f;
// Rejects NaN, infinities and any coordinate whose magnitude reaches kFarthest: x = 2e15 fails,
// while x = -9.9e14 passes.
bool Place(float x, float y) { return Finite(x, y) && std::fabs(x) < kFarthest && std::fabs(y) < kFarthest; }
// NaN, infinities, zero and negatives all become 0: a damping of -1 gives 0, while 0.3 stays 0.3.
float NonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

// A fixture's 32-bit category (high half) and mask (low half) live in its
// user data word.
uintptr_t PackFilter(uint32_t category, uint32_t mask) {
    // The category goes to bits 32..63 and the mask to bits 0..31. Category 2 with mask 0xFFFF
    // packs to 0x000000020000FFFF.
    return (static_cast<uint64_t>(category) << 32) | mask;
}
uint32_t CategoryOf(const b2Fixture* f) {
    // Reads the high half written by PackFilter. The category bits inside the engine's b2Filter
    // are not consulted anywhere in this file.
    return static_cast<uint32_t>(static_cast<uint64_t>(const_cast<b2Fixture*>(f)->GetUserData().pointer) >> 32);
}
uint32_t MaskOf(const b2Fixture* f) {
    // The low 32 bits hold the mask from PackFilter.
    return static_cast<uint32_t>(const_cast<b2Fixture*>(f)->GetUserData().pointer & 0xFFFFFFFFu);
}

// A distance joint's frequency and damping ratio (which the engine turns
// into stiffness and damping) live in its user data word.
void SetSpring(b2Joint* joint, float frequency, float ratio) {
    // The floats' bit patterns are copied rather than converted, so a value such as 0.7 comes back
    // exactly from Spring. memcpy avoids reading a float through an integer pointer.
    uint32_t f = 0, r = 0;
    std::memcpy(&f, &frequency, 4);
    std::memcpy(&r, &ratio, 4);
    // Frequency bits take the high half and ratio bits the low half, the same layout as
    // PackFilter.
    joint->GetUserData().pointer = (static_cast<uint64_t>(f) << 32) | r;
}
void Spring(const b2Joint* joint, float* frequency, float* ratio) {
    // Inverse of SetSpring: each 32-bit half is copied back into a float bit for bit. A new
    // distance joint reads 0 and 0, because CreateDistanceJoint stores SetSpring(joint, 0, 0)
    // before anything reads the word.
    uint64_t word = const_cast<b2Joint*>(joint)->GetUserData().pointer;
    uint32_t f = static_cast<uint32_t>(word >> 32), r = static_cast<uint32_t>(word & 0xFFFFFFFFu);
    std::memcpy(frequency, &f, 4);
    std::memcpy(ratio, &r, 4);
}

// Applies a distance joint's spring: none (frequency 0) keeps the length
// rigid; otherwise a soft spring around the length.
void ApplySpring(b2DistanceJoint* joint) {
    float frequency = 0, ratio = 0;
    Spring(joint, &frequency, &ratio);
    // The test is false for 0, for negatives and for NaN, so any of these takes the rigid branch.
    if (frequency > 0) {
        float stiffness = 0, damping = 0;
        // The engine derives stiffness and damping from the frequency in hertz, the damping ratio
        // and the masses of the two bodies.
        b2LinearStiffness(stiffness, damping, frequency, ratio, joint->GetBodyA(), joint->GetBodyB());
        joint->SetStiffness(stiffness);
        joint->SetDamping(damping);
        // With the limits opened to 0 and b2_maxFloat, only the spring governs the length.
        joint->SetMinLength(0.0f);
        joint->SetMaxLength(b2_maxFloat);
    } else {
        joint->SetStiffness(0.0f);
        joint->SetDamping(0.0f);
        // Both limits are pinned to the current length with no stiffness, so the distance cannot
        // change. Rerunning this after any length change moves the pins to the new length.
        joint->SetMinLength(joint->GetLength());
        joint->SetMaxLength(joint->GetLength());
    }
}

uint32_t ColourOf(const b2Color& c) {
    // Each channel is scaled by 256 and clamped, so 1.0 gives 255, 0.5 gives 128 and negatives
    // give 0. Red lands in the low byte, green in bits 8..15 and blue in bits 16..23; alpha is
    // dropped.
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v * 256.0f, 0.0f, 255.0f)); };
    return channel(c.r) | (channel(c.g) << 8) | (channel(c.b) << 16);
}

// A convex hull that the engine accepts: at least 3 points that are not
// too close, not all on a line, with some area.
bool PolygonAcceptable(const PhysicsShapeDef& shape) {
    // Points are interleaved x,y pairs, so shape.points holds 2 * pointCount floats.
    int32_t n = shape.pointCount;
    if (n < 3 || n > b2_maxPolygonVertices) return false;
    std::vector<b2Vec2> unique;
    for (int32_t i = 0; i < n; ++i) {
        b2Vec2 v(shape.points[2 * i], shape.points[2 * i + 1]);
        // IsValid fails for NaN or infinite coordinates, which would otherwise poison the hull and
        // area below.
        if (!v.IsValid()) return false;
        bool close = false;
        // A point closer than half a linear slop to one already kept is merged into it. Only the
        // first point of each such cluster survives.
        for (const b2Vec2& u : unique)
            if (b2DistanceSquared(v, u) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)) close = true;
        if (!close) unique.push_back(v);
    }
    // Fewer than three distinct points cannot enclose any area.
    if (unique.size() < 3) return false;
    // The monotone chain below needs the points sorted by x, with ties broken by y.
    std::sort(unique.begin(), unique.end(),
              [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // The buffer has room for the lower and upper chains together.
    std::vector<b2Vec2> hull(2 * unique.size());
    size_t k = 0;
    // A positive cross product is a left turn. Popping while it is <= 0 drops right turns and
    // collinear points, so the hull keeps only strict corners in counter-clockwise order.
    auto cross = [](const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) { return b2Cross(a - o, b - o); };
    // Builds the lower chain from left to right.
    for (size_t i = 0; i < unique.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], unique[i]) <= 0) --k;
        hull[k++] = unique[i];
    }
    // Builds the upper chain from right to left. The bound t = k + 1 keeps pops from eating into
    // the lower chain, and the loop visits unique[size-2] down to unique[0].
    for (size_t i = unique.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], unique[i - 1]) <= 0) --k;
        hull[k++] = unique[i - 1];
    }
    // The last point pushed is always unique[0], repeated to close the loop, so dropping it leaves
    // the distinct corners. For the unit square's four corners, k ends at 5 and count is 4.
    size_t count = k - 1;
    if (count < 3) return false;
    float area = 0;
    for (size_t i = 0; i < count; ++i) {
        // The shoelace sum gives twice the signed area, positive for the hull's counter-clockwise
        // order. The unit square sums to 2, for an area of 1.
        area += b2Cross(hull[i], hull[(i + 1) % count]);
        // Any hull edge no longer than one full linear slop rejects the shape, a stricter bound
        // than the half slop used for merging.
        if (b2DistanceSquared(hull[i], hull[(i + 1) % count]) <= b2_linearSlop * b2_linearSlop) return false;
    }
    // Slivers with an area at or below 1e-5 square units are refused.
    return 0.5f * area > 1e-5f;
}

}  // namespace

// Replaces the handler for every simulation. Passing null makes refusals silent again.
void PhysicsEngine_SetRefusalHandler(PhysicsRefusalHandler handler) { g_refusalHandler = handler; }

// Impl owns the b2World and implements each engine callback interface, registering itself for all
// of them. One object therefore receives this world's contacts, collision filtering, destruction
// notices and debug drawing.
struct PhysicsSimulation::Impl final : b2ContactListener, b2ContactFilter, b2DestructionListener, b2Draw {
    explicit Impl(float gx, float gy, PhysicsListener* l) : world(b2Vec2(gx, gy)), listener(l) {
        world.SetAllowSleeping(true);
        world.SetContactListener(this);
        world.SetContactFilter(this);
        world.SetDestructionListener(this);
        world.SetDebugDraw(this);
    }

    b2World world;
    PhysicsListener* listener;
    // Set only for the duration of Draw. The drawing overrides below use it, so they must run only
    // inside that call.
    PhysicsPainter* painter = nullptr;
    // Bodies and joints whose removal was requested while the world was locked. Step destroys them
    // once world.Step has returned.
    std::vector<b2Body*> doomedBodies;
    std::vector<b2Joint*> doomedJoints;

    // ---- engine callbacks ----
    void Record(b2Contact* contact) {
        b2WorldManifold wm;
        // The world manifold gives the contact normal and points in world coordinates.
        contact->GetWorldManifold(&wm);
        PhysicsManifold m;
        m.normalX = wm.normal.x;
        m.normalY = wm.normal.y;
        // The count is capped at 2, so at most two points are copied into m.
        m.pointCount = std::min(contact->GetManifold()->pointCount, 2);
        for (int32_t i = 0; i < m.pointCount; ++i) {
            m.pointX[i] = wm.points[i].x;
            m.pointY[i] = wm.points[i].y;
        }
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        // The listener receives both fixtures as opaque pointers, along with each body's user
        // value, which is the def.user given to CreateBody.
        listener->Contact(a, b, reinterpret_cast<void*>(a->GetBody()->GetUserData().pointer),
                          reinterpret_cast<void*>(b->GetBody()->GetUserData().pointer), m);
    }
    void BeginContact(b2Contact* contact) override {
        // Sensor contacts are never solved, so PostSolve never fires for them. They are reported
        // here instead, once, when the overlap begins.
        if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) Record(contact);
    }
    // Solid contacts are reported after each step's solve while they stay touching, so the same
    // pair can be recorded on many steps.
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override { Record(contact); }

    // Replaces the engine's default filter. An equal non-zero group decides alone: positive means
    // always collide, negative means never. Otherwise each side's mask must accept the other's
    // category. For example, A with category 1 and mask 2 meets B with category 2 and mask 1, so
    // they collide; if B's mask were 4 they would not.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const b2Filter& fa = a->GetFilterData();
        const b2Filter& fb = b->GetFilterData();
        if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0) return fa.groupIndex > 0;
        return (MaskOf(a) & CategoryOf(b)) != 0 && (CategoryOf(a) & MaskOf(b)) != 0;
    }

    // The engine calls this for each joint it destroys along with a body, so the listener can drop
    // its handle before the memory is freed.
    void SayGoodbye(b2Joint* joint) override { listener->JointGone(HJ(joint)); }
    void SayGoodbye(b2Fixture*) override {}

    // ---- debug drawing ----
    void Outline(const b2Vec2* v, int32 n, const b2Color& c) {
        uint32_t colour = ColourOf(c);
        for (int32 i = 0; i < n; ++i) {
            const b2Vec2& p = v[i];
            const b2Vec2& q = v[(i + 1) % n];
            painter->Line(p.x, p.y, q.x, q.y, colour);
        }
    }
    void DrawPolygon(const b2Vec2* v, int32 n, const b2Color& c) override { Outline(v, n, c); }
    // Solid polygons are drawn as outlines only, like the hollow ones.
    void DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& c) override { Outline(v, n, c); }
    void DrawCircle(const b2Vec2& p, float r, const b2Color& c) override { painter->Circle(p.x, p.y, r, ColourOf(c)); }
    // The axis argument is ignored, so solid circles look the same as hollow ones.
    void DrawSolidCircle(const b2Vec2& p, float r, const b2Vec2&, const b2Color& c) override {
        painter->Circle(p.x, p.y, r, ColourOf(c));
    }
    void DrawSegment(const b2Vec2& p, const b2Vec2& q, const b2Color& c) override {
        painter->Line(p.x, p.y, q.x, q.y, ColourOf(c));
    }
    void DrawTransform(const b2Transform& xf) override {
        // With ColourOf's layout, which puts red in the low byte, the x axis is drawn red and the
        // y axis blue, each 0.4 world units long.
        const float axis = 0.4f;
        b2Vec2 p = xf.p, px = p + axis * xf.q.GetXAxis(), py = p + axis * xf.q.GetYAxis();
        painter->Line(p.x, p.y, px.x, px.y, 0x0000FF);
        painter->Line(p.x, p.y, py.x, py.y, 0xFF0000);
    }
    void DrawPoint(const b2Vec2& p, float, const b2Color& c) override {
        // A point becomes a horizontal dash 0.1 units wide, and the size argument is ignored.
        painter->Line(p.x - 0.05f, p.y, p.x + 0.05f, p.y, ColourOf(c));
    }

    // ---- removals ----
    bool OwnsJoint(const b2Joint* joint) {
        // Walks the whole joint list and compares addresses, so each call costs one pass over
        // every joint in the world.
        for (b2Joint* j = world.GetJointList(); j != nullptr; j = j->GetNext())
            if (j == joint) return true;
        return false;
    }
    // Gears over `joint` go first: the engine would leave them pointing at it.
    void DestroyGearsOver(b2Joint* joint) {
        for (b2Joint* j = world.GetJointList(); j != nullptr;) {
            b2Joint* next = j->GetNext();
            if (j->GetType() == e_gearJoint) {
                auto* gear = static_cast<b2GearJoint*>(j);
                // A gear is removed when either of its source joints is the joint about to go.
                if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) {
                    // The listener is told before DestroyJoint frees the joint. The engine calls
                    // SayGoodbye only for joints destroyed implicitly with a body, not for
                    // explicit removals.
                    listener->JointGone(HJ(j));
                    world.DestroyJoint(j);
                    next = world.GetJointList();  // the list changed: start again
                }
            }
            j = next;
        }
    }
    void DestroyJointNow(b2Joint* joint) {
        // A handle whose address is not in this world's joint list is ignored.
        if (!OwnsJoint(joint)) return;
        // Only revolute and prismatic joints can drive a gear, as CreateGearJoint enforces, so
        // other types skip the scan.
        if (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint) DestroyGearsOver(joint);
        listener->JointGone(HJ(joint));
        world.DestroyJoint(joint);
    }
    void DestroyBodyNow(b2Body* body) {
        // Reading GetWorld dereferences the handle, so the body must still be alive here.
        if (body->GetWorld() != &world) return;
        // The driving joints are collected first, because destroying gears attached to this body
        // would unlink edges from the list being walked.
        std::vector<b2Joint*> geared;
        for (b2JointEdge* e = body->GetJointList(); e != nullptr; e = e->next)
            if (e->joint->GetType() == e_revoluteJoint || e->joint->GetType() == e_prismaticJoint)
                geared.push_back(e->joint);
        for (b2Joint* j : geared) DestroyGearsOver(j);
        world.DestroyBody(body);  // its joints say goodbye
    }
};

// Non-finite gravity components become 0, so (NaN, -10) gives (0, -10).
PhysicsSimulation::PhysicsSimulation(float gx, float gy, PhysicsListener* listener)
    : m_impl(new Impl(Finite(gx) ? gx : 0, Finite(gy) ? gy : 0, listener)) {}

// Deleting Impl destroys the b2World and every body, fixture and joint it holds; outstanding
// handles must not be used afterwards.
PhysicsSimulation::~PhysicsSimulation() { delete m_impl; }

// Returns true while world.Step is running, which includes every listener and filter callback.
bool PhysicsSimulation::Locked() const { return m_impl->world.IsLocked(); }

void PhysicsSimulation::SetGravity(float x, float y) {
    // Non-finite gravity is ignored without notifying the refusal handler.
    if (Finite(x, y)) m_impl->world.SetGravity(b2Vec2(x, y));
}

void PhysicsSimulation::Gravity(float* x, float* y) const {
    b2Vec2 g = m_impl->world.GetGravity();
    *x = g.x;
    *y = g.y;
}

void PhysicsSimulation::WakeSleepingBodies() {
    // Only sleeping dynamic bodies are woken; static and kinematic bodies are left alone.
    for (b2Body* b = m_impl->world.GetBodyList(); b != nullptr; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
}

void PhysicsSimulation::Step(float dt, int32_t velocityIterations, int32_t positionIterations) {
    // Both checks report to the handler. A dt of 0, a negative dt or a NaN steps nothing and also
    // leaves the queues as they are.
    if (!Unlocked(&m_impl->world) || !Holds(dt > 0 && Finite(dt), "b2IsValid(dt) && dt > 0")) return;
    // Iteration counts below 1 are raised to 1.
    m_impl->world.Step(dt, std::max(velocityIterations, 1), std::max(positionIterations, 1));
    std::vector<b2Joint*> joints;
    // Swapping into a local empties the member queue before any destruction runs.
    joints.swap(m_impl->doomedJoints);
    // Joints go before bodies. Destroying a body frees its joints, after which OwnsJoint would no
    // longer find a queued handle to one of them, and the listener would hear of it only from
    // SayGoodbye.
    for (b2Joint* j : joints) m_impl->DestroyJointNow(j);
    std::vector<b2Body*> bodies;
    bodies.swap(m_impl->doomedBodies);
    for (b2Body* b : bodies) m_impl->DestroyBodyNow(b);
}

void PhysicsSimulation::ClearForces() { m_impl->world.ClearForces(); }

PhysicsBody* PhysicsSimulation::CreateBody(const PhysicsBodyDef& def) {
    // Each check reports to the handler, and a refusal returns null, which callers must test.
    if (!Unlocked(&m_impl->world) || !Holds(Place(def.x, def.y), "def->position.IsValid()") ||
        !Holds(Finite(def.angle), "b2IsValid(def->angle)"))
        return nullptr;
    b2BodyDef bd;
    // Any type other than dynamic or kinematic makes a static body.
    bd.type = def.type == kPhysicsDynamic ? b2_dynamicBody : def.type == kPhysicsKinematic ? b2_kinematicBody
                                                                                          : b2_staticBody;
    bd.position.Set(def.x, def.y);
    bd.angle = def.angle;
    // Negative or non-finite damping becomes 0.
    bd.linearDamping = NonNegative(def.linearDamping);
    bd.angularDamping = NonNegative(def.angularDamping);
    bd.allowSleep = true;
    bd.awake = def.awake;
    // This value is read back by Record and by PhysicsBody_User.
    bd.userData.pointer = reinterpret_cast<uintptr_t>(def.user);
    return H(m_impl->world.CreateBody(&bd));
}

bool PhysicsSimulation::AddFixture(PhysicsBody* body, const PhysicsFixtureDef& def, const char** why) {
    // Only these two texts are ever written to *why; a body from another world is also reported as
    // kLocked.
    static const char* const kLocked = "the physics world is stepping";
    static const char* const kShape = "the shape is not a valid convex polygon or circle";
    if (!Holds(!Locked(), "IsLocked() == false") || !Owns(body)) {
        *why = kLocked;
        return false;
    }
    // The shapes are locals because CreateFixture clones the shape it is given.
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2FixtureDef fd;
    if (def.shape.circle) {
        // A zero, negative or non-finite radius is refused. The circle stays centred on the body
        // origin, since m_p is never set.
        if (!Finite(def.shape.radius) || def.shape.radius <= 0) {
            *why = kShape;
            return false;
        }
        circle.m_radius = def.shape.radius;
        fd.shape = &circle;
    } else {
        if (!PolygonAcceptable(def.shape)) {
            *why = kShape;
            return false;
        }
        // pointCount was checked against b2_maxPolygonVertices by PolygonAcceptable, so the array
        // fits.
        b2Vec2 points[b2_maxPolygonVertices];
        for (int32_t i = 0; i < def.shape.pointCount; ++i)
            points[i].Set(def.shape.points[2 * i], def.shape.points[2 * i + 1]);
        // Set receives the raw points, including any near-duplicates that the check merged away.
        polygon.Set(points, def.shape.pointCount);
        fd.shape = &polygon;
    }
    fd.density = NonNegative(def.density);
    fd.friction = NonNegative(def.friction);
    // Only non-finite restitution is replaced; any finite value passes through unchanged.
    fd.restitution = Finite(def.restitution) ? def.restitution : 0.0f;
    fd.isSensor = def.sensor;
    // The group is narrowed to int16. The engine's own category and mask bits keep their defaults,
    // because ShouldCollide reads the packed user data instead.
    fd.filter.groupIndex = static_cast<int16>(def.group);
    fd.userData.pointer = PackFilter(def.category, def.mask);
    B(body)->CreateFixture(&fd);
    return true;
}

void PhysicsSimulation::DestroyBody(PhysicsBody* body) {
    if (body == nullptr) return;
    if (Locked()) {
        // A queued body stays in the world, still colliding and reporting, until the current Step
        // finishes.
        m_impl->doomedBodies.push_back(B(body));
        return;
    }
    m_impl->DestroyBodyNow(B(body));
}

bool PhysicsSimulation::Owns(const PhysicsBody* body) const {
    // Reading GetWorld dereferences the body, so a non-null handle must point at a live body.
    return body != nullptr && B(body)->GetWorld() == &m_impl->world;
}

// Returns null when the world has no bodies; PhysicsBody_Next walks the rest of the list.
PhysicsBody* PhysicsSimulation::FirstBody() { return H(m_impl->world.GetBodyList()); }

void PhysicsSimulation::SetFilter(PhysicsBody* body, uint32_t category, uint32_t mask) {
    if (!Owns(body)) return;
    for (b2Fixture* f = B(body)->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        // Unchanged fixtures skip Refilter, which would flag their contacts for refiltering on the
        // next step.
        if (f->GetUserData().pointer == PackFilter(category, mask)) continue;
        f->GetUserData().pointer = PackFilter(category, mask);
        f->Refilter();
    }
}

namespace {

bool JoinableBodies(PhysicsSimulation* sim, PhysicsBody* a, PhysicsBody* b) {
    // Only the lock check notifies the handler; a body joined to itself or taken from another
    // world fails silently.
    return Holds(!sim->Locked(), "IsLocked() == false") && a != b && sim->Owns(a) && sim->Owns(b);
}

}  // namespace

PhysicsJoint* PhysicsSimulation::CreateDistanceJoint(PhysicsBody* a, PhysicsBody* b, float ax, float ay, float bx,
                                                     float by, bool collide) {
    if (!JoinableBodies(this, a, b) || !Finite(ax, ay) || !Finite(bx, by)) return nullptr;
    b2DistanceJointDef def;
    // Anchors are world points, and Initialize measures the rest length between them.
    def.Initialize(B(a), B(b), b2Vec2(ax, ay), b2Vec2(bx, by));
    def.collideConnected = collide;
    b2Joint* joint = m_impl->world.CreateJoint(&def);
    // The spring word starts at zero, so the joint begins rigid at its measured length until
    // kFrequency is set above 0.
    SetSpring(joint, 0, 0);
    ApplySpring(static_cast<b2DistanceJoint*>(joint));
    return HJ(joint);
}

PhysicsJoint* PhysicsSimulation::CreateRevoluteJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float lower,
                                                     float upper, bool limit, float maxTorque, float speed,
                                                     bool motor, bool collide) {
    // Equal limits are accepted. The anchor is a world point, and Initialize records the bodies'
    // current relative angle as the reference angle.
    if (!JoinableBodies(this, a, b) || !Finite(x, y) || !Finite(lower, upper) || lower > upper) return nullptr;
    b2RevoluteJointDef def;
    def.Initialize(B(a), B(b), b2Vec2(x, y));
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = limit;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return HJ(m_impl->world.CreateJoint(&def));
}

PhysicsJoint* PhysicsSimulation::CreatePrismaticJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float axisX,
                                                      float axisY, float lower, float upper, bool limit,
                                                      float maxForce, float speed, bool motor, bool collide) {
    // An axis shorter than b2_epsilon is refused because Initialize normalizes it, and a zero axis
    // has no direction.
    if (!JoinableBodies(this, a, b) || !Finite(x, y) || !Finite(axisX, axisY) || !Finite(lower, upper) ||
        lower > upper || b2Vec2(axisX, axisY).Length() < b2_epsilon)
        return nullptr;
    b2PrismaticJointDef def;
    def.Initialize(B(a), B(b), b2Vec2(x, y), b2Vec2(axisX, axisY));
    def.lowerTranslation = lower;
    def.upperTranslation = upper;
    def.enableLimit = limit;
    def.maxMotorForce = maxForce;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return HJ(m_impl->world.CreateJoint(&def));
}

// The two unnamed floats are accepted but ignored; Initialize derives both rope lengths from the
// anchors.
PhysicsJoint* PhysicsSimulation::CreatePulleyJoint(PhysicsBody* a, PhysicsBody* b, float groundAX, float groundAY,
                                                   float groundBX, float groundBY, float localAX, float localAY,
                                                   float localBX, float localBY, float ratio, float, float,
                                                   bool collide) {
    if (!JoinableBodies(this, a, b) || !Finite(groundAX, groundAY) || !Finite(groundBX, groundBY) ||
        !Finite(localAX, localAY) || !Finite(localBX, localBY) || !Finite(ratio) || ratio <= b2_epsilon)
        return nullptr;
    b2PulleyJointDef def;
    // Anchors arrive in each body's local frame and are converted to world points, since
    // Initialize takes world anchors.
    b2Vec2 anchorA = B(a)->GetWorldPoint(b2Vec2(localAX, localAY));
    b2Vec2 anchorB = B(b)->GetWorldPoint(b2Vec2(localBX, localBY));
    def.Initialize(B(a), B(b), b2Vec2(groundAX, groundAY), b2Vec2(groundBX, groundBY), anchorA, anchorB, ratio);
    def.collideConnected = collide;
    return HJ(m_impl->world.CreateJoint(&def));
}

PhysicsJoint* PhysicsSimulation::CreateGearJoint(PhysicsBody* a, PhysicsBody* b, PhysicsJoint* joint1,
                                                 PhysicsJoint* joint2, float ratio) {
    // Both source joints must be live joints of this world. Their types are checked on the next
    // lines.
    if (!JoinableBodies(this, a, b) || !Finite(ratio) || joint1 == nullptr || joint2 == nullptr ||
        !m_impl->OwnsJoint(J(joint1)) || !m_impl->OwnsJoint(J(joint2)))
        return nullptr;
    for (b2Joint* j : {J(joint1), J(joint2)})
        if (j->GetType() != e_revoluteJoint && j->GetType() != e_prismaticJoint) return nullptr;
    // The gear joins the second bodies of its two joints.
    if (J(joint1)->GetBodyB() == J(joint2)->GetBodyB()) return nullptr;
    b2GearJointDef def;
    def.bodyA = B(a);
    def.bodyB = B(b);
    def.joint1 = J(joint1);
    def.joint2 = J(joint2);
    // The engine keeps coordinate1 + ratio * coordinate2 constant. With a ratio of 2, turning the
    // first joint by 1 turns the second by -0.5.
    def.ratio = ratio;
    return HJ(m_impl->world.CreateJoint(&def));
}

void PhysicsSimulation::DestroyJoint(PhysicsJoint* joint) {
    if (joint == nullptr) return;
    if (Locked()) {
        // Queued like DestroyBody, so the joint keeps acting until the current Step ends.
        m_impl->doomedJoints.push_back(J(joint));
        return;
    }
    m_impl->DestroyJointNow(J(joint));
}

void PhysicsSimulation::Draw(uint32_t flags, PhysicsPainter* painter) {
    // Each public flag maps to one engine bit, and unknown bits are ignored.
    uint32 drawFlags = 0;
    if (flags & kPhysicsDrawShapes) drawFlags |= b2Draw::e_shapeBit;
    if (flags & kPhysicsDrawJoints) drawFlags |= b2Draw::e_jointBit;
    if (flags & kPhysicsDrawCentres) drawFlags |= b2Draw::e_centerOfMassBit;
    if (flags & kPhysicsDrawBoxes) drawFlags |= b2Draw::e_aabbBit;
    if (flags & kPhysicsDrawPairs) drawFlags |= b2Draw::e_pairBit;
    // Nothing is drawn when no flag is set or while a step is running.
    if (drawFlags == 0 || Locked()) return;
    m_impl->painter = painter;
    m_impl->SetFlags(drawFlags);
    m_impl->world.DebugDraw();
    // The flags are cleared and the painter is dropped, so debug drawing happens only inside this
    // call.
    m_impl->SetFlags(0);
    m_impl->painter = nullptr;
}

// ---- bodies -------------------------------------------------------------------------------

PhysicsBody* PhysicsBody_Next(PhysicsBody* body) { return H(B(body)->GetNext()); }
// Returns the def.user pointer given to CreateBody.
void* PhysicsBody_User(const PhysicsBody* body) {
    return reinterpret_cast<void*>(const_cast<b2Body*>(B(body))->GetUserData().pointer);
}

PhysicsBodyType PhysicsBody_Type(const PhysicsBody* body) {
    switch (B(body)->GetType()) {
        case b2_dynamicBody: return kPhysicsDynamic;
        case b2_kinematicBody: return kPhysicsKinematic;
        default: return kPhysicsStatic;
    }
}

void PhysicsBody_SetType(PhysicsBody* body, PhysicsBodyType type) {
    // A type change during a step is reported and ignored.
    if (!Unlocked(B(body)->GetWorld())) return;
    B(body)->SetType(type == kPhysicsDynamic ? b2_dynamicBody : type == kPhysicsKinematic ? b2_kinematicBody
                                                                                         : b2_staticBody);
}

void PhysicsBody_Position(const PhysicsBody* body, float* x, float* y) {
    *x = B(body)->GetPosition().x;
    *y = B(body)->GetPosition().y;
}

float PhysicsBody_Angle(const PhysicsBody* body) { return B(body)->GetAngle(); }

void PhysicsBody_SetTransform(PhysicsBody* body, float x, float y, float angle) {
    if (!Unlocked(B(body)->GetWorld()) || !Holds(Place(x, y), "position.IsValid()") ||
        !Holds(Finite(angle), "b2IsValid(angle)"))
        return;
    // Placement is refused beyond kFarthest, and the body is woken afterwards so it responds at
    // its new place.
    B(body)->SetTransform(b2Vec2(x, y), angle);
    B(body)->SetAwake(true);
}

void PhysicsBody_LinearVelocity(const PhysicsBody* body, float* x, float* y) {
    *x = B(body)->GetLinearVelocity().x;
    *y = B(body)->GetLinearVelocity().y;
}

void PhysicsBody_SetLinearVelocity(PhysicsBody* body, float x, float y) {
    // Non-finite velocity is reported and ignored; finite values are set directly.
    if (Holds(Finite(x, y), "v.IsValid()")) B(body)->SetLinearVelocity(b2Vec2(x, y));
}

float PhysicsBody_AngularVelocity(const PhysicsBody* body) { return B(body)->GetAngularVelocity(); }
void PhysicsBody_SetAngularVelocity(PhysicsBody* body, float omega) {
    if (Holds(Finite(omega), "b2IsValid(w)")) B(body)->SetAngularVelocity(omega);
}
void PhysicsBody_SetAwake(PhysicsBody* body, bool awake) { B(body)->SetAwake(awake); }
bool PhysicsBody_Awake(const PhysicsBody* body) { return B(body)->IsAwake(); }

void PhysicsBody_ApplyForce(PhysicsBody* body, float px, float py, float fx, float fy) {
    // Non-dynamic bodies and non-finite inputs are dropped silently. The true argument wakes the
    // body, and the point is in world coordinates.
    if (B(body)->GetType() != b2_dynamicBody || !Finite(px, py) || !Finite(fx, fy)) return;
    B(body)->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

// Same rules as ApplyForce, but the impulse changes the velocity at once rather than during the
// next step.
void PhysicsBody_ApplyImpulse(PhysicsBody* body, float px, float py, float ix, float iy) {
    if (B(body)->GetType() != b2_dynamicBody || !Finite(px, py) || !Finite(ix, iy)) return;
    B(body)->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void PhysicsBody_ApplyTorque(PhysicsBody* body, float torque) {
    if (B(body)->GetType() != b2_dynamicBody || !Finite(torque)) return;
    B(body)->ApplyTorque(torque, true);
}

// Maps a local point through the body's full transform, translation included; WorldVector below
// applies the rotation only.
void PhysicsBody_WorldPoint(const PhysicsBody* body, float x, float y, float* wx, float* wy) {
    b2Vec2 p = B(body)->GetWorldPoint(b2Vec2(x, y));
    *wx = p.x;
    *wy = p.y;
}

void PhysicsBody_WorldVector(const PhysicsBody* body, float x, float y, float* wx, float* wy) {
    b2Vec2 v = B(body)->GetWorldVector(b2Vec2(x, y));
    *wx = v.x;
    *wy = v.y;
}

float PhysicsBody_Mass(const PhysicsBody* body) { return B(body)->GetMass(); }
float PhysicsBody_Inertia(const PhysicsBody* body) { return B(body)->GetInertia(); }

void PhysicsBody_LocalCentre(const PhysicsBody* body, float* x, float* y) {
    *x = B(body)->GetLocalCenter().x;
    *y = B(body)->GetLocalCenter().y;
}

void PhysicsBody_WorldCentre(const PhysicsBody* body, float* x, float* y) {
    *x = B(body)->GetWorldCenter().x;
    *y = B(body)->GetWorldCenter().y;
}

// Returns false on any refusal; the values are checked for finiteness before anything changes.
bool PhysicsBody_SetMassData(PhysicsBody* body, float mass, float centreX, float centreY, float inertia) {
    if (!Unlocked(B(body)->GetWorld()) ||
        !Holds(Finite(mass) && Finite(centreX, centreY) && Finite(inertia), "b2IsValid(massData->mass)"))
        return false;
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    // The engine keeps the inertia about the centre, which must stay positive.
    float effectiveMass = mass > 0 ? mass : 1.0f;
    // For example, mass 2, centre (1, 0) and inertia 1 give 1 - 2 * 1 = -1, which is refused,
    // while inertia 3 gives 1 and is accepted. A non-positive mass counts as 1. Bodies with fixed
    // rotation, and inertia of 0 or less, skip the test.
    if (inertia > 0 && !B(body)->IsFixedRotation() && inertia - effectiveMass * b2Dot(data.center, data.center) <= 0)
        return false;
    B(body)->SetMassData(&data);
    return true;
}

bool PhysicsBody_Bullet(const PhysicsBody* body) { return B(body)->IsBullet(); }
void PhysicsBody_SetBullet(PhysicsBody* body, bool bullet) { B(body)->SetBullet(bullet); }
bool PhysicsBody_FixedRotation(const PhysicsBody* body) { return B(body)->IsFixedRotation(); }
void PhysicsBody_SetFixedRotation(PhysicsBody* body, bool fixed) {
    // Changing fixed rotation resets the mass data, so it is refused during a step.
    if (Unlocked(B(body)->GetWorld())) B(body)->SetFixedRotation(fixed);
}
bool PhysicsBody_Enabled(const PhysicsBody* body) { return B(body)->IsEnabled(); }
void PhysicsBody_SetEnabled(PhysicsBody* body, bool enabled) {
    if (Unlocked(B(body)->GetWorld())) B(body)->SetEnabled(enabled);
}

// Body a's shapes are tested as if placed at (x, y, angle), ignoring a's own transform, against b
// where it currently stands. Every child of every fixture pair is tried, the first overlap returns
// true, and a body without fixtures gives false.
bool PhysicsBody_TestOverlap(const PhysicsBody* a, float x, float y, float angle, const PhysicsBody* b) {
    if (!Finite(x, y) || !Finite(angle)) return false;
    b2Transform xfA(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& xfB = B(b)->GetTransform();
    for (const b2Fixture* fa = B(a)->GetFixtureList(); fa != nullptr; fa = fa->GetNext()) {
        for (const b2Fixture* fb = B(b)->GetFixtureList(); fb != nullptr; fb = fb->GetNext()) {
            for (int32 i = 0; i < fa->GetShape()->GetChildCount(); ++i)
                for (int32 k = 0; k < fb->GetShape()->GetChildCount(); ++k)
                    if (b2TestOverlap(fa->GetShape(), i, fb->GetShape(), k, xfA, xfB)) return true;
        }
    }
    return false;
}

void PhysicsBody_Draw(const PhysicsBody* body, PhysicsPainter* painter) {
    // Draws at once in white, with no flags and no lock check. Only circle and polygon fixtures
    // are drawn.
    const b2Transform& xf = B(body)->GetTransform();
    const uint32_t colour = 0xFFFFFF;
    for (const b2Fixture* f = B(body)->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        if (f->GetType() == b2Shape::e_circle) {
            const auto* circle = static_cast<const b2CircleShape*>(f->GetShape());
            // The circle's local centre m_p goes through the body transform.
            b2Vec2 c = b2Mul(xf, circle->m_p);
            painter->Circle(c.x, c.y, circle->m_radius, colour);
        } else if (f->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(f->GetShape());
            for (int32 i = 0; i < polygon->m_count; ++i) {
                b2Vec2 p = b2Mul(xf, polygon->m_vertices[i]);
                b2Vec2 q = b2Mul(xf, polygon->m_vertices[(i + 1) % polygon->m_count]);
                painter->Line(p.x, p.y, q.x, q.y, colour);
            }
        }
    }
    // Every joint attached to this body is drawn, so a joint between two drawn bodies appears
    // twice.
    for (const b2JointEdge* e = B(body)->GetJointList(); e != nullptr; e = e->next) {
        const b2Joint* j = e->joint;
        b2Vec2 a = j->GetAnchorA(), b = j->GetAnchorB();
        // Revolute joints are marked with a cross at anchor A; other joints get a line between
        // their anchors.
        if (j->GetType() == e_revoluteJoint)
            painter->Cross(a.x, a.y, colour);
        else
            painter->Line(a.x, a.y, b.x, b.y, colour);
    }
}

// ---- joints -------------------------------------------------------------------------------

PhysicsJointKind PhysicsJoint_Kind(const PhysicsJoint* joint) {
    // Joint types without a case map to kPhysicsJointOther.
    switch (J(joint)->GetType()) {
        case e_distanceJoint: return kPhysicsJointDistance;
        case e_revoluteJoint: return kPhysicsJointRevolute;
        case e_prismaticJoint: return kPhysicsJointPrismatic;
        case e_pulleyJoint: return kPhysicsJointPulley;
        case e_gearJoint: return kPhysicsJointGear;
        default: return kPhysicsJointOther;
    }
}

PhysicsBody* PhysicsJoint_BodyA(PhysicsJoint* joint) { return H(J(joint)->GetBodyA()); }
PhysicsBody* PhysicsJoint_BodyB(PhysicsJoint* joint) { return H(J(joint)->GetBodyB()); }

namespace {

// The values follow declaration order, from kAnchor1X at 0 to kFrequency at 18, so callers passing
// raw integers depend on that order.
enum JointCode : int32_t {
    kAnchor1X, kAnchor1Y, kAnchor2X, kAnchor2Y, kReactionX, kReactionY, kReactionTorque, kMotorSpeed, kAngle,
    kMotorTorque, kMaxMotorTorque, kTranslation, kSpeed, kMotorForce, kMaxMotorForce, kLength1, kLength2,
    kDampingRatio, kFrequency
};

}  // namespace

// Each typed pointer is non-null only for its own joint type, so a code that does not fit the
// joint returns 0. invDt is the inverse time step used to turn impulses into the reaction force
// and torque and the motor values.
float PhysicsJoint_Value(PhysicsJoint* handle, int32_t code, float invDt) {
    b2Joint* joint = J(handle);
    b2JointType type = joint->GetType();
    auto* revolute = type == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
    auto* prismatic = type == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(joint) : nullptr;
    auto* distance = type == e_distanceJoint ? static_cast<b2DistanceJoint*>(joint) : nullptr;
    auto* pulley = type == e_pulleyJoint ? static_cast<b2PulleyJoint*>(joint) : nullptr;
    float frequency = 0, ratio = 0;
    // Frequency and ratio come from the joint's user data word, not from the engine.
    if (distance != nullptr) Spring(joint, &frequency, &ratio);
    switch (code) {
        case kAnchor1X: return joint->GetAnchorA().x;
        case kAnchor1Y: return joint->GetAnchorA().y;
        case kAnchor2X: return joint->GetAnchorB().x;
        case kAnchor2Y: return joint->GetAnchorB().y;
        case kReactionX: return joint->GetReactionForce(invDt).x;
        case kReactionY: return joint->GetReactionForce(invDt).y;
        case kReactionTorque: return joint->GetReactionTorque(invDt);
        case kMotorSpeed:
            return revolute ? revolute->GetMotorSpeed() : prismatic ? prismatic->GetMotorSpeed() : 0.0f;
        case kAngle: return revolute ? revolute->GetJointAngle() : 0.0f;
        case kMotorTorque: return revolute ? revolute->GetMotorTorque(invDt) : 0.0f;
        case kTranslation: return prismatic ? prismatic->GetJointTranslation() : 0.0f;
        case kSpeed: return prismatic ? prismatic->GetJointSpeed() : 0.0f;
        case kMotorForce: return prismatic ? prismatic->GetMotorForce(invDt) : 0.0f;
        // kLength1 means the rest length on a distance joint and the first rope length on a
        // pulley.
        case kLength1: return distance ? distance->GetLength() : pulley ? pulley->GetLengthA() : 0.0f;
        case kLength2: return pulley ? pulley->GetLengthB() : 0.0f;
        case kDampingRatio: return distance ? ratio : 0.0f;
        case kFrequency: return distance ? frequency : 0.0f;
        default: return 0.0f;
    }
}

void PhysicsJoint_SetValue(PhysicsJoint* handle, int32_t code, float value) {
    b2Joint* joint = J(handle);
    // Non-finite values are ignored before the joint type is examined.
    if (!Finite(value)) return;
    b2JointType type = joint->GetType();
    auto* revolute = type == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
    auto* prismatic = type == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(joint) : nullptr;
    auto* distance = type == e_distanceJoint ? static_cast<b2DistanceJoint*>(joint) : nullptr;
    float frequency = 0, ratio = 0;
    if (distance != nullptr) Spring(joint, &frequency, &ratio);
    switch (code) {
        case kMotorSpeed:
            if (revolute == nullptr && prismatic == nullptr) return;
            // Both bodies are woken so that a new speed takes effect even on sleeping bodies.
            joint->GetBodyA()->SetAwake(true);
            joint->GetBodyB()->SetAwake(true);
            if (revolute) revolute->SetMotorSpeed(value);
            if (prismatic) prismatic->SetMotorSpeed(value);
            return;
        case kMaxMotorTorque:
            if (revolute) revolute->SetMaxMotorTorque(value);
            return;
        case kMaxMotorForce:
            if (prismatic) prismatic->SetMaxMotorForce(value);
            return;
        case kLength1:
            if (distance == nullptr) return;
            distance->SetLength(value);
            // ApplySpring moves the rigid pins from the old length to the new one, or recomputes
            // the spring for it.
            ApplySpring(distance);
            return;
        case kDampingRatio:
            if (distance == nullptr) return;
            // Stores the new ratio alongside the existing frequency, then derives stiffness and
            // damping again.
            SetSpring(joint, frequency, value);
            ApplySpring(distance);
            return;
        case kFrequency:
            if (distance == nullptr) return;
            // A frequency of 0 or less turns the joint rigid at its current length.
            SetSpring(joint, value, ratio);
            ApplySpring(distance);
            return;
        default: return;
    }
}

void PhysicsJoint_EnableMotor(PhysicsJoint* handle, bool enable) {
    b2Joint* joint = J(handle);
    // Joints other than revolute and prismatic are left untouched.
    if (joint->GetType() == e_revoluteJoint) static_cast<b2RevoluteJoint*>(joint)->EnableMotor(enable);
    if (joint->GetType() == e_prismaticJoint) static_cast<b2PrismaticJoint*>(joint)->EnableMotor(enable);
}
