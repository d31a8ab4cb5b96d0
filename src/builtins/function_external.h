#pragma once
// Built-ins that reach outside the game: functions of shared libraries
// (external_define, external_call, external_free and their numbered forms,
// entered with the "Misc.." family) and other programs (execute_program and
// execute_shell, entered with the "File.." family).  action_webpage is here
// for the "Action.." family's registration to enter.

// Enters the external_* built-ins, unless the run is restricted ("-steam").
void MiscFamily_AddExternalFunctions();
// Enters execute_program and execute_shell.
void FileFamily_AddProgramFunctions();
// Enters action_webpage.
void ActionFamily_AddWebPageFunction();
