#pragma once
// Facts about the running program that the system is asked for.
#include <cstddef>

// The executable's own path (links resolved); false when it cannot be read
// or does not fit in size - 1 bytes.
bool Process_GetExecutablePath(char* out, size_t size);
