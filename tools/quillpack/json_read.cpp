/*
 * Reads a project description with json-c and collects every problem in Diagnostics instead of
 * stopping at the first. Each error is a message prefixed by a JSON path built with PathKey and
 * PathIndex, such as $.fonts[2].size. The numeric, bool, float and string readers share one rule.
 * A missing key leaves the caller's value untouched. A wrong type or an out-of-range number is
 * reported and also leaves it untouched, and only a valid value overwrites it. ParseJson produces
 * the root that the other readers walk.
 */
#include "json_read.h"

#include <cmath>
#include <cstring>

namespace quillpack {

void Diagnostics::Error(const std::string& path, const std::string& message) {
    // Messages are kept in the order they are reported, each as "PATH: message".
    m_errors.push_back(path + ": " + message);
}

std::string PathKey(const std::string& path, const char* key) { return path + "." + key; }
std::string PathIndex(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

json_object* ParseJson(const std::string& text, Diagnostics& diag) {
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size()) + 1);
    json_tokener_error error = json_tokener_get_error(tokener);
    // The offset where parsing stopped; it is used only to find the line for the message.
    size_t offset = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (root != nullptr && error == json_tokener_success) return root;
    // A root returned alongside an error is released before the error is reported.
    if (root != nullptr) json_object_put(root);
    size_t line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    diag.Error("$", "not valid JSON (line " + std::to_string(line) + "): " + json_tokener_error_desc(error));
    return nullptr;
}

void CheckKeys(json_object* object, const std::string& path, std::initializer_list<const char*> allowed,
               Diagnostics& diag) {
    json_object_object_foreach(object, key, value) {
        (void)value;
        bool known = false;
        // Keys are compared exactly, so a key differing only in case is reported as unknown.
        for (const char* name : allowed) known = known || strcmp(name, key) == 0;
        if (!known) diag.Error(PathKey(path, key), "unknown key");
    }
}

bool ExpectObject(json_object* value, const std::string& path, Diagnostics& diag) {
    if (json_object_is_type(value, json_type_object)) return true;
    diag.Error(path, "expected an object");
    return false;
}

json_object* Member(json_object* object, const char* key) {
    json_object* value = nullptr;
    return json_object_object_get_ex(object, key, &value) ? value : nullptr;
}

namespace {

// A JSON number that is a whole number (1 and 1.0 both are).
bool WholeNumber(json_object* value, int64_t* out) {
    if (json_object_is_type(value, json_type_int)) {
        *out = json_object_get_int64(value);
        return true;
    }
    if (!json_object_is_type(value, json_type_double)) return false;
    double real = json_object_get_double(value);
    // Doubles with a fraction, or with a magnitude above 9e15 (below 2^53, so every accepted
    // double is an exact integer), are rejected; 3.0 reads as 3 but 3.5 does not.
    if (std::trunc(real) != real || std::fabs(real) > 9.0e15) return false;
    *out = static_cast<int64_t>(real);
    return true;
}

bool Present(json_object* object, const char* key, json_object** value) {
    *value = Member(object, key);
    return *value != nullptr;
}

// The member `key` when it is present and of one of `types`; null when it is
// missing, and null with "expected ..." reported when it is of another type.
json_object* PresentAs(json_object* object, const char* key, const std::string& path,
                       std::initializer_list<json_type> types, const char* expected, Diagnostics& diag) {
    json_object* value = Member(object, key);
    // A missing key is silent; callers that require the key report it themselves.
    if (value == nullptr) return nullptr;
    for (json_type type : types)
        if (json_object_is_type(value, type)) return value;
    diag.Error(PathKey(path, key), expected);
    return nullptr;
}

}  // namespace

void ReadInt(json_object* object, const char* key, const std::string& path, int64_t min, int64_t max,
             int64_t* out, Diagnostics& diag) {
    json_object* value;
    if (!Present(object, key, &value)) return;
    int64_t number = 0;
    if (!WholeNumber(value, &number)) {
        diag.Error(PathKey(path, key), "expected a whole number");
        return;
    }
    // The range is inclusive; e.g. with 1..4, a value of 5 is reported as "must be between 1 and
    // 4".
    if (number < min || number > max) {
        diag.Error(PathKey(path, key),
                   "must be between " + std::to_string(min) + " and " + std::to_string(max));
        return;
    }
    *out = number;
}

void ReadInt32(json_object* object, const char* key, const std::string& path, int64_t min, int64_t max,
               int32_t* out, Diagnostics& diag) {
    // Starts from the current value so a missing or rejected key keeps the caller's default; the
    // cast preserves the value only when min and max lie within int32.
    int64_t value = *out;
    ReadInt(object, key, path, min, max, &value, diag);
    *out = static_cast<int32_t>(value);
}

void ReadBool(json_object* object, const char* key, const std::string& path, bool* out, Diagnostics& diag) {
    json_object* value = PresentAs(object, key, path, {json_type_boolean}, "expected true or false", diag);
    if (value != nullptr) *out = json_object_get_boolean(value);
}

void ReadFloat(json_object* object, const char* key, const std::string& path, float* out, Diagnostics& diag) {
    json_object* value = PresentAs(object, key, path, {json_type_int, json_type_double}, "expected a number", diag);
    // Whole numbers are accepted too, converted through double.
    if (value != nullptr) *out = static_cast<float>(json_object_get_double(value));
}

void ReadString(json_object* object, const char* key, const std::string& path, std::string* out,
                Diagnostics& diag) {
    json_object* value = PresentAs(object, key, path, {json_type_string}, "expected a string", diag);
    if (value == nullptr) return;
    out->assign(json_object_get_string(value), static_cast<size_t>(json_object_get_string_len(value)));
    // Reading by length keeps any bytes after an embedded NUL so this check can see them; the
    // string is still stored, and only an error is added.
    if (out->find('\0') != std::string::npos) diag.Error(PathKey(path, key), "a string may not hold a NUL character");
}

void ReadOptionalString(json_object* object, const char* key, const std::string& path,
                        std::optional<std::string>* out, Diagnostics& diag) {
    json_object* value;
    // An explicit null, like a missing key, leaves the optional as it was.
    if (!Present(object, key, &value) || json_object_is_type(value, json_type_null)) return;
    std::string text;
    ReadString(object, key, path, &text, diag);
    *out = text;
}

json_object* ReadSubObject(json_object* object, const char* key, const std::string& path, std::string* where,
                           Diagnostics& diag) {
    json_object* value = Member(object, key);
    *where = PathKey(path, key);
    if (value == nullptr || !ExpectObject(value, *where, diag)) return nullptr;
    return value;
}

json_object* ReadArray(json_object* object, const char* key, const std::string& path, Diagnostics& diag) {
    return PresentAs(object, key, path, {json_type_array}, "expected an array", diag);
}

}  // namespace quillpack
