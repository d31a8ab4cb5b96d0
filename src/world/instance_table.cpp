/*
 * Keeps a chained hash table from instance id to instance, plus the counters that hand out new
 * instance and tile ids. Each of the 512 buckets is a doubly linked chain of entries allocated
 * from the memory manager and appended at the tail, so a lookup meets the earliest insertion
 * first. Insert and Unlink keep g_count equal to the number of entries. The table holds only
 * pointers: Clear and Remove leave the instances alone, and only FreeAll deletes them.
 */
#include "world/instance_table.h"

#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "world/instance.h"

namespace {

struct Entry {
    Entry* previous;
    Entry* next;
    int32_t key;
    CInstance* value;
};

struct Bucket {
    Entry* first;
    Entry* last;
};

Bucket g_buckets[kInstanceTableBuckets];
int32_t g_count = 0;
int32_t g_lastInstanceId = kDefaultLastInstanceId;
int32_t g_lastTileId = kDefaultLastTileId;

// The cast to unsigned puts negative ids in a valid bucket: id -1 gives 0xFFFFFFFF & 511 = 511,
// while id 100001 gives 100001 & 511 = 161.
Bucket& BucketOf(int32_t id) { return g_buckets[static_cast<uint32_t>(id) & (kInstanceTableBuckets - 1)]; }

// Either a neighbour or the bucket's first or last slot is repointed on each side, so a chain of
// one entry becomes empty. The entry is freed here, and the caller must not touch it afterwards.
void Unlink(Bucket& bucket, Entry* entry) {
    (entry->previous != nullptr ? entry->previous->next : bucket.first) = entry->next;
    (entry->next != nullptr ? entry->next->previous : bucket.last) = entry->previous;
    MEM_FREE(entry);
    --g_count;
}

}  // namespace

void InstanceTable_Insert(CInstance* instance) {
    Bucket& bucket = BucketOf(instance->GetId());
    auto* entry = static_cast<Entry*>(MEM_ALLOC(sizeof(Entry)));
    entry->previous = bucket.last;
    entry->next = nullptr;
    entry->key = instance->GetId();
    entry->value = instance;
    (bucket.last != nullptr ? bucket.last->next : bucket.first) = entry;
    bucket.last = entry;
    ++g_count;
}

CInstance* InstanceTable_Find(int32_t id) {
    for (Entry* entry = BucketOf(id).first; entry != nullptr; entry = entry->next)
        if (entry->key == id) return entry->value;
    return nullptr;
}

bool InstanceTable_Remove(CInstance* instance) {
    Bucket& bucket = BucketOf(instance->GetId());
    for (Entry* entry = bucket.first; entry != nullptr; entry = entry->next) {
        // The match is by pointer, not by key, so when two instances share an id only this
        // instance's entry is taken out.
        if (entry->value == instance) {
            Unlink(bucket, entry);
            return true;
        }
    }
    return false;
}

int32_t InstanceTable_Count() { return g_count; }

void InstanceTable_ForEach(bool (*visit)(CInstance* instance, void* context), void* context) {
    for (Bucket& bucket : g_buckets)
        for (Entry* entry = bucket.first; entry != nullptr; entry = entry->next)
            if (!visit(entry->value, context)) return;
}

void InstanceTable_Clear() {
    for (int32_t i = kInstanceTableBuckets - 1; i >= 0; --i)
        while (g_buckets[i].first != nullptr) Unlink(g_buckets[i], g_buckets[i].first);
}

// Each entry is unlinked before its instance is deleted, so an instance is
// deleted exactly once and its destructor never meets a half-freed table.
void InstanceTable_FreeAll() {
    for (int32_t i = kInstanceTableBuckets - 1; i >= 0; --i) {
        while (g_buckets[i].first != nullptr) {
            CInstance* instance = g_buckets[i].first->value;
            // The instance pointer is read before Unlink frees the entry that holds it.
            Unlink(g_buckets[i], g_buckets[i].first);
            delete instance;
        }
    }
}

int32_t Instance_GetLastId() { return g_lastInstanceId; }
void Instance_SetLastId(int32_t id) { g_lastInstanceId = id; }
// The id is raised with 32-bit wrap before it is handed out, so with the default 100000 the first
// new id is 100001.
int32_t Instance_NextId() { return g_lastInstanceId = int_math::AddWrap32(g_lastInstanceId, 1); }
int32_t Tile_GetLastId() { return g_lastTileId; }
void Tile_SetLastId(int32_t id) { g_lastTileId = id; }
int32_t Tile_NextId() { return g_lastTileId = int_math::AddWrap32(g_lastTileId, 1); }
