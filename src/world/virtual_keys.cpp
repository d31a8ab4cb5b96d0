#include "world/virtual_keys.h"

#include <cstddef>
#include <vector>

namespace {

// More keys than any screen can show; the add answers null beyond it.
constexpr size_t kVirtualKeyLimit = 1024;

std::vector<VirtualKeyRecord> g_keys;

}  // namespace

VirtualKeyRecord* IO_Virtual_Key_Add() {
    for (size_t i = 0; i < g_keys.size(); ++i) {
        if ((g_keys[i].flags & kVirtualKeyInUse) == 0) {
            g_keys[i] = VirtualKeyRecord{};
            g_keys[i].index = static_cast<uint16_t>(i);
            return &g_keys[i];
        }
    }
    if (g_keys.size() >= kVirtualKeyLimit) return nullptr;
    g_keys.push_back(VirtualKeyRecord{});
    g_keys.back().index = static_cast<uint16_t>(g_keys.size() - 1);
    return &g_keys.back();
}

// Every index the table holds, the first one included.
void IO_Virtual_Key_Delete(int32_t index) {
    if (index < 0 || index >= IO_Virtual_Key_Count()) return;
    g_keys[static_cast<size_t>(index)].flags &= static_cast<uint16_t>(~kVirtualKeyInUse);
}

int32_t IO_Virtual_Key_Count() { return static_cast<int32_t>(g_keys.size()); }

VirtualKeyRecord* IO_Virtual_Key_Get(int32_t index) {
    if (index < 0 || index >= IO_Virtual_Key_Count()) return nullptr;
    return &g_keys[static_cast<size_t>(index)];
}

void IO_Virtual_Key_Clear() { g_keys.clear(); }
