#pragma once
// What the timeline stage of the step needs of a timeline: the times of its
// moments in ascending order, from the timeline table.  The moments
// themselves are performed through Perform_Event_Timeline.
#include <cstdint>

// False when the index names no timeline; otherwise the times and their count.
bool StepTimeline_Moments(int32_t timeline, const int32_t** times, int32_t* count);
