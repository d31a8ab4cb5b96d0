#pragma once
// The high-score built-ins of the interaction family: the table's rows
// (highscore_add, highscore_value, highscore_name, highscore_clear), its
// drawing (draw_highscore), the form that shows it and lets the player enter
// a name (highscore_show, highscore_show_ext) and the form's settings.
// InitInteractionFunctions (function_interaction.cpp) enters them.
#include <cstdint>
#include <span>

#include "builtins/function_math.h"

std::span<const MathFamilyEntry> Highscore_Functions();

// highscore_show: the form over the game window; a new score that earns a
// place is entered under the name the player types.  Where no window can
// show the form the score is entered without a name and the table goes to
// the console.  The input state is cleared afterwards.
void Highscore_Show(int32_t newScore);
// draw_highscore: the ten rows in the box, names from x1, scores ending at
// x2, one row every (y2 - y1) / 10 pixels, in the current font, colour and
// alignment.
void Highscore_Draw(double x1, double y1, double x2, double y2);
