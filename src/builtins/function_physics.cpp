// The "Physics.." family: the physics_* built-ins and the phy_* variables.
// Scripts speak pixels and degrees; the world takes metres (pixels x the
// world's scale) and radians.  Every failure is a non-fatal error that
// leaves the world as it was.
#include <cmath>
#include <cstdio>
#include <vector>

#include "builtins/function_game.h"
#include "builtins/function_math.h"
#include "builtins/media_families.h"
#include "script/builtin_vars.h"
#include "script/error_report.h"
#include "script/instance_lookup.h"
#include "world/instance.h"
#include "world/main_loop.h"
#include "world/physics_world.h"
#include "world/room.h"

namespace {

// Pi here has float precision. As a worked example, 90 degrees times this factor gives about
// 1.5707964.
constexpr double kDegreesToRadians = 3.1415927 / 180.0;
// Values at or above this are instance ids. Other values that are not one of the negative
// constants are treated as object indices by Targets and JointInstance.
constexpr int32_t kFirstInstanceId = 100000;
// Targets maps kSelf to self's id and handles kAll. JointInstance maps kSelf and kOther. Any other
// negative value goes to the object walk.
constexpr int32_t kSelf = -1, kOther = -2, kAll = -3;

// Shared message texts. The joint creators build their own message when a body is missing and a
// world exists.
const char* const kNoWorld = "The current room does not have a physics world representation";
const char* const kNoFixture = "The physics fixture does not exist";
const char* const kNoBody = "The instance does not have an associated physics representation";
const char* const kNoJoint = "A joint does not exist";

// Every error path in this file reports through here, with false as the second argument.
void Fail(const char* message) { Error_Show_Action(message, false); }

// Real, F and R read argument i as a double, a float, and a rounded integer.
double Real(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i); }
float F(int32_t argc, const ScriptValue* args, int32_t i) { return static_cast<float>(Real(argc, args, i)); }
int32_t R(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
// Rounded, then above 0.5.
bool RFlag(int32_t argc, const ScriptValue* args, int32_t i) { return R(argc, args, i) > 0; }
// The real itself above 0.5.
bool HFlag(int32_t argc, const ScriptValue* args, int32_t i) { return Real(argc, args, i) > 0.5; }
// Degrees in, radians out as a float; 180 becomes about 3.1415927.
float Deg(int32_t argc, const ScriptValue* args, int32_t i) {
    return static_cast<float>(Real(argc, args, i) * kDegreesToRadians);
}

// Reads the current world on every call and may return null, so each handler tests it before use.
CPhysicsWorld* World() { return Physics_CurrentWorld(); }
// Pixels to metres in the current world (which the caller has checked).
float S(int32_t argc, const ScriptValue* args, int32_t i) {
    // As a worked example, with a scale of 0.1 a 32-pixel argument becomes 3.2 metres. This
    // dereferences World() without a check.
    return static_cast<float>(Real(argc, args, i) * World()->scale);
}

// Argument 0 is always the fixture id. A miss is reported here, so callers only test for null.
CPhysicsFixture* FixtureArg(int32_t argc, const ScriptValue* args) {
    CPhysicsFixture* fixture = CPhysicsFixture_Find(R(argc, args, 0));
    if (fixture == nullptr) Fail(kNoFixture);
    return fixture;
}

// The instances a bind or overlap target names, in list order.
bool Targets(CInstance* self, int32_t target, std::vector<CInstance*>* out) {
    // Self becomes its own id and then goes through the instance-id branch below. With a null self
    // the value stays kSelf.
    if (target == kSelf) target = self != nullptr ? self->GetId() : target;
    if (target == kAll) {
        // With no room there is nothing to add, but the call still counts as success.
        if (g_RunRoom == nullptr) return true;
        // Walks the room's active list in link order and skips instances marked for deletion.
        for (CInstance* i = g_RunRoom->Active().head; i != nullptr; i = i->next)
            if (!i->markedForDeletion) out->push_back(i);
        return true;
    }
    // A single id fails only when Instance_Find finds nothing. Unlike the other branches, this one
    // does not test markedForDeletion.
    if (target >= kFirstInstanceId) {
        CInstance* instance = Instance_Find(target);
        // This false is the only failure Targets reports; callers turn it into an error message.
        if (instance == nullptr) return false;
        out->push_back(instance);
        return true;
    }
    // Object index: collects each instance of the object that is not marked for deletion. The
    // callback returns true so the walk goes on.
    Instance_ForEachOfObject(
        target,
        [](CInstance* instance, void* context) {
            if (!instance->markedForDeletion) static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
            return true;
        },
        out);
    // An object with no instances still succeeds, leaving the output list empty.
    return true;
}

// An instance argument of a joint creator: self, other, an id, or the first
// instance of an object.
CInstance* JointInstance(CInstance* self, CInstance* other, int32_t value) {
    // Self and other are returned as given, even when null; JointBodies then reports them as not
    // found.
    if (value == kSelf) return self;
    if (value == kOther) return other;
    if (value >= kFirstInstanceId) return Instance_Find(value);
    // Stays null when the object has no instances.
    CInstance* first = nullptr;
    Instance_ForEachOfObject(
        value,
        [](CInstance* instance, void* context) {
            *static_cast<CInstance**>(context) = instance;
            // Returning false stops the walk after the first instance, which is now stored in
            // first. Marked instances are not skipped here.
            return false;
        },
        &first);
    return first;
}

// Steps 1 to 5 of every joint creator: both instances found, both with
// bodies, a world.  Null world when it reported and stopped.
CPhysicsWorld* JointBodies(const char* name, CInstance* self, CInstance* other, int32_t argc,
                           const ScriptValue* args, CInstance** a, CInstance** b) {
    // snprintf truncates any message longer than the 256-byte buffer instead of overrunning it.
    char message[256];
    // Pass 0 reads argument 0 into *a, and pass 1 reads argument 1 into *b. The first missing
    // instance stops the check.
    for (int32_t k = 0; k < 2; ++k) {
        CInstance* found = JointInstance(self, other, R(argc, args, k));
        if (found == nullptr) {
            // The message shows the rounded argument, so 5.4 is reported as 5.
            std::snprintf(message, sizeof message, "Unable to find instance: %d", R(argc, args, k));
            Fail(message);
            return nullptr;
        }
        (k == 0 ? *a : *b) = found;
    }
    // A missing body is reported in one of two ways. With a world, the message names the creator.
    // Without one, kNoWorld is reported instead.
    if ((*a)->physicsObject == nullptr || (*b)->physicsObject == nullptr) {
        if (World() != nullptr) {
            std::snprintf(message, sizeof message, "%s: An instance does not have an associated physics representation",
                          name);
            Fail(message);
        } else {
            Fail(kNoWorld);
        }
        return nullptr;
    }
    // Both bodies exist but there is no world. The error is reported, and the null World() becomes
    // the result.
    if (World() == nullptr) Fail(kNoWorld);
    return World();
}

// With needsWorld set, a missing world is reported before a missing body. The caller then knows
// S() can read the scale.
CPhysicsObject* SelfBody(CInstance* self, bool needsWorld) {
    if (needsWorld && World() == nullptr) {
        Fail(kNoWorld);
        return nullptr;
    }
    if (self == nullptr || self->physicsObject == nullptr || self->physicsObject->body == nullptr) {
        Fail(kNoBody);
        return nullptr;
    }
    return self->physicsObject;
}

// ---- world ----------------------------------------------------------------------------------

GAME_HANDLER(F_PhysicsWorldCreate) {
    // Both creation and update need a room, because the world lives on g_RunRoom.
    if (g_RunRoom == nullptr) {
        Fail("No room is available to create a physics world for");
        return;
    }
    // The scale is stored as given; S() later multiplies pixel arguments by it.
    float scale = F(argc, args, 0);
    // The first call builds the room's world. Later calls keep the same world object and only
    // replace its scale and update speed.
    if (g_RunRoom->physicsWorld == nullptr) {
        g_RunRoom->physicsWorld = new CPhysicsWorld(scale, g_RunRoom->speed);
    } else {
        g_RunRoom->physicsWorld->scale = scale;
        g_RunRoom->physicsWorld->updateSpeed = g_RunRoom->speed;
    }
}

// Tells apart "no room" from "room without a world". It returns null in both cases.
CPhysicsWorld* WorldOrFail() {
    if (g_RunRoom == nullptr) {
        Fail("No room is available to create a physics world for");
        return nullptr;
    }
    if (World() == nullptr) Fail(kNoWorld);
    return World();
}

GAME_HANDLER(F_PhysicsWorldGravity) {
    // Both gravity components pass through unscaled and unconverted.
    if (CPhysicsWorld* world = WorldOrFail()) world->SetGravity(F(argc, args, 0), F(argc, args, 1));
}

GAME_HANDLER(F_PhysicsWorldUpdateSpeed) {
    // The value is rounded before it is stored in updateSpeed.
    if (CPhysicsWorld* world = WorldOrFail()) world->updateSpeed = R(argc, args, 0);
}

GAME_HANDLER(F_PhysicsWorldUpdateIterations) {
    // The iteration count is rounded, the same as the update speed.
    if (CPhysicsWorld* world = WorldOrFail()) world->iterations = R(argc, args, 0);
}

GAME_HANDLER(F_PhysicsWorldDrawDebug) {
    // No room check is made here. The flags argument is truncated with MathArg_Trunc32 rather than
    // rounded.
    if (World() == nullptr) return Fail(kNoWorld);
    World()->DrawDebug(MathArg_Trunc32(argc, args, 0));
}

// This failure has its own message text, which starts with the function name.
GAME_HANDLER(F_PhysicsPauseEnable) {
    if (World() == nullptr)
        return Fail("physics_pause_enable() The current room does not have a physics world representation");
    // HFlag compares the raw real, so 0.5 leaves the world running and 0.6 pauses it.
    World()->paused = HFlag(argc, args, 0);
}

// ---- fixtures -------------------------------------------------------------------------------

GAME_HANDLER(F_PhysicsFixtureCreate) { ScriptValue_SetReal(result, CPhysicsFixture_Create()->id); }

// Declares a handler that finds the fixture from argument 0 and runs the statement only when it
// exists. The statement reads its value from argument 1.
#define FIXTURE_SETTER(name, statement)                       \
    GAME_HANDLER(name) {                                      \
        CPhysicsFixture* fixture = FixtureArg(argc, args);    \
        if (fixture != nullptr) statement;                    \
    }

// Ignores any further argument and always sets the flag, which is why the table lists arity 1.
FIXTURE_SETTER(F_PhysicsFixtureSetKinematic, fixture->kinematic = true)
FIXTURE_SETTER(F_PhysicsFixtureSetAwake, fixture->awake = HFlag(argc, args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetDensity, fixture->def.density = F(argc, args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetRestitution, fixture->def.restitution = F(argc, args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetFriction, fixture->def.friction = F(argc, args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetCollisionGroup, fixture->def.group = R(argc, args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetSensor, fixture->def.sensor = HFlag(argc, args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetLinearDamping, fixture->linearDamping = F(argc, args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetAngularDamping, fixture->angularDamping = F(argc, args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetPolygonShape, fixture->SetPolygonShape())

GAME_HANDLER(F_PhysicsFixtureSetCircleShape) {
    // The fixture is checked before the world, so a bad id reports kNoFixture even when there is
    // no world.
    CPhysicsFixture* fixture = FixtureArg(argc, args);
    if (fixture == nullptr) return;
    if (World() == nullptr) return Fail(kNoWorld);
    // The radius is converted from pixels to metres, which needs the world's scale.
    fixture->SetCircleShape(S(argc, args, 1));
}

GAME_HANDLER(F_PhysicsFixtureSetBoxShape) {
    CPhysicsFixture* fixture = FixtureArg(argc, args);
    if (fixture == nullptr) return;
    if (World() == nullptr) return Fail(kNoWorld);
    // Both box arguments are scaled from pixels to metres.
    fixture->SetBoxShape(S(argc, args, 1), S(argc, args, 2));
}

GAME_HANDLER(F_PhysicsFixtureAddPoint) {
    CPhysicsFixture* fixture = FixtureArg(argc, args);
    if (fixture == nullptr) return;
    if (World() == nullptr) return Fail(kNoWorld);
    // A false result from AddPoint is the only way this handler reports a bad point.
    if (!fixture->AddPoint(S(argc, args, 1), S(argc, args, 2)))
        Fail("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

// The bind target in argument 1 may be self, all, an instance id or an object index.
GAME_HANDLER(F_PhysicsFixtureBind) {
    CPhysicsFixture* fixture = FixtureArg(argc, args);
    if (fixture == nullptr) return;
    if (World() == nullptr) return Fail("Cannot bind a fixture if no physics world exists for the current room");
    std::vector<CInstance*> targets;
    // Only an instance id that cannot be found fails. An object with no instances binds nothing
    // and reports nothing.
    if (!Targets(self, R(argc, args, 1), &targets)) return Fail("  is not valid.");
    // CreateBody runs once for each collected instance, in list order; with kAll that is every
    // active instance.
    for (CInstance* instance : targets) World()->CreateBody(fixture, instance);
}

// Reports nothing itself and needs no world.
GAME_HANDLER(F_PhysicsFixtureDelete) { CPhysicsFixture_Delete(R(argc, args, 0)); }

// ---- forces and mass --------------------------------------------------------------------------

// The four pushes differ only in what the body does with the point (pixels,
// turned into metres) and the vector (taken as it is).
template <void (CPhysicsObject::*Push)(float, float, float, float)>
GAME_HANDLER(F_PhysicsPush) {
    // The world is required because S() reads its scale for the point. Only the point is
    // converted; the vector is passed as a float.
    if (CPhysicsObject* body = SelfBody(self, true))
        (body->*Push)(S(argc, args, 0), S(argc, args, 1), F(argc, args, 2), F(argc, args, 3));
}

// No argument is scaled here, so a body alone is enough and no world check is made.
GAME_HANDLER(F_PhysicsApplyTorque) {
    if (CPhysicsObject* body = SelfBody(self, false)) body->ApplyTorque(F(argc, args, 0));
}

// The mass and inertia pass through as floats. The centre, in arguments 1 and 2, is scaled to
// metres.
GAME_HANDLER(F_PhysicsMassProperties) {
    CPhysicsObject* body = SelfBody(self, true);
    if (body == nullptr) return;
    if (!body->SetMassProperties(F(argc, args, 0), S(argc, args, 1), S(argc, args, 2), F(argc, args, 3)))
        Fail("physics_mass_properties: the inertia must exceed the mass times the squared distance of the centre");
}

// The scale must be above 0 before its inverse is taken. As a worked example, 0.1 gives a factor
// of 10 from metres back to pixels.
GAME_HANDLER(F_PhysicsDrawDebug) {
    if (World() == nullptr) return Fail(kNoWorld);
    // An instance without a physics object draws nothing and reports no error.
    if (self != nullptr && self->physicsObject != nullptr && World()->scale > 0)
        self->physicsObject->DrawDebug(1.0f / World()->scale);
}

// Result is written only on the first overlap found, with 1. On no overlap, or on any failure,
// this handler leaves result as it was.
GAME_HANDLER(F_PhysicsTestOverlap) {
    if (World() == nullptr) return Fail(kNoWorld);
    if (self == nullptr || self->physicsObject == nullptr) return Fail(kNoBody);
    // The test position is scaled to metres and the angle is turned into radians.
    float x = S(argc, args, 0), y = S(argc, args, 1), angle = Deg(argc, args, 2);
    std::vector<CInstance*> targets;
    // The target comes from argument 3 and is resolved with the same rules as a fixture bind.
    if (!Targets(self, R(argc, args, 3), &targets)) return Fail("physics_test_overlap:   is not valid.");
    for (CInstance* instance : targets) {
        // Self is skipped, so it never overlaps itself.
        if (instance != self && World()->TestOverlap(self, instance, x, y, angle)) {
            ScriptValue_SetReal(result, 1);
            return;
        }
    }
}

// ---- joints ---------------------------------------------------------------------------------

GAME_HANDLER(F_PhysicsJointDistanceCreate) {
    // Every joint creator sets -1 first, so each early return answers -1.
    ScriptValue_SetReal(result, -1);
    CInstance *a = nullptr, *b = nullptr;
    // Arguments 0 and 1 name the two instances. The creator's name is used only in the
    // missing-body message.
    CPhysicsWorld* world = JointBodies("physics_joint_distance_create", self, other, argc, args, &a, &b);
    if (world == nullptr) return;
    // Arguments 2 to 5 are positions, scaled to metres, and argument 6 is a rounded flag.
    ScriptValue_SetReal(result, world->CreateDistanceJoint(a, b, S(argc, args, 2), S(argc, args, 3), S(argc, args, 4),
                                                           S(argc, args, 5), RFlag(argc, args, 6)));
}

GAME_HANDLER(F_PhysicsJointRevoluteCreate) {
    ScriptValue_SetReal(result, -1);
    CInstance *a = nullptr, *b = nullptr;
    CPhysicsWorld* world = JointBodies("physics_joint_revolute_create", self, other, argc, args, &a, &b);
    if (world == nullptr) return;
    // Arguments 2 and 3 are scaled to metres and arguments 4 and 5 are turned into radians. After
    // them come a flag, two unscaled floats and two more flags.
    ScriptValue_SetReal(result, world->CreateRevoluteJoint(a, b, S(argc, args, 2), S(argc, args, 3), Deg(argc, args, 4),
                                                           Deg(argc, args, 5), RFlag(argc, args, 6), F(argc, args, 7),
                                                           F(argc, args, 8), RFlag(argc, args, 9),
                                                           RFlag(argc, args, 10)));
}

GAME_HANDLER(F_PhysicsJointPrismaticCreate) {
    ScriptValue_SetReal(result, -1);
    CInstance *a = nullptr, *b = nullptr;
    CPhysicsWorld* world = JointBodies("physics_joint_prismatic_create", self, other, argc, args, &a, &b);
    if (world == nullptr) return;
    // Arguments 4, 5, 9 and 10 pass unscaled. Arguments 2, 3, 6 and 7 are scaled to metres.
    ScriptValue_SetReal(result, world->CreatePrismaticJoint(
                                    a, b, S(argc, args, 2), S(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                                    S(argc, args, 6), S(argc, args, 7), RFlag(argc, args, 8), F(argc, args, 9),
                                    F(argc, args, 10), RFlag(argc, args, 11), RFlag(argc, args, 12)));
}

GAME_HANDLER(F_PhysicsJointPulleyCreate) {
    ScriptValue_SetReal(result, -1);
    CInstance *a = nullptr, *b = nullptr;
    CPhysicsWorld* world = JointBodies("physics_joint_pulley_create", self, other, argc, args, &a, &b);
    if (world == nullptr) return;
    // Arguments 2 to 9 and 11 to 12 are scaled. Argument 10 alone stays unscaled, and argument 13
    // is a flag.
    ScriptValue_SetReal(result, world->CreatePulleyJoint(a, b, S(argc, args, 2), S(argc, args, 3), S(argc, args, 4),
                                                         S(argc, args, 5), S(argc, args, 6), S(argc, args, 7),
                                                         S(argc, args, 8), S(argc, args, 9), F(argc, args, 10),
                                                         S(argc, args, 11), S(argc, args, 12), RFlag(argc, args, 13)));
}

GAME_HANDLER(F_PhysicsJointGearCreate) {
    ScriptValue_SetReal(result, -1);
    CInstance *a = nullptr, *b = nullptr;
    CPhysicsWorld* world = JointBodies("physics_joint_gear_create", self, other, argc, args, &a, &b);
    if (world == nullptr) return;
    // Arguments 2 and 3 are existing joint ids. If either is missing, kNoJoint is reported and the
    // result stays -1.
    CPhysicsJoint* joint1 = CPhysicsJoint_Find(R(argc, args, 2));
    CPhysicsJoint* joint2 = CPhysicsJoint_Find(R(argc, args, 3));
    if (joint1 == nullptr || joint2 == nullptr) return Fail(kNoJoint);
    ScriptValue_SetReal(result, world->CreateGearJoint(a, b, joint1, joint2, F(argc, args, 4)));
}

// Argument 0 is the joint id for every joint handler after the creators. A miss is reported here.
CPhysicsJoint* JointArg(int32_t argc, const ScriptValue* args) {
    CPhysicsJoint* joint = CPhysicsJoint_Find(R(argc, args, 0));
    if (joint == nullptr) Fail(kNoJoint);
    return joint;
}

GAME_HANDLER(F_PhysicsJointEnableMotor) {
    // The motor flag uses rounding, so 0.5 turns it off.
    if (CPhysicsJoint* joint = JointArg(argc, args)) CPhysicsJoint_EnableMotor(joint, RFlag(argc, args, 1));
}

GAME_HANDLER(F_PhysicsJointGetValue) {
    // Argument 1 is rounded to select which value to read. A missing joint leaves result
    // unwritten.
    if (CPhysicsJoint* joint = JointArg(argc, args))
        ScriptValue_SetReal(result, CPhysicsJoint_GetValue(joint, R(argc, args, 1)));
}

GAME_HANDLER(F_PhysicsJointSetValue) {
    // Argument 1 selects the value and argument 2 is stored as a float.
    if (CPhysicsJoint* joint = JointArg(argc, args)) CPhysicsJoint_SetValue(joint, R(argc, args, 1), F(argc, args, 2));
}

// Unlike the other joint handlers, this one needs a world and does not look the joint up first.
GAME_HANDLER(F_PhysicsJointDelete) {
    if (World() == nullptr) return Fail(kNoWorld);
    World()->DeleteJoint(R(argc, args, 0));
}

// Each count matches the highest argument index the handler reads, plus one. The four apply_* rows
// are separate instantiations of one template.
const MathFamilyEntry kPhysicsFunctions[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1},
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
    {"physics_apply_force", F_PhysicsPush<&CPhysicsObject::ApplyForce>, 4},
    {"physics_apply_impulse", F_PhysicsPush<&CPhysicsObject::ApplyImpulse>, 4},
    {"physics_apply_local_force", F_PhysicsPush<&CPhysicsObject::ApplyLocalForce>, 4},
    {"physics_apply_local_impulse", F_PhysicsPush<&CPhysicsObject::ApplyLocalImpulse>, 4},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 14},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
    {"physics_joint_delete", F_PhysicsJointDelete, 1},
};

// ---- the phy_* variables ----------------------------------------------------------------------

enum PhyVariable : int32_t {
    // The order matters. GetPhy tests variable <= kCollisionY to tell collision points from
    // normals, so kCollisionX and kCollisionY must stay ahead of kNormalX and kNormalY.
    kRotation, kPositionX, kPositionY, kAngularVelocity, kLinearVelocityX, kLinearVelocityY, kSpeedX, kSpeedY,
    kBullet, kFixedRotation, kActive, kMass, kInertia, kComX, kComY, kDynamic, kKinematic, kSleeping,
    kCollisionPoints, kCollisionX, kCollisionY, kNormalX, kNormalY
};

// Gives 0 when no room is running.
float RoomSpeed() { return g_RunRoom != nullptr ? static_cast<float>(g_RunRoom->speed) : 0.0f; }

// Installed as the phy_* getter. Out is always set to 0 first, so every false return leaves 0
// behind.
bool GetPhy(CInstance* self, int32_t variable, int32_t index, ScriptValue* out) {
    ScriptValue_SetReal(out, 0);
    if (self == nullptr || self->physicsObject == nullptr || self->physicsObject->body == nullptr) return false;
    PhysicsBody* body = self->physicsObject->body;
    CPhysicsWorld* world = World();
    float x = 0, y = 0;
    double value = 0;
    switch (variable) {
        case kMass: value = PhysicsBody_Mass(body); break;
        case kInertia: value = PhysicsBody_Inertia(body); break;
        // Radians to degrees: pi/2 becomes 90.
        case kAngularVelocity: value = PhysicsBody_AngularVelocity(body) * 180.0 / 3.14159265358979; break;
        case kRotation: value = PhysicsBody_Angle(body) * 180.0 / 3.14159265358979; break;
        // The comparison yields 1 or 0.
        case kDynamic: value = PhysicsBody_Type(body) == kPhysicsDynamic; break;
        case kKinematic: value = PhysicsBody_Type(body) == kPhysicsKinematic; break;
        case kBullet: value = PhysicsBody_Bullet(body); break;
        // Inverted, so an awake body reads 0.
        case kSleeping: value = !PhysicsBody_Awake(body); break;
        case kFixedRotation: value = PhysicsBody_FixedRotation(body); break;
        case kActive: value = PhysicsBody_Enabled(body); break;
        // The collision count needs a world but not a scale.
        case kCollisionPoints:
            if (world == nullptr) return false;
            value = world->GetCollisionPointCount(self);
            break;
        case kCollisionX:
        case kCollisionY:
        case kNormalX:
        case kNormalY: {
            if (world == nullptr) return false;
            // Index selects which contact to read. A contact that is not found gives 0, and the
            // call still returns true.
            bool found = variable <= kCollisionY ? world->GetCollisionPoint(self, index, &x, &y)
                                                 : world->GetCollisionNormal(self, index, &x, &y);
            value = found ? (variable == kCollisionX || variable == kNormalX ? x : y) : 0.0;
            break;
        }
        default: {
            // Only the position, velocity and centre variables are divided by the scale, so a zero
            // scale makes them fail.
            if (world == nullptr || !(world->scale != 0)) return false;
            switch (variable) {
                case kPositionX:
                case kPositionY:
                    PhysicsBody_Position(body, &x, &y);
                    // Metres to pixels: 3.2 divided by a scale of 0.1 gives 32.
                    value = (variable == kPositionX ? x : y) / world->scale;
                    break;
                case kLinearVelocityX:
                case kLinearVelocityY:
                case kSpeedX:
                case kSpeedY:
                    PhysicsBody_LinearVelocity(body, &x, &y);
                    value = (variable == kLinearVelocityX || variable == kSpeedX ? x : y) / world->scale;
                    // speed_x and speed_y are also divided by the room speed. For example, 60 at
                    // room speed 30 gives 2.
                    if (variable == kSpeedX || variable == kSpeedY) value /= RoomSpeed();
                    break;
                case kComX:
                case kComY:
                    PhysicsBody_WorldCentre(body, &x, &y);
                    value = (variable == kComX ? x : y) / world->scale;
                    break;
                // Variables the switch does not list fail, leaving out at 0.
                default: return false;
            }
        }
    }
    ScriptValue_SetReal(out, value);
    return true;
}

// The array index is ignored. A false return means the variable was not written.
bool SetPhy(CInstance* self, int32_t variable, int32_t, const ScriptValue* value) {
    if (self == nullptr || self->physicsObject == nullptr || self->physicsObject->body == nullptr) return false;
    CPhysicsObject* object = self->physicsObject;
    PhysicsBody* body = object->body;
    // Reads the real field directly, whatever the value's type.
    double v = value->real;
    CPhysicsWorld* world = World();
    float x = 0, y = 0;
    switch (variable) {
        // These five need no world. The angles pass unconverted, and the three flags are set from
        // v > 0.5.
        case kAngularVelocity: object->SetAngularVelocity(static_cast<float>(v)); return true;
        case kRotation: object->SetRotation(static_cast<float>(v)); return true;
        case kBullet: PhysicsBody_SetBullet(body, v > 0.5); return true;
        case kFixedRotation: PhysicsBody_SetFixedRotation(body, v > 0.5); return true;
        case kActive: PhysicsBody_SetEnabled(body, v > 0.5); return true;
        default: break;
    }
    // The remaining writes are scaled from pixels to metres, so a world must exist.
    if (world == nullptr) return false;
    float scaled = static_cast<float>(v * world->scale);
    switch (variable) {
        case kPositionX:
        case kPositionY:
            // Reads the current position and replaces only one axis. SetPosition therefore keeps
            // the other axis unchanged.
            PhysicsBody_Position(body, &x, &y);
            (variable == kPositionX ? x : y) = scaled;
            object->SetPosition(x, y);
            return true;
        case kLinearVelocityX:
        case kLinearVelocityY:
        case kSpeedX:
        case kSpeedY:
            PhysicsBody_LinearVelocity(body, &x, &y);
            // Speed is multiplied by the room speed, the inverse of GetPhy's division.
            if (variable == kSpeedX || variable == kSpeedY) scaled *= RoomSpeed();
            (variable == kLinearVelocityX || variable == kSpeedX ? x : y) = scaled;
            object->SetLinearVelocity(x, y);
            return true;
        // Mass, inertia, the centre, the type flags and the collision data cannot be written here.
        default: return false;
    }
}

}  // namespace

// The table and the phy_* access hooks are installed together.
void InitPhysicsFunctions() {
    MathFamily_Add(kPhysicsFunctions);
    Variable_BuiltIn_SetPhysicsAccess(GetPhy, SetPhy);
}
