// Bodies of instances and the fixture templates bound to them.
#include <cmath>
#include <cstdio>
#include <vector>

#include "resources/object.h"
#include "script/error_report.h"
#include "world/instance.h"
#include "world/physics_world.h"

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// The templates in creation order; ids start at 1 and are never reused.
std::vector<CPhysicsFixture*> g_fixtures;
int32_t g_lastFixtureId = 0;

// The format must take exactly one %s; the message is cut to 511 characters.
void Report(bool fatal, const char* format, const char* text) {
    char message[512];
    std::snprintf(message, sizeof message, format, text);
    Error_Show_Action(message, fatal);
}

// The format must take exactly one %d; such a report is never fatal.
void ReportId(const char* format, int32_t id) {
    char message[256];
    std::snprintf(message, sizeof message, format, id);
    Error_Show_Action(message, false);
}

// Falls back to a placeholder when the instance has no object or the object has no name, so
// messages never get a null.
const char* ObjectNameOf(const CInstance* instance) {
    const CObject* object = instance->GetObject();
    return object != nullptr && object->Name() != nullptr ? object->Name() : "<undefined>";
}

}  // namespace

// ---- fixture templates ------------------------------------------------------------------------

CPhysicsFixture* CPhysicsFixture_Create() {
    // The table owns the template: CPhysicsFixture_Delete or CPhysicsFixture_FreeAll frees it, so
    // a returned pointer lives only as long as its entry.
    auto* fixture = new CPhysicsFixture();
    fixture->id = ++g_lastFixtureId;
    g_fixtures.push_back(fixture);
    return fixture;
}

// Linear scan in creation order; null for an unknown or already deleted id.
CPhysicsFixture* CPhysicsFixture_Find(int32_t id) {
    for (CPhysicsFixture* f : g_fixtures)
        if (f->id == id) return f;
    return nullptr;
}

// Erasing closes the gap so the rest keep their creation order; false when no template has the id.
bool CPhysicsFixture_Delete(int32_t id) {
    for (size_t i = 0; i < g_fixtures.size(); ++i) {
        if (g_fixtures[i]->id != id) continue;
        delete g_fixtures[i];
        g_fixtures.erase(g_fixtures.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void CPhysicsFixture_FreeAll() {
    for (CPhysicsFixture* f : g_fixtures) delete f;
    g_fixtures.clear();
}

// Each shape setter resets the whole shape definition so points of an earlier box or polygon do
// not linger; pointCount counts polygon points only and is zero for other shapes.
void CPhysicsFixture::SetCircleShape(float radius) {
    shape = kCircle;
    pointCount = 0;
    def.shape = PhysicsShapeDef();
    def.shape.circle = true;
    def.shape.radius = radius;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    shape = kBox;
    pointCount = 0;
    def.shape = PhysicsShapeDef();
    def.shape.circle = false;
    def.shape.pointCount = 4;
    // Corners run (-w,-h), (w,-h), (w,h), (-w,h), the same winding AddPoint accepts: for the first
    // edge and the third corner the cross product is 2w * 2h - 2w * 0 = 4wh, above zero.
    const float corners[8] = {-halfWidth, -halfHeight, halfWidth, -halfHeight,
                              halfWidth,  halfHeight,  -halfWidth, halfHeight};
    for (int32_t i = 0; i < 8; ++i) def.shape.points[i] = corners[i];
}

void CPhysicsFixture::SetPolygonShape() {
    shape = kPolygon;
    pointCount = 0;
    def.shape = PhysicsShapeDef();
    def.shape.circle = false;
}

// Only a polygon takes points, up to kPhysicsMaxPolygonPoints. The point is stored and counted
// before the check below, so it stays in the shape even when the check then returns false.
bool CPhysicsFixture::AddPoint(float x, float y) {
    if (shape != kPolygon || pointCount >= kPhysicsMaxPolygonPoints) return false;
    float* p = def.shape.points;
    p[2 * pointCount] = x;
    p[2 * pointCount + 1] = y;
    def.shape.pointCount = ++pointCount;
    if (pointCount < 3) return true;
    // From three points on, every edge i to j (the last wrapping to the first) must have every
    // other point strictly on its positive side. Example: edge (0,0) to (10,0) with point (10,10)
    // gives 10 * 10 - 10 * 0 = 100, accepted; with (10,-10) it gives -100, rejected.
    for (int32_t i = 0; i < pointCount; ++i) {
        int32_t j = (i + 1) % pointCount;
        for (int32_t k = 0; k < pointCount; ++k) {
            if (k == i || k == j) continue;
            float cross = (p[2 * j] - p[2 * i]) * (p[2 * k + 1] - p[2 * i + 1]) -
                          (p[2 * k] - p[2 * i]) * (p[2 * j + 1] - p[2 * i + 1]);
            // Written as !(cross > 0) so a zero cross product (collinear points) and a NaN from
            // bad coordinates both fail.
            if (!(cross > 0)) {
                ReportId("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

// ---- binding --------------------------------------------------------------------------------

bool CPhysicsWorld::CreateBody(CPhysicsFixture* fixture, CInstance* instance) {
    // All refusals below come before anything changes, so a refused call leaves the instance's
    // body as it was.
    if (fixture == nullptr || instance == nullptr) return false;
    if (fixture->shape == CPhysicsFixture::kNoShape) {
        ReportId("The physics fixture %d has no shape", fixture->id);
        return false;
    }
    // The only fatal report of this method.
    if (fixture->shape == CPhysicsFixture::kPolygon && fixture->pointCount < 3) {
        Report(true, "Too few vertices in polygon shape fixture for %s", ObjectNameOf(instance));
        return false;
    }
    // No body or fixture is added while the simulation reports itself locked.
    if (m_simulation.Locked()) {
        ReportId("The physics fixture %d cannot be bound while the physics world is stepping", fixture->id);
        return false;
    }
    // The template is copied, so it never carries a category; an object without a category slot
    // gets category and mask 0.
    PhysicsFixtureDef def = fixture->def;
    int32_t slot = GetCategory(instance->GetObjectIndex());
    def.category = slot >= 0 ? m_slots[slot].category : 0;
    def.mask = slot >= 0 ? m_slots[slot].mask : 0;

    CPhysicsObject* object = instance->physicsObject;
    if (object != nullptr && object->world != this) {
        // A body left behind in another room's world goes with its record.
        if (object->world != nullptr) object->world->DestroyBody(object);
        delete object;
        instance->physicsObject = object = nullptr;
    }
    const char* why = nullptr;
    // An instance that already has a body in this world gains another fixture on that body, not a
    // second body; the body type, place and damping of the first binding stay.
    if (object != nullptr) {
        if (!m_simulation.AddFixture(object->body, def, &why)) {
            char message[256];
            std::snprintf(message, sizeof message, "The physics fixture %d cannot be bound: %s", fixture->id, why);
            Error_Show_Action(message, false);
            return false;
        }
        object->slot = slot;
    } else {
        PhysicsBodyDef body;
        // Density above zero makes the body dynamic; otherwise the template's kinematic flag picks
        // kinematic or static.
        body.type = fixture->def.density > 0 ? kPhysicsDynamic : fixture->kinematic ? kPhysicsKinematic
                                                                                   : kPhysicsStatic;
        // Room pixels times scale give engine units, and the image angle is negated and turned to
        // radians; Step applies the reverse of both.
        body.x = instance->GetX() * scale;
        body.y = instance->GetY() * scale;
        body.angle = -instance->GetImageAngle() * kDegreesToRadians;
        body.linearDamping = fixture->linearDamping;
        body.angularDamping = fixture->angularDamping;
        body.awake = fixture->awake;
        // Step, RefreshFilters and the destructor read this pointer to get back from the body to
        // its instance.
        body.user = instance;
        PhysicsBody* made = m_simulation.CreateBody(body);
        if (made == nullptr || !m_simulation.AddFixture(made, def, &why)) {
            // A body that refused its fixture is destroyed so no body without fixture stays in the
            // simulation.
            if (made != nullptr) m_simulation.DestroyBody(made);
            char message[256];
            std::snprintf(message, sizeof message, "The physics fixture %d cannot be bound: %s", fixture->id,
                          why != nullptr ? why : "the place is out of range");
            Error_Show_Action(message, false);
            return false;
        }
        // The record ties body, category slot and world together; the world pointer is what
        // BodyOf, DestroyBody and the destructor check to tell their own records.
        instance->physicsObject = new CPhysicsObject{made, slot, this};
    }
    // GetCategory above may have widened the masks of other slots; RefreshFilters pushes the new
    // filters to every body already made.
    if (m_filtersDirty) RefreshFilters();
    return true;
}

void CPhysicsWorld::CreateObjectBody(CInstance* instance) {
    const CObject* object = instance->GetObject();
    if (object == nullptr) return;
    const ObjectPhysics& p = object->Physics();
    // A throwaway template filled from the object's physics properties and deleted at the end
    // whether or not binding worked.
    CPhysicsFixture* fixture = CPhysicsFixture_Create();
    bool ok = true;
    // Shape 0 is a circle whose radius is read from points[2], the x of the second point, so fewer
    // than two points is reported as corrupt and no body is made.
    if (p.shape == 0) {
        if (p.pointCount < 2 || p.points == nullptr) {
            Report(false, "Corrupt shape data for %s\n", ObjectNameOf(instance));
            ok = false;
        } else {
            fixture->SetCircleShape(p.points[2] * scale);
        }
    } else {
        // Any other shape is a polygon; points AddPoint refuses are skipped, and CreateBody then
        // refuses a polygon left with fewer than three.
        fixture->SetPolygonShape();
        for (int32_t i = 0; i < p.pointCount && p.points != nullptr; ++i)
            fixture->AddPoint(p.points[2 * i] * scale, p.points[2 * i + 1] * scale);
    }
    if (ok) {
        fixture->def.density = p.density;
        fixture->def.restitution = p.restitution;
        fixture->def.friction = p.friction;
        fixture->def.sensor = p.sensor;
        fixture->def.group = p.group;
        fixture->linearDamping = p.linearDamping;
        fixture->angularDamping = p.angularDamping;
        fixture->awake = p.awake;
        fixture->kinematic = p.kinematic;
        CreateBody(fixture, instance);
    }
    // The template served this instance only.
    CPhysicsFixture_Delete(fixture->id);
}

// Only ends the engine body and clears the pointer; the record itself is deleted by whoever owns
// it. The engine body is destroyed only while the simulation still owns it.
void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    if (object == nullptr || object->world != this || object->body == nullptr) return;
    if (m_simulation.Owns(object->body)) m_simulation.DestroyBody(object->body);
    object->body = nullptr;
}

// ---- body operations ----------------------------------------------------------------------------

void CPhysicsObject::SetPosition(float x, float y) {
    // Keeps the body's angle; x and y are engine units, as PushPathInstances passes pixels times
    // scale.
    if (body != nullptr) PhysicsBody_SetTransform(body, x, y, PhysicsBody_Angle(body));
}

void CPhysicsObject::SetRotation(float degrees) {
    // Keeps the body's position and replaces only the angle.
    if (body == nullptr) return;
    float x = 0, y = 0;
    PhysicsBody_Position(body, &x, &y);
    PhysicsBody_SetTransform(body, x, y, degrees * kDegreesToRadians);
}

// A static body given a non-zero velocity is turned kinematic so it can move; a zero velocity
// leaves a static body static with no velocity set. The body is woken in every case.
void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    if (body == nullptr) return;
    if (PhysicsBody_Type(body) == kPhysicsStatic && (vx != 0 || vy != 0))
        PhysicsBody_SetType(body, kPhysicsKinematic);
    if (PhysicsBody_Type(body) != kPhysicsStatic) PhysicsBody_SetLinearVelocity(body, vx, vy);
    PhysicsBody_SetAwake(body, true);
}

// Unlike SetLinearVelocity, a static body is not turned kinematic here, so it gets no spin, but it
// is still woken.
void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    if (body == nullptr) return;
    if (PhysicsBody_Type(body) != kPhysicsStatic)
        PhysicsBody_SetAngularVelocity(body, degreesPerSecond * kDegreesToRadians);
    PhysicsBody_SetAwake(body, true);
}

void CPhysicsObject::ApplyForce(float x, float y, float fx, float fy) {
    if (body != nullptr) PhysicsBody_ApplyForce(body, x, y, fx, fy);
}

void CPhysicsObject::ApplyImpulse(float x, float y, float ix, float iy) {
    if (body != nullptr) PhysicsBody_ApplyImpulse(body, x, y, ix, iy);
}

// Point and force are given in the body's own frame and are turned into world terms before the
// force is applied.
void CPhysicsObject::ApplyLocalForce(float x, float y, float fx, float fy) {
    if (body == nullptr) return;
    float wx = 0, wy = 0, wfx = 0, wfy = 0;
    PhysicsBody_WorldPoint(body, x, y, &wx, &wy);
    PhysicsBody_WorldVector(body, fx, fy, &wfx, &wfy);
    PhysicsBody_ApplyForce(body, wx, wy, wfx, wfy);
}

void CPhysicsObject::ApplyLocalImpulse(float x, float y, float ix, float iy) {
    if (body == nullptr) return;
    float wx = 0, wy = 0, wix = 0, wiy = 0;
    PhysicsBody_WorldPoint(body, x, y, &wx, &wy);
    PhysicsBody_WorldVector(body, ix, iy, &wix, &wiy);
    PhysicsBody_ApplyImpulse(body, wx, wy, wix, wiy);
}

void CPhysicsObject::ApplyTorque(float torque) {
    if (body != nullptr) PhysicsBody_ApplyTorque(body, torque);
}

// False without a body or when the engine refuses the mass data.
bool CPhysicsObject::SetMassProperties(float mass, float centreX, float centreY, float inertia) {
    return body != nullptr && PhysicsBody_SetMassData(body, mass, centreX, centreY, inertia);
}
