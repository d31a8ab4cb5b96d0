// The binary-buffer built-ins: buffer_create makes a buffer and answers its
// id; writing, reading and grabbing a surface into a buffer are not offered
// to scripts and answer -1.
#include "builtins/function_buffer.h"

#include "foundation/int_math.h"
#include "script/buffer.h"
#include "script/error_report.h"
#include "script/function_table.h"

namespace {

constexpr int32_t kCreateArguments = 3;

void F_BufferCreate(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    *result = ScriptValue{VALUE_REAL, nullptr, -1.0};
    if (argc != kCreateArguments) {
        Error_Show_Action("Illegal argument count", false);
        return;
    }
    for (int32_t i = 0; i < kCreateArguments; ++i) {
        if (args[i].kind != VALUE_REAL) {
            Error_Show_Action("Illegal argument type", false);
            return;
        }
    }
    int32_t id = Buffer_AllocSlot();
    Buffer_Store(id, new Buffer_Fast(int_math::TruncToInt32(args[0].real), int_math::TruncToInt32(args[1].real),
                                     int_math::TruncToInt32(args[2].real)));
    result->real = id;
}

void F_BufferNothing(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    *result = ScriptValue{VALUE_REAL, nullptr, -1.0};
}

}  // namespace

void InitBufferFunctions() {
    Function_Add("buffer_create", F_BufferCreate, kAnyArgumentCount);  // checks its own count
    Function_Add("buffer_write", F_BufferNothing, 3);
    Function_Add("buffer_read", F_BufferNothing, 2);
    Function_Add("buffer_grab_surface", F_BufferNothing, 3);
}
