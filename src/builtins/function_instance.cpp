// The instance half of the "Game.." family: motion of the calling instance,
// places and distances, collisions, and the instance built-ins.
#include <algorithm>
#include <cmath>

#include "builtins/function_game.h"
#include "builtins/function_math.h"
#include "foundation/int_math.h"
#include "foundation/random.h"
#include "resources/object.h"
#include "resources/sprite_table.h"
#include "script/error_report.h"
#include "world/command.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/main_loop.h"
#include "world/room.h"

namespace {

// The distance distance_to_object answers when there is nothing to measure.
constexpr double kFarAway = 1000000;
// move_random gives up after this many places that are not free.
constexpr int32_t kMoveRandomTries = 100;
// place_snapped allows this much from a multiple.
constexpr double kSnapTolerance = 0.001;

// Short forms of the shared argument readers. Real reads argument i as a double through
// MathArg_Real, and Int reads it rounded to the nearest integer through MathArg_Nearest.
double Real(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i); }
int32_t Int(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }

// -1 and -2 in an object argument of the place and position tests stand
// for self's and other's ids.
int32_t ObjectOrId(int32_t object, const CInstance* self, const CInstance* other) {
    // If self or other is null, the negative code passes through unchanged, so the place or
    // position test receives the raw target value instead of an id.
    if (object == kTargetSelf && self != nullptr) return self->GetId();
    if (object == kTargetOther && other != nullptr) return other->GetId();
    return object;
}

// Liveness as Command_IsLive judges it. instance_number, instance_exists and the box distance use
// it to decide whether self, other or a visited instance still counts.
bool Live(const CInstance* instance) { return Command_IsLive(instance); }

// ---- motion ----------------------------------------------------------------------------

// The range of x and y in which self's box stays in the room: [start, start + size).
struct Range {
    // The size can be zero or negative when the box is wider or taller than the room; RandomIn
    // then answers start alone.
    int32_t start, size;
};

// The ranges are the x and y values at which the box would lie inside [0, width] by [0, height].
// Worked example: x 100, box left 90, box right 120 and room width 640 give start 10 and size 610.
// The last choice, 619, puts the box at 609..639. Without a running room, width and height count
// as 0.
void RandomRanges(CInstance* self, Range* xs, Range* ys) {
    int32_t width = g_RunRoom != nullptr ? g_RunRoom->width : 0;
    int32_t height = g_RunRoom != nullptr ? g_RunRoom->height : 0;
    if (!Sprite_Exists(self->GetSpriteIndex()) && !Sprite_Exists(self->GetMaskIndex())) {
        *xs = {0, width};
        *ys = {0, height};
        return;
    }
    // The box is refreshed before its edges are read, so the offsets from the rounded position
    // match the current sprite or mask.
    self->ComputeBoundingBox();
    int32_t x = int_math::RoundToInt32(self->GetX()), y = int_math::RoundToInt32(self->GetY());
    xs->start = x - self->GetBBoxLeft();
    xs->size = width + x - self->GetBBoxRight() - xs->start;
    ys->start = y - self->GetBBoxTop();
    ys->size = height + y - self->GetBBoxBottom() - ys->start;
}

int32_t RandomIn(const Range& range) {
    // A non-positive size never reaches Random_Int; the range answers its start.
    return range.start + (range.size > 0 ? static_cast<int32_t>(Random_Int(range.size)) : 0);
}

// A snap of 0 or less leaves the value as it is. Otherwise the value drops to the multiple at or
// below it: 37 with snap 16 gives floor(2.3125) * 16 = 32.
double SnapDown(double value, double snap) { return snap > 0 ? std::floor(value / snap) * snap : value; }

// Tries at most kMoveRandomTries random places. It moves to the first place Command_PlaceFree
// accepts, and leaves the instance where it was if none of the tries is free.
GAME_HANDLER(F_MoveRandom) {
    if (self == nullptr) return;
    Range xs, ys;
    RandomRanges(self, &xs, &ys);
    for (int32_t i = 0; i < kMoveRandomTries; ++i) {
        // Arguments 0 and 1 are the horizontal and vertical snap. Each candidate is snapped before
        // it is tested, so the place that is tested is the place that is taken.
        float x = static_cast<float>(SnapDown(RandomIn(xs), Real(argc, args, 0)));
        float y = static_cast<float>(SnapDown(RandomIn(ys), Real(argc, args, 1)));
        if (Command_PlaceFree(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

GAME_HANDLER(F_MoveSnap) {
    if (self != nullptr) Command_Snap(self, Real(argc, args, 0), Real(argc, args, 1));
}

GAME_HANDLER(F_MoveTowardsPoint) {
    if (self != nullptr)
        Command_MoveTowardsPoint(self, GameArg_Float(argc, args, 0), GameArg_Float(argc, args, 1),
                                 GameArg_Float(argc, args, 2));
}

GAME_HANDLER(F_MoveBounceSolid) {
    // move_bounce and move_bounce_solid both come here and pass false as the last parameter, while
    // move_bounce_all passes true. Argument 0 goes on as a flag read at the 0.5 threshold.
    if (self != nullptr) Command_Bounce(self, GameArg_Flag(argc, args, 0), false);
}
GAME_HANDLER(F_MoveBounceAll) {
    if (self != nullptr) Command_Bounce(self, GameArg_Flag(argc, args, 0), true);
}

// Into contact when free of solid instances, out of contact otherwise.
GAME_HANDLER(F_MoveContact) {
    if (self == nullptr) return;
    double direction = Real(argc, args, 0);
    // The choice depends on whether the current place is free. In both branches, -1 takes the
    // place of the second argument that the solid and all forms pass on.
    if (Command_PlaceFree(self, self->GetX(), self->GetY()))
        Command_MoveContact(self, direction, -1, false);
    else
        Command_MoveOutside(self, direction, -1, false);
}

GAME_HANDLER(F_MoveContactSolid) {
    if (self != nullptr) Command_MoveContact(self, Real(argc, args, 0), Real(argc, args, 1), false);
}
GAME_HANDLER(F_MoveContactAll) {
    if (self != nullptr) Command_MoveContact(self, Real(argc, args, 0), Real(argc, args, 1), true);
}
GAME_HANDLER(F_MoveOutsideSolid) {
    if (self != nullptr) Command_MoveOutside(self, Real(argc, args, 0), Real(argc, args, 1), false);
}
GAME_HANDLER(F_MoveOutsideAll) {
    if (self != nullptr) Command_MoveOutside(self, Real(argc, args, 0), Real(argc, args, 1), true);
}

// Beyond the margin on one side comes back at the margin of the other.
double WrapWithMargin(double position, double size, double margin) {
    // With room width 640 and margin 32: position -40 is below -32 and becomes -40 + 640 + 64 =
    // 664. Position 680 is above 672 and becomes 680 - 704 = -24. A position within the margins
    // stays as it is.
    if (position < -margin) return position + size + 2 * margin;
    if (position > size + margin) return position - size - 2 * margin;
    return position;
}

GAME_HANDLER(F_MoveWrap) {
    if (self == nullptr || g_RunRoom == nullptr) return;
    double margin = Real(argc, args, 2);
    double x = self->GetX(), y = self->GetY();
    if (GameArg_Flag(argc, args, 0)) x = WrapWithMargin(x, g_RunRoom->width, margin);
    if (GameArg_Flag(argc, args, 1)) y = WrapWithMargin(y, g_RunRoom->height, margin);
    // SetPosition is called only when at least one axis actually wrapped, and the doubles are
    // narrowed back to float there.
    if (x != self->GetX() || y != self->GetY()) self->SetPosition(static_cast<float>(x), static_cast<float>(y));
}

GAME_HANDLER(F_MotionSet) {
    if (self == nullptr) return;
    // Direction is set from argument 0 before speed is set from argument 1, both narrowed to
    // float.
    self->SetDirection(GameArg_Float(argc, args, 0));
    self->SetSpeed(GameArg_Float(argc, args, 1));
}

GAME_HANDLER(F_MotionAdd) {
    if (self != nullptr) self->AddMotion(GameArg_Float(argc, args, 0), GameArg_Float(argc, args, 1));
}

GAME_HANDLER(F_PathStart) {
    if (self == nullptr) return;
    bool absolute = GameArg_Flag(argc, args, 3);
    // The script order is path, speed, end action, absolute flag. StartPath takes the end action
    // last and the absolute flag negated as its fifth parameter, with 1 and 0 fixed as its third
    // and fourth.
    self->StartPath(Int(argc, args, 0), GameArg_Float(argc, args, 1), 1, 0, !absolute, Int(argc, args, 2));
}

GAME_HANDLER(F_PathEnd) {
    // Restarts with path -1 and hands back self's own path_endaction, so path_end leaves that
    // setting unchanged.
    if (self != nullptr) self->StartPath(-1, 0, 1, 0, true, self->path_endaction);
}

// ---- places and distances --------------------------------------------------------------

GAME_HANDLER(F_PlaceFree) {
    // A null self answers 0 without calling the test. The bool result becomes 1 or 0.
    ScriptValue_SetReal(result, self != nullptr && Command_PlaceFree(self, GameArg_Float(argc, args, 0),
                                                                     GameArg_Float(argc, args, 1)));
}

GAME_HANDLER(F_PlaceEmpty) {
    ScriptValue_SetReal(result, self != nullptr && Command_PlaceEmpty(self, GameArg_Float(argc, args, 0),
                                                                      GameArg_Float(argc, args, 1)));
}

GAME_HANDLER(F_PlaceMeeting) {
    // The target is resolved before the null check, so self and other turn into ids even for the
    // place test.
    int32_t target = ObjectOrId(Int(argc, args, 2), self, other);
    ScriptValue_SetReal(result, self != nullptr && Command_PlaceMeeting(self, GameArg_Float(argc, args, 0),
                                                                        GameArg_Float(argc, args, 1), target));
}

// A snap of 0 or less counts as on the grid. Rounding to the nearest multiple accepts small
// offsets on either side: 32.0005 with snap 16 is 0.0005 off and passes, while 31.998 is 0.002 off
// and fails.
bool OnGrid(double position, double snap) {
    if (snap <= 0) return true;
    double offset = position - std::round(position / snap) * snap;
    return std::fabs(offset) <= kSnapTolerance;
}

GAME_HANDLER(F_PlaceSnapped) {
    ScriptValue_SetReal(result, self != nullptr && OnGrid(self->GetX(), Real(argc, args, 0)) &&
                                    OnGrid(self->GetY(), Real(argc, args, 1)));
}

GAME_HANDLER(F_PositionEmpty) {
    // The position test runs against every instance, and the result is negated, so the answer is 1
    // only when nothing is at the point.
    ScriptValue_SetReal(result, !Command_PositionTest(GameArg_Float(argc, args, 0), GameArg_Float(argc, args, 1),
                                                      kTargetAll));
}

GAME_HANDLER(F_PositionMeeting) {
    int32_t target = ObjectOrId(Int(argc, args, 2), self, other);
    ScriptValue_SetReal(result,
                        Command_PositionTest(GameArg_Float(argc, args, 0), GameArg_Float(argc, args, 1), target));
}

GAME_HANDLER(F_PositionDestroy) {
    // The answer is always 0; the command's own effect is all that matters.
    ScriptValue_SetReal(result, 0);
    Command_PositionDestroy(GameArg_Float(argc, args, 0), GameArg_Float(argc, args, 1));
}

GAME_HANDLER(F_PositionChange) {
    ScriptValue_SetReal(result, 0);
    Command_PositionChange(GameArg_Float(argc, args, 0), GameArg_Float(argc, args, 1), Int(argc, args, 2),
                           GameArg_Flag(argc, args, 3));
}

// The gap from a value to the span [low, high]: 0 inside it.
double Gap(double value, double low, double high) {
    // For the span [90, 120]: 80 gives 10, 130 gives 10, and 100 gives 0.
    if (value < low) return low - value;
    if (value > high) return value - high;
    return 0;
}

GAME_HANDLER(F_DistanceToPoint) {
    // A null self answers 0. The box is used as it was last computed and is not refreshed here.
    // For example, the point (130, 50) against a box 90..120 by 40..60 gives dx 10 and dy 0, so
    // the distance is 10.
    if (self == nullptr) return ScriptValue_SetReal(result, 0);
    double dx = Gap(Real(argc, args, 0), self->GetBBoxLeft(), self->GetBBoxRight());
    double dy = Gap(Real(argc, args, 1), self->GetBBoxTop(), self->GetBBoxBottom());
    ScriptValue_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

// The gap between the two integer boxes; far away for a missing, destroyed
// or identical instance.
double Instance_BBoxDistance(CInstance* self, CInstance* other) {
    if (!Live(other) || other == self) return kFarAway;
    // Edges are inclusive, so spans that touch, as in highA == lowB, give 0. The subtraction is
    // done in double, so extreme edges cannot overflow int32. Boxes 0..10 and 15..20 give 15 - 10
    // = 5.
    auto gap = [](int32_t lowA, int32_t highA, int32_t lowB, int32_t highB) -> double {
        if (highA < lowB) return static_cast<double>(lowB) - highA;
        if (highB < lowA) return static_cast<double>(lowA) - highB;
        return 0;
    };
    double dx = gap(self->GetBBoxLeft(), self->GetBBoxRight(), other->GetBBoxLeft(), other->GetBBoxRight());
    double dy = gap(self->GetBBoxTop(), self->GetBBoxBottom(), other->GetBBoxTop(), other->GetBBoxBottom());
    return std::sqrt(dx * dx + dy * dy);
}

GAME_HANDLER(F_DistanceToObject) {
    // kTargetOther measures to other alone, and kTargetSelf leaves the far-away answer. Any other
    // value walks Command_ForEach and keeps the smallest gap. Self is skipped there because an
    // identical instance measures as far away. A null self also answers kFarAway.
    double best = kFarAway;
    int32_t object = Int(argc, args, 0);
    if (self != nullptr && object == kTargetOther) {
        best = Instance_BBoxDistance(self, other);
    } else if (self != nullptr && object != kTargetSelf) {
        // Returning true keeps the walk going, so every matching instance is measured;
        // instance_find returns false to stop early.
        Command_ForEach(object, [&](CInstance* instance) {
            best = std::min(best, Instance_BBoxDistance(self, instance));
            return true;
        });
    }
    ScriptValue_SetReal(result, std::min(best, kFarAway));
}

// ---- collisions ------------------------------------------------------------------------

GAME_HANDLER(F_CollisionPoint) {
    // Arguments are x, y, obj, prec and notme. A miss answers kTargetNoone through GameResult_Id.
    ScriptValue_SetReal(result, GameResult_Id(Command_CollisionPoint(
                                    self, GameArg_Float(argc, args, 0), GameArg_Float(argc, args, 1), Int(argc, args, 2),
                                    GameArg_Flag(argc, args, 3), GameArg_Flag(argc, args, 4))));
}

// The rectangle forms: x1, y1, x2, y2, obj, prec, notme.
using AreaQuery = CInstance* (*)(CInstance*, float, float, float, float, int32_t, bool, bool);
// Passes the seven arguments in script order, so rectangle, ellipse and line share one shape and
// one result path.
void CollideArea(AreaQuery query, ScriptValue* result, CInstance* self, int32_t argc, const ScriptValue* args) {
    CInstance* found = query(self, GameArg_Float(argc, args, 0), GameArg_Float(argc, args, 1),
                             GameArg_Float(argc, args, 2), GameArg_Float(argc, args, 3), Int(argc, args, 4),
                             GameArg_Flag(argc, args, 5), GameArg_Flag(argc, args, 6));
    ScriptValue_SetReal(result, GameResult_Id(found));
}

GAME_HANDLER(F_CollisionRectangle) { CollideArea(Command_CollisionRectangle, result, self, argc, args); }
GAME_HANDLER(F_CollisionEllipse) { CollideArea(Command_CollisionEllipse, result, self, argc, args); }
GAME_HANDLER(F_CollisionLine) { CollideArea(Command_CollisionLine, result, self, argc, args); }

GAME_HANDLER(F_CollisionCircle) {
    // The circle is tested as the ellipse in its bounding square, and obj, prec and notme shift to
    // arguments 3..5. For example, x 100, y 50 and r 10 give the corners (90, 40) and (110, 60).
    float x = GameArg_Float(argc, args, 0), y = GameArg_Float(argc, args, 1), r = GameArg_Float(argc, args, 2);
    ScriptValue_SetReal(result, GameResult_Id(Command_CollisionEllipse(self, x - r, y - r, x + r, y + r,
                                                                       Int(argc, args, 3), GameArg_Flag(argc, args, 4),
                                                                       GameArg_Flag(argc, args, 5))));
}

// ---- instances -------------------------------------------------------------------------

GAME_HANDLER(F_InstanceCreate) {
    // -1 is the answer unless an instance is made. A string in any of the three arguments reports
    // the error and returns before anything is created.
    ScriptValue_SetReal(result, -1);
    for (int32_t i = 0; i < 3; ++i) {
        if (MathArg_IsString(argc, args, i)) {
            Error_Show_Action("instance_create( ) error: Illegal type", false);
            return;
        }
    }
    CInstance* instance =
        Command_CreateInstance(Int(argc, args, 2), GameArg_Float(argc, args, 0), GameArg_Float(argc, args, 1));
    if (instance != nullptr) ScriptValue_SetReal(result, instance->GetId());
}

// The copy keeps an id of its own and stands in the active list by its depth.
GAME_HANDLER(F_InstanceCopy) {
    ScriptValue_SetReal(result, 0);
    if (self == nullptr || g_RunRoom == nullptr) return;
    // The new instance is entered at self's position with self's object, which gives it a fresh id
    // and a place by its own initial depth.
    CInstance* copy = g_RunRoom->AddNewInstance(self->GetX(), self->GetY(), self->GetObjectIndex());
    int32_t id = copy->GetId();
    float placedDepth = copy->GetDepth();
    // Assign copies self's state over the new instance, including the id, so the fresh id is put
    // back right after.
    copy->Assign(self, true);
    copy->SetId(id, false);
    float depth = copy->GetDepth();
    // The copy still stands where its placed depth put it. Storing that depth back before
    // Command_SetDepth lets the depth change start from the depth the copy was entered at and end
    // at the copied depth.
    copy->StoreDepth(placedDepth);
    Command_SetDepth(copy, depth);
    // With argument 0 set, event 0, 0 is performed with the copy as both self and other, and the
    // copy is then marked through Command_SetCreateDone. Without it, neither step happens.
    if (GameArg_Flag(argc, args, 0)) {
        Perform_Event_Instance(copy, copy, 0, 0);
        Command_SetCreateDone(copy);
    }
    ScriptValue_SetReal(result, id);
}

GAME_HANDLER(F_InstanceDestroy) {
    ScriptValue_SetReal(result, 0);
    // Self is handed on as it is, with no null check here.
    Command_DestroyInstance(self);
}

GAME_HANDLER(F_InstanceChange) {
    ScriptValue_SetReal(result, 0);
    if (self != nullptr) Command_ChangeInstance(self, Int(argc, args, 0), GameArg_Flag(argc, args, 1));
}

GAME_HANDLER(F_InstanceSprite) {
    ScriptValue_SetReal(result, 0);
    Command_SetSprite(self, Int(argc, args, 0));
}

GAME_HANDLER(F_InstanceNumber) {
    int32_t object = Int(argc, args, 0);
    // Self and other count as 1 or 0 by liveness alone. Any other value is counted by
    // Command_InstanceNumber.
    if (object == kTargetSelf) return ScriptValue_SetReal(result, Live(self) ? 1 : 0);
    if (object == kTargetOther) return ScriptValue_SetReal(result, Live(other) ? 1 : 0);
    ScriptValue_SetReal(result, Command_InstanceNumber(object));
}

// The (x, y, obj) queries answering an instance.
using PointQuery = CInstance* (*)(float, float, int32_t);
// Shared by position, nearest and furthest: x, y and obj go in, and the found instance or
// kTargetNoone comes out.
void QueryPoint(PointQuery query, ScriptValue* result, int32_t argc, const ScriptValue* args) {
    ScriptValue_SetReal(result, GameResult_Id(query(GameArg_Float(argc, args, 0), GameArg_Float(argc, args, 1),
                                                    Int(argc, args, 2))));
}

GAME_HANDLER(F_InstancePosition) { QueryPoint(Command_InstancePosition, result, argc, args); }
GAME_HANDLER(F_InstanceNearest) { QueryPoint(Command_InstanceNearest, result, argc, args); }
GAME_HANDLER(F_InstanceFurthest) { QueryPoint(Command_InstanceFurthest, result, argc, args); }

GAME_HANDLER(F_InstancePlace) {
    ScriptValue_SetReal(result, GameResult_Id(Command_InstancePlace(self, GameArg_Float(argc, args, 0),
                                                                    GameArg_Float(argc, args, 1), Int(argc, args, 2))));
}

GAME_HANDLER(F_InstanceFind) {
    int32_t object = Int(argc, args, 0);
    int64_t n = Int(argc, args, 1);  // counted down once per instance: no wrap at INT_MIN
    CInstance* found = nullptr;
    // An id finds only with n == 0, and the first visit stops the walk. Any other n answers noone
    // at once.
    if (object >= kFirstInstanceId) {
        if (n != 0) return ScriptValue_SetReal(result, kTargetNoone);
        Command_ForEach(object, [&](CInstance* instance) {
            found = instance;
            return false;
        });
    } else if (object == kTargetAll || object >= 0) {
        Command_ForEach(object, [&](CInstance* instance) {
            // Skips n visited instances: n 2 passes the first two (2 to 1, 1 to 0) and takes the
            // third. A negative n never reaches 0, so it finds nothing. Other negative codes, self
            // and other among them, also answer noone.
            if (n-- != 0) return true;
            found = instance;
            return false;
        });
    }
    ScriptValue_SetReal(result, GameResult_Id(found));
}

GAME_HANDLER(F_InstanceExists) {
    int32_t object = Int(argc, args, 0);
    bool exists = false;
    // Self and other are judged by liveness, and all, object indices and ids by a positive count.
    // Other negative codes answer 0.
    if (object == kTargetSelf)
        exists = Live(self);
    else if (object == kTargetOther)
        exists = Live(other);
    else if (object == kTargetAll || object >= 0)
        exists = Command_InstanceNumber(object) > 0;
    ScriptValue_SetReal(result, exists);
}

// ---- deactivation and activation -------------------------------------------------------

// Sets the deactivation flags, then moves the instances between the lists.
template <typename Mark>
void Activation(Mark mark) {
    // With no running room, nothing happens. All flags are set first, and the lists change only in
    // the single UpdateActive afterwards, so the walks in the mark functions never see a list
    // being rearranged.
    if (g_RunRoom == nullptr) return;
    mark(g_RunRoom);
    g_RunRoom->UpdateActive();
}

void MarkList(const InstanceList& list, bool deactivated) {
    // Flags every instance of the list the same way; only UpdateActive moves them.
    for (CInstance* instance = list.head; instance != nullptr; instance = instance->next)
        instance->deactivated = deactivated;
}

// Outside the region: by position for an instance without sprite or mask,
// else by its box.
bool OutsideRegion(CInstance* instance, double left, double top, double right, double bottom) {
    // Without sprite or mask, the position is tested strictly against the edges. Otherwise the box
    // must lie wholly beyond one edge, so a box touching the region counts as inside.
    if (!Sprite_Exists(instance->GetSpriteIndex()) && !Sprite_Exists(instance->GetMaskIndex()))
        return instance->GetX() < left || instance->GetX() > right || instance->GetY() < top ||
               instance->GetY() > bottom;
    return instance->GetBBoxRight() < left || instance->GetBBoxLeft() > right || instance->GetBBoxBottom() < top ||
           instance->GetBBoxTop() > bottom;
}

void MarkRegion(const InstanceList& list, bool deactivated, int32_t argc, const ScriptValue* args) {
    double left = Real(argc, args, 0), top = Real(argc, args, 1);
    // Arguments 2 and 3 are width and height, not corners: 100, 50, 200, 100 covers 100..300 by
    // 50..150.
    double right = left + Real(argc, args, 2), bottom = top + Real(argc, args, 3);
    // With the flag set, instances inside the region are flagged. With it clear, the ones outside
    // are.
    bool inside = GameArg_Flag(argc, args, 4);
    for (CInstance* instance = list.head; instance != nullptr; instance = instance->next)
        if (OutsideRegion(instance, left, top, right, bottom) != inside) instance->deactivated = deactivated;
}

// Marks the instances that an object argument names in the given list
// (self, other, all, an id, or an object with its descendants).
void MarkObject(const InstanceList& list, int32_t object, CInstance* self, CInstance* other, bool deactivated) {
    if (object == kTargetSelf || object == kTargetOther) {
        // Self or other is flagged directly, whatever list it is in, and without the
        // markedForDeletion test that the walk applies.
        CInstance* instance = object == kTargetSelf ? self : other;
        if (instance != nullptr) instance->deactivated = deactivated;
        return;
    }
    // Only values below kFirstInstanceId are looked up as objects. An index whose Object_Data is
    // null matches no instance by object or ancestry.
    CObject* data = object >= 0 && object < kFirstInstanceId ? Object_Data(object) : nullptr;
    for (CInstance* instance = list.head; instance != nullptr; instance = instance->next) {
        bool named = object == kTargetAll || (object >= kFirstInstanceId && instance->GetId() == object) ||
                     (data != nullptr && (instance->GetObjectIndex() == object ||
                                          (instance->GetObject() != nullptr && instance->GetObject()->HasAncestor(object))));
        // An instance is named if it is anything under all, the instance with the given id, or an
        // instance of the object or of a descendant found through HasAncestor. Instances marked
        // for deletion keep their flag.
        if (named && !instance->markedForDeletion) instance->deactivated = deactivated;
    }
}

GAME_HANDLER(F_InstanceDeactivateAll) {
    ScriptValue_SetReal(result, 0);
    Activation([&](CRoom* room) {
        MarkList(room->Active(), true);
        // Self is cleared after the whole list is flagged; doing it first would be overwritten by
        // MarkList.
        if (GameArg_Flag(argc, args, 0) && self != nullptr) self->deactivated = false;
    });
}

GAME_HANDLER(F_InstanceDeactivateObject) {
    ScriptValue_SetReal(result, 0);
    Activation([&](CRoom* room) { MarkObject(room->Active(), Int(argc, args, 0), self, other, true); });
}

GAME_HANDLER(F_InstanceDeactivateRegion) {
    ScriptValue_SetReal(result, 0);
    Activation([&](CRoom* room) {
        MarkRegion(room->Active(), true, argc, args);
        // Argument 5 keeps self active, and the clear again follows the marking for the same
        // reason.
        if (GameArg_Flag(argc, args, 5) && self != nullptr) self->deactivated = false;
    });
}

GAME_HANDLER(F_InstanceActivateAll) {
    ScriptValue_SetReal(result, 0);
    // Only the deactivated list is walked, so active instances keep their flags.
    Activation([](CRoom* room) { MarkList(room->Deactivated(), false); });
}

GAME_HANDLER(F_InstanceActivateObject) {
    ScriptValue_SetReal(result, 0);
    Activation([&](CRoom* room) { MarkObject(room->Deactivated(), Int(argc, args, 0), self, other, false); });
}

GAME_HANDLER(F_InstanceActivateRegion) {
    ScriptValue_SetReal(result, 0);
    Activation([&](CRoom* room) { MarkRegion(room->Deactivated(), false, argc, args); });
}

// The third column matches the number of arguments each handler reads. move_bounce and
// move_bounce_solid share one handler.
const MathFamilyEntry kInstanceFunctions[] = {
    {"move_random", F_MoveRandom, 2},
    {"move_snap", F_MoveSnap, 2},
    {"move_towards_point", F_MoveTowardsPoint, 3},
    {"move_bounce", F_MoveBounceSolid, 1},
    {"move_bounce_solid", F_MoveBounceSolid, 1},
    {"move_bounce_all", F_MoveBounceAll, 1},
    {"move_contact", F_MoveContact, 1},
    {"move_contact_solid", F_MoveContactSolid, 2},
    {"move_contact_all", F_MoveContactAll, 2},
    {"move_outside_solid", F_MoveOutsideSolid, 2},
    {"move_outside_all", F_MoveOutsideAll, 2},
    {"move_wrap", F_MoveWrap, 3},
    {"motion_set", F_MotionSet, 2},
    {"motion_add", F_MotionAdd, 2},
    {"path_start", F_PathStart, 4},
    {"path_end", F_PathEnd, 0},
    {"place_free", F_PlaceFree, 2},
    {"place_empty", F_PlaceEmpty, 2},
    {"place_meeting", F_PlaceMeeting, 3},
    {"place_snapped", F_PlaceSnapped, 2},
    {"position_empty", F_PositionEmpty, 2},
    {"position_meeting", F_PositionMeeting, 3},
    {"position_destroy", F_PositionDestroy, 2},
    {"position_change", F_PositionChange, 4},
    {"distance_to_point", F_DistanceToPoint, 2},
    {"distance_to_object", F_DistanceToObject, 1},
    {"collision_point", F_CollisionPoint, 5},
    {"collision_rectangle", F_CollisionRectangle, 7},
    {"collision_ellipse", F_CollisionEllipse, 7},
    {"collision_circle", F_CollisionCircle, 6},
    {"collision_line", F_CollisionLine, 7},
    {"instance_create", F_InstanceCreate, 3},
    {"instance_copy", F_InstanceCopy, 1},
    {"instance_destroy", F_InstanceDestroy, 0},
    {"instance_change", F_InstanceChange, 2},
    {"instance_sprite", F_InstanceSprite, 1},
    {"instance_number", F_InstanceNumber, 1},
    {"instance_position", F_InstancePosition, 3},
    {"instance_nearest", F_InstanceNearest, 3},
    {"instance_furthest", F_InstanceFurthest, 3},
    {"instance_place", F_InstancePlace, 3},
    {"instance_find", F_InstanceFind, 2},
    {"instance_exists", F_InstanceExists, 1},
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6},
    {"instance_activate_all", F_InstanceActivateAll, 0},
    {"instance_activate_object", F_InstanceActivateObject, 1},
    {"instance_activate_region", F_InstanceActivateRegion, 5},
};

}  // namespace

// A flag is true from 0.5 up: 0.4 and negatives are false, and 0.5 is true.
bool GameArg_Flag(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i) >= 0.5; }
// The real is narrowed to float, which is the precision the command and instance calls take.
float GameArg_Float(int32_t argc, const ScriptValue* args, int32_t i) {
    return static_cast<float>(MathArg_Real(argc, args, i));
}
// A null instance answers kTargetNoone, so every failed query gives the same no-instance value.
double GameResult_Id(const CInstance* instance) { return instance != nullptr ? instance->GetId() : kTargetNoone; }

// Enters the whole table into the family in the order listed.
void GameFamily_AddInstanceFunctions() { MathFamily_Add(kInstanceFunctions); }
