#pragma once
// Splash screens: a text file or an image shown over the game window for a
// while, the game frozen.  A film or a web page has no player here: its
// file is looked for and nothing is shown.
#include <cstdint>
#include <string>

struct SplashSettings {
    std::string caption;
    bool hasCaption = false;
    int32_t colour = 0;  // script colour (red in the low byte)
    int32_t width = 0;   // 0: the game's screen
    int32_t height = 0;
    double scale = 1.0;
    bool fullscreen = false, main = true, adapt = false, border = false, top = false, cursor = false;
    bool interrupt = false;
    // A key or a click ends the splash screen early.
    bool stopKey = true, stopMouse = true;
};
SplashSettings& Splash_Settings();

// Each answers false when the file cannot be found (the caller reports it).
// Found files are shown in a run with a visible window, for delayMs.
bool Splash_ShowText(const char* name, int32_t delayMs);
bool Splash_ShowImage(const char* name, int32_t delayMs);
bool Splash_ShowVideo(const char* name);

// The picture of a text splash screen, width x height.  Open for tests.
class TextCanvas;
void Splash_PaintText(const std::string& text, int width, int height, TextCanvas* canvas);
