#pragma once
// Registration of the general families of built-in functions, each entered
// into the function table by start-up after its marker line ("Game..",
// "Math..", ...), and the file family's close-down at shutdown.
void InitGameFunctions();
void InitMathFunctions();
void InitFileFunctions();
void InitInteractionFunctions();
void InitMiscFunctions();
void InitDSFunctions();
void InitDPlayFunctions();

// The file family's close-down (shutdown): closes every open binary file of
// the file_bin_* built-ins, saves and closes an open ini file, and stops the
// HTTP requests.
void File_CloseBinaryFiles();
