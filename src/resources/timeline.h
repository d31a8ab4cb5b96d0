#pragma once
// CTimeLine: a list of moments, each a step number with an event that an
// instance performs when its timeline position passes it.  Times are unique
// and kept in increasing order, parallel to the events.
//
// TMLN chunk: an offset list of entries {name, moment count m, then m pairs
// (i32 time, offset of the moment's action list)}; the action list is read
// as an object event's is.
#include <cstdint>

#include "foundation/array.h"
#include "resources/game_file.h"

class CEvent;

class CTimeLine {
public:
    CTimeLine() = default;
    ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Destroys every event and frees both arrays.
    void Clear();
    // The TMLN entry at a file offset inside `chunk`; false (Wad_Fail has the
    // reason) when the entry runs past the chunk, its times do not rise, or
    // an action list is damaged.
    bool LoadFromChunk(const WadChunk& chunk, uint32_t entry, const char** name);

    int32_t GetCount() const { return m_times.length; }
    // Null / 0 outside 0 .. count - 1.
    CEvent* GetEvent(int32_t i) const { return m_events.Get(i); }
    int32_t GetTime(int32_t i) const { return i >= 0 && i < m_times.length ? m_times[i] : 0; }
    const int32_t* Times() const { return m_times.items; }
    // The moment whose time equals t, or -1.
    int32_t FindTime(int32_t t) const;
    // The first moment whose time is at least t; the count when none is.
    int32_t FindNext(double t) const;
    // The last moment whose time is at most t; -1 when none is.
    int32_t FindPrevious(double t) const;
    // Makes sure a moment at time t exists (a new one has an empty event);
    // its index.
    int32_t AddMoment(int32_t t);
    // Removes the moment at time t with its event; nothing when there is none.
    void DeleteMoment(int32_t t);
    // Compiles every moment's event as "Timeline.<name>.<time>"; false on the
    // first failure (already reported).
    bool Compile(int32_t index, const char* name);

private:
    cARRAY_CLASS<CEvent> m_events;
    cARRAY_STRUCTURE<int32_t> m_times;
};

// Destroys every timeline and trigger and empties the tables; plugs the
// timelines into the event layer, and them and the triggers' conditions into
// the game preparation (the Init step of pass 2).
void TimeLine_Init();
void TimeLine_Free();
// The TMLN reader.
bool TimeLine_Load(const WadChunk& chunk);
// Compiles every timeline in index order; false on the first failure.
bool TimeLine_Prepare();

int32_t TimeLine_Count();
bool TimeLine_Exists(int32_t index);
// The name, or "<undefined>".
const char* TimeLine_GetName(int32_t index);
// The first used index whose name is equal (byte comparison), else -1.
int32_t TimeLine_Find(const char* name);
CTimeLine* TimeLine_Data(int32_t index);
// Timelines are not made at run time: always -1.
int32_t TimeLine_Add();
// Destroys the timeline; its slot stays, empty, so later indices keep their
// meaning.  False for an index outside the table or unused.
bool TimeLine_Delete(int32_t index);
