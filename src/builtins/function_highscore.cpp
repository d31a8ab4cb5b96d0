#include "builtins/function_highscore.h"

#include <string>

#include "foundation/console.h"
#include "world/highscore.h"
#include "world/highscore_form.h"
#include "world/input_state.h"
#include "world/main_loop.h"

namespace {

#define HIGHSCORE_HANDLER(name)                                                                            \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/,             \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

// The score of a built-in's argument: rounded, as every score is.
int32_t Score(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
bool Flag(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i) >= 0.5; }

// A string setting takes a copy of the text; an absent text leaves it empty.
void SetText(std::string* setting, int32_t argc, const ScriptValue* args, int32_t i) {
    const char* text = MathArg_Text(argc, args, i);
    *setting = text != nullptr ? text : "";
}

HIGHSCORE_HANDLER(F_HighscoreShow) {
    HighscoreForm_Show(Score(argc, args, 0));
    IO_Clear();
}

HIGHSCORE_HANDLER(F_HighscoreShowExt) {
    HighscoreFormSettings& s = HighscoreForm_Settings();
    s.background = Score(argc, args, 1);
    s.border = Flag(argc, args, 2);
    s.colourNew = Score(argc, args, 3);
    s.colourOther = Score(argc, args, 4);
    if (MathArg_Text(argc, args, 5) != nullptr) s.fontName = MathArg_Text(argc, args, 5);
    s.fontSize = Score(argc, args, 6);
    HighscoreForm_Show(Score(argc, args, 0));
    IO_Clear();
}

HIGHSCORE_HANDLER(F_HighscoreSetBackground) { HighscoreForm_Settings().background = Score(argc, args, 0); }
HIGHSCORE_HANDLER(F_HighscoreSetBorder) { HighscoreForm_Settings().border = Flag(argc, args, 0); }

HIGHSCORE_HANDLER(F_HighscoreSetColors) {
    HighscoreFormSettings& s = HighscoreForm_Settings();
    s.colourBack = Score(argc, args, 0);
    s.colourNew = Score(argc, args, 1);
    s.colourOther = Score(argc, args, 2);
}

HIGHSCORE_HANDLER(F_HighscoreSetFont) {
    HighscoreFormSettings& s = HighscoreForm_Settings();
    if (MathArg_Text(argc, args, 0) != nullptr) s.fontName = MathArg_Text(argc, args, 0);
    s.fontSize = Score(argc, args, 1);
    dbg_csol.Output("Function F_HighscoreSetFont has no implementation.\n\n");
}

HIGHSCORE_HANDLER(F_HighscoreSetStrings) {
    HighscoreFormSettings& s = HighscoreForm_Settings();
    SetText(&s.caption, argc, args, 0);
    SetText(&s.nobody, argc, args, 1);
    SetText(&s.escape, argc, args, 2);
}

HIGHSCORE_HANDLER(F_HighscoreClear) { Highscore_Clear(); }
HIGHSCORE_HANDLER(F_HighscoreAdd) { Highscore_Add(MathArg_Text(argc, args, 0), Score(argc, args, 1)); }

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
    Highscore_DrawTable(MathArg_Real(argc, args, 0), MathArg_Real(argc, args, 1), MathArg_Real(argc, args, 2),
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

std::span<const MathFamilyEntry> Highscore_Functions() { return kHighscoreFunctions; }
