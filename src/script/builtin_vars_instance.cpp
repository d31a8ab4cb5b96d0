// The per-instance built-in variables: the fields of the instance that the
// code runs for.  Setters whose field has dependants go through the
// instance's own setter, which keeps them consistent (x moves the bounding
// box, hspeed moves speed and direction).
#include <cmath>
#include <utility>

#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "script/builtin_vars.h"
#include "script/builtin_vars_common.h"
#include "world/command.h"
#include "world/instance.h"

// -1 means no asynchronous event's map is being dispatched; the other two read 0 until their
// modules publish values.
int32_t g_AsyncLoad = -1;
double g_DeltaTime = 0;
int32_t g_DisplayAALevels = 0;

namespace {

using namespace builtin_vars;

// Equal to the number of entries in kPhysicsRows, matching the header's numbering from 0 to 22.
constexpr int32_t kPhysicsVariableCount = 23;

// Used whenever a getter has no instance: the result is set to 0, but the read reports failure.
bool NoInstance(ScriptValue* out) {
    ScriptValue_SetReal(out, 0);
    return false;
}

// Integer fields of an instance take the real narrowed to a float first.
int32_t InstanceInteger(const ScriptValue* value) { return int_math::RoundToInt32(Single(value)); }
// solid, visible and persistent: any value that does not round to 0 sets them.
bool InstanceFlag(const ScriptValue* value) { return InstanceInteger(value) != 0; }

// image_single: a negative value animates, any other shows that frame still.
void SetImageSingle(CInstance* self, float value) {
    // A negative value only restarts animation at speed 1 and leaves image_index as it is; 0 or
    // more freezes on that frame. The getter answers -1 whenever image_speed is not 0, so setting
    // 3 reads back 3, while any nonzero image_speed reads -1.
    if (value < 0) {
        self->image_speed = 1;
        return;
    }
    self->image_index = value;
    self->image_speed = 0;
}

// A measure of self's sprite (width, height or an origin coordinate) times
// one of its scales; 0 when sprite_index names no sprite.
double ScaledSprite(const CInstance* self, int (CSprite::*measure)() const, float (CInstance::*scale)() const) {
    // The sprite's existence is checked before its data is fetched. The sign follows the scale: a
    // width of 32 with image_xscale -2 gives -64.
    if (!Sprite_Exists(self->GetSpriteIndex())) return 0.0;
    const CSprite* sprite = Sprite_Data(self->GetSpriteIndex());
    return sprite != nullptr ? (sprite->*measure)() * static_cast<double>((self->*scale)()) : 0.0;
}

struct Row {
    const char* name;
    BuiltInGetter get;
    BuiltInSetter set;  // null: read-only
};

// A getter answering `expr` about `self`, and a setter running `statement`
// with `value`; `index` is the array index.
#define GET(expr)                                                                   \
    [](CInstance* self, int32_t index, ScriptValue* out) -> bool {                  \
        (void)index;                                                                \
        return self != nullptr ? Answer(out, static_cast<double>(expr)) : NoInstance(out); \
    }
// With no instance a write changes nothing and reports failure.
#define SET(statement)                                                          \
    [](CInstance* self, int32_t index, const ScriptValue* value) -> bool {      \
        (void)index;                                                            \
        if (self == nullptr) return false;                                      \
        statement;                                                              \
        return true;                                                            \
    }

// These rows are registered first, so x has id 0 and ids follow this order. Integer fields go
// through InstanceInteger: 2.5000000001 narrows to the float 2.5 and rounds to 2, where Integer
// would give 3. The x and y setters pass the other coordinate unchanged to SetPosition.
const Row kRows[] = {
    {"x", GET(self->GetX()), SET(self->SetPosition(Single(value), self->GetY()))},
    {"y", GET(self->GetY()), SET(self->SetPosition(self->GetX(), Single(value)))},
    {"xprevious", GET(self->xprevious), SET(self->xprevious = Single(value))},
    {"yprevious", GET(self->yprevious), SET(self->yprevious = Single(value))},
    {"xstart", GET(self->xstart), SET(self->xstart = Single(value))},
    {"ystart", GET(self->ystart), SET(self->ystart = Single(value))},
    {"hspeed", GET(self->GetHSpeed()), SET(self->SetHSpeed(Single(value)))},
    {"vspeed", GET(self->GetVSpeed()), SET(self->SetVSpeed(Single(value)))},
    {"direction", GET(self->GetDirection()), SET(self->SetDirection(Single(value)))},
    {"speed", GET(self->GetSpeed()), SET(self->SetSpeed(Single(value)))},
    {"friction", GET(self->friction), SET(self->friction = Single(value))},
    {"gravity", GET(self->gravity), SET(self->gravity = Single(value))},
    {"gravity_direction", GET(self->gravity_direction), SET(self->gravity_direction = Single(value))},
    {"object_index", GET(self->GetObjectIndex()), nullptr},
    {"id", GET(self->GetId()), nullptr},
    {"alarm", GET(self->GetAlarm(Element(index, kAlarmCount))),
     SET(self->SetAlarm(Element(index, kAlarmCount), InstanceInteger(value)))},
    {"solid", GET(self->solid ? 1 : 0), SET(self->solid = InstanceFlag(value))},
    {"visible", GET(self->visible ? 1 : 0), SET(self->visible = InstanceFlag(value))},
    {"persistent", GET(self->persistent ? 1 : 0), SET(self->persistent = InstanceFlag(value))},
    {"depth", GET(self->GetDepth()), SET(Command_SetDepth(self, Single(value)))},
    {"bbox_left", GET(self->GetBBoxLeft()), nullptr},
    {"bbox_right", GET(self->GetBBoxRight()), nullptr},
    {"bbox_top", GET(self->GetBBoxTop()), nullptr},
    {"bbox_bottom", GET(self->GetBBoxBottom()), nullptr},
    {"sprite_index", GET(self->GetSpriteIndex()), SET(self->SetSpriteIndex(InstanceInteger(value)))},
    {"image_index", GET(self->image_index), SET(self->image_index = Single(value))},
    {"image_single", GET(self->image_speed != 0 ? -1.0 : self->image_index), SET(SetImageSingle(self, Single(value)))},
    {"image_number", GET(self->GetImageNumber()), nullptr},
    {"sprite_width", GET(ScaledSprite(self, &CSprite::GetWidth, &CInstance::GetImageXScale)), nullptr},
    {"sprite_height", GET(ScaledSprite(self, &CSprite::GetHeight, &CInstance::GetImageYScale)), nullptr},
    {"sprite_xoffset", GET(ScaledSprite(self, &CSprite::GetXOrigin, &CInstance::GetImageXScale)), nullptr},
    {"sprite_yoffset", GET(ScaledSprite(self, &CSprite::GetYOrigin, &CInstance::GetImageYScale)), nullptr},
    {"image_xscale", GET(self->GetImageXScale()), SET(self->SetImageXScale(Single(value)))},
    {"image_yscale", GET(self->GetImageYScale()), SET(self->SetImageYScale(Single(value)))},
    {"image_angle", GET(self->GetImageAngle()), SET(self->SetImageAngle(Single(value)))},
    {"image_alpha", GET(self->image_alpha), SET(self->image_alpha = Single(value))},
    {"image_blend", GET(self->image_blend), SET(self->image_blend = static_cast<uint32_t>(InstanceInteger(value)))},
    {"image_speed", GET(self->image_speed), SET(self->image_speed = Single(value))},
    {"mask_index", GET(self->GetMaskIndex()), SET(self->SetMaskIndex(InstanceInteger(value)))},
    {"path_index", GET(self->path_index), nullptr},
    {"path_position", GET(self->GetPathPosition()), SET(self->SetPathPosition(Single(value)))},
    {"path_positionprevious", GET(self->GetPathPositionPrevious()),
     SET(self->SetPathPositionPrevious(Single(value)))},
    {"path_speed", GET(self->path_speed), SET(self->path_speed = Single(value))},
    {"path_scale", GET(self->path_scale), SET(self->path_scale = Single(value))},
    {"path_orientation", GET(self->path_orientation), SET(self->path_orientation = Single(value))},
    {"path_endaction", GET(self->path_endaction), SET(self->path_endaction = InstanceInteger(value))},
    {"timeline_index", GET(self->timeline_index), SET(self->timeline_index = InstanceInteger(value))},
    {"timeline_position", GET(self->timeline_position), SET(self->timeline_position = Single(value))},
    {"timeline_speed", GET(self->timeline_speed), SET(self->timeline_speed = Single(value))},
    {"timeline_running", GET(self->timeline_running ? 1 : 0), SET(self->timeline_running = Boolean(value))},
    {"timeline_loop", GET(self->timeline_loop ? 1 : 0), SET(self->timeline_loop = Boolean(value))},
};

#undef GET
#undef SET

// async_load, display_aa and delta_time ignore the instance and read the values published in the
// globals above.
bool GetAsyncLoad(CInstance*, int32_t, ScriptValue* out) { return Answer(out, g_AsyncLoad); }
bool GetDisplayAA(CInstance*, int32_t, ScriptValue* out) { return Answer(out, g_DisplayAALevels); }
bool GetDeltaTime(CInstance*, int32_t, ScriptValue* out) { return Answer(out, g_DeltaTime); }
// webgl_enabled always answers 1.
bool GetWebGLEnabled(CInstance*, int32_t, ScriptValue* out) { return Answer(out, 1); }

// The physics glue answers the phy_* variables by their position in
// kPhysicsRows; until it is plugged in no instance has a body, so reads fail
// and writes do nothing.
PhysicsVariableGetter g_physicsGet = nullptr;
// Both pointers are replaced together by Variable_BuiltIn_SetPhysicsAccess.
PhysicsVariableSetter g_physicsSet = nullptr;

template <int N>
bool GetPhysics(CInstance* self, int32_t index, ScriptValue* out) {
    // With no glue or no instance, a read answers 0 and fails. Otherwise the glue's result and
    // success pass through unchanged, with N as the variable number and index as the array index.
    return g_physicsGet != nullptr && self != nullptr ? g_physicsGet(self, N, index, out) : NoInstance(out);
}
template <int N>
bool SetPhysics(CInstance* self, int32_t index, const ScriptValue* value) {
    // A write reports success only when the glue is present and accepts it.
    return g_physicsSet != nullptr && self != nullptr && g_physicsSet(self, N, index, value);
}

struct PhysicsRow {
    const char* name;
    bool canSet;
};
// A row's position is the number given to the glue, so inserting a row renumbers every later
// variable. The first eleven rows, phy_rotation to phy_active, are assignable.
const PhysicsRow kPhysicsRows[kPhysicsVariableCount] = {
    {"phy_rotation", true},        {"phy_position_x", true},        {"phy_position_y", true},
    {"phy_angular_velocity", true}, {"phy_linear_velocity_x", true}, {"phy_linear_velocity_y", true},
    {"phy_speed_x", true},         {"phy_speed_y", true},           {"phy_bullet", true},
    {"phy_fixed_rotation", true},  {"phy_active", true},            {"phy_mass", false},
    {"phy_inertia", false},        {"phy_com_x", false},            {"phy_com_y", false},
    {"phy_dynamic", false},        {"phy_kinematic", false},        {"phy_sleeping", false},
    {"phy_collision_points", false}, {"phy_collision_x", false},    {"phy_collision_y", false},
    {"phy_col_normal_x", false},   {"phy_col_normal_y", false},
};

// The fold expands from 0 to 22, so the phy_* ids are consecutive and in table order; read-only
// rows get a null setter and canSet false.
template <int... N>
void AddPhysicsRows(std::integer_sequence<int, N...>) {
    (Variable_BuiltIn_Add(kPhysicsRows[N].name, GetPhysics<N>, kPhysicsRows[N].canSet ? SetPhysics<N> : nullptr,
                          kPhysicsRows[N].canSet, true),
     ...);
}

}  // namespace

void Variable_BuiltIn_RegisterInstance() {
    // Every entry registered here is per-instance, including async_load, display_aa, delta_time
    // and webgl_enabled, whose getters ignore the instance.
    for (const Row& row : kRows) Add(row.name, row.get, row.set, true);
    // Assignable in name only: an assignment does nothing and fails.
    Variable_BuiltIn_Add("async_load", GetAsyncLoad, nullptr, true, true);
    // The phy_* ids sit between async_load and display_aa.
    AddPhysicsRows(std::make_integer_sequence<int, kPhysicsVariableCount>());
    Add("display_aa", GetDisplayAA, nullptr, true);
    Add("delta_time", GetDeltaTime, nullptr, true);
    Add("webgl_enabled", GetWebGLEnabled, nullptr, true);
}

void Variable_BuiltIn_SetPhysicsAccess(PhysicsVariableGetter getter, PhysicsVariableSetter setter) {
    // Passing nulls unplugs the glue again: reads fail and writes do nothing.
    g_physicsGet = getter;
    g_physicsSet = setter;
}
