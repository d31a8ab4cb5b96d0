#pragma once
// The "Graphic.." family's drawing built-ins: 2-D primitives and the
// primitive buffer, textures and sampler switches, text, sprites and
// backgrounds, the screenshots screen_save and screen_save_part, display,
// window, colour and blending, tiles and surfaces.
// InitGraphicFunctions (media_families.h) enters them.
//
// Argument rules shared by the family: positions, sizes, scales, angles,
// alphas and texture coordinates are narrowed to 32-bit floats; colours and
// other whole numbers are rounded half to even (most after narrowing to a
// float); flags are true from 0.5 on (after narrowing).
#include <cstddef>
#include <cstdint>
#include <span>

#include "builtins/function_math.h"
#include "script/script_value.h"

// Bytes of the buffer a non-string value is turned into text in.
constexpr size_t kDrawTextBufferSize = 1024;

// The text a draw_text* built-in shows for a value: a string as it stands
// (an absent text as ""), a real narrowed to a float as "%d" when it is a
// whole number in the 32-bit range, else as "%.2f".
void Value_ToDrawText(const ScriptValue* value, char* buffer, size_t size);

// Argument readers of the family (missing arguments read as 0).
float DrawArg_Float(int32_t argc, const ScriptValue* args, int32_t i);
// Narrowed to a float, then rounded half to even.
int32_t DrawArg_RoundFloat(int32_t argc, const ScriptValue* args, int32_t i);
// True from 0.5 on, after narrowing to a float.
bool DrawArg_Flag(int32_t argc, const ScriptValue* args, int32_t i);

// The table of the sprite and background built-ins (function_draw_images.cpp).
std::span<const MathFamilyEntry> DrawImageFunctions();
// The display, window, pixel, colour and blending built-ins (function_display.cpp).
std::span<const MathFamilyEntry> DisplayFunctions();
// The tile and surface built-ins (function_surface.cpp).
std::span<const MathFamilyEntry> TileSurfaceFunctions();
