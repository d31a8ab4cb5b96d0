// Lexes, parses and folds arbitrary bytes as QSL, then prints the tree both
// ways.  Bad source must end in an error or a tree: never a crash, a hang or
// an access outside a buffer.  The first byte picks a program or an
// expression unit; the rest is the source (up to its first NUL).
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/console.h"
#include "script/code_error.h"
#include "script/code_tree_printer.h"
#include "script/function_table.h"
#include "script/parser.h"

namespace {

void NoOp(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}

bool FindConstant(const char* name, ScriptValue* value) {
    if (strcmp(name, "self") == 0) {
        ScriptValue_SetReal(value, -1);
    } else if (strcmp(name, "global") == 0) {
        ScriptValue_SetReal(value, -5);
    } else if (strcmp(name, "c_text") == 0) {
        ScriptValue_SetString(value, "text");
    } else {
        return false;
    }
    return true;
}

class SilentConsole : public tagIConsole {
public:
    bool Query() override { return true; }
    void Output(const char*, ...) override {}
};

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    Function_Add("show", NoOp, kAnyArgumentCount);
    Function_Add("pair", NoOp, 2);
    Code_SetConstantFinder(FindConstant);
    done = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (size == 0) return 0;
    std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    CodeUnitText code = {(data[0] & 1) != 0 ? CODE_EXPRESSION : CODE_PROGRAM, source.c_str()};
    CodeNode root;
    if (Code_CompileTree(&code, &root)) {
        CodeTree_Format(&root);
        SilentConsole console;
        Code_PrintTree(&code, &root, &console);
    }
    CodeNode_Free(&root);
    Code_Error_Clear();
    return 0;
}
