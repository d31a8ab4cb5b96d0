#pragma once
// The code-error dialog ("Code Error..."): the error's text with Abort,
// Ignore (only where offered), Copy and Clear.  In a run with a visible
// window it is a real dialog; headless runs write the text to standard error
// and answer as a player who dismisses the dialog would: Ignore when it is
// offered, else Abort.
#include <functional>
#include <string>

// Dialog results.
constexpr int kErrorDialogAbort = 1;
constexpr int kErrorDialogIgnore = 0;

// Shows text (UTF-8, already laid out with CR LF line breaks) modally; the
// Ignore button is offered only when allow_ignore is set.  Returns
// kErrorDialogAbort or kErrorDialogIgnore.
int ErrorDialog_Run(const char* text, bool allow_ignore);

// ---- the dialog's conduct, open for tests -----------------------------------------------

enum class ErrorDialogButton { Abort, Ignore, Copy, Clear, Failed };
// Shows the text once with the buttons (Ignore when allowIgnore) and answers
// the one pressed; Failed when the dialog could not be shown.
using ErrorDialogShow = std::function<ErrorDialogButton(const std::string& text, bool allowIgnore)>;
// Copy puts the text on the clipboard as it stands and shows the dialog
// again; Clear forgets the text (a single blank is shown) and shows it again.
// Failed falls back to the headless answer.
int ErrorDialog_Conduct(const char* text, bool allowIgnore, const ErrorDialogShow& show);
