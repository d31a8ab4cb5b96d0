/*
 * Compiles each piece of a project's code and reports each failure at the piece's JSON path.
 * ForEachPiece walks scripts, object events, room and instance creation code, timeline moments and
 * trigger conditions in that order. It hands each piece's path, unit name and text to a visitor.
 * CheckCode's visitor compiles through the shared ProjectCompiler, then either records the error
 * in Diagnostics or moves the compiled unit into `keep` under its unit name. EventUnitName
 * supplies the names for event pieces.
 */
#include "code_check.h"

#include "resources/event_table.h"

namespace quillpack {

namespace {

// The event type whose number is taken as an object index rather than an event number, so its unit
// name uses that object's name.
constexpr int kCollisionEvent = 4;

// Calls visit(path, unit, text) for every piece of code, in project order.
template <typename Visit>
void ForEachPiece(const Project& project, Visit visit) {
    for (size_t i = 0; i < project.scripts.size(); ++i) {
        const ScriptDef& script = project.scripts[i];
        // A script without code is skipped; only a present optional is visited, even if its text
        // is empty.
        if (script.code) visit(PathKey(PathIndex("$.scripts", i), "code"), "Script." + script.name, *script.code);
    }
    for (size_t i = 0; i < project.objects.size(); ++i) {
        const ObjectDef& object = project.objects[i];
        // Built once per object so each event's path only appends its index and key, e.g.
        // $.objects[2].events[0].code.
        const std::string events = PathKey(PathIndex("$.objects", i), "events");
        for (size_t k = 0; k < object.events.size(); ++k)
            visit(PathKey(PathIndex(events, k), "code"), EventUnitName(project, object, object.events[k]),
                  object.events[k].code);
    }
    for (size_t i = 0; i < project.rooms.size(); ++i) {
        const RoomDef& room = project.rooms[i];
        const std::string path = PathIndex("$.rooms", i);
        if (room.code) visit(PathKey(path, "code"), "Room." + room.name, *room.code);
        // Instance units are named by room and the instance's position in that room, e.g.
        // Instance.r0.3.
        for (size_t k = 0; k < room.instances.size(); ++k)
            if (room.instances[k].code)
                visit(PathKey(PathIndex(PathKey(path, "instances"), k), "code"),
                      "Instance." + room.name + "." + std::to_string(k), *room.instances[k].code);
    }
    // Moments reuse the JSON path kept when they were read instead of rebuilding it from indices;
    // the unit carries the moment's step, e.g. Timeline.tl_a.30.
    for (const TimelineDef& timeline : project.timelines)
        for (const MomentDef& moment : timeline.moments)
            visit(PathKey(moment.path, "code"), "Timeline." + timeline.name + "." + std::to_string(moment.step),
                  moment.code);
    // Every trigger's condition is visited, since the field is not optional.
    for (size_t i = 0; i < project.triggers.size(); ++i)
        visit(PathKey(PathIndex("$.triggers", i), "condition"), "Trigger." + project.triggers[i].name,
              project.triggers[i].condition);
}

}  // namespace

std::string EventUnitName(const Project& project, const ObjectDef& object, const EventDef& event) {
    std::string eventName;
    // A collision number outside 0..objects-1 (e.g. -1, or 5 with five objects) gives
    // "<undefined>" instead of indexing past the vector.
    if (event.type == kCollisionEvent)
        eventName = event.number >= 0 && static_cast<size_t>(event.number) < project.objects.size()
                        ? project.objects[static_cast<size_t>(event.number)].name
                        : "<undefined>";
    else
        eventName = Event_GetName(event.type, event.number);
    return "Object." + object.name + "." + eventName + ".0";  // one action per event
}

void CheckCode(const Project& project, ProjectCompiler& compiler, Diagnostics& diag, CompiledCode* keep) {
    ForEachPiece(project, [&](const std::string& path, const std::string& unit, const std::string& text) {
        CompiledUnit compiled;
        std::string error;
        // The error is recorded and the walk goes on, so one bad piece does not hide the errors of
        // later pieces.
        if (!compiler.Compile(text, unit, &compiled, &error)) {
            diag.Error(path, error);
        } else if (keep != nullptr) {
            // The unit keeps a pointer to the project's own text rather than a copy, which is why
            // the project must outlive `keep`.
            compiled.source = &text;
            keep->emplace(unit, std::move(compiled));
        }
    });
}

}  // namespace quillpack
