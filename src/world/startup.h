#pragma once
// Module start-up, the start-up sequence, the message pump and shutdown.

// Initialises the modules in their fixed order.  False when the program
// cannot run at all (no display): the message has been printed.
bool InitModules();
// The start-up sequence: game file, window, graphics, input, first frames,
// forms and the game's start.  A failure leaves the run flag at 0.
void StartUp();
// Loads (pass 2), prepares and starts the game; false when any part fails.
bool GameStart();
// One pass of the message pump; a pumped quit clears the run flag.
void ProcessMessages();
// Frees every module in the fixed order.
void Shutdown();
// Asks the pump to end the run (the quit message).
void PostQuit();
// Registers every family of built-in functions, each after its marker line.
void InitQSLFunctions();
// Enters every family of built-in functions into the function table, in
// start-up order, each after its console marker.
void InitBuiltinFamilies();

// The program's own path (cached; "" when the system cannot tell).
const char* GetModuleFileNameUTF8();

// How far start-up got: whether the main loop was entered, and whether a
// main window was made (shutdown frees the load form only then).
bool StartUp_Succeeded();
