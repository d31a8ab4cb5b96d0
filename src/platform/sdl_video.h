#pragma once
// The SDL video layer under the main window: starting it (with a clear
// message when there is no display), and the display queries.
#include <cstddef>

// Starts SDL's video and event subsystems.  On failure writes a message
// for the user into error (which says how to run without a display) and
// answers false.  Safe to call again once it succeeded.
bool SdlVideo_Init(char* error, size_t errorSize);
void SdlVideo_Quit();
bool SdlVideo_IsStarted();

// True on the offscreen driver (headless runs): it never gives a window the
// keyboard focus and cannot show message boxes.
bool SdlVideo_IsOffscreen();

// The desktop's size in pixels; 0 x 0 before the video layer is started.
void SdlVideo_GetDisplaySize(int* width, int* height);

// The desktop's colour depth in bits: 32 for every format of 4 bytes a
// pixel (SDL reports 24 for some of them), -1 when the query fails.
int SdlVideo_GetColourDepth();
