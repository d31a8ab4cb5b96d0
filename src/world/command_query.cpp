// The command layer's queries and place tests.
//
// Every shape goes to the instance collision tests: the bounding box first,
// then the sprite's mask when precision is asked and the sprite is precise.
#include <algorithm>
#include <cmath>
#include <limits>

#include "world/collision.h"
#include "world/command.h"
#include "world/instance.h"
#include "world/main_loop.h"
#include "world/room.h"

namespace {

// The first selected instance that passes `test`; the caller is skipped when notMe.
template <typename Test>
CInstance* FirstSelected(int32_t target, CInstance* caller, bool notMe, Test test) {
    // Stays null when no selected instance passes, or when the only one that passes is the skipped
    // caller.
    CInstance* found = nullptr;
    // Returning true goes on to the next instance; returning false at the first match asks the
    // walk to stop, so found keeps the first passing instance in Command_ForEach's order.
    Command_ForEach(target, [&](CInstance* instance) {
        if (notMe && instance == caller) return true;
        if (!test(instance)) return true;
        found = instance;
        return false;
    });
    return found;
}

// Runs `test` with the caller moved to (x, y), then puts it back.
template <typename Test>
auto AtPlace(CInstance* caller, float x, float y, Test test) {
    // The old place is saved before the move and put back after the test, so the caller ends where
    // it began whatever the test answers.
    float oldX = caller->GetX(), oldY = caller->GetY();
    caller->SetPosition(x, y);
    // The answer is taken while the caller stands at (x, y), which is where the collision tests
    // read its position from.
    auto answer = test();
    caller->SetPosition(oldX, oldY);
    return answer;
}

// With solidOnly false any other instance blocks the place; with it true only instances whose
// solid flag is set do. The caller itself is always skipped.
bool PlaceClear(CInstance* caller, float x, float y, bool solidOnly) {
    return AtPlace(caller, x, y, [&] {
        CInstance* hit = FirstSelected(kTargetAll, caller, true, [&](CInstance* instance) {
            // The solid check comes first, so a non-solid instance is never tested for collision
            // when only solid ones count.
            return (!solidOnly || instance->solid) && InstanceCollision_Instance(caller, instance, true);
        });
        return hit == nullptr;
    });
}

double SquaredDistance(const CInstance* instance, float x, float y) {
    // Done in double, and squared rather than rooted: the order of distances is the same. For
    // example, an instance at (3, 4) and the point (0, 0) give 25.
    double dx = static_cast<double>(instance->GetX()) - x, dy = static_cast<double>(instance->GetY()) - y;
    return dx * dx + dy * dy;
}

// The selected instance whose squared distance `better` prefers over every
// earlier one, strictly, from `start`; an id target answers null.
template <typename Better>
CInstance* BestByDistance(float x, float y, int32_t target, double start, Better better) {
    // Ties keep the earlier instance because better is strict.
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
    // The caller is used only to be skipped when notMe is set; precise is passed on to the point
    // test.
    return FirstSelected(target, caller, notMe,
                         [&](CInstance* instance) { return InstanceCollision_Point(instance, x, y, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe) {
    return FirstSelected(target, caller, notMe, [&](CInstance* instance) {
        return InstanceCollision_Rectangle(instance, x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionEllipse(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe) {
    return FirstSelected(target, caller, notMe, [&](CInstance* instance) {
        return InstanceCollision_Ellipse(instance, x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionLine(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe) {
    return FirstSelected(target, caller, notMe, [&](CInstance* instance) {
        return InstanceCollision_Line(instance, x1, y1, x2, y2, precise);
    });
}

CInstance* Command_InstancePosition(float x, float y, int32_t target) {
    // No caller and notMe false, so no instance is skipped, and the test is always precise.
    return Command_CollisionPoint(nullptr, x, y, target, true, false);
}

bool Command_PositionTest(float x, float y, int32_t target) { return Command_InstancePosition(x, y, target) != nullptr; }

CInstance* Command_InstancePlace(CInstance* caller, float x, float y, int32_t target) {
    // A null caller answers null, because the test has to move the caller to (x, y).
    if (caller == nullptr) return nullptr;
    return AtPlace(caller, x, y, [&] {
        // The caller is skipped, so it never meets itself at the new place.
        return FirstSelected(target, caller, true,
                             [&](CInstance* instance) { return InstanceCollision_Instance(caller, instance, true); });
    });
}

bool Command_PlaceMeeting(CInstance* caller, float x, float y, int32_t target) {
    return Command_InstancePlace(caller, x, y, target) != nullptr;
}

int32_t Command_InstanceNumber(int32_t target) {
    int32_t count = 0;
    // Every instance that the walk visits for the target is counted; an empty selection gives 0.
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
    // Starting below zero lets any instance win, even one that lies exactly at the point, whose
    // squared distance is 0.
    return BestByDistance(x, y, target, -1.0, [](double value, double best) { return value > best; });
}

bool Command_PlaceEmpty(CInstance* caller, float x, float y) { return PlaceClear(caller, x, y, false); }
bool Command_PlaceFree(CInstance* caller, float x, float y) { return PlaceClear(caller, x, y, true); }

bool Command_PlaceTest(CInstance* caller, float x, float y, bool all) {
    // When all is set, any instance blocks the place; otherwise only solid instances do.
    return all ? Command_PlaceEmpty(caller, x, y) : Command_PlaceFree(caller, x, y);
}
