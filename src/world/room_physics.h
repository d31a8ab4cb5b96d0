#pragma once
// What rooms and instances ask of the physics world (world/physics_world.h):
// making, copying and freeing a room's world, a body for an instance of a
// physics object, freeing it, and one step of the world.
class CInstance;
class CRoom;
struct CPhysicsObject;

// Makes the instance's body in the room's world; false when there is no world.
bool RoomPhysics_CreateBody(CRoom* room, CInstance* instance);
// Destroys the body in its world and deletes the record.
void RoomPhysics_FreeBody(CPhysicsObject* body);
// True when the room runs a physics world.
bool RoomPhysics_HasWorld(const CRoom* room);
// Steps the room's world at the room's speed.
void RoomPhysics_Step(CRoom* room);
// The room's world from its settings (scale, speed, gravity).
void RoomPhysics_MakeWorld(CRoom* room);
// A copy of the source room's world (settings and gravity), or none.
void RoomPhysics_CopyWorld(CRoom* room, const CRoom* source);
void RoomPhysics_FreeWorld(CRoom* room);
