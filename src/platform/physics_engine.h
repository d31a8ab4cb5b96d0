#pragma once
// The rigid-body engine (Box2D) behind the game world's physics: one
// simulation per room world, its bodies, fixtures and joints, as opaque
// handles in metres and radians.  The glue checks every argument that the
// engine would assert on and answers false or null instead, so no call made
// through here can abort the process.
//
// Collision filtering uses 32 categories: each fixture carries its own
// 32-bit category and mask bits (the engine's own filter has 16), tested by
// the glue's contact filter together with the engine's group index.
//
// Removing a body or joint while the simulation is stepping (from inside one
// of its callbacks) is deferred until the step has returned.
#include <cstdint>

// A call the engine would have stopped the process on (a locked world, a
// value that is not finite) is refused; the handler, when one is set, hears
// the condition that failed, as the engine would have stated it.
using PhysicsRefusalHandler = void (*)(const char* condition);
void PhysicsEngine_SetRefusalHandler(PhysicsRefusalHandler handler);

struct PhysicsBody;   // an engine body
struct PhysicsJoint;  // an engine joint

enum PhysicsBodyType : int32_t { kPhysicsStatic = 0, kPhysicsKinematic = 1, kPhysicsDynamic = 2 };

constexpr int32_t kPhysicsMaxPolygonPoints = 8;

struct PhysicsShapeDef {
    bool circle = true;
    float radius = 0;
    int32_t pointCount = 0;
    float points[2 * kPhysicsMaxPolygonPoints] = {};  // (x, y) pairs of a polygon
};

struct PhysicsFixtureDef {
    PhysicsShapeDef shape;
    float density = 0, friction = 0.2f, restitution = 0;
    bool sensor = false;
    int32_t group = 0;
    uint32_t category = 1, mask = 0xFFFFFFFFu;
};

struct PhysicsBodyDef {
    PhysicsBodyType type = kPhysicsStatic;
    float x = 0, y = 0, angle = 0;
    float linearDamping = 0, angularDamping = 0;
    bool awake = true;
    void* user = nullptr;  // handed back with the body and its contacts
};

// A contact's world manifold: its normal and up to two points.
struct PhysicsManifold {
    float normalX = 0, normalY = 0;
    int32_t pointCount = 0;
    float pointX[2] = {}, pointY[2] = {};
};

// What a simulation tells its owner.
class PhysicsListener {
public:
    virtual ~PhysicsListener() = default;
    // A contact of the step: on every contact the solver handled, and when a
    // contact of a sensor begins.  `fixtureA` and `fixtureB` identify the
    // fixture pair for the step.
    virtual void Contact(const void* fixtureA, const void* fixtureB, void* userA, void* userB,
                         const PhysicsManifold& manifold) = 0;
    // A joint is going (with its body, or a gear over a joint that goes).
    virtual void JointGone(PhysicsJoint* joint) = 0;
};

// Drawing of the simulation in metres; colours are 0xBBGGRR.
class PhysicsPainter {
public:
    virtual ~PhysicsPainter() = default;
    virtual void Line(float x1, float y1, float x2, float y2, uint32_t colour) = 0;
    virtual void Circle(float x, float y, float radius, uint32_t colour) = 0;
    // A small X marking a point (a revolute joint's anchor).
    virtual void Cross(float x, float y, uint32_t colour) = 0;
};

// Debug-draw flags of PhysicsSimulation::Draw.
constexpr uint32_t kPhysicsDrawShapes = 1, kPhysicsDrawJoints = 2, kPhysicsDrawCentres = 4,
                   kPhysicsDrawBoxes = 8, kPhysicsDrawPairs = 16;

class PhysicsSimulation {
public:
    PhysicsSimulation(float gravityX, float gravityY, PhysicsListener* listener);
    ~PhysicsSimulation();
    PhysicsSimulation(const PhysicsSimulation&) = delete;
    PhysicsSimulation& operator=(const PhysicsSimulation&) = delete;

    // True while a step runs (inside the engine's callbacks).
    bool Locked() const;
    void SetGravity(float x, float y);
    void Gravity(float* x, float* y) const;
    // Wakes every dynamic body that sleeps.
    void WakeSleepingBodies();
    // Steps by dt seconds (dt above 0), then performs the removals asked for
    // during the step.
    void Step(float dt, int32_t velocityIterations, int32_t positionIterations);
    void ClearForces();

    // Null when the simulation is stepping or a value is not finite.
    PhysicsBody* CreateBody(const PhysicsBodyDef& def);
    // False (with *why set) when the shape is not one the engine accepts.
    bool AddFixture(PhysicsBody* body, const PhysicsFixtureDef& def, const char** why);
    // Removes a body of this simulation with its fixtures and joints
    // (a gear over one of those joints goes first).
    void DestroyBody(PhysicsBody* body);
    bool Owns(const PhysicsBody* body) const;
    // The bodies, for walks: FirstBody, then PhysicsBody_Next.
    PhysicsBody* FirstBody();
    // Every fixture of the body takes the category and mask; the contacts
    // are filtered again.
    void SetFilter(PhysicsBody* body, uint32_t category, uint32_t mask);

    // Joints: null when the engine would refuse them (same body twice, bodies
    // of another simulation, limits out of order, a zero axis or ratio).
    PhysicsJoint* CreateDistanceJoint(PhysicsBody* a, PhysicsBody* b, float ax, float ay, float bx, float by,
                                      bool collide);
    PhysicsJoint* CreateRevoluteJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float lower, float upper,
                                      bool limit, float maxTorque, float speed, bool motor, bool collide);
    PhysicsJoint* CreatePrismaticJoint(PhysicsBody* a, PhysicsBody* b, float x, float y, float axisX, float axisY,
                                       float lower, float upper, bool limit, float maxForce, float speed, bool motor,
                                       bool collide);
    PhysicsJoint* CreatePulleyJoint(PhysicsBody* a, PhysicsBody* b, float groundAX, float groundAY, float groundBX,
                                    float groundBY, float localAX, float localAY, float localBX, float localBY,
                                    float ratio, float maxLengthA, float maxLengthB, bool collide);
    // Null unless both joints are revolute or prismatic joints of this simulation.
    PhysicsJoint* CreateGearJoint(PhysicsBody* a, PhysicsBody* b, PhysicsJoint* joint1, PhysicsJoint* joint2,
                                  float ratio);
    // Removes a joint of this simulation (gears over it first).
    void DestroyJoint(PhysicsJoint* joint);

    void Draw(uint32_t flags, PhysicsPainter* painter);

private:
    struct Impl;
    Impl* m_impl;
};

PhysicsBody* PhysicsBody_Next(PhysicsBody* body);
void* PhysicsBody_User(const PhysicsBody* body);
PhysicsBodyType PhysicsBody_Type(const PhysicsBody* body);
void PhysicsBody_SetType(PhysicsBody* body, PhysicsBodyType type);
void PhysicsBody_Position(const PhysicsBody* body, float* x, float* y);
float PhysicsBody_Angle(const PhysicsBody* body);
// Moves and turns the body and wakes it (values that are not finite are refused).
void PhysicsBody_SetTransform(PhysicsBody* body, float x, float y, float angle);
void PhysicsBody_LinearVelocity(const PhysicsBody* body, float* x, float* y);
void PhysicsBody_SetLinearVelocity(PhysicsBody* body, float x, float y);
float PhysicsBody_AngularVelocity(const PhysicsBody* body);
void PhysicsBody_SetAngularVelocity(PhysicsBody* body, float omega);
void PhysicsBody_SetAwake(PhysicsBody* body, bool awake);
bool PhysicsBody_Awake(const PhysicsBody* body);
// Dynamic bodies only; the body is woken.
void PhysicsBody_ApplyForce(PhysicsBody* body, float px, float py, float fx, float fy);
void PhysicsBody_ApplyImpulse(PhysicsBody* body, float px, float py, float ix, float iy);
void PhysicsBody_ApplyTorque(PhysicsBody* body, float torque);
void PhysicsBody_WorldPoint(const PhysicsBody* body, float x, float y, float* wx, float* wy);
void PhysicsBody_WorldVector(const PhysicsBody* body, float x, float y, float* wx, float* wy);
float PhysicsBody_Mass(const PhysicsBody* body);
// Rotational inertia about the body's origin.
float PhysicsBody_Inertia(const PhysicsBody* body);
void PhysicsBody_LocalCentre(const PhysicsBody* body, float* x, float* y);
void PhysicsBody_WorldCentre(const PhysicsBody* body, float* x, float* y);
// False (nothing changed) when the inertia about the centre would not be positive.
bool PhysicsBody_SetMassData(PhysicsBody* body, float mass, float centreX, float centreY, float inertia);
bool PhysicsBody_Bullet(const PhysicsBody* body);
void PhysicsBody_SetBullet(PhysicsBody* body, bool bullet);
bool PhysicsBody_FixedRotation(const PhysicsBody* body);
void PhysicsBody_SetFixedRotation(PhysicsBody* body, bool fixed);
bool PhysicsBody_Enabled(const PhysicsBody* body);
void PhysicsBody_SetEnabled(PhysicsBody* body, bool enabled);
// True when a fixture of `a`, placed at (x, y, angle), overlaps a fixture of
// `b` where it stands.
bool PhysicsBody_TestOverlap(const PhysicsBody* a, float x, float y, float angle, const PhysicsBody* b);
// The outlines of the body's fixtures and its joints.
void PhysicsBody_Draw(const PhysicsBody* body, PhysicsPainter* painter);

// Joint values by the script's field codes (phy_joint_*); a code that does
// not fit the joint's kind reads 0 and writes nothing.
enum PhysicsJointKind : int32_t {
    kPhysicsJointOther, kPhysicsJointDistance, kPhysicsJointRevolute, kPhysicsJointPrismatic,
    kPhysicsJointPulley, kPhysicsJointGear
};
PhysicsJointKind PhysicsJoint_Kind(const PhysicsJoint* joint);
PhysicsBody* PhysicsJoint_BodyA(PhysicsJoint* joint);
PhysicsBody* PhysicsJoint_BodyB(PhysicsJoint* joint);
// invDt: the inverse of the last step's time, for reaction forces and motor torques.
float PhysicsJoint_Value(PhysicsJoint* joint, int32_t code, float invDt);
void PhysicsJoint_SetValue(PhysicsJoint* joint, int32_t code, float value);
void PhysicsJoint_EnableMotor(PhysicsJoint* joint, bool enable);
