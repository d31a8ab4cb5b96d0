#pragma once
// The platform services' module state that the service built-ins read and
// write: the pause event, the GUI size and the in-app purchase event queue.
#include <cstdint>

bool OS_IsPaused();
void GUI_SetSize(int32_t width, int32_t height);
int32_t GUI_Width();   // -1 until set
int32_t GUI_Height();
// The ds_queue of in-app purchase events; -1 before the first event.
int32_t IAP_EventQueue();
// The store layer's report of a purchase result (nothing calls it on this
// platform): queued for the game and announced as Other event 66.
void IAP_PushEvent(double value);
// Start-up of the services (the achievement queue loaded, achievements made
// available); run by the family's registration.
void PlatformServices_Init();
// Forgets the module state (tests, a fresh start).
void PlatformServices_Reset();
