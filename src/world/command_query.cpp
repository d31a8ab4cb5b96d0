// The command layer's queries and place tests.
//
// Points and instance pairs go to the instance collision tests.  Rectangles,
// ellipses and segments are tested against the instance's bounding box
// here; the precise flag asks for no more than the box until the collision
// tests offer those shapes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "world/command.h"
#include "world/instance.h"
#include "world/instance_collision.h"
#include "world/main_loop.h"
#include "world/room.h"

namespace {

// An instance's box as a half-open area: [left, right) x [top, bottom).
struct Area {
    double left, top, right, bottom;
};

bool AreaOf(CInstance* instance, Area* area) {
    if (instance->markedForDeletion || instance->GetBBoxLeft() == kNoBoundingBox) return false;
    *area = {static_cast<double>(instance->GetBBoxLeft()), static_cast<double>(instance->GetBBoxTop()),
             instance->GetBBoxRight() + 1.0, instance->GetBBoxBottom() + 1.0};
    return true;
}

// The rectangle spanned by two corners in any order, edges included.
Area Spanned(float x1, float y1, float x2, float y2) {
    return {std::min<double>(x1, x2), std::min<double>(y1, y2), std::max<double>(x1, x2), std::max<double>(y1, y2)};
}

bool MeetsRectangle(const Area& box, const Area& rect) {
    return rect.left < box.right && rect.right >= box.left && rect.top < box.bottom && rect.bottom >= box.top;
}

// The ellipse inscribed in `rect` meets the box when the box's point nearest
// to the centre, in coordinates where the ellipse is the unit circle, lies
// inside it.
bool MeetsEllipse(const Area& box, const Area& rect) {
    if (!MeetsRectangle(box, rect)) return false;
    double cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    double rx = (rect.right - rect.left) / 2, ry = (rect.bottom - rect.top) / 2;
    if (rx <= 0 || ry <= 0) return true;  // a flat ellipse is its rectangle
    double nx = std::clamp(cx, box.left, box.right) - cx, ny = std::clamp(cy, box.top, box.bottom) - cy;
    return (nx / rx) * (nx / rx) + (ny / ry) * (ny / ry) <= 1.0;
}

// Clips the parameter range [t0, t1] of the segment against one edge.
bool ClipEdge(double p, double q, double* t0, double* t1) {
    if (p == 0) return q >= 0;
    double t = q / p;
    if (p < 0) {
        if (t > *t1) return false;
        *t0 = std::max(*t0, t);
    } else {
        if (t < *t0) return false;
        *t1 = std::min(*t1, t);
    }
    return true;
}

bool MeetsSegment(const Area& box, float x1, float y1, float x2, float y2) {
    double dx = x2 - x1, dy = y2 - y1, t0 = 0, t1 = 1;
    return ClipEdge(-dx, x1 - box.left, &t0, &t1) && ClipEdge(dx, box.right - x1, &t0, &t1) &&
           ClipEdge(-dy, y1 - box.top, &t0, &t1) && ClipEdge(dy, box.bottom - y1, &t0, &t1);
}

// The first selected instance that passes `test`; the caller is skipped when notMe.
template <typename Test>
CInstance* FirstSelected(int32_t target, CInstance* caller, bool notMe, Test test) {
    CInstance* found = nullptr;
    Command_ForEach(target, [&](CInstance* instance) {
        if (notMe && instance == caller) return true;
        if (!test(instance)) return true;
        found = instance;
        return false;
    });
    return found;
}

template <typename Test>
CInstance* FirstByArea(int32_t target, CInstance* caller, bool notMe, Test test) {
    return FirstSelected(target, caller, notMe, [&](CInstance* instance) {
        Area box;
        return AreaOf(instance, &box) && test(box);
    });
}

// Runs `test` with the caller moved to (x, y), then puts it back.
template <typename Test>
auto AtPlace(CInstance* caller, float x, float y, Test test) {
    float oldX = caller->GetX(), oldY = caller->GetY();
    caller->SetPosition(x, y);
    auto answer = test();
    caller->SetPosition(oldX, oldY);
    return answer;
}

bool PlaceClear(CInstance* caller, float x, float y, bool solidOnly) {
    return AtPlace(caller, x, y, [&] {
        CInstance* hit = FirstSelected(kTargetAll, caller, true, [&](CInstance* instance) {
            return (!solidOnly || instance->solid) && InstanceCollision_Instance(caller, instance, true);
        });
        return hit == nullptr;
    });
}

double SquaredDistance(const CInstance* instance, float x, float y) {
    double dx = static_cast<double>(instance->GetX()) - x, dy = static_cast<double>(instance->GetY()) - y;
    return dx * dx + dy * dy;
}

// The selected instance whose squared distance `better` prefers over every
// earlier one, strictly, from `start`; an id target answers null.
template <typename Better>
CInstance* BestByDistance(float x, float y, int32_t target, double start, Better better) {
    if (target >= kFirstInstanceId) return nullptr;
    CInstance* best = nullptr;
    double bestValue = start;
    Command_ForEach(target, [&](CInstance* instance) {
        double value = SquaredDistance(instance, x, y);
        if (better(value, bestValue)) {
            best = instance;
            bestValue = value;
        }
        return true;
    });
    return best;
}

}  // namespace

CInstance* Command_CollisionPoint(CInstance* caller, float x, float y, int32_t target, bool precise, bool notMe) {
    return FirstSelected(target, caller, notMe,
                         [&](CInstance* instance) { return InstanceCollision_Point(instance, x, y, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target, bool,
                                      bool notMe) {
    Area rect = Spanned(x1, y1, x2, y2);
    return FirstByArea(target, caller, notMe, [&](const Area& box) { return MeetsRectangle(box, rect); });
}

CInstance* Command_CollisionEllipse(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target, bool,
                                    bool notMe) {
    Area rect = Spanned(x1, y1, x2, y2);
    return FirstByArea(target, caller, notMe, [&](const Area& box) { return MeetsEllipse(box, rect); });
}

CInstance* Command_CollisionLine(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target, bool,
                                 bool notMe) {
    return FirstByArea(target, caller, notMe, [&](const Area& box) { return MeetsSegment(box, x1, y1, x2, y2); });
}

CInstance* Command_InstancePosition(float x, float y, int32_t target) {
    return Command_CollisionPoint(nullptr, x, y, target, true, false);
}

bool Command_PositionTest(float x, float y, int32_t target) { return Command_InstancePosition(x, y, target) != nullptr; }

CInstance* Command_InstancePlace(CInstance* caller, float x, float y, int32_t target) {
    if (caller == nullptr) return nullptr;
    return AtPlace(caller, x, y, [&] {
        return FirstSelected(target, caller, true,
                             [&](CInstance* instance) { return InstanceCollision_Instance(caller, instance, true); });
    });
}

bool Command_PlaceMeeting(CInstance* caller, float x, float y, int32_t target) {
    return Command_InstancePlace(caller, x, y, target) != nullptr;
}

int32_t Command_InstanceNumber(int32_t target) {
    int32_t count = 0;
    Command_ForEach(target, [&](CInstance*) {
        ++count;
        return true;
    });
    return count;
}

// Starts from infinity, so that an instance at any distance can be found;
// the first of equals wins.
CInstance* Command_InstanceNearest(float x, float y, int32_t target) {
    return BestByDistance(x, y, target, std::numeric_limits<double>::infinity(),
                          [](double value, double best) { return value < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t target) {
    return BestByDistance(x, y, target, -1.0, [](double value, double best) { return value > best; });
}

bool Command_PlaceEmpty(CInstance* caller, float x, float y) { return PlaceClear(caller, x, y, false); }
bool Command_PlaceFree(CInstance* caller, float x, float y) { return PlaceClear(caller, x, y, true); }

bool Command_PlaceTest(CInstance* caller, float x, float y, bool all) {
    return all ? Command_PlaceEmpty(caller, x, y) : Command_PlaceFree(caller, x, y);
}
