// Stand-in for the instance collision tests: the bounding-box rejections of
// the real tests, without the precise masks (no sprite has masks yet).  A
// destroyed instance and an instance without a collision sprite collide
// with nothing.
#include "world/instance.h"
#include "world/instance_collision.h"

bool InstanceCollision_Point(CInstance* instance, float x, float y, bool) {
    if (instance->markedForDeletion) return false;
    if (instance->GetBBoxLeft() == kNoBoundingBox && instance->GetBBoxRight() == kNoBoundingBox) return false;
    return !(x >= instance->GetBBoxRight() + 1 || x < instance->GetBBoxLeft() || y >= instance->GetBBoxBottom() + 1 ||
             y < instance->GetBBoxTop());
}

bool InstanceCollision_Instance(CInstance* a, CInstance* b, bool) {
    if (a == b || a->markedForDeletion || b->markedForDeletion) return false;
    if (a->GetBBoxLeft() == kNoBoundingBox || b->GetBBoxLeft() == kNoBoundingBox) return false;
    return b->GetBBoxLeft() < a->GetBBoxRight() + 1 && b->GetBBoxRight() + 1 > a->GetBBoxLeft() &&
           b->GetBBoxTop() < a->GetBBoxBottom() + 1 && b->GetBBoxBottom() + 1 > a->GetBBoxTop();
}
