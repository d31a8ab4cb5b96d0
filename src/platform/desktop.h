#pragma once
// What the desktop answers the game about itself: the clipboard, the
// process priority, the user's language and the screen's density.
#include <cstdint>
#include <string>

// The clipboard as UTF-8 text.  An empty text set by the game counts as text
// while it is still on the clipboard.
bool Clipboard_HasText();
std::string Clipboard_GetText();
void Clipboard_SetText(const char* text);

// The game's priority -3 (idle) .. 3 (highest) as the process's nice value;
// a priority the system refuses is left as it is, silently.
void Platform_SetPriority(int32_t priority);
// The nice value each priority asks for.
int Platform_NiceForPriority(int32_t priority);

// The user's language as a short code ("da", "en", ...) from LC_ALL,
// LC_MESSAGES or LANG, or "--" when it is not one the game can be told.
std::string Platform_GetLanguage();
// The language code of one locale name ("pt_BR.UTF-8" -> "pt").
std::string Platform_LanguageOfLocale(const char* locale);

double Platform_GetDpiX();
double Platform_GetDpiY();
