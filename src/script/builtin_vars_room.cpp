// The global built-in variables of the current room: its size, caption,
// speed and flags, its eight background layers and its eight views.
// Without a current room they read 0 and writes do nothing.
#include <type_traits>

#include "resources/background.h"
#include "script/builtin_vars_common.h"
#include "script/error_report.h"
#include "world/main_loop.h"
#include "world/room.h"

void BuiltinVars_RegisterRoom();

namespace {

using namespace builtin_vars;

// Layer and View index through Element with kLayerCount, so it must equal the length of the room's
// arrays.
static_assert(kLayerCount == kRoomLayers, "one array element per background layer and view");

// A field as the getters answer it: flags 1 or 0, colours unsigned.
template <typename T>
double Read(T field) {
    // A bool gives 1 or 0. A uint32 colour converts without a sign, so the largest colour reads
    // 4294967295 rather than -1.
    if constexpr (std::is_same_v<T, bool>) return field ? 1.0 : 0.0;
    return static_cast<double>(field);
}

// An assigned value by the field's type.
template <typename T>
T Convert(const ScriptValue* value) {
    // int32 and uint32 fields both round through Integer; for a uint32 field a negative result
    // wraps, so -1 stores 4294967295.
    if constexpr (std::is_same_v<T, bool>) return Boolean(value);
    if constexpr (std::is_same_v<T, float>) return Single(value);
    if constexpr (std::is_same_v<T, uint32_t>) return static_cast<uint32_t>(Integer(value));
    if constexpr (std::is_same_v<T, int32_t>) return Integer(value);
}

// Declared but never defined: decltype(FieldType(Field)) names the member's type without calling
// anything.
template <typename Record, typename T>
T FieldType(T Record::*);

// Element `index` of the room's records of a kind (layers or views).
RoomBackground& Layer(int32_t index) { return g_RunRoom->backgrounds[Element(index, kLayerCount)]; }
RoomView& View(int32_t index) { return g_RunRoom->views[Element(index, kLayerCount)]; }
CRoom& Room(int32_t) { return *g_RunRoom; }

template <auto Select, auto Field>
bool GetField(CInstance*, int32_t index, ScriptValue* out) {
    // Example: view_xview[9] selects views[0] through Element. With no current room the answer is
    // 0.
    return Answer(out, g_RunRoom != nullptr ? Read(Select(index).*Field) : 0.0);
}

template <auto Select, auto Field>
bool SetField(CInstance*, int32_t index, const ScriptValue* value) {
    // The assigned value is converted to the field's own type. With no room the write is dropped
    // but still reports success.
    if (g_RunRoom != nullptr) Select(index).*Field = Convert<decltype(FieldType(Field))>(value);
    return true;
}

template <auto Select, auto Field>
void AddField(const char* name) {
    Add(name, GetField<Select, Field>, SetField<Select, Field>, false);
}
template <auto Select, auto Field>
void AddReadOnlyField(const char* name) {
    Add(name, GetField<Select, Field>, nullptr, false);
}

// background_width and background_height: the layer's background's size, 0
// when the layer shows no existing background.
template <bool Width>
bool GetBackgroundSize(CInstance*, int32_t index, ScriptValue* out) {
    // The room is checked before Layer dereferences it; a layer whose index names no existing
    // background answers 0.
    if (g_RunRoom == nullptr || !Background_Exists(Layer(index).index)) return Answer(out, 0);
    const CBackground* background = Background_Data(Layer(index).index);
    return Answer(out, Width ? background->GetWidth() : background->GetHeight());
}

bool GetCaption(CInstance*, int32_t, ScriptValue* out) {
    return AnswerText(out, g_RunRoom != nullptr ? g_RunRoom->caption : nullptr);
}
bool SetCaption(CInstance*, int32_t, const ScriptValue* value) {
    // A non-string value passes a null text to the room's SetCaption.
    if (g_RunRoom != nullptr) g_RunRoom->SetCaption(Text(value));
    return true;
}

// A speed that rounds to 0 or below is refused.
bool SetSpeed(CInstance*, int32_t, const ScriptValue* value) {
    // 0.5 rounds to 0 and is refused, while 1.5 rounds to 2. The check comes before the room
    // check, so a bad speed shows the error even with no current room.
    int32_t speed = Integer(value);
    if (speed <= 0) {
        Error_Show_Action("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    if (g_RunRoom != nullptr) g_RunRoom->speed = speed;
    return true;
}

// view_current is read from the run values, not the room, so it answers even without a current
// room.
bool GetViewCurrent(CInstance*, int32_t, ScriptValue* out) { return Answer(out, g_RunValues.viewCurrent); }

}  // namespace

// This order sets the room's ids among the globals. room_speed pairs the plain GetField read with
// the checked SetSpeed write.
void BuiltinVars_RegisterRoom() {
    AddReadOnlyField<Room, &CRoom::width>("room_width");
    AddReadOnlyField<Room, &CRoom::height>("room_height");
    Add("room_caption", GetCaption, SetCaption, false);
    Add("room_speed", GetField<Room, &CRoom::speed>, SetSpeed, false);
    AddField<Room, &CRoom::persistent>("room_persistent");
    AddField<Room, &CRoom::colour>("background_color");
    AddField<Room, &CRoom::showColour>("background_showcolor");
    AddField<Layer, &RoomBackground::visible>("background_visible");
    AddField<Layer, &RoomBackground::foreground>("background_foreground");
    AddField<Layer, &RoomBackground::index>("background_index");
    AddField<Layer, &RoomBackground::x>("background_x");
    AddField<Layer, &RoomBackground::y>("background_y");
    Add("background_width", GetBackgroundSize<true>, nullptr, false);
    Add("background_height", GetBackgroundSize<false>, nullptr, false);
    AddField<Layer, &RoomBackground::htiled>("background_htiled");
    AddField<Layer, &RoomBackground::vtiled>("background_vtiled");
    AddField<Layer, &RoomBackground::xscale>("background_xscale");
    AddField<Layer, &RoomBackground::yscale>("background_yscale");
    AddField<Layer, &RoomBackground::hspeed>("background_hspeed");
    AddField<Layer, &RoomBackground::vspeed>("background_vspeed");
    AddField<Layer, &RoomBackground::blend>("background_blend");
    AddField<Layer, &RoomBackground::alpha>("background_alpha");
    AddField<Room, &CRoom::viewsEnabled>("view_enabled");
    Add("view_current", GetViewCurrent, nullptr, false);
    AddField<View, &RoomView::visible>("view_visible");
    AddField<View, &RoomView::xview>("view_xview");
    AddField<View, &RoomView::yview>("view_yview");
    AddField<View, &RoomView::wview>("view_wview");
    AddField<View, &RoomView::hview>("view_hview");
    AddField<View, &RoomView::xport>("view_xport");
    AddField<View, &RoomView::yport>("view_yport");
    AddField<View, &RoomView::wport>("view_wport");
    AddField<View, &RoomView::hport>("view_hport");
    AddField<View, &RoomView::angle>("view_angle");
    AddField<View, &RoomView::hborder>("view_hborder");
    AddField<View, &RoomView::vborder>("view_vborder");
    AddField<View, &RoomView::hspeed>("view_hspeed");
    AddField<View, &RoomView::vspeed>("view_vspeed");
    AddField<View, &RoomView::object>("view_object");
    AddField<View, &RoomView::surface>("view_surface_id");
}
