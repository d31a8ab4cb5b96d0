#pragma once
// The resource family of built-ins (sprite_*, background_*, sound_*,
// font_*, path_*, script_*, timeline_*, object_*, room_*): script access to
// the resource tables, with run-time creation, editing and deletion.
// InitResourceFunctions (media_families.h) enters the whole family;
// the paths-to-rooms half lives in its own file and is entered through here.
#include <cstdint>

#include "script/script_value.h"

// Enters path_* to room_* (after the sprite-to-font half).
void InitResourceWorldFunctions();

// Helpers the two halves share.
namespace resource_args {
// Argument i rounded to the nearest integer (0 when absent).
int32_t Int(int32_t argc, const ScriptValue* args, int32_t i);
double Real(int32_t argc, const ScriptValue* args, int32_t i);
float Float(int32_t argc, const ScriptValue* args, int32_t i);
// A flag set at 0.5 (>= 0.5) and one above 0.5 (> 0.5).
bool FlagAt(int32_t argc, const ScriptValue* args, int32_t i);
bool FlagAbove(int32_t argc, const ScriptValue* args, int32_t i);
// The argument's text, or null for a real or a missing argument.
const char* Text(int32_t argc, const ScriptValue* args, int32_t i);
// A run-time error (never fatal).
void Report(const char* message);
}  // namespace resource_args
