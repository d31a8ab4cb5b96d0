#pragma once
// The platform's debugger break: a trap for an attached debugger.

// True when a debugger (a tracer) is attached to this process.
bool Platform_DebuggerAttached();
// Stops in the attached debugger (SIGTRAP).  Without one it does nothing and
// returns false: an untraced SIGTRAP would end the program.
bool Platform_DebugBreak();
