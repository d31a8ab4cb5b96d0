#include "platform/error_dialog.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/desktop.h"
#include "platform/sdl_video.h"
#include "platform/window.h"

namespace {

int HeadlessAnswer(const char* text, bool allowIgnore) {
    fprintf(stderr, "%s\n", text != nullptr ? text : "");
    fflush(stderr);
    return allowIgnore ? kErrorDialogIgnore : kErrorDialogAbort;
}

// The text as the dialog shows it: line breaks as the desktop draws them.
std::string Displayed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

ErrorDialogButton ShowWithSdl(const std::string& text, bool allowIgnore) {
    SDL_MessageBoxButtonData buttons[4] = {};
    int count = 0;
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(ErrorDialogButton::Abort), "Abort"};
    if (allowIgnore) {
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(ErrorDialogButton::Ignore),
                            "Ignore"};
    }
    buttons[count++] = {0, static_cast<int>(ErrorDialogButton::Copy), "Copy"};
    buttons[count++] = {0, static_cast<int>(ErrorDialogButton::Clear), "Clear"};
    std::string shown = Displayed(text);
    SDL_MessageBoxData box = {SDL_MESSAGEBOX_ERROR, Window_GetSDLWindow(), "Code Error...", shown.c_str(), count,
                              buttons, nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return ErrorDialogButton::Failed;
    // Closing the box is Ignore where offered, else Abort.
    if (pressed < 0) return allowIgnore ? ErrorDialogButton::Ignore : ErrorDialogButton::Abort;
    return static_cast<ErrorDialogButton>(pressed);
}

}  // namespace

int ErrorDialog_Conduct(const char* text, bool allowIgnore, const ErrorDialogShow& show) {
    std::string record = text != nullptr ? text : "";
    for (;;) {
        // An empty record shows as a single blank.
        switch (show(record.empty() ? std::string(" ") : record, allowIgnore)) {
            case ErrorDialogButton::Abort: return kErrorDialogAbort;
            case ErrorDialogButton::Ignore:
                if (allowIgnore) return kErrorDialogIgnore;
                break;
            case ErrorDialogButton::Copy: Clipboard_SetText(record.c_str()); break;
            case ErrorDialogButton::Clear: record.clear(); break;
            // The text is on the terminal already: answer as a dismissed dialog.
            case ErrorDialogButton::Failed: return allowIgnore ? kErrorDialogIgnore : kErrorDialogAbort;
        }
    }
}

int ErrorDialog_Run(const char* text, bool allow_ignore) {
    if (!SdlVideo_IsStarted() || SdlVideo_IsOffscreen()) return HeadlessAnswer(text, allow_ignore);
    PlatformWindow_BeforeDesktopWindow();
    // The text also goes to the terminal, where it outlives the dialog.
    fprintf(stderr, "%s\n", text != nullptr ? text : "");
    fflush(stderr);
    return ErrorDialog_Conduct(text, allow_ignore, ShowWithSdl);
}
