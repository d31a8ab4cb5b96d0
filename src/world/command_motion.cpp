// The command layer's motion: snapping, wrapping, aiming, moving to and out
// of contact, bouncing.  Directions are degrees counter-clockwise with y
// growing downwards, so one unit step is (cos d, -sin d).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/int_math.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "world/command.h"
#include "world/instance.h"
#include "world/main_loop.h"
#include "world/room.h"

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
// Precise bouncing tries directions this many degrees apart, this many each way.
constexpr double kBounceAngleStep = 10.0;
constexpr int32_t kBounceTries = 35;

double UnitX(double direction) { return std::cos(direction * kDegreesToRadians); }
double UnitY(double direction) { return -std::sin(direction * kDegreesToRadians); }

// Halves to even, as the processor rounds.
double Nearest(double value) { return std::nearbyint(value); }

// A contact move with more steps than this left is checked, step by step, for
// having passed everything it could meet; shorter moves step as they always
// have, so their positions keep the one-pixel steps' rounding.
constexpr int32_t kLongContactMove = 100000;

int32_t StepCount(double maximum) {
    return maximum > 0 ? int_math::RoundToInt32(maximum) : kMoveContactDefaultSteps;
}

bool FreeAt(CInstance* caller, double x, double y, bool all) {
    return Command_PlaceTest(caller, static_cast<float>(x), static_cast<float>(y), all);
}

bool FreeInDirection(CInstance* caller, double direction, double distance, bool all) {
    return FreeAt(caller, caller->GetX() + UnitX(direction) * distance, caller->GetY() + UnitY(direction) * distance,
                  all);
}

void StepInDirection(CInstance* caller, double direction) {
    caller->SetPosition(static_cast<float>(caller->GetX() + UnitX(direction)),
                        static_cast<float>(caller->GetY() + UnitY(direction)));
}

// The sprite's width and height times the instance's scale; 0 without a sprite.
void ScaledSpriteSize(const CInstance* instance, double* width, double* height) {
    CSprite* sprite = Sprite_Exists(instance->GetSpriteIndex()) ? Sprite_Data(instance->GetSpriteIndex()) : nullptr;
    *width = sprite != nullptr ? sprite->GetWidth() * static_cast<double>(instance->GetImageXScale()) : 0.0;
    *height = sprite != nullptr ? sprite->GetHeight() * static_cast<double>(instance->GetImageYScale()) : 0.0;
}

// One axis of wrapping: leaving by one side comes back by the other.
double WrapAxis(double position, double speed, double roomSize, double size) {
    if (speed < 0 && position < 0) return position + roomSize + size;
    if (speed > 0 && position >= roomSize) return position - roomSize - size;
    return position;
}

// Reverses the speeds that lead into something; the diagonal alone reverses both.
void BounceByAxes(CInstance* caller, bool all) {
    double x = caller->GetX(), y = caller->GetY();
    double hspeed = caller->GetHSpeed(), vspeed = caller->GetVSpeed();
    bool h = FreeAt(caller, x + hspeed, y, all);
    bool v = FreeAt(caller, x, y + vspeed, all);
    bool d = FreeAt(caller, x + hspeed, y + vspeed, all);
    if (!h) {
        caller->SetHSpeed(static_cast<float>(-hspeed));
        if (!v) caller->SetVSpeed(static_cast<float>(-vspeed));
    } else if (v && !d) {
        caller->SetHSpeed(static_cast<float>(-hspeed));
        caller->SetVSpeed(static_cast<float>(-vspeed));
    } else if (!v) {
        caller->SetVSpeed(static_cast<float>(-vspeed));
    }
}

void BounceByAngles(CInstance* caller, bool all, bool changed) {
    double speed = caller->GetSpeed();
    double base = Nearest(caller->GetDirection() / kBounceAngleStep) * kBounceAngleStep;
    double a = base;
    for (int32_t i = 0; i < kBounceTries && !FreeInDirection(caller, a, speed, all); ++i) {
        changed = true;
        a -= kBounceAngleStep;
    }
    double b = base;
    bool foundB = false;
    for (int32_t i = 0; i < kBounceTries; ++i) {
        if (FreeInDirection(caller, b, speed, all)) {
            foundB = true;
            break;
        }
        changed = true;
        b += kBounceAngleStep;
    }
    if (changed || !foundB) caller->SetDirection(static_cast<float>(a + b - base + 180.0));
}

}  // namespace

void Command_Snap(CInstance* instance, double hsnap, double vsnap) {
    double x = instance->GetX(), y = instance->GetY();
    if (hsnap > 0) x = Nearest(x / hsnap) * hsnap;
    if (vsnap > 0) y = Nearest(y / vsnap) * vsnap;
    instance->SetPosition(static_cast<float>(x), static_cast<float>(y));
}

void Command_Wrap(CInstance* instance, bool horizontal, bool vertical) {
    if (g_RunRoom == nullptr) return;
    double x = instance->GetX(), y = instance->GetY(), width = 0, height = 0;
    ScaledSpriteSize(instance, &width, &height);
    if (horizontal) x = WrapAxis(x, instance->GetHSpeed(), g_RunRoom->width, width);
    if (vertical) y = WrapAxis(y, instance->GetVSpeed(), g_RunRoom->height, height);
    instance->SetPosition(static_cast<float>(x), static_cast<float>(y));
}

void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed) {
    instance->SetHSpeed(x - instance->GetX());
    instance->SetVSpeed(y - instance->GetY());
    instance->SetSpeed(speed);
}

// Whether going on in the direction can never meet another instance: the
// caller has no box, or its box has passed every other instance's box on an
// axis along which it keeps moving away.
bool BeyondEveryInstance(CInstance* caller, double direction) {
    const int64_t left = caller->GetBBoxLeft(), top = caller->GetBBoxTop();
    const int64_t right = caller->GetBBoxRight(), bottom = caller->GetBBoxBottom();
    if (left == kNoBoundingBox && right == kNoBoundingBox) return true;
    int64_t minLeft = INT64_MAX, minTop = INT64_MAX, maxRight = INT64_MIN, maxBottom = INT64_MIN;
    Command_ForEach(kTargetAll, [&](CInstance* other) {
        if (other == caller || (other->GetBBoxLeft() == kNoBoundingBox && other->GetBBoxRight() == kNoBoundingBox))
            return true;
        minLeft = std::min<int64_t>(minLeft, other->GetBBoxLeft());
        minTop = std::min<int64_t>(minTop, other->GetBBoxTop());
        maxRight = std::max<int64_t>(maxRight, other->GetBBoxRight());
        maxBottom = std::max<int64_t>(maxBottom, other->GetBBoxBottom());
        return true;
    });
    const double ux = UnitX(direction), uy = UnitY(direction);
    return (ux > 0 && left > maxRight) || (ux < 0 && right < minLeft) || (uy > 0 && top > maxBottom) ||
           (uy < 0 && bottom < minTop);
}

// A move of a billion steps would otherwise take one collision test a pixel
// for as long: once nothing more can be met, the rest is taken at once.
void Command_MoveContact(CInstance* caller, double direction, double maximum, bool all) {
    int32_t steps = StepCount(maximum);
    if (!FreeAt(caller, caller->GetX(), caller->GetY(), all)) return;
    for (int32_t i = 0; i < steps && FreeInDirection(caller, direction, 1.0, all); ++i) {
        const int32_t left = steps - i;
        if (left > kLongContactMove && BeyondEveryInstance(caller, direction)) {
            caller->SetPosition(static_cast<float>(caller->GetX() + UnitX(direction) * left),
                                static_cast<float>(caller->GetY() + UnitY(direction) * left));
            return;
        }
        StepInDirection(caller, direction);
    }
}

void Command_MoveOutside(CInstance* caller, double direction, double maximum, bool all) {
    int32_t steps = StepCount(maximum);
    for (int32_t i = 0; i < steps && !FreeAt(caller, caller->GetX(), caller->GetY(), all); ++i)
        StepInDirection(caller, direction);
}

void Command_Bounce(CInstance* caller, bool precise, bool all) {
    bool changed = false;
    if (!FreeAt(caller, caller->GetX(), caller->GetY(), all)) {
        caller->SetPosition(caller->xprevious, caller->yprevious);
        changed = true;
    }
    if (precise)
        BounceByAngles(caller, all, changed);
    else
        BounceByAxes(caller, all);
}
