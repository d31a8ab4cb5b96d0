#pragma once
// What rooms and instances ask of the physics world: a body for an instance
// of a physics object, freeing it, and one step of the world.  The physics
// module answers once it exists; room_physics_standin.cpp stands in (no room
// has a world yet, so no body is ever made).
class CInstance;
class CRoom;
struct CPhysicsObject;

// Makes the instance's body in the room's world; false when there is no world.
bool RoomPhysics_CreateBody(CRoom* room, CInstance* instance);
void RoomPhysics_FreeBody(CPhysicsObject* body);
// True when the room runs a physics world.
bool RoomPhysics_HasWorld(const CRoom* room);
// Steps the room's world at the room's speed.
void RoomPhysics_Step(CRoom* room);
