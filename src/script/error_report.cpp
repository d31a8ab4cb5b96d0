/*
 * Turns run-time error text into a dialog, a debug-console line and the remembered error_last and
 * error_occurred state, and ends the game after a fatal error. Error_Show_Action frames a message
 * with the current-event globals and hands it to Error_Show. Error_Show goes through
 * ErrorCodeDialog_Show, which lays the text out with LayOutDialogText before the platform dialog
 * runs. The hooks supply names and side effects owned by other modules, and each null hook falls
 * back to a fixed answer or to nothing. Once g_fatalShown is set, Error_Show returns at once until
 * Error_Report_Reset clears it.
 */
#include "script/error_report.h"

#include <cstdio>
#include <cstring>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "platform/error_dialog.h"
#include "platform/message_pump.h"
#include "script/code_error.h"
#include "script/event_context.h"

namespace {

// When false the dialog is skipped, so an error becomes fatal only through the caller's flag or
// g_abortOnAllErrors.
bool g_displayErrors = true;
bool g_abortOnAllErrors = false;
bool g_silent = false;
// Set only by EndGameAfterFatal and cleared only by Error_Report_Reset.
bool g_fatalShown = false;
bool g_errorOccurred = false;
// An owned memory-manager copy of the last shown text, replaced on each Error_Show; null reads as
// "" through Error_Last.
char* g_errorLast = nullptr;
ErrorReportHooks g_hooks = {};

const char* ObjectName(int32_t index) {
    return g_hooks.object_name != nullptr ? g_hooks.object_name(index) : "<undefined>";
}

const char* TimelineName(int32_t index) {
    return g_hooks.timeline_name != nullptr ? g_hooks.timeline_name(index) : "<undefined>";
}

const char* EventFullName(int32_t type, int32_t number) {
    return g_hooks.event_full_name != nullptr ? g_hooks.event_full_name(type, number) : "<Unknown Event>";
}

void CallHook(void (*hook)()) {
    if (hook != nullptr) hook();
}

// The action is 0-based and printed plus one, so action 2 reads "action number 3"; for a timeline
// moment the step comes from number and the timeline from object.
void FormatActionText(char* buffer, const char* prefix, const char* message) {
    const EventContext& event = g_eventContext;
    if (event.type != kTimelineEventType) {
        snprintf(buffer, kErrorTextBufferSize, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                 event.action + 1, EventFullName(event.type, event.number), ObjectName(event.object), message);
    } else {
        snprintf(buffer, kErrorTextBufferSize, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                 prefix, event.action + 1, event.number, TimelineName(event.object), message);
    }
}

// The old copy is freed first, so a null text leaves nothing remembered.
void SetErrorLast(const char* text) {
    if (g_errorLast != nullptr) MEM_FREE(g_errorLast);
    g_errorLast = nullptr;
    if (text == nullptr) return;
    size_t length = strlen(text) + 1;
    g_errorLast = static_cast<char*>(MEM_ALLOC_NOCLEAR(length));
    memcpy(g_errorLast, text, length);
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Walks the dialog layout of text once; with out null it only counts.
size_t LayOutDialogText(const char* text, char* out) {
    // ErrorDialog_BuildText calls this twice through the same put, so the counted size matches
    // what is written. For "a\r\nb": 2 + 43 + 2 prefix bytes, "a", CR LF, "b" and the NUL make 52.
    size_t n = 0;
    auto put = [&](char c) {
        if (out != nullptr) out[n] = c;
        n++;
    };
    put('\r');
    put('\n');
    for (int i = 0; i < kErrorDialogRuleLength; i++) put('_');
    put('\r');
    put('\n');
    for (const char* p = text; *p != '\0'; p++) {
        if (IsLineBreak(*p)) {
            put('\r');
            put('\n');
            // Only one following break character is swallowed, so "\n\n\n" gives two CR LF pairs.
            if (IsLineBreak(p[1])) p++;
        } else if (*p == '\t') {
            for (int i = 0; i < kErrorDialogTabBlanks; i++) put(' ');
        } else {
            put(*p);
        }
    }
    // The terminating NUL is counted, so n is the allocation size.
    put('\0');
    return n;
}

void EndGameAfterFatal() {
    // The flag is set before the hooks run, so any error raised from inside them is not shown.
    g_fatalShown = true;
    if (g_hooks.set_room_change != nullptr) g_hooks.set_room_change(kRoomChangeFatalEnd);
    CallHook(g_hooks.post_quit);
}

}  // namespace

void Error_Show_Action(const char* message, bool fatal) {
    char* buffer = static_cast<char*>(MEM_ALLOC_NOCLEAR(kErrorTextBufferSize));
    FormatActionText(buffer, fatal ? "FATAL " : "", message != nullptr ? message : "");
    Error_Show(buffer, fatal);
    MEM_FREE(buffer);
}

void Error_Show(const char* text, bool fatal) {
    if (g_fatalShown) return;
    // abort_on_all_errors makes every error fatal, and a fatal error's dialog offers no Ignore.
    fatal = fatal || g_abortOnAllErrors;
    Code_Error_RunDeviceResetHook();
    CallHook(g_hooks.debug_update);
    // Choosing Abort turns even a non-fatal error into a fatal one.
    if (g_displayErrors && ErrorCodeDialog_Show(text, !fatal) == kErrorDialogAbort) fatal = true;
    CallHook(g_hooks.input_clear);
    SetErrorLast(text);
    if (!g_silent) dbg_csol.Output("ERROR!!! :: %s\n", text != nullptr ? text : "");
    // Set even when the dialog is off or the console is silent.
    g_errorOccurred = true;
    if (fatal) EndGameAfterFatal();
}

// The caller frees the result with MEM_FREE; a null text lays out as empty.
char* ErrorDialog_BuildText(const char* text) {
    if (text == nullptr) text = "";
    char* out = static_cast<char*>(MEM_ALLOC_NOCLEAR(LayOutDialogText(text, nullptr)));
    LayOutDialogText(text, out);
    return out;
}

int32_t ErrorCodeDialog_Show(const char* text, bool allow_ignore) {
    char* laid_out = ErrorDialog_BuildText(text);
    // Let the window settle before a modal dialog takes over the message loop.
    Platform_ProcessMessages();
    Platform_ProcessMessages();
    int32_t result = ErrorDialog_Run(laid_out, allow_ignore);
    MEM_FREE(laid_out);
    return result;
}

void ErrorForm_Init() {}

void Error_SetOptions(bool display_errors, bool abort_on_all_errors) {
    g_displayErrors = display_errors;
    g_abortOnAllErrors = abort_on_all_errors;
}

bool Error_DisplayErrors() { return g_displayErrors; }
bool Error_AbortOnAllErrors() { return g_abortOnAllErrors; }

void Error_SetSilent(bool silent) { g_silent = silent; }

bool Error_Fatal() { return g_fatalShown; }

bool Error_Occurred() { return g_errorOccurred; }

void Error_SetOccurred(bool value) { g_errorOccurred = value; }

const char* Error_Last() { return g_errorLast != nullptr ? g_errorLast : ""; }

// Options and hooks are kept.
void Error_Report_Reset() {
    g_fatalShown = false;
    g_errorOccurred = false;
    SetErrorLast(nullptr);
}

// The hooks are copied by value; null sets every member to null, so each fallback answers again.
void Error_SetHooks(const ErrorReportHooks* hooks) { g_hooks = hooks != nullptr ? *hooks : ErrorReportHooks{}; }
