// The surface table and drawing into surfaces.
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>

#include "foundation/memory_manager.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"
#include "platform/bitmap.h"

namespace {

// Degrees to radians as the drawers take them.
constexpr float kRadiansPerDegree = 0.017453292f;
// A read-back asks for at most this many pixels (a 1 GiB-per-call guard
// against sizes no surface has).
constexpr int64_t kMaxReadPixels = int64_t(1) << 26;

// One slot of the surface table, whose index is the surface id. inUse 0 marks a free slot that
// GR_Surface_Create may reuse.
struct SURFACE_RECORD {
    int32_t texture;   // texture id; -1 after freeing
    int32_t width;
    int32_t height;
    uint8_t inUse;
};

// Grown one slot at a time and never shrunk before GR_Surface_Shutdown, so ids stay valid indices.
SURFACE_RECORD* s_records = nullptr;
int s_count = 0;

// The target and what was shown when it was set.
struct TargetState {
    // -1 means the screen is the target. viewport and view hold the screen's state saved by
    // Set_Target and restored by Reset_Target.
    int surface = -1;
    bool drawing = false;
    int viewport[4] = {0, 0, 0, 0};
    float view[5] = {0, 0, 0, 0, 0};
};
TargetState s_target;

// A frame's open and close pop every render target; a surface target left
// set by a script is then gone, and drawing is on the screen again.
void SyncTarget()
{
    if (s_target.surface < 0) return;
    const SURFACE_RECORD* record = &s_records[s_target.surface];
    // The device is asked whether the surface's texture is still bound. If it is not, the target
    // is forgotten without popping anything.
    if (!Graphics::IsRenderTarget(GR_Texture_Get_Device(record->texture))) {
        s_target.surface = -1;
        s_target.drawing = false;
    }
}

SURFACE_RECORD* Live(int id)
{
    // Out-of-range or freed ids give null; each public entry point goes through this before
    // touching a record.
    if (id < 0 || id >= s_count || s_records[id].inUse == 0) return nullptr;
    return &s_records[id];
}

DeviceTexture* DeviceOf(const SURFACE_RECORD* record)
{
    return record != nullptr ? GR_Texture_Get_Device(record->texture) : nullptr;
}

// The part of a w x h rectangle at (x, y) inside the surface, in 64 bits so
// no script value can wrap; false when nothing is left.
bool ClipToSurface(const SURFACE_RECORD* record, int* x, int* y, int* width, int* height)
{
    // With x = -5 and width 20 on a 10-wide surface, left is 0 and right is min(15, 10), so the
    // result is x 0 and width 10.
    int64_t left = std::max<int64_t>(*x, 0), top = std::max<int64_t>(*y, 0);
    int64_t right = std::min<int64_t>(int64_t(*x) + *width, record->width);
    int64_t bottom = std::min<int64_t>(int64_t(*y) + *height, record->height);
    if (right <= left || bottom <= top) return false;
    *x = int(left);
    *y = int(top);
    *width = int(right - left);
    *height = int(bottom - top);
    return true;
}

}  // namespace

int GR_Surface_Create(int width, int height)
{
    if (width < 1 || height < 1) return -1;
    int id = 0;
    while (id < s_count && s_records[id].inUse != 0) ++id;
    if (id == s_count) {
        auto* grown = static_cast<SURFACE_RECORD*>(MEM_REALLOC(s_records, sizeof(SURFACE_RECORD) * size_t(s_count + 1)));
        if (grown == nullptr) return -1;
        s_records = grown;
        // The new slot is added as free, so if texture creation fails below it simply stays
        // reusable.
        s_records[s_count++] = SURFACE_RECORD{-1, 0, 0, 0};
    }
    const int texture = GR_Texture_Create(width, height, true);
    if (texture < 0) return -1;
    s_records[id] = SURFACE_RECORD{texture, width, height, 1};
    return id;
}

bool GR_Surface_Exists(int id) { return Live(id) != nullptr; }

int GR_Surface_Get_Width(int id)
{
    const SURFACE_RECORD* record = Live(id);
    return record != nullptr ? record->width : -1;
}

int GR_Surface_Get_Height(int id)
{
    const SURFACE_RECORD* record = Live(id);
    return record != nullptr ? record->height : -1;
}

int GR_Surface_Get_Texture(int id)
{
    const SURFACE_RECORD* record = Live(id);
    return record != nullptr ? record->texture : -1;
}

int GR_Surface_Get_Target()
{
    SyncTarget();
    return s_target.surface;
}

bool GR_Surface_Target_Size(int* width, int* height)
{
    // Get_Target syncs first, so a target lost at a frame boundary reports no size.
    const SURFACE_RECORD* record = Live(GR_Surface_Get_Target());
    if (record == nullptr) return false;
    *width = record->width;
    *height = record->height;
    return true;
}

bool GR_Surface_Set_Target(int id)
{
    if (!Graphics::DeviceExists()) return false;
    // Queued drawing goes to the old target before the switch.
    Graphics::Flush();
    SyncTarget();
    const SURFACE_RECORD* record = Live(id);
    if (record == nullptr) return false;
    // Setting the same surface again pushes nothing, so one Reset still returns to the screen.
    if (id == s_target.surface) return true;
    DeviceTexture* texture = DeviceOf(record);
    if (texture == nullptr) return false;
    // Switching from one surface to another restores the screen first. The saved viewport and view
    // are then the screen's, and only one surface push is on the stack.
    if (s_target.surface >= 0) GR_Surface_Reset_Target();
    // Saved before the push, while they still describe the screen.
    GR_GetViewport(&s_target.viewport[0], &s_target.viewport[1], &s_target.viewport[2], &s_target.viewport[3]);
    GR_GetViewProjection(&s_target.view[0], &s_target.view[1], &s_target.view[2], &s_target.view[3],
                         &s_target.view[4]);
    if (!Graphics::PushRenderTarget()) return false;
    // If the bind fails, the push is undone so the stack depth is unchanged.
    if (!Graphics::SetRenderTargetTexture(0, texture)) {
        Graphics::PopRenderTarget();
        return false;
    }
    // The target first: the projection's half pixel is measured on it.
    s_target.surface = id;
    s_target.drawing = true;
    // The view maps the surface pixel for pixel: a 256 x 128 surface gets the view (0, 0, 256,
    // 128).
    GR_SetViewProjection(0, 0, float(record->width), float(record->height), 0);
    GR_SetViewport(0, 0, record->width, record->height);
    return true;
}

bool GR_Surface_Reset_Target()
{
    if (!Graphics::DeviceExists()) return false;
    Graphics::Flush();
    // Only a surface's own push is popped: a target the room drawer set for
    // a view stays.
    SyncTarget();
    if (s_target.surface < 0) return false;
    // If the pop fails, the surface stays the target and nothing is restored.
    if (!Graphics::PopRenderTarget()) return false;
    s_target.surface = -1;
    s_target.drawing = false;
    GR_SetViewport(s_target.viewport[0], s_target.viewport[1], s_target.viewport[2], s_target.viewport[3]);
    GR_SetViewProjection(s_target.view[0], s_target.view[1], s_target.view[2], s_target.view[3], s_target.view[4]);
    return true;
}

void GR_Surface_Free(int id)
{
    SURFACE_RECORD* record = Live(id);
    if (record == nullptr) return;
    Graphics::Flush();
    // A surface that is the current target is popped first, so drawing does not continue into its
    // freed texture.
    if (GR_Surface_Get_Target() == id) GR_Surface_Reset_Target();
    GR_Texture_Free(record->texture);
    record->texture = -1;
    record->inUse = 0;
}

void GR_Surface_Free_All()
{
    // Freed slots are skipped by GR_Surface_Free itself, since Live rejects them.
    for (int id = 0; id < s_count; ++id) GR_Surface_Free(id);
}

void GR_Surface_Shutdown()
{
    GR_Surface_Free_All();
    MEM_FREE(s_records);
    s_records = nullptr;
    s_count = 0;
    // The target is reset too, so no state refers to the released table.
    s_target = TargetState{};
}

// The surfaces' textures are released with them, so no render target is
// left behind without an id that could free it.
void GR_Texture_Flush()
{
    Graphics::Flush();
    // The flush above sends queued drawing that may use these textures before they are freed.
    GR_Surface_Free_All();
}

// ---- Drawing -----------------------------------------------------------------------

void GR_Surface_Draw(int id, float x, float y)
{
    const SURFACE_RECORD* record = Live(id);
    if (record != nullptr) GR_Texture_Draw(record->texture, x, y);
}

void GR_Surface_Draw_Ext(int id, float x, float y, float xscale, float yscale, float angle, int colour, float alpha)
{
    const SURFACE_RECORD* record = Live(id);
    if (record == nullptr) return;
    // Degrees become radians: 90 gives about 1.5708.
    GR_Texture_Draw_Ext(record->texture, 0, 0, x, y, xscale, yscale, angle * kRadiansPerDegree, colour, alpha);
}

void GR_Surface_Draw_Stretched(int id, float x, float y, float width, float height, int colour, float alpha)
{
    const SURFACE_RECORD* record = Live(id);
    // The form !(width > 0) also rejects NaN. Scales come from the ratio: a 512-wide surface drawn
    // 256 wide gets 0.5.
    if (record == nullptr || !(width > 0) || !(height > 0) || record->width <= 0 || record->height <= 0) return;
    GR_Texture_Draw_Ext(record->texture, 0, 0, x, y, width / float(record->width), height / float(record->height), 0,
                        colour, alpha);
}

void GR_Surface_Draw_Part(int id, float left, float top, float width, float height, float x, float y, float xscale,
                          float yscale, int colour, float alpha)
{
    const SURFACE_RECORD* record = Live(id);
    if (record == nullptr) return;
    GR_Texture_Draw_Part(record->texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void GR_Surface_Draw_General(int id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, int colour1, int colour2, int colour3,
                             int colour4, float alpha)
{
    const SURFACE_RECORD* record = Live(id);
    if (record == nullptr) return;
    GR_Texture_Draw_General(record->texture, left, top, width, height, x, y, xscale, yscale,
                            angle * kRadiansPerDegree, colour1, colour2, colour3, colour4, alpha);
}

void GR_Surface_Draw_Tiled(int id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                           float regionLeft, float regionTop, float regionWidth, float regionHeight, int colour,
                           float alpha)
{
    const SURFACE_RECORD* record = Live(id);
    if (record == nullptr) return;
    GR_Texture_Draw_Tiled(record->texture, 0, 0, x, y, xscale, yscale, htiled, vtiled, regionLeft, regionTop,
                          regionWidth, regionHeight, colour, alpha);
}

// ---- Read-back and copies ------------------------------------------------------------

uint32_t* GR_Surface_Read_Pixels(int id, int x, int y, int width, int height)
{
    const SURFACE_RECORD* record = Live(id);
    DeviceTexture* texture = DeviceOf(record);
    if (texture == nullptr || width < 1 || height < 1) return nullptr;
    Graphics::Flush();
    // The answer is always w x h; what lies outside the surface stays 0.
    int cx = x, cy = y, cw = width, ch = height;
    // Nothing is read when the rectangle misses the surface entirely.
    if (!ClipToSurface(record, &cx, &cy, &cw, &ch)) return nullptr;
    // The limit applies to the requested size, since the answer is that large: 8192 x 8192 (2^26)
    // passes, and one pixel more fails.
    if (int64_t(width) * height > kMaxReadPixels) return nullptr;
    uint32_t* part = Graphics::ReadSurfacePixels(texture, cx, cy, cw, ch);
    if (part == nullptr) return nullptr;
    // A rectangle wholly inside the surface returns the device's block as it is.
    if (cx == x && cy == y && cw == width && ch == height) return part;
    auto* whole = static_cast<uint32_t*>(MEM_ALLOC(size_t(width) * height * 4));
    if (whole != nullptr) {
        for (int row = 0; row < ch; ++row) {
            // Each clipped row lands at its offset in the full answer: x = -2 clipped to cx = 0
            // starts at column 2.
            std::memcpy(whole + size_t(cy - y + row) * width + (cx - x), part + size_t(row) * cw, size_t(cw) * 4);
        }
    }
    // The partial block is freed either way; a failed allocation of the full block returns null.
    MEM_FREE(part);
    return whole;
}

IBitmap* GR_Surface_To_Bitmap(int id, int x, int y, int width, int height)
{
    // The answer always has the requested width and height, which the bitmap copy below depends
    // on.
    uint32_t* pixels = GR_Surface_Read_Pixels(id, x, y, width, height);
    if (pixels == nullptr) return nullptr;
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetPixelFormat(kPixelFormat32Bit);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    for (int row = 0; row < height; ++row) {
        uint8_t* line = nullptr;
        int32_t stride = 0;
        bitmap->ScanLine(row, &line, &stride);
        // Copied row by row because the bitmap's stride may differ from width * 4; rows without a
        // line pointer are skipped.
        if (line != nullptr) std::memcpy(line, pixels + size_t(row) * width, size_t(width) * 4);
    }
    bitmap->Nop();
    MEM_FREE(pixels);
    return bitmap;
}

void GR_Surface_Copy(int destination, int x, int y, int source, int xs, int ys, int width, int height)
{
    const SURFACE_RECORD* to = Live(destination);
    const SURFACE_RECORD* from = Live(source);
    DeviceTexture* target = DeviceOf(to);
    DeviceTexture* image = DeviceOf(from);
    if (target == nullptr || image == nullptr || width < 1 || height < 1) return;
    // The source rectangle inside the source, then its place inside the
    // destination; both cut in 64 bits.
    int64_t sx = xs, sy = ys, dx = x, dy = y, w = width, h = height;
    // A negative source origin moves the destination by the same amount: xs = -3 with x = 10 gives
    // sx 0, dx 13 and width reduced by 3.
    if (sx < 0) dx -= sx, w += sx, sx = 0;
    if (sy < 0) dy -= sy, h += sy, sy = 0;
    // Cut at the source's right and bottom edges before the destination is considered.
    w = std::min<int64_t>(w, from->width - sx);
    h = std::min<int64_t>(h, from->height - sy);
    // A negative destination origin then moves the source start forward by the same amount.
    if (dx < 0) sx -= dx, w += dx, dx = 0;
    if (dy < 0) sy -= dy, h += dy, dy = 0;
    w = std::min<int64_t>(w, to->width - dx);
    h = std::min<int64_t>(h, to->height - dy);
    // Nothing is copied when either clip leaves no area.
    if (w < 1 || h < 1) return;
    Graphics::CopySurface(target, int(dx), int(dy), image, int(sx), int(sy), int(w), int(h));
}
