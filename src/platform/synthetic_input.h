#pragma once
// Synthetic input: puts SDL events on the queue exactly as a keyboard and
// mouse would, so that tests (headless, on the offscreen driver) drive the
// message pump and the input state end to end.  Each call answers false when
// SDL's queue refused the event (the video layer is not started).
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>

bool SyntheticInput_Key(SDL_Scancode scancode, SDL_Keycode sym, bool down, Uint16 mod = KMOD_NONE,
                        bool repeat = false);
bool SyntheticInput_Text(const char* utf8);
// button is SDL's numbering (SDL_BUTTON_LEFT, _MIDDLE, _RIGHT).
bool SyntheticInput_MouseButton(Uint8 button, bool down, int x, int y);
bool SyntheticInput_MouseMove(int x, int y);
bool SyntheticInput_Wheel(int notches);
bool SyntheticInput_Focus(bool gained);
bool SyntheticInput_Close();
bool SyntheticInput_Quit();
