/*
 * Shows the high-score table in the game window and lets the player name a new entry, or prints
 * the table to the console when no window can show it. HighscoreForm_Show inserts the new score
 * with an empty name, then runs its own loop of messages, drawing and 20 ms pauses. While
 * entering, each pass rewrites that row's name from the live typed text; after Enter or Escape,
 * the next key or click ends the loop. The shared settings supply the colours and texts, while
 * Highscore_DrawTable draws the rows inside a step in the current colour.
 */
#include "world/highscore_form.h"

#include <cmath>
#include <cstdio>

#include "foundation/console.h"
#include "foundation/timer.h"
#include "foundation/utf8.h"
#include "graphics/graphics.h"
#include "graphics/gr_core.h"
#include "graphics/primitives.h"
#include "graphics/text.h"
#include "platform/sdl_video.h"
#include "world/highscore.h"
#include "world/input_state.h"
#include "world/main_loop.h"
#include "world/main_window.h"
#include "world/startup.h"

namespace {

constexpr int kEnterKey = 13;
constexpr int kEscapeKey = 27;
// The form's box and its rows.
constexpr int kFormWidth = 360;
constexpr int kFormHeight = 300;
constexpr int kRowHeight = 20;
constexpr int kFormMargin = 20;
// A name is cut at this many characters.
constexpr int kNameMax = 32;
// Pause between passes of the form's loop: 20000 microseconds, that is 20 ms.
constexpr int64_t kFormPauseMicroseconds = 20000;

HighscoreFormSettings g_settings;

// Script colours hold red in the low byte, green in the next and blue in the third, so 0x0000FF is
// pure red.
void SetColour(int32_t colour) { GR_SetColorRGB(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// The name typed so far: the live keyboard string, at most kNameMax characters.
std::string TypedName() {
    std::string name;
    // Each 16-bit character of the live text is encoded as UTF-8 through a small buffer;
    // characters after the 32nd are left out of the name.
    for (int i = 0; i < kNameMax && g_InputLive.string[i] != 0; ++i) {
        char buffer[4];
        char* end = buffer;
        UTF8_PutChar(&end, g_InputLive.string[i]);
        name.append(buffer, static_cast<size_t>(end - buffer));
    }
    return name;
}

// Null shows as empty text. The stored marker for an empty row is replaced by the form's own
// nobody text, so the table keeps the marker whatever the settings say.
const char* Shown(const char* name) {
    if (name == nullptr) return "";
    return std::string(name) == kHighscoreNobody ? g_settings.nobody.c_str() : name;
}

void DrawForm(int32_t newPlace, bool entering) {
    int width = GR_Get_Port_Width(), height = GR_Get_Port_Height();
    GR_D3D_Start_Frame();
    GR_SetViewport(0, 0, width, height);
    GR_SetViewProjection(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
    // The box is centred in the port: an 800-pixel-wide port gives left = (800 - 360) / 2 = 220
    // and right = 580.
    float left = static_cast<float>((width - kFormWidth) / 2), top = static_cast<float>((height - kFormHeight) / 2);
    float right = left + kFormWidth, bottom = top + kFormHeight;
    // The caller's colour and alpha are saved here and restored before the frame finishes, so the
    // form leaves drawing state as it found it.
    int32_t colour = GR_GetColor();
    float alpha = GR_GetAlpha();
    GR_SetAlpha(1);
    SetColour(g_settings.colourBack);
    GR_Draw_Rectangle(left, top, right, bottom, false);
    if (g_settings.border) {
        SetColour(g_settings.colourOther);
        GR_Draw_Rectangle(left, top, right, bottom, true);
    }
    SetColour(g_settings.colourOther);
    GR_Text_Draw(left + kFormMargin, top + kFormMargin / 2, g_settings.caption.c_str(), -1, -1);
    for (int32_t place = 1; place <= kHighscoreRows; ++place) {
        // Rows start below the caption: row 1 sits at top + 10 + 20 = top + 30, and row 10 at top
        // + 210.
        float y = top + kFormMargin / 2 + place * kRowHeight;
        SetColour(place == newPlace ? g_settings.colourNew : g_settings.colourOther);
        std::string name = Shown(Highscore_GetName(place));
        // The underscore marks where typing goes while the name is still being entered.
        if (place == newPlace && entering) name += "_";
        GR_Text_Draw(left + kFormMargin, y, name.c_str(), -1, -1);
        char score[32];
        snprintf(score, sizeof score, "%d", Highscore_GetValue(place));
        // Scores are right-aligned by subtracting their width from the box's inner right edge.
        GR_Text_Draw(right - kFormMargin - static_cast<float>(GR_Text_Width(score, -1, -1)), y, score, -1, -1);
    }
    SetColour(g_settings.colourOther);
    GR_Text_Draw(left + kFormMargin, bottom - kFormMargin - kRowHeight / 2, g_settings.escape.c_str(), -1, -1);
    GR_SetColorRGB(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    GR_SetAlpha(alpha);
    GR_D3D_Finish_Frame(true);
}

bool AnyPress() {
    for (int key = 0; key < kInputKeyCount; ++key)
        if (g_InputLive.keyPressed[key]) return true;
    for (uint8_t pressed : g_InputLive.mousePressed)
        if (pressed) return true;
    return false;
}

void ShowOnConsole(int32_t newPlace) {
    dbg_csol.Output("%s\n", g_settings.caption.c_str());
    for (int32_t place = 1; place <= kHighscoreRows; ++place)
        dbg_csol.Output("%s%2d. %s %d\n", place == newPlace ? "* " : "  ", place, Shown(Highscore_GetName(place)),
                        Highscore_GetValue(place));
}

}  // namespace

HighscoreFormSettings& HighscoreForm_Settings() { return g_settings; }

void HighscoreForm_Show(int32_t newScore) {
    // The place is found before the insert, so it names the row the new entry will hold. The entry
    // goes in with an empty name, which the loop then replaces with the typed text.
    int32_t place = Highscore_PlaceFor(newScore);
    if (place > 0) Highscore_Add("", newScore);
    // Without a started video system, or when drawing offscreen, the table is printed once and the
    // new row keeps its empty name.
    if (!SdlVideo_IsStarted() || SdlVideo_IsOffscreen()) {
        ShowOnConsole(place);
        return;
    }
    // Clears the typed text and earlier presses, so the name starts empty and no press from the
    // game ends the entry.
    IO_Clear();
    // Called from a step, a frame is open: it is closed while the form draws
    // frames of its own and opened again for the rest of the step.
    bool stepFrameOpen = !GR_D3D_Start_Frame();
    GR_D3D_Finish_Frame(false);
    bool entering = place > 0;
    // The loop also ends when the run stops or a quit message arrives, leaving whatever name was
    // typed so far in the row.
    while (g_RunFlag && !g_QuitReceived) {
        ProcessMessages();
        if (entering) {
            // The row is rewritten on every pass, so backspace and new characters show at once;
            // newScore is passed again because SetEntry sets both.
            Highscore_SetEntry(place, TypedName().c_str(), newScore);
            if (g_InputLive.keyPressed[kEnterKey] || g_InputLive.keyPressed[kEscapeKey]) {
                entering = false;
                // Clearing here drops the Enter or Escape press itself, so AnyPress waits for a
                // new key or click before closing.
                IO_Clear();
            }
        } else if (AnyPress()) {
            break;
        }
        DrawForm(place, entering);
        Timing_Sleep(kFormPauseMicroseconds);
    }
    // Reopening the frame lets the rest of the calling step draw as if the form had never closed
    // it.
    if (stepFrameOpen) GR_D3D_Start_Frame();
    // Presses made in the form are dropped, so the game's next step does not see them.
    IO_Clear();
}

void Highscore_DrawTable(double x1, double y1, double x2, double y2) {
    int32_t x = static_cast<int32_t>(std::nearbyint(x1));
    int32_t y = static_cast<int32_t>(std::nearbyint(y1));
    int32_t w = static_cast<int32_t>(std::nearbyint(x2 - x1));
    // Row height is the box's height over 10, rounded: y1 = 100 and y2 = 300 give h = 20, with
    // rows at 100, 120, ... 280.
    int32_t h = static_cast<int32_t>(std::nearbyint((y2 - y1) / kHighscoreRows));
    for (int32_t place = 1; place <= kHighscoreRows; ++place) {
        float rowY = static_cast<float>(y + (place - 1) * h);
        const char* name = Highscore_GetName(place);
        // Unlike the form, names are drawn as stored, so an empty row shows the marker text rather
        // than the settings' nobody text.
        GR_Text_Draw(static_cast<float>(x), rowY, name != nullptr ? name : "", -1, -1);
        char score[256];
        snprintf(score, sizeof score, "%d", Highscore_GetValue(place));
        GR_Text_Draw(static_cast<float>(x + w - GR_Text_Width(score, -1, -1)), rowY, score, -1, -1);
    }
}
