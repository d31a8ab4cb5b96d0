#include "platform/native_library.h"

#include <dlfcn.h>
#include <ffi.h>

#include <cstdlib>

struct NativeSignature {
    ffi_cif cif;
    int32_t argc;
    bool isString[kNativeMaxArguments];
    bool stringResult;
    ffi_type* types[kNativeMaxArguments];
};

namespace {
const char* g_lastError = "";
}  // namespace

void* NativeLibrary_Open(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const char* error = library == nullptr ? dlerror() : nullptr;
    g_lastError = error != nullptr ? error : "";
    return library;
}

void NativeLibrary_Close(void* library) {
    if (library != nullptr) dlclose(library);
}

void* NativeLibrary_Symbol(void* library, const char* name) {
    if (library == nullptr || name == nullptr) return nullptr;
    dlerror();
    return dlsym(library, name);
}

const char* NativeLibrary_LastError() { return g_lastError; }

NativeSignature* NativeSignature_Make(int32_t argc, const bool* isString, bool stringResult) {
    if (argc < 0 || argc > kNativeMaxArguments) return nullptr;
    auto* signature = static_cast<NativeSignature*>(calloc(1, sizeof(NativeSignature)));
    if (signature == nullptr) return nullptr;
    signature->argc = argc;
    signature->stringResult = stringResult;
    for (int32_t i = 0; i < argc; ++i) {
        signature->isString[i] = isString[i];
        signature->types[i] = isString[i] ? &ffi_type_pointer : &ffi_type_double;
    }
    ffi_type* result = stringResult ? &ffi_type_pointer : &ffi_type_double;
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
