#pragma once
// Timelines, paths and triggers of a project, and their chunks:
//   TMLN  {name, moment count, (time, action list) pairs}, each action list
//         {1, action record} as object events have;
//   PATH  {name, kind, closed, precision, point count, (x, y, speed) floats};
//   TRGR  {name, condition (text offset, or code index when precompiled),
//         moment, constant name}.
// A trigger's constant names its index; it joins the game's constants.
#include <string>
#include <vector>

#include "code_store.h"
#include "json_read.h"
#include "wad_writer.h"

namespace quillpack {

struct MomentDef {
    int32_t step = 0;
    std::string code;
    std::string path;  // JSON path of the moment, for reporting
};

struct TimelineDef {
    std::string name;
    std::vector<MomentDef> moments;  // in increasing steps
};

struct PathPointDef {
    float x = 0, y = 0, speed = 100;
};

struct PathDef {
    std::string name;
    bool smooth = false, closed = true;
    int32_t precision = 4;
    std::vector<PathPointDef> points;
};

struct TriggerDef {
    std::string name, condition, constant;
    int32_t moment = 1;  // 0 step, 1 begin step, 2 end step
};

std::vector<TimelineDef> ReadTimelines(json_object* root, Diagnostics& diag);
std::vector<PathDef> ReadPaths(json_object* root, Diagnostics& diag);
std::vector<TriggerDef> ReadTriggers(json_object* root, Diagnostics& diag);

void WriteTimelines(WadWriter& wad, CodeStore& code, const std::vector<TimelineDef>& timelines);
void WritePaths(WadWriter& wad, const std::vector<PathDef>& paths);
void WriteTriggers(WadWriter& wad, CodeStore& code, const std::vector<TriggerDef>& triggers);

}  // namespace quillpack
