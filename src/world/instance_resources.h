#pragma once
// What instances and rooms need to know of sprites, backgrounds and paths:
// a sprite's frame count, box and origin, a background's size, and a path's
// length and points, each answered from its resource table.
#include <cstdint>

// The parts of a sprite that the bounding box and animation read.
struct SpriteGeometry {
    int32_t frames = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // box in frame pixels, inclusive
    int32_t xorigin = 0, yorigin = 0;
    bool precise = false;
};

// False when the index names no sprite.
bool InstanceSprite_Geometry(int32_t sprite, SpriteGeometry* out);
// Frames of the sprite; 0 when it does not exist.
int32_t InstanceSprite_Frames(int32_t sprite);

// Flags every instance of the current room, active or deactivated, whose
// sprite or mask is `sprite` for a bounding-box recomputation (the sprite's origin,
// box or mask changed).
void Sprite_MarkInstancesDirty(int32_t sprite);

// The size of a background resource; false when the index names none.
bool InstanceBackground_Size(int32_t background, int32_t* width, int32_t* height);

// A point of a path at a position 0..1: room coordinates of the path and the
// speed factor in percent.
struct PathPoint {
    double x = 0, y = 0, speed = 100;
};
// The path's length; false when the index names no path.
bool InstancePath_Length(int32_t path, double* length);
PathPoint InstancePath_Point(int32_t path, double position);
