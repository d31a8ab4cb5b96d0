#pragma once
// What the runtime, the script engine, the loader and the main loop ask of
// the extensions, the debug window and the product's platform services.
#include <cstdint>

#include "script/script_value.h"

class CInstance;
class CCode;

// ---- Extension packages -------------------------------------------------------
// The "EXTN" reader (chunk payload, its size, the whole file block).
bool Extension_Load(const uint8_t* chunk, uint32_t size, const uint8_t* block);
// Defines constants and functions of every package; false when one fails to compile.
bool Extension_Prepare();
// The function number of a name, or -1.
int32_t Extension_FindFunction(const char* name);
// The declared argument count, or -100 when no package has that number.
int32_t Extension_GetArgCount(int32_t number);
const char* Extension_GetFunctionName(int32_t number);
bool Extension_IsScriptFunction(int32_t number);
CCode* Extension_GetScriptCode(int32_t number);
// 1 on success, 0 for a number that names nothing.
int32_t Extension_CallScript(int32_t number, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args,
                             ScriptValue* result);
bool Extension_CallDLL(int32_t number, int32_t argc, ScriptValue* args, ScriptValue* result);
void DLL_Call(int32_t index, int32_t argc, ScriptValue* args, ScriptValue* result);
// Runs every package's initialisation / finalisation function; false at the first failure.
bool Extension_Initialize();
bool Extension_Finalize();
// Shutdown: the packages and their compiled functions are freed.
void Extension_Free();

// ---- Debug window (exists only in debug mode) ------------------------------------
int32_t Debug_CreateForm();
void Debug_CloseForm();
void Debug_ShowWindow(int32_t show);
void Debug_Update();
// Every pumped message in debug mode; never consumes it.
void Debug_HandleKeys(const void* message);
void Debug_ConsoleOutput(const char* text);
void Run_SetDebugStepRequest();

// ---- Platform services ---------------------------------------------------------
// The "Kibo.." family of the built-in registration.
void InitKiboFunctions();
void InitOSConstants();
void InitOSVariables();
// Once a step after the input snapshot.
void PlatformServices_Tick();
// The window was deactivated: a pause event for the next tick.
void OS_RaisePauseEvent();
void IAP_DispatchEvents();
// First step of shutdown: saves the achievement queue.
void PlatformServices_Shutdown();
void Platform_SetAllowedOrientations(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
