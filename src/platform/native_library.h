#pragma once
// Shared libraries that a game names at run time, and calls into them
// through libffi.
//
// On x86-64 Linux there is one C calling convention: the "standard" and
// "C" conventions that a game may ask for both become the platform's
// default ABI, so a definition's convention changes nothing here.
#include <cstdint>

// The most arguments one native call takes.
constexpr int32_t kNativeMaxArguments = 16;

// dlopen with every symbol bound now and none exported to later loads; null
// when the library does not load (NativeLibrary_LastError says why).
void* NativeLibrary_Open(const char* path);
void NativeLibrary_Close(void* library);
// The address of an exported symbol, or null.
void* NativeLibrary_Symbol(void* library, const char* name);
// The loader's last complaint, "" when there is none.
const char* NativeLibrary_LastError();

// A prepared call shape: which arguments are texts (char*) and which reals
// (double), and whether the result is a text or a real.
struct NativeSignature;
// Null when argc is outside 0..kNativeMaxArguments or libffi refuses it.
NativeSignature* NativeSignature_Make(int32_t argc, const bool* isString, bool stringResult);
void NativeSignature_Free(NativeSignature* signature);

// Calls `function` with argument i taken from reals[i] or strings[i] by the
// signature.  A real result goes to *realResult, a text result (the
// library's own pointer, possibly null) to *stringResult.
void NativeSignature_Call(const NativeSignature* signature, void* function, const double* reals,
                          const char* const* strings, double* realResult, const char** stringResult);
