// The action family, second half: questions, code, score, lives and health,
// drawing, the action particle system, CD audio and the remaining actions.
// Registration is at the end of function_action.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/cd_audio.h"
#include "builtins/function_action.h"
#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "foundation/random.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "graphics/particle.h"
#include "graphics/primitives.h"
#include "graphics/text.h"
#include "platform/address_open.h"
#include "platform/message_box.h"
#include "resources/background.h"
#include "resources/event_table.h"
#include "resources/script.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "script/code_error.h"
#include "script/error_report.h"
#include "world/command.h"
#include "world/event.h"
#include "world/highscore.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/main_loop.h"
#include "world/main_window.h"
#include "world/room.h"
#include "world/startup.h"

// Gives every handler the one built-in signature (result, self, other, argc, args), so each fits
// the table at the end. The attributes keep handlers that ignore some parameters from raising
// warnings.
#define ACTION_HANDLER(name) \
    void name([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self, \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

namespace {

// These forward to the family's ActionArg_ readers, so every handler here follows the same
// rounding, narrowing and flag rules.
double Real(int32_t argc, const ScriptValue* args, int32_t i) { return ActionArg_Real(argc, args, i); }
int32_t Int(int32_t argc, const ScriptValue* args, int32_t i) { return ActionArg_Int(argc, args, i); }
float Float(int32_t argc, const ScriptValue* args, int32_t i) { return ActionArg_Float(argc, args, i); }
bool Flag(int32_t argc, const ScriptValue* args, int32_t i) { return ActionArg_Flag(argc, args, i); }
// Stores the answer as the real 1 or 0. A handler that returns before calling it leaves result as
// the caller passed it in.
void SetFlag(ScriptValue* result, bool value) { ScriptValue_SetReal(result, value ? 1 : 0); }

// The blend colour given, with alpha 1, to every sprite and background draw in this file.
constexpr int kWhite = 0xFFFFFF;
// The Other events raised when lives or health run out.
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherNoMoreHealth = 9;
// The comparisons of the question actions: 1 less, 2 greater, 3 less or
// equal, 4 greater or equal; any other value is equal.
constexpr int32_t kLess = 1, kGreater = 2, kLessOrEqual = 3, kGreaterOrEqual = 4;
// action_if_dice draws below sides * kDiceScale and is true for kDiceScale or less.
constexpr double kDiceScale = 1000;
// action_if_aligned allows less than this from a multiple.
constexpr double kAlignTolerance = 0.001;
// action_draw_variable shows at most this many bytes of a string.
constexpr size_t kVariableTextMax = 1023;
// action_highscore_show's box reaches this far from the room's centre.
constexpr int32_t kHighscoreHalfSide = 100;
// action_execute_script passes the script this many arguments.
constexpr int32_t kScriptArguments = 5;

// ---- questions ---------------------------------------------------------------------

// The sign of d as the comparisons read it.
bool Compare(double d, int32_t operation) {
    // d is a difference or a sign. For example, operation 3 with d = 0 gives true, and operation 7
    // falls through to equal.
    switch (operation) {
        case kLess: return d < 0;
        case kGreater: return d > 0;
        case kLessOrEqual: return d <= 0;
        case kGreaterOrEqual: return d >= 0;
        default: return d == 0;
    }
}

// The three-way comparisons (score, lives, health, instance counts): only
// less, greater and equal.
bool CompareThreeWay(double current, double value, int32_t operation) {
    // Operations 3 and 4 are not told apart here and fall to equal. For example, kLessOrEqual with
    // current 5 and value 3 gives false, because 5 != 3.
    if (operation == kLess) return current < value;
    if (operation == kGreater) return current > value;
    return current == value;
}

// Argument 2 picks the test: nonzero uses Command_PlaceEmpty, zero uses Command_PlaceFree. The
// position comes from arguments 0 and 1. With no self the result is left untouched.
ACTION_HANDLER(F_ActionIfEmpty) {
    if (self == nullptr) return;
    float x, y;
    Action_Position(self, argc, args, 0, &x, &y);
    SetFlag(result, Int(argc, args, 2) != 0 ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y));
}

// Exactly the negation of action_if_empty with the same argument layout, so the two actions always
// give opposite answers.
ACTION_HANDLER(F_ActionIfCollision) {
    if (self == nullptr) return;
    float x, y;
    Action_Position(self, argc, args, 0, &x, &y);
    SetFlag(result, !(Int(argc, args, 2) != 0 ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y)));
}

ACTION_HANDLER(F_ActionIf) {
    // Argument 0 is copied through unchanged rather than turned into a flag, so a string comes
    // back as the string.
    if (argc >= 1) ScriptValue_Copy(result, &args[0]);
}

ACTION_HANDLER(F_ActionIfNumber) {
    // Argument 0 is the object whose instances are counted. Arguments 1 and 2 are the value and
    // the three-way operation.
    double count = Command_InstanceNumber(Int(argc, args, 0));
    SetFlag(result, CompareThreeWay(count, Real(argc, args, 1), Int(argc, args, 2)));
}

ACTION_HANDLER(F_ActionIfObject) {
    if (self == nullptr) return;
    float x, y;
    Action_Position(self, argc, args, 1, &x, &y);
    int32_t object = Int(argc, args, 0);
    // The kTargetSelf and kTargetOther codes are turned into real instance ids before the meeting
    // test. When other is null, kTargetOther is passed on as it is.
    if (object == kTargetSelf) object = self->GetId();
    if (object == kTargetOther && other != nullptr) object = other->GetId();
    SetFlag(result, Command_PlaceMeeting(self, x, y, object));
}

// '#' is a line break and "\#" a '#', as in the other message texts.
std::string QuestionText(const char* text) {
    std::string out;
    // A null text reads as empty. For example, "a#b\#c" becomes "a", a line break, then "b#c". The
    // ++p skips the '#' after a backslash. A backslash before any other character, or at the end,
    // is kept as it is.
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (p[0] == '\\' && p[1] == '#') {
            out += '#';
            ++p;
        } else {
            out += *p == '#' ? '\n' : *p;
        }
    }
    return out;
}

void ClearInput() {
    // Window messages queued while the modal box was open are processed first, and IO_Clear runs
    // only after them.
    ProcessMessages();
    IO_Clear();
}

ACTION_HANDLER(F_ActionIfQuestion) {
    std::string text = QuestionText(MathArg_Text(argc, args, 0));
    // The box has an empty caption and Yes as the default button. Only a Yes answer gives true.
    MessageBoxAnswer answer = MessageBox_Show("", text.c_str(), MessageBoxButtons::YesNo, MessageBoxAnswer::Yes,
                                              MessageBoxIcon::Information);
    SetFlag(result, answer == MessageBoxAnswer::Yes);
    ClearInput();
}

ACTION_HANDLER(F_ActionIfDice) {
    double sides = Real(argc, args, 0);
    // Sides of 1 or less, including 0 and negatives, always give true. NaN fails this test and
    // goes on to the clamp below. For example, with sides 6 the range is 6000, and the result is
    // true when the draw is 1000 or less, which is roughly a sixth of the range.
    if (sides <= 1) return SetFlag(result, true);
    double range = std::round(sides * kDiceScale);
    if (!(range < INT32_MAX)) range = INT32_MAX;  // NaN and the huge alike
    SetFlag(result, Random_Int(static_cast<int32_t>(range)) <= kDiceScale);
}

ACTION_HANDLER(F_ActionIfMouse) {
    // For a button from 1 to kInputMouseButtons, the result is true when that button is held or
    // released. The second argument is passed as 0 in both calls. Any other code, such as 0, gives
    // true only when no button is held; releases are not checked in that case.
    int32_t button = Int(argc, args, 0);
    if (button >= 1 && button <= kInputMouseButtons) {
        return SetFlag(result, IO_MouseHeld(button, 0) || IO_MouseReleased(button, 0));
    }
    bool held = false;
    for (int32_t b = 1; b <= kInputMouseButtons; ++b) held = held || IO_MouseHeld(b, 0);
    SetFlag(result, !held);
}

bool Aligned(double position, double snap) {
    // A snap of 0 or less counts as aligned. For example, 64.0005 with snap 32 is 0.0005 from 64,
    // so it is aligned. 63.5 with snap 32 rounds to 64 and is 0.5 off, so it is not.
    return snap <= 0 || std::fabs(position - std::round(position / snap) * snap) < kAlignTolerance;
}

ACTION_HANDLER(F_ActionIfAligned) {
    if (self == nullptr) return;
    // Arguments 0 and 1 are the horizontal and vertical snaps; both of self's coordinates must
    // align. With no self the result is left untouched.
    SetFlag(result, Aligned(self->GetX(), Real(argc, args, 0)) && Aligned(self->GetY(), Real(argc, args, 1)));
}

// Strings compare by their first differing byte (unsigned, the terminator
// included, so a text is smaller than its longer continuations); reals by
// their difference.
ACTION_HANDLER(F_ActionIfVariable) {
    // False is set first, so every early return reports false.
    SetFlag(result, false);
    if (argc < 2) return;
    const ScriptValue& variable = args[0];
    const ScriptValue& value = args[1];
    // One string against one non-string is reported as an error and stays false. Two strings, or
    // two non-strings, go on to be compared.
    if ((variable.kind == VALUE_STRING) != (value.kind == VALUE_STRING)) {
        Error_Show_Action("Cannot compare arguments.", false);
        return;
    }
    double d = 0;
    if (variable.kind == VALUE_STRING) {
        // strcmp's result is collapsed to -1, 0 or 1 for Compare. For example, "ab" against "abc"
        // gives -1, so kLess is true.
        int c = std::strcmp(ScriptValue_Text(&variable), ScriptValue_Text(&value));
        d = c < 0 ? -1 : c > 0 ? 1 : 0;
    } else {
        // For example, 3 against 5 gives d = -2, so operations 1 and 3 are true.
        d = variable.real - value.real;
    }
    SetFlag(result, Compare(d, Int(argc, args, 2)));
}

ACTION_HANDLER(F_ActionIfScore) {
    // Score, lives and health are read straight from g_RunValues. Argument 0 is the value and
    // argument 1 the operation.
    SetFlag(result, CompareThreeWay(g_RunValues.score, Real(argc, args, 0), Int(argc, args, 1)));
}
ACTION_HANDLER(F_ActionIfLife) {
    SetFlag(result, CompareThreeWay(g_RunValues.lives, Real(argc, args, 0), Int(argc, args, 1)));
}
ACTION_HANDLER(F_ActionIfHealth) {
    SetFlag(result, CompareThreeWay(g_RunValues.health, Real(argc, args, 0), Int(argc, args, 1)));
}

// ---- code --------------------------------------------------------------------------

ACTION_HANDLER(F_ActionExecuteScript) {
    // Argument 0 is the script; arguments 1 to 5 fill five fixed slots, and any missing ones stay
    // zero. For example, argc 3 fills slots 0 and 1 from args 1 and 2, and slots 2 to 4 stay zero.
    ScriptValue arguments[kScriptArguments];
    for (int32_t i = 0; i < kScriptArguments; ++i) {
        arguments[i] = ScriptValue_Zero();
        if (i + 1 < argc) ScriptValue_Copy(&arguments[i], &args[i + 1]);
    }
    ScriptValue value = ScriptValue_Zero();
    // The error flag is cleared before the call, so afterwards it reflects only this script. It is
    // shown as an action error and then cleared again, so later code does not see it.
    Code_Error_Clear();
    Script_Perform(Int(argc, args, 0), self, other, kScriptArguments, &value, arguments);
    if (Code_Error_Flag()) {
        Error_Show_Action(Code_Error_LastText(), false);
        Code_Error_Clear();
    }
    // The previous result is freed before the script's return value takes its place. The local
    // argument copies are freed last.
    ScriptValue_Free(result);
    *result = value;
    for (ScriptValue& argument : arguments) ScriptValue_Free(&argument);
}

// ---- score, lives and health -------------------------------------------------------

double RelativeValue(double value, double current) { return Action_Relative() ? value + current : value; }

ACTION_HANDLER(F_ActionSetScore) {
    // Argument 0 is rounded half to even first. For example, with score 100 and argument 10,
    // relative gives 110 and absolute gives 10.
    g_RunValues.score = RelativeValue(Int(argc, args, 0), g_RunValues.score);
}

// "caption" then the number, at (x, y) relative.
void DrawNumber(CInstance* self, int32_t argc, const ScriptValue* args, double number) {
    // Arguments 0 and 1 give the position and argument 2 the caption; a missing caption reads as
    // empty. The number is rounded to an integer. For example, caption "Score: " with score 120.4
    // draws "Score: 120".
    float x, y;
    Action_Position(self, argc, args, 0, &x, &y);
    const char* caption = MathArg_Text(argc, args, 2);
    std::string text = std::string(caption != nullptr ? caption : "") +
                       std::to_string(int_math::RoundToInt32(number));
    GR_Text_Draw(x, y, text.c_str(), -1, -1);
}

// Score and lives share DrawNumber, so both actions take the same argument layout.
ACTION_HANDLER(F_ActionDrawScore) { DrawNumber(self, argc, args, g_RunValues.score); }
ACTION_HANDLER(F_ActionDrawLife) { DrawNumber(self, argc, args, g_RunValues.lives); }

// The table through draw_highscore, in a 200 by 200 box at the room's centre.
ACTION_HANDLER(F_ActionHighscoreShow) {
    // With no room the centre is (0, 0). For example, a 640 by 480 room gives the box (220, 140)
    // to (420, 340). Only these four coordinates are passed on; the action's own arguments are not
    // read.
    int32_t cx = g_RunRoom != nullptr ? g_RunRoom->width / 2 : 0;
    int32_t cy = g_RunRoom != nullptr ? g_RunRoom->height / 2 : 0;
    ScriptValue box[4] = {{VALUE_REAL, nullptr, double(cx - kHighscoreHalfSide)},
                          {VALUE_REAL, nullptr, double(cy - kHighscoreHalfSide)},
                          {VALUE_REAL, nullptr, double(cx + kHighscoreHalfSide)},
                          {VALUE_REAL, nullptr, double(cy + kHighscoreHalfSide)}};
    ScriptValue ignored = ScriptValue_Zero();
    // Calling the built-in by name makes the action draw exactly as draw_highscore does. Its
    // return value is discarded. If no such built-in exists, nothing is drawn.
    Action_CallBuiltin("draw_highscore", &ignored, self, other, 4, box);
    ScriptValue_Free(&ignored);
}

ACTION_HANDLER(F_ActionHighscoreClear) { Highscore_Clear(); }

// Running out (from 1 or more to below 1) raises no-more-lives once.
ACTION_HANDLER(F_ActionSetLife) {
    // The sum is rounded to an integer. For example, lives 1 with a relative -1 gives 0 and raises
    // the event. Going from 0 to -1 does not raise it again, because old is below 1.
    double old = g_RunValues.lives;
    g_RunValues.lives = int_math::RoundToInt32(RelativeValue(Int(argc, args, 0), old));
    if (old >= 1 && g_RunValues.lives < 1) Perform_Event_All(EVENT_OTHER, kOtherNoMoreLives);
}

// The sprite is argument 2; when it is missing, nothing is drawn and nothing is reported. Frame 0
// is drawn once per life, each copy one sprite width to the right of the last. For example, 3
// lives with a 16-wide sprite at x 10 draw at 10, 26 and 42. A count of 0 or less draws nothing.
ACTION_HANDLER(F_ActionDrawLifeImages) {
    const CSprite* sprite = Sprite_Data(Int(argc, args, 2));
    if (sprite == nullptr) return;
    float x, y;
    Action_Position(self, argc, args, 0, &x, &y);
    int32_t lives = int_math::RoundToInt32(g_RunValues.lives);
    for (int32_t i = 0; i < lives; ++i)
        sprite->Draw(0, x + float(i) * float(sprite->GetWidth()), y, 1, 1, 0, kWhite, 1);
}

// Running out (from above 0 to 0 or below) raises no-more-health once.
ACTION_HANDLER(F_ActionSetHealth) {
    // Health is not rounded. For example, health 5 with a relative -5 reaches 0 and raises the
    // event. A further drop from 0 raises nothing.
    double old = g_RunValues.health;
    g_RunValues.health = RelativeValue(Real(argc, args, 0), old);
    if (old > 0 && g_RunValues.health <= 0) Perform_Event_All(EVENT_OTHER, kOtherNoMoreHealth);
}

// The colour codes of the health bar, red in the low byte: 0 none, then
// black, gray, silver, white, maroon, green, olive, navy, purple, teal, red,
// lime, yellow, blue, fuchsia, aqua.
constexpr int kHealthColours[] = {0,        0,        0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                  0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                  0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
// Seventeen codes, 0 to 16; codes 0 and 1 are both 0.
constexpr int32_t kHealthColourCount = sizeof kHealthColours / sizeof kHealthColours[0];

// Codes outside the table, negative or 17 and up, give 0. For example, code 11 gives 0x0000FF.
int HealthColour(int32_t code) { return code >= 0 && code < kHealthColourCount ? kHealthColours[code] : 0; }

// Bar codes: 0 red-yellow-lime, 1 black-gray-white, 2.. one colour of the
// list from black on.
void BarColours(int32_t code, int* low, int* middle, int* high) {
    // Codes from 2 up are shifted down by one into the table. For example, code 2 gives black from
    // entry 1, and code 12 gives red from entry 11. Negative codes, and codes past 17, give 0 for
    // all three colours.
    if (code == 0) {
        *low = 0x0000FF, *middle = 0x00FFFF, *high = 0x00FF00;
    } else if (code == 1) {
        *low = 0, *middle = 0x808080, *high = 0xFFFFFF;
    } else {
        *low = *middle = *high = code >= 2 ? HealthColour(code - 1) : 0;
    }
}

// Both corners go through Action_Position. The colour passed before the bar colours comes from
// argument 4 through HealthColour, and the bar colours come from argument 5. The health is
// narrowed to a float.
ACTION_HANDLER(F_ActionDrawHealth) {
    float x1, y1, x2, y2;
    Action_Position(self, argc, args, 0, &x1, &y1);
    Action_Position(self, argc, args, 2, &x2, &y2);
    int low, middle, high;
    BarColours(Int(argc, args, 5), &low, &middle, &high);
    GR_Draw_Healthbar(x1, y1, x2, y2, static_cast<float>(g_RunValues.health), HealthColour(Int(argc, args, 4)), low,
                      middle, high, 0, Flag(argc, args, 4), true);
}

void SetCaption(char** caption, const char* text) {
    // The caption held before is released with MEM_FREE before the field takes the new text.
    MEM_FREE(*caption);
    *caption = ScriptValue_DupText(text);
}

ACTION_HANDLER(F_ActionSetCaption) {
    // A section is shown only when its flag rounds to exactly 1. For example, 0.6 rounds to 1 and
    // is shown, while 2 is not. This is stricter than the usual flag rule. The arguments come in
    // pairs of flag and caption for score, lives and health.
    g_RunValues.captionsSet = true;
    g_RunValues.showScore = Int(argc, args, 0) == 1;
    SetCaption(&g_RunValues.captionScore, MathArg_Text(argc, args, 1));
    g_RunValues.showLives = Int(argc, args, 2) == 1;
    SetCaption(&g_RunValues.captionLives, MathArg_Text(argc, args, 3));
    g_RunValues.showHealth = Int(argc, args, 4) == 1;
    SetCaption(&g_RunValues.captionHealth, MathArg_Text(argc, args, 5));
}

// ---- drawing (positions relative) --------------------------------------------------

ACTION_HANDLER(F_ActionDrawSprite) {
    // A missing sprite is reported and nothing is drawn. A negative subimage uses self's
    // image_index, or 0 with no self, and the value is then floored. For example, image_index 2.7
    // draws frame 2.
    const CSprite* sprite = Sprite_Data(Int(argc, args, 0));
    if (sprite == nullptr) {
        Error_Show_Action("Trying to draw a non-existing sprite.", false);
        return;
    }
    double subimage = Real(argc, args, 3);
    if (subimage < 0) subimage = self != nullptr ? self->image_index : 0;
    float x, y;
    Action_Position(self, argc, args, 1, &x, &y);
    sprite->Draw(int_math::TruncToInt32(std::floor(subimage)), x, y, 1, 1, 0, kWhite, 1);
}

// A missing background is reported. Without the argument 3 flag it is drawn once at scale 1. With
// the flag it is tiled both ways, starting from (x, y), over the room's size, or a size of 0 with
// no room.
ACTION_HANDLER(F_ActionDrawBackground) {
    const CBackground* background = Background_Data(Int(argc, args, 0));
    if (background == nullptr) {
        Error_Show_Action("Trying to draw a non-existing background.", false);
        return;
    }
    float x, y;
    Action_Position(self, argc, args, 1, &x, &y);
    if (!Flag(argc, args, 3)) return background->DrawExt(x, y, 1, 1, 0, kWhite, 1);
    float width = g_RunRoom != nullptr ? float(g_RunRoom->width) : 0;
    float height = g_RunRoom != nullptr ? float(g_RunRoom->height) : 0;
    background->DrawTiled(x, y, 1, 1, true, true, 0, 0, width, height, kWhite, 1);
}

// A missing or null text becomes "", so the text draws always get a valid string.
const char* TextArg(int32_t argc, const ScriptValue* args, int32_t i) {
    const char* text = MathArg_Text(argc, args, i);
    return text != nullptr ? text : "";
}

// Argument 0 is the text; arguments 1 and 2 are the position.
ACTION_HANDLER(F_ActionDrawText) {
    float x, y;
    Action_Position(self, argc, args, 1, &x, &y);
    GR_Text_Draw(x, y, TextArg(argc, args, 0), -1, -1);
}

// Arguments 3 to 5 are narrowed to floats and passed on in order, after the text.
ACTION_HANDLER(F_ActionDrawTextTransformed) {
    float x, y;
    Action_Position(self, argc, args, 1, &x, &y);
    GR_Text_Draw_Transformed(x, y, TextArg(argc, args, 0), -1, -1, Float(argc, args, 3), Float(argc, args, 4),
                             Float(argc, args, 5));
}

// A whole number as "%d", any other real in ten places with two decimals.
std::string VariableText(int32_t argc, const ScriptValue* args) {
    // Strings are cut to 1023 bytes. A whole number within int range prints plainly: 5.0 gives
    // "5". Other numbers use ten columns and two decimals, so 2.5 gives "      2.50" and 3e10
    // gives "30000000000.00". snprintf cuts longer output, such as 1e300, at 63 bytes.
    if (MathArg_IsString(argc, args, 0)) {
        std::string text = TextArg(argc, args, 0);
        if (text.size() > kVariableTextMax) text.resize(kVariableTextMax);
        return text;
    }
    double value = Real(argc, args, 0);
    char buffer[64];
    if (value == std::round(value) && std::fabs(value) <= INT32_MAX)
        std::snprintf(buffer, sizeof buffer, "%d", int_math::RoundToInt32(value));
    else
        std::snprintf(buffer, sizeof buffer, "%10.2f", value);
    return buffer;
}

// Argument 0 is the value; arguments 1 and 2 are the position.
ACTION_HANDLER(F_ActionDrawVariable) {
    float x, y;
    Action_Position(self, argc, args, 1, &x, &y);
    GR_Text_Draw(x, y, VariableText(argc, args).c_str(), -1, -1);
}

// The box of arguments 0 to 3, both corners relative.
struct Box {
    float x1, y1, x2, y2;
};
// Each corner is moved on its own, so a relative box keeps its size. For example, self at (100,
// 50) with arguments 0, 0, 32, 16 gives (100, 50) to (132, 66).
Box BoxArgs(CInstance* self, int32_t argc, const ScriptValue* args) {
    Box box;
    Action_Position(self, argc, args, 0, &box.x1, &box.y1);
    Action_Position(self, argc, args, 2, &box.x2, &box.y2);
    return box;
}

ACTION_HANDLER(F_ActionDrawRectangle) {
    Box b = BoxArgs(self, argc, args);
    // Argument 4, read as a flag, goes as GR_Draw_Rectangle's last argument.
    GR_Draw_Rectangle(b.x1, b.y1, b.x2, b.y2, Flag(argc, args, 4));
}

// Corner colours run top-left, top-right, bottom-right, bottom-left.
ACTION_HANDLER(F_ActionDrawGradientHor) {
    // c1 goes on the left two corners and c2 on the right two.
    Box b = BoxArgs(self, argc, args);
    int c1 = Int(argc, args, 4), c2 = Int(argc, args, 5);
    GR_Draw_Rectangle_Color(b.x1, b.y1, b.x2, b.y2, c1, c2, c2, c1, false);
}
ACTION_HANDLER(F_ActionDrawGradientVert) {
    // c1 goes on the top two corners and c2 on the bottom two.
    Box b = BoxArgs(self, argc, args);
    int c1 = Int(argc, args, 4), c2 = Int(argc, args, 5);
    GR_Draw_Rectangle_Color(b.x1, b.y1, b.x2, b.y2, c1, c1, c2, c2, false);
}

ACTION_HANDLER(F_ActionDrawEllipse) {
    Box b = BoxArgs(self, argc, args);
    GR_Draw_Ellipse_Plain(b.x1, b.y1, b.x2, b.y2, Flag(argc, args, 4));
}
ACTION_HANDLER(F_ActionDrawEllipseGradient) {
    Box b = BoxArgs(self, argc, args);
    // Arguments 4 and 5 are the two colours, passed on as integers.
    GR_Draw_Ellipse_Color(b.x1, b.y1, b.x2, b.y2, Int(argc, args, 4), Int(argc, args, 5), false);
}

ACTION_HANDLER(F_ActionDrawLine) {
    Box b = BoxArgs(self, argc, args);
    GR_Draw_Line(b.x1, b.y1, b.x2, b.y2);
}
ACTION_HANDLER(F_ActionDrawArrow) {
    Box b = BoxArgs(self, argc, args);
    // Argument 4, narrowed to a float, follows the corners.
    GR_Draw_Arrow(b.x1, b.y1, b.x2, b.y2, Float(argc, args, 4));
}

// None of the shape actions here take a colour of their own, except the gradients; they use
// whatever is set here.
ACTION_HANDLER(F_ActionColor) { GR_SetColor(Int(argc, args, 0)); }

ACTION_HANDLER(F_ActionFont) {
    // Argument 0 is the font and argument 1 the horizontal alignment.
    GR_Text_Set_Font(Int(argc, args, 0));
    GR_Text_Set_Halign(Int(argc, args, 1));
}

// ---- the action particle system ------------------------------------------------------

// One system for all particle actions, and the particle types and emitters
// that the actions name by slot number.  A slot holds an id, or -1 when
// empty; numbers outside the slots name nothing.
constexpr int32_t kParticleSlots = 16;
// As g_particles has static storage, the arrays start at 0; Action_ResetParticles sets every entry
// to -1.
struct ActionParticles {
    int system = -1;
    int types[kParticleSlots];
    int emitters[kParticleSlots];
};
ActionParticles g_particles;

// Valid slots are 0 to 15.
bool InSlots(int32_t slot) { return slot >= 0 && slot < kParticleSlots; }

// The system, made when there is none (any emitters went with the old one).
int ActionSystem() {
    // A new system is made when there is none, either never made or destroyed. Emitter slots are
    // reset because their ids belonged to the old system; type slots are kept.
    if (!ParticleSystem_Exists(g_particles.system)) {
        g_particles.system = ParticleSystem_Create();
        std::fill(std::begin(g_particles.emitters), std::end(g_particles.emitters), -1);
    }
    return g_particles.system;
}

// The type in a slot, or -1 for an empty slot or a number outside them.
int SlotType(int32_t slot) {
    // The stored id is checked against the particle layer, so a type destroyed elsewhere reads as
    // an empty slot.
    if (!InSlots(slot) || !ParticleType_Exists(g_particles.types[slot])) return -1;
    return g_particles.types[slot];
}

// The type of argument 0's slot, made when the slot is empty; -1 outside the slots.
int TypeArg(int32_t argc, const ScriptValue* args) {
    // A number outside the slots gives -1, and every caller then does nothing. An empty or stale
    // slot gets a new type, and later calls on the same slot reuse it.
    int32_t slot = Int(argc, args, 0);
    if (!InSlots(slot)) return -1;
    if (SlotType(slot) < 0) g_particles.types[slot] = ParticleType_Create();
    return g_particles.types[slot];
}

// The emitter in a slot of the current system, or -1.
int SlotEmitter(int32_t slot) {
    // Ids are checked against the current system, so after the system is made again the old
    // emitter ids read as -1.
    if (!InSlots(slot) || !ParticleSystem_Exists(g_particles.system)) return -1;
    int emitter = g_particles.emitters[slot];
    return Emitter_Exists(g_particles.system, emitter) ? emitter : -1;
}

// Empties every slot; the types of the old slots are destroyed, as nothing
// else can reach them.
void ClearSlots() {
    // Only types that still exist are destroyed; every slot is set to -1 either way.
    for (int32_t slot = 0; slot < kParticleSlots; ++slot) {
        if (SlotType(slot) >= 0) ParticleType_Destroy(g_particles.types[slot]);
        g_particles.types[slot] = -1;
        g_particles.emitters[slot] = -1;
    }
}

// The existing system is reused and cleared rather than made again. Depth comes from argument 0,
// and then all type and emitter slots are emptied.
ACTION_HANDLER(F_ActionPartSystCreate) {
    int system = ActionSystem();
    ParticleSystem_Clear(system);
    ParticleSystem_Depth(system, static_cast<float>(Int(argc, args, 0)));
    ClearSlots();
}

ACTION_HANDLER(F_ActionPartSystDestroy) {
    // The slots are left as they are. Emitter ids read as -1 through SlotEmitter from now on, and
    // the next ActionSystem resets them.
    if (ParticleSystem_Exists(g_particles.system)) ParticleSystem_Destroy(g_particles.system);
    g_particles.system = -1;
}

ACTION_HANDLER(F_ActionPartSystClear) {
    // Only the live particles go; types, emitters and depth stay.
    if (ParticleSystem_Exists(g_particles.system)) ParticleSystem_ClearParticles(g_particles.system);
}

ACTION_HANDLER(F_ActionPartTypeCreateOld) {
    // Making sure the system exists comes first. Argument 1 is the shape, arguments 2 and 3 go to
    // ParticleType_Size, and arguments 4 and 5 are the two colours.
    ActionSystem();
    int type = TypeArg(argc, args);
    if (type < 0) return;
    ParticleType_Shape(type, Int(argc, args, 1));
    ParticleType_Size(type, Float(argc, args, 2), Float(argc, args, 3), 0, 0);
    ParticleType_Color2(type, Int(argc, args, 4), Int(argc, args, 5));
}

ACTION_HANDLER(F_ActionPartTypeCreate) {
    ActionSystem();
    int type = TypeArg(argc, args);
    if (type < 0) return;
    ParticleType_Shape(type, Int(argc, args, 1));
    // Argument 2 is the sprite. Arguments 3 to 5 go to ParticleType_Size, followed by 0.
    ParticleType_Sprite(type, Int(argc, args, 2), true, false, false);
    ParticleType_Size(type, Float(argc, args, 3), Float(argc, args, 4), Float(argc, args, 5), 0);
}

ACTION_HANDLER(F_ActionPartTypeColor) {
    int type = TypeArg(argc, args);
    if (type < 0) return;
    // A nonzero argument 1 picks ParticleType_Color2; zero picks ParticleType_ColorMix. Both take
    // the colours from arguments 2 and 3.
    if (Int(argc, args, 1) != 0)
        ParticleType_Color2(type, Int(argc, args, 2), Int(argc, args, 3));
    else
        ParticleType_ColorMix(type, Int(argc, args, 2), Int(argc, args, 3));
    ParticleType_Alpha2(type, Float(argc, args, 4), Float(argc, args, 5));
}

ACTION_HANDLER(F_ActionPartTypeLife) {
    int type = TypeArg(argc, args);
    // Arguments 1 and 2 are passed as integers.
    if (type >= 0) ParticleType_Life(type, Int(argc, args, 1), Int(argc, args, 2));
}

ACTION_HANDLER(F_ActionPartTypeSpeed) {
    int type = TypeArg(argc, args);
    if (type < 0) return;
    // Arguments 1 and 2 set speed and arguments 3 and 4 set direction. Argument 5 is negated: for
    // example, 0.1 is passed as -0.1.
    ParticleType_Speed(type, Float(argc, args, 1), Float(argc, args, 2), -Float(argc, args, 5), 0);
    ParticleType_Direction(type, Float(argc, args, 3), Float(argc, args, 4), 0, 0);
}

ACTION_HANDLER(F_ActionPartTypeGravity) {
    int type = TypeArg(argc, args);
    // Arguments 1 and 2 are narrowed to floats.
    if (type >= 0) ParticleType_Gravity(type, Float(argc, args, 1), Float(argc, args, 2));
}

ACTION_HANDLER(F_ActionPartTypeSecondary) {
    int type = TypeArg(argc, args);
    if (type < 0) return;
    // The types named here come through SlotType, so an empty or out-of-range slot passes -1 and,
    // unlike TypeArg, is not made. The counts are arguments 2 and 4, and the type slots are
    // arguments 1 and 3.
    ParticleType_Step(type, Int(argc, args, 2), SlotType(Int(argc, args, 1)));
    ParticleType_Death(type, Int(argc, args, 4), SlotType(Int(argc, args, 3)));
}

ACTION_HANDLER(F_ActionPartEmitCreate) {
    // A slot outside the range does nothing. The emitter is made only when the slot is empty or
    // stale. Arguments 2 to 5 go as floats, then argument 1 as an integer, then 0.
    int32_t slot = Int(argc, args, 0);
    if (!InSlots(slot)) return;
    int system = ActionSystem();
    if (SlotEmitter(slot) < 0) g_particles.emitters[slot] = Emitter_Create(system);
    Emitter_Region(system, g_particles.emitters[slot], Float(argc, args, 2), Float(argc, args, 3), Float(argc, args, 4),
                   Float(argc, args, 5), Int(argc, args, 1), 0);
}

ACTION_HANDLER(F_ActionPartEmitDestroy) {
    int32_t slot = Int(argc, args, 0);
    // SlotEmitter gives -1 for numbers outside the slots, so a nonnegative emitter means slot is a
    // valid index below.
    int emitter = SlotEmitter(slot);
    if (emitter < 0) return;
    Emitter_Destroy(g_particles.system, emitter);
    g_particles.emitters[slot] = -1;
}

// The emitter of argument 0's slot; -1 (after the report) when it was never
// made or its number names no slot.
int EmitterArg(int32_t argc, const ScriptValue* args) {
    // The error is also shown for a number outside the slots.
    int emitter = SlotEmitter(Int(argc, args, 0));
    if (emitter < 0) Error_Show_Action("The particle emitter must first be created.", false);
    return emitter;
}

ACTION_HANDLER(F_ActionPartEmitBurst) {
    int emitter = EmitterArg(argc, args);
    // The type comes from the slot in argument 1, giving -1 when that slot is empty; the count is
    // argument 2.
    if (emitter >= 0) Emitter_Burst(g_particles.system, emitter, SlotType(Int(argc, args, 1)), Int(argc, args, 2));
}

ACTION_HANDLER(F_ActionPartEmitStream) {
    int emitter = EmitterArg(argc, args);
    // This takes the same layout as the burst, with the count in argument 2.
    if (emitter >= 0) Emitter_Stream(g_particles.system, emitter, SlotType(Int(argc, args, 1)), Int(argc, args, 2));
}

// ---- CD audio (this platform has no CD drive: the CD layer answers none) ----------

ACTION_HANDLER(F_ActionCdPlay) { CD_Play(Int(argc, args, 0), Int(argc, args, 1)); }
ACTION_HANDLER(F_ActionCdStop) { CD_Stop(); }
ACTION_HANDLER(F_ActionCdPause) { CD_Pause(); }
ACTION_HANDLER(F_ActionCdResume) { CD_Resume(); }
// The CD layer's answers are stored as 1 or 0.
ACTION_HANDLER(F_ActionCdPresent) { SetFlag(result, CD_Present()); }
ACTION_HANDLER(F_ActionCdPlaying) { SetFlag(result, CD_Playing()); }

// ---- the rest ----------------------------------------------------------------------

// The system cursor codes: the default arrow, and none.
constexpr int kCursorDefault = 0;
constexpr int kCursorHidden = -1;

ACTION_HANDLER(F_ActionSetCursor) {
    // Argument 0 is stored as the cursor sprite. The system cursor is the default arrow when the
    // argument 1 flag is set, and hidden otherwise.
    g_RunValues.cursorSprite = Int(argc, args, 0);
    GR_Window_Set_Cursor(Flag(argc, args, 1) ? kCursorDefault : kCursorHidden);
}

ACTION_HANDLER(F_ActionWebpage) {
    // A failure to open is reported as an action error.
    if (!Platform_OpenAddress(MathArg_Text(argc, args, 0))) Error_Show_Action("Failed to open the webpage.", false);
}

// 1 windowed, 2 full screen, anything else switches.
ACTION_HANDLER(F_ActionFullscreen) {
    // For example, mode 0 or 3 switches from the current state.
    int32_t mode = Int(argc, args, 0);
    GR_Window_Set_Fullscreen(mode == 1 ? false : mode == 2 ? true : !GR_Window_Get_Fullscreen());
}

// As screen_save, with its checks and messages.
ACTION_HANDLER(F_ActionSnapshot) {
    ScriptValue ignored = ScriptValue_Zero();
    // At most the first argument is passed on: argc 0 passes 0, and argc 1 or more passes 1.
    Action_CallBuiltin("screen_save", &ignored, self, other, argc < 1 ? argc : 1, args);
    ScriptValue_Free(&ignored);
}

ACTION_HANDLER(F_ActionEffect) {
    float x, y;
    Action_Position(self, argc, args, 1, &x, &y);
    // The position comes from arguments 1 and 2, the kind from argument 0, and arguments 3 and 4
    // as integers. The first value is true when argument 5 is below 0.5, the reverse of a flag
    // read.
    Effect_Create(Real(argc, args, 5) < 0.5, Int(argc, args, 0), x, y, Int(argc, args, 3), Int(argc, args, 4));
}

// The actions that stayed in games from older editors and do nothing.
ACTION_HANDLER(F_ActionNothing) {}

// Each entry pairs an action name with its handler and a count. Six names share F_ActionNothing,
// which leaves result untouched.
const MathFamilyEntry kActionMoreFunctions[] = {
    {"action_if_empty", F_ActionIfEmpty, 3},
    {"action_if_collision", F_ActionIfCollision, 3},
    {"action_if", F_ActionIf, 1},
    {"action_if_number", F_ActionIfNumber, 3},
    {"action_if_object", F_ActionIfObject, 3},
    {"action_if_question", F_ActionIfQuestion, 1},
    {"action_if_dice", F_ActionIfDice, 1},
    {"action_if_mouse", F_ActionIfMouse, 1},
    {"action_if_aligned", F_ActionIfAligned, 2},
    {"action_if_variable", F_ActionIfVariable, 3},
    {"action_if_score", F_ActionIfScore, 2},
    {"action_if_life", F_ActionIfLife, 2},
    {"action_if_health", F_ActionIfHealth, 2},
    {"action_execute_script", F_ActionExecuteScript, 6},
    {"action_set_score", F_ActionSetScore, 1},
    {"action_draw_score", F_ActionDrawScore, 3},
    {"action_highscore_show", F_ActionHighscoreShow, 11},
    {"action_highscore_clear", F_ActionHighscoreClear, 0},
    {"action_set_life", F_ActionSetLife, 1},
    {"action_draw_life", F_ActionDrawLife, 3},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3},
    {"action_set_health", F_ActionSetHealth, 1},
    {"action_draw_health", F_ActionDrawHealth, 6},
    {"action_set_caption", F_ActionSetCaption, 6},
    {"action_draw_sprite", F_ActionDrawSprite, 4},
    {"action_draw_background", F_ActionDrawBackground, 4},
    {"action_draw_text", F_ActionDrawText, 3},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
    {"action_draw_variable", F_ActionDrawVariable, 3},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
    {"action_draw_line", F_ActionDrawLine, 4},
    {"action_draw_arrow", F_ActionDrawArrow, 5},
    {"action_color", F_ActionColor, 1},
    {"action_font", F_ActionFont, 2},
    {"action_partsyst_create", F_ActionPartSystCreate, 1},
    {"action_partsyst_destroy", F_ActionPartSystDestroy, 0},
    {"action_partsyst_clear", F_ActionPartSystClear, 0},
    {"action_parttype_create_old", F_ActionPartTypeCreateOld, 6},
    {"action_parttype_create", F_ActionPartTypeCreate, 6},
    {"action_parttype_color", F_ActionPartTypeColor, 6},
    {"action_parttype_life", F_ActionPartTypeLife, 3},
    {"action_parttype_speed", F_ActionPartTypeSpeed, 6},
    {"action_parttype_gravity", F_ActionPartTypeGravity, 3},
    {"action_parttype_secondary", F_ActionPartTypeSecondary, 5},
    {"action_partemit_create", F_ActionPartEmitCreate, 6},
    {"action_partemit_destroy", F_ActionPartEmitDestroy, 1},
    {"action_partemit_burst", F_ActionPartEmitBurst, 3},
    {"action_partemit_stream", F_ActionPartEmitStream, 3},
    {"action_cd_play", F_ActionCdPlay, 2},
    {"action_cd_stop", F_ActionCdStop, 0},
    {"action_cd_pause", F_ActionCdPause, 0},
    {"action_cd_resume", F_ActionCdResume, 0},
    {"action_cd_present", F_ActionCdPresent, 0},
    {"action_cd_playing", F_ActionCdPlaying, 0},
    {"action_set_cursor", F_ActionSetCursor, 2},
    {"action_webpage", F_ActionWebpage, 1},
    {"action_fullscreen", F_ActionFullscreen, 1},
    {"action_snapshot", F_ActionSnapshot, 1},
    {"action_effect", F_ActionEffect, 6},
    {"action_path_old", F_ActionNothing, 3},
    {"action_draw_font", F_ActionNothing, 1},
    {"action_draw_font_old", F_ActionNothing, 6},
    {"action_fill_color", F_ActionNothing, 1},
    {"action_line_color", F_ActionNothing, 1},
    {"action_highscore", F_ActionNothing, 0},
};

}  // namespace

// The span covers the whole static array, so adding an entry above needs no other change here.
std::span<const MathFamilyEntry> ActionMoreFunctions() { return kActionMoreFunctions; }

void Action_ResetParticles() {
    // Only the stored ids are forgotten; unlike ClearSlots, nothing is destroyed.
    g_particles.system = -1;
    std::fill(std::begin(g_particles.types), std::end(g_particles.types), -1);
    std::fill(std::begin(g_particles.emitters), std::end(g_particles.emitters), -1);
}
