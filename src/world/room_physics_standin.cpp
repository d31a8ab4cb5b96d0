// Stand-in for the physics world until it is built: no room has a world, so
// no instance gets a body and the motion stage moves every instance itself.
#include "world/room_physics.h"

bool RoomPhysics_CreateBody(CRoom*, CInstance*) { return false; }
void RoomPhysics_FreeBody(CPhysicsObject*) {}
bool RoomPhysics_HasWorld(const CRoom*) { return false; }
void RoomPhysics_Step(CRoom*) {}
