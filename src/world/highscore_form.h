#pragma once
// The high-score form: the table drawn in the game window, over the room,
// with a row for the player's name when a new score earns a place.  The
// player types the name and ends it with Enter (or Escape); then any key or
// click closes the form.  Where no window can show it (headless runs) the
// table goes to the console and a new score is entered without a name.
#include <cstdint>
#include <string>

struct HighscoreFormSettings {
    int32_t background = -1;       // background resource drawn behind the table, -1 none
    bool border = true;            // a frame around the table
    int32_t colourBack = 0xFFFFFF; // script colours, red in the low byte
    int32_t colourNew = 0x0000FF;  // the new entry
    int32_t colourOther = 0x000000;
    std::string fontName = "Times New Roman";  // kept; text uses the current font
    int32_t fontSize = 10;
    std::string caption = "Top Ten Players";
    std::string nobody = "<nobody>";
    std::string escape = "press <Escape> to close";
};

HighscoreFormSettings& HighscoreForm_Settings();

// Shows the form for a new score (rounded by the caller).
void HighscoreForm_Show(int32_t newScore);

// The ten rows in the box: names from x1, scores ending at x2, one row every
// (y2 - y1) / 10 pixels, in the current font, colour and alignment.
void Highscore_DrawTable(double x1, double y1, double x2, double y2);
