#pragma once
// Ending the run on SIGTERM and SIGINT (a service manager, a terminal's
// Ctrl+C).  The signal becomes the window's quit message, so the main loop
// shuts down in order the next time it pumps messages.  A script that never
// gives control back (an endless loop, a long built-in) cannot hold the run:
// a watchdog ends the process a little under a second after the signal.
// Either way the exit code is 128 + the signal.  A second signal ends the
// process at once.

// Installs the handlers and starts the watchdog; `beforeForcedEnd` (may be
// null) runs on the watchdog's thread just before a forced end, for clean-up
// that is safe while the main thread is busy elsewhere.  Once per process.
void Termination_Install(void (*beforeForcedEnd)());

// The signal that asked the run to end, or 0.
int Termination_Signal();
