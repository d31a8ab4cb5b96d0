/*
 * Implements CDS_Map as doubly linked pairs used for iteration, plus an open-addressed index of
 * pair pointers used for lookup. Before bucketing, pairs sit in one chain sorted by bucket (hash &
 * kBucketMask). An insert that finds kDsMapSmallPairs pairs calls MoveIntoBuckets, which spreads
 * them into per-bucket chains held in group blocks allocated on demand; iteration walks buckets in
 * order either way. Insert may add a pair whose key exists: the index keeps the earlier pair,
 * m_duplicates is set, and Unlink re-indexes a later one. The string form is read into a scratch
 * map and swapped in only when the whole text parses.
 */
#include "foundation/ds_map.h"

#include <cstring>
#include <utility>

#include "foundation/ds_table.h"
#include "foundation/hex.h"
#include "foundation/memory_manager.h"

namespace {

// A pair's bucket is its hash's low bits under this mask.
constexpr uint32_t kBucketMask = kDsMapBuckets - 1;
constexpr int kRealBytes = 8;

// ---- the map string form: writing -------------------------------------------------------

uint64_t RealBits(double real) {
    uint64_t bits;
    memcpy(&bits, &real, sizeof(bits));
    return bits;
}

// Bytes of a real that the text carries: the trailing zero bytes are dropped.
int SignificantRealBytes(double real) {
    uint64_t bits = RealBits(real);
    // Counts down from 8 while the lowest remaining byte is zero. 1.0 has bits 3FF0000000000000,
    // whose six low bytes are zero, so 2 bytes remain; 0.0 keeps none and writes an empty field.
    int count = kRealBytes;
    while (count > 0 && ((bits >> (8 * (kRealBytes - count))) & 0xFF) == 0) --count;
    return count;
}

size_t FieldLength(const ScriptValue* cell) {
    // Two hexadecimal digits per byte, with no terminator written for a text.
    if (cell->kind == VALUE_STRING) return 2 * strlen(ScriptValue_Text(cell));
    return 2 * static_cast<size_t>(SignificantRealBytes(cell->real));
}

char* PutField(char* out, const ScriptValue* cell) {
    if (cell->kind == VALUE_STRING) {
        for (const char* p = ScriptValue_Text(cell); *p != '\0'; ++p) out = Hex_PutByte(out, static_cast<uint8_t>(*p));
        return out;
    }
    uint64_t bits = RealBits(cell->real);
    int count = SignificantRealBytes(cell->real);
    // Most significant byte first, so dropping the low zero bytes leaves a prefix that
    // ReadRealField pads back with zeros.
    for (int i = 0; i < count; ++i) out = Hex_PutByte(out, static_cast<uint8_t>(bits >> (56 - 8 * i)));
    return out;
}

char FlagDigit(const DsMapPair* pair) {
    // Bit 1 marks a string key and bit 2 a string value, so a string key with a real value writes
    // '1' and two strings write '3'.
    int flag = (pair->key.kind == VALUE_STRING ? 1 : 0) + (pair->value.kind == VALUE_STRING ? 2 : 0);
    return static_cast<char>('0' + flag);
}

// ---- the map string form: reading -------------------------------------------------------

bool IsFieldEnd(char c) { return c == ':' || c == ',' || c == '\0'; }

// Decodes the hexadecimal digits of one field into bytes; false for a
// character that is not a digit or an odd count.  *end is the delimiter.
bool DecodeField(const char* text, const char** end, uint8_t* bytes, size_t capacity, size_t* count) {
    const char* p = text;
    while (!IsFieldEnd(*p)) ++p;
    *end = p;
    size_t digits = static_cast<size_t>(p - text);
    // An odd digit count, or more bytes than the buffer holds, fails before any decoding; *end is
    // already set either way.
    if (digits % 2 != 0 || digits / 2 > capacity) return false;
    for (size_t i = 0; i < digits / 2; ++i) {
        int byte = Hex_PairValue(text + 2 * i);
        if (byte < 0) return false;
        bytes[i] = static_cast<uint8_t>(byte);
    }
    *count = digits / 2;
    return true;
}

size_t FieldDigits(const char* text) {
    const char* p = text;
    while (!IsFieldEnd(*p)) ++p;
    return static_cast<size_t>(p - text);
}

bool ReadRealField(const char* text, const char** end, ScriptValue* cell) {
    uint8_t bytes[kRealBytes] = {};
    size_t count = 0;
    // A real field longer than 8 bytes fails here.
    if (!DecodeField(text, end, bytes, kRealBytes, &count)) return false;
    uint64_t bits = 0;
    for (int i = 0; i < kRealBytes; ++i) bits = bits << 8 | bytes[i];  // missing bytes are zero
    *cell = ScriptValue_Zero();
    memcpy(&cell->real, &bits, sizeof(bits));
    return true;
}

bool ReadStringField(const char* text, const char** end, ScriptValue* cell) {
    size_t capacity = FieldDigits(text) / 2;
    // The extra byte follows the decoded text as its terminator; the zeroed notes on other
    // MEM_ALLOC calls here show its blocks start zeroed.
    auto* bytes = static_cast<uint8_t*>(MEM_ALLOC(capacity + 1));
    size_t count = 0;
    // A NUL byte cannot be part of a text: such a field is damaged.
    bool sound = DecodeField(text, end, bytes, capacity, &count) && memchr(bytes, 0, count) == nullptr;
    *cell = ScriptValue{VALUE_STRING, nullptr, 0.0};
    // An empty text, like a failed field, leaves str null and frees the buffer, so the cell is
    // always a string the caller can free.
    if (sound && count > 0) {
        cell->str = reinterpret_cast<char*>(bytes);
    } else {
        MEM_FREE(bytes);
    }
    return sound;
}

bool ReadField(const char* text, bool isString, const char** end, ScriptValue* cell) {
    return isString ? ReadStringField(text, end, cell) : ReadRealField(text, end, cell);
}

// The index starts with this many slots and doubles when half are used.
constexpr uint32_t kFirstIndexSlots = 16;

// The index slot where a hash starts probing: the CRC's low bits choose the
// bucket, so the index mixes all of them.
uint32_t IndexStart(uint32_t hash, uint32_t slots) { return (hash * 0x9E3779B1u) >> 7 & (slots - 1); }

void ReleasePair(DsMapPair* pair) {
    DsValue::FreeText(&pair->key);
    DsValue::FreeText(&pair->value);
    delete pair;
}

}  // namespace

// ---- construction ------------------------------------------------------------------------

CDS_Map::CDS_Map() = default;

CDS_Map::~CDS_Map() { Destroy(); }

// Clear frees the bucket blocks too: nothing is left to free after it.
void CDS_Map::Destroy() { Clear(); }

// Swaps every member, so ReadFromString can hand the old contents to its scratch map, whose
// destructor frees them.
void CDS_Map::Swap(CDS_Map& other) {
    std::swap(m_groups, other.m_groups);
    std::swap(m_count, other.m_count);
    std::swap(m_index, other.m_index);
    std::swap(m_indexSlots, other.m_indexSlots);
    std::swap(m_indexUsed, other.m_indexUsed);
    std::swap(m_duplicates, other.m_duplicates);
    std::swap(m_smallFirst, other.m_smallFirst);
    std::swap(m_smallLast, other.m_smallLast);
}

// ---- the index -------------------------------------------------------------------------------

DsMapPair* CDS_Map::IndexFind(const ScriptValue* key, uint32_t hash) const {
    // With nothing indexed the index may have no slots at all, so probing must not start.
    if (m_indexUsed == 0) return nullptr;
    uint32_t mask = m_indexSlots - 1;
    // Probes linearly until the pair or an empty slot. IndexAdd keeps at most half the slots used,
    // so an empty slot ends the loop.
    for (uint32_t i = IndexStart(hash, m_indexSlots);; i = (i + 1) & mask) {
        DsMapPair* pair = m_index[i];
        if (pair == nullptr) return nullptr;
        if (pair->hash == hash && DsValue::KeysEqual(&pair->key, key)) return pair;
    }
}

void CDS_Map::IndexAdd(DsMapPair* pair) {
    // Grows before an add would use more than half: at 16 slots with 8 used, (8 + 1) * 2 = 18 > 16
    // doubles to 32, and the first add grows 0 slots to 16.
    if ((m_indexUsed + 1) * 2 > m_indexSlots) IndexGrow();
    uint32_t mask = m_indexSlots - 1;
    uint32_t i = IndexStart(pair->hash, m_indexSlots);
    while (m_index[i] != nullptr) i = (i + 1) & mask;
    m_index[i] = pair;
    ++m_indexUsed;
}

void CDS_Map::IndexGrow() {
    DsMapPair** old = m_index;
    uint32_t oldSlots = m_indexSlots;
    m_indexSlots = oldSlots == 0 ? kFirstIndexSlots : oldSlots * 2;
    m_index = static_cast<DsMapPair**>(MEM_ALLOC(sizeof(DsMapPair*) * m_indexSlots));  // zeroed
    m_indexUsed = 0;
    // Re-adding at most half the old slots into twice as many never triggers another growth.
    for (uint32_t i = 0; i < oldSlots; ++i) {
        if (old[i] != nullptr) IndexAdd(old[i]);
    }
    if (old != nullptr) MEM_FREE(old);
}

// Removes the pair's slot and moves up the pairs of its probe run that
// would no longer be reached (deletion without tombstones).
bool CDS_Map::IndexRemove(const DsMapPair* pair) {
    if (m_indexUsed == 0) return false;
    uint32_t mask = m_indexSlots - 1;
    uint32_t i = IndexStart(pair->hash, m_indexSlots);
    while (m_index[i] != pair) {
        if (m_index[i] == nullptr) return false;
        i = (i + 1) & mask;
    }
    m_index[i] = nullptr;
    --m_indexUsed;
    // Scans the run after the hole up to an empty slot, moving any entry that a probe from its
    // home could no longer reach.
    for (uint32_t j = (i + 1) & mask; m_index[j] != nullptr; j = (j + 1) & mask) {
        uint32_t home = IndexStart(m_index[j]->hash, m_indexSlots);
        // The entry at j may move to the hole at i when its home is not in (i, j].
        bool reachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        // With 16 slots, a hole at 5 and an entry at 6 whose home is 5, the home is outside (5,
        // 6], so the entry moves to 5 and the hole moves to 6. Across the wrap, a hole at 15 keeps
        // an entry at 1 only for homes 0 or 1.
        if (reachable) continue;
        m_index[i] = m_index[j];
        m_index[j] = nullptr;
        i = j;
    }
    return true;
}

void CDS_Map::IndexFree() {
    if (m_index != nullptr) MEM_FREE(m_index);
    m_index = nullptr;
    m_indexSlots = 0;
    m_indexUsed = 0;
    // IndexFree runs from Clear, which also frees every pair, so no duplicate is left.
    m_duplicates = false;
}

// ---- pairs -----------------------------------------------------------------------------------

DsMapPair* CDS_Map::FindPair(const ScriptValue* key) const { return IndexFind(key, DsValue::KeyHash(key)); }

void CDS_Map::Insert(const ScriptValue* key, const ScriptValue* value) {
    // Inserts without checking the key, so an existing key gains a duplicate pair; Assign and
    // ReadFromString use this to keep a map's pairs as they are.
    InsertHashed(key, value, DsValue::KeyHash(key), false);
}

void CDS_Map::InsertHashed(const ScriptValue* key, const ScriptValue* value, uint32_t hash, bool keyIsNew) {
    auto* pair = new DsMapPair{ScriptValue_Zero(), ScriptValue_Zero(), hash, nullptr, nullptr};
    DsValue::Set(&pair->key, key);
    DsValue::Set(&pair->value, value);
    // Bucketing happens before this pair is linked, on the insert that finds kDsMapSmallPairs
    // pairs already present.
    if (!Bucketed() && m_count >= kDsMapSmallPairs) MoveIntoBuckets();
    if (Bucketed()) {
        // Appended at the bucket's tail, so pairs of one bucket iterate in insertion order.
        Bucket& bucket = BucketFor(pair->hash & kBucketMask);
        pair->previous = bucket.last;
        if (bucket.last != nullptr) {
            bucket.last->next = pair;
        } else {
            bucket.first = pair;
        }
        bucket.last = pair;
    } else {
        LinkSmall(pair);
    }
    ++m_count;
    // keyIsNew lets Add and Replace, which have just missed the key in the index, skip a second
    // lookup.
    if (keyIsNew || IndexFind(&pair->key, pair->hash) == nullptr) {
        IndexAdd(pair);
    } else {
        m_duplicates = true;  // the earlier pair stays the one found
    }
}

void CDS_Map::Unlink(DsMapPair* pair) {
    // A duplicate pair was never indexed, so IndexRemove fails for it and nothing is re-indexed.
    if (IndexRemove(pair) && m_duplicates) {
        // A later pair of the same key (in the same bucket) becomes the one found.
        for (DsMapPair* later = pair->next; later != nullptr; later = later->next) {
            if (later->hash == pair->hash && DsValue::KeysEqual(&later->key, &pair->key)) {
                IndexAdd(later);
                break;
            }
        }
    }
    // The ends of the pair's chain: its bucket's, or the small map's one chain.
    DsMapPair** first = &m_smallFirst;
    DsMapPair** last = &m_smallLast;
    if (Bucketed()) {
        Bucket& bucket = *BucketAt(pair->hash & kBucketMask);  // the pair is in it
        first = &bucket.first;
        last = &bucket.last;
    }
    if (pair->previous != nullptr) {
        pair->previous->next = pair->next;
    } else {
        *first = pair->next;
    }
    if (pair->next != nullptr) {
        pair->next->previous = pair->previous;
    } else {
        *last = pair->previous;
    }
    --m_count;
}

ScriptValue* CDS_Map::Find(const ScriptValue* key) const {
    DsMapPair* pair = FindPair(key);
    return pair != nullptr ? &pair->value : nullptr;
}

bool CDS_Map::Add(const ScriptValue* key, const ScriptValue* value) {
    uint32_t hash = DsValue::KeyHash(key);
    // An existing key is refused and the map is left unchanged.
    if (IndexFind(key, hash) != nullptr) return false;
    InsertHashed(key, value, hash, true);
    return true;
}

bool CDS_Map::Replace(const ScriptValue* key, const ScriptValue* value) {
    uint32_t hash = DsValue::KeyHash(key);
    DsMapPair* pair = IndexFind(key, hash);
    // A missing key is inserted and reported with false; an existing key has its value overwritten
    // and reports true.
    if (pair == nullptr) {
        InsertHashed(key, value, hash, true);
        return false;
    }
    DsValue::Set(&pair->value, value);
    return true;
}

bool CDS_Map::Delete(const ScriptValue* key) {
    DsMapPair* pair = FindPair(key);
    if (pair == nullptr) return false;
    // Only the indexed pair, the earlier of its key, is removed; Unlink promotes a later duplicate
    // if there is one.
    Unlink(pair);
    ReleasePair(pair);
    return true;
}

void CDS_Map::Clear() {
    for (DsMapPair* pair = m_smallFirst; pair != nullptr;) {
        DsMapPair* next = pair->next;
        ReleasePair(pair);
        pair = next;
    }
    m_smallFirst = m_smallLast = nullptr;
    for (uint32_t g = 0; m_groups != nullptr && g < kDsMapGroups; ++g) {
        Bucket* group = m_groups[g];
        if (group == nullptr) continue;
        for (uint32_t i = 0; i < kDsMapBucketsPerGroup; ++i) {
            DsMapPair* pair = group[i].first;
            while (pair != nullptr) {
                DsMapPair* next = pair->next;
                ReleasePair(pair);
                pair = next;
            }
        }
        MEM_FREE(group);
    }
    if (m_groups != nullptr) MEM_FREE(m_groups);
    m_groups = nullptr;
    m_count = 0;
    IndexFree();
}

void CDS_Map::Assign(const CDS_Map* other) {
    if (other == this) return;
    Clear();
    if (other == nullptr) return;
    // Pairs are re-inserted in iteration order with Insert, so the source's duplicates are copied
    // too.
    for (const DsMapPair* pair = other->FindFirst(); pair != nullptr; pair = other->NextOf(pair)) {
        Insert(&pair->key, &pair->value);
    }
}

// ---- iteration -------------------------------------------------------------------------------

void CDS_Map::LinkSmall(DsMapPair* pair) {
    uint32_t bucket = pair->hash & kBucketMask;
    DsMapPair* before = m_smallLast;
    while (before != nullptr && (before->hash & kBucketMask) > bucket) before = before->previous;
    DsMapPair* after = before != nullptr ? before->next : m_smallFirst;
    pair->previous = before;
    pair->next = after;
    (before != nullptr ? before->next : m_smallFirst) = pair;
    (after != nullptr ? after->previous : m_smallLast) = pair;
}

// The chain is in iteration order, so appending each pair to its bucket in
// turn keeps the order of every bucket.
void CDS_Map::MoveIntoBuckets() {
    DsMapPair* pair = m_smallFirst;
    m_smallFirst = m_smallLast = nullptr;
    m_groups = static_cast<Bucket**>(MEM_ALLOC(sizeof(Bucket*) * kDsMapGroups));  // zeroed
    while (pair != nullptr) {
        DsMapPair* next = pair->next;
        Bucket& bucket = BucketFor(pair->hash & kBucketMask);
        pair->previous = bucket.last;
        pair->next = nullptr;
        (bucket.last != nullptr ? bucket.last->next : bucket.first) = pair;
        bucket.last = pair;
        pair = next;
    }
}

CDS_Map::Bucket* CDS_Map::BucketAt(uint32_t bucket) const {
    Bucket* group = m_groups[bucket / kDsMapBucketsPerGroup];
    // Null when the bucket's group block was never allocated.
    return group != nullptr ? group + bucket % kDsMapBucketsPerGroup : nullptr;
}

CDS_Map::Bucket& CDS_Map::BucketFor(uint32_t bucket) {
    // Unlike BucketAt, this allocates the group block on first use.
    Bucket*& group = m_groups[bucket / kDsMapBucketsPerGroup];
    if (group == nullptr) group = static_cast<Bucket*>(MEM_ALLOC(sizeof(Bucket) * kDsMapBucketsPerGroup));  // zeroed
    return group[bucket % kDsMapBucketsPerGroup];
}

// Groups without a block hold no pair and are passed over whole.
const DsMapPair* CDS_Map::FirstFrom(uint32_t bucket) const {
    if (!Bucketed()) {
        const DsMapPair* pair = m_smallFirst;
        while (pair != nullptr && (pair->hash & kBucketMask) < bucket) pair = pair->next;
        return pair;
    }
    while (bucket < kDsMapBuckets) {
        const Bucket* group = m_groups[bucket / kDsMapBucketsPerGroup];
        if (group == nullptr) {
            // A missing group skips to the first bucket of the next group: with G buckets per
            // group, bucket 2G + 5 jumps to 3G.
            bucket = (bucket / kDsMapBucketsPerGroup + 1) * kDsMapBucketsPerGroup;
            continue;
        }
        if (group[bucket % kDsMapBucketsPerGroup].first != nullptr) return group[bucket % kDsMapBucketsPerGroup].first;
        ++bucket;
    }
    return nullptr;
}

// The bucket is signed so that stepping below bucket 0 ends the loop at -1.
const DsMapPair* CDS_Map::LastUpTo(int64_t bucket) const {
    if (!Bucketed()) {
        const DsMapPair* pair = m_smallLast;
        while (pair != nullptr && static_cast<int64_t>(pair->hash & kBucketMask) > bucket) pair = pair->previous;
        return pair;
    }
    while (bucket >= 0) {
        const Bucket* group = m_groups[bucket / kDsMapBucketsPerGroup];
        if (group == nullptr) {
            // A missing group skips to the last bucket of the previous group: bucket 2G + 5 jumps
            // to 2G - 1, and group 0 goes to -1.
            bucket = bucket / kDsMapBucketsPerGroup * kDsMapBucketsPerGroup - 1;
            continue;
        }
        if (group[bucket % kDsMapBucketsPerGroup].last != nullptr) return group[bucket % kDsMapBucketsPerGroup].last;
        --bucket;
    }
    return nullptr;
}

const DsMapPair* CDS_Map::NextOf(const DsMapPair* pair) const {
    if (!Bucketed()) return pair->next;
    // A bucketed chain ends at its own bucket, so the walk continues from the next bucket; the
    // small chain already crosses buckets.
    return pair->next != nullptr ? pair->next : FirstFrom((pair->hash & kBucketMask) + 1);
}

const DsMapPair* CDS_Map::PreviousOf(const DsMapPair* pair) const {
    if (!Bucketed()) return pair->previous;
    return pair->previous != nullptr ? pair->previous : LastUpTo(static_cast<int64_t>(pair->hash & kBucketMask) - 1);
}

const DsMapPair* CDS_Map::FindFirst() const { return FirstFrom(0); }

const DsMapPair* CDS_Map::FindLast() const { return LastUpTo(kDsMapBuckets - 1); }

const DsMapPair* CDS_Map::FindNext(const ScriptValue* key) const {
    const DsMapPair* pair = FindPair(key);
    // An absent key gives null, as does the last pair for FindNext or the first for FindPrevious.
    return pair != nullptr ? NextOf(pair) : nullptr;
}

const DsMapPair* CDS_Map::FindPrevious(const ScriptValue* key) const {
    const DsMapPair* pair = FindPair(key);
    return pair != nullptr ? PreviousOf(pair) : nullptr;
}

// ---- string form -----------------------------------------------------------------------------

void CDS_Map::WriteToString(char** out) const {
    size_t length = 0;
    for (const DsMapPair* pair = FindFirst(); pair != nullptr; pair = NextOf(pair)) {
        length += 4 + FieldLength(&pair->key) + FieldLength(&pair->value);  // flag, ':', ':', ','
    }
    auto* text = static_cast<char*>(MEM_ALLOC(length + 1));
    char* p = text;
    for (const DsMapPair* pair = FindFirst(); pair != nullptr; pair = NextOf(pair)) {
        // Commas go only between entries: string key "A" with real value 1.0 writes 1:41:3FF0.
        if (p != text) *p++ = ',';
        *p++ = FlagDigit(pair);
        *p++ = ':';
        p = PutField(p, &pair->key);
        *p++ = ':';
        p = PutField(p, &pair->value);
    }
    *p = '\0';
    *out = text;
}

bool CDS_Map::ReadFromString(const char* text) {
    if (text == nullptr) return false;
    CDS_Map read;
    const char* p = text;
    while (*p != '\0') {
        int flag = *p - '0';
        // The flag digit must be 0 to 3 and be followed by ':'.
        if (flag < 0 || flag > 3 || p[1] != ':') return false;
        ScriptValue key = ScriptValue_Zero();
        ScriptValue value = ScriptValue_Zero();
        const char* end = nullptr;
        bool sound = ReadField(p + 2, (flag & 1) != 0, &end, &key) && *end == ':' &&
                     ReadField(end + 1, (flag & 2) != 0, &end, &value) && *end != ':';
        // Insert keeps a repeated key as a duplicate, as the written map had it; the temporaries
        // are freed whether or not the entry was kept.
        if (sound) read.Insert(&key, &value);
        DsValue::FreeText(&key);
        DsValue::FreeText(&value);
        // A failure returns before Swap, so the map keeps its contents and read frees what it
        // gathered.
        if (!sound) return false;
        p = end;
        if (*p == ',') {
            ++p;
            if (*p == '\0') return false;  // a separator promises another entry
        }
    }
    // An empty text reaches here with no entries and empties the map.
    Swap(read);
    return true;
}

// ---- keys out and maps made from entries ------------------------------------------------

void DsValue::KeyToScriptValue(const DsMapPair* pair, ScriptValue* out) { ScriptValue_Copy(out, &pair->key); }

int32_t DsMap_CreateWith(int32_t count, const DsMapEntry* entries) {
    auto* map = new CDS_Map();
    ScriptValue key = ScriptValue_Zero();
    ScriptValue value = ScriptValue_Zero();
    for (int32_t i = 0; i < count; ++i) {
        ScriptValue_SetString(&key, entries[i].key);
        if (entries[i].text != nullptr) {
            ScriptValue_SetString(&value, entries[i].text);
            // The real part of a string value is set to 0.
            value.real = 0.0;
        } else {
            ScriptValue_SetReal(&value, entries[i].real);
        }
        // Add keeps the first entry of a repeated key and ignores the rest.
        map->Add(&key, &value);
    }
    ScriptValue_Free(&key);
    ScriptValue_Free(&value);
    // The filled map is registered in DsMaps under a new id, which is returned.
    int32_t id = DsMap_NewId();
    DsMaps().Set(id, map);
    return id;
}

int32_t DsMap_CreateWith(std::initializer_list<DsMapEntry> entries) {
    return DsMap_CreateWith(static_cast<int32_t>(entries.size()), entries.begin());
}
