/*
 * Implements the four virtual-key script built-ins and hands them out as one table for
 * registration. F_VirtualKeyAdd checks for five real arguments and takes a record from the input
 * layer. It resets the record but keeps its number, fills in the rectangle and key, and returns
 * number + 1 as the handle. Delete, show and hide turn a handle back into a record through
 * ByHandle. ByHandle reports and gives null for a string argument or for a handle the input layer
 * answers null to.
 */
#include "builtins/function_virtual_key.h"

#include "script/error_report.h"
#include "world/virtual_buttons.h"

namespace {

#define VIRTUAL_KEY_HANDLER(name)                                                                          \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/,             \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

constexpr int32_t kAddArguments = 5;

// The record a handle names, or null after the report.
VirtualButton* ByHandle(int32_t argc, const ScriptValue* args) {
    if (MathArg_IsString(argc, args, 0)) {
        Error_Show_Action("Illegal argument", false);
        return nullptr;
    }
    // The handle is the record index + 1, so handle 1 names record 0 and handle 0 asks for index
    // -1.
    VirtualButton* button = IO_VirtualButton(MathArg_Nearest(argc, args, 0) - 1);
    if (button == nullptr) Error_Show_Action("Illegal virtual key handle", false);
    return button;
}

VIRTUAL_KEY_HANDLER(F_VirtualKeyAdd) {
    // The result is set to 0 before any check, so every early return leaves 0, which never names a
    // key.
    ScriptValue_SetReal(result, 0);
    if (argc != kAddArguments) {
        Error_Show_Action("Illegal argument count", false);
        return;
    }
    for (int32_t i = 0; i < kAddArguments; ++i) {
        if (args[i].kind != VALUE_REAL) {
            Error_Show_Action("Illegal argument type", false);
            return;
        }
    }
    VirtualButton* button = IO_VirtualButtonAdd();
    // No record available returns quietly, with the result still 0.
    if (button == nullptr) return;
    // The record number survives the reset because handles and IO_VirtualButtonDelete depend on
    // it; number 4 gives handle 5.
    uint16_t number = button->number;
    *button = VirtualButton{};
    button->number = number;
    button->left = MathArg_Nearest(argc, args, 0);
    button->top = MathArg_Nearest(argc, args, 1);
    button->width = MathArg_Nearest(argc, args, 2);
    button->height = MathArg_Nearest(argc, args, 3);
    // The edges are stored as well as the size: left 10 and width 30 give right 40.
    button->right = button->left + button->width;
    button->bottom = button->top + button->height;
    button->key = MathArg_Nearest(argc, args, 4);
    button->flags = kVirtualButtonActive;
    ScriptValue_SetReal(result, number + 1);
}

VIRTUAL_KEY_HANDLER(F_VirtualKeyDelete) {
    if (VirtualButton* button = ByHandle(argc, args)) IO_VirtualButtonDelete(button->number);
}

// Only a key in use is shown: a visible flag on a free record would keep it
// from ever being handed out again.
VIRTUAL_KEY_HANDLER(F_VirtualKeyShow) {
    VirtualButton* button = ByHandle(argc, args);
    if (button != nullptr && (button->flags & kVirtualButtonActive) != 0) button->flags |= kVirtualButtonVisible;
}

VIRTUAL_KEY_HANDLER(F_VirtualKeyHide) {
    // The complement is narrowed to 16 bits before masking, so only the visible bit is cleared.
    if (VirtualButton* button = ByHandle(argc, args)) button->flags &= static_cast<uint16_t>(~kVirtualButtonVisible);
}

const MathFamilyEntry kVirtualKeyFunctions[] = {
    {"virtual_key_add", F_VirtualKeyAdd, kAddArguments},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
};

}  // namespace

// The span covers a static table, so it stays valid for the life of the program.
std::span<const MathFamilyEntry> VirtualKey_Functions() { return kVirtualKeyFunctions; }
