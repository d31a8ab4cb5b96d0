#pragma once
// Ending the run on SIGTERM, SIGINT and SIGHUP (a service manager, a
// terminal's Ctrl+C, a closed terminal; SIGHUP stays ignored when the run
// was started with it ignored, as nohup does).  The signal becomes the
// window's quit message, so the main loop shuts down in order the next time
// it pumps messages.  A script that never gives control back (an endless
// loop, a long built-in) cannot hold the run: a watchdog ends the process
// when the loop has not begun its shutdown a little under a second after the
// signal, or when a shutdown under way has not finished some seconds later.
// Either way the exit code is 128 + the signal.  A forced end first lets the
// files being written finish (or leaves the old ones whole, see
// Platform_ReplaceFileSettle).  A repeated signal changes nothing, so it
// cannot cut the shutdown short.
//
// Writing to a closed pipe (a launcher that stopped reading the console)
// fails instead of raising SIGPIPE, so such a run still shuts down in order.

// Installs the handlers and starts the watchdog; `beforeForcedEnd` (may be
// null) runs on the watchdog's thread just before a forced end, for clean-up
// that is safe while the main thread is busy elsewhere.  Once per process.
void Termination_Install(void (*beforeForcedEnd)());

// Called by the main loop as it begins its shutdown (the game end event, the
// saves): from then on the watchdog gives the shutdown its own time instead
// of the grace for a loop that does not answer.
void Termination_ShutdownBegins();

// The signal that asked the run to end, or 0.
int Termination_Signal();

// Ends the process now with `exitCode`, as the watchdog does once the grace
// has run out: files being written are settled, the clean-up given to
// Termination_Install runs, and the process exits without its shutdown.
[[noreturn]] void Termination_ForcedEnd(int exitCode);
