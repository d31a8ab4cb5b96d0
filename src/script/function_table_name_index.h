#pragma once
// A hash index from names to the positions of a table that keeps its names
// elsewhere (the function table, the user-variable names): lookups by name
// cost one hash instead of a walk over every record.  The index stores only
// positions and asks the table for a position's name, so the table may move
// its records freely.  Of equal names the first added is kept, which is the
// one a walk from position 0 upwards would find.
#include <cstdint>

struct NameIndex {
    int32_t* slots;     // kEmptySlot or a position; capacity is a power of two
    uint32_t capacity;
    int32_t count;
};

// The name at a position of the indexed table.
using NameAt = const char* (*)(int32_t position);

// The position of name, or -1.
int32_t NameIndex_Find(const NameIndex* index, const char* name, NameAt name_at);
// Adds position under its name unless the name is already indexed.
void NameIndex_Add(NameIndex* index, int32_t position, NameAt name_at);
// Frees the slots; the index becomes empty.
void NameIndex_Free(NameIndex* index);
// Enters position under its name, replacing the position an equal name had:
// for tables whose newest entry of a name is the one that counts.
void NameIndex_Put(NameIndex* index, int32_t position, NameAt name_at);
