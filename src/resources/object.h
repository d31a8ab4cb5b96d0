#pragma once
// Objects: the templates of instances.  Each has flags, sprite, mask,
// depth, a parent, physics properties and its event table; the object table
// is a hash keyed by object index.  The per-event lists say which objects
// answer an event, so that the step's event passes walk only those.
//
// Parent chains: a parent is named by index (-1 none) and looked up in the
// table on every walk, so a deleted parent simply ends the chain.  A chain
// must never loop: a game file whose parents make a cycle is refused at
// load, and CObject::SetParent refuses a parent that would make one.
#include <cstdint>

#include "foundation/array.h"
#include "resources/event_table.h"
#include "resources/game_file.h"

class CInstance;

// Parent indices from here on name no object (object indices stay below).
constexpr int32_t kObjectIndexLimit = 100000;
// Buckets of the object table.
constexpr uint32_t kObjectHashBuckets = 512;
// Per-event lists: sub-events 0 to 255 of each type, grown 5 entries at a time.
constexpr int32_t kEventNumberCount = 256;
constexpr int32_t kEventListGrowth = 5;
// Name of an index without an object.
constexpr char kUndefinedName[] = "<undefined>";

// Flags of an object.
constexpr uint32_t kObjectSolid = 1u << 0;
constexpr uint32_t kObjectVisible = 1u << 1;
constexpr uint32_t kObjectPersistent = 1u << 2;

// A doubly linked list of instances; the nodes come from the memory manager
// and the instances are never owned.
//
// Careful: the step's event passes walk these lists while the events they
// run take instances out (deactivation, instance_change), and the node taken
// out may be the one the walk goes to next.  While a walk is under way
// (between BeginWalk and EndWalk, which nest) Remove therefore only empties
// the node (value null); the last walk to end unlinks and frees the empty
// nodes.  Walkers pass over empty nodes; Count counts the others.
class ObjectInstanceList {
public:
    struct Node {
        Node* next;
        Node* previous;
        CInstance* value;  // null: removed during a walk, freed when it ends
    };
    ObjectInstanceList() = default;
    ~ObjectInstanceList() { Clear(); }
    ObjectInstanceList(const ObjectInstanceList&) = delete;
    ObjectInstanceList& operator=(const ObjectInstanceList&) = delete;

    void Append(CInstance* instance);
    // Removes the first node holding the instance; false when there is none.
    bool Remove(CInstance* instance);
    // Frees the nodes (the instances are untouched).
    void Clear();
    Node* Head() const { return m_head; }
    int32_t Count() const { return m_count; }

    void BeginWalk() { ++m_walks; }
    void EndWalk();
    // BeginWalk and EndWalk around a scope.
    class Walk {
    public:
        explicit Walk(ObjectInstanceList& list) : m_list(list) { list.BeginWalk(); }
        ~Walk() { m_list.EndWalk(); }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        ObjectInstanceList& m_list;
    };

private:
    void Unlink(Node* node);

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int32_t m_count = 0;
    int32_t m_walks = 0;       // walks under way
    bool m_emptied = false;    // a node was emptied during the walks under way
};

struct ObjectPhysics {
    bool enabled = false;
    bool sensor = false;
    int32_t shape = 0;  // 0 circle; 1 and 2 a polygon of the points
    int32_t group = 0;
    float density = 0, restitution = 0, linearDamping = 0, angularDamping = 0;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    int32_t pointCount = 0;
    float* points = nullptr;  // owned: pointCount (x, y) pairs
};

class CObject {
public:
    explicit CObject(int32_t index);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Back to an empty object: no events, no name, no instances listed.
    void Clear();
    // Reads the OBJT entry at a file offset.  False on a damaged entry.
    bool Load(uint32_t entry);
    // Compiles every event; the first failure gives false.
    bool Compile();

    // This object's own event when it is defined, else null.
    CEvent* GetEvent(int32_t type, int32_t number) const;
    // The event as found through the parent chain (and, for collisions, the
    // other object's ancestors); null when none.
    CEvent* HasEvent(int32_t type, int32_t number) const;
    bool HasInheritedEvent(int32_t type, int32_t number) const;
    // True when `index` is this object's parent or an ancestor further up.
    bool HasAncestor(int32_t index) const;
    // The slot of an event, made when missing (loaders and object_event_add).
    CEvent* EnsureEvent(int32_t type, int32_t number);
    // Removes an event of this object's own (object_event_clear); the event
    // lives on until the table is freed, as its code may be running.  False
    // when the object has no such event.
    bool ClearEvent(int32_t type, int32_t number);
    // Brings the with-descendants list in line with the parent chains as
    // they are now (see Object_RelinkDescendants).
    void RelinkDescendants();

    // Lists the instance here and in every ancestor's with-descendants list.
    void AddInstance(CInstance* instance);
    bool RemoveInstance(CInstance* instance);

    int32_t Index() const { return m_index; }
    const char* Name() const { return m_name; }
    void SetName(const char* name);   // a copy; null or "" leaves none
    void TakeName(char* name);        // takes a memory-manager block
    int32_t ParentIndex() const { return m_parent; }
    // The parent object (looked up by index); null when there is none.
    CObject* Parent() const;
    // Sets the parent unless that would make this object its own ancestor.
    bool SetParent(int32_t parent);

    bool Solid() const { return (m_flags & kObjectSolid) != 0; }
    bool Visible() const { return (m_flags & kObjectVisible) != 0; }
    bool Persistent() const { return (m_flags & kObjectPersistent) != 0; }
    void SetSolid(bool on) { SetFlag(kObjectSolid, on); }
    void SetVisible(bool on) { SetFlag(kObjectVisible, on); }
    void SetPersistent(bool on) { SetFlag(kObjectPersistent, on); }
    int32_t SpriteIndex() const { return m_sprite; }
    int32_t MaskIndex() const { return m_mask; }
    int32_t Depth() const { return m_depth; }
    void SetSpriteIndex(int32_t sprite) { m_sprite = sprite; }
    void SetMaskIndex(int32_t mask) { m_mask = mask; }
    void SetDepth(int32_t depth) { m_depth = depth; }
    const ObjectPhysics& Physics() const { return m_physics; }
    int32_t EventCount(int32_t type) const;

    const ObjectInstanceList& Instances() const { return m_instances; }
    ObjectInstanceList& Instances() { return m_instances; }  // for walks
    const ObjectInstanceList& InstancesWithDescendants() const { return m_withDescendants; }

private:
    void SetFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    bool ReadPhysics(uint32_t entry, uint32_t* eventPart);
    bool ReadEvents(uint32_t eventPart);
    bool ReadEventType(int32_t type, uint32_t list);

    uint32_t m_flags = kObjectVisible;
    int32_t m_sprite = -1;
    int32_t m_depth = 0;
    int32_t m_parent = -1;
    int32_t m_mask = -1;
    char* m_name = nullptr;  // owned
    int32_t m_index;
    ObjectPhysics m_physics;
    cARRAY_CLASS<CEvent> m_events[kEventTypeCount];  // indexed by sub-event; null = none
    ObjectInstanceList m_instances;
    ObjectInstanceList m_withDescendants;
};

// ---- the object table -------------------------------------------------------------

// A new empty table, count 0 (the Init step of pass 2).
void Object_Hash_Create();
// The OBJT reader: every object, then the parent links (a cycle is a damaged file).
bool Object_Load(const WadChunk& chunk);
// Compiles every object's events (logs "Preparing %d objects:\n" and a line each).
bool Object_Prepare();
// Game end: every object destroyed, the table and the event lists freed.
void Object_FreeAll();

// The object of an index, or null.  (Object_Find of the script engine asks
// the installed world, which answers from here.)
CObject* Object_Data(int32_t index);
bool Object_Exists(int32_t index);
const char* Object_Name(int32_t index);
int32_t Object_Find_By_Name(const char* name);
int32_t Object_Count();
// True when an object read from the game file had the marker bit of its
// sprite word set (the debug overlay's caption shows it).
bool Object_SpriteMarkerSeen();
// object_add: a new object "__newobject<index>" at index = the count.
int32_t Object_Add();
// object_delete: the index loses its object; the count stays.  The object
// itself lives on (unreachable by index) until the table is freed, since its
// instances keep pointing at it.  False when the index names no object.
bool Object_Delete(int32_t index);
// After parents changed at run time (object_set_parent, object_delete):
// every object's with-descendants list holds exactly the instances of the
// objects whose chain leads to it, so that no list keeps an instance that
// leaves its object later without passing through that list.
void Object_RelinkDescendants();

// The event (type, number) for an object or its nearest ancestor that has
// it (and, for a collision, for the other object's ancestors); `foundIn`
// receives the object that holds it.  Null when there is none.
CEvent* Object_FindEvent(int32_t index, int32_t type, int32_t number, int32_t* foundIn);

// ---- per-event lists ----------------------------------------------------------------

void Object_Rebuild_Event_Lists();
void Object_Free_Event_Lists();
// Changes whenever the lists are rebuilt or freed, which every change of
// which object answers which event goes through: what was learnt from the
// lists (or from Object_FindEvent) stays true while this number stays.
uint64_t Object_EventListsGeneration();
// The object indices that answer (type, number), in increasing order.
const int32_t* Object_EventList(int32_t type, int32_t number, int32_t* count);
// The collision pairs (a, b), a <= b, as 2 * count indices.
const int32_t* Object_CollisionPairs(int32_t* count);
