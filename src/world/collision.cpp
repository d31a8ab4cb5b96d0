// Instance collisions (see collision.h).
#include "world/collision.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "world/instance.h"

namespace {

// The instance's box, read once (reading it recomputes it when dirty).
struct Box {
    // Held as doubles so that right + 1 and bottom + 1 are computed without int overflow and
    // compare directly with the float arguments.
    double left, top, right, bottom;
};

// Each test calls this once and does all its box reasoning on that one set of edges.
Box BoxOf(CInstance* instance)
{
    return {double(instance->GetBBoxLeft()), double(instance->GetBBoxTop()), double(instance->GetBBoxRight()),
            double(instance->GetBBoxBottom())};
}

// Nearest whole number, ties to even; values beyond the int range are held
// at its ends.
int Round(double v)
{
    // The negated comparisons also catch NaN, which becomes INT32_MIN instead of reaching the int
    // conversion; 3e9 gives INT32_MAX.
    if (!(v > double(INT32_MIN))) return INT32_MIN;
    if (!(v < double(INT32_MAX))) return INT32_MAX;
    // nearbyint follows the current rounding mode; in the default mode ties go to even, so 2.5
    // gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

// A mask_index of 0 or more takes precedence over sprite_index; a sprite with no frames is treated
// as missing, so callers need only the null check.
const CSprite* CollisionSpriteOf(const CInstance* instance)
{
    const int mask = instance->GetMaskIndex();
    const CSprite* sprite = Sprite_Data(mask >= 0 ? mask : instance->GetSpriteIndex());
    return sprite != nullptr && sprite->GetFrameCount() > 0 ? sprite : nullptr;
}

// Where the mask tests see the instance.
SpritePlacement PlacementOf(CInstance* instance)
{
    // image_index is truncated toward zero (-1.7 gives -1); NaN or a magnitude reaching INT32_MAX
    // falls back to frame 0 rather than an out-of-range conversion.
    const double frame = std::trunc(double(instance->image_index));
    return {std::fabs(frame) < double(INT32_MAX) ? int(frame) : 0,
            {instance->GetBBoxLeft(), instance->GetBBoxTop(), instance->GetBBoxRight(), instance->GetBBoxBottom()},
            Round(instance->GetX()),
            Round(instance->GetY()),
            instance->GetImageXScale(),
            instance->GetImageYScale(),
            instance->GetImageAngle()};
}

// The rectangle's overlap with the box (the box reaching to right + 1).
bool BoxMeets(const Box& box, double l, double t, double r, double b)
{
    // Left and top are inclusive and the box reaches up to right + 1 and bottom + 1. With left 10
    // and right 12, l = 12.9 meets the box and l = 13 does not; the rectangle's own r and b are
    // inclusive.
    return !(l >= box.right + 1 || r < box.left || t >= box.bottom + 1 || b < box.top);
}

// The mask decides only when precision is asked and the sprite is precise.
bool MaskDecides(const CSprite* sprite, bool precise) { return precise && sprite != nullptr && sprite->GetPrecise(); }

}  // namespace

// Sums and differences are taken in int64_t so extreme ints cannot overflow. The halving is
// integer division done before the conversion to double: left 0, right 5 gives centre 2 and radius
// 2, not 2.5.
bool PointInEllipse(int left, int top, int right, int bottom, int px, int py)
{
    const double cx = (int64_t(left) + right) / 2, cy = (int64_t(top) + bottom) / 2;
    const double rx = (int64_t(right) - left) / 2, ry = (int64_t(bottom) - top) / 2;
    const double qx = (px - cx) / rx, qy = (py - cy) / ry;
    // A point exactly on the boundary, with a normalized distance of 1, counts as inside.
    return qx * qx + qy * qy <= 1.0;
}

// Checks run in this order: deleted, box, sprite, mask. Without a collision sprite there is no hit
// even inside the box, and an imprecise test stops after the box check.
bool InstanceCollision_Point(CInstance* instance, float x, float y, bool precise)
{
    if (instance->markedForDeletion) return false;
    if (!BoxMeets(BoxOf(instance), x, y, x, y)) return false;
    const CSprite* sprite = CollisionSpriteOf(instance);
    if (sprite == nullptr) return false;
    if (!MaskDecides(sprite, precise)) return true;
    // The point is rounded to a pixel only here; the box test used the unrounded floats.
    return sprite->CollisionPoint(PlacementOf(instance), Round(x), Round(y));
}

bool InstanceCollision_Rectangle(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    if (instance->markedForDeletion) return false;
    // Corners may come in either order. For corners (10,5) and (2,8), min and max give l 2, t 5, r
    // 10, b 8.
    const double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    if (!BoxMeets(BoxOf(instance), l, t, r, b)) return false;
    const CSprite* sprite = CollisionSpriteOf(instance);
    // When the mask does not decide, the box overlap answers, but only if there is a collision
    // sprite; when MaskDecides is true, the sprite is known to be non-null.
    if (!MaskDecides(sprite, precise)) return sprite != nullptr;
    return sprite->CollisionRectangle(PlacementOf(instance), {Round(l), Round(t), Round(r), Round(b)});
}

bool InstanceCollision_Ellipse(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    if (instance->markedForDeletion) return false;
    const double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    const Box box = BoxOf(instance);
    if (!BoxMeets(box, l, t, r, b)) return false;
    // The rounded rectangle serves both the zero-size check and the mask test.
    const SpriteRect rect{Round(l), Round(t), Round(r), Round(b)};
    // A rectangle of no width or height has no inside: it is asked as itself.
    if (rect.left == rect.right || rect.top == rect.bottom)
        return InstanceCollision_Rectangle(instance, x1, y1, x2, y2, precise);
    // The centre is taken from the unrounded corners, summed in double.
    const double cx = (double(x1) + x2) / 2, cy = (double(y1) + y2) / 2;
    // If the centre lies within the box's columns or rows, overlapping boxes already mean the
    // ellipse reaches the box, so only a box lying diagonally from the centre needs the corner
    // test.
    const bool centreAcross = (cx >= box.left && cx <= box.right) || (cy >= box.top && cy <= box.bottom);
    if (!centreAcross) {
        // With the box lying diagonally from the centre, the box point nearest the centre is a
        // corner, so trying all four corners (edges truncated to int, right and bottom inclusive)
        // settles whether the ellipse meets the box.
        const int bl = int(box.left), bt = int(box.top), br = int(box.right), bb = int(box.bottom);
        const bool corner = PointInEllipse(rect.left, rect.top, rect.right, rect.bottom, bl, bt) ||
                            PointInEllipse(rect.left, rect.top, rect.right, rect.bottom, bl, bb) ||
                            PointInEllipse(rect.left, rect.top, rect.right, rect.bottom, br, bt) ||
                            PointInEllipse(rect.left, rect.top, rect.right, rect.bottom, br, bb);
        if (!corner) return false;
    }
    const CSprite* sprite = CollisionSpriteOf(instance);
    if (!MaskDecides(sprite, precise)) return sprite != nullptr;
    return sprite->CollisionEllipse(PlacementOf(instance), rect);
}

bool InstanceCollision_Line(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    if (instance->markedForDeletion) return false;
    const Box box = BoxOf(instance);
    if (!BoxMeets(box, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) return false;
    double ax = x1, ay = y1, bx = x2, by = y2;
    // Orders the ends so that ax <= bx; each y moves with its x.
    if (ax > bx) std::swap(ax, bx), std::swap(ay, by);
    // Clip the segment to the box's columns; x differs at both ends here,
    // or the box rejection above would have answered.
    if (box.left > ax && bx != ax) ay += (box.left - ax) * (by - ay) / (bx - ax), ax = box.left;
    // The right clip is at right + 1, matching the half-open box. Segment (0,0)-(20,10) with box
    // left 5, right 9: ay becomes 2.5 at ax 5, then by becomes 5 at bx 10.
    if (bx > box.right + 1 && bx != ax) by -= (bx - (box.right + 1)) * (by - ay) / (bx - ax), bx = box.right + 1;
    // After clipping, a segment with both ends above the top, or both at or below bottom + 1,
    // crosses the box's columns outside the box.
    if ((ay < box.top && by < box.top) || (ay >= box.bottom + 1 && by >= box.bottom + 1)) return false;
    const CSprite* sprite = CollisionSpriteOf(instance);
    if (!MaskDecides(sprite, precise)) return sprite != nullptr;
    // The masks see the clipped segment, rounded to pixels.
    return sprite->CollisionLine(PlacementOf(instance), Round(ax), Round(ay), Round(bx), Round(by));
}

bool InstanceCollision_Instance(CInstance* a, CInstance* b, bool precise)
{
    // An instance never collides with itself.
    if (a == b || a->markedForDeletion || b->markedForDeletion) return false;
    const Box p = BoxOf(a), q = BoxOf(b);
    // Both boxes are half-open, hence the + 1 on each far edge: with p.right 9, q.left 10 gives 10
    // < 10, so there is no collision, while q.left 9.5 would collide.
    if (!(q.left < p.right + 1 && q.right + 1 > p.left && q.top < p.bottom + 1 && q.bottom + 1 > p.top)) return false;
    const CSprite* mine = CollisionSpriteOf(a);
    const CSprite* theirs = CollisionSpriteOf(b);
    // Unlike the shape tests, either instance lacking a collision sprite means no collision.
    if (mine == nullptr || theirs == nullptr) return false;
    // The masks are compared only when precision is asked and at least one of the two sprites is
    // precise; otherwise box overlap is enough.
    if (!precise || (!mine->GetPrecise() && !theirs->GetPrecise())) return true;
    return mine->CollisionSprite(PlacementOf(a), theirs, PlacementOf(b));
}
