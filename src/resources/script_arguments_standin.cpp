/*
 * Registers the built-in variable argument, which reads and writes the VM argument slot named by
 * its index, and argument0 up to one below kArgumentSlotCount, each bound to one fixed slot. Reads
 * go through Code_Argument_Get into a ScriptValue, and writes hand the kind, text and real to
 * Code_Argument_Set. Registration first gives the compiler the built-in name lookup, and then adds
 * the variables only when argument0 is not found.
 */
#include "resources/script_arguments_standin.h"

#include <cstdio>
#include <utility>

#include "foundation/memory_manager.h"
#include "script/fold.h"
#include "script/function_table.h"
#include "script/variables.h"

namespace {

// Room for "argument", the slot number and the terminator; snprintf truncates rather than
// overrunning.
constexpr int kNameSize = 16;

// An index outside the sixteen slots reads and writes slot 0.
int32_t Slot(int32_t index) { return index >= 0 && index < kArgumentSlotCount ? index : 0; }

// A string slot's text passes into the value; for any other kind the returned text is freed and
// the real is stored.
bool ReadSlot(int32_t slot, ScriptValue* out) {
    char* text = nullptr;
    int32_t kind = VALUE_REAL;
    double real = 0;
    Code_Argument_Get(slot, &kind, &text, &real);
    if (kind == VALUE_STRING)
        ScriptValue_TakeString(out, text);
    else {
        MEM_FREE(text);
        ScriptValue_SetReal(out, real);
    }
    return true;
}

bool WriteSlot(int32_t slot, const ScriptValue* value) {
    // Text is passed only for a string value; a real passes nullptr.
    Code_Argument_Set(slot, value->kind, value->kind == VALUE_STRING ? ScriptValue_Text(value) : nullptr, value->real);
    return true;
}

bool GetArgument(CInstance*, int32_t index, ScriptValue* out) { return ReadSlot(Slot(index), out); }
bool SetArgument(CInstance*, int32_t index, const ScriptValue* value) { return WriteSlot(Slot(index), value); }

// One instance per slot, so argumentN ignores the index it is given.
template <int N>
bool GetArgumentN(CInstance*, int32_t, ScriptValue* out) {
    return ReadSlot(N, out);
}
template <int N>
bool SetArgumentN(CInstance*, int32_t, const ScriptValue* value) {
    return WriteSlot(N, value);
}

// Expands over 0 .. kArgumentSlotCount-1; for example, N = 3 registers "argument3" with
// GetArgumentN<3> and SetArgumentN<3>.
template <int... N>
void AddNumbered(std::integer_sequence<int, N...>) {
    char name[kNameSize];
    ((snprintf(name, sizeof name, "argument%d", N), Variable_BuiltIn_Add(name, GetArgumentN<N>, SetArgumentN<N>, true, false)),
     ...);
}

// The name of a built-in id, or nullptr when no entry exists for that id.
const char* BuiltInNameOrNull(int32_t id) {
    return Variable_BuiltIn_Entry(id) != nullptr ? Variable_BuiltIn_Name(id) : nullptr;
}

}  // namespace

void ScriptArgumentsStandIn_Register() {
    // The compiler's name table must see built-in names before anything links by name.
    Code_Variable_SetBuiltinLookup(Variable_BuiltIn_Find, BuiltInNameOrNull);
    // A registered argument0 means these names already exist, so adding them again would duplicate
    // them.
    if (Variable_BuiltIn_Find("argument0") >= 0) return;
    Variable_BuiltIn_Add("argument", GetArgument, SetArgument, true, false);
    AddNumbered(std::make_integer_sequence<int, kArgumentSlotCount>());
}
