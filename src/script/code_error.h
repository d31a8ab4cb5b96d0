#pragma once
// The recorder of compile errors (and of the tree walker's run-time errors):
// it keeps the first error of a compilation or run as a text naming the line
// and position, and raises the error flag so that every later step of the
// same compilation or run unwinds without further reports.  Nothing is shown
// here; callers decide whether to pass the text to Error_Show.
#include <cstdint>

// Kinds of a code unit.
enum CodeUnitKind : int32_t {
    CODE_PROGRAM = 1,     // a statement sequence
    CODE_EXPRESSION = 2,  // one expression
    CODE_CONSTANT = 3,    // an expression that folded to one value
};

// What the compiler phases and the error recorder need of a code unit: its
// kind and its source text (null stands for the empty text).  The code-unit
// class hands one of these to every phase.
struct CodeUnitText {
    int32_t kind;
    const char* source;
};

// Records message at position (a byte offset into code's source) unless an
// error is already recorded.  code may be null (a run-time error with no unit
// gives the message alone).
void Code_Error(const CodeUnitText* code, int32_t position, const char* message);

bool Code_Error_Flag();
// Clears the flag (the start of every phase and of every run); the last text stays.
void Code_Error_Clear();
// The text of the last recorded error, "" when there was none.
const char* Code_Error_LastText();
// Frees the last text (shutdown).
void Code_Error_Free();

// Performs a pending graphics device reset, so that a dialog can be shown
// later.  The graphics module plugs it in; null does nothing.
void Code_Error_SetDeviceResetHook(void (*hook)());
void Code_Error_RunDeviceResetHook();
