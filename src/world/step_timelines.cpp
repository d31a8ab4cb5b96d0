/*
 * Looks up a timeline by index and hands out its moment times and count, or false when absent.
 */
#include "world/step_timelines.h"

#include "resources/timeline.h"

bool StepTimeline_Moments(int32_t timeline, const int32_t** times, int32_t* count) {
    const CTimeLine* data = TimeLine_Data(timeline);
    if (data == nullptr) return false;
    *times = data->Times();
    *count = data->GetCount();
    return true;
}
