#include "script/function_table_name_index.h"

#include <cstring>

#include "foundation/memory_manager.h"

namespace {

constexpr int32_t kEmptySlot = -1;
constexpr uint32_t kInitialCapacity = 64;

// FNV-1a over the bytes of the name.
uint32_t Hash(const char* name) {
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; p++) {
        hash = (hash ^ *p) * 16777619u;
    }
    return hash;
}

// The slot that holds name, or the empty slot where it would go.
uint32_t Probe(const NameIndex* index, const char* name, NameAt name_at) {
    uint32_t mask = index->capacity - 1;
    uint32_t slot = Hash(name) & mask;
    while (index->slots[slot] != kEmptySlot && strcmp(name_at(index->slots[slot]), name) != 0) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

void Allocate(NameIndex* index, uint32_t capacity) {
    index->slots = static_cast<int32_t*>(MEM_ALLOC_NOCLEAR(sizeof(int32_t) * capacity));
    for (uint32_t i = 0; i < capacity; i++) index->slots[i] = kEmptySlot;
    index->capacity = capacity;
    index->count = 0;
}

// Doubles the slots and re-enters every position; names stay unique, so
// the order of re-entry does not matter.
void Grow(NameIndex* index, NameAt name_at) {
    int32_t* old_slots = index->slots;
    uint32_t old_capacity = index->capacity;
    Allocate(index, old_capacity * 2);
    for (uint32_t i = 0; i < old_capacity; i++) {
        if (old_slots[i] == kEmptySlot) continue;
        index->slots[Probe(index, name_at(old_slots[i]), name_at)] = old_slots[i];
        index->count++;
    }
    MEM_FREE(old_slots);
}

}  // namespace

int32_t NameIndex_Find(const NameIndex* index, const char* name, NameAt name_at) {
    if (index->slots == nullptr) return -1;
    return index->slots[Probe(index, name, name_at)];
}

void NameIndex_Add(NameIndex* index, int32_t position, NameAt name_at) {
    if (index->slots == nullptr) Allocate(index, kInitialCapacity);
    // Keep the load at most one half, so probes stay short and always end.
    if (static_cast<uint32_t>(index->count + 1) * 2 > index->capacity) Grow(index, name_at);
    uint32_t slot = Probe(index, name_at(position), name_at);
    if (index->slots[slot] != kEmptySlot) return;
    index->slots[slot] = position;
    index->count++;
}

void NameIndex_Put(NameIndex* index, int32_t position, NameAt name_at) {
    if (index->slots == nullptr) Allocate(index, kInitialCapacity);
    if (static_cast<uint32_t>(index->count + 1) * 2 > index->capacity) Grow(index, name_at);
    uint32_t slot = Probe(index, name_at(position), name_at);
    if (index->slots[slot] == kEmptySlot) index->count++;
    index->slots[slot] = position;
}

void NameIndex_Free(NameIndex* index) {
    if (index->slots != nullptr) MEM_FREE(index->slots);
    *index = NameIndex{nullptr, 0, 0};
}
