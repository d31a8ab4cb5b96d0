// Stand-ins for what the step needs of subsystems not built yet: the
// timelines' moment times (a registry that tests fill), joysticks (no
// joystick is read).  Each keeps its place in the step's order.
#include <map>
#include <vector>

#include "world/step.h"
#include "world/step_timelines.h"

namespace {

std::map<int32_t, std::vector<int32_t>>& Timelines() {
    static std::map<int32_t, std::vector<int32_t>> timelines;
    return timelines;
}

}  // namespace

bool StepTimeline_Moments(int32_t timeline, const int32_t** times, int32_t* count) {
    auto found = Timelines().find(timeline);
    if (found == Timelines().end()) return false;
    *times = found->second.data();
    *count = static_cast<int32_t>(found->second.size());
    return true;
}

void StepTimelinesStandIn_Set(int32_t timeline, const int32_t* times, int32_t count) {
    Timelines()[timeline] = std::vector<int32_t>(times, times + count);
}

void StepTimelinesStandIn_Clear() { Timelines().clear(); }

// A failed read raises nothing.
void Joystick_Poll() {}
