#pragma once
// The VM's fatal run-time error report and the source-line lookups it uses.
//
// Every error the VM finds (bad operand types, a variable that cannot be read
// or written, division by zero, a stack overflow) is fatal: the report names
// the message, the source line, the local, self and global variables and the
// script call chain, and goes to the error reporter as a fatal error, which
// ends the game through the normal shutdown; the run ends at once, every run
// around it too, no code runs afterwards, and the program's exit code is -1.
// Only while errors are silenced (the debug window evaluating a watch) does
// an error end the run quietly instead.
#include <cstdint>

#include "foundation/console.h"

class VMBuffer;
struct VMState;

constexpr int kVMExitCode = -1;           // the process's exit code after a VM error
constexpr int kVMErrorMessageSize = 1024;  // the formatted message is cut here
constexpr int kVMRuleLength = 92;          // the "#" rule around the report

// Reports the error and marks the run failed: it ends at once.
void VM_Error(VMState* state, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A fatal error found outside the VM (the tree walker's runaway recursion),
// reported and ended as a VM error is; `where` names the code.
void VM_FatalError(const char* message, const char* where);

void VM_SetSilentErrors(bool silent);
// A fatal VM error was reported: the program is ending (exit code kVMExitCode).
bool VM_FatalErrorOccurred();
void VM_ResetFatalError();  // a fresh program state (tests)
bool VM_SilentErrors();

// The last debug pair at or before pc, or null.
const uint32_t* VM_DebugFind(const VMBuffer* debug, int32_t pc);
// The 0-based line of a pair's source position, -1 without a pair.
int32_t VM_SourceLine(const uint32_t* pair, const char* source);
// The text of that line (one buffer for all calls), "<unknown source line>" without a pair.
const char* VM_SourceLineText(const uint32_t* pair, const char* source);

// The text collector that the report is built in.
class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    bool Query() override { return true; }
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    const char* Text() const { return m_text; }

private:
    int32_t m_capacity;
    int32_t m_length;
    char* m_text;
};
