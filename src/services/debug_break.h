#pragma once
// Break points between the VM and the debug window.  The VM knows where its
// break points are ("-bp", its own stepping); the debug window only answers
// when one is reached.  It waits in place, drawing itself and pumping the
// window messages, and never re-enters the main loop; the VM goes on from
// where it stopped once this returns.
#include <cstdint>

class CInstance;

enum class DebugBreakAnswer {
    kContinue,  // run on to the next break point
    kStepLine,  // stop again at the next line the VM runs
    kStop,      // the player stopped the game: the run ends after this step
};

// True while the debug window exists (debug mode); a break point reached
// otherwise is only traced by the VM.
bool Debug_BreakPointsActive();

// The VM stands at `line` (1-based) of the code unit `unitName`, running for
// `self` (may be null).  Shows where in the debug window, evaluates the
// watches with that instance as self, and waits for Run (kContinue), Step
// (kStepLine) or Stop (kStop; the stop is also left for the main loop).  A
// closed window or a quit answers kContinue and kStop.
DebugBreakAnswer Debug_OnBreakPoint(const char* unitName, int32_t line, CInstance* self);
