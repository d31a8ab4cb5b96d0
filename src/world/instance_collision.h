#pragma once
// The collision questions the step asks of instances: is a point in an
// instance, do two instances touch.  The collision module (collision.cpp)
// answers them: by the bounding boxes, then by the sprites' masks when
// precision is asked and the sprite is precise.
class CInstance;

bool InstanceCollision_Point(CInstance* instance, float x, float y, bool precise);
bool InstanceCollision_Instance(CInstance* a, CInstance* b, bool precise);
