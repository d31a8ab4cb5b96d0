// Room drawing and views: once per frame the views that follow an object
// move, the tiles are sorted, and each visible view (or the whole room) is
// drawn: room colour, background layers, then instances, tiles and particle
// systems merged by depth from the deepest, then foreground layers; then the
// Draw GUI events and the cursor sprite.
#include <algorithm>
#include <cmath>

#include "foundation/int_math.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"
#include "resources/background.h"
#include "resources/object.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "world/active_walk.h"
#include "world/event.h"
#include "world/frame_events.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/main_loop.h"
#include "world/main_window.h"
#include "world/room.h"
#include "world/room_draw.h"
#include "world/viewports.h"

namespace {

// Items deeper than this are drawn at it, still in front of the background
// layers (12000); foreground layers are drawn at -12000, and -13000 is left
// set after them.
constexpr float kMaxItemDepth = 11000;
constexpr float kBackgroundDepth = 12000;
constexpr float kForegroundDepth = -12000;
constexpr float kAfterForegroundDepth = -13000;
// A particle depth at or below this means no particle system is left.
constexpr double kNoParticles = -1e8;
constexpr int32_t kDrawEvent = 8;
constexpr int32_t kDrawNormal = 0;
constexpr int32_t kDrawGui = 64;
// Instance ids start here; a view's object below it is an object index.
constexpr int32_t kFirstInstanceId = 100000;
// The window opened for views is at least this large.
constexpr int kMinWindowSide = 8;
// Views turned by less than this are culled by their own rectangle.
constexpr float kUnturnedView = 0.001f;

struct Rect {
    int left, top, right, bottom;
};

float s_portScaleX = 1, s_portScaleY = 1;

// A view's edge: position plus size, held to the int range (view variables
// and saved games may hold any int).
int Sum(int64_t position, int64_t size) { return int_math::Saturate32(position + size); }

// Everything is drawn into the screen texture, the game's drawing area, which
// is blown up into the window at the end of the frame: "the whole window"
// of the views is this area.
void AreaSize(int* width, int* height) { Graphics::GetScreenSize(width, height); }

void SetItemDepth(double depth) { D3D_SetDepth(float(std::min(depth, double(kMaxItemDepth)))); }

// ---- Views ---------------------------------------------------------------------------

// The instance a view follows: an instance by id, or the first live instance
// of an object (its descendants included); null when there is none.
CInstance* Followed(int32_t object)
{
    if (object >= kFirstInstanceId) {
        CInstance* instance = InstanceTable_Find(object);
        return instance != nullptr && !instance->markedForDeletion ? instance : nullptr;
    }
    const CObject* data = Object_Data(object);
    if (data == nullptr) return nullptr;
    for (const ObjectInstanceList::Node* node = data->InstancesWithDescendants().Head(); node != nullptr;
         node = node->next) {
        if (!node->value->markedForDeletion) return node->value;
    }
    return nullptr;
}

// One axis of view following: keeps the position `border` pixels inside the
// view, or centres it when the borders leave no room; then keeps the view in
// the room and its speed limit.
int FollowAxis(int64_t position, int64_t border, int64_t size, int64_t view, int64_t roomSize, int64_t speed)
{
    // In 64 bits: every operand can be any int (view variables, a saved game).
    int64_t wanted = view;
    if (2 * border < size) {
        if (position - border < view) wanted = position - border;
        else if (position + border > view + size) wanted = position + border - size;
    } else {
        wanted = position - size / 2;
    }
    wanted = std::max<int64_t>(wanted, 0);
    wanted = std::min(wanted, roomSize - size);
    if (speed >= 0) wanted = std::clamp(wanted, view - speed, view + speed);
    return int_math::Saturate32(wanted);
}

void FollowViews(CRoom* room)
{
    for (RoomView& view : room->views) {
        if (!view.visible || view.object == -1) continue;
        const CInstance* instance = Followed(view.object);
        if (instance == nullptr) continue;
        const int ix = int_math::RoundToInt32(instance->GetX()), iy = int_math::RoundToInt32(instance->GetY());
        view.xview = FollowAxis(ix, view.hborder, view.wview, view.xview, room->width, view.hspeed);
        view.yview = FollowAxis(iy, view.vborder, view.hview, view.yview, room->height, view.vspeed);
    }
}

// Records every visible view's port for the mouse mapping, and the scale
// from the ports drawn to the screen to the window.
void RecordPorts(CRoom* room)
{
    GR_Views_Clear_All();
    Rect ports{0, 0, 0, 0};
    bool any = false;
    for (int i = 0; i < kRoomLayers; ++i) {
        const RoomView& v = room->views[i];
        if (!v.visible) continue;
        GR_Views_Record(i, float(v.xport), float(v.yport), float(v.wport), float(v.hport), float(v.xview),
                        float(v.yview), float(v.wview), float(v.hview), v.angle, v.surface);
        if (v.surface != -1) continue;
        const Rect port{v.xport, v.yport, Sum(v.xport, v.wport), Sum(v.yport, v.hport)};
        ports = any ? Rect{std::min(ports.left, port.left), std::min(ports.top, port.top),
                           std::max(ports.right, port.right), std::max(ports.bottom, port.bottom)}
                    : port;
        any = true;
    }
    s_portScaleX = s_portScaleY = 1;
    if (any && ports.right > ports.left && ports.bottom > ports.top) {
        int width = 0, height = 0;
        AreaSize(&width, &height);
        s_portScaleX = float(width) / float(int64_t(ports.right) - ports.left);
        s_portScaleY = float(height) / float(int64_t(ports.bottom) - ports.top);
    }
    GR_Views_Set_Port_Scale(s_portScaleX, s_portScaleY);
}

// ---- The content of one view ------------------------------------------------------

void DrawLayers(const CRoom* room, bool foreground, const Rect& rect)
{
    for (const RoomBackground& layer : room->backgrounds) {
        if (!layer.visible || layer.foreground != foreground) continue;
        const CBackground* background = Background_Data(layer.index);
        if (background == nullptr) continue;
        background->DrawTiled(layer.x, layer.y, layer.xscale, layer.yscale, layer.htiled, layer.vtiled,
                              float(rect.left), float(rect.top), float(int64_t(rect.right) - rect.left),
                              float(int64_t(rect.bottom) - rect.top), int(layer.blend), layer.alpha);
    }
}

void DrawInstance(CInstance* instance, ActiveWalk& walk)
{
    SetItemDepth(instance->GetDepth());
    if (FrameEvents_ObjectHas(instance->GetObjectIndex(), kFrameEventDraw)) {
        walk.BeforeEvent();
        Perform_Event_Instance(instance, instance, kDrawEvent, kDrawNormal);
        return;
    }
    const CSprite* sprite = Sprite_Data(instance->GetSpriteIndex());
    if (sprite == nullptr) return;
    const double index = std::trunc(double(instance->image_index));
    const int frame = std::fabs(index) < double(INT32_MAX) ? int(index) : 0;
    const float xs = instance->GetImageXScale(), ys = instance->GetImageYScale(), angle = instance->GetImageAngle();
    if (xs == 1 && ys == 1 && angle == 0 && instance->image_blend == 0xFFFFFF && instance->image_alpha == 1)
        sprite->DrawSimple(frame, instance->GetX(), instance->GetY());
    else
        sprite->Draw(frame, instance->GetX(), instance->GetY(), xs, ys, angle, int(instance->image_blend),
                     instance->image_alpha);
}

void DrawTile(const RoomTile& tile, const Rect& rect)
{
    const CBackground* background = Background_Data(tile.background);
    if (background == nullptr) return;
    const float right = tile.x + tile.width * tile.xscale, bottom = tile.y + tile.height * tile.yscale;
    const float l = std::min(tile.x, right), r = std::max(tile.x, right);
    const float t = std::min(tile.y, bottom), b = std::max(tile.y, bottom);
    if (r < rect.left || l > rect.right || b < rect.top || t > rect.bottom) return;
    SetItemDepth(tile.depth);
    background->DrawPart(float(tile.left), float(tile.top), float(tile.width), float(tile.height), tile.x, tile.y,
                         tile.xscale, tile.yscale, int(tile.blend), tile.alpha);
}

// The next instance to draw of a walk from the deepest.  Draw events may
// move instances within the active list or out of it, so the walk is an
// ActiveWalk, told before each event.
inline CInstance* NextDrawable(ActiveWalk& walk)
{
    for (;;) {
        CInstance* instance = walk.Next();
        if (instance == nullptr || (!instance->markedForDeletion && instance->visible)) return instance;
    }
}

int VisibleTileFrom(CRoom* room, int index)
{
    while (index < room->TileCount() && !room->Tile(index)->visible) ++index;
    return index;
}

// Instances from the tail (deepest first), tiles in their sorted order and
// particle systems by descending depth, merged.  At equal depths instances
// come first, then particle systems, then tiles.
void DrawByDepth(CRoom* room, const Rect& rect)
{
    ActiveWalk walk(room->Active(), ActiveWalk::kFromTail);
    CInstance* instance = NextDrawable(walk);
    int tile = VisibleTileFrom(room, 0);
    double particles = ParticleSystem_MaxDepth();
    for (;;) {
        const bool haveTile = tile < room->TileCount();
        const bool haveParticles = particles > kNoParticles;
        if (instance == nullptr && !haveTile && !haveParticles) break;
        const double tileDepth = haveTile ? room->Tile(tile)->depth : 0;
        if (haveParticles && (instance == nullptr || particles > instance->GetDepth()) &&
            (!haveTile || particles >= tileDepth)) {
            SetItemDepth(particles);
            ParticleSystem_DrawAtDepth(particles);
            particles = ParticleSystem_NextDepthBelow(particles);
        } else if (instance != nullptr && (!haveTile || !(tileDepth > instance->GetDepth()))) {
            DrawInstance(instance, walk);
            instance = NextDrawable(walk);
        } else {
            DrawTile(*room->Tile(tile), rect);
            tile = VisibleTileFrom(room, tile + 1);
        }
    }
    Graphics::Flush();
}

void Room_DrawView(CRoom* room, const Rect& rect)
{
    GR_Set_View_Cull_Rect(float(rect.left), float(rect.top), float(rect.right), float(rect.bottom));
    D3D_ClearDepth();
    if (room->showColour) GR_Draw_Clear_Alpha(int(room->colour), 1.0f);
    D3D_SetDepth(kBackgroundDepth);
    DrawLayers(room, false, rect);
    DrawByDepth(room, rect);
    D3D_SetDepth(kForegroundDepth);
    DrawLayers(room, true, rect);
    D3D_SetDepth(kAfterForegroundDepth);
}

// ---- Views into the window ----------------------------------------------------------

// Points drawing at a view's surface; false when it draws to the screen.
bool TargetSurface(const RoomView& view)
{
    if (view.surface == -1 || !GR_Surface_Exists(view.surface)) return false;
    Graphics::Flush();
    if (GR_Surface_Get_Target() != view.surface) {
        Graphics::PushRenderTarget();
        Graphics::SetRenderTargetTexture(0, GR_Texture_Get_Device(GR_Surface_Get_Texture(view.surface)));
    }
    return true;
}

Rect ViewRect(const RoomView& v)
{
    Rect rect{v.xview, v.yview, Sum(v.xview, v.wview), Sum(v.yview, v.hview)};
    if (!(std::fabs(v.angle) < kUnturnedView)) {
        // A turned view shows more than its rectangle: widen by half the other side.
        rect.left = Sum(rect.left, -(v.hview / 2)), rect.right = Sum(rect.right, v.hview / 2);
        rect.top = Sum(rect.top, -(v.wview / 2)), rect.bottom = Sum(rect.bottom, v.wview / 2);
    }
    return rect;
}

// The viewport over the whole drawing area, showing (0, 0, width, height).
void WholeArea(float width, float height)
{
    int areaWidth = 0, areaHeight = 0;
    AreaSize(&areaWidth, &areaHeight);
    GR_SetViewport(0, 0, areaWidth, areaHeight);
    GR_SetViewProjection(0, 0, width, height, 0);
}

void DrawViews(CRoom* room)
{
    GR_Draw_Clear_Alpha(int(GR_Window_Get_Color()), 1.0f);
    for (int i = 0; i < kRoomLayers; ++i) {
        const RoomView& view = room->views[i];
        if (!view.visible) continue;
        g_RunValues.viewCurrent = i;
        const bool surface = TargetSurface(view);
        const float sx = surface ? 1 : s_portScaleX, sy = surface ? 1 : s_portScaleY;
        GR_SetViewProjection(float(view.xview), float(view.yview), float(view.wview), float(view.hview), view.angle);
        GR_SetViewport(int_math::TruncToInt32(view.xport * sx), int_math::TruncToInt32(view.yport * sy),
                       int_math::TruncToInt32(view.wport * sx), int_math::TruncToInt32(view.hport * sy));
        Room_DrawView(room, ViewRect(view));
        if (surface) {
            Graphics::Flush();
            Graphics::PopRenderTarget();
        }
    }
    Graphics::Flush();
    int width = 0, height = 0;
    AreaSize(&width, &height);
    WholeArea(float(width), float(height));
}

void DrawGui(CRoom* room)
{
    const bool was3d = GR_Get_3D_Mode();
    D3D_SetMode(false);
    int width = 0, height = 0;
    GR_Get_GUI_Size(&width, &height);
    WholeArea(float(width), float(height));
    // GUI drawing is in GUI coordinates: the views' rectangles do not apply.
    GR_Set_View_Cull_Rect(0, 0, float(width), float(height));
    // Most games draw nothing in GUI coordinates: then no instance is visited.
    if (!FrameEvents_AnyHas(kFrameEventDrawGui)) {
        D3D_SetMode(was3d);
        return;
    }
    ActiveWalk walk(room->Active(), ActiveWalk::kFromTail);
    for (CInstance* instance = NextDrawable(walk); instance != nullptr; instance = NextDrawable(walk)) {
        if (!FrameEvents_ObjectHas(instance->GetObjectIndex(), kFrameEventDrawGui)) continue;
        walk.BeforeEvent();
        Perform_Event_Instance(instance, instance, kDrawEvent, kDrawGui);
    }
    D3D_SetMode(was3d);
}

void DrawCursor(CRoom* room)
{
    const CSprite* cursor = Sprite_Data(g_RunValues.cursorSprite);
    if (cursor == nullptr) return;
    int x = 0, y = 0;
    GR_Views_Window_To_Room(IO_DeviceMouseX(0), IO_DeviceMouseY(0), &x, &y);
    GR_Set_View_Cull_Rect(0, 0, float(room->width), float(room->height));
    cursor->Draw(0, float(x), float(y), 1, 1, 0, 0xFFFFFF, 1);
}

// The size the projection's half-pixel shift is measured against: the running
// room's size, or its first view's port when views show and that view is
// visible.  Zero (no room) leaves the graphics layer's default.
void CurrentPortSize(int* width, int* height)
{
    *width = *height = 0;
    const CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    const RoomView& first = room->views[0];
    const bool byView = room->viewsEnabled && first.visible;
    *width = byView ? first.wport : room->width;
    *height = byView ? first.hport : room->height;
}

// View following and the ports' record; without views the records are
// reset and nothing else happens.
void Room_UpdateViews(CRoom* room)
{
    if (!room->viewsEnabled) {
        GR_Views_Clear_All();
        return;
    }
    FollowViews(room);
    RecordPorts(room);
}

}  // namespace

void Room_SetWindowSize(CRoom* room)
{
    if (room == nullptr) return;
    int width = room->width, height = room->height;
    if (room->viewsEnabled) {
        width = height = kMinWindowSide;
        for (const RoomView& v : room->views) {
            if (!v.visible) continue;
            width = std::max(width, Sum(v.xport, v.wport));
            height = std::max(height, Sum(v.yport, v.hport));
        }
    }
    // The window is never larger than the screen (when the screen is known).
    if (Display_GetWidth() > 0) width = std::min(width, Display_GetWidth());
    if (Display_GetHeight() > 0) height = std::min(height, Display_GetHeight());
    if (width != GR_Get_Port_Width() || height != GR_Get_Port_Height()) GR_D3D_Resize(width, height);
}

void Room_Draw(CRoom* room)
{
    if (room == nullptr) return;
    Graphics::SetPortSizeSource(CurrentPortSize);
    Room_UpdateViews(room);
    room->SortTiles();
    if (room->viewsEnabled) {
        DrawViews(room);
    } else {
        g_RunValues.viewCurrent = 0;
        Graphics::Flush();
        WholeArea(float(room->width), float(room->height));
        Room_DrawView(room, {0, 0, room->width, room->height});
    }
    DrawGui(room);
    DrawCursor(room);
    g_RunValues.viewCurrent = 0;
}
