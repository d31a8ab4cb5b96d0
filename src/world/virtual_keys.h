#pragma once
// The virtual keys: on-screen rectangles that a game defines with
// virtual_key_add and that act as a key of the keyboard when touched.  The
// input layer keeps the records; the built-ins hand out index + 1 as the
// handle.
#include <cstdint>

constexpr uint16_t kVirtualKeyInUse = 1;
constexpr uint16_t kVirtualKeyShown = 4;

struct VirtualKeyRecord {
    uint16_t flags;  // kVirtualKeyInUse, kVirtualKeyShown
    uint16_t index;  // its own place in the table
    int32_t left, top, right, bottom;
    int32_t width, height;
    int32_t spare[2];
    int32_t keyCode;
    int32_t spare2;
};

// A cleared record (a free one reused, else a new one), or null when the
// table is full.
VirtualKeyRecord* IO_Virtual_Key_Add();
// Clears the in-use flag of the record at `index`; an index the table does
// not hold is ignored.
void IO_Virtual_Key_Delete(int32_t index);
int32_t IO_Virtual_Key_Count();
// The record at `index`, or null.
VirtualKeyRecord* IO_Virtual_Key_Get(int32_t index);
// Shutdown and tests: no records.
void IO_Virtual_Key_Clear();
