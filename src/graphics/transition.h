#pragma once
// Room transitions: the picture of the room being left is drawn into one
// surface and the room being entered into a second; the transition then
// presents a mix of the two, chosen by its kind (1..21), at a fraction
// running from 0 to 1 over transition_steps + 1 frames, and frees both.
#include <cstdint>

constexpr int kTransitionFirst = 1;
constexpr int kTransitionLast = 21;
constexpr int kTransitionDefaultSteps = 80;

void GR_Transition_Steps(int steps);
int GR_Transition_Get_Steps();
// True for the kinds 1..21; any other kind is reported on the debug console.
bool TransFunctionExists(int kind);

// Script-defined transitions: recorded for ids 0 < id < 1,000,000 (the
// tables grow to id + 1000 entries); nothing reads them back.
void GR_Transition_Define(int id, const char* name, int script);
int GR_Transition_Defined_Count();
int GR_Transition_Defined_Script(int id);   // -1 when unset
const char* GR_Transition_Defined_Name(int id);
void GR_Transition_Free_Defined();

// Draws the room being left: `drawRoom` is called once with the old surface
// as the target.  The new surface is left as the target, so the next
// drawing of the room goes into it.  A kind outside 1..21 makes this a
// no-op; a surface that cannot be made turns the kind into -1.
bool GR_Transition_Start(int kind, void (*drawRoom)());
// Returns drawing to the screen, presents the steps + 1 frames, each
// paced to one step at `roomSpeed` (a speed below 1 counts as 1), and
// frees both surfaces.  Without a started
// transition it only closes and presents the frame.
bool GR_Transition_Finish(int roomSpeed);
// Draws `kind` at fraction t from the two surfaces.
void GR_Transition_Draw(int kind, double t);
// The transition state, for the room-change code and the tests.
int GR_Transition_Kind();
int GR_Transition_Old_Surface();
int GR_Transition_New_Surface();
