#pragma once
// JSON text on json-c: parsing into a tree and printing a tree built here.
// The tree's type stays behind this layer; nodes are handed out as opaque
// pointers and every tree is released whole through its root.
#include <cstddef>
#include <functional>
#include <string>

struct JsonNode;

enum class JsonType { Null, Boolean, Double, Int, String, Object, Array };

// Nesting deeper than this is refused by the parser.
constexpr int kJsonMaxDepth = 512;

// The tree of the text, or null when it is no JSON (trailing text after the
// first value is ignored, as json-c does).  Release it with Json_Release.
JsonNode* Json_Parse(const char* text, size_t length);
void Json_Release(JsonNode* root);

// A null node is JSON null.
JsonType Json_TypeOf(const JsonNode* node);
// Booleans as 0/1, integers (64-bit, or unsigned above that) and doubles as doubles.
double Json_Number(const JsonNode* node);
const char* Json_String(const JsonNode* node);
// Members in the order of the text.
void Json_ForEachMember(const JsonNode* object, const std::function<void(const char*, const JsonNode*)>& visit);
size_t Json_ArrayLength(const JsonNode* array);
const JsonNode* Json_ArrayAt(const JsonNode* array, size_t index);

// Building: new nodes; adding hands the value (null for JSON null) to its parent.
JsonNode* Json_NewObject();
JsonNode* Json_NewArray();
// Printed in C "%lf" form (1 prints as 1.000000).
JsonNode* Json_NewNumber(double value);
JsonNode* Json_NewString(const char* text);
void Json_ObjectAdd(JsonNode* object, const char* key, JsonNode* value);
void Json_ArrayAppend(JsonNode* array, JsonNode* value);
// The plain text form (no spaces; "/" escaped as "\/").
std::string Json_Print(const JsonNode* root);
