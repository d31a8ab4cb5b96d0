/*
 * Keeps the game's timelines in a global table read from the TMLN chunk, with one CTimeLine and
 * one owned name per slot; a slot is null when its list entry is empty or the timeline was
 * deleted. Each CTimeLine holds a sorted time array and a parallel event array: binary searches
 * locate moments by position, and AddMoment and DeleteMoment shift both arrays together to keep
 * that order. Deleted timelines and moments go to retire lists instead of being destroyed, because
 * their code may be running, and TimeLine_Free empties those lists along with the table.
 * TimeLine_Init connects MomentOf to the event layer and registers a preparation step that
 * compiles the timelines and then the triggers.
 */
#include "resources/timeline.h"

#include <cstdio>
#include <cstring>

#include "foundation/memory_manager.h"
#include "foundation/strings.h"
#include "resources/event_table.h"
#include "resources/object.h"
#include "resources/prepare.h"
#include "resources/trigger.h"
#include "script/event_context.h"
#include "world/event.h"

namespace {

// An entry header is two 32-bit words: the offset of the name, then the moment count.
constexpr uint32_t kEntryHeaderBytes = 8;
// Each moment is an i32 time followed by the u32 offset of its action list.
constexpr uint32_t kMomentBytes = 8;
// snprintf cuts longer unit names to fit this buffer.
constexpr size_t kUnitNameSize = 1024;

// Parallel arrays of `count` slots, where names[i] belongs to timelines[i].
struct TimeLineTable {
    int32_t count = 0;
    CTimeLine** timelines = nullptr;
    char** names = nullptr;
};
TimeLineTable g_timelines;

// Timelines deleted and moments cleared at run time: the code of a moment
// may be the code running now (a moment that deletes its own timeline), so
// they are destroyed with the table.
cARRAY_CLASS<CTimeLine> g_retiredTimelines;
cARRAY_CLASS<CEvent> g_retiredMoments;

// Appends the item, and the list holds it until TimeLine_Free shrinks the list.
template <class T>
void Retire(cARRAY_CLASS<T>* list, T* item) {
    list->setLength(list->length + 1);
    list->items[list->length - 1] = item;
}

// The event layer's look-up of a moment.
CEvent* MomentOf(int32_t timeline, int32_t moment, int32_t* time) {
    // An out-of-range or deleted index gives null and leaves *time unchanged.
    CTimeLine* data = TimeLine_Data(timeline);
    if (data == nullptr) return nullptr;
    *time = data->GetTime(moment);
    return data->GetEvent(moment);
}

// Trigger conditions compile with the timelines: after the scripts, which
// they may call, and before the objects.
bool PrepareTimelinesAndTriggers() { return TimeLine_Prepare() && Trigger_Prepare(); }

}  // namespace

CTimeLine::~CTimeLine() { Clear(); }

void CTimeLine::Clear() {
    m_events.Free();
    m_times.Free();
}

bool CTimeLine::LoadFromChunk(const WadChunk& chunk, uint32_t entry, const char** name) {
    Clear();
    // Checks that the 8-byte header lies inside the chunk before either word is read.
    if (!chunk.Contains(entry, kEntryHeaderBytes)) return Wad_Fail("a timeline entry runs past the TMLN chunk");
    *name = Wad_String(Wad_U32At(entry));
    if (*name == nullptr) return Wad_Fail("a timeline's name lies outside the file");
    uint32_t count = Wad_U32At(entry + 4);
    // The product is taken in 64 bits so that a huge count cannot wrap; 0x20000000 moments need 4
    // GiB, which no chunk contains.
    if (!chunk.Contains(entry + kEntryHeaderBytes, uint64_t(count) * kMomentBytes))
        return Wad_Fail("the moments of timeline %s run past the TMLN chunk", *name);
    // With no moments both arrays stay empty after Clear.
    if (count == 0) return true;
    m_times.setLength(static_cast<int32_t>(count));
    m_events.setLength(static_cast<int32_t>(count));
    for (uint32_t k = 0; k < count; ++k) {
        // Moment k sits right after the header; for example k = 2 is at entry + 8 + 16.
        uint32_t at = entry + kEntryHeaderBytes + k * kMomentBytes;
        int32_t time = Wad_I32At(at);
        // The step's look-ups search the times in order.
        if (k > 0 && time <= m_times[static_cast<int32_t>(k - 1)])
            return Wad_Fail("the moments of timeline %s are not in increasing order", *name);
        m_times[static_cast<int32_t>(k)] = time;
        CEvent* event = new CEvent();
        m_events[static_cast<int32_t>(k)] = event;
        // The event is stored before it loads, so if it fails it is still in m_events for Clear to
        // release.
        if (!event->CreateFromEntry(Wad_U32At(at + 4))) return false;
    }
    return true;
}

// FindNext gives the first time that is not below t, so that index matches only if its time equals
// t. With times {10,20,30}, 20 gives 1, and 25 gives FindNext 2, where 30 ≠ 25, so -1.
int32_t CTimeLine::FindTime(int32_t t) const {
    int32_t i = FindNext(t);
    return i < m_times.length && m_times[i] == t ? i : -1;
}

// A lower-bound search over the sorted times, taking a double so fractional positions work: with
// {10,20,30}, 15.5 gives 1, 10 gives 0 and 35 gives 3.
int32_t CTimeLine::FindNext(double t) const {
    int32_t low = 0, high = m_times.length;
    while (low < high) {
        int32_t middle = (low + high) / 2;
        if (m_times[middle] < t)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// An upper-bound search minus one: with {10,20,30}, 20 gives 1, 25 gives 1 and 5 gives -1.
int32_t CTimeLine::FindPrevious(double t) const {
    int32_t low = 0, high = m_times.length;
    while (low < high) {
        int32_t middle = (low + high) / 2;
        if (m_times[middle] <= t)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}

int32_t CTimeLine::AddMoment(int32_t t) {
    int32_t at = FindNext(t);
    // An existing time keeps its event and no second moment is created.
    if (at < m_times.length && m_times[at] == t) return at;
    int32_t count = m_times.length;
    // Both arrays grow by one first, and then the tail from `at` moves up one slot; memmove is
    // used because the ranges overlap. Adding 20 to {10,30} gives at = 1 and moves one element,
    // giving {10,20,30}.
    m_times.setLength(count + 1);
    m_events.setLength(count + 1);
    memmove(&m_times.items[at + 1], &m_times.items[at], sizeof(int32_t) * size_t(count - at));
    memmove(&m_events.items[at + 1], &m_events.items[at], sizeof(CEvent*) * size_t(count - at));
    m_times[at] = t;
    m_events[at] = new CEvent();
    return at;
}

void CTimeLine::DeleteMoment(int32_t t) {
    int32_t at = FindTime(t);
    if (at < 0) return;
    int32_t count = m_times.length;
    // The event is retired rather than deleted, because it may be the event whose code is running
    // now.
    Retire(&g_retiredMoments, m_events[at]);
    // Shifts the tail down one slot over the removed moment, in both arrays alike.
    memmove(&m_times.items[at], &m_times.items[at + 1], sizeof(int32_t) * size_t(count - at - 1));
    memmove(&m_events.items[at], &m_events.items[at + 1], sizeof(CEvent*) * size_t(count - at - 1));
    // The last slots now hold copies; they are dropped without releasing.
    m_events.items[count - 1] = nullptr;
    m_times.setLength(count - 1);
    m_events.setLength(count - 1);
}

bool CTimeLine::Compile(int32_t index, const char* name) {
    // The global event context is saved and then set to this timeline and each moment's time while
    // that moment compiles, and it is restored after the loop even if one failed.
    EventContext saved = g_eventContext;
    g_eventContext.type = kTimelineEventType;
    g_eventContext.object = index;
    g_eventContext.action = 0;
    bool ok = true;
    for (int32_t i = 0; i < m_times.length && ok; ++i) {
        g_eventContext.number = m_times[i];
        char unit[kUnitNameSize];
        // For example, name "walk" and time 30 give "Timeline.walk.30".
        snprintf(unit, sizeof unit, "Timeline.%s.%d", name, m_times[i]);
        ok = m_events[i] == nullptr || m_events[i]->CompileAs(unit);
    }
    g_eventContext = saved;
    return ok;
}

// ---- the table -------------------------------------------------------------------

void TimeLine_Free() {
    // Null slots from empty entries or deletions are handled by delete and by the name check.
    for (int32_t i = 0; i < g_timelines.count; ++i) {
        delete g_timelines.timelines[i];
        if (g_timelines.names[i] != nullptr) MEM_FREE(g_timelines.names[i]);
    }
    if (g_timelines.timelines != nullptr) MEM_FREE(g_timelines.timelines);
    if (g_timelines.names != nullptr) MEM_FREE(g_timelines.names);
    // Resets the count and pointers so a later Load or Free starts from an empty table.
    g_timelines = TimeLineTable();
    g_retiredTimelines.setLength(0);
    g_retiredMoments.setLength(0);
}

void TimeLine_Init() {
    // Clears any earlier game's timelines and triggers before the hooks are connected.
    TimeLine_Free();
    Trigger_FreeAll();
    Event_SetTimelineMomentSource(MomentOf);
    Prepare_SetStep(PREPARE_TIMELINES, PrepareTimelinesAndTriggers);
}

bool TimeLine_Load(const WadChunk& chunk) {
    WadList list;
    // The list is checked before anything is freed, so a bad chunk leaves the current table in
    // place.
    if (!Wad_CheckList(chunk, &list)) return false;
    TimeLine_Free();
    if (list.count == 0) return true;
    g_timelines.count = static_cast<int32_t>(list.count);
    g_timelines.timelines = static_cast<CTimeLine**>(MEM_ALLOC(sizeof(CTimeLine*) * list.count));
    g_timelines.names = static_cast<char**>(MEM_ALLOC(sizeof(char*) * list.count));
    for (uint32_t i = 0; i < list.count; ++i) {
        // An entry offset of 0 marks an empty slot.
        uint32_t entry = Wad_ListSlot(list, i);
        if (entry == 0) continue;
        // Stored in the table before loading, so a failed load leaves it for TimeLine_Free to
        // destroy.
        CTimeLine* timeline = new CTimeLine();
        g_timelines.timelines[i] = timeline;
        const char* name = nullptr;
        if (!timeline->LoadFromChunk(chunk, entry, &name)) return false;
        // The table keeps its own copy, released by TimeLine_Free or TimeLine_Delete.
        g_timelines.names[i] = String_Copy(name);
    }
    return true;
}

bool TimeLine_Prepare() {
    for (int32_t i = 0; i < g_timelines.count; ++i) {
        CTimeLine* timeline = g_timelines.timelines[i];
        // The slot index is passed so the compile context names the timeline by index.
        if (timeline != nullptr && !timeline->Compile(i, TimeLine_GetName(i))) return false;
    }
    return true;
}

int32_t TimeLine_Count() { return g_timelines.count; }

bool TimeLine_Exists(int32_t index) { return TimeLine_Data(index) != nullptr; }

CTimeLine* TimeLine_Data(int32_t index) {
    return index >= 0 && index < g_timelines.count ? g_timelines.timelines[index] : nullptr;
}

const char* TimeLine_GetName(int32_t index) {
    if (!TimeLine_Exists(index) || g_timelines.names[index] == nullptr) return kUndefinedName;
    return g_timelines.names[index];
}

int32_t TimeLine_Find(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < g_timelines.count; ++i)
        if (g_timelines.timelines[i] != nullptr && g_timelines.names[i] != nullptr &&
            strcmp(g_timelines.names[i], name) == 0)
            return i;
    return -1;
}

int32_t TimeLine_Add() { return -1; }

bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Exists(index)) return false;
    // The slot becomes null, so TimeLine_Exists is false for it from now on and TimeLine_GetName
    // gives kUndefinedName.
    Retire(&g_retiredTimelines, g_timelines.timelines[index]);
    g_timelines.timelines[index] = nullptr;
    if (g_timelines.names[index] != nullptr) MEM_FREE(g_timelines.names[index]);
    g_timelines.names[index] = nullptr;
    return true;
}
