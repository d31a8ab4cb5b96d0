#include "script/vm_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/memory_manager.h"
#include "script/error_report.h"
#include "script/instance_lookup.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_state.h"

namespace {

bool g_silent = false;
bool g_fatal = false;

constexpr int32_t kErrStreamInitial = 102400;  // bytes of a new report collector
constexpr int32_t kLineTextSize = 256;         // the line-text buffer, terminator included

void Rule(tagIConsole* out) {
    char rule[kVMRuleLength + 1];
    memset(rule, '#', kVMRuleLength);
    rule[kVMRuleLength] = '\0';
    out->Output("%s\n", rule);
}

// The line of pc in a unit (its debug table and its source text) as a
// reader counts lines, from 1 like the compiler's messages; -1 when the
// unit has no debug table.
void LineOf(const VMBuffer* debug, const char* source, int32_t pc, int32_t* line, const char** text) {
    const uint32_t* pair = VM_DebugFind(debug, pc);
    int32_t fromZero = VM_SourceLine(pair, source);
    *line = fromZero >= 0 ? fromZero + 1 : -1;
    *text = VM_SourceLineText(pair, source);
}

void DumpIfAny(tagIConsole* out, const char* title, const CVariableList* list) {
    if (list == nullptr || list->Count() == 0) return;
    out->Output("%s", title);
    list->DumpText(out);
}

void DumpCallChain(tagIConsole* out, const VMState* state) {
    out->Output("stack frame is\n%s (line %d)\n", state->name != nullptr ? state->name : "", state->breakLine);
    int32_t offset = state->frame;
    for (int32_t level = state->depth; level > 0; --level) {
        const VMFrame* frame = VM_FrameAt(state, offset);
        if (frame->code == nullptr) break;
        int32_t line;
        const char* text;
        // The call itself: its return pc may already begin the next statement.
        LineOf(frame->debug, frame->source, frame->returnPc - 1, &line, &text);
        out->Output("called from - %s (line %d) - %s\n", frame->name != nullptr ? frame->name : "", line, text);
        if (frame->locals != nullptr) frame->locals->DumpText(out);
        offset = frame->outerFrame;
    }
}

void BuildReport(tagIConsole* out, const VMState* state, const char* message) {
    Rule(out);
    out->Output("VMError!! Occurred - ");
    out->Output("%s\n", message);
    int32_t line;
    const char* text;
    // The instruction that failed: the run's pc has moved to its end by now.
    LineOf(state->debug, state->source, state->failedPc, &line, &text);
    out->Output(" at %s (line %d) - %s\n", state->name != nullptr ? state->name : "", line, text);
    Rule(out);
    if (state->locals != nullptr && state->locals->Count() > 0) {
        Rule(out);
        DumpIfAny(out, "Local Variables : \n", state->locals);
    }
    if (state->self != nullptr) DumpIfAny(out, "Self Variables : \n", Instance_Variables(state->self));
    DumpIfAny(out, "Global Variables : \n", Variable_Globals());
    if (state->depth > 0) DumpCallChain(out, state);
}

}  // namespace

void VM_SetSilentErrors(bool silent) { g_silent = silent; }
bool VM_SilentErrors() { return g_silent; }
bool VM_FatalErrorOccurred() { return g_fatal; }
void VM_ResetFatalError() { g_fatal = false; }

void VM_Error(VMState* state, const char* format, ...) {
    char message[kVMErrorMessageSize];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (!state->failed) state->failedPc = state->pc;
    if (g_silent) {
        // The run ends at once; VM_Execute closes the frames it leaves.
        state->pc = state->codeSize;
        state->failed = true;
        return;
    }
    // The game ends through the error reporter's fatal end and the main
    // loop's shutdown; this run, and every run around it, stops now.
    state->pc = state->codeSize;
    state->failed = true;
    if (g_fatal) return;
    g_fatal = true;
    TErrStreamConsole report;
    BuildReport(&report, state, message);
    Error_Show_Action(report.Text(), true);
}

void VM_FatalError(const char* message, const char* where) {
    if (g_silent || g_fatal) return;
    g_fatal = true;
    TErrStreamConsole report;
    Rule(&report);
    report.Output("VMError!! Occurred - %s\n%s\n", message, where);
    Rule(&report);
    Error_Show_Action(report.Text(), true);
}

// ---- source lines ------------------------------------------------------------

const uint32_t* VM_DebugFind(const VMBuffer* debug, int32_t pc) {
    if (debug == nullptr || debug->Size() < 8) return nullptr;
    const uint32_t* pairs = reinterpret_cast<const uint32_t*>(debug->Data());
    int32_t count = debug->Size() / 8;
    const uint32_t* found = nullptr;
    for (int32_t i = 0; i < count && pairs[2 * i] <= static_cast<uint32_t>(pc); ++i) found = &pairs[2 * i];
    return found;
}

int32_t VM_SourceLine(const uint32_t* pair, const char* source) {
    if (pair == nullptr || source == nullptr) return -1;
    // The line feeds before the position: the line whose text
    // VM_SourceLineText gives (code that starts with a line feed is on line 1).
    int64_t length = static_cast<int64_t>(strlen(source));
    int64_t position = pair[1];
    int64_t end = position <= length ? position : length;
    int32_t line = 0;
    for (int64_t i = 0; i < end; ++i)
        if (source[i] == '\n') ++line;
    return line;
}

const char* VM_SourceLineText(const uint32_t* pair, const char* source) {
    static char buffer[kLineTextSize];
    if (pair == nullptr || source == nullptr) return "<unknown source line>";
    // Positions count characters of UTF-8 text.
    int64_t characters = 0;
    for (const char* p = source; *p != '\0'; ++p)
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++characters;
    int64_t walk = pair[1] <= characters ? pair[1] : characters - 1;
    const char* lineStart = source;
    const char* p = source;
    for (int64_t i = 0; i < walk && *p != '\0'; ++i) {
        bool newline = *p == '\n';
        ++p;
        while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
        if (newline) lineStart = p;
    }
    int32_t n = 0;
    while (n < kLineTextSize - 1 && lineStart[n] != '\0' && lineStart[n] != '\r' && lineStart[n] != '\n') {
        buffer[n] = lineStart[n];
        ++n;
    }
    buffer[n] = '\0';
    return buffer;
}

// ---- the report collector ---------------------------------------------------

TErrStreamConsole::TErrStreamConsole() : m_capacity(kErrStreamInitial), m_length(0) {
    m_text = static_cast<char*>(MEM_ALLOC(m_capacity));
}

TErrStreamConsole::~TErrStreamConsole() { MEM_FREE(m_text); }

void TErrStreamConsole::Output(const char* format, ...) {
    char piece[kVMErrorMessageSize];
    va_list args;
    va_start(args, format);
    vsnprintf(piece, sizeof(piece), format, args);
    va_end(args);
    int32_t add = static_cast<int32_t>(strlen(piece));
    if (m_capacity <= m_length + add + 2) {
        m_capacity += add + kVMErrorMessageSize;
        m_text = static_cast<char*>(MEM_REALLOC(m_text, m_capacity));
    }
    memcpy(m_text + m_length, piece, add + 1);
    m_length += add;
}
