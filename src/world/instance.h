#pragma once
// CInstance: one running instance of an object in the current room.
//
// Position, scale, angle, sprite, mask and motion are kept behind setters
// because other state depends on them: speed and direction are one view of
// the motion and hspeed/vspeed the other, and every setter keeps both views
// in step; anything that moves or reshapes the instance marks its bounding
// box dirty, and the box is recomputed only when it is next read.
//
// Ownership: the instance owns its variable list.  It is owned by the list of
// the room that holds it; the instance table and its object's instance lists
// only refer to it.
#include <cstdint>

#include "world/counted_flag.h"

class CCode;
class CObject;
class CRoom;
class CStream;
class CVariableList;
struct CPhysicsObject;

// Twelve alarms per instance: alarm[0] .. alarm[11].
constexpr int32_t kAlarmCount = 12;
// The box of an instance without a collision sprite: it collides with nothing.
constexpr int32_t kNoBoundingBox = -100000;
// A direction or speed this close to a whole number is snapped to it, so
// that 90 degrees at speed 2 gives hspeed 0 and not 1.2e-16.
constexpr double kMotionSnap = 0.0001;
// Record version of the instance inside a saved room.
constexpr int32_t kInstanceRecordVersion = 540;

class CInstance {
public:
    // Makes an instance of the object at (x, y) with the id; joins the
    // object's instance lists when `joinObjectList` is set.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool joinObjectList);
    virtual ~CInstance();
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    // ---- identity and object ----
    int32_t GetId() const { return m_id; }
    // With rehash, moves the instance table's entry to the new id.
    void SetId(int32_t id, bool rehash);
    int32_t GetObjectIndex() const { return m_objectIndex; }
    CObject* GetObject() const { return m_object; }
    // Changes the object: leaves the old object's lists, takes the new one's
    // defaults (sprite, mask, depth, flags) when it exists.
    void SetObjectIndex(int32_t objectIndex, bool joinObjectList);
    // Leaves / joins the object's instance lists (deactivation, carried instances).
    void LeaveObjectList();
    void JoinObjectList();

    // ---- image ----
    int32_t GetSpriteIndex() const { return m_spriteIndex; }
    void SetSpriteIndex(int32_t sprite);
    int32_t GetMaskIndex() const { return m_maskIndex; }
    void SetMaskIndex(int32_t mask);
    float GetImageXScale() const { return m_imageXScale; }
    float GetImageYScale() const { return m_imageYScale; }
    float GetImageAngle() const { return m_imageAngle; }
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    void SetImageAngle(float angle);
    // Frames of sprite_index; 0 when it names no sprite.
    int32_t GetImageNumber() const;
    // Advances image_index by image_speed; true when it passed the last frame
    // (and was wrapped), so that the caller raises the animation-end event.
    bool AdvanceAnimation();

    // ---- position ----
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    void SetPosition(float x, float y);
    // x, y += hspeed, vspeed.
    void MoveBySpeed();

    // ---- motion ----
    float GetSpeed() const { return m_speed; }
    float GetDirection() const { return m_direction; }
    float GetHSpeed() const { return m_hspeed; }
    float GetVSpeed() const { return m_vspeed; }
    void SetSpeed(float speed);
    // Reduced into 0..360; a value that is not finite is refused.
    void SetDirection(float direction);
    void SetHSpeed(float hspeed);
    void SetVSpeed(float vspeed);
    // Adds a motion vector (degrees, pixels per step) to hspeed/vspeed.
    void AddMotion(float direction, float speed);
    // Once a step: friction slows towards 0 without reversing; gravity adds motion.
    void ApplyFrictionGravity();

    // ---- bounding box (recomputed on read when dirty) ----
    int32_t GetBBoxLeft();
    int32_t GetBBoxTop();
    int32_t GetBBoxRight();
    int32_t GetBBoxBottom();
    bool IsBBoxDirty() const { return m_bboxDirty; }
    // The sprite or mask changed under the instance: the box is recomputed on the next read.
    void MarkBBoxDirty() { m_bboxDirty = true; }
    bool IsMaskPrecise() const { return m_maskPrecise; }
    void ComputeBoundingBox();

    // ---- alarms: -1 off; indices outside 0..11 read -1 and write nothing ----
    int32_t GetAlarm(int32_t index) const;
    void SetAlarm(int32_t index, int32_t steps);

    // ---- paths ----
    float GetPathPosition() const { return m_pathPosition; }
    float GetPathPositionPrevious() const { return m_pathPositionPrevious; }
    void SetPathPosition(float position);          // clamped to 0..1
    void SetPathPositionPrevious(float position);  // clamped to 0..1
    void StartPath(int32_t path, float speed, float scale, float orientation, bool relative, int32_t endAction);
    // One step along the path; true when its end was reached while moving.
    bool AdvancePath();

    // ---- depth: the room keeps its lists in depth order, so a changed
    // depth is applied through CRoom::SetInstanceDepth ----
    float GetDepth() const { return m_depth; }
    void StoreDepth(float depth) { m_depth = depth; }

    // The physics body for a physics room (nothing otherwise).
    void CreatePhysicsFixture(CRoom* room);
    // instance_copy: this instance takes the whole state of another.
    void Assign(const CInstance* source, bool joinObjectList);
    // The instance record of saved games (the box recomputed first when dirty).
    void Save(CStream* stream);
    // Without joinObjectList the instance stays out of its object's lists
    // (the saved-game loader joins the current room's instances itself).
    void Load(CStream* stream, bool joinObjectList = true);

    CVariableList* Variables() const { return m_variables; }
    // Start of a step: the previous position and path position.
    void SavePreviousPosition();

    // ---- plain fields ----
    // The fields that the passes over every instance read each step (the
    // list links, removal, previous positions, motion, animation, drawing)
    // come first, public and private together, so that a pass touches one or
    // two cache lines of each instance instead of its whole record.
    bool visible = true;
    bool solid = false;
    bool persistent = false;
    // Destroyed: skipped by passes, removed after the step.
    CountedFlag<struct DeletionMarkKind> markedForDeletion = false;
    bool deactivated = false;        // lies in the room's deactivated list
    bool destroyBegun = false;       // the destroy event has begun (it runs once)
    bool carried = false;            // took over a carried persistent instance: no create event
    bool createDone = false;         // create event and creation code have run

    // Links of the room's active or deactivated list.
    CInstance* next = nullptr;
    CInstance* prev = nullptr;
    uint64_t creationStamp = 0;      // event stamp at creation; passes skip later ones

    float xprevious = 0, yprevious = 0;
    float friction = 0;
    float gravity_direction = 270;
    float gravity = 0;
    int32_t path_index = -1;
    float image_index = 0;
    float image_speed = 1;

private:
    float m_x = 0, m_y = 0;
    float m_hspeed = 0, m_vspeed = 0;
    float m_pathPosition = 0, m_pathPositionPrevious = 0;
    int32_t m_spriteIndex = -1;
    bool m_bboxDirty = true;
    bool m_maskPrecise = false;
    float m_imageXScale = 1, m_imageYScale = 1, m_imageAngle = 0;
    CObject* m_object = nullptr;
    float m_depth = 0;

public:
    float image_alpha = 1;
    uint32_t image_blend = 0xFFFFFF;
    CPhysicsObject* physicsObject = nullptr;  // owned; only in a physics room

    float xstart = 0, ystart = 0;

    float path_speed = 0;
    float path_scale = 1;
    float path_orientation = 0;
    int32_t path_endaction = 0;  // 0 stop, 1 restart, 2 continue, 3 reverse
    float pathXStart = 0, pathYStart = 0;  // where the path's first point is mapped

    int32_t timeline_index = -1;
    float timeline_position = 0;
    float timeline_speed = 1;
    CountedFlag<struct TimelineRunningKind> timeline_running = false;
    bool timeline_loop = false;

    // The creation code of the room's instance record that made it (not
    // owned); null for instances made by scripts.
    CCode* creationCode = nullptr;

private:
    void ComputeSpeedDirection();
    void ComputeHVSpeed();
    void ResetImageIndexBeyond(int32_t frames);
    void BoundingBoxUnrotated(const struct SpriteGeometry& sprite);
    void BoundingBoxRotated(const struct SpriteGeometry& sprite);
    void PlaceOnPath(int32_t path, double orientation);

    int32_t m_id = 0;
    int32_t m_objectIndex = 0;
    int32_t m_maskIndex = -1;
    float m_direction = 0, m_speed = 0;
    int32_t m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;
    int32_t m_alarm[kAlarmCount];
    CVariableList* m_variables = nullptr;
};
