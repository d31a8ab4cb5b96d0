#pragma once
// The high-score built-ins of the interaction family: the table's rows
// (highscore_add, highscore_value, highscore_name, highscore_clear), its
// drawing (draw_highscore), the form that shows it and lets the player enter
// a name (highscore_show, highscore_show_ext) and the form's settings.
// InitInteractionFunctions (function_interaction.cpp) enters them.
#include <span>

#include "builtins/function_math.h"

std::span<const MathFamilyEntry> Highscore_Functions();
