/*
 * Registers script built-ins for message boxes, questions, input boxes, file choosers, show_error,
 * splash screens, and notice-only placeholders. Every handler has the one signature from
 * DIALOG_HANDLER, reads arguments through the MathArg helpers and answers through
 * ScriptValue_SetReal or ScriptValue_SetString. Handlers that wait for the player call IO_Clear
 * afterwards; the async ones return the id from the Dialog_*Async call instead. The splash_set_*
 * handlers only store values into the shared g_splash settings, which the later show handlers then
 * play with. InitInteractionFunctions enters both tables, along with the input and high score
 * families.
 */
#include "builtins/function_interaction.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "builtins/function_highscore.h"
#include "builtins/function_input.h"
#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "platform/file_dialog.h"
#include "script/error_report.h"
#include "services/dialog_overlay.h"
#include "services/dialogs.h"
#include "services/splash.h"
#include "world/input_state.h"
#include "world/main_window.h"

namespace {

// Gives every built-in here one signature: result, the two instances (ignored), the argument count
// and the arguments; the maybe_unused marks let handlers that ignore some of them compile cleanly.
#define DIALOG_HANDLER(name)                                                                             \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/,             \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

// A real argument at or above this counts as true; show_error reads its second argument this way.
constexpr double kFlagThreshold = 0.5;
// Formatted numbers are cut to this many characters.
constexpr size_t kNumberTextLimit = 63;
// Limit for a real default in the async input box, one character shorter than kNumberTextLimit.
constexpr size_t kAsyncNumberTextLimit = 62;

// Dialogs are captioned with the window caption; a null caption becomes "", so callers can always
// pass the result on.
const char* Caption() {
    const char* caption = GR_Window_Get_Caption();
    return caption != nullptr ? caption : "";
}

// The buffer holds kNumberTextLimit characters plus the terminator, so snprintf already stops at
// 63 characters before the limit cut. "%d" is handled apart because the value is a double: it is
// rounded with nearbyint and passed as int, so 2.6 prints "3".
std::string Limited(const char* format, double value, size_t limit) {
    char text[kNumberTextLimit + 1];
    if (std::string(format) == "%d") {
        snprintf(text, sizeof text, "%d", static_cast<int>(std::nearbyint(value)));
    } else {
        snprintf(text, sizeof text, format, value);
    }
    std::string out = text;
    // With the async limit of 62, a 63-character text loses its last character.
    if (out.size() > limit) out.resize(limit);
    return out;
}

// A real shown as a message: whole numbers without decimals, others with two.
std::string RealMessage(double value) {
    // Example: 4.0 is whole and gives "4"; 2.5 is not and gives "2.50".
    return Limited(value == std::nearbyint(value) ? "%d" : "%.2f", value, kNumberTextLimit);
}

// '#' starts a new line; "\#" is a '#' itself.
std::string MessageLines(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        // The backslash is consumed only when a '#' follows, and the extra ++c skips that '#'; a
        // lone backslash is copied. Example: "a#b\#c" becomes "a", a newline, then "b#c".
        if (*c == '\\' && c[1] == '#') {
            out += '#';
            ++c;
        } else if (*c == '#') {
            out += '\n';
        } else {
            out += *c;
        }
    }
    return out;
}

// The text show_message and show_message_async show; false for a string
// argument without text (nothing is shown).
bool MessageText(int32_t argc, const ScriptValue* args, std::string* text) {
    if (argc < 1) return false;
    if (MathArg_IsString(argc, args, 0)) {
        const char* raw = MathArg_Text(argc, args, 0);
        // Only an empty string yields false; a real is always shown, so 0 appears as "0".
        if (raw[0] == '\0') return false;
        *text = MessageLines(raw);
        return true;
    }
    *text = RealMessage(MathArg_Real(argc, args, 0));
    return true;
}

// Prompt text for questions and input boxes: a string is passed as it is, without the '#' line
// breaks, and a real is formatted as by RealMessage.
std::string PlainText(int32_t argc, const ScriptValue* args, int32_t i) {
    if (MathArg_IsString(argc, args, i)) return MathArg_Text(argc, args, i);
    return RealMessage(MathArg_Real(argc, args, i));
}

// Written to the debug console; the placeholder built-ins do nothing else.
void Notice(const char* text) { dbg_csol.Output("%s", text); }

// ---- messages and questions --------------------------------------------------------

DIALOG_HANDLER(F_ShowMessage) {
    // The result is 1 even when nothing is shown.
    ScriptValue_SetReal(result, 1);
    std::string text;
    if (!MessageText(argc, args, &text)) return;
    Dialog_ShowMessage(Caption(), text.c_str());
    // IO_Clear follows each dialog that waits for the player; the async handlers skip it.
    IO_Clear();
}

DIALOG_HANDLER(F_ShowMessageAsync) {
    std::string text;
    if (!MessageText(argc, args, &text)) return;
    // The result is whatever Dialog_ShowMessageAsync returns; for an empty string the result is
    // left untouched.
    ScriptValue_SetReal(result, Dialog_ShowMessageAsync(Caption(), text.c_str()));
}

DIALOG_HANDLER(F_ShowMessageExt) {
    Notice("show_message_ext(str,but1,but2,but3) not impleneted\n");
    ScriptValue_SetReal(result, 1);
    IO_Clear();
}

DIALOG_HANDLER(F_ShowQuestion) {
    // The result is 1 for yes and 0 otherwise.
    bool yes = Question(Caption(), PlainText(argc, args, 0).c_str());
    ScriptValue_SetReal(result, yes ? 1 : 0);
    IO_Clear();
}

DIALOG_HANDLER(F_ShowQuestionAsync) {
    ScriptValue_SetReal(result, Dialog_ShowQuestionAsync(Caption(), PlainText(argc, args, 0).c_str()));
}

// ---- input boxes ----------------------------------------------------------------------

// A string default without text: no dialog at all.
bool EmptyStringDefault(int32_t argc, const ScriptValue* args) {
    // Argument 1 is the default. get_string, get_integer and the async forms return before any
    // dialog when it is an empty string.
    return MathArg_IsString(argc, args, 1) && MathArg_Text(argc, args, 1)[0] == '\0';
}

// A string default is used as it is; a real is formatted with realFormat and cut to limit.
std::string DefaultText(int32_t argc, const ScriptValue* args, const char* realFormat, size_t limit) {
    if (MathArg_IsString(argc, args, 1)) return MathArg_Text(argc, args, 1);
    return Limited(realFormat, MathArg_Real(argc, args, 1), limit);
}

DIALOG_HANDLER(F_GetString) {
    // Set first so that the empty-default return answers "".
    ScriptValue_SetString(result, "");
    if (EmptyStringDefault(argc, args)) return;
    std::string answer;
    InputQuery(Caption(), PlainText(argc, args, 0).c_str(), DefaultText(argc, args, "%.2f", kNumberTextLimit).c_str(),
               &answer);
    // The answer is stored whether or not InputQuery reported success.
    ScriptValue_SetString(result, answer.c_str());
    IO_Clear();
}

DIALOG_HANDLER(F_GetInteger) {
    // The rounded default is the result unless the player enters something; for example, default
    // 7.6 shows "8" and answers 8 on cancel.
    double value = std::nearbyint(MathArg_Real(argc, args, 1));
    ScriptValue_SetReal(result, value);
    if (EmptyStringDefault(argc, args)) return;
    std::string answer;
    std::string shown = Limited("%d", value, kNumberTextLimit);
    // A cancelled query or an empty answer keeps the default. Otherwise strtod parses the answer:
    // "12abc" gives 12, and text with no leading number gives 0.
    if (InputQuery(Caption(), PlainText(argc, args, 0).c_str(), shown.c_str(), &answer) && !answer.empty()) {
        ScriptValue_SetReal(result, std::strtod(answer.c_str(), nullptr));
    }
    IO_Clear();
}

// get_string_async and get_integer_async open the same dialog.
DIALOG_HANDLER(F_GetStringAsync) {
    // The result is set only when a dialog opens.
    if (EmptyStringDefault(argc, args)) return;
    // A real default is shown rounded as by "%d" and cut to 62 characters.
    std::string shown = DefaultText(argc, args, "%d", kAsyncNumberTextLimit);
    ScriptValue_SetReal(result, Dialog_GetStringAsync(Caption(), PlainText(argc, args, 0).c_str(), shown.c_str()));
}

DIALOG_HANDLER(F_GetLoginAsync) {
    // Exactly two string arguments are needed; otherwise no dialog opens and the result is not
    // set.
    if (argc != 2 || !MathArg_IsString(argc, args, 0) || !MathArg_IsString(argc, args, 1)) return;
    ScriptValue_SetReal(result, Dialog_GetLoginAsync(MathArg_Text(argc, args, 0), MathArg_Text(argc, args, 1)));
}

DIALOG_HANDLER(F_ShowError) {
    std::string text = PlainText(argc, args, 0);
    // The second argument is a flag: 0.5 or more passes true.
    Error_Show_Action(text.c_str(), MathArg_Real(argc, args, 1) >= kFlagThreshold);
}

// ---- placeholders ----------------------------------------------------------------------------

template <const char* kText, int kResult, bool kClears>
DIALOG_HANDLER(F_Placeholder) {
    // One instantiation per built-in: kText is the notice, kResult the real answer, and kClears
    // whether IO_Clear runs.
    Notice(kText);
    ScriptValue_SetReal(result, kResult);
    if (kClears) IO_Clear();
}

// Like F_Placeholder, but answers the empty string.
template <const char* kText, bool kClears>
DIALOG_HANDLER(F_PlaceholderText) {
    Notice(kText);
    ScriptValue_SetString(result, "");
    if (kClears) IO_Clear();
}

// Each notice is a named array so that it can serve as a template argument of F_Placeholder or
// F_PlaceholderText.
constexpr char kShowInfo[] = "show_info(str) not supported\n";
constexpr char kLoadInfo[] = "load_info(str) not supported\n";
constexpr char kShowMenu[] = "show_menu(str,default) not implemented.\n";
constexpr char kShowMenuPos[] = "show_menu_pos(X,Y,str,default) not implemented.\n";
constexpr char kGetColor[] = "get_color(def) is not implemented\n";
constexpr char kGetDirectory[] = "get_directory(dname) not implemented.\n";
constexpr char kGetDirectoryAlt[] = "get_directory_alt(capt,root) not implemented.\n";
constexpr char kMessageBackground[] = "message_background(back) not impleneted\n";
constexpr char kMessageButton[] = "message_button(spr) not impleneted\n";
constexpr char kMessageTextFont[] = "message_text_font(name,size,color,style) not impleneted\n";
constexpr char kMessageButtonFont[] = "message_button_font(name,size,color,style) not impleneted\n";
constexpr char kMessageInputFont[] = "message_input_font(name,size,color,style) not impleneted\n";
constexpr char kMessageAlpha[] = "message_alpha(alpha) not impleneted\n";
constexpr char kMessageMouseColor[] = "message_mouse_color(col) not impleneted\n";
constexpr char kMessageInputColor[] = "message_input_color(col) not impleneted\n";
constexpr char kMessagePosition[] = "message_position(x,y) not impleneted\n";
constexpr char kMessageSize[] = "message_size(w,h)not impleneted\n";
constexpr char kMessageCaption[] = "message_caption(show,str) not impleneted\n";

// ---- file dialogs -----------------------------------------------------------------------------

bool AllStrings(int32_t argc, const ScriptValue* args, int32_t count) {
    // True only when exactly count arguments are given and each one is a string.
    if (argc != count) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!MathArg_IsString(argc, args, i)) return false;
    }
    return true;
}

// The chosen file, or "" when the player cancels.  Without a chooser on the
// desktop the path is asked for in the game window.
std::string ChooseFile(FileDialogMode mode, const char* filter, const char* name, const char* folder,
                       const char* title) {
    std::string path;
    FileDialogResult chosen = FileDialog_Run(mode, filter, name, folder, title, &path);
    // The fallback runs only when the overlay can show an input box; otherwise Unavailable ends in
    // "".
    if (chosen == FileDialogResult::Unavailable && DialogOverlay_Available()) {
        // The caption is the title if one is given, else "Open" or "Save As" by mode.
        std::string caption = title[0] != '\0' ? title : mode == FileDialogMode::Open ? "Open" : "Save As";
        // Folder and name are joined unless the folder is empty or the name starts with '/';
        // folder "saves" and name "a.txt" give "saves/a.txt".
        std::string start = folder[0] != '\0' && name[0] != '/' ? std::string(folder) + "/" + name : name;
        // Cancelling or entering nothing answers "".
        if (!InputQuery(caption.c_str(), "File name:", start.c_str(), &path) || path.empty()) return "";
        chosen = FileDialogResult::Chosen;
    }
    if (chosen != FileDialogResult::Chosen) return "";
    // The player chose this very file: the game may now read it (and write
    // the one chosen for saving) where it lies.
    if (mode == FileDialogMode::Open) {
        // Opening grants read access only; saving grants both read and write.
        LoadSave_AddReadWhiteList(path.c_str());
    } else {
        LoadSave_AddReadWhiteList(path.c_str());
        LoadSave_AddWriteWhiteList(path.c_str());
    }
    return path;
}

template <FileDialogMode kMode, int32_t kArgs>
DIALOG_HANDLER(F_FileDialog) {
    ScriptValue_SetString(result, "");
    // With the wrong count or a non-string argument no dialog opens, the result stays "", and
    // IO_Clear still runs.
    if (AllStrings(argc, args, kArgs)) {
        // Only the four-argument forms take a folder and a title; the two-argument forms pass
        // empty ones.
        const char* folder = kArgs == 4 ? MathArg_Text(argc, args, 2) : "";
        const char* title = kArgs == 4 ? MathArg_Text(argc, args, 3) : "";
        std::string path =
            ChooseFile(kMode, MathArg_Text(argc, args, 0), MathArg_Text(argc, args, 1), folder, title);
        ScriptValue_SetString(result, path.c_str());
    }
    IO_Clear();
}

// ---- splash screens ------------------------------------------------------------------------------

SplashSettings& g_splash = Splash_Settings();

// A flag is set when argument i, taken through MathArg_Nearest, is above 0.
bool Above0(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i) > 0; }

DIALOG_HANDLER(F_SplashSetCaption) {
    const char* text = MathArg_Text(argc, args, 0);
    // hasCaption records whether MathArg_Text gave any text; caption then holds that text or "".
    g_splash.hasCaption = text != nullptr;
    g_splash.caption = text != nullptr ? text : "";
}

// One handler per bool member of SplashSettings: the member pointer picks which flag argument 0
// sets.
template <bool SplashSettings::*kFlag>
DIALOG_HANDLER(F_SplashSetFlag) {
    g_splash.*kFlag = Above0(argc, args, 0);
}

DIALOG_HANDLER(F_SplashSetFullscreen) { g_splash.fullscreen = Above0(argc, args, 0); }
DIALOG_HANDLER(F_SplashSetSize) {
    g_splash.width = MathArg_Nearest(argc, args, 0);
    g_splash.height = MathArg_Nearest(argc, args, 1);
}
DIALOG_HANDLER(F_SplashSetColor) { g_splash.colour = MathArg_Nearest(argc, args, 0); }
// The scale is kept as a real, while size and colour go through MathArg_Nearest.
DIALOG_HANDLER(F_SplashSetScale) { g_splash.scale = MathArg_Real(argc, args, 0); }

// A player that cannot find its file fails with the player's message.
void SplashShow(bool shown, const char* failure) {
    // A failed play is reported through Error_Show_Action with false as its flag; IO_Clear runs
    // either way.
    if (!shown) Error_Show_Action(failure, false);
    IO_Clear();
}

constexpr char kVideoMissing[] = "Video file not found (or name too long).";
constexpr char kImageMissing[] = "Image file not found.";
constexpr char kTextMissing[] = "Text file not found.";

// The delay (or the loop flag of a film) is the argument after the name.
bool Play(const char* failure, int32_t argc, const ScriptValue* args, int32_t delayArgument) {
    const char* name = MathArg_Text(argc, args, 0);
    int32_t delay = MathArg_Nearest(argc, args, delayArgument);
    // The player is chosen by comparing the failure pointer itself with the three arrays, so only
    // kVideoMissing, kImageMissing or kTextMissing may be passed, and any other pointer plays
    // text. Video takes the name alone.
    if (failure == kVideoMissing) return Splash_ShowVideo(name);
    if (failure == kImageMissing) return Splash_ShowImage(name, delay);
    return Splash_ShowText(name, delay);
}

template <const char* kFailure>
DIALOG_HANDLER(F_SplashShow) {
    // Argument 0 is the name and argument 1 the delay; all other settings come from earlier
    // splash_set_* calls.
    SplashShow(Play(kFailure, argc, args, 1), kFailure);
}

// show_image, show_video, show_text: full screen, or in the main window.
template <const char* kFailure>
DIALOG_HANDLER(F_ShowSplash) {
    // Argument 1 chooses full screen, and main is set to its opposite, which overwrites any
    // earlier splash_set_main.
    g_splash.fullscreen = Above0(argc, args, 1);
    g_splash.main = !g_splash.fullscreen;
    bool text = kFailure == kTextMissing;
    // show_text takes a colour at argument 2, so its delay moves to argument 3; image and video
    // read argument 2.
    if (text) g_splash.colour = MathArg_Nearest(argc, args, 2);
    SplashShow(Play(kFailure, argc, args, text ? 3 : 2), kFailure);
}

// Each entry gives a name, a handler and the argument count it is registered with;
// get_integer_async shares F_GetStringAsync.
const MathFamilyEntry kDialogFunctions[] = {
    {"show_message", F_ShowMessage, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_message_ext", F_ShowMessageExt, 4},
    {"show_question", F_ShowQuestion, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_GetStringAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"show_error", F_ShowError, 2},
    {"show_info", F_Placeholder<kShowInfo, 0, true>, 0},
    {"load_info", F_Placeholder<kLoadInfo, 0, false>, 1},
    {"show_menu", F_Placeholder<kShowMenu, 0, true>, 2},
    {"show_menu_pos", F_Placeholder<kShowMenuPos, 0, true>, 4},
    {"get_color", F_Placeholder<kGetColor, 0, true>, 1},
    {"get_open_filename", F_FileDialog<FileDialogMode::Open, 2>, 2},
    {"get_save_filename", F_FileDialog<FileDialogMode::Save, 2>, 2},
    {"get_open_filename_ext", F_FileDialog<FileDialogMode::Open, 4>, 4},
    {"get_save_filename_ext", F_FileDialog<FileDialogMode::Save, 4>, 4},
    {"get_directory", F_PlaceholderText<kGetDirectory, true>, 1},
    {"get_directory_alt", F_PlaceholderText<kGetDirectoryAlt, true>, 2},
    {"message_background", F_Placeholder<kMessageBackground, 0, false>, 1},
    {"message_button", F_Placeholder<kMessageButton, 0, false>, 1},
    {"message_text_font", F_Placeholder<kMessageTextFont, 0, false>, 4},
    {"message_button_font", F_Placeholder<kMessageButtonFont, 0, false>, 4},
    {"message_input_font", F_Placeholder<kMessageInputFont, 0, false>, 4},
    {"message_alpha", F_Placeholder<kMessageAlpha, 0, false>, 1},
    {"message_mouse_color", F_Placeholder<kMessageMouseColor, 0, false>, 1},
    {"message_input_color", F_Placeholder<kMessageInputColor, 0, false>, 1},
    {"message_position", F_Placeholder<kMessagePosition, 0, false>, 2},
    {"message_size", F_Placeholder<kMessageSize, 0, false>, 2},
    {"message_caption", F_Placeholder<kMessageCaption, 0, false>, 2},
};

// The splash_set_* entries only store values into g_splash; the show entries read them when they
// play.
const MathFamilyEntry kSplashFunctions[] = {
    {"splash_set_caption", F_SplashSetCaption, 1},
    {"splash_set_fullscreen", F_SplashSetFullscreen, 1},
    {"splash_set_size", F_SplashSetSize, 2},
    {"splash_set_adapt", F_SplashSetFlag<&SplashSettings::adapt>, 1},
    {"splash_set_border", F_SplashSetFlag<&SplashSettings::border>, 1},
    {"splash_set_top", F_SplashSetFlag<&SplashSettings::top>, 1},
    {"splash_set_main", F_SplashSetFlag<&SplashSettings::main>, 1},
    {"splash_set_cursor", F_SplashSetFlag<&SplashSettings::cursor>, 1},
    {"splash_set_interrupt", F_SplashSetFlag<&SplashSettings::interrupt>, 1},
    {"splash_set_stop_key", F_SplashSetFlag<&SplashSettings::stopKey>, 1},
    {"splash_set_stop_mouse", F_SplashSetFlag<&SplashSettings::stopMouse>, 1},
    {"splash_set_color", F_SplashSetColor, 1},
    {"splash_set_scale", F_SplashSetScale, 1},
    {"splash_show_video", F_SplashShow<kVideoMissing>, 2},
    {"splash_show_image", F_SplashShow<kImageMissing>, 2},
    {"splash_show_text", F_SplashShow<kTextMissing>, 2},
    {"show_image", F_ShowSplash<kImageMissing>, 3},
    {"show_video", F_ShowSplash<kVideoMissing>, 3},
    {"show_text", F_ShowSplash<kTextMissing>, 4},
};

}  // namespace

// Enters both local tables, then the keyboard, mouse, joystick and high score families supplied by
// their own headers.
void InitInteractionFunctions() {
    MathFamily_Add(kDialogFunctions);
    MathFamily_Add(kSplashFunctions);
    MathFamily_Add(Input_KeyboardMouseFunctions());
    MathFamily_Add(Input_JoystickFunctions());
    MathFamily_Add(Highscore_Functions());
}
