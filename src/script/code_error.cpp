/*
 * Keeps the text of the first error recorded since the flag was last cleared. Code_Error runs the
 * device-reset hook and then returns at once if the flag is already raised. Otherwise it raises
 * the flag, frees the previous text and builds a new one from the unit's source through Locate and
 * FormatNew. The flag and the text are separate globals: clearing the flag leaves the text
 * readable, and only Code_Error_Free releases it.
 */
#include "script/code_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/memory_manager.h"

namespace {

bool g_errorFlag = false;
char* g_lastError = nullptr;
void (*g_deviceReset)() = nullptr;

// Where a position falls: 1-based line, 0-based column counted in bytes
// other than carriage returns, and the extent of that line's text.
struct SourcePlace {
    int32_t line;
    int32_t column;
    size_t line_start;
    size_t line_length;
};

SourcePlace Locate(const char* source, size_t position) {
    SourcePlace place = {1, 0, 0, 0};
    for (size_t i = 0; i < position; i++) {
        if (source[i] == '\n') {
            place.line++;
            place.column = 0;
            place.line_start = i + 1;
        } else if (source[i] != '\r') {
            place.column++;
        }
    }
    const char* end = strchr(source + place.line_start, '\n');
    size_t total = strlen(source);
    // The line runs up to the next newline or the end of the text, so a carriage return before
    // that newline stays inside the printed extent.
    place.line_length = (end != nullptr ? static_cast<size_t>(end - source) : total) - place.line_start;
    return place;
}

// A memory-manager copy of the printf result, sized from what is written.
char* FormatNew(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* FormatNew(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first vsnprintf call, with no buffer, only measures. The argument list is then started
    // again, because that call has used it up.
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative result, which is a formatting failure, is treated as an empty text, so a one-byte
    // block is still allocated.
    if (length < 0) length = 0;
    char* text = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(length) + 1));
    va_start(args, format);
    vsnprintf(text, static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    return text;
}

char* BuildText(const CodeUnitText* code, int32_t position, const char* message) {
    if (code == nullptr) return FormatNew("%s", message);
    const char* source = code->source != nullptr ? code->source : "";
    size_t length = strlen(source);
    // Out-of-range positions are pinned to the text: -5 locates at offset 0, and 50 in a 10-byte
    // source locates at offset 10.
    size_t clamped = position < 0 ? 0 : (static_cast<size_t>(position) > length ? length : static_cast<size_t>(position));
    SourcePlace place = Locate(source, clamped);
    // Programs show the line number and that line's text. Expressions and constants show their
    // whole source instead. Adding 1 makes the column 1-based, so column 0 prints as "position 1".
    if (code->kind == CODE_PROGRAM) {
        return FormatNew("Error in code at line %d:\n   %.*s\n\nat position %d: %s", place.line,
                         static_cast<int>(place.line_length), source + place.line_start, place.column + 1, message);
    }
    return FormatNew("Error in expression: %s\n position %d: %s", source, place.column + 1, message);
}

}  // namespace

void Code_Error(const CodeUnitText* code, int32_t position, const char* message) {
    // The hook runs on every call, even when the flag is already raised and nothing is recorded.
    Code_Error_RunDeviceResetHook();
    if (g_errorFlag) return;
    g_errorFlag = true;
    // The old text is freed before it is replaced, so only one error text is ever held.
    Code_Error_Free();
    g_lastError = BuildText(code, position, message != nullptr ? message : "");
}

bool Code_Error_Flag() { return g_errorFlag; }

void Code_Error_Clear() { g_errorFlag = false; }

const char* Code_Error_LastText() { return g_lastError != nullptr ? g_lastError : ""; }

void Code_Error_Free() {
    if (g_lastError != nullptr) MEM_FREE(g_lastError);
    g_lastError = nullptr;
}

void Code_Error_SetDeviceResetHook(void (*hook)()) { g_deviceReset = hook; }

void Code_Error_RunDeviceResetHook() {
    if (g_deviceReset != nullptr) g_deviceReset();
}
