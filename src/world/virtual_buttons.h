#pragma once
// Virtual buttons: up to 128 rectangles on the screen, defined in the
// options ini file or by the virtual_key_* built-ins, that turn pointer
// presses inside them into key or mouse-button input.  They are folded into
// the step state after the live input (IO_FoldVirtualButtons) and drawn as
// white rectangles after the step while visible (IO_DrawVirtualButtons).
//
// Rectangles are in GUI coordinates (display_set_gui_size; the window's
// size while none is set).  The pointer is the mouse: while its left button
// is held, its position presses whatever button lies under it.
#include <cstdint>

class IniFile;

constexpr int32_t kVirtualButtonCount = 128;
constexpr uint16_t kVirtualButtonActive = 1;
constexpr uint16_t kVirtualButtonVisible = 2;

struct VirtualButton {
    uint16_t flags;   // kVirtualButtonActive, kVirtualButtonVisible; 0 = free
    uint16_t number;  // its own index
    int32_t left, top, right, bottom;  // right and bottom exclusive
    int32_t width, height;
    int32_t u, v;         // texture position from the ini file
    int32_t key;          // 0 = none
    int32_t mouseButton;  // used when there is no key; 0 = none
};

// A rectangle's far edge (start + size): the options file and scripts may
// give any int, and an edge past the int range stays at its end.
int32_t IO_VirtualButtonFarEdge(int32_t start, int32_t size);

// The first free record (flags 0), or null.
VirtualButton* IO_VirtualButtonAdd();
// The record of an index 0..127, or null.
VirtualButton* IO_VirtualButton(int32_t index);
// Frees record index (every index 0..127, the first included).
void IO_VirtualButtonDelete(int32_t index);
// Frees every record (the room ends).
void IO_VirtualButtonClearAll();

// Section "IO_VIRTUAL_BUTTONS" (NUM_BUTTONS, TEXTURE) and one section
// "IO_BUTTON_<i>" per button (X, Y, W, H, U, V, KEY, BUTTON) of the options
// ini file; each button takes the next free record, active and hidden.
void IO_LoadVirtualButtons(const IniFile* options);
// The texture name the ini file gave ("" when none).
const char* IO_VirtualButtonTexture();

// A pointer press at a window position, pending until the next fold
// (pointer 0..127).
void IO_SetPointer(int32_t pointer, int32_t x, int32_t y);
