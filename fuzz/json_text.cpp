// Decodes arbitrary bytes with json_decode and encodes every map it made with
// json_encode.  Broken or hostile JSON must end in -1 or in structures: never
// a crash, a hang or an access outside a buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "builtins/function_file.h"
#include "foundation/ds_table.h"
#include "script/function_table.h"

namespace {

BuiltinHandler Handler(const char* name) {
    int32_t id = kUnknownFunctionId;
    Function_Find(name, &id);
    return Function_Entry(id)->handler;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static BuiltinHandler decode = nullptr;
    static BuiltinHandler encode = nullptr;
    if (decode == nullptr) {
        InitFileFunctions();
        decode = Handler("json_decode");
        encode = Handler("json_encode");
    }
    ScriptValue text = ScriptValue_Zero();
    ScriptValue_SetString(&text, std::string(reinterpret_cast<const char*>(data), size).c_str());
    ScriptValue id = ScriptValue_Zero();
    decode(&id, nullptr, nullptr, 1, &text);
    for (int32_t map = 0; map < DsMaps().Count(); ++map) {
        ScriptValue arg{VALUE_REAL, nullptr, static_cast<double>(map)};
        ScriptValue out = ScriptValue_Zero();
        encode(&out, nullptr, nullptr, 1, &arg);
        ScriptValue_Free(&out);
    }
    ScriptValue_Free(&text);
    DsTables_DestroyAll();
    return 0;
}
