#pragma once
// What the platform-service built-ins ask of the operating system: its
// version and the network state (the language and the display's density are
// the desktop layer's, platform/desktop.h).
#include <cstdint>

// Major x 65536 + minor of the kernel release ("6.1.0-..." gives 6 x 65536 + 1);
// -1 when it cannot be read.
int32_t OS_GetVersion();
// Parses a release text the way OS_GetVersion does; -1 when it has no
// "major.minor" at its start.
int32_t OS_ParseVersion(const char* release);
// True when an interface other than loopback is up, running and has an
// internet address.
bool OS_IsNetworkConnected();
