#pragma once
// Opening an address (a web page, or any file or URL the desktop knows how
// to open) with the desktop's own handler: xdg-open, started directly with
// the address as its one argument, never through a shell, so that nothing
// in the address can become a command.

// Starts the opener and returns at once; true when it could be started.
// The opener runs on by itself; finished openers are reaped on the next call.
bool Platform_OpenAddress(const char* address);
