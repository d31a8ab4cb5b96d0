#pragma once
// A room's physics world and what lives in it: the bodies of instances, the
// fixture templates that scripts fill in and bind to instances, and the
// joints between bodies.  The world works in metres; the room in pixels
// (world units = pixels x scale).  Each room step the world takes its own
// number of sub-steps, copies the bodies back to their instances and raises
// the contacts of those sub-steps as collision events.
//
// Only objects with collision events between them collide: each such object
// gets one of 32 collision categories, whose masks name the categories of
// its partners.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/physics_engine.h"

class CInstance;
class CRoom;
class CPhysicsWorld;

constexpr int32_t kPhysicsCategorySlots = 32;
constexpr int32_t kPhysicsMaxManifolds = 8;
// A room step takes at most this many sub-steps: an update speed beyond
// room speed x this steps the same time in this many shorter sub-steps, so a
// huge update speed from a script cannot stall the game (or, past 2^24
// sub-steps, never end the step at all).
constexpr int32_t kPhysicsMaxSubSteps = 256;
// The solver's velocity and position iterations a sub-step stop here: each
// is a pass over every contact and joint.
constexpr int32_t kPhysicsMaxIterations = 256;

// An instance's body.
struct CPhysicsObject {
    PhysicsBody* body = nullptr;
    int32_t slot = -1;              // the category slot of the instance's object, or -1
    CPhysicsWorld* world = nullptr;  // the world that holds the body

    // Metres; keeps the angle; wakes the body.
    void SetPosition(float x, float y);
    // Degrees.
    void SetRotation(float degrees);
    // Metres per second; a static body given a velocity becomes kinematic.
    void SetLinearVelocity(float vx, float vy);
    // Degrees per second.
    void SetAngularVelocity(float degreesPerSecond);
    void ApplyForce(float x, float y, float fx, float fy);
    void ApplyImpulse(float x, float y, float ix, float iy);
    void ApplyLocalForce(float x, float y, float fx, float fy);
    void ApplyLocalImpulse(float x, float y, float ix, float iy);
    void ApplyTorque(float torque);
    bool SetMassProperties(float mass, float centreX, float centreY, float inertia);
    // Outlines of the body's fixtures and joints; `pixelsPerMetre` = 1 / scale.
    void DrawDebug(float pixelsPerMetre);
};

// A fixture template: a shape and its material, bound to instances.
class CPhysicsFixture {
public:
    enum Shape : int32_t { kNoShape, kCircle, kBox, kPolygon };

    float linearDamping = 0, angularDamping = 0;
    bool awake = true;
    bool kinematic = false;
    int32_t id = 0;
    Shape shape = kNoShape;
    int32_t pointCount = 0;  // polygon points added so far
    PhysicsFixtureDef def;   // shape (metres), material, flags

    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetPolygonShape();
    // False when the shape is not a polygon or has 8 points already (the
    // point is refused), or when the polygon is concave or anti-clockwise
    // (reported; the point stays).
    bool AddPoint(float x, float y);
};

CPhysicsFixture* CPhysicsFixture_Create();
CPhysicsFixture* CPhysicsFixture_Find(int32_t id);
bool CPhysicsFixture_Delete(int32_t id);
void CPhysicsFixture_FreeAll();

// A joint record.
struct CPhysicsJoint {
    PhysicsJoint* joint = nullptr;
    int32_t id = 0;
    CPhysicsWorld* world = nullptr;
};

CPhysicsJoint* CPhysicsJoint_Find(int32_t id);
void CPhysicsJoint_FreeAll();
// Drops the records of a world's joints (the world is going).
void CPhysicsJoint_ForgetWorld(CPhysicsWorld* world);
float CPhysicsJoint_GetValue(CPhysicsJoint* joint, int32_t code);
void CPhysicsJoint_SetValue(CPhysicsJoint* joint, int32_t code, float value);
void CPhysicsJoint_EnableMotor(CPhysicsJoint* joint, bool on);

class CPhysicsWorld final : PhysicsListener {
public:
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // A copied room's world: the settings and gravity, no bodies.
    explicit CPhysicsWorld(const CPhysicsWorld& source);
    ~CPhysicsWorld() override;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // Once a room step, from the motion stage.
    void Step(int32_t roomSpeed, CRoom* room);
    void SetGravity(float x, float y);
    void DrawDebug(int32_t flags);

    int32_t GetCollisionPointCount(const CInstance* instance) const;
    bool GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
    bool GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const;
    // x, y in metres, angle in radians.
    bool TestOverlap(const CInstance* instance, const CInstance* other, float x, float y, float angle) const;

    // Binds the template to the instance (a new body, or another fixture on
    // its body).  False, reported, when it cannot.
    bool CreateBody(CPhysicsFixture* fixture, CInstance* instance);
    // The instance's body from its object's physics properties.
    void CreateObjectBody(CInstance* instance);
    // Removes an instance's body record (and its body when it is in this world).
    void DestroyBody(CPhysicsObject* object);

    // Joints (metres, radians); the new joint's id, or -1.
    int32_t CreateDistanceJoint(CInstance* a, CInstance* b, float ax, float ay, float bx, float by, bool collide);
    int32_t CreateRevoluteJoint(CInstance* a, CInstance* b, float x, float y, float lower, float upper, bool limit,
                                float maxTorque, float speed, bool motor, bool collide);
    int32_t CreatePrismaticJoint(CInstance* a, CInstance* b, float x, float y, float axisX, float axisY, float lower,
                                 float upper, bool limit, float maxForce, float speed, bool motor, bool collide);
    int32_t CreatePulleyJoint(CInstance* a, CInstance* b, float gax, float gay, float gbx, float gby, float lax,
                              float lay, float lbx, float lby, float ratio, float maxA, float maxB, bool collide);
    int32_t CreateGearJoint(CInstance* a, CInstance* b, CPhysicsJoint* joint1, CPhysicsJoint* joint2, float ratio);
    bool DeleteJoint(int32_t id);

    // Collision categories.
    int32_t FindCategory(int32_t objectIndex) const;
    int32_t AssignCategory(int32_t objectIndex);
    int32_t GetCategory(int32_t objectIndex);
    void RefreshFilters();

    PhysicsSimulation& Simulation() { return m_simulation; }
    // The inverse of the last sub-step's time (for reaction forces).
    float InverseStep() const { return m_inverseStep; }

    float scale;
    int32_t updateSpeed;
    int32_t iterations = 10;
    bool paused = false;

private:
    struct Slot {
        int32_t object = -1;
        uint32_t category = 0, mask = 0;
    };
    struct ContactRecord {
        const void* fixtureA;
        const void* fixtureB;
        CInstance* a;
        CInstance* b;
        int32_t idA, idB;
        int32_t count;
        PhysicsManifold manifolds[kPhysicsMaxManifolds];
    };

    void Contact(const void* fixtureA, const void* fixtureB, void* userA, void* userB,
                 const PhysicsManifold& manifold) override;
    void JointGone(PhysicsJoint* joint) override;
    const ContactRecord* CurrentFor(const CInstance* instance) const;
    const PhysicsManifold* ManifoldOfPoint(const CInstance* instance, int32_t n, int32_t* point) const;
    int32_t RecordJoint(PhysicsJoint* joint);
    PhysicsBody* BodyOf(const CInstance* instance) const;
    int32_t Representative(int32_t objectIndex) const;
    void PushPathInstances(CRoom* room);
    void RaiseCollisionEvents();

    PhysicsSimulation m_simulation;
    std::vector<ContactRecord> m_contacts;     // recorded by the step
    std::vector<ContactRecord> m_dispatching;  // raised as collision events
    // Open addressing over the step's records: a slot holds a record's index
    // + 1 (0 empty); the table stays at least twice the records.
    std::vector<uint32_t> m_contactSlots;
    size_t FindContactSlot(const void* a, const void* b) const;
    const ContactRecord* m_current = nullptr;
    Slot m_slots[kPhysicsCategorySlots];
    bool m_filtersDirty = false;
    float m_inverseStep = 0;
};

// Seconds of physics stepped in the whole run.
double Physics_TotalTime();
// The current room's world, or null.
CPhysicsWorld* Physics_CurrentWorld();
