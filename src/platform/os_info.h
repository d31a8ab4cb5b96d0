#pragma once
// What the platform-service built-ins ask of the operating system: its
// version, the user's language, the network state and the display's density.
#include <cstdint>

// Major x 65536 + minor of the kernel release ("6.1.0-..." gives 6 x 65536 + 1);
// -1 when it cannot be read.
int32_t OS_GetVersion();
// Parses a release text the way OS_GetVersion does; -1 when it has no
// "major.minor" at its start.
int32_t OS_ParseVersion(const char* release);
// The language code of the user's locale (LC_ALL, then LC_MESSAGES, then
// LANG, the order the C library reads them in): one of the runtime's codes
// ("en", "de", "fil", ...), "--" when unknown (unset, "C", "POSIX", or a
// language the runtime has no code for).
constexpr int kOSLanguageSize = 4;
void OS_GetLanguage(char out[kOSLanguageSize]);
// The code of a locale name such as "de_DE.UTF-8" or "fil_PH".
void OS_LanguageOf(const char* locale, char out[kOSLanguageSize]);
// True when an interface other than loopback is up, running and has an
// internet address.
bool OS_IsNetworkConnected();
// Dots per inch the runtime reports for the display.
constexpr int32_t kOSDisplayDpi = 96;
