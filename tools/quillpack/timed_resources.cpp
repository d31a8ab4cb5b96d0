/*
 * Reads a project's timelines, paths and triggers from JSON into the definitions of the header and
 * writes each kind as its own chunk. Each reader walks one list under the root, checks the allowed
 * keys, reports problems to Diagnostics with their JSON path and appends a definition for every
 * element, valid or not. Names are kept unique within each list. Each writer skips its chunk when
 * the list is empty. Otherwise it lays out a counted offset list through WriteEntries, sends
 * moment and condition code through CodeStore and puts every text into the wad's string pool.
 */
#include "timed_resources.h"

#include <map>
#include <set>

namespace quillpack {

namespace {

// Steps may take any 32-bit value, so the full int32 range is passed to ReadInt32.
constexpr int64_t kInt32Min = INT32_MIN;
constexpr int64_t kInt32Max = INT32_MAX;
constexpr int64_t kMaxPrecision = 8;
constexpr int64_t kLastTriggerMoment = 2;

// The name of an element: required, not empty, unique in its list.
void ReadName(json_object* item, const std::string& path, std::set<std::string>* seen, std::string* name,
              Diagnostics& diag) {
    // A missing name is reported once here, and the early return below then skips the empty and
    // duplicate checks, which would otherwise judge an unset name.
    if (Member(item, "name") == nullptr) diag.Error(PathKey(path, "name"), "missing");
    ReadString(item, "name", path, name, diag);
    if (Member(item, "name") == nullptr) return;
    // A duplicate shows up as a failed set insert: if two paths are both named "loop", the second
    // one gets the "used twice" error. Each reader owns its own set, so names are compared only
    // within one list.
    if (name->empty())
        diag.Error(PathKey(path, "name"), "may not be empty");
    else if (!seen->insert(*name).second)
        diag.Error(PathKey(path, "name"), "the name \"" + *name + "\" is used twice");
}

void Require(json_object* item, const char* key, const std::string& path, Diagnostics& diag) {
    if (Member(item, key) == nullptr) diag.Error(PathKey(path, key), "missing");
}

// Both keys are mandatory, and Require reports each absent one. The moment keeps its JSON path so
// that later stages can report against it.
MomentDef ReadMoment(json_object* item, const std::string& path, Diagnostics& diag) {
    MomentDef moment;
    moment.path = path;
    if (!ExpectObject(item, path, diag)) return moment;
    CheckKeys(item, path, {"step", "code"}, diag);
    Require(item, "step", path, diag);
    Require(item, "code", path, diag);
    ReadInt32(item, "step", path, kInt32Min, kInt32Max, &moment.step, diag);
    ReadString(item, "code", path, &moment.code, diag);
    return moment;
}

// Accepts only an array of 2 or 3 numbers; a non-array counts as length 0 and gets the single
// shape error. With [10, 20] the speed keeps its default of 100. A non-number element is reported
// at its index and its field keeps the default. Integers and doubles alike are narrowed to float.
PathPointDef ReadPoint(json_object* item, const std::string& path, Diagnostics& diag) {
    PathPointDef point;
    size_t length = json_object_is_type(item, json_type_array) ? json_object_array_length(item) : 0;
    if (length != 2 && length != 3) {
        diag.Error(path, "a point is [x, y] or [x, y, speed]");
        return point;
    }
    float* fields[] = {&point.x, &point.y, &point.speed};
    for (size_t i = 0; i < length; ++i) {
        json_object* value = json_object_array_get_idx(item, i);
        if (!json_object_is_type(value, json_type_int) && !json_object_is_type(value, json_type_double))
            diag.Error(PathIndex(path, i), "expected a number");
        else
            *fields[i] = static_cast<float>(json_object_get_double(value));
    }
    return point;
}

}  // namespace

std::vector<TimelineDef> ReadTimelines(json_object* root, Diagnostics& diag) {
    std::vector<TimelineDef> timelines;
    std::set<std::string> names;
    ForEachElement(root, "timelines", "$", diag, [&](json_object* item, const std::string& path) {
        TimelineDef timeline;
        if (ExpectObject(item, path, diag)) {
            CheckKeys(item, path, {"name", "moments"}, diag);
            ReadName(item, path, &names, &timeline.name, diag);
            // The runtime keeps moments in increasing steps; the project may
            // list them in any order, but each step once.
            std::map<int32_t, MomentDef> bySteps;
            ForEachElement(item, "moments", path, diag, [&](json_object* element, const std::string& where) {
                MomentDef moment = ReadMoment(element, where, diag);
                if (!bySteps.emplace(moment.step, moment).second) diag.Error(where, "this step has a moment already");
            });
            for (auto& [step, moment] : bySteps) timeline.moments.push_back(moment);
        }
        // The timeline is pushed even when the element is not an object, so the vector keeps one
        // entry for each visited element.
        timelines.push_back(timeline);
    });
    return timelines;
}

std::vector<PathDef> ReadPaths(json_object* root, Diagnostics& diag) {
    std::vector<PathDef> paths;
    std::set<std::string> names;
    ForEachElement(root, "paths", "$", diag, [&](json_object* item, const std::string& path) {
        PathDef def;
        if (ExpectObject(item, path, diag)) {
            CheckKeys(item, path, {"name", "smooth", "closed", "precision", "points"}, diag);
            ReadName(item, path, &names, &def.name, diag);
            ReadBool(item, "smooth", path, &def.smooth, diag);
            ReadBool(item, "closed", path, &def.closed, diag);
            ReadInt32(item, "precision", path, 0, kMaxPrecision, &def.precision, diag);
            ForEachElement(item, "points", path, diag, [&](json_object* element, const std::string& where) {
                def.points.push_back(ReadPoint(element, where, diag));
            });
        }
        paths.push_back(def);
    });
    return paths;
}

std::vector<TriggerDef> ReadTriggers(json_object* root, Diagnostics& diag) {
    std::vector<TriggerDef> triggers;
    // Constants are tracked apart from names, so a constant may equal a trigger name but not
    // another trigger's constant.
    std::set<std::string> names, constants;
    ForEachElement(root, "triggers", "$", diag, [&](json_object* item, const std::string& path) {
        TriggerDef trigger;
        if (ExpectObject(item, path, diag)) {
            CheckKeys(item, path, {"name", "condition", "moment", "constant"}, diag);
            ReadName(item, path, &names, &trigger.name, diag);
            Require(item, "condition", path, diag);
            Require(item, "constant", path, diag);
            ReadString(item, "condition", path, &trigger.condition, diag);
            ReadString(item, "constant", path, &trigger.constant, diag);
            // The moment must be 0, 1 or 2: step, begin step or end step.
            ReadInt32(item, "moment", path, 0, kLastTriggerMoment, &trigger.moment, diag);
            // Only a present constant is checked, so a missing one, already reported by Require,
            // is not also counted as a duplicate.
            if (Member(item, "constant") != nullptr && !constants.insert(trigger.constant).second)
                diag.Error(PathKey(path, "constant"), "the constant \"" + trigger.constant + "\" is used twice");
        }
        triggers.push_back(trigger);
    });
    return triggers;
}

// A counted offset list whose entries follow it, each written by write(i).
template <typename WriteEntry>
void WriteEntries(ChunkWriter& out, size_t count, WriteEntry write) {
    // List writes the count and then count zero slots. Slot i sits 4*i bytes after slot 0 and is
    // pointed at the first byte of entry i just before write(i) emits it. With two entries, the
    // slots at slots and slots+4 get the starts of entries 0 and 1.
    size_t slots = out.List(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        out.SetLocal(slots + 4 * i, out.Here());
        write(i);
    }
}

void WriteTimelines(WadWriter& wad, CodeStore& code, const std::vector<TimelineDef>& timelines) {
    if (timelines.empty()) return;
    ChunkWriter& out = wad.AddChunk("TMLN");
    WriteEntries(out, timelines.size(), [&](size_t i) {
        const TimelineDef& timeline = timelines[i];
        out.String(wad.Strings(), timeline.name);
        out.U32(static_cast<uint32_t>(timeline.moments.size()));
        // All (step, offset) pairs are written first with their offsets as placeholders, because
        // the action lists follow the pair table. Each placeholder is then pointed at its list as
        // that list is written.
        std::vector<size_t> listSlots;
        for (const MomentDef& moment : timeline.moments) {
            out.I32(moment.step);
            listSlots.push_back(out.Placeholder());
        }
        for (size_t k = 0; k < timeline.moments.size(); ++k) {
            out.SetLocal(listSlots[k], out.Here());
            // Each moment's action list holds exactly one action: a count of 1, then an offset to
            // the record that follows right after it.
            out.U32(1);
            size_t actionSlot = out.Placeholder();
            size_t record = out.Here();
            out.SetLocal(actionSlot, record);
            // The record starts as kActionWords zero words. WriteActionCode gets the record's
            // position to fill in its code, under a unit name such as "Timeline.walk.30" for step
            // 30 of timeline walk.
            for (size_t w = 0; w < kActionWords; ++w) out.U32(0);
            code.WriteActionCode(out, wad.Strings(), record, timeline.moments[k].code,
                                 "Timeline." + timeline.name + "." + std::to_string(timeline.moments[k].step));
        }
    });
}

void WritePaths(WadWriter& wad, const std::vector<PathDef>& paths) {
    if (paths.empty()) return;
    ChunkWriter& out = wad.AddChunk("PATH");
    WriteEntries(out, paths.size(), [&](size_t i) {
        const PathDef& path = paths[i];
        out.String(wad.Strings(), path.name);
        // smooth goes out as an int word and closed as a Bool word, both 0 or 1. Each point then
        // takes three floats, 12 bytes.
        out.I32(path.smooth ? 1 : 0);
        out.Bool(path.closed);
        out.I32(path.precision);
        out.U32(static_cast<uint32_t>(path.points.size()));
        for (const PathPointDef& point : path.points) {
            out.F32(point.x);
            out.F32(point.y);
            out.F32(point.speed);
        }
    });
}

void WriteTriggers(WadWriter& wad, CodeStore& code, const std::vector<TriggerDef>& triggers) {
    if (triggers.empty()) return;
    ChunkWriter& out = wad.AddChunk("TRGR");
    WriteEntries(out, triggers.size(), [&](size_t i) {
        const TriggerDef& trigger = triggers[i];
        out.String(wad.Strings(), trigger.name);
        // The condition word comes from the code store, with its unit named "Trigger." followed by
        // the trigger's name.
        code.WriteCodeWord(out, wad.Strings(), trigger.condition, "Trigger." + trigger.name);
        out.I32(trigger.moment);
        out.String(wad.Strings(), trigger.constant);
    });
}

}  // namespace quillpack
