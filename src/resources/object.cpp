/*
 * Loads a game file's object entries into a shared table keyed by index, reads each entry's base
 * words, version-dependent physics words and per-type event lists, and later compiles every
 * object's events. Event lookups walk an object's parent chain, and collision lookups also try the
 * other object's ancestors. The table also keeps per-event lists of object indices and collision
 * pairs, which are rebuilt on request and stamped with a generation number. Each object tracks its
 * own instances and those of its descendants in lists that tolerate removal during a walk.
 * Object_Load must come before Object_Prepare, and deleted objects and cleared events are only
 * parked until Object_FreeAll.
 */
#include "resources/object.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "foundation/console.h"
#include "foundation/hash.h"
#include "foundation/memory_manager.h"
#include "resources/game_header.h"
#include "script/event_context.h"

namespace {

// OBJT entry words.
constexpr uint32_t kWordName = 0, kWordSprite = 1, kWordVisible = 2, kWordSolid = 3, kWordDepth = 4,
                   kWordPersistent = 5, kWordParent = 6, kWordMask = 7;
// Words 8-16 exist from kPhysicsVersion on; words 17-19 exist only from kMorePhysicsVersion on.
constexpr uint32_t kWordPhysicsEnabled = 8, kWordSensor = 9, kWordShape = 10, kWordDensity = 11,
                   kWordRestitution = 12, kWordGroup = 13, kWordLinearDamping = 14, kWordAngularDamping = 15,
                   kWordPointCount = 16, kWordFriction = 17, kWordAwake = 18, kWordKinematic = 19;
// Header versions that add words to an entry.
constexpr int kPhysicsVersion = 6;
// From this version friction, awake and kinematic take words 17-19, so the shape points move from
// word 17 to word 20.
constexpr int kMorePhysicsVersion = 9;
// Where the event part (or the shape points) begins in each layout.
constexpr uint32_t kEventPartOld = 8;
// In both physics layouts the point count sits at word 16 and the points follow the last physics
// word.
constexpr uint32_t kPointsPhysics = 17;
constexpr uint32_t kPointsMorePhysics = 20;
// Sprite word: bit 31 marks the object when bits 28-30 are clear.
constexpr uint32_t kSpriteMarker = 0x80000000u;
// The marker is only stripped when bits 28-30 are clear. For example, 0x80000005 becomes sprite 5
// and sets the table's flag, while 0xF0000005 is kept whole.
constexpr uint32_t kSpriteMarkerGuard = 0x70000000u;
// The highest sub-event number an object can hold for events made at run time.
constexpr uint32_t kMaxEventNumber = kObjectIndexLimit;

// Large enough for "__newobject" plus the digits and sign of any int32_t and the terminator, which
// is 23 bytes at most.
constexpr size_t kNewObjectNameSize = 32;

// The sub-event ranges that get a per-event list.
struct ListedRange {
    int32_t type;
    int32_t numbers;  // sub-events 0 .. numbers - 1
};
// FillList indexes lists[type][number], so each range's count must stay within kEventNumberCount.
constexpr ListedRange kListedRanges[] = {
    {EVENT_CREATE, 1},   {EVENT_DESTROY, 1},  {EVENT_ALARM, 13},    {EVENT_STEP, 17},      {EVENT_KEYBOARD, 129},
    {EVENT_MOUSE, 129},  {EVENT_OTHER, 129},  {EVENT_DRAW, 1},      {EVENT_KEYPRESS, 129}, {EVENT_KEYRELEASE, 129},
    {EVENT_TRIGGER, kEventNumberCount},  // one per trigger index, checked by the step
};

// A growable array of object indices; a rebuild resets count to 0 but keeps the storage.
struct IndexList {
    int32_t* items = nullptr;  // memory manager
    int32_t count = 0;
    int32_t capacity = 0;

    void Add(int32_t value) {
        // Capacity grows in fixed steps of kEventListGrowth rather than doubling.
        if (count == capacity) {
            capacity += kEventListGrowth;
            items = static_cast<int32_t*>(MEM_REALLOC(items, sizeof(int32_t) * static_cast<size_t>(capacity)));
        }
        items[count++] = value;
    }
    // Resets to the empty state so that a later Add starts again from no storage.
    void Free() {
        MEM_FREE(items);
        *this = IndexList();
    }
};

// count is the length of the file's object list, empty slots included, and it is also the next
// index Object_Add hands out.
struct ObjectTable {
    CHash<CObject>* hash = nullptr;
    int32_t count = 0;
    bool spriteMarker = false;  // some object's sprite word carried the marker
    // Indexed [event type][sub-event number] and filled only for the ranges in kListedRanges.
    IndexList lists[kEventTypeCount][kEventNumberCount];
    // Each pair is stored as two ints, the lower index first.
    IndexList pairs;  // flattened (a, b) pairs
    // Objects deleted at run time and events cleared at run time.  Instances
    // keep pointers to their object, and a cleared event's code may be the
    // code running now, so neither is destroyed before the table is.
    std::vector<CObject*> retiredObjects;
    std::vector<CEvent*> retiredEvents;
};
ObjectTable g_objects;

// A sub-event number that a game file may hold: a collision's names one of
// the file's objects, every other kind's is below 256.  Anything else is a
// damaged entry, refused before it can make a huge event array.
bool FileEventNumberFits(int32_t type, uint32_t number) {
    // Object_Load sets count before any entry is read, so a collision may name a later object.
    // With 5 slots, numbers 0-4 are accepted.
    if (type == EVENT_COLLISION) return number < static_cast<uint32_t>(g_objects.count);
    return number < static_cast<uint32_t>(kEventNumberCount);
}

// Reads the 32-bit word at byte entry + 4 * word; value starts as 0 and is returned as read.
uint32_t Word(uint32_t entry, uint32_t word) {
    uint32_t value = 0;
    Wad_ReadU32(entry + 4 * word, &value);
    return value;
}
int32_t SignedWord(uint32_t entry, uint32_t word) { return static_cast<int32_t>(Word(entry, word)); }
float FloatWord(uint32_t entry, uint32_t word) {
    float value = 0;
    Wad_ReadF32(entry + 4 * word, &value);
    return value;
}

// Walks from `start` up its parents; the first object with the event
// defined wins.  Cycles are refused when parents are set, and the walk is
// bounded by the table's size all the same.
CEvent* WalkChain(const CObject* start, int32_t type, int32_t number, int32_t* foundIn) {
    int32_t steps = 0;
    // The step bound visits at most count + 1 objects, so even a looped chain ends.
    for (const CObject* o = start; o != nullptr && steps <= g_objects.count; o = o->Parent(), ++steps) {
        CEvent* event = o->GetEvent(type, number);
        if (event != nullptr) {
            if (foundIn != nullptr) *foundIn = o->Index();
            return event;
        }
    }
    return nullptr;
}

// foundIn is written only when an event is found, with the index of the object that holds it.
CEvent* FindFrom(const CObject* start, int32_t type, int32_t number, int32_t* foundIn) {
    if (start == nullptr) return nullptr;
    CEvent* event = WalkChain(start, type, number, foundIn);
    // Only a missed collision goes on to try the other object's ancestors.
    if (event != nullptr || type != EVENT_COLLISION) return event;
    // A collision with an object also answers a collision with its ancestors.
    const CObject* other = Object_Data(number);
    int32_t steps = 0;
    for (const CObject* a = other != nullptr ? other->Parent() : nullptr; a != nullptr && steps <= g_objects.count;
         a = a->Parent(), ++steps) {
        event = WalkChain(start, EVENT_COLLISION, a->Index(), foundIn);
        if (event != nullptr) return event;
    }
    return nullptr;
}

// A chain longer than the table can only be a loop.
bool ChainLoops(const CObject* object) {
    int32_t steps = 0;
    for (const CObject* o = object->Parent(); o != nullptr; o = o->Parent())
        if (++steps > g_objects.count) return true;
    return false;
}

template <typename Visit>
void ForEachObject(Visit visit) {
    if (g_objects.hash == nullptr) return;
    CHashIterator<CObject> it(g_objects.hash);
    // The iterator can yield null before it has finished, so nulls are skipped rather than ending
    // the loop; a visit returning false stops the walk early.
    for (CObject* o = it.Begin(); o != nullptr || !it.Finished(); o = it.Next())
        if (o != nullptr && !visit(o)) return;
}

// Stops at the first object found in a loop; ok then holds Wad_Fail's result.
bool CheckParents() {
    bool ok = true;
    ForEachObject([&](CObject* o) {
        if (!ChainLoops(o)) return true;
        ok = Wad_Fail("object %s is its own ancestor through its parents", Object_Name(o->Index()));
        return false;
    });
    return ok;
}

// HasEvent counts inherited and collision-ancestor events, so an object appears even when only a
// parent defines the event. Indices are added in ascending order.
void FillList(int32_t type, int32_t number) {
    IndexList& list = g_objects.lists[type][number];
    for (int32_t i = 0; i < g_objects.count; ++i) {
        CObject* o = Object_Data(i);
        if (o != nullptr && o->HasEvent(type, number) != nullptr) list.Add(i);
    }
}

// A linear scan over the pairs, so filling the pairs costs quadratic time in the number of pairs.
bool PairListed(int32_t a, int32_t b) {
    for (int32_t i = 0; i < g_objects.pairs.count; i += 2)
        if (g_objects.pairs.items[i] == a && g_objects.pairs.items[i + 1] == b) return true;
    return false;
}

// Each unordered pair is listed once. For example, if object 3 collides with 1 and object 1
// collides with 3, only (1, 3) is stored.
void FillCollisionPairs() {
    g_objects.pairs.count = 0;
    for (int32_t a = 0; a < g_objects.count; ++a) {
        CObject* o = Object_Data(a);
        if (o == nullptr) continue;
        for (int32_t b = 0; b < g_objects.count; ++b) {
            if (o->HasEvent(EVENT_COLLISION, b) == nullptr) continue;
            int32_t low = a < b ? a : b, high = a < b ? b : a;
            if (PairListed(low, high)) continue;
            g_objects.pairs.Add(low);
            g_objects.pairs.Add(high);
        }
    }
}

}  // namespace

// ---- ObjectInstanceList ------------------------------------------------------------

void ObjectInstanceList::Append(CInstance* instance) {
    // The node comes from the memory manager and is linked at the tail, so walks see instances in
    // the order they were added.
    auto* node = static_cast<Node*>(MEM_ALLOC(sizeof(Node)));
    node->value = instance;
    node->previous = m_tail;
    if (m_tail != nullptr)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
}

// A node without a previous is the head and one without a next is the tail, so those ends move
// instead. m_count is left to the caller.
void ObjectInstanceList::Unlink(Node* node) {
    (node->previous != nullptr ? node->previous->next : m_head) = node->next;
    (node->next != nullptr ? node->next->previous : m_tail) = node->previous;
    MEM_FREE(node);
}

// The count drops at once. While m_walks is above 0 the node is only emptied, so a walk holding it
// can still follow next; EndWalk unlinks it later. Only the first match is removed.
bool ObjectInstanceList::Remove(CInstance* instance) {
    if (instance == nullptr) return false;
    for (Node* node = m_head; node != nullptr; node = node->next) {
        if (node->value != instance) continue;
        --m_count;
        if (m_walks > 0) {
            node->value = nullptr;
            m_emptied = true;
        } else {
            Unlink(node);
        }
        return true;
    }
    return false;
}

// Nested walks are counted, and emptied nodes are swept only when the outermost walk ends and a
// removal actually happened.
void ObjectInstanceList::EndWalk() {
    assert(m_walks > 0);
    if (--m_walks > 0 || !m_emptied) return;
    m_emptied = false;
    for (Node* node = m_head; node != nullptr;) {
        Node* next = node->next;
        if (node->value == nullptr) Unlink(node);
        node = next;
    }
}

// Every node is freed outright; m_walks is not touched.
void ObjectInstanceList::Clear() {
    for (Node* node = m_head; node != nullptr;) {
        Node* next = node->next;
        MEM_FREE(node);
        node = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
    m_emptied = false;
}

// ---- CObject -----------------------------------------------------------------------------

CObject::CObject(int32_t index) : m_index(index) { Clear(); }

CObject::~CObject() { Clear(); }

// Called by the constructor, the destructor and Load, so Load always starts from defaults.
void CObject::Clear() {
    m_sprite = -1;
    m_parent = -1;
    m_mask = -1;
    m_flags = kObjectVisible;
    m_depth = 0;
    MEM_FREE(m_name);
    m_name = nullptr;
    for (auto& events : m_events) events.setLength(0);
    // The points are freed before m_physics is reset; otherwise the pointer to them would be lost.
    MEM_FREE(m_physics.points);
    m_physics = ObjectPhysics();
    m_instances.Clear();
    m_withDescendants.Clear();
}

// Before kPhysicsVersion the event part starts right after word 7. For example, at version 9 with
// 3 points, the points start at entry+80, take 24 bytes, and the event part starts at entry+104.
bool CObject::ReadPhysics(uint32_t entry, uint32_t* eventPart) {
    int version = Game_HeaderVersion();
    if (version < kPhysicsVersion) {
        *eventPart = entry + 4 * kEventPartOld;
        return true;
    }
    m_physics.enabled = Word(entry, kWordPhysicsEnabled) != 0;
    m_physics.sensor = Word(entry, kWordSensor) != 0;
    m_physics.shape = SignedWord(entry, kWordShape);
    m_physics.density = FloatWord(entry, kWordDensity);
    m_physics.restitution = FloatWord(entry, kWordRestitution);
    m_physics.group = SignedWord(entry, kWordGroup);
    m_physics.linearDamping = FloatWord(entry, kWordLinearDamping);
    m_physics.angularDamping = FloatWord(entry, kWordAngularDamping);
    uint32_t points = entry + 4 * kPointsPhysics;
    if (version >= kMorePhysicsVersion) {
        m_physics.friction = FloatWord(entry, kWordFriction);
        m_physics.awake = Word(entry, kWordAwake) != 0;
        m_physics.kinematic = Word(entry, kWordKinematic) != 0;
        points = entry + 4 * kPointsMorePhysics;
    }
    uint32_t count = Word(entry, kWordPointCount);
    // Two floats per point; the 64-bit product cannot overflow even for a count of 0xFFFFFFFF.
    uint64_t bytes = uint64_t{count} * 8;
    // The extra 4 bytes cover the event-type count that ReadEvents reads right after the points.
    if (Wad_At(points, bytes + 4) == nullptr) return Wad_Fail("the shape points of an object run past the file");
    if (count > 0) {
        m_physics.points = static_cast<float*>(MEM_ALLOC(bytes));
        memcpy(m_physics.points, Wad_At(points, bytes), bytes);
        m_physics.pointCount = static_cast<int32_t>(count);
    }
    *eventPart = points + static_cast<uint32_t>(bytes);
    return true;
}

// Words 0-7 are checked before any is read. The name is not set here, because Object_Load sets it
// after Load's own Clear.
bool CObject::Load(uint32_t entry) {
    Clear();
    if (Wad_At(entry, 4 * (kWordMask + 1)) == nullptr) return Wad_Fail("an object entry runs past the file");
    uint32_t sprite = Word(entry, kWordSprite);
    if ((sprite & kSpriteMarkerGuard) == 0 && (sprite & kSpriteMarker) != 0) {
        sprite &= ~kSpriteMarker;
        g_objects.spriteMarker = true;
    }
    m_sprite = static_cast<int32_t>(sprite);
    SetVisible(Word(entry, kWordVisible) != 0);
    SetSolid(Word(entry, kWordSolid) != 0);
    m_depth = SignedWord(entry, kWordDepth);
    SetPersistent(Word(entry, kWordPersistent) != 0);
    m_parent = SignedWord(entry, kWordParent);
    m_mask = SignedWord(entry, kWordMask);
    uint32_t eventPart = 0;
    // The physics words must be read first, because their version and point count fix where the
    // event part begins.
    return ReadPhysics(entry, &eventPart) && ReadEvents(eventPart);
}

// The event part is a type count followed by one list offset per type.
bool CObject::ReadEvents(uint32_t eventPart) {
    uint32_t types = 0;
    if (!Wad_ReadU32(eventPart, &types)) return Wad_Fail("the event part of object %d lies outside the file", m_index);
    if (Wad_At(eventPart + 4, uint64_t{types} * 4) == nullptr)
        return Wad_Fail("the event lists of object %d run past the file", m_index);
    // Only the twelve types objects carry are read; more would be a newer format.
    for (uint32_t type = 0; type < types && type < kEventTypeCount; ++type)
        if (!ReadEventType(static_cast<int32_t>(type), Word(eventPart + 4, type))) return false;
    return true;
}

// An offset of 0 means the object has no events of that type. A list is a count, then that many
// entry offsets; each entry begins with its sub-event number, and the event data starts 4 bytes
// later. A negative count reads nothing.
bool CObject::ReadEventType(int32_t type, uint32_t list) {
    if (list == 0) return true;
    int32_t count = 0;
    if (!Wad_ReadI32(list, &count) || (count > 0 && Wad_At(list + 4, uint64_t(count) * 4) == nullptr))
        return Wad_Fail("an event list of object %d lies outside the file", m_index);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = Word(list + 4, static_cast<uint32_t>(i));
        uint32_t number = 0;
        if (!Wad_ReadU32(entry, &number)) return Wad_Fail("an event of object %d lies outside the file", m_index);
        if (!FileEventNumberFits(type, number))
            return Wad_Fail("object %d has event %d with number %u", m_index, type, number);
        // The event is stored before ok is checked, so a failed event is still owned by the array.
        CEvent* event = new CEvent();
        bool ok = event->CreateFromEntry(entry + 4);
        // The same slot given twice: the later entry wins.
        cARRAY_CLASS<CEvent>& events = m_events[type];
        if (static_cast<int32_t>(number) >= events.length) events.setLength(static_cast<int32_t>(number) + 1);
        delete events[static_cast<int32_t>(number)];
        events[static_cast<int32_t>(number)] = event;
        if (!ok) return false;
    }
    return true;
}

// g_eventContext carries the current type and number while each event compiles, and the first
// failure stops the whole object.
bool CObject::Compile() {
    for (int32_t type = 0; type < kEventTypeCount; ++type) {
        g_eventContext.type = type;
        for (int32_t number = 0; number < m_events[type].length; ++number) {
            CEvent* event = m_events[type][number];
            if (event == nullptr) continue;
            g_eventContext.number = number;
            if (!event->CompileAction(m_name, type, number)) return false;
        }
    }
    return true;
}

// Only this object's own slot counts, and only when the event there is defined.
CEvent* CObject::GetEvent(int32_t type, int32_t number) const {
    if (type < 0 || type >= kEventTypeCount) return nullptr;
    CEvent* event = m_events[type].Get(number);
    return event != nullptr && event->IsDefined() ? event : nullptr;
}

// Includes parents and, for collisions, the other object's ancestors.
CEvent* CObject::HasEvent(int32_t type, int32_t number) const { return FindFrom(this, type, number, nullptr); }

// Parents only; collision numbers are not widened to ancestors here.
bool CObject::HasInheritedEvent(int32_t type, int32_t number) const {
    return WalkChain(this, type, number, nullptr) != nullptr;
}

// The object itself is not counted as its own ancestor.
bool CObject::HasAncestor(int32_t index) const {
    int32_t steps = 0;
    for (const CObject* o = Parent(); o != nullptr && steps <= g_objects.count; o = o->Parent(), ++steps)
        if (o->Index() == index) return true;
    return false;
}

// Creates an empty event on demand, or returns the existing one. The number limit is
// kObjectIndexLimit, so collision numbers naming any object fit.
CEvent* CObject::EnsureEvent(int32_t type, int32_t number) {
    if (type < 0 || type >= kEventTypeCount || number < 0 || number >= static_cast<int32_t>(kMaxEventNumber))
        return nullptr;
    cARRAY_CLASS<CEvent>& events = m_events[type];
    if (number >= events.length) events.setLength(number + 1);
    if (events[number] == nullptr) events[number] = new CEvent();
    return events[number];
}

// The array length, which counts empty slots as well.
int32_t CObject::EventCount(int32_t type) const {
    return type >= 0 && type < kEventTypeCount ? m_events[type].length : 0;
}

// For example, with C whose parent is B whose parent is A, an instance of C joins C's own list and
// the descendant lists of C, B and A.
void CObject::AddInstance(CInstance* instance) {
    m_instances.Append(instance);
    int32_t steps = 0;
    for (CObject* o = this; o != nullptr && steps <= g_objects.count; o = o->Parent(), ++steps)
        o->m_withDescendants.Append(instance);
}

bool CObject::RemoveInstance(CInstance* instance) {
    m_instances.Remove(instance);
    bool found = false;
    int32_t steps = 0;
    for (CObject* o = this; o != nullptr && steps <= g_objects.count; o = o->Parent(), ++steps)
        found = o->m_withDescendants.Remove(instance);
    return found;
}

// A null or empty name leaves m_name null, which Object_Name reports as "".
void CObject::SetName(const char* name) {
    MEM_FREE(m_name);
    m_name = nullptr;
    if (name == nullptr || name[0] == '\0') return;
    size_t length = strlen(name) + 1;
    m_name = static_cast<char*>(MEM_ALLOC_NOCLEAR(length));
    memcpy(m_name, name, length);
}

// The buffer is later released with MEM_FREE, so it must come from the memory manager.
void CObject::TakeName(char* name) {
    MEM_FREE(m_name);
    m_name = name;
}

// A negative, out-of-range or missing parent index gives null, so -1 means no parent.
CObject* CObject::Parent() const {
    return m_parent >= 0 && m_parent < kObjectIndexLimit ? Object_Data(m_parent) : nullptr;
}

// Refuses itself and any parent whose chain already holds this object. An index with no live
// object is accepted. The descendant lists are not updated here; Object_RelinkDescendants rebuilds
// them.
bool CObject::SetParent(int32_t parent) {
    if (parent == m_index) return false;
    CObject* object = parent >= 0 && parent < kObjectIndexLimit ? Object_Data(parent) : nullptr;
    if (object != nullptr && object->HasAncestor(m_index)) return false;
    m_parent = parent;
    return true;
}

// ---- the table --------------------------------------------------------------------------------

void Object_Hash_Create() {
    // Creating the table first frees everything, the event lists included.
    Object_FreeAll();
    g_objects.hash = new CHash<CObject>(kObjectHashBuckets);
}

// Slots with entry 0 stay empty but still count. Each object is inserted before it loads, so a
// failed load is freed along with the hash. Parents are checked only after every object exists.
bool Object_Load(const WadChunk& chunk) {
    if (g_objects.hash == nullptr) Object_Hash_Create();
    WadList list;
    if (!Wad_CheckList(chunk, &list)) return false;
    g_objects.count = static_cast<int32_t>(list.count);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t entry = Wad_ListSlot(list, i);
        if (entry == 0) continue;
        CObject* object = new CObject(static_cast<int32_t>(i));
        g_objects.hash->Insert(i, object);
        if (!object->Load(entry)) return false;
        object->SetName(Wad_String(Word(entry, kWordName)));
    }
    return CheckParents();
}

// The caller's g_eventContext is saved and restored around compiling, and the first object that
// fails stops the rest.
bool Object_Prepare() {
    dbg_csol.Output("Preparing %d objects:\n", g_objects.count);
    EventContext saved = g_eventContext;
    bool ok = true;
    ForEachObject([&](CObject* o) {
        dbg_csol.Output("\tObjects %d: %s\n", o->Index(), o->Name() != nullptr ? o->Name() : "");
        g_eventContext.object = o->Index();
        g_eventContext.action = 0;
        ok = o->Compile();
        return ok;
    });
    g_eventContext = saved;
    return ok;
}

// Retired objects and events are deleted only here, after the hash is gone.
void Object_FreeAll() {
    g_objects.count = 0;
    delete g_objects.hash;  // deletes every object
    for (CObject* object : g_objects.retiredObjects) delete object;
    for (CEvent* event : g_objects.retiredEvents) delete event;
    g_objects.retiredObjects.clear();
    g_objects.retiredEvents.clear();
    g_objects.hash = nullptr;
    g_objects.spriteMarker = false;
    Object_Free_Event_Lists();
}

CObject* Object_Data(int32_t index) {
    if (g_objects.hash == nullptr || index < 0) return nullptr;
    return g_objects.hash->Find(static_cast<uint32_t>(index));
}

bool Object_Exists(int32_t index) { return Object_Data(index) != nullptr; }

// A missing object gives kUndefinedName, and an unnamed one gives "".
const char* Object_Name(int32_t index) {
    CObject* o = Object_Data(index);
    if (o == nullptr) return kUndefinedName;
    return o->Name() != nullptr ? o->Name() : "";
}

// Returns the first match in hash order, which is not necessarily the lowest index, or -1 when
// none matches.
int32_t Object_Find_By_Name(const char* name) {
    if (name == nullptr) return -1;
    int32_t found = -1;
    ForEachObject([&](CObject* o) {
        if (o->Name() == nullptr || strcmp(o->Name(), name) != 0) return true;
        found = o->Index();
        return false;
    });
    return found;
}

int32_t Object_Count() { return g_objects.count; }
bool Object_SpriteMarkerSeen() { return g_objects.spriteMarker; }

// The new index is count. For example, with 5 slots it gets index 5 and the name "__newobject5";
// its other state comes from Clear.
int32_t Object_Add() {
    if (g_objects.hash == nullptr) Object_Hash_Create();
    int32_t index = g_objects.count;
    CObject* object = new CObject(index);
    char name[kNewObjectNameSize];
    snprintf(name, sizeof name, "__newobject%d", index);
    object->SetName(name);
    g_objects.hash->Insert(static_cast<uint32_t>(index), object);
    ++g_objects.count;
    return index;
}

// kHashKeep takes the object out of the hash without destroying it, and count is left as it is, so
// the index is not handed out again. The children's Parent() now resolves to null, so the relink
// drops their instances from the lists of the deleted object and its ancestors.
bool Object_Delete(int32_t index) {
    CObject* object = Object_Data(index);
    if (object == nullptr) return false;
    g_objects.hash->Delete(static_cast<uint32_t>(index), kHashKeep);
    g_objects.retiredObjects.push_back(object);
    Object_RelinkDescendants();
    return true;
}

namespace {

// True when `ancestor` is `object` or lies on its parent chain.
bool InFamilyOf(const CObject* object, const CObject* ancestor) {
    int32_t steps = 0;
    for (const CObject* o = object; o != nullptr && steps <= g_objects.count; o = o->Parent(), ++steps)
        if (o == ancestor) return true;
    return false;
}

// Every object, live or retired.
template <class Visit>
void ForEachLiveOrRetired(Visit visit) {
    for (int32_t i = 0; i < g_objects.count; ++i)
        if (CObject* object = Object_Data(i)) visit(object);
    for (CObject* object : g_objects.retiredObjects) visit(object);
}

}  // namespace

// Recomputes the descendant list of every object, retired ones included.
void Object_RelinkDescendants() {
    ForEachLiveOrRetired([](CObject* target) { target->RelinkDescendants(); });
}

// The wanted set is every instance of any object whose chain reaches this one, this one included.
// Remove is used instead of a rebuild so that a walk under way stays valid. Kept instances keep
// their place, and newcomers join in the order they were gathered.
void CObject::RelinkDescendants() {
    std::vector<CInstance*> wanted;
    ForEachLiveOrRetired([&](CObject* source) {
        if (!InFamilyOf(source, this)) return;
        for (ObjectInstanceList::Node* node = source->m_instances.Head(); node != nullptr; node = node->next)
            if (node->value != nullptr) wanted.push_back(node->value);
    });
    const std::unordered_set<CInstance*> wantedSet(wanted.begin(), wanted.end());
    // Instances that no longer descend from this object leave its list (a
    // walk under way only sees their nodes emptied)...
    std::unordered_set<CInstance*> kept;
    std::vector<CInstance*> leaving;
    for (ObjectInstanceList::Node* node = m_withDescendants.Head(); node != nullptr; node = node->next) {
        if (node->value == nullptr) continue;
        if (wantedSet.count(node->value) != 0)
            kept.insert(node->value);
        else
            leaving.push_back(node->value);
    }
    for (CInstance* instance : leaving) m_withDescendants.Remove(instance);
    // ...and those that now descend from it join at the end.
    for (CInstance* instance : wanted)
        if (kept.count(instance) == 0) m_withDescendants.Append(instance);
}

// Returns false for an out-of-range or empty slot. The per-event lists are not rebuilt here.
bool CObject::ClearEvent(int32_t type, int32_t number) {
    if (type < 0 || type >= kEventTypeCount || number < 0 || number >= m_events[type].length) return false;
    CEvent* event = m_events[type][number];
    if (event == nullptr) return false;
    m_events[type][number] = nullptr;
    g_objects.retiredEvents.push_back(event);
    return true;
}

// foundIn is preset to index, so it holds a value even when nothing is found, and it must not be
// null.
CEvent* Object_FindEvent(int32_t index, int32_t type, int32_t number, int32_t* foundIn) {
    *foundIn = index;
    return FindFrom(Object_Data(index), type, number, foundIn);
}

// ---- per-event lists ------------------------------------------------------------------------------

namespace {
// Starts at 1 and rises on every rebuild or free. A holder of a pointer from Object_EventList can
// compare generations, because Add may move the storage.
uint64_t g_eventListsGeneration = 1;
}  // namespace

uint64_t Object_EventListsGeneration() { return g_eventListsGeneration; }

// Counts are reset and storage is kept. Types and numbers outside kListedRanges stay empty.
void Object_Rebuild_Event_Lists() {
    ++g_eventListsGeneration;
    for (auto& type : g_objects.lists)
        for (IndexList& list : type) list.count = 0;
    for (const ListedRange& range : kListedRanges)
        for (int32_t number = 0; number < range.numbers; ++number) FillList(range.type, number);
    FillCollisionPairs();
}

void Object_Free_Event_Lists() {
    ++g_eventListsGeneration;
    for (auto& type : g_objects.lists)
        for (IndexList& list : type) list.Free();
    g_objects.pairs.Free();
}

// Out-of-range input gives null with count 0; a list that was never filled also gives null items
// with count 0.
const int32_t* Object_EventList(int32_t type, int32_t number, int32_t* count) {
    *count = 0;
    if (type < 0 || type >= kEventTypeCount || number < 0 || number >= kEventNumberCount) return nullptr;
    *count = g_objects.lists[type][number].count;
    return g_objects.lists[type][number].items;
}

// count is the number of pairs, so items holds twice that many ints.
const int32_t* Object_CollisionPairs(int32_t* count) {
    *count = g_objects.pairs.count / 2;
    return g_objects.pairs.items;
}
