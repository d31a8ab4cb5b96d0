/*
 * Copies the room order out of the game header into a memory-manager block. The count word sits at
 * a word position that depends on the header version, and the entries follow it directly. Each
 * load clears the previous order first. RoomOrder_Get bounds every read against the stored count.
 */
#include "resources/room_order.h"

#include "foundation/memory_manager.h"

namespace {

// Where the room-order count sits in the header, by header version.
constexpr uint32_t kOrderWordOld = 9;        // versions 7 and below
constexpr uint32_t kOrderWordCaption = 26;   // version 10, after its caption
constexpr uint32_t kOrderWordDefault = 25;   // versions 8, 9 and above 10
constexpr int kVersionLastOld = 7;
constexpr int kVersionWithCaption = 10;

int32_t* g_order = nullptr;  // memory-manager block of g_count entries
int g_count = 0;

// Version 7 gives word 9 (byte 36), version 10 gives word 26 (byte 104), and versions 8, 9 or 11
// give word 25 (byte 100).
uint32_t CountWord(int version) {
    if (version <= kVersionLastOld) return kOrderWordOld;
    return version == kVersionWithCaption ? kOrderWordCaption : kOrderWordDefault;
}

}  // namespace

bool Room_LoadOrder(const WadChunk& header, int version) {
    RoomOrder_Clear();
    uint32_t countAt = header.offset + 4 * CountWord(version);
    int32_t count = 0;
    if (!header.Contains(countAt, 4) || !Wad_ReadI32(countAt, &count))
        return Wad_Fail("the header (version %d) has no room-order count", version);
    // A zero or negative count leaves the order empty, which is not an error.
    if (count < 1) return true;
    // The size is computed in 64 bits, so a huge count cannot wrap around to a small size that
    // passes the check.
    if (!header.Contains(countAt + 4, 4ull * static_cast<uint32_t>(count)))
        return Wad_Fail("the room order of %d rooms does not fit in the header", count);
    g_order = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(count)));
    // Every read lies inside the range checked above, so the results are not tested.
    for (int32_t i = 0; i < count; ++i) Wad_ReadI32(countAt + 4 + 4 * static_cast<uint32_t>(i), &g_order[i]);
    g_count = count;
    return true;
}

int RoomOrder_Count() { return g_count; }

int32_t RoomOrder_Get(int index) { return index >= 0 && index < g_count ? g_order[index] : -1; }

void RoomOrder_Clear() {
    MEM_FREE(g_order);
    g_order = nullptr;
    g_count = 0;
}
