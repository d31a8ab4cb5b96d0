/*
 * Builds a modal SDL message box from a fixed set of buttons, or writes a console line instead
 * when SDL video is not started or runs offscreen. ButtonsOf supplies the answers and labels for a
 * button set, and HasAnswer checks the caller's default against them. MessageBox_Show then marks
 * the default button for Return and Cancel for Escape before handing the box to SDL. The
 * desktop-window hook runs before either path. Each answer's enum value doubles as the SDL button
 * id, so the pressed id casts straight back to an answer.
 */
#include "platform/message_box.h"

#include <SDL2/SDL.h>
#include <cstdio>

#include "platform/sdl_video.h"
#include "platform/window.h"

namespace {

constexpr int kMaxButtons = 3;

// Holds at most kMaxButtons buttons in display order; answers[i] and labels[i] describe the same
// button.
struct ButtonSet {
    int count;
    MessageBoxAnswer answers[kMaxButtons];
    const char* labels[kMaxButtons];
};

ButtonSet ButtonsOf(MessageBoxButtons buttons) {
    using A = MessageBoxAnswer;
    switch (buttons) {
        case MessageBoxButtons::OkCancel: return {2, {A::Ok, A::Cancel}, {"OK", "Cancel"}};
        case MessageBoxButtons::YesNo: return {2, {A::Yes, A::No}, {"Yes", "No"}};
        case MessageBoxButtons::YesNoCancel:
            return {3, {A::Yes, A::No, A::Cancel}, {"Yes", "No", "Cancel"}};
        // Ok, and any value outside the enum, falls through to a single OK button.
        case MessageBoxButtons::Ok: break;
    }
    return {1, {A::Ok}, {"OK"}};
}

Uint32 IconFlag(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::Warning: return SDL_MESSAGEBOX_WARNING;
        case MessageBoxIcon::Error: return SDL_MESSAGEBOX_ERROR;
        case MessageBoxIcon::Information: break;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

bool HasAnswer(const ButtonSet& set, MessageBoxAnswer answer) {
    for (int i = 0; i < set.count; ++i) {
        if (set.answers[i] == answer) return true;
    }
    return false;
}

MessageBoxAnswer ToConsole(const char* title, const char* text, MessageBoxAnswer answer) {
    fprintf(stderr, "[%s] %s\n", title != nullptr ? title : "", text != nullptr ? text : "");
    fflush(stderr);
    return answer;
}

}  // namespace

MessageBoxAnswer MessageBox_Show(const char* title, const char* text, MessageBoxButtons buttons,
                                 MessageBoxAnswer defaultAnswer, MessageBoxIcon icon) {
    ButtonSet set = ButtonsOf(buttons);
    // A default the box lacks becomes its first button: Ok with YesNo becomes Yes.
    if (!HasAnswer(set, defaultAnswer)) defaultAnswer = set.answers[0];
    PlatformWindow_BeforeDesktopWindow();
    if (!SdlVideo_IsStarted() || SdlVideo_IsOffscreen()) return ToConsole(title, text, defaultAnswer);

    // Zero-filled so every flag starts clear before the loop ORs in the key defaults.
    SDL_MessageBoxButtonData data[kMaxButtons] = {};
    for (int i = 0; i < set.count; ++i) {
        data[i].buttonid = static_cast<int>(set.answers[i]);
        data[i].text = set.labels[i];
        if (set.answers[i] == defaultAnswer) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (set.answers[i] == MessageBoxAnswer::Cancel) data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    SDL_MessageBoxData box = {IconFlag(icon), Window_GetSDLWindow(), title != nullptr ? title : "",
                              text != nullptr ? text : "", set.count, data, nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return ToConsole(title, text, defaultAnswer);
    // A negative id means the box was closed without a button; YesNo has no Cancel, so closing it
    // answers the default.
    if (pressed < 0) return HasAnswer(set, MessageBoxAnswer::Cancel) ? MessageBoxAnswer::Cancel : defaultAnswer;
    return static_cast<MessageBoxAnswer>(pressed);
}
