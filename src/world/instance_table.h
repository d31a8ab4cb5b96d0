#pragma once
// The instance table: every live instance of the game, active or
// deactivated, entered under its id.  Scripts name instances by id, so every
// lookup by id comes here.  The table refers to instances; the rooms own them.
//
// 512 buckets (id & 511), each a chain in insertion order.  Two instances
// may share an id (a script can set the last id back): Find answers the one
// entered first, and Remove takes out the entry of that very instance, so a
// deleted instance never stays reachable through another's id.
#include <cstdint>

class CInstance;

// Bucket count; a power of two so that the bucket is id & (count - 1).
constexpr uint32_t kInstanceTableBuckets = 512;
// The last ids when no game header gave any.
constexpr int32_t kDefaultLastInstanceId = 100000;
constexpr int32_t kDefaultLastTileId = 10000000;

void InstanceTable_Insert(CInstance* instance);
CInstance* InstanceTable_Find(int32_t id);
// Removes the entry that holds this instance (the instance is left alone);
// false when it is not entered.
bool InstanceTable_Remove(CInstance* instance);
int32_t InstanceTable_Count();
// Walks every entry: bucket by bucket, each in insertion order.  The visitor
// must not change the table; false stops the walk.
void InstanceTable_ForEach(bool (*visit)(CInstance* instance, void* context), void* context);
// Empties the table without touching the instances.
void InstanceTable_Clear();
// End of the run: deletes every instance still entered, each once, and
// empties the table.
void InstanceTable_FreeAll();

// Ids: a new instance takes the id after the last one.
int32_t Instance_GetLastId();
void Instance_SetLastId(int32_t id);
int32_t Instance_NextId();
int32_t Tile_GetLastId();
void Tile_SetLastId(int32_t id);
int32_t Tile_NextId();

