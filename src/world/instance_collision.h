#pragma once
// The collision questions the step asks of instances: is a point in an
// instance, do two instances touch.  The collision module answers once it
// exists (with the sprites' precise masks); until then the stand-in
// answers by the bounding boxes alone.
class CInstance;

bool InstanceCollision_Point(CInstance* instance, float x, float y, bool precise);
bool InstanceCollision_Instance(CInstance* a, CInstance* b, bool precise);
