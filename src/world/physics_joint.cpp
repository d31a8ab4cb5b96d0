// Joints between bodies and their records, found by id.
#include <cstddef>
#include <vector>

#include "world/instance.h"
#include "world/physics_world.h"

namespace {

// The joint records in creation order; ids start at 1 and are never reused.
std::vector<CPhysicsJoint*> g_joints;
int32_t g_lastJointId = 0;

// Frees the record only and leaves the engine joint alone, so it serves where the engine joint is
// already gone or its world is going.
void Forget(size_t index) {
    delete g_joints[index];
    g_joints.erase(g_joints.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace

// Searches the records of every world; callers compare record->world with their own world.
CPhysicsJoint* CPhysicsJoint_Find(int32_t id) {
    for (CPhysicsJoint* j : g_joints)
        if (j->id == id) return j;
    return nullptr;
}

void CPhysicsJoint_FreeAll() {
    for (CPhysicsJoint* j : g_joints) delete j;
    g_joints.clear();
}

// Walks backwards so erasing a record does not skip the one after it.
void CPhysicsJoint_ForgetWorld(CPhysicsWorld* world) {
    for (size_t i = g_joints.size(); i-- > 0;)
        if (g_joints[i]->world == world) Forget(i);
}

// Gives 0 for a missing record or one without an engine joint; the world's inverse step length
// goes to the engine along with the value code.
float CPhysicsJoint_GetValue(CPhysicsJoint* joint, int32_t code) {
    if (joint == nullptr || joint->joint == nullptr) return 0;
    return PhysicsJoint_Value(joint->joint, code, joint->world->InverseStep());
}

void CPhysicsJoint_SetValue(CPhysicsJoint* joint, int32_t code, float value) {
    if (joint != nullptr && joint->joint != nullptr) PhysicsJoint_SetValue(joint->joint, code, value);
}

void CPhysicsJoint_EnableMotor(CPhysicsJoint* joint, bool on) {
    if (joint != nullptr && joint->joint != nullptr) PhysicsJoint_EnableMotor(joint->joint, on);
}

// A null joint from a failed engine creation gives -1 and no record. Both bodies are woken so a
// joint between sleeping bodies acts at once, and the returned id is the new record's.
int32_t CPhysicsWorld::RecordJoint(PhysicsJoint* joint) {
    if (joint == nullptr) return -1;
    PhysicsBody_SetAwake(PhysicsJoint_BodyA(joint), true);
    PhysicsBody_SetAwake(PhysicsJoint_BodyB(joint), true);
    g_joints.push_back(new CPhysicsJoint{joint, ++g_lastJointId, this});
    return g_lastJointId;
}

// Drops the record of an engine joint that has gone; matching the world as well keeps records of
// other worlds untouched.
void CPhysicsWorld::JointGone(PhysicsJoint* joint) {
    for (size_t i = 0; i < g_joints.size(); ++i) {
        if (g_joints[i]->joint == joint && g_joints[i]->world == this) {
            Forget(i);
            return;
        }
    }
}

int32_t CPhysicsWorld::CreateDistanceJoint(CInstance* a, CInstance* b, float ax, float ay, float bx, float by,
                                           bool collide) {
    // BodyOf gives null for an instance without a body in this world; any null joint the engine
    // gives back becomes -1 in RecordJoint.
    return RecordJoint(m_simulation.CreateDistanceJoint(BodyOf(a), BodyOf(b), ax, ay, bx, by, collide));
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CInstance* a, CInstance* b, float x, float y, float lower, float upper,
                                           bool limit, float maxTorque, float speed, bool motor, bool collide) {
    return RecordJoint(m_simulation.CreateRevoluteJoint(BodyOf(a), BodyOf(b), x, y, lower, upper, limit, maxTorque,
                                                        speed, motor, collide));
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CInstance* a, CInstance* b, float x, float y, float axisX, float axisY,
                                            float lower, float upper, bool limit, float maxForce, float speed,
                                            bool motor, bool collide) {
    return RecordJoint(m_simulation.CreatePrismaticJoint(BodyOf(a), BodyOf(b), x, y, axisX, axisY, lower, upper,
                                                         limit, maxForce, speed, motor, collide));
}

int32_t CPhysicsWorld::CreatePulleyJoint(CInstance* a, CInstance* b, float gax, float gay, float gbx, float gby,
                                         float lax, float lay, float lbx, float lby, float ratio, float maxA,
                                         float maxB, bool collide) {
    return RecordJoint(m_simulation.CreatePulleyJoint(BodyOf(a), BodyOf(b), gax, gay, gbx, gby, lax, lay, lbx, lby,
                                                      ratio, maxA, maxB, collide));
}

int32_t CPhysicsWorld::CreateGearJoint(CInstance* a, CInstance* b, CPhysicsJoint* joint1, CPhysicsJoint* joint2,
                                       float ratio) {
    // Both joints must be records of this world, or no gear is made and the id is -1; the gear is
    // built over their engine joints.
    if (joint1 == nullptr || joint2 == nullptr || joint1->world != this || joint2->world != this) return -1;
    return RecordJoint(m_simulation.CreateGearJoint(BodyOf(a), BodyOf(b), joint1->joint, joint2->joint, ratio));
}

bool CPhysicsWorld::DeleteJoint(int32_t id) {
    CPhysicsJoint* record = CPhysicsJoint_Find(id);
    // False for an unknown id or a joint of another world.
    if (record == nullptr || record->world != this) return false;
    // The engine says goodbye to the joint (and any gear over it), which
    // drops the records.
    m_simulation.DestroyJoint(record->joint);
    return true;
}
