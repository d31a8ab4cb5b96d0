/*
 * JsonNode pointers are json-c objects under another type, converted by Obj and Node, so json-c's
 * reference counting decides lifetimes. A parsed or built root is dropped once through
 * Json_Release, and the nodes reached through it are borrowed from their parents.
 */
#include "platform/json_text.h"

#include <json-c/json.h>

namespace {

// json-c's getters take non-const objects, so the const is cast away.
json_object* Obj(const JsonNode* node) { return reinterpret_cast<json_object*>(const_cast<JsonNode*>(node)); }
JsonNode* Node(json_object* object) { return reinterpret_cast<JsonNode*>(object); }

constexpr const char* kRealFormat = "%lf";

}  // namespace

JsonNode* Json_Parse(const char* text, size_t length) {
    // The tokener refuses nesting beyond kJsonMaxDepth with an error, which the check below turns
    // into null.
    json_tokener* tokener = json_tokener_new_ex(kJsonMaxDepth);
    if (tokener == nullptr) return nullptr;
    json_object* root = json_tokener_parse_ex(tokener, text, static_cast<int>(length));
    // A text that ends inside a value ("continue") is incomplete, not valid.
    if (json_tokener_get_error(tokener) != json_tokener_success) {
        // Any partial tree is dropped, so the caller sees only null.
        json_object_put(root);
        root = nullptr;
    }
    json_tokener_free(tokener);
    return Node(root);
}

void Json_Release(JsonNode* root) { json_object_put(Obj(root)); }

JsonType Json_TypeOf(const JsonNode* node) {
    switch (json_object_get_type(Obj(node))) {
        case json_type_boolean: return JsonType::Boolean;
        case json_type_double: return JsonType::Double;
        case json_type_int: return JsonType::Int;
        case json_type_string: return JsonType::String;
        case json_type_object: return JsonType::Object;
        case json_type_array: return JsonType::Array;
        // json_type_null lands in this default.
        default: return JsonType::Null;
    }
}

double Json_Number(const JsonNode* node) { return json_object_get_double(Obj(node)); }

const char* Json_String(const JsonNode* node) { return json_object_get_string(Obj(node)); }

void Json_ForEachMember(const JsonNode* object, const std::function<void(const char*, const JsonNode*)>& visit) {
    json_object_object_foreach(Obj(object), key, value) visit(key, Node(value));
}

size_t Json_ArrayLength(const JsonNode* array) { return json_object_array_length(Obj(array)); }

const JsonNode* Json_ArrayAt(const JsonNode* array, size_t index) {
    // The returned node belongs to the array and must not be released on its own.
    return Node(json_object_array_get_idx(Obj(array), index));
}

JsonNode* Json_NewObject() { return Node(json_object_new_object()); }
JsonNode* Json_NewArray() { return Node(json_object_new_array()); }

JsonNode* Json_NewNumber(double value) {
    json_object* number = json_object_new_double(value);
    // Replaces json-c's default printing for this node only, with a serializer that uses
    // kRealFormat as its printf format.
    json_object_set_serializer(number, json_object_double_to_json_string, const_cast<char*>(kRealFormat), nullptr);
    return Node(number);
}

JsonNode* Json_NewString(const char* text) { return Node(json_object_new_string(text)); }

void Json_ObjectAdd(JsonNode* object, const char* key, JsonNode* value) {
    // The parent takes over the caller's reference to value; an existing member with the same key
    // is replaced.
    json_object_object_add(Obj(object), key, Obj(value));
}

void Json_ArrayAppend(JsonNode* array, JsonNode* value) { json_object_array_add(Obj(array), Obj(value)); }

std::string Json_Print(const JsonNode* root) {
    // The text belongs to the root object, so it is copied into the returned string before the
    // root can be released.
    return json_object_to_json_string_ext(Obj(root), JSON_C_TO_STRING_PLAIN);
}
