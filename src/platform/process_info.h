#pragma once
// Facts about the running program that the system is asked for.
#include <cstddef>

// The executable's own path (links resolved); false when it cannot be read
// or does not fit in size - 1 bytes.
bool Process_GetExecutablePath(char* out, size_t size);

// Tells the allocator to keep freed blocks of up to tens of megabytes for
// reuse instead of handing them back to the system.  Every frame the GL
// driver takes and frees vertex stores and scene blocks of hundreds of
// kilobytes; given back each time, every page of them is faulted in and
// cleared again on the next frame.
void Process_KeepFreedMemory();
