#pragma once
// Starting other programs and opening documents and addresses.  Nothing
// goes through a shell: the program and its arguments become an argument
// vector, so no text of a game can make anything else run.

// Opens `file` as the desktop's "open" would: a file this process may run
// is started with `parameters` as its arguments; anything else (a document,
// a folder, an address such as "https://...") goes to xdg-open, which takes
// no parameters.  `folder` (may be null or empty) is the started program's
// current folder.  True once the program or xdg-open has started; false for
// a missing document or a program that does not start.
bool Execute_Shell(const char* file, const char* parameters, const char* folder);

// Starts `program` with `parameters` (split as a Windows command line is)
// in `folder`; with `wait`, keeps the window's messages flowing until the
// program has ended.  False when it cannot be started.
bool Execute_Program(const char* program, const char* parameters, const char* folder, bool wait);

// The exit status of the last program Execute_Program waited for (128 +
// signal when one ended it); -1 before any.
int Execute_LastExitCode();
