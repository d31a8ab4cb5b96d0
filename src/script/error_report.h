#pragma once
// The run-time error reporter and the error shower.
//
// Error_Show_Action frames a message with the action, event and object (or
// timeline and step) that were running, read from the current-event globals,
// and passes it to Error_Show.  Error_Show shows the text in the error dialog
// (when the game displays errors), logs it to the debug console, remembers it
// for error_last and error_occurred, and for a fatal error ends the game.
// After the first fatal error nothing more is shown.
#include <cstddef>
#include <cstdint>

// The framing buffer of Error_Show_Action; a longer text is cut there.
constexpr size_t kErrorTextBufferSize = 32 * 1024;
// Width of the rule of "_" above the dialog's text.
constexpr int kErrorDialogRuleLength = 43;
// Every tab of the dialog's text becomes this many blanks.
constexpr int kErrorDialogTabBlanks = 7;

void Error_Show_Action(const char* message, bool fatal);
void Error_Show(const char* text, bool fatal);

// Lays text out for the dialog and runs it; 1 Abort, 0 Ignore.
int32_t ErrorCodeDialog_Show(const char* text, bool allow_ignore);

// The dialog's text: "\r\n", the rule, "\r\n", then text with every CR or LF
// turned into CR LF (a CR or LF right after one is swallowed) and every tab
// into kErrorDialogTabBlanks blanks.  A memory-manager block, sized from what
// is written.
char* ErrorDialog_BuildText(const char* text);

// Start-up hook; the error dialog is made when an error is shown, so nothing
// is prepared here.
void ErrorForm_Init();

// ---- options and state ---------------------------------------------------

// The game's options: show the dialog (on until the options say otherwise),
// and treat every error as fatal.
void Error_SetOptions(bool display_errors, bool abort_on_all_errors);
bool Error_DisplayErrors();
bool Error_AbortOnAllErrors();
// While set (the debug window evaluating watches), shown errors skip the console.
void Error_SetSilent(bool silent);

bool Error_Fatal();               // a fatal error has been shown
bool Error_Occurred();            // error_occurred
void Error_SetOccurred(bool value);
const char* Error_Last();         // error_last; "" when none
// Forgets every shown error (fatal flag, error_occurred, error_last): a fresh
// program state.
void Error_Report_Reset();

// ---- plug-in points ------------------------------------------------------
// The modules that own names, input and the main loop plug these in; a null
// member (before they have) falls back to the answer named beside it.
struct ErrorReportHooks {
    const char* (*object_name)(int32_t index);                 // "<undefined>"
    const char* (*timeline_name)(int32_t index);               // "<undefined>"
    const char* (*event_full_name)(int32_t type, int32_t number);  // "<Unknown Event>"
    void (*debug_update)();                                    // nothing
    void (*input_clear)();                                     // nothing
    void (*set_room_change)(int32_t code);                     // nothing
    void (*post_quit)();                                       // nothing
};
void Error_SetHooks(const ErrorReportHooks* hooks);

// The room-change code a fatal error requests: the main loop ends the game.
constexpr int32_t kRoomChangeFatalEnd = -400;
