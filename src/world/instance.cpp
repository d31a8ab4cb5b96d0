/*
 * Carries out one object instance's state: motion, animation, bounding box, alarms, path
 * following, copying and saved-game records. Motion is held twice, as speed/direction and as
 * hspeed/vspeed; each setter stores one view and rebuilds the other, snapping results near whole
 * numbers. Anything that changes position, shape or motion sets m_bboxDirty, and the four box
 * getters recompute the box only when that flag is set. Path stepping goes through AdvancePath and
 * PlaceOnPath, which move the instance with the same setters. Save and Load must write and read
 * the record's fields in exactly the same order.
 */
#include "world/instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "resources/object.h"
#include "script/variable_list.h"
#include "world/instance_resources.h"
#include "world/instance_table.h"
#include "world/main_loop.h"
#include "world/room_physics.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFullTurn = 360;

double Radians(double degrees) { return degrees * kPi / 180; }

// A value within kMotionSnap of a whole number becomes that number.
double Snap(double value) {
    // Example: a cosine product of 1.2e-16 rounds to 0 and differs by less than 0.0001, so 0 is
    // returned; 269.99997 becomes 270; 0.5 stays 0.5 because it is far from both 0 and 1.
    double nearest = std::nearbyint(value);
    return std::fabs(value - nearest) < kMotionSnap ? nearest : value;
}

int32_t Nearest(double value) { return int_math::RoundToInt32(value); }

// The cosine and sine of a direction in degrees.  Gravity adds motion in the
// same direction to most instances every step, so the last direction's pair
// is kept; it is the same pair, looked up by the direction's bits (so that
// -0 and 0 stay apart).
void CosSin(float direction, double* c, double* s) {
    // One pair is cached for the whole program in the static below, shared by every instance; a
    // call with a different direction replaces it.
    struct Last {
        uint32_t bits;
        double c, s;
    };
    // The starting entry has bits 0, which is +0.0f, with cos 1 and sin 0, so it already matches 0
    // degrees and needs no first computation.
    static Last last = {0, 1, 0};  // 0 degrees
    uint32_t bits = 0;
    // Copying the bytes reads the float's bit pattern without an aliasing cast; -0.0f has a
    // different pattern from +0.0f and gets its own lookup.
    std::memcpy(&bits, &direction, sizeof bits);
    if (bits != last.bits) {
        const double d = Radians(direction);
        last = {bits, std::cos(d), std::sin(d)};
    }
    *c = last.c;
    *s = last.s;
}

// The collision sprite: the mask when one is set, else the sprite.
int32_t CollisionSprite(int32_t mask, int32_t sprite) { return mask >= 0 ? mask : sprite; }

}  // namespace

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool joinObjectList) {
    // -1 marks an alarm as off; every alarm starts off.
    std::fill(m_alarm, m_alarm + kAlarmCount, -1);
    // Taking a stamp gives a value above every stamp an event pass has taken
    // so far, so a pass running now skips this instance.
    creationStamp = Run_NextEventStamp();
    // The object is applied before the position is set; it may reset image_index against the new
    // sprite's frame count and marks the box dirty.
    SetObjectIndex(objectIndex, joinObjectList);
    // Start and previous positions equal the spawn point, so the first step sees no movement.
    m_x = xstart = xprevious = x;
    m_y = ystart = yprevious = y;
    m_id = id;
    // Owned by the instance and deleted in the destructor.
    m_variables = new CVariableList();
    m_bboxDirty = true;
}

CInstance::~CInstance() {
    // Leaving first means the object's lists hold no pointer to this instance after it is gone.
    LeaveObjectList();
    // The body exists only in a physics room and is freed here because the instance owns it.
    if (physicsObject != nullptr) RoomPhysics_FreeBody(physicsObject);
    delete m_variables;
}

// ---- identity and object --------------------------------------------------------

void CInstance::SetId(int32_t id, bool rehash) {
    // Removal runs while m_id still holds the old id and insertion after it holds the new one, so
    // the table sees each id at the right moment.
    if (rehash) InstanceTable_Remove(this);
    m_id = id;
    if (rehash) InstanceTable_Insert(this);
}

void CInstance::LeaveObjectList() {
    if (m_object != nullptr) m_object->RemoveInstance(this);
}

void CInstance::JoinObjectList() {
    if (m_object != nullptr) m_object->AddInstance(this);
}

void CInstance::SetObjectIndex(int32_t objectIndex, bool joinObjectList) {
    // The instance leaves the old object's lists before m_object changes, since afterwards it
    // could not find them.
    LeaveObjectList();
    // -1 is stored as index 0, while the lookup on the next line still uses the index as given.
    m_objectIndex = objectIndex == -1 ? 0 : objectIndex;
    m_object = Object_Data(objectIndex);
    // With no object data the instance keeps its previous sprite, mask, depth and flags and joins
    // no list.
    if (m_object == nullptr) return;
    if (joinObjectList) m_object->AddInstance(this);
    m_maskIndex = m_object->MaskIndex();
    m_depth = static_cast<float>(m_object->Depth());
    solid = m_object->Solid();
    visible = m_object->Visible();
    persistent = m_object->Persistent();
    m_spriteIndex = m_object->SpriteIndex();
    // Example: a new sprite of 4 frames with image_index 6.2 resets it to 0; 2.7 is kept.
    ResetImageIndexBeyond(InstanceSprite_Frames(m_spriteIndex));
    m_bboxDirty = true;
}

// ---- image ------------------------------------------------------------------------

void CInstance::ResetImageIndexBeyond(int32_t frames) {
    // trunc compares the whole frame number: with 4 frames, 3.9 stays and 4.0 resets. With 0
    // frames (no sprite) any index of 0 or more resets to 0.
    if (std::trunc(image_index) >= frames) image_index = 0;
}

void CInstance::SetSpriteIndex(int32_t sprite) {
    // There is no early return, so setting the same sprite still marks the box dirty and checks
    // image_index.
    m_spriteIndex = sprite;
    m_bboxDirty = true;
    ResetImageIndexBeyond(InstanceSprite_Frames(sprite));
}

void CInstance::SetMaskIndex(int32_t mask) {
    // The equality checks in these setters keep the box clean when nothing changes.
    if (mask == m_maskIndex) return;
    m_maskIndex = mask;
    m_bboxDirty = true;
}

void CInstance::SetImageXScale(float scale) {
    if (scale == m_imageXScale) return;
    m_imageXScale = scale;
    m_bboxDirty = true;
}

void CInstance::SetImageYScale(float scale) {
    if (scale == m_imageYScale) return;
    m_imageYScale = scale;
    m_bboxDirty = true;
}

void CInstance::SetImageAngle(float angle) {
    if (angle == m_imageAngle) return;
    m_imageAngle = angle;
    m_bboxDirty = true;
}

int32_t CInstance::GetImageNumber() const { return InstanceSprite_Frames(m_spriteIndex); }

bool CInstance::AdvanceAnimation() {
    // The sum is formed in double and then narrowed to the float field.
    image_index = static_cast<float>(static_cast<double>(image_index) + image_speed);
    int32_t frames = GetImageNumber();
    if (std::trunc(image_index) < frames) return false;
    // Only one lap is subtracted: with 4 frames, 3.5 at speed 1 becomes 4.5 and then 0.5, and the
    // method returns true. A speed above the frame count can leave the index at or past the end.
    // An index that decreases below the frame count never returns true here.
    image_index = static_cast<float>(static_cast<double>(image_index) - frames);
    return true;
}

// ---- position and motion ------------------------------------------------------------

void CInstance::SetPosition(float x, float y) {
    // An unchanged position leaves the box clean.
    if (x == m_x && y == m_y) return;
    m_x = x;
    m_y = y;
    m_bboxDirty = true;
}

void CInstance::MoveBySpeed() { SetPosition(m_x + m_hspeed, m_y + m_vspeed); }

void CInstance::SavePreviousPosition() {
    xprevious = m_x;
    yprevious = m_y;
    // The previous path position is kept together with x and y, so the start of a step records
    // both.
    m_pathPositionPrevious = m_pathPosition;
}

void CInstance::SetSpeed(float speed) {
    if (speed == m_speed) return;
    m_speed = speed;
    // Speed alone changes, and the components follow: speed 2 at direction 90 gives hspeed 0 and
    // vspeed -2, since y grows downwards.
    ComputeHVSpeed();
}

// Reduced with a remainder rather than by repeated subtraction, so that a
// huge value costs one operation; a value that is not finite has no
// direction and leaves the motion as it is.
void CInstance::SetDirection(float direction) {
    if (!std::isfinite(direction)) return;
    double reduced = std::fmod(static_cast<double>(direction), kFullTurn);
    // Example: -30 gives -30 from fmod, then 330. A tiny negative such as -1e-14 plus 360 rounds
    // to 360 in double, and the second fmod brings it back to 0.
    if (reduced < 0) reduced = std::fmod(reduced + kFullTurn, kFullTurn);
    // fmod of -360 gives -0, which fails the < 0 test; the added 0.0 stores +0.
    m_direction = static_cast<float>(reduced + 0.0);  // + 0.0 turns -0 into 0
    ComputeHVSpeed();
}

void CInstance::SetHSpeed(float hspeed) {
    if (hspeed == m_hspeed) return;
    m_hspeed = hspeed;
    ComputeSpeedDirection();
}

void CInstance::SetVSpeed(float vspeed) {
    if (vspeed == m_vspeed) return;
    m_vspeed = vspeed;
    ComputeSpeedDirection();
}

void CInstance::AddMotion(float direction, float speed) {
    double c = 1, s = 0;
    // c and s start at the values for 0 degrees but are always overwritten by CosSin.
    CosSin(direction, &c, &s);
    m_hspeed = static_cast<float>(m_hspeed + c * speed);
    // The sine is subtracted because screen y points down: direction 270 with speed 0.5 adds 0.5
    // to vspeed.
    m_vspeed = static_cast<float>(m_vspeed - s * speed);
    ComputeSpeedDirection();
}

void CInstance::ComputeSpeedDirection() {
    double direction;
    if (m_hspeed == 0) {
        // With no horizontal part the direction is chosen directly: straight down is 270, straight
        // up 90, and no motion at all is 0.
        direction = m_vspeed > 0 ? 270 : (m_vspeed < 0 ? 90 : 0);
    } else {
        double d = std::atan2(static_cast<double>(m_vspeed), static_cast<double>(m_hspeed)) * 180 / kPi;
        // atan2 measures against a downward y axis, so the sign is flipped. Example: hspeed 1,
        // vspeed -1 gives atan2 -45, so direction 45; hspeed -1, vspeed 1 gives 135, so 225.
        direction = d > 0 ? kFullTurn - d : -d;
    }
    // A result just under 360, say 359.99999, snaps to 360, and the fmod turns it into 0.
    m_direction = static_cast<float>(std::fmod(Snap(direction), kFullTurn));
    double speed = std::sqrt(static_cast<double>(m_hspeed) * m_hspeed + static_cast<double>(m_vspeed) * m_vspeed);
    m_speed = static_cast<float>(Snap(speed));
    m_bboxDirty = true;
}

void CInstance::ComputeHVSpeed() {
    double d = Radians(m_direction);
    // Example: direction 180, speed 3 gives hspeed -3 and vspeed -(3.7e-16 snapped), which is 0.
    m_hspeed = static_cast<float>(Snap(std::cos(d) * m_speed));
    m_vspeed = static_cast<float>(Snap(-(std::sin(d) * m_speed)));
    m_bboxDirty = true;
}

void CInstance::ApplyFrictionGravity() {
    if (friction != 0) {
        // n moves speed towards 0 by friction: speed 2 with friction 0.5 gives 1.5; speed 0.3
        // gives -0.2.
        float n = m_speed > 0 ? m_speed - friction : m_speed + friction;
        bool reverses = (m_speed > 0 && n < 0) || (m_speed < 0 && n > 0);
        // When n crosses zero (0.3 to -0.2 above) the instance stops instead of turning round.
        if (reverses) {
            m_speed = 0;
            ComputeHVSpeed();
        } else if (m_speed != 0 && m_speed != n) {
            m_speed = n;
            ComputeHVSpeed();
        }
    }
    // Gravity is added after friction, so its motion is not slowed in the same step.
    if (gravity != 0) AddMotion(gravity_direction, gravity);
}

// ---- bounding box -------------------------------------------------------------------

int32_t CInstance::GetBBoxLeft() {
    // Each box getter recomputes first when dirty, so a read after any setter sees the current
    // box.
    if (m_bboxDirty) ComputeBoundingBox();
    return m_bboxLeft;
}
int32_t CInstance::GetBBoxTop() {
    if (m_bboxDirty) ComputeBoundingBox();
    return m_bboxTop;
}
int32_t CInstance::GetBBoxRight() {
    if (m_bboxDirty) ComputeBoundingBox();
    return m_bboxRight;
}
int32_t CInstance::GetBBoxBottom() {
    if (m_bboxDirty) ComputeBoundingBox();
    return m_bboxBottom;
}

void CInstance::ComputeBoundingBox() {
    SpriteGeometry sprite;
    // The mask is used when its index is 0 or more, otherwise the sprite; the angle chooses
    // between the two box builders.
    if (!InstanceSprite_Geometry(CollisionSprite(m_maskIndex, m_spriteIndex), &sprite)) {
        // With no collision sprite all four edges get kNoBoundingBox and the box counts as clean,
        // so it is not recomputed on each read.
        m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = kNoBoundingBox;
        m_maskPrecise = false;
        m_bboxDirty = false;
        return;
    }
    if (m_imageAngle == 0) {
        BoundingBoxUnrotated(sprite);
    } else {
        BoundingBoxRotated(sprite);
    }
    m_maskPrecise = sprite.precise;
    m_bboxDirty = false;
}

// The box is worked out in doubles: a sprite's box and origin may hold any
// int (a game file's words, sprite_set_bbox), and their differences overflow
// 32 bits.
void CInstance::BoundingBoxUnrotated(const SpriteGeometry& sprite) {
    double xs = m_imageXScale, ys = m_imageYScale;
    // Example: left 0, right 31, xorigin 16, scale 1, x 100 give left 84 and right 115 (32
    // pixels). With scale -1 they come out as 116 and 83, and the swap gives 83..116.
    m_bboxLeft = Nearest((double(sprite.left) - sprite.xorigin) * xs + m_x);
    m_bboxRight = Nearest((double(sprite.right) - sprite.xorigin + 1) * xs + m_x - 1);
    if (m_bboxLeft > m_bboxRight) std::swap(m_bboxLeft, m_bboxRight);
    m_bboxTop = Nearest((double(sprite.top) - sprite.yorigin) * ys + m_y);
    m_bboxBottom = Nearest((double(sprite.bottom) - sprite.yorigin + 1) * ys + m_y - 1);
    if (m_bboxTop > m_bboxBottom) std::swap(m_bboxTop, m_bboxBottom);
}

void CInstance::BoundingBoxRotated(const SpriteGeometry& sprite) {
    double a = Radians(m_imageAngle);
    // The cosine and sine are rounded to float before use, so the box uses single-precision
    // factors.
    double c = static_cast<float>(std::cos(a));
    double s = static_cast<float>(std::sin(a));
    double xs = m_imageXScale, ys = m_imageYScale;
    // The sprite box is normalised with min and max; a negative scale can still put xl above xr,
    // which the min and max over both products below take care of.
    double xl = (double(std::min(sprite.left, sprite.right)) - sprite.xorigin) * xs;
    double xr = (double(std::max(sprite.left, sprite.right)) - sprite.xorigin + 1) * xs - 1;
    double yt = (double(std::min(sprite.top, sprite.bottom)) - sprite.yorigin) * ys;
    double yb = (double(std::max(sprite.top, sprite.bottom)) - sprite.yorigin + 1) * ys - 1;
    // The box is separable: the smallest rotated x is the smallest cosine term plus the smallest
    // sine term, so each edge takes one min or max per axis instead of checking four corners.
    m_bboxLeft = Nearest(m_x + std::min(c * xl, c * xr) + std::min(s * yt, s * yb));
    m_bboxRight = Nearest(m_x + std::max(c * xl, c * xr) + std::max(s * yt, s * yb));
    m_bboxTop = Nearest(m_y + std::min(c * yt, c * yb) - std::max(s * xl, s * xr));
    m_bboxBottom = Nearest(m_y + std::max(c * yt, c * yb) - std::min(s * xl, s * xr));
}

// ---- alarms --------------------------------------------------------------------------

int32_t CInstance::GetAlarm(int32_t index) const {
    // The cast turns negative indices into huge values, so one comparison rejects both -1
    // (4294967295) and 12 or more.
    return static_cast<uint32_t>(index) < kAlarmCount ? m_alarm[index] : -1;
}

void CInstance::SetAlarm(int32_t index, int32_t steps) {
    if (static_cast<uint32_t>(index) < kAlarmCount) m_alarm[index] = steps;
}

// ---- paths ------------------------------------------------------------------------------

void CInstance::SetPathPosition(float position) { m_pathPosition = std::clamp(position, 0.0f, 1.0f); }

void CInstance::SetPathPositionPrevious(float position) {
    // Both path positions are kept within 0..1, so a value of 1.3 is stored as 1.
    m_pathPositionPrevious = std::clamp(position, 0.0f, 1.0f);
}

void CInstance::StartPath(int32_t path, float speed, float scale, float orientation, bool relative,
                          int32_t endAction) {
    // path_index is stored before the checks; a negative path ends following with nothing else
    // touched.
    path_index = path;
    if (path < 0) return;
    double length = 0;
    // A missing path, a zero length, or a NaN length, which fails > 0, cancels the path.
    if (!InstancePath_Length(path, &length) || !(length > 0)) {
        path_index = -1;
        return;
    }
    path_speed = speed;
    // Forward motion starts at the path's first end (0), backward motion at its last end (1).
    m_pathPosition = speed >= 0 ? 0.0f : 1.0f;
    m_pathPositionPrevious = m_pathPosition;
    path_scale = scale;
    // The scale is checked after speed and positions were stored; those stay, with path_index -1.
    if (scale < 0) {
        path_index = -1;
        return;
    }
    path_orientation = orientation;
    path_endaction = endAction;
    // An absolute path jumps to its point at the start position; a relative one starts where the
    // instance stands.
    if (!relative) {
        PathPoint point = InstancePath_Point(path, m_pathPosition);
        SetPosition(static_cast<float>(point.x), static_cast<float>(point.y));
    }
    // The anchor is the current place; PlaceOnPath adds each point's offset from the first point
    // to it.
    pathXStart = m_x;
    pathYStart = m_y;
}

bool CInstance::AdvancePath() {
    int32_t path = path_index;
    double length = 0;
    if (path < 0 || !InstancePath_Length(path, &length) || !(length > 0)) return false;
    double o = Radians(path_orientation);
    double factor = InstancePath_Point(path, m_pathPosition).speed;
    // Example: length 200, path_speed 4, point factor 100, scale 1 move 4 / 200 = 0.02 per step;
    // scale 2 halves that, because the scaled path is twice as long.
    double position = m_pathPosition + path_speed * (factor / (path_scale * 100.0)) / length;
    bool reached = false;
    if (position >= 1 || position <= 0) {
        // The end counts as reached only while moving, so a path standing still at an end never
        // reports it.
        reached = path_speed != 0;
        PathPoint first = InstancePath_Point(path, 0);
        PathPoint last = InstancePath_Point(path, 1);
        double dx = last.x - first.x, dy = last.y - first.y;
        // ox and oy are the first-to-last offset after the orientation and scale; continue shifts
        // the anchor by this much for each lap.
        double ox = (std::cos(o) * dx + std::sin(o) * dy) * path_scale;
        double oy = (std::cos(o) * dy - std::sin(o) * dx) * path_scale;
        switch (path_endaction) {
            case 0:
                // At speed 0 stop leaves the position as it was.
                if (path_speed != 0) {
                    position = 1;
                    path_index = -1;
                }
                break;
            // A path at speed 0 makes no lap: restart and continue leave it
            // at the end it is on.  Landing exactly on the start going
            // backwards is a lap too; read as the far end it would leave the
            // position at -1.
            case 1:
                if (path_speed == 0) break;
                // Example: 1.02 becomes 0.02, and -0.01 becomes 0.99.
                position = position <= 0 ? position + 1 : position - 1;
                break;
            case 2:
                if (path_speed == 0) break;
                if (position <= 0) {
                    // Example: a path from (0,0) to (100,0) with orientation 0 and scale 1 has ox
                    // 100, so each forward lap moves the anchor 100 to the right and each backward
                    // lap moves it 100 to the left.
                    pathXStart = static_cast<float>(pathXStart - ox);
                    pathYStart = static_cast<float>(pathYStart - oy);
                    position += 1;
                } else {
                    pathXStart = static_cast<float>(pathXStart + ox);
                    pathYStart = static_cast<float>(pathYStart + oy);
                    position -= 1;
                }
                break;
            case 3:
                // Landing exactly on the start turns round there too; read as
                // the far end it would leave the position at 2.
                if (position <= 0) {
                    position = std::fabs(position);  // never -0
                    path_speed = std::fabs(path_speed);
                } else {
                    // Example: 1.03 becomes 0.97 with speed made negative, and -0.02 becomes 0.02
                    // with speed made positive. Reverse runs at speed 0 too, but reports no end.
                    position = 2 - position;
                    path_speed = -std::fabs(path_speed);
                }
                break;
            default:
                // Any other end action stops the path whatever the speed.
                position = 1;
                path_index = -1;
                break;
        }
    }
    m_pathPosition = static_cast<float>(position);
    // The local copy of the path is used, so even a path that just ended places the instance on
    // its final point.
    PlaceOnPath(path, o);
    return reached;
}

// Moves to the path's point at the current position, mapped through the
// anchor, the orientation and the scale; the motion follows the move.
void CInstance::PlaceOnPath(int32_t path, double orientation) {
    PathPoint first = InstancePath_Point(path, 0);
    PathPoint point = InstancePath_Point(path, m_pathPosition);
    double dx = point.x - first.x, dy = point.y - first.y;
    double c = std::cos(orientation), s = std::sin(orientation);
    float nx = static_cast<float>(pathXStart + (c * dx + s * dy) * path_scale);
    float ny = static_cast<float>(pathYStart + (c * dy - s * dx) * path_scale);
    // The move's offset sets the direction; SetSpeed(0) then zeroes speed and both components, so
    // only the direction faces the move and MoveBySpeed adds nothing more.
    SetHSpeed(nx - m_x);
    SetVSpeed(ny - m_y);
    SetSpeed(0);
    SetPosition(nx, ny);
}

// ---- physics --------------------------------------------------------------------------------

void CInstance::CreatePhysicsFixture(CRoom* room) {
    // A body is made only for an object with physics enabled whose sprite (not mask) has geometry.
    if (m_object == nullptr || !m_object->Physics().enabled) return;
    SpriteGeometry sprite;
    if (!InstanceSprite_Geometry(m_spriteIndex, &sprite)) return;
    RoomPhysics_CreateBody(room, this);
}

// ---- copying and saved games ---------------------------------------------------------------------

void CInstance::Assign(const CInstance* source, bool joinObjectList) {
    // The instance leaves its current object's lists before m_object is replaced.
    LeaveObjectList();
    carried = false;
    // The id is copied directly, without the instance table rehash that SetId with rehash does.
    m_id = source->m_id;
    m_spriteIndex = source->m_spriteIndex;
    image_index = source->image_index;
    image_speed = source->image_speed;
    m_imageXScale = source->m_imageXScale;
    m_imageYScale = source->m_imageYScale;
    m_imageAngle = source->m_imageAngle;
    image_alpha = source->image_alpha;
    image_blend = source->image_blend;
    m_maskIndex = source->m_maskIndex;
    m_depth = source->m_depth;
    m_maskPrecise = source->m_maskPrecise;
    m_x = source->m_x;
    m_y = source->m_y;
    xstart = source->xstart;
    ystart = source->ystart;
    xprevious = source->xprevious;
    yprevious = source->yprevious;
    m_direction = source->m_direction;
    m_speed = source->m_speed;
    friction = source->friction;
    gravity_direction = source->gravity_direction;
    gravity = source->gravity;
    m_hspeed = source->m_hspeed;
    m_vspeed = source->m_vspeed;
    m_bboxLeft = source->m_bboxLeft;
    m_bboxTop = source->m_bboxTop;
    m_bboxRight = source->m_bboxRight;
    m_bboxBottom = source->m_bboxBottom;
    // The box is copied together with its dirty flag, so the copy needs no recompute.
    m_bboxDirty = source->m_bboxDirty;
    visible = source->visible;
    solid = source->solid;
    persistent = source->persistent;
    m_objectIndex = source->m_objectIndex;
    m_object = source->m_object;
    // Joining happens after m_object is set, so the instance enters the source's object's lists.
    // Fields not assigned here, such as next, prev, creationStamp, physicsObject, destroyBegun and
    // createDone, keep this instance's values.
    if (joinObjectList) JoinObjectList();
    std::copy(source->m_alarm, source->m_alarm + kAlarmCount, m_alarm);
    markedForDeletion = source->markedForDeletion;
    deactivated = source->deactivated;
    path_index = source->path_index;
    m_pathPosition = source->m_pathPosition;
    m_pathPositionPrevious = source->m_pathPositionPrevious;
    path_speed = source->path_speed;
    path_scale = source->path_scale;
    path_orientation = source->path_orientation;
    path_endaction = source->path_endaction;
    pathXStart = source->pathXStart;
    pathYStart = source->pathYStart;
    timeline_index = source->timeline_index;
    timeline_position = source->timeline_position;
    timeline_speed = source->timeline_speed;
    timeline_running = source->timeline_running;
    timeline_loop = source->timeline_loop;
    creationCode = source->creationCode;
    m_variables->CopyFrom(source->m_variables);
}

void CInstance::Save(CStream* stream) {
    // The box is recomputed first, so the saved edges match the saved position and shape.
    if (m_bboxDirty) ComputeBoundingBox();
    stream->WriteInteger(m_id);
    stream->WriteInteger(m_spriteIndex);
    // Each float field is widened to double for WriteReal; Load narrows it back with ReadF32.
    for (double v : {image_index, image_speed, m_imageXScale, m_imageYScale, m_imageAngle, image_alpha})
        stream->WriteReal(v);
    stream->WriteInteger(static_cast<int32_t>(image_blend));
    stream->WriteInteger(m_maskIndex);
    stream->WriteReal(m_depth);
    stream->WriteBoolean(m_maskPrecise);
    for (double v : {m_x, m_y, xstart, ystart, xprevious, yprevious, m_direction, m_speed, friction,
                     gravity_direction, gravity, m_hspeed, m_vspeed})
        stream->WriteReal(v);
    // The edges are written as left, right, top, bottom, the same order that Load reads them.
    for (int32_t v : {m_bboxLeft, m_bboxRight, m_bboxTop, m_bboxBottom}) stream->WriteInteger(v);
    stream->WriteBoolean(visible);
    stream->WriteBoolean(solid);
    stream->WriteBoolean(persistent);
    stream->WriteInteger(m_objectIndex);
    for (int32_t alarm : m_alarm) stream->WriteInteger(alarm);
    stream->WriteBoolean(markedForDeletion);
    stream->WriteBoolean(deactivated);
    stream->WriteInteger(path_index);
    for (double v : {m_pathPosition, m_pathPositionPrevious, path_speed, path_scale, path_orientation})
        stream->WriteReal(v);
    stream->WriteInteger(path_endaction);
    stream->WriteReal(pathXStart);
    stream->WriteReal(pathYStart);
    stream->WriteInteger(timeline_index);
    stream->WriteReal(timeline_position);
    stream->WriteReal(timeline_speed);
    stream->WriteBoolean(timeline_running);
    stream->WriteBoolean(timeline_loop);
    // Load reads this string and discards it.
    stream->WriteString("");
    // The variables come last, after every fixed field, both here and in Load.
    m_variables->Save(stream);
}

namespace {

float ReadF32(CStream* stream) { return static_cast<float>(stream->ReadReal()); }

}  // namespace

void CInstance::Load(CStream* stream, bool joinObjectList) {
    // The instance leaves its current object's lists before m_object is replaced by the saved
    // object's.
    LeaveObjectList();
    carried = false;
    m_id = stream->ReadInteger();
    m_spriteIndex = stream->ReadInteger();
    for (float* v : {&image_index, &image_speed, &m_imageXScale, &m_imageYScale, &m_imageAngle, &image_alpha})
        *v = ReadF32(stream);
    image_blend = static_cast<uint32_t>(stream->ReadInteger());
    m_maskIndex = stream->ReadInteger();
    m_depth = ReadF32(stream);
    m_maskPrecise = stream->ReadBoolean();
    for (float* v : {&m_x, &m_y, &xstart, &ystart, &xprevious, &yprevious, &m_direction, &m_speed, &friction,
                     &gravity_direction, &gravity, &m_hspeed, &m_vspeed})
        *v = ReadF32(stream);
    for (int32_t* v : {&m_bboxLeft, &m_bboxRight, &m_bboxTop, &m_bboxBottom}) *v = stream->ReadInteger();
    // The saved box is taken as it is and not recomputed until something marks it dirty again.
    m_bboxDirty = false;
    visible = stream->ReadBoolean();
    solid = stream->ReadBoolean();
    persistent = stream->ReadBoolean();
    int32_t objectIndex = stream->ReadInteger();
    m_objectIndex = objectIndex == -1 ? 0 : objectIndex;
    // Unlike SetObjectIndex, the lookup uses the mapped index, so a saved -1 looks up object 0.
    // The object's default sprite, depth and flags are not applied; the saved ones stay.
    m_object = Object_Data(m_objectIndex);
    if (joinObjectList) JoinObjectList();
    for (int32_t& alarm : m_alarm) alarm = stream->ReadInteger();
    markedForDeletion = stream->ReadBoolean();
    deactivated = stream->ReadBoolean();
    path_index = stream->ReadInteger();
    for (float* v : {&m_pathPosition, &m_pathPositionPrevious, &path_speed, &path_scale, &path_orientation})
        *v = ReadF32(stream);
    path_endaction = stream->ReadInteger();
    pathXStart = ReadF32(stream);
    pathYStart = ReadF32(stream);
    timeline_index = stream->ReadInteger();
    timeline_position = ReadF32(stream);
    timeline_speed = ReadF32(stream);
    timeline_running = stream->ReadBoolean();
    timeline_loop = stream->ReadBoolean();
    char* unused = stream->ReadStringCopy();
    // The copied string is only read past, then freed.
    MEM_FREE(unused);
    m_variables->Load(stream);
}
