/*
 * Implements the ownership rules declared with ScriptValue: text lives in memory-manager blocks,
 * an empty text is held as null, and each setter releases the old text before installing the new
 * one, so each string value holds its own copy.
 */
#include "script/script_value.h"

#include <cstring>

#include "foundation/memory_manager.h"

char* ScriptValue_DupText(const char* text) {
    // Null and "" both give null, so an empty text never takes a block.
    if (text == nullptr || text[0] == '\0') return nullptr;
    size_t length = strlen(text);
    char* copy = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    memcpy(copy, text, length + 1);
    return copy;
}

char* ScriptValue_RepeatText(const char* text, double times, bool* tooLong) {
    size_t length = text != nullptr ? strlen(text) : 0;
    *tooLong = false;
    // Written as a negated test so that a NaN count is turned away as well.
    if (!(times > 0) || length == 0) return nullptr;
    // Example: a 4-byte text allows up to 4194304 repeats, and 3 repeats of "ab" build "ababab" in
    // a 7-byte block.
    if (times > static_cast<double>(kMaxStringLength / length)) {
        *tooLong = true;
        return nullptr;
    }
    size_t count = static_cast<size_t>(times);
    char* out = static_cast<char*>(MEM_ALLOC_NOCLEAR(length * count + 1));
    for (size_t k = 0; k < count; ++k) memcpy(out + k * length, text, length);
    out[length * count] = '\0';
    return out;
}

void ScriptValue_Free(ScriptValue* value) {
    // The kind stays the same; a real's stale pointer is only cleared, never freed.
    if (value->kind == VALUE_STRING && value->str != nullptr) MEM_FREE(value->str);
    value->str = nullptr;
}

void ScriptValue_Copy(ScriptValue* dst, const ScriptValue* src) {
    if (dst == src) return;
    // Duplicate before releasing: src may point into dst's text.
    char* text = (src->kind == VALUE_STRING) ? ScriptValue_DupText(src->str) : nullptr;
    ScriptValue_Free(dst);
    dst->kind = src->kind;
    dst->str = text;
    dst->real = src->real;
}

void ScriptValue_SetReal(ScriptValue* value, double real) {
    ScriptValue_Free(value);
    value->kind = VALUE_REAL;
    value->real = real;
}

void ScriptValue_SetString(ScriptValue* value, const char* text) {
    ScriptValue_TakeString(value, ScriptValue_DupText(text));
}

void ScriptValue_TakeString(ScriptValue* value, char* text) {
    ScriptValue_Free(value);
    value->kind = VALUE_STRING;
    value->str = text;
}

const char* ScriptValue_Text(const ScriptValue* value) {
    return value->str != nullptr ? value->str : "";
}
