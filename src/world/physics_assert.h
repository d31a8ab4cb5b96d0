#pragma once
// In debug mode the physics engine's refusals (a call it would have stopped
// the process on) become non-fatal run-time errors: the failed condition and
// a context text the runtime may set, so that a game author sees which
// physics call went wrong instead of a silent no-op.

// Routes the engine's refusals to the error reporter and empties the context.
void Physics_InstallAssertHook();
// Keeps at most 511 characters of the text as the context of the next
// reports; nothing while the hook is not installed.
void Physics_SetAssertContext(const char* text);
// Back to silent refusals (the end of the game, tests).
void Physics_RemoveAssertHook();
