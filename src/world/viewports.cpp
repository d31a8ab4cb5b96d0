/*
 * Keeps a fixed table of the views drawn this frame and uses it to map mouse positions between the
 * window and the room. The room drawer fills slots through GR_Views_Record and may set a port
 * scale. GR_Views_Mouse maps through one slot: window pixels are scaled to the drawing area, the
 * port origin is taken off, the result is stretched to view units and the view's rotation is
 * undone. GR_Views_Window_To_Room chooses among the slots, and GR_Views_Room_To_Window runs the
 * mapping the other way for one slot.
 */
#include "world/viewports.h"

#include <cmath>

#include "foundation/int_math.h"
#include "graphics/graphics.h"
#include "world/input_state.h"
#include "world/main_window.h"

namespace {

// Below this many degrees a view counts as unrotated.
constexpr float kAngleEpsilon = 0.01f;
constexpr double kPi = 3.14159265358979323846;

// Slot state shared by every function here; g_count is the number of slots with inUse set, kept by
// Record and the clears so that no slot is counted twice.
VIEWPORT_RECORD g_slots[kViewportSlots];
int g_count = 0;
// The port scale divides the area scale in GR_Views_Mouse, so both factors must be non-zero for a
// mapping.
float g_portScaleX = 1.0f;
float g_portScaleY = 1.0f;

bool ValidSlot(int slot) { return slot >= 0 && slot < kViewportSlots; }

// Halves go to the even neighbour (the default rounding mode); values a view
// at the ends of the range (or with a NaN angle) gives become the x86
// conversion's "integer indefinite" instead of undefined behaviour.
int RoundEven(double value) { return int_math::RoundToInt32(value); }

// The window-to-drawing-area scale of one axis: the port size over the
// client size less the letterbox bars; 0 when the window has no area.
double AreaScale(int portSize, int clientSize, int offset) {
    // A port 640 wide in a client 1360 wide with 40-pixel bars gives 640 / 1280 = 0.5.
    int visible = clientSize - 2 * offset;
    return visible > 0 ? static_cast<double>(portSize) / visible : 0.0;
}

}  // namespace

void GR_Views_Record(int slot, float portX, float portY, float portWidth, float portHeight, float viewX,
                     float viewY, float viewWidth, float viewHeight, float angle, int32_t targetSurface) {
    if (!ValidSlot(slot)) return;
    // Re-recording a slot already in use overwrites it without counting it again.
    if (!g_slots[slot].inUse) ++g_count;
    g_slots[slot] = {true, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, angle,
                     targetSurface};
}

void GR_Views_Clear(int slot) {
    if (!ValidSlot(slot) || !g_slots[slot].inUse) return;
    g_slots[slot].inUse = false;
    --g_count;
}

void GR_Views_Clear_All() {
    // Only the flags are reset; old geometry stays in the slots but is ignored while inUse is
    // false.
    for (int slot = 0; slot < kViewportSlots; ++slot) g_slots[slot].inUse = false;
    g_count = 0;
}

int GR_Views_Count() { return g_count; }
const VIEWPORT_RECORD* GR_Views_Slot(int slot) { return ValidSlot(slot) ? &g_slots[slot] : nullptr; }

void GR_Views_Set_Port_Scale(float x, float y) {
    g_portScaleX = x;
    g_portScaleY = y;
}

bool GR_Views_Mouse(int slot, int windowX, int windowY, int* roomX, int* roomY) {
    if (!ValidSlot(slot)) return false;
    const VIEWPORT_RECORD& v = g_slots[slot];
    // Zero port sizes or port scales would divide by zero below, so they answer false and leave
    // the outputs untouched.
    if (!v.inUse || v.portWidth == 0 || v.portHeight == 0 || g_portScaleX == 0 || g_portScaleY == 0) return false;
    int ox = 0, oy = 0;
    Graphics::GetLetterboxOffsets(&ox, &oy);
    double scaleX = AreaScale(GR_Get_Port_Width(), GR_Window_Get_Width(), ox) / g_portScaleX;
    double scaleY = AreaScale(GR_Get_Port_Height(), GR_Window_Get_Height(), oy) / g_portScaleY;
    // Window pixels become drawing-area pixels and then lose the port origin, truncating at each
    // step.
    int px = int_math::SubWrap32(int_math::TruncToInt32(scaleX * windowX), int_math::TruncToInt32(v.portX));
    int py = int_math::SubWrap32(int_math::TruncToInt32(scaleY * windowY), int_math::TruncToInt32(v.portY));
    // A 320x240 port at the origin showing a 640x480 view at (100, 50) maps window (160, 120),
    // with scale 1 and no bars, to (320, 240) inside the view and so to room (420, 290).
    double vx = static_cast<double>(px) * v.viewWidth / v.portWidth;
    double vy = static_cast<double>(py) * v.viewHeight / v.portHeight;
    if (std::fabs(v.angle) < kAngleEpsilon) {
        *roomX = RoundEven(v.viewX + vx);
        *roomY = RoundEven(v.viewY + vy);
        return true;
    }
    // A rotated view is undone by turning the view-relative point by minus the angle about the
    // view's centre, then adding the view origin back.
    double a = -v.angle * kPi / 180.0;
    double dx = vx - v.viewWidth / 2.0;
    double dy = vy - v.viewHeight / 2.0;
    *roomX = RoundEven(std::cos(a) * dx + std::sin(a) * dy + v.viewX + v.viewWidth / 2.0);
    *roomY = RoundEven(-std::sin(a) * dx + std::cos(a) * dy + v.viewY + v.viewHeight / 2.0);
    return true;
}

void GR_Views_Window_To_Room(int windowX, int windowY, int* roomX, int* roomY) {
    int ox = 0, oy = 0;
    Graphics::GetLetterboxOffsets(&ox, &oy);
    // The letterbox offsets are removed once here; GR_Views_Mouse then receives positions relative
    // to the drawing area.
    windowX -= ox;
    windowY -= oy;
    // With no view drawn, the drawing area maps straight to the room by the area scale alone.
    if (g_count == 0) {
        *roomX = int_math::TruncToInt32(AreaScale(GR_Get_Port_Width(), GR_Window_Get_Width(), ox) * windowX);
        *roomY = int_math::TruncToInt32(AreaScale(GR_Get_Port_Height(), GR_Window_Get_Height(), oy) * windowY);
        return;
    }
    // Slots are tried from the highest down and the first whose result lies inside its own view
    // wins; when none does, the outputs keep the result of the last slot that mapped (the lowest
    // usable one), or stay unchanged if none mapped.
    for (int slot = kViewportSlots - 1; slot >= 0; --slot) {
        if (!GR_Views_Mouse(slot, windowX, windowY, roomX, roomY)) continue;
        const VIEWPORT_RECORD& v = g_slots[slot];
        bool insideX = v.viewX <= *roomX && *roomX < v.viewX + v.viewWidth;
        bool insideY = v.viewY <= *roomY && *roomY < v.viewY + v.viewHeight;
        if (insideX && insideY) return;
    }
}

void GR_Views_Room_To_Window(int slot, float roomX, float roomY, int* windowX, int* windowY) {
    *windowX = RoundEven(roomX);
    *windowY = RoundEven(roomY);
    if (!ValidSlot(slot)) return;
    const VIEWPORT_RECORD& v = g_slots[slot];
    if (!v.inUse || v.viewWidth == 0 || v.viewHeight == 0) return;
    // Offsets from the view origin are scaled to port pixels; no port scale or letterbox offset
    // enters this direction.
    double dx = (roomX - v.viewX) * v.portWidth / v.viewWidth;
    double dy = (roomY - v.viewY) * v.portHeight / v.viewHeight;
    if (std::fabs(v.angle) < kAngleEpsilon) {
        *windowX = RoundEven(v.portX + dx);
        *windowY = RoundEven(v.portY + dy);
        return;
    }
    // The inverse of the rotation in GR_Views_Mouse, about the port's centre.
    double a = v.angle * kPi / 180.0;
    double cx = dx - v.portWidth / 2.0;
    double cy = dy - v.portHeight / 2.0;
    *windowX = RoundEven(std::cos(a) * cx + std::sin(a) * cy + v.portX + v.portWidth / 2.0);
    *windowY = RoundEven(-std::sin(a) * cx + std::cos(a) * cy + v.portY + v.portHeight / 2.0);
}

int GR_Views_Mouse_Get_X(int device) {
    // Devices outside 0..kInputMouseDevices-1 read as 0.
    if (device < 0 || device >= kInputMouseDevices) return 0;
    int x = 0, y = 0;
    GR_Views_Window_To_Room(IO_DeviceMouseX(device), IO_DeviceMouseY(device), &x, &y);
    return x;
}

int GR_Views_Mouse_Get_Y(int device) {
    if (device < 0 || device >= kInputMouseDevices) return 0;
    int x = 0, y = 0;
    GR_Views_Window_To_Room(IO_DeviceMouseX(device), IO_DeviceMouseY(device), &x, &y);
    return y;
}

int GR_View_Mouse_Get_X(int slot) {
    int x = IO_DeviceMouseX(0), y = IO_DeviceMouseY(0);
    // x and y are both input and output, so a slot that cannot map leaves device 0's window
    // position as the answer.
    GR_Views_Mouse(slot, x, y, &x, &y);
    return x;
}

int GR_View_Mouse_Get_Y(int slot) {
    int x = IO_DeviceMouseX(0), y = IO_DeviceMouseY(0);
    GR_Views_Mouse(slot, x, y, &x, &y);
    return y;
}
