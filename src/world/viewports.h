#pragma once
// The table of the view ports drawn in the current frame, through which
// window positions of the mouse are mapped into the room and back.  The room
// drawer records a slot for every view it draws.
#include <cstdint>

constexpr int kViewportSlots = 32;

struct VIEWPORT_RECORD {
    bool inUse;
    float viewX, viewY, viewWidth, viewHeight;  // the room area the view shows
    float portX, portY, portWidth, portHeight;  // where it was drawn in the drawing area
    float angle;                                // degrees
    int32_t targetSurface;
};

void GR_Views_Record(int slot, float portX, float portY, float portWidth, float portHeight, float viewX,
                     float viewY, float viewWidth, float viewHeight, float angle, int32_t targetSurface);
void GR_Views_Clear(int slot);
void GR_Views_Clear_All();
int GR_Views_Count();
const VIEWPORT_RECORD* GR_Views_Slot(int slot);

// The room drawer's port scale factors (1 unless it scales the ports).
void GR_Views_Set_Port_Scale(float x, float y);

// Maps a window position through one slot; a slot not in use (or of no
// size) leaves the outputs unchanged and answers false.
bool GR_Views_Mouse(int slot, int windowX, int windowY, int* roomX, int* roomY);
// Maps through the views drawn this frame: the highest slot whose view
// holds the result wins; with no view the drawing area is scaled whole.
void GR_Views_Window_To_Room(int windowX, int windowY, int* roomX, int* roomY);
// The reverse mapping through one slot.
void GR_Views_Room_To_Window(int slot, float roomX, float roomY, int* windowX, int* windowY);

// Room position of a mouse device (0..4); 0 for any other device.
int GR_Views_Mouse_Get_X(int device);
int GR_Views_Mouse_Get_Y(int device);
// This step's window mouse position through one slot; for a slot that was
// not drawn this frame, the window position itself.
int GR_View_Mouse_Get_X(int slot);
int GR_View_Mouse_Get_Y(int slot);
