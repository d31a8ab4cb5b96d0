#pragma once
// Which objects answer the events that the per-frame passes ask about for
// every instance they visit (draw, draw GUI, animation end).  Looking each up
// through the object's parent chain on every visit cost more than the rest
// of the visit; the answers are kept per object and learnt again whenever
// the objects' event lists change.
#include <cstdint>

enum FrameEvent : uint8_t {
    kFrameEventDraw = 1,
    kFrameEventDrawGui = 2,
    kFrameEventAnimationEnd = 4,
};

// True when the object (or an ancestor) has the event.
bool FrameEvents_ObjectHas(int32_t objectIndex, FrameEvent event);
// True when any object may have the event: false means a pass looking only
// for it has nothing to do.
bool FrameEvents_AnyHas(FrameEvent event);
