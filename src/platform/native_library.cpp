/*
 * Loads shared libraries with dlopen and calls their functions through a signature prepared once.
 * NativeSignature_Make records which arguments are texts and prepares a libffi call interface.
 * When every argument is a real, it also picks a caller from compile-time tables, one entry per
 * argument count 0..kNativeMaxArguments, that casts the function to a plain C prototype.
 * NativeSignature_Call takes that direct path when it is set, and otherwise passes libffi a
 * pointer to each argument. The message from the last failed dlopen is kept in a file-level
 * pointer for NativeLibrary_LastError.
 */
#include "platform/native_library.h"

#include <dlfcn.h>
#include <ffi.h>

#include <array>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace {

// Functions that take reals only are called through a prototype of their
// own (one per argument count and result kind), which costs what a call
// from C costs; any signature with a text argument goes through libffi.
using RealsToReal = double (*)(void* function, const double* reals);
using RealsToText = const char* (*)(void* function, const double* reals);

template <typename Result, size_t... I>
Result CallWithReals(void* function, const double* reals, std::index_sequence<I...>) {
    using Prototype = Result (*)(std::conditional_t<true, double, decltype(I)>...);
    return reinterpret_cast<Prototype>(function)(reals[I]...);
}

template <typename Result, size_t N>
Result CallReals(void* function, const double* reals) {
    return CallWithReals<Result>(function, reals, std::make_index_sequence<N>{});
}

template <typename Result, size_t... N>
constexpr auto RealCallers(std::index_sequence<N...>) {
    // Entry N calls with N arguments, so each table has kNativeMaxArguments + 1 entries, and index
    // 0 takes none.
    return std::array<Result (*)(void*, const double*), sizeof...(N)>{&CallReals<Result, N>...};
}

constexpr auto kRealsToReal = RealCallers<double>(std::make_index_sequence<kNativeMaxArguments + 1>{});
constexpr auto kRealsToText = RealCallers<const char*>(std::make_index_sequence<kNativeMaxArguments + 1>{});

const char* g_lastError = "";

}  // namespace

struct NativeSignature {
    ffi_cif cif;
    int32_t argc;
    bool isString[kNativeMaxArguments];
    bool stringResult;
    ffi_type* types[kNativeMaxArguments];
    RealsToReal realsToReal;  // set when every argument is a real; else null
    RealsToText realsToText;
};

void* NativeLibrary_Open(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const char* error = library == nullptr ? dlerror() : nullptr;
    // Reset to "" on success, so LastError reflects only the latest Open.
    g_lastError = error != nullptr ? error : "";
    return library;
}

void NativeLibrary_Close(void* library) {
    if (library != nullptr) dlclose(library);
}

void* NativeLibrary_Symbol(void* library, const char* name) {
    if (library == nullptr || name == nullptr) return nullptr;
    // Clears pending dlerror state before the lookup; g_lastError is left unchanged here.
    dlerror();
    return dlsym(library, name);
}

const char* NativeLibrary_LastError() { return g_lastError; }

NativeSignature* NativeSignature_Make(int32_t argc, const bool* isString, bool stringResult) {
    if (argc < 0 || argc > kNativeMaxArguments) return nullptr;
    // calloc zeroes the struct, so both direct callers stay null unless set below.
    auto* signature = static_cast<NativeSignature*>(calloc(1, sizeof(NativeSignature)));
    if (signature == nullptr) return nullptr;
    signature->argc = argc;
    signature->stringResult = stringResult;
    for (int32_t i = 0; i < argc; ++i) {
        signature->isString[i] = isString[i];
        signature->types[i] = isString[i] ? &ffi_type_pointer : &ffi_type_double;
    }
    bool realsOnly = true;
    for (int32_t i = 0; i < argc; ++i) realsOnly = realsOnly && !isString[i];
    // At most one direct caller is set, chosen by the result kind.
    if (realsOnly && stringResult) signature->realsToText = kRealsToText[static_cast<size_t>(argc)];
    if (realsOnly && !stringResult) signature->realsToReal = kRealsToReal[static_cast<size_t>(argc)];
    ffi_type* result = stringResult ? &ffi_type_pointer : &ffi_type_double;
    // The cif keeps pointing at types, which lives in the same block, so the two are freed
    // together.
    if (ffi_prep_cif(&signature->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(argc), result, signature->types) !=
        FFI_OK) {
        free(signature);
        return nullptr;
    }
    return signature;
}

void NativeSignature_Free(NativeSignature* signature) { free(signature); }

void NativeSignature_Call(const NativeSignature* signature, void* function, const double* reals,
                          const char* const* strings, double* realResult, const char** stringResult) {
    if (signature->realsToReal != nullptr) {
        *realResult = signature->realsToReal(function, reals);
        return;
    }
    if (signature->realsToText != nullptr) {
        *stringResult = signature->realsToText(function, reals);
        return;
    }
    // libffi reads each argument through a pointer to its value.
    void* values[kNativeMaxArguments];
    for (int32_t i = 0; i < signature->argc; ++i)
        values[i] = signature->isString[i] ? static_cast<void*>(const_cast<const char**>(&strings[i]))
                                           : static_cast<void*>(const_cast<double*>(&reals[i]));
    auto* cif = const_cast<ffi_cif*>(&signature->cif);
    if (signature->stringResult) {
        // Pointer results come back in a full return register (ffi_arg wide).
        ffi_arg returned = 0;
        ffi_call(cif, FFI_FN(function), &returned, values);
        *stringResult = reinterpret_cast<const char*>(static_cast<uintptr_t>(returned));
    } else {
        double returned = 0;
        ffi_call(cif, FFI_FN(function), &returned, values);
        *realResult = returned;
    }
}
