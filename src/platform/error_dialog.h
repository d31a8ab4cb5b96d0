#pragma once
// The code-error dialog ("Code Error...": a read-only text with Abort,
// Ignore, Copy and Clear).  This build has no native dialog: the stand-in
// writes the text to standard error and answers as a player who dismisses
// the dialog would: Ignore when it is offered, else Abort.

// Dialog results.
constexpr int kErrorDialogAbort = 1;
constexpr int kErrorDialogIgnore = 0;

// Shows text (UTF-8, already laid out with CR LF line breaks) modally; the
// Ignore button is offered only when allow_ignore is set.  Returns
// kErrorDialogAbort or kErrorDialogIgnore.
int ErrorDialog_Run(const char* text, bool allow_ignore);
