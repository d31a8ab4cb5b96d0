#pragma once
// CDS_Map: the ds_map structure, pairs of key and value cells in a hash of
// 4096 buckets by the CRC-32 of the key (DsValue::KeyHash).
//
// Iteration order: bucket index ascending, insertion order within a bucket.
// A small map (at most kDsMapSmallPairs pairs since it was made or last
// cleared) keeps its pairs in one chain in that same order instead of in
// buckets, so that the many small maps of a decoded JSON document cost no
// bucket blocks; the map moves its pairs into buckets when it grows past it.
// A key is found by its hash and then compared whole (DsValue::KeysEqual),
// so two different keys whose CRC-32 values collide are still two keys.
// Beside the buckets, which keep the order, an open-addressing index finds
// the first pair of every key without walking a bucket's chain: a map of a
// million keys has chains of hundreds of pairs.
//
// Map string form (ds_map_write), one entry per pair in iteration order,
// entries separated by ",":
//   flag digit ('0' + 1 for a string key + 2 for a string value), ':',
//   key, ':', value
// where a string is two upper-case hexadecimal digits per byte, and a real
// its 8 IEEE bytes from the most significant down, stopping where all the
// remaining bytes are zero (0.0 gives nothing, 1.0 gives "3FF0").
#include <cstdint>
#include <initializer_list>

#include "foundation/ds_value.h"

// Buckets of every map's hash (a power of two; bucket = hash AND (count - 1)).
constexpr uint32_t kDsMapBuckets = 4096;

// The most pairs a map keeps in its one chain before it takes buckets.
constexpr int32_t kDsMapSmallPairs = 8;

struct DsMapPair {
    ScriptValue key;
    ScriptValue value;
    uint32_t hash;  // DsValue::KeyHash(&key)
    DsMapPair* previous;
    DsMapPair* next;
};

class CDS_Map {
public:
    CDS_Map();
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // The value cell of the key, or null.
    ScriptValue* Find(const ScriptValue* key) const;
    // False, and nothing changes, when the key exists; else a copy is added.
    bool Add(const ScriptValue* key, const ScriptValue* value);
    // True when the key existed and its value was replaced; false when the
    // pair had to be added.
    bool Replace(const ScriptValue* key, const ScriptValue* value);
    // Removes the first pair of the key; false when there is none.
    bool Delete(const ScriptValue* key);
    bool Exists(const ScriptValue* key) const { return FindPair(key) != nullptr; }
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear();
    // Clears the map and frees its buckets; the object is only deleted after
    // that.  The destructor calls it too (a second call does nothing).
    void Destroy();
    // Clears this map and copies every pair of other in its iteration order.
    void Assign(const CDS_Map* other);

    const DsMapPair* FindFirst() const;
    const DsMapPair* FindLast() const;
    // The pair after (before) the first pair whose key equals key exactly;
    // null when the key is missing or has no neighbour on that side.
    const DsMapPair* FindNext(const ScriptValue* key) const;
    const DsMapPair* FindPrevious(const ScriptValue* key) const;

    // *out receives a new memory-manager string ("" for an empty map).
    void WriteToString(char** out) const;
    // Replaces the pairs by those of the text; an empty text empties the map.
    // A damaged text (a flag outside 0..3, a missing separator, a character
    // that is not a hexadecimal digit, an odd number of digits, a real of more
    // than 8 bytes) gives false and leaves the map unchanged.  Pairs go in
    // without a test for an existing key, as the text has them.
    bool ReadFromString(const char* text);

private:
    struct Bucket {
        DsMapPair* first;
        DsMapPair* last;
    };

    // The first pair with this key in iteration order (with duplicate keys
    // from a read text, the one inserted first).
    DsMapPair* FindPair(const ScriptValue* key) const;
    // Appends a copy of the pair at its bucket's tail, without looking for the key.
    void Insert(const ScriptValue* key, const ScriptValue* value);
    // Insert with the key's hash known; keyIsNew when the caller has just
    // found no pair of the key (the index then takes the pair unasked).
    void InsertHashed(const ScriptValue* key, const ScriptValue* value, uint32_t hash, bool keyIsNew);
    void Unlink(DsMapPair* pair);
    void Swap(CDS_Map& other);
    const DsMapPair* FirstFrom(uint32_t bucket) const;
    const DsMapPair* LastUpTo(int64_t bucket) const;
    const DsMapPair* NextOf(const DsMapPair* pair) const;
    const DsMapPair* PreviousOf(const DsMapPair* pair) const;
    // Small map: links a new pair into the chain after the last pair of a
    // bucket not above its own; moving every pair of the chain into buckets.
    void LinkSmall(DsMapPair* pair);
    void MoveIntoBuckets();
    // The bucket, or null while its group has no block.
    Bucket* BucketAt(uint32_t bucket) const;
    // The bucket, its group's block made when missing.
    Bucket& BucketFor(uint32_t bucket);

    // The index: slots of pairs (null = free), a power of two in number,
    // at most half of them used; each key's first pair in iteration order
    // is in it, later pairs of the same key (only a read text makes those) are not.
    DsMapPair* IndexFind(const ScriptValue* key, uint32_t hash) const;
    void IndexAdd(DsMapPair* pair);
    // False when the pair was not the one indexed for its key.
    bool IndexRemove(const DsMapPair* pair);
    void IndexGrow();
    void IndexFree();

    // The kDsMapBuckets buckets in groups of kDsMapBucketsPerGroup: a group's
    // block (memory manager) is made when a pair first lands in it, so a
    // map holds a few small blocks instead of every bucket.  The order of
    // iteration is the buckets' order all the same.  The array of the
    // groups is itself made when the map first takes buckets (null while
    // the map is small).
    static constexpr uint32_t kDsMapBucketsPerGroup = 64;
    static constexpr uint32_t kDsMapGroups = kDsMapBuckets / kDsMapBucketsPerGroup;
    Bucket** m_groups = nullptr;  // memory manager; kDsMapGroups entries
    int32_t m_count = 0;
    DsMapPair** m_index = nullptr;  // memory-manager block; null until the first pair
    uint32_t m_indexSlots = 0;
    uint32_t m_indexUsed = 0;
    bool m_duplicates = false;  // a key was inserted twice (by a read text)
    // While the map is small (no groups), its pairs are the chain from
    // m_smallFirst to m_smallLast (through previous and next).  Once they are
    // in buckets they stay there until the next Clear.
    bool Bucketed() const { return m_groups != nullptr; }
    DsMapPair* m_smallFirst = nullptr;
    DsMapPair* m_smallLast = nullptr;
};

namespace DsValue {
// Copies a pair's key out into a result value (out released first).
void KeyToScriptValue(const DsMapPair* pair, ScriptValue* out);
}  // namespace DsValue

// One entry for DsMap_CreateWith: the key text, and the value: `text` when it
// is not null, else `real`.
struct DsMapEntry {
    const char* key;
    double real;
    const char* text;
};

// Makes a ds_map of the entries (added with CDS_Map::Add, in order), enters it
// in the ds_map table and answers its id.  The asynchronous event builders
// (HTTP, sprites from a URL, dialogs) use it.
int32_t DsMap_CreateWith(int32_t count, const DsMapEntry* entries);
int32_t DsMap_CreateWith(std::initializer_list<DsMapEntry> entries);
