// The second half of the resource family: paths, scripts, timelines,
// objects and rooms, with their editing at run time.  Table rooms edited
// here are the definitions the next visit of the room is made from; the
// room being played is not changed.
#include "builtins/function_resource.h"

#include "foundation/console.h"
#include "resources/background.h"
#include "resources/object.h"
#include "resources/path.h"
#include "resources/script.h"
#include "resources/timeline.h"
#include "script/code_error.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "script/vm_exec.h"
#include "world/room.h"
#include "world/room_table.h"

namespace {

using namespace resource_args;

// Every handler gets the one signature the function table stores: result, self, other, argc and
// args. Marking each parameter maybe-unused lets a handler read only the ones it needs without
// compiler warnings.
#define WORLD_HANDLER(name) \
    void name([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self, \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

// These result writers are shared by the handlers below. A real is written as given.
void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }
// SetBool stores 1 or 0 as a real, so script code sees truth values as numbers.
void SetBool(ScriptValue* result, bool value) { ScriptValue_SetReal(result, value ? 1.0 : 0.0); }
// A name lookup on a missing resource gives null, and this turns it into the empty string, so
// script always receives text.
void SetText(ScriptValue* result, const char* text) { ScriptValue_SetString(result, text != nullptr ? text : ""); }

// At most this many arguments reach script_execute: the script and 15 more.
constexpr int32_t kScriptExecuteArguments = 16;
// AddTile gives every tile record it adds this value as its blend, with all 32 bits set. Neither
// tile form takes a blend argument.
constexpr uint32_t kTileBlendAll = 0xFFFFFFFFu;

// ---- Paths ------------------------------------------------------------------------------

CPath* PathArg(int32_t argc, const ScriptValue* args) { return Path_Data(Int(argc, args, 0)); }

// The index is rounded before the lookup, so 2.6 asks about path 3 and -0.4 asks about path 0.
WORLD_HANDLER(F_PathExists) { SetBool(result, Path_Exists(Int(argc, args, 0))); }
WORLD_HANDLER(F_PathName) { SetText(result, Path_Name(Int(argc, args, 0))); }

// One handler serves each numeric path property, with Get picked at compile time from the
// accessors below. A missing path leaves the result at -1, so script can tell "no path" from a
// real value of 0.
template <double (*Get)(const CPath*)>
WORLD_HANDLER(F_PathGet) {
    // The -1 is written first and only replaced when the path lookup succeeds.
    SetReal(result, -1);
    if (const CPath* path = PathArg(argc, args)) SetReal(result, Get(path));
}
double PathLength(const CPath* p) { return p->GetLength(); }
double PathKind(const CPath* p) { return p->GetKind(); }
// Turns the closed flag into 1 or 0 so it fits the shared accessor shape, which returns a double.
double PathClosed(const CPath* p) { return p->GetClosed() ? 1 : 0; }
double PathPrecision(const CPath* p) { return p->GetPrecision(); }
double PathNumber(const CPath* p) { return p->GetNumber(); }

// (path, n): a field of point n (zeros outside the list).
template <float PathControlPoint::*Field>
WORLD_HANDLER(F_PathPoint) {
    // -1 comes back only when the path itself is missing. A point index outside an existing path
    // is left to GetPoint.
    SetReal(result, -1);
    if (const CPath* path = PathArg(argc, args)) SetReal(result, path->GetPoint(Int(argc, args, 1)).*Field);
}

// (path, position 0..1).
template <float PathPosition::*Field>
WORLD_HANDLER(F_PathAt) {
    // Argument 1 goes to GetPosition as a float with no clamping here. Any range handling belongs
    // to GetPosition.
    SetReal(result, -1);
    if (const CPath* path = PathArg(argc, args)) SetReal(result, path->GetPosition(Float(argc, args, 1)).*Field);
}

// The setters on a missing path do nothing and report nothing. Duplicate, append and delete below
// report instead.
WORLD_HANDLER(F_PathSetKind) {
    if (CPath* path = PathArg(argc, args)) path->SetKind(Int(argc, args, 1));
}
WORLD_HANDLER(F_PathSetClosed) {
    // FlagAt counts 0.5 and above as true, so 0.5 closes the path and 0.49 opens it.
    if (CPath* path = PathArg(argc, args)) path->SetClosed(FlagAt(argc, args, 1));
}
WORLD_HANDLER(F_PathSetPrecision) {
    // The precision is rounded like any index argument: 4.5 or more reaches SetPrecision as at
    // least 5.
    if (CPath* path = PathArg(argc, args)) path->SetPrecision(Int(argc, args, 1));
}

// The result is whatever index Path_Add hands back for the new path.
WORLD_HANDLER(F_PathAdd) { SetReal(result, Path_Add()); }

// The existence check comes first. A missing source reports and leaves the result as it arrived;
// otherwise the result is the new path's index.
WORLD_HANDLER(F_PathDuplicate) {
    const int32_t index = Int(argc, args, 0);
    if (!Path_Exists(index)) {
        Report("Trying to duplicate non-existing path.");
        return;
    }
    SetReal(result, Path_Duplicate(index));
}

// Both rounded indices go to Path_Assign as given. The result is 1 or 0, and a 0 also raises a
// run-time report.
WORLD_HANDLER(F_PathAssign) {
    const bool assigned = Path_Assign(Int(argc, args, 0), Int(argc, args, 1));
    SetBool(result, assigned);
    if (!assigned) Report("Error assigning a path.");
}

// Both paths must exist. The target is checked first, so when both are missing only the target is
// reported.
WORLD_HANDLER(F_PathAppend) {
    CPath* path = PathArg(argc, args);
    if (path == nullptr) {
        Report("Appending to non-existing path.");
        return;
    }
    // The appended path is only read, and its own points are left as they were.
    const CPath* appended = Path_Data(Int(argc, args, 1));
    if (appended == nullptr) {
        Report("Appending a non-existing path.");
        return;
    }
    path->Append(appended);
}

WORLD_HANDLER(F_PathDelete) {
    // Presetting 0 means a missing path returns false and reports, rather than leaving the result
    // untouched.
    SetReal(result, 0);
    const int32_t index = Int(argc, args, 0);
    if (!Path_Exists(index)) {
        Report("Trying to delete non-existing path.");
        return;
    }
    SetBool(result, Path_Delete(index));
}

// Arguments 1 to 3 go in order as floats. A missing path is skipped silently.
WORLD_HANDLER(F_PathAddPoint) {
    if (CPath* path = PathArg(argc, args))
        path->AddPoint(Float(argc, args, 1), Float(argc, args, 2), Float(argc, args, 3));
}
// Argument 1 is the rounded point index, and arguments 2 to 4 are the point's three values. The
// same layout is used by path_change_point.
WORLD_HANDLER(F_PathInsertPoint) {
    if (CPath* path = PathArg(argc, args))
        path->InsertPoint(Int(argc, args, 1), Float(argc, args, 2), Float(argc, args, 3), Float(argc, args, 4));
}
WORLD_HANDLER(F_PathChangePoint) {
    if (CPath* path = PathArg(argc, args))
        path->ChangePoint(Int(argc, args, 1), Float(argc, args, 2), Float(argc, args, 3), Float(argc, args, 4));
}
// The point index is rounded. What happens outside the point list is left to DeletePoint.
WORLD_HANDLER(F_PathDeletePoint) {
    if (CPath* path = PathArg(argc, args)) path->DeletePoint(Int(argc, args, 1));
}

// One handler serves each argument-free edit (clear, reverse, mirror, flip). Change is a pointer
// to the CPath member, called on the path that argument 0 names.
template <void (CPath::*Change)()>
WORLD_HANDLER(F_PathChange) {
    if (CPath* path = PathArg(argc, args)) (path->*Change)();
}

WORLD_HANDLER(F_PathRotate) {
    // The rotation value, argument 1, goes to Rotate as a float.
    if (CPath* path = PathArg(argc, args)) path->Rotate(Float(argc, args, 1));
}
WORLD_HANDLER(F_PathRescale) {
    // Rescale takes two float factors from arguments 1 and 2. Shift below takes two offsets in the
    // same places.
    if (CPath* path = PathArg(argc, args)) path->Rescale(Float(argc, args, 1), Float(argc, args, 2));
}
WORLD_HANDLER(F_PathShift) {
    if (CPath* path = PathArg(argc, args)) path->Shift(Float(argc, args, 1), Float(argc, args, 2));
}

// ---- Scripts ----------------------------------------------------------------------------

WORLD_HANDLER(F_ScriptExists) { SetBool(result, Script_Exists(Int(argc, args, 0))); }
// A missing script gives the empty string through SetText, with no report.
WORLD_HANDLER(F_ScriptName) { SetText(result, Script_Name(Int(argc, args, 0))); }

WORLD_HANDLER(F_ScriptGetText) {
    // A missing script also gives the empty text rather than a report.
    const CScript* script = Script_Data(Int(argc, args, 0));
    SetText(result, script != nullptr ? script->GetText() : "");
}

WORLD_HANDLER(F_ScriptExecute) {
    // When argc is 0, Int yields 0 here. The argc < 1 test then fails the call before that 0 is
    // used as a script index.
    const int32_t index = Int(argc, args, 0);
    if (argc < 1 || !Script_Exists(index)) {
        Report("Trying to execute non-existing script.");
        return;
    }
    // At most 15 values after the script are passed on. For example, argc 4 passes 3, and argc 20
    // passes 15 and drops the last four.
    const int32_t count = (argc < kScriptExecuteArguments ? argc : kScriptExecuteArguments) - 1;
    // The VM's argument count is swapped in for the call and restored right after it. The caller's
    // count is therefore the same on return, whether or not the script succeeded.
    const int32_t savedCount = VM_ArgumentCount();
    VM_SetArgumentCount(count);
    ScriptValue value = ScriptValue_Zero();
    // The script gets the caller's self and other and reads its arguments starting after the
    // script index.
    const bool ok = Script_Perform(index, self, other, count, &value, args + 1);
    VM_SetArgumentCount(savedCount);
    // A failed run is reported only when a code error is flagged. The flag is then cleared once
    // its text has been reported.
    if (!ok && Code_Error_Flag()) {
        Report(Code_Error_LastText());
        Code_Error_Clear();
    }
    // The old result is freed before the script's value is moved in. Value is not freed here, so
    // what it holds now belongs to result.
    ScriptValue_Free(result);
    *result = value;
}

// ---- Timelines --------------------------------------------------------------------------

WORLD_HANDLER(F_TimelineExists) { SetBool(result, TimeLine_Exists(Int(argc, args, 0))); }
// A missing timeline gives the empty string.
WORLD_HANDLER(F_TimelineName) { SetText(result, TimeLine_GetName(Int(argc, args, 0))); }
// The result is the index TimeLine_Add returns.
WORLD_HANDLER(F_TimelineAdd) { SetReal(result, TimeLine_Add()); }

// Unlike path_delete, a missing timeline reports and leaves the result as it arrived, with no
// preset 0.
WORLD_HANDLER(F_TimelineDelete) {
    const int32_t index = Int(argc, args, 0);
    if (!TimeLine_Exists(index)) {
        Report("Trying to delete non-existing timeline.");
        return;
    }
    SetBool(result, TimeLine_Delete(index));
}

WORLD_HANDLER(F_TimelineMomentClear) {
    // Argument 1 is the rounded moment passed to DeleteMoment. A missing timeline is skipped
    // without a report.
    if (CTimeLine* timeline = TimeLine_Data(Int(argc, args, 0))) timeline->DeleteMoment(Int(argc, args, 1));
}

// Writes a notice to the debug console and nothing else. The three arguments are ignored and the
// result is left as it came in.
WORLD_HANDLER(F_TimelineMomentAdd) { dbg_csol.Output("timeline_moment_add :: deprecated function\n"); }

// ---- Objects ----------------------------------------------------------------------------

CObject* ObjectArg(int32_t argc, const ScriptValue* args) { return Object_Data(Int(argc, args, 0)); }

WORLD_HANDLER(F_ObjectExists) { SetBool(result, Object_Exists(Int(argc, args, 0))); }
// A missing object gives the empty string.
WORLD_HANDLER(F_ObjectName) { SetText(result, Object_Name(Int(argc, args, 0))); }

// Same shape as F_PathGet: -1 for a missing object, otherwise the accessor's integer stored as a
// real.
template <int32_t (*Get)(const CObject*)>
WORLD_HANDLER(F_ObjectGet) {
    SetReal(result, -1);
    if (const CObject* object = ObjectArg(argc, args)) SetReal(result, Get(object));
}
int32_t ObjectSprite(const CObject* o) { return o->SpriteIndex(); }
int32_t ObjectDepth(const CObject* o) { return o->Depth(); }
int32_t ObjectMask(const CObject* o) { return o->MaskIndex(); }
int32_t ObjectParent(const CObject* o) { return o->ParentIndex(); }
// Flags such as solid, visible and persistent come back through the int32_t return type as
// integers.
int32_t ObjectSolid(const CObject* o) { return o->Solid(); }
int32_t ObjectVisible(const CObject* o) { return o->Visible(); }
int32_t ObjectPersistent(const CObject* o) { return o->Persistent(); }

// Returns -1 for a missing object, 1 if the ancestor appears up the parent chain, and 0 otherwise.
// For example, with A's parent B and B's parent C, asking about C from A reads B at step 0, moves
// to B, then reads C and returns 1.
WORLD_HANDLER(F_ObjectIsAncestor) {
    SetReal(result, -1);
    const CObject* object = ObjectArg(argc, args);
    if (object == nullptr) return;
    const int32_t ancestor = Int(argc, args, 1);
    // Bounded: a chain never loops, but a walk never trusts that alone.
    for (int32_t steps = 0; steps <= Object_Count(); ++steps) {
        const int32_t parent = object->ParentIndex();
        if (parent == ancestor) {
            SetReal(result, 1);
            return;
        }
        // The walk ends with 0 as soon as a parent index names no object.
        object = Object_Data(parent);
        if (object == nullptr) break;
    }
    SetReal(result, 0);
}

// Set picks the integer setter, which is called with argument 1 rounded. The value is not checked
// here.
template <void (CObject::*Set)(int32_t)>
WORLD_HANDLER(F_ObjectSetValue) {
    if (CObject* object = ObjectArg(argc, args)) (object->*Set)(Int(argc, args, 1));
}

// Flag setters use FlagAt, so 0.5 and above set the flag.
template <void (CObject::*Set)(bool)>
WORLD_HANDLER(F_ObjectSetFlag) {
    if (CObject* object = ObjectArg(argc, args)) (object->*Set)(FlagAt(argc, args, 1));
}

// The event lists and the with-descendants lists follow a changed family.
void ObjectsChanged() {
    // Descendant links are relinked first, then the event lists are rebuilt. Each handler below
    // that changes a parent or removes an object calls this.
    Object_RelinkDescendants();
    Object_Rebuild_Event_Lists();
}

// A missing object returns silently. Any negative parent argument, such as -1 or -5, clears the
// parent to -1 and refreshes the lists.
WORLD_HANDLER(F_ObjectSetParent) {
    CObject* object = ObjectArg(argc, args);
    if (object == nullptr) return;
    const int32_t parent = Int(argc, args, 1);
    if (parent < 0) {
        object->SetParent(-1);
        ObjectsChanged();
        return;
    }
    // A non-negative parent must exist. If it does not, the call reports and nothing changes.
    const CObject* parentObject = Object_Data(parent);
    if (parentObject == nullptr) {
        Report("Setting a non-existing parent.");
        return;
    }
    // Three cases refuse the change. The parent may be the object itself, or already have the
    // object as an ancestor (with A the parent of B, making B the parent of A). SetParent may also
    // refuse. All three report as a cycle and skip the refresh.
    if (parentObject == object || parentObject->HasAncestor(object->Index()) || !object->SetParent(parent)) {
        Report("Creating a cycle in the parent relation.");
        return;
    }
    // The lists are refreshed only after a change that was accepted.
    ObjectsChanged();
}

WORLD_HANDLER(F_ObjectAdd) { SetReal(result, Object_Add()); }

// For an existing object, the lists are refreshed after Object_Delete whatever it returned. The
// result carries that return value as 1 or 0.
WORLD_HANDLER(F_ObjectDelete) {
    const int32_t index = Int(argc, args, 0);
    if (!Object_Exists(index)) {
        Report("Trying to delete non-existing object.");
        return;
    }
    SetBool(result, Object_Delete(index));
    ObjectsChanged();
}

WORLD_HANDLER(F_ObjectEventClear) {
    CObject* object = ObjectArg(argc, args);
    // Arguments 1 and 2 go to ClearEvent. The event lists are rebuilt only when it returns true,
    // so a clear that changed nothing costs no rebuild.
    if (object != nullptr && object->ClearEvent(Int(argc, args, 1), Int(argc, args, 2))) Object_Rebuild_Event_Lists();
}

// Only writes a debug-console notice. The arguments are ignored and the result is untouched.
WORLD_HANDLER(F_ObjectEventAdd) { dbg_csol.Output("object_event_add :: deprecated function\n"); }

// ---- Rooms ------------------------------------------------------------------------------

CRoom* RoomArg(int32_t argc, const ScriptValue* args) { return Room_Data(Int(argc, args, 0)); }

WORLD_HANDLER(F_RoomExists) { SetBool(result, Room_Exists(Int(argc, args, 0))); }
// A missing room gives the empty string.
WORLD_HANDLER(F_RoomName) { SetText(result, Room_Name(Int(argc, args, 0))); }

WORLD_HANDLER(F_RoomSetWidth) {
    // The width goes straight into the room definition, rounded and unchecked. The height setter
    // below works the same way.
    if (CRoom* room = RoomArg(argc, args)) room->width = Int(argc, args, 1);
}
WORLD_HANDLER(F_RoomSetHeight) {
    if (CRoom* room = RoomArg(argc, args)) room->height = Int(argc, args, 1);
}
WORLD_HANDLER(F_RoomSetCaption) {
    // Text yields null for a real or missing argument, so SetCaption can receive null here. Room
    // code below is handled the same way.
    if (CRoom* room = RoomArg(argc, args)) room->SetCaption(Text(argc, args, 1));
}
WORLD_HANDLER(F_RoomSetPersistent) {
    if (CRoom* room = RoomArg(argc, args)) room->persistent = FlagAt(argc, args, 1);
}
WORLD_HANDLER(F_RoomSetCode) {
    if (CRoom* room = RoomArg(argc, args)) room->SetCode(Text(argc, args, 1));
}
WORLD_HANDLER(F_RoomSetBackgroundColor) {
    CRoom* room = RoomArg(argc, args);
    if (room == nullptr) return;
    // Argument 1 is cast to unsigned, so -1 becomes 0xFFFFFFFF. Argument 2 sets whether the colour
    // is shown.
    room->colour = static_cast<uint32_t>(Int(argc, args, 1));
    room->showColour = FlagAt(argc, args, 2);
}

WORLD_HANDLER(F_RoomSetBackground) {
    CRoom* room = RoomArg(argc, args);
    const int32_t layer = Int(argc, args, 1);
    // The layer must lie in [0, kRoomLayers). A missing room or an out-of-range layer is ignored
    // without a report.
    if (room == nullptr || layer < 0 || layer >= kRoomLayers) return;
    RoomBackground& b = room->backgrounds[layer];
    // Arguments 2 to 11 fill the layer in this order.
    b.visible = FlagAt(argc, args, 2);
    b.foreground = FlagAt(argc, args, 3);
    b.index = Int(argc, args, 4);
    b.x = Float(argc, args, 5);
    b.y = Float(argc, args, 6);
    b.htiled = FlagAt(argc, args, 7);
    b.vtiled = FlagAt(argc, args, 8);
    b.hspeed = Float(argc, args, 9);
    b.vspeed = Float(argc, args, 10);
    b.alpha = Float(argc, args, 11);
    // Both scales are reset to 1 because this form has no scale arguments.
    b.xscale = 1.0f;
    b.yscale = 1.0f;
}

WORLD_HANDLER(F_RoomSetView) {
    CRoom* room = RoomArg(argc, args);
    const int32_t view = Int(argc, args, 1);
    // The view index is bounded by the same kRoomLayers constant as background layers, and is
    // ignored silently outside it.
    if (room == nullptr || view < 0 || view >= kRoomLayers) return;
    RoomView& v = room->views[view];
    v.visible = FlagAt(argc, args, 2);
    // The table pairs arguments 3 to 15 with these fields in order: argument 3 sets xview, and
    // argument 15 sets object. These 13 fields, plus room, view and visible, make the 16 arguments
    // in the table entry.
    int32_t* fields[] = {&v.xview, &v.yview, &v.wview,   &v.hview,   &v.xport,  &v.yport, &v.wport,
                         &v.hport, &v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object};
    int32_t argument = 3;
    for (int32_t* field : fields) *field = Int(argc, args, argument++);
}

WORLD_HANDLER(F_RoomSetViewEnabled) {
    if (CRoom* room = RoomArg(argc, args)) room->viewsEnabled = FlagAt(argc, args, 1);
}

// The result is the index Room_Add returns.
WORLD_HANDLER(F_RoomAdd) { SetReal(result, Room_Add()); }

// Works like path_duplicate: a missing source reports and leaves the result untouched.
WORLD_HANDLER(F_RoomDuplicate) {
    const int32_t index = Int(argc, args, 0);
    if (!Room_Exists(index)) {
        Report("Trying to duplicate non-existing room.");
        return;
    }
    SetReal(result, Room_Duplicate(index));
}

WORLD_HANDLER(F_RoomAssign) {
    // Both indices go to Room_Assign as given. The result is 1 or 0, and a 0 also reports.
    const bool assigned = Room_Assign(Int(argc, args, 0), Int(argc, args, 1));
    SetBool(result, assigned);
    if (!assigned) Report("Error assigning a room.");
}

WORLD_HANDLER(F_RoomInstanceAdd) {
    // -1 stays when the room is missing. Otherwise the result is whatever AddInstanceDef returns
    // for x, y (floats) and the rounded argument 3.
    SetReal(result, -1);
    CRoom* room = RoomArg(argc, args);
    if (room == nullptr) return;
    SetReal(result, room->AddInstanceDef(Float(argc, args, 1), Float(argc, args, 2), Int(argc, args, 3)));
}

WORLD_HANDLER(F_RoomInstanceClear) {
    // Removes every instance record from the room's definition. A missing room is skipped.
    if (CRoom* room = RoomArg(argc, args)) room->ClearInstanceDefs();
}

// The tile forms: the background is checked first; a table room keeps its
// tiles in its definition, so both forms add a tile record there.
void AddTile(ScriptValue* result, int32_t argc, const ScriptValue* args, float xscale, float yscale, float alpha) {
    // The background is checked before the room, so a missing background reports even when the
    // room is missing too. A missing room alone returns -1 silently.
    SetReal(result, -1);
    if (!Background_Exists(Int(argc, args, 1))) {
        Report("Background does not exist.");
        return;
    }
    CRoom* room = RoomArg(argc, args);
    if (room == nullptr) return;
    // Arguments 6 to 8 are rounded and then turned back to float, so 10.6 arrives as 11.0.
    SetReal(result, room->AddTileDef(Int(argc, args, 1), Int(argc, args, 2), Int(argc, args, 3), Int(argc, args, 4),
                                     Int(argc, args, 5), static_cast<float>(Int(argc, args, 6)),
                                     static_cast<float>(Int(argc, args, 7)), static_cast<float>(Int(argc, args, 8)),
                                     xscale, yscale, kTileBlendAll, alpha));
}

// The plain form uses unit scales and full alpha, 1.0 each.
WORLD_HANDLER(F_RoomTileAdd) { AddTile(result, argc, args, 1.0f, 1.0f, 1.0f); }
WORLD_HANDLER(F_RoomTileAddExt) {
    // The extended form reads its scales and alpha from arguments 9 to 11, which is why its table
    // entry takes 12 arguments.
    AddTile(result, argc, args, Float(argc, args, 9), Float(argc, args, 10), Float(argc, args, 11));
}

WORLD_HANDLER(F_RoomTileClear) {
    // Removes every tile record from the room's definition.
    if (CRoom* room = RoomArg(argc, args)) room->ClearTileDefs();
}

// One row of the registration table: the script-visible name, its handler, and the argument count
// handed to Function_Add.
struct ResourceEntry {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};

// Several names share one handler, such as path_name and path_get_name. Each template form is a
// separate instance. The counts match what each handler reads; for example, room_set_view is 16
// and reads arguments 0 to 15.
const ResourceEntry kWorldResourceFunctions[] = {
    {"path_exists", F_PathExists, 1},
    {"path_name", F_PathName, 1},
    {"path_get_name", F_PathName, 1},
    {"path_get_length", F_PathGet<PathLength>, 1},
    {"path_get_kind", F_PathGet<PathKind>, 1},
    {"path_get_closed", F_PathGet<PathClosed>, 1},
    {"path_get_precision", F_PathGet<PathPrecision>, 1},
    {"path_get_number", F_PathGet<PathNumber>, 1},
    {"path_get_point_x", F_PathPoint<&PathControlPoint::x>, 2},
    {"path_get_point_y", F_PathPoint<&PathControlPoint::y>, 2},
    {"path_get_point_speed", F_PathPoint<&PathControlPoint::speed>, 2},
    {"path_get_x", F_PathAt<&PathPosition::x>, 2},
    {"path_get_y", F_PathAt<&PathPosition::y>, 2},
    {"path_get_speed", F_PathAt<&PathPosition::speed>, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathInsertPoint, 5},
    {"path_change_point", F_PathChangePoint, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathChange<&CPath::Clear>, 1},
    {"path_reverse", F_PathChange<&CPath::Reverse>, 1},
    {"path_mirror", F_PathChange<&CPath::Mirror>, 1},
    {"path_flip", F_PathChange<&CPath::Flip>, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_rescale", F_PathRescale, 3},
    {"path_shift", F_PathShift, 3},
    {"script_exists", F_ScriptExists, 1},
    {"script_name", F_ScriptName, 1},
    {"script_get_name", F_ScriptName, 1},
    {"script_get_text", F_ScriptGetText, 1},
    {"script_execute", F_ScriptExecute, kAnyArgumentCount},
    {"timeline_exists", F_TimelineExists, 1},
    {"timeline_name", F_TimelineName, 1},
    {"timeline_get_name", F_TimelineName, 1},
    {"timeline_add", F_TimelineAdd, 0},
    {"timeline_delete", F_TimelineDelete, 1},
    {"timeline_moment_clear", F_TimelineMomentClear, 2},
    {"timeline_moment_add", F_TimelineMomentAdd, 3},
    {"object_exists", F_ObjectExists, 1},
    {"object_name", F_ObjectName, 1},
    {"object_get_name", F_ObjectName, 1},
    {"object_get_sprite", F_ObjectGet<ObjectSprite>, 1},
    {"object_get_depth", F_ObjectGet<ObjectDepth>, 1},
    {"object_get_mask", F_ObjectGet<ObjectMask>, 1},
    {"object_get_parent", F_ObjectGet<ObjectParent>, 1},
    {"object_get_solid", F_ObjectGet<ObjectSolid>, 1},
    {"object_get_visible", F_ObjectGet<ObjectVisible>, 1},
    {"object_get_persistent", F_ObjectGet<ObjectPersistent>, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetValue<&CObject::SetSpriteIndex>, 2},
    {"object_set_depth", F_ObjectSetValue<&CObject::SetDepth>, 2},
    {"object_set_mask", F_ObjectSetValue<&CObject::SetMaskIndex>, 2},
    {"object_set_solid", F_ObjectSetFlag<&CObject::SetSolid>, 2},
    {"object_set_visible", F_ObjectSetFlag<&CObject::SetVisible>, 2},
    {"object_set_persistent", F_ObjectSetFlag<&CObject::SetPersistent>, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
    {"object_event_add", F_ObjectEventAdd, 4},
    {"room_exists", F_RoomExists, 1},
    {"room_name", F_RoomName, 1},
    {"room_get_name", F_RoomName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_code", F_RoomSetCode, 2},
    {"room_set_background_color", F_RoomSetBackgroundColor, 3},
    {"room_set_background", F_RoomSetBackground, 12},
    {"room_set_view", F_RoomSetView, 16},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_tile_add", F_RoomTileAdd, 9},
    {"room_tile_add_ext", F_RoomTileAddExt, 12},
    {"room_tile_clear", F_RoomTileClear, 1},
};

}  // namespace

void InitResourceWorldFunctions() {
    // Registers each row in table order.
    for (const ResourceEntry& entry : kWorldResourceFunctions)
        Function_Add(entry.name, entry.handler, entry.argumentCount);
}
