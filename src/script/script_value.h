#pragma once
// The one value type that QSL computes with, that every built-in receives
// and returns, and that variables and data-structure cells store.
//
// In-memory form on 64-bit: the value keeps both fields side by side,
// {i32 kind, 4 bytes padding, char* str, f64 real} = 24 bytes, instead of
// the 16 bytes a 32-bit pointer allowed.  Nothing external stores a value by
// its memory image (saved games, ds strings and VM code write kind, real and
// text field by field), so only the behaviour is kept: a real may carry a
// stale text pointer while an operation builds it, and no code reads the text
// of a real.  Code that needs the size uses sizeof(ScriptValue).
//
// Ownership:
// - A string value (kind VALUE_STRING) owns its text, a memory-manager block;
//   a null text stands for the empty string.
// - Copying duplicates the text; an empty source text becomes a null text.
// - Releasing (ScriptValue_Free) frees the text of a string and clears the
//   pointer; a real owns nothing.
// - Turning a string into a real frees the text first.
#include <cstddef>
#include <cstdint>

enum : int32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
};

struct ScriptValue {
    int32_t kind;  // VALUE_REAL or VALUE_STRING
    char* str;     // owned text while kind is VALUE_STRING; null = ""
    double real;   // the number while kind is VALUE_REAL
};
static_assert(sizeof(ScriptValue) == 24, "the 64-bit form described above");

// The longest text (in bytes) that QSL builds: concatenation, the repetition
// operator and every built-in that makes a text refuse a longer result with
// a run-time error.  No game text comes near it; without it a runaway
// `s += s` doubles until memory runs out and the runtime aborts.  Texts read
// from outside (files, the clipboard) are not bounded by it.
constexpr size_t kMaxStringLength = 16 * 1024 * 1024;
// What a built-in reports when the text it would make passes kMaxStringLength.
constexpr char kStringResultTooLong[] = "String result is too long.";
// What the repetition operator (on both executors and when folded) and
// string_repeat report for a result past kMaxStringLength.
constexpr char kRepetitionTooLong[] = "String repetition result is too long.";

// A fresh copy of text in a memory-manager block; null for a null or empty text.
char* ScriptValue_DupText(const char* text);

// text repeated `times` times (a whole number, rounded or cut by the caller)
// in a memory-manager block; null for the empty text (no count above 0, a
// NaN count or an empty text).  A result past kMaxStringLength is not built:
// *tooLong is set and null returned.  The count is held to the bound while
// it is still a real, so 3e9, 2^63, 1e300 and +inf are too long rather than
// out of an integer's range.
char* ScriptValue_RepeatText(const char* text, double times, bool* tooLong);

// Frees the text of a string value and clears the pointer; the kind stays.
void ScriptValue_Free(ScriptValue* value);

// Releases dst, then makes it a copy of src (the text duplicated).
// dst and src may be the same value.
void ScriptValue_Copy(ScriptValue* dst, const ScriptValue* src);

// Releases the value and makes it the real number.
void ScriptValue_SetReal(ScriptValue* value, double real);

// Releases the value and makes it a string holding a copy of text.
void ScriptValue_SetString(ScriptValue* value, const char* text);

// Releases the value and makes it a string that takes over text (a
// memory-manager block, or null for the empty string).
void ScriptValue_TakeString(ScriptValue* value, char* text);

// The text of a string value, "" for a null text.  Only for string values.
const char* ScriptValue_Text(const ScriptValue* value);

// A cleared value: real 0, no text.
constexpr ScriptValue ScriptValue_Zero() { return ScriptValue{VALUE_REAL, nullptr, 0.0}; }
