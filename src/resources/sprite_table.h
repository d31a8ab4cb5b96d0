#pragma once
// The sprite table, and the resource-table pattern that sprites and
// backgrounds share: a count with parallel arrays of objects and owned
// names.  A slot whose object is null is unused (an empty game-file entry or
// a deleted resource).  Slots are never reused or compacted; run-time
// additions always append.
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/memory_manager.h"
#include "foundation/strings.h"
#include "resources/game_file.h"
#include "resources/sprite.h"

// The name of an invalid index.
constexpr const char kUndefinedResourceName[] = "<undefined>";

template <class T>
class ResourceTable {
public:
    int Count() const { return m_count; }
    // A slot of the table, used or not.
    bool InRange(int index) const { return index >= 0 && index < m_count; }
    bool Exists(int index) const { return InRange(index) && m_objects[index] != nullptr; }
    T* Data(int index) const { return Exists(index) ? m_objects[index] : nullptr; }
    const char* Name(int index) const { return Exists(index) ? m_names[index] : kUndefinedResourceName; }

    // The lowest used index whose name matches exactly, else -1.
    int Find(const char* name) const
    {
        if (name == nullptr) return -1;
        for (int i = 0; i < m_count; ++i)
            if (m_objects[i] != nullptr && strcmp(m_names[i], name) == 0) return i;
        return -1;
    }

    // Appends a slot holding `object` (may be null) named `name`; its index.
    int Append(T* object, const char* name)
    {
        m_objects = static_cast<T**>(MEM_REALLOC(m_objects, sizeof(T*) * size_t(m_count + 1)));
        m_names = static_cast<char**>(MEM_REALLOC(m_names, sizeof(char*) * size_t(m_count + 1)));
        m_objects[m_count] = object;
        m_names[m_count] = object != nullptr ? CopyText(name) : nullptr;
        return m_count++;
    }

    // Grows the table to `count` slots at once, the new ones unused (a table
    // read from a stream knows its size; appending slot by slot would copy
    // the arrays once a slot).
    void Grow(int count)
    {
        if (count <= m_count) return;
        m_objects = static_cast<T**>(MEM_REALLOC(m_objects, sizeof(T*) * size_t(count)));
        m_names = static_cast<char**>(MEM_REALLOC(m_names, sizeof(char*) * size_t(count)));
        for (int i = m_count; i < count; ++i) {
            m_objects[i] = nullptr;
            m_names[i] = nullptr;
        }
        m_count = count;
    }

    // Gives an unused slot `object` named `name`.
    void Place(int index, T* object, const char* name)
    {
        assert(InRange(index) && m_objects[index] == nullptr && m_names[index] == nullptr);
        m_objects[index] = object;
        m_names[index] = CopyText(name);
    }

    // Fills the table from a chunk that holds a list of entries whose first
    // word is the name's offset (0 = unused slot); each entry is read by
    // T::LoadFromChunk.  False on a damaged entry (Wad_Fail has the reason).
    bool LoadChunk(const WadChunk& chunk, const char* kind)
    {
        WadList list;
        if (!Wad_CheckList(chunk, &list)) return false;
        for (uint32_t i = 0; i < list.count; ++i) {
            const uint32_t entry = Wad_ListSlot(list, i);
            if (entry == 0) {
                Append(nullptr, nullptr);
                continue;
            }
            uint32_t nameOffset = 0;
            Wad_ReadU32(entry, &nameOffset);
            const char* name = Wad_String(nameOffset);
            if (name == nullptr) return Wad_Fail("%s %u has no name", kind, i);
            const int index = Append(new T(), name);
            if (!m_objects[index]->LoadFromChunk(chunk, entry)) return false;
        }
        return true;
    }

    // Appends a new empty object named prefix + its index.
    int AppendNew(const char* prefix)
    {
        char name[64];
        snprintf(name, sizeof name, "%s%d", prefix, m_count);
        return Append(new T(), name);
    }

    // Gives a slot an object (and name) when it has none.
    T* Ensure(int index, const char* prefix)
    {
        if (m_objects[index] == nullptr) {
            char name[64];
            snprintf(name, sizeof name, "%s%d", prefix, index);
            m_objects[index] = new T();
            if (m_names[index] == nullptr) m_names[index] = CopyText(name);
        }
        return m_objects[index];
    }

    // Destroys the object and its name; the slot stays, unused.
    void Clear(int index)
    {
        delete m_objects[index];
        MEM_FREE(m_names[index]);
        m_objects[index] = nullptr;
        m_names[index] = nullptr;
    }

    // Destroys the resource in a used slot; false when the index names none.
    bool Delete(int index)
    {
        if (!Exists(index)) return false;
        Clear(index);
        return true;
    }

    // A new slot holding a copy (T::Assign) of a used one; its index, or -1.
    int Duplicate(int index, const char* prefix)
    {
        if (!Exists(index)) return -1;
        const int copy = AppendNew(prefix);
        m_objects[copy]->Assign(m_objects[index]);
        return copy;
    }

    // Makes the destination slot (given an object when it has none) a copy
    // of a used source slot; false when either index is out of range.
    bool AssignTo(int destination, int source, const char* prefix)
    {
        if (!Exists(source) || !InRange(destination)) return false;
        Ensure(destination, prefix)->Assign(m_objects[source]);
        return true;
    }

    // Calls `visit(object)` for the object of each used slot, in index order.
    template <class Visit>
    void ForEachUsed(Visit visit) const
    {
        for (int i = 0; i < m_count; ++i)
            if (m_objects[i] != nullptr) visit(m_objects[i]);
    }

    // Drops the last slot again (a failed add).
    void DropLast()
    {
        Clear(m_count - 1);
        --m_count;
    }

    void DeleteAll()
    {
        for (int i = 0; i < m_count; ++i) Clear(i);
        MEM_FREE(m_objects);
        MEM_FREE(m_names);
        m_objects = nullptr;
        m_names = nullptr;
        m_count = 0;
    }

private:
    // A missing name is kept as the empty text.
    static char* CopyText(const char* text) { return String_Copy(text != nullptr ? text : ""); }

    int m_count = 0;
    T** m_objects = nullptr;
    char** m_names = nullptr;
};

// ---- The sprite table ----------------------------------------------------------

// SPRT: a checked list of entries (0 = unused slot); false on a damaged entry.
bool Sprite_Load(const WadChunk& chunk);
void Sprite_InitTextures();
void Sprite_FreeTextures();
int Sprite_Number();
bool Sprite_Exists(int index);
CSprite* Sprite_Data(int index);
const char* Sprite_GetName(int index);
int Sprite_Find(const char* name);

// A file name (save folder first, then program folder) or an "http://" or
// "https://" URL; the new index, or -1 with no slot left behind.
int Sprite_Add(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorig,
               int yorig);
int Sprite_AddFromPixels(const uint32_t* pixels, int width, int height, int frames, bool precise, bool smooth,
                         int xorig, int yorig);
bool Sprite_Replace(int index, const char* name, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xorig, int yorig);
int Sprite_AddAlpha(const char* name, int frames, bool precise, bool preload, int xorig, int yorig);
bool Sprite_ReplaceAlpha(int index, const char* name, int frames, bool precise, bool preload, int xorig, int yorig);
bool Sprite_Delete(int index);
int Sprite_Duplicate(int index);
bool Sprite_Assign(int destination, int source);
// Appends an empty sprite for the screen and surface built-ins to fill.
int Sprite_CreateFromSurface();
void Sprite_DeleteAll();
void Sprite_Free();
// Replaces the table with the one in the older stream form: i32 version (400
// or 800), i32 count, then per slot {boolean exists; when it does, the name
// (string) and the sprite's stream form}, in line under 400 and inside a
// compressed block of its own under 800.  False for an unknown version, a
// count beyond the stream's bytes, a damaged block or a sprite that does not
// read; the table is then left empty.
bool Sprite_LoadFromStream(CStream* stream);

// ---- Sprites from a URL -------------------------------------------------------------

// What a pending URL sprite will be built with; owned by its request.
struct SpriteUrlLoad {
    int32_t index;
    int32_t frames;
    int32_t xorig, yorig;
    uint32_t flags;  // bit 0 precise, bit 1 transparent, bit 2 smooth, bit 3 preload
};
constexpr uint32_t kSpriteUrlPrecise = 1, kSpriteUrlTransparent = 2, kSpriteUrlSmooth = 4, kSpriteUrlPreload = 8;
// The asynchronous Other event a URL sprite raises.
constexpr int kSpriteUrlEvent = 60;

// Starts the HTTP GET of a URL sprite; the HTTP layer installs it.  It takes
// the record (and frees it through Sprite_OnUrlFree when done); false when no
// request could be started.  While none is installed a URL sprite stays empty.
using SpriteUrlRequester = bool (*)(const char* url, SpriteUrlLoad* record);
void Sprite_SetUrlRequester(SpriteUrlRequester requester);

// Completion: builds the ds_map {"filename", "id", "status"} (its id in
// *map) and decodes the response into the slot.  The status is 0 only when
// the response decoded into the sprite; an empty or undecodable response
// gives -1 and leaves the sprite empty.  Returns the event number (60).
int Sprite_OnUrlLoaded(const char* url, const SpriteUrlLoad* record, const void* data, int size, int32_t* map);
void Sprite_OnUrlFree(SpriteUrlLoad* record);
