/*
 * Keeps the high-score form's settings in file-level state and turns each high-score built-in into
 * a call on the table in world/highscore.h. The setter built-ins only change that state.
 * highscore_show_ext stores its extra arguments first, so the form it opens at once uses them.
 * Highscore_Show and Highscore_Draw read the rows from the table each time they are called.
 */
#include "builtins/function_highscore.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/int_math.h"
#include "graphics/text.h"
#include "services/highscore_form.h"
#include "world/highscore.h"
#include "world/input_state.h"
#include "world/main_loop.h"

namespace {

#define HIGHSCORE_HANDLER(name)                                                                            \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/,             \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

// The form's settings, and those the form keeps without drawing them
// (the background behind the table and the font: its text uses the overlay's).
HighscoreFormSettings g_form;
// Starts at -1 and is written only by highscore_show_ext and highscore_set_background.
int32_t g_background = -1;
std::string g_fontName = "Times New Roman";
int32_t g_fontSize = 10;

// The score of a built-in's argument: rounded, as every score is.
int32_t Score(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
// Uses the 0.5 threshold: 0.4 gives false and 0.5 gives true.
bool Flag(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i) >= 0.5; }

// A string setting takes a copy of the text; an absent text leaves it empty.
void SetText(std::string* setting, int32_t argc, const ScriptValue* args, int32_t i) {
    const char* text = MathArg_Text(argc, args, i);
    *setting = text != nullptr ? text : "";
}

HIGHSCORE_HANDLER(F_HighscoreShow) { Highscore_Show(Score(argc, args, 0)); }

// Arguments 1 to 6 are stored before the form opens for argument 0. A missing font name keeps the
// previous name, but the size is always replaced.
HIGHSCORE_HANDLER(F_HighscoreShowExt) {
    g_background = Score(argc, args, 1);
    g_form.border = Flag(argc, args, 2);
    g_form.newColour = Score(argc, args, 3);
    g_form.otherColour = Score(argc, args, 4);
    if (MathArg_Text(argc, args, 5) != nullptr) g_fontName = MathArg_Text(argc, args, 5);
    g_fontSize = Score(argc, args, 6);
    Highscore_Show(Score(argc, args, 0));
}

HIGHSCORE_HANDLER(F_HighscoreSetBackground) { g_background = Score(argc, args, 0); }
HIGHSCORE_HANDLER(F_HighscoreSetBorder) { g_form.border = Flag(argc, args, 0); }

HIGHSCORE_HANDLER(F_HighscoreSetColors) {
    g_form.backColour = Score(argc, args, 0);
    g_form.newColour = Score(argc, args, 1);
    g_form.otherColour = Score(argc, args, 2);
}

// Records the name and size as highscore_show_ext does; a non-text name leaves the old name.
HIGHSCORE_HANDLER(F_HighscoreSetFont) {
    if (MathArg_Text(argc, args, 0) != nullptr) g_fontName = MathArg_Text(argc, args, 0);
    g_fontSize = Score(argc, args, 1);
    dbg_csol.Output("Function F_HighscoreSetFont has no implementation.\n\n");
}

// The caption, the text for empty rows and the escape hint, in that order; each missing text
// becomes empty.
HIGHSCORE_HANDLER(F_HighscoreSetStrings) {
    SetText(&g_form.caption, argc, args, 0);
    SetText(&g_form.nobody, argc, args, 1);
    SetText(&g_form.escape, argc, args, 2);
}

HIGHSCORE_HANDLER(F_HighscoreClear) { Highscore_Clear(); }
HIGHSCORE_HANDLER(F_HighscoreAdd) { Highscore_Add(MathArg_Text(argc, args, 0), Score(argc, args, 1)); }

// The cast truncates the run's score toward zero instead of rounding it as Score does, so 99.7 is
// entered as 99.
HIGHSCORE_HANDLER(F_HighscoreAddCurrent) {
    Highscore_Add("DEFAULT", static_cast<int32_t>(g_RunValues.score));
    IO_Clear();
}

HIGHSCORE_HANDLER(F_HighscoreValue) { ScriptValue_SetReal(result, Highscore_GetValue(Score(argc, args, 0))); }

// A row without a name answers the empty string.
HIGHSCORE_HANDLER(F_HighscoreName) {
    const char* name = Highscore_GetName(Score(argc, args, 0));
    ScriptValue_SetString(result, name != nullptr ? name : "");
}

HIGHSCORE_HANDLER(F_DrawHighscore) {
    Highscore_Draw(MathArg_Real(argc, args, 0), MathArg_Real(argc, args, 1), MathArg_Real(argc, args, 2),
                   MathArg_Real(argc, args, 3));
}

const MathFamilyEntry kHighscoreFunctions[] = {
    {"highscore_show", F_HighscoreShow, 1},
    {"highscore_show_ext", F_HighscoreShowExt, 7},
    {"highscore_set_background", F_HighscoreSetBackground, 1},
    {"highscore_set_border", F_HighscoreSetBorder, 1},
    {"highscore_set_colors", F_HighscoreSetColors, 3},
    {"highscore_set_font", F_HighscoreSetFont, 3},
    {"highscore_set_strings", F_HighscoreSetStrings, 3},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_add_current", F_HighscoreAddCurrent, 0},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
};

}  // namespace

// Places are numbered from 1. A missing name is copied to the form as an empty string.
void Highscore_Show(int32_t newScore) {
    std::vector<HighscoreRow> rows;
    for (int32_t place = 1; place <= kHighscoreRows; ++place) {
        const char* name = Highscore_GetName(place);
        rows.push_back(HighscoreRow{name != nullptr ? name : "", Highscore_GetValue(place)});
    }
    std::string name;
    // A true answer means the form returned a name for the new score. A false answer while an
    // overlay is available enters nothing.
    if (HighscoreForm_Show(rows, newScore, g_form, &name)) {
        Highscore_Add(name.c_str(), newScore);
    } else if (!DialogOverlay_Available()) {
        // Nobody can type a name: the score is entered without one, and the
        // table goes to the console as a message box's text would.
        Highscore_Add("", newScore);
        dbg_csol.Output("%s\n", g_form.caption.c_str());
        for (int32_t place = 1; place <= kHighscoreRows; ++place) {
            const char* shown = Highscore_GetName(place);
            // Rows that hold the table's placeholder name print the nobody text set by
            // highscore_set_strings.
            if (shown != nullptr && std::string(shown) == kHighscoreNobody) shown = g_form.nobody.c_str();
            dbg_csol.Output("%2d. %s %d\n", place, shown != nullptr ? shown : "", Highscore_GetValue(place));
        }
    }
    // Runs on every path, whether or not a score was entered.
    IO_Clear();
}

// Coordinates of any size (NaN and infinities among them) give the x86
// conversion's results instead of undefined behaviour; the row positions are
// computed in 64 bits.
void Highscore_Draw(double x1, double y1, double x2, double y2) {
    // Example with ten rows: x1=10, y1=100, x2=210 and y2=300 give w=200 and h=20, so the rows
    // start at y 100, 120, … 280.
    int64_t x = int_math::RoundToInt32(x1);
    int64_t y = int_math::RoundToInt32(y1);
    int64_t w = int_math::RoundToInt32(x2 - x1);
    int64_t h = int_math::RoundToInt32((y2 - y1) / kHighscoreRows);
    for (int32_t place = 1; place <= kHighscoreRows; ++place) {
        float rowY = static_cast<float>(y + (place - 1) * h);
        const char* name = Highscore_GetName(place);
        GR_Text_Draw(static_cast<float>(x), rowY, name != nullptr ? name : "", -1, -1);
        char score[256];
        snprintf(score, sizeof score, "%d", Highscore_GetValue(place));
        // Scores are right-aligned: with x=10 and w=200, a score 30 pixels wide starts at 180 and
        // ends at x2.
        GR_Text_Draw(static_cast<float>(x + w - GR_Text_Width(score, -1, -1)), rowY, score, -1, -1);
    }
}

std::span<const MathFamilyEntry> Highscore_Functions() { return kHighscoreFunctions; }
