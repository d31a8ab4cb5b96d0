#pragma once
// One step of the game (DoAStep, declared in game_flow.h) and its stages.
//
// The stages run in a fixed order and the step stops as soon as any stage
// has requested a room change.  Every event pass takes an event stamp and
// skips instances made after it (Run_NextEventStamp), so an instance created
// during a pass gets none of that pass's events; destroyed instances stay
// in the lists, marked, until the removal after the end-step events.
#include <cstdint>

class CInstance;

// Step events of a kind: 1 begin, 0 normal, 2 end.
void HandleStep(int32_t kind);
void HandleTimelines();
void HandleAlarms();
void HandleKeyboard();
void Joystick_Poll();
void HandleMouse();
// True when the room is a physics room (its world moved everything).
bool HandleMotion();
void HandleOtherEvents();
void HandleAsyncEvents();
void HandleCollisions();
// The animation at the end of the step: image_index advances, with the
// animation-end event when it passes the last frame.
void HandleAnimation();

// Raises (type, number) on every live instance of the objects that have the
// event, with one stamp for the whole pass.
void Step_EventPass(int32_t type, int32_t number);
// True when the instance takes part in a pass that took stamp `stamp`.
bool Step_IsLive(const CInstance* instance, uint64_t stamp);
