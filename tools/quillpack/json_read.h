#pragma once
// Reading the project description: typed look-ups on json-c objects that
// report every problem with its JSON path ("$.objects[0].events[1].type").
#include <json-c/json.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace quillpack {

// Collects the problems found in a project; the writer stops when any exist.
class Diagnostics {
public:
    void Error(const std::string& path, const std::string& message);
    bool Ok() const { return m_errors.empty(); }
    const std::vector<std::string>& Errors() const { return m_errors; }

private:
    std::vector<std::string> m_errors;
};

std::string PathKey(const std::string& path, const char* key);
std::string PathIndex(const std::string& path, size_t index);

// Parses JSON text; reports a syntax error with its line.
json_object* ParseJson(const std::string& text, Diagnostics& diag);

// Every key of `object` must be one of `allowed`; each other is reported.
void CheckKeys(json_object* object, const std::string& path, std::initializer_list<const char*> allowed,
               Diagnostics& diag);
// True when `value` is a JSON object; otherwise reported.
bool ExpectObject(json_object* value, const std::string& path, Diagnostics& diag);
// The member, or null when it is absent.
json_object* Member(json_object* object, const char* key);

// Typed members.  An absent key (or null, where allowed) leaves `out` as it is;
// a value of the wrong type or out of range is reported.
void ReadInt(json_object* object, const char* key, const std::string& path, int64_t min, int64_t max,
             int64_t* out, Diagnostics& diag);
// The same for a 32-bit field.
void ReadInt32(json_object* object, const char* key, const std::string& path, int64_t min, int64_t max,
               int32_t* out, Diagnostics& diag);
void ReadBool(json_object* object, const char* key, const std::string& path, bool* out, Diagnostics& diag);
void ReadFloat(json_object* object, const char* key, const std::string& path, float* out, Diagnostics& diag);
void ReadString(json_object* object, const char* key, const std::string& path, std::string* out,
                Diagnostics& diag);
// A string that may also be null or absent (no value).
void ReadOptionalString(json_object* object, const char* key, const std::string& path,
                        std::optional<std::string>* out, Diagnostics& diag);
// The member `key` when it is an object (its path in `where`); null when it
// is absent or (reported) not an object.
json_object* ReadSubObject(json_object* object, const char* key, const std::string& path, std::string* where,
                           Diagnostics& diag);
// The array member, or null (absent, or reported when not an array).
json_object* ReadArray(json_object* object, const char* key, const std::string& path, Diagnostics& diag);

// Calls `visit(element, elementPath)` for each element of the array member
// `key`, in order; nothing when it is absent or (reported) not an array.
template <typename Visit>
void ForEachElement(json_object* object, const char* key, const std::string& path, Diagnostics& diag, Visit visit) {
    json_object* array = ReadArray(object, key, path, diag);
    if (array == nullptr) return;
    const std::string base = PathKey(path, key);
    for (size_t i = 0; i < json_object_array_length(array); ++i)
        visit(json_object_array_get_idx(array, i), PathIndex(base, i));
}

}  // namespace quillpack
