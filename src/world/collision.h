#pragma once
// Instance collisions: is an instance at a point, in a rectangle, in an
// ellipse, on a line, or touching another instance.  Each test rejects by
// the instance's bounding box first (inclusive: left <= x < right + 1), and
// only when the caller asks for precision and the collision sprite is
// precise hands the question to the sprite's mask tests.  A destroyed
// instance collides with nothing, even before it is removed.
//
// The collision sprite is mask_index when that is 0 or more, else
// sprite_index; it counts as missing when it does not exist or has no frames.
// Positions and arguments are rounded to whole pixels (ties to even) before
// they reach the masks; the frame is image_index truncated.
//
// InstanceCollision_Point and InstanceCollision_Instance are declared in
// instance_collision.h (what the step asks); the other shapes are here.
#include "world/instance_collision.h"

bool InstanceCollision_Rectangle(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
// The ellipse inscribed in the rectangle; circles are asked as ellipses.
bool InstanceCollision_Ellipse(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);
bool InstanceCollision_Line(CInstance* instance, float x1, float y1, float x2, float y2, bool precise);

// True when (px, py) lies in the ellipse inscribed in {left, top, right,
// bottom}: centre and radii in integer division.
bool PointInEllipse(int left, int top, int right, int bottom, int px, int py);
