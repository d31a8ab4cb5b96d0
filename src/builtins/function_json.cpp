// json_decode and json_encode: JSON text into nested ds_maps and ds_lists and
// a ds_map back into JSON text.  A cell that holds a nested structure is a
// real (the structure's id) whose kind carries a mark bit: 0x80000000 for a
// ds_map, 0x40000000 for a ds_list.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "builtins/function_file.h"
#include "foundation/ds_list.h"
#include "foundation/ds_map.h"
#include "foundation/ds_table.h"
#include "foundation/ini.h"
#include "foundation/int_math.h"
#include "platform/json_text.h"
#include "script/error_report.h"
#include "script/function_table.h"

namespace {

constexpr int32_t kMarkMap = static_cast<int32_t>(0x80000000u);
constexpr int32_t kMarkList = 0x40000000;
constexpr const char* kDefaultKey = "default";

// ---- Decoding ----------------------------------------------------------------

int32_t Json_ToDsMap(const JsonNode* object);
int32_t Json_ToDsList(const JsonNode* array);

// The cell for one JSON value; `text` keeps a string value's text alive
// until the cell has been copied into its structure.
ScriptValue Json_ToValue(const JsonNode* value) {
    switch (Json_TypeOf(value)) {
        case JsonType::Boolean:
        case JsonType::Double:
        case JsonType::Int: return ScriptValue{VALUE_REAL, nullptr, Json_Number(value)};
        case JsonType::String: return ScriptValue{VALUE_STRING, const_cast<char*>(Json_String(value)), 0.0};
        case JsonType::Object: return ScriptValue{kMarkMap, nullptr, static_cast<double>(Json_ToDsMap(value))};
        case JsonType::Array: return ScriptValue{kMarkList, nullptr, static_cast<double>(Json_ToDsList(value))};
        default: return ScriptValue{VALUE_REAL, nullptr, 0.0};
    }
}

// The structure's slot is taken before its members are converted, so that
// the outer structure has the lower id.
int32_t Json_ToDsMap(const JsonNode* object) {
    int32_t id = DsMap_NewId();
    auto* map = new CDS_Map;
    DsMaps().Set(id, map);
    Json_ForEachMember(object, [map](const char* key, const JsonNode* member) {
        ScriptValue name{VALUE_STRING, const_cast<char*>(key), 0.0};
        ScriptValue cell = Json_ToValue(member);
        map->Add(&name, &cell);
    });
    return id;
}

int32_t Json_ToDsList(const JsonNode* array) {
    int32_t id = DsList_NewId();
    auto* list = new CDS_List;
    DsLists().Set(id, list);
    size_t count = Json_ArrayLength(array);
    for (size_t i = 0; i < count; ++i) {
        ScriptValue cell = Json_ToValue(Json_ArrayAt(array, i));
        list->Add(&cell);
    }
    return id;
}

int32_t DefaultMap(const char* text) { return DsMap_CreateWith({{kDefaultKey, 0, text}}); }

bool IsSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// A text that is a JSON object becomes its map; a text written as an object
// ("{" ... "}" around blanks) that does not parse gives -1; any other text
// becomes a one-entry map holding it unchanged under "default".
int32_t DecodeText(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsSpace(text[first])) ++first;
    while (last > first && IsSpace(text[last - 1])) --last;
    if (last - first < 2 || text[first] != '{' || text[last - 1] != '}') return DefaultMap(text.c_str());
    JsonNode* root = Json_Parse(text.data(), text.size());
    if (root == nullptr || Json_TypeOf(root) != JsonType::Object) {
        Json_Release(root);
        return -1;
    }
    int32_t id = Json_ToDsMap(root);
    Json_Release(root);
    return id;
}

void F_JsonDecode(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    if (argc < 1) return ScriptValue_SetReal(result, -1);
    if (args[0].kind == VALUE_REAL) {
        char text[400];
        snprintf(text, sizeof text, "%.2f", args[0].real);
        return ScriptValue_SetReal(result, DefaultMap(text));
    }
    ScriptValue_SetReal(result, DecodeText(ScriptValue_Text(&args[0])));
}

// ---- Encoding ----------------------------------------------------------------

// One encoding: the structures on the path from the root to the cell being
// written, the structures written so far and how often one was written again.
// Marks are ids, and a map read from a forged text, or one whose nested id was
// destroyed and handed out again, can name a structure that holds it: such a
// cell is written as null, so that encoding always ends.  A structure shared
// along different paths is written once per path, which can double the text
// at each level: past kJsonMaxRewrites such repeats the encoding gives up
// and the built-in answers "".  Structures decoded from JSON are each met
// once, however many there are.
constexpr int32_t kJsonMaxRewrites = 1 << 16;

// The fewest bytes the printer writes for a number ("%lf" always writes six
// decimals: 0.000000) and for null.
constexpr size_t kJsonShortestNumber = 8;
constexpr size_t kJsonNullLength = 4;

// The tree is measured while it is built: `length` is never more than the
// printed text of what has been built so far will be (escapes and long
// numbers only lengthen it), so once it passes kMaxStringLength the text is
// sure to be refused and the build stops (tooLong).  A structure reached by
// many paths would otherwise be built, and printed, once per path before
// the length were known.
struct JsonEncoding {
    std::vector<const void*> path;
    std::unordered_set<const void*> written;
    int32_t rewrites = 0;
    bool overflow = false;
    size_t length = 0;
    bool tooLong = false;
};

// Counts bytes the text will hold; false (and tooLong) once they would pass
// kMaxStringLength.
bool Json_Measure(JsonEncoding* encoding, size_t bytes) {
    if (encoding->tooLong || bytes > kMaxStringLength - encoding->length) {
        encoding->tooLong = true;
        return false;
    }
    encoding->length += bytes;
    return true;
}

JsonNode* Json_FromDsMap(const CDS_Map* map, JsonEncoding* encoding);
JsonNode* Json_FromDsList(const CDS_List* list, JsonEncoding* encoding);

// Whether the structure may be entered now: it exists, it is not already on
// the path, the path is no deeper than the parser would take, and the
// budget of repeats holds.
bool Json_Enter(const void* structure, JsonEncoding* encoding) {
    if (structure == nullptr || encoding->overflow || encoding->tooLong) return false;
    if (static_cast<int>(encoding->path.size()) >= kJsonMaxDepth) return false;
    if (std::find(encoding->path.begin(), encoding->path.end(), structure) != encoding->path.end()) return false;
    if (!encoding->written.insert(structure).second && ++encoding->rewrites > kJsonMaxRewrites) {
        encoding->overflow = true;
        return false;
    }
    encoding->path.push_back(structure);
    return true;
}

// Null for JSON null: a structure that no longer exists or that the path
// already holds, an unknown kind, nesting deeper than the parser would take,
// a real that is not finite, or a value past the measure (tooLong).
JsonNode* Json_FromValue(const ScriptValue* cell, JsonEncoding* encoding) {
    uint32_t kind = static_cast<uint32_t>(cell->kind);
    if (kind & 0x80000000u) {
        const CDS_Map* map = DsMaps().Find(int_math::RoundToInt32(cell->real));
        if (Json_Enter(map, encoding)) return Json_FromDsMap(map, encoding);
    } else if (kind & 0x40000000u) {
        const CDS_List* list = DsLists().Find(int_math::RoundToInt32(cell->real));
        if (Json_Enter(list, encoding)) return Json_FromDsList(list, encoding);
    } else if (cell->kind == VALUE_REAL && std::isfinite(cell->real)) {
        // JSON has no NaN or infinities: such a real is written as null,
        // which every JSON reader takes (and json_decode reads back as 0).
        return Json_Measure(encoding, kJsonShortestNumber) ? Json_NewNumber(cell->real) : nullptr;
    } else if (cell->kind == VALUE_STRING) {
        const char* text = ScriptValue_Text(cell);
        return Json_Measure(encoding, strlen(text) + 2) ? Json_NewString(text) : nullptr;
    }
    Json_Measure(encoding, kJsonNullLength);
    return nullptr;
}

// A map's entries in its own order, each under its member name.
struct JsonMember {
    std::string key;
    const ScriptValue* value;
};

std::vector<JsonMember> Json_Members(const CDS_Map* map) {
    std::vector<JsonMember> members;
    const DsMapPair* pair = map->FindFirst();
    // Bounded by the size: a map read from text may hold a key twice, and
    // the walk by key would then meet the first one again.
    for (int32_t n = 0; pair != nullptr && n < map->Size(); ++n) {
        if (pair->key.kind == VALUE_STRING) {
            members.push_back({ScriptValue_Text(&pair->key), &pair->value});
        } else {
            members.push_back({std::to_string(Real_ToInt(pair->key.real)), &pair->value});
        }
        pair = map->FindNext(&pair->key);
    }
    return members;
}

// Both writers are entered through Json_Enter and leave the path on return.
//
// Different keys can give one member name (the reals 3.2 and 3 and the
// string "3"); the object then keeps the name where it first stood with the
// last value given to it.  Only that last value is converted and measured:
// an earlier one would be dropped from the text, and counting it could
// refuse a text that fits.  The earlier places hold null.
JsonNode* Json_FromDsMap(const CDS_Map* map, JsonEncoding* encoding) {
    JsonNode* object = Json_NewObject();
    std::vector<JsonMember> members = Json_Members(map);
    std::unordered_map<std::string_view, size_t> last;
    for (size_t i = 0; i < members.size(); ++i) last[members[i].key] = i;
    // The braces and a comma between members.
    Json_Measure(encoding, 2 + (last.empty() ? 0 : last.size() - 1));
    for (size_t i = 0; i < members.size() && !encoding->tooLong; ++i) {
        const JsonMember& member = members[i];
        JsonNode* value = nullptr;
        // The name in quotes and its colon, once for each name.
        if (last[member.key] == i && Json_Measure(encoding, member.key.size() + 3))
            value = Json_FromValue(member.value, encoding);
        Json_ObjectAdd(object, member.key.c_str(), value);
    }
    encoding->path.pop_back();
    return object;
}

JsonNode* Json_FromDsList(const CDS_List* list, JsonEncoding* encoding) {
    JsonNode* array = Json_NewArray();
    // The brackets and a comma between elements.
    Json_Measure(encoding, 2 + (list->Size() > 0 ? static_cast<size_t>(list->Size()) - 1 : 0));
    for (int32_t i = 0; i < list->Size() && !encoding->tooLong; ++i)
        Json_ArrayAppend(array, Json_FromValue(list->GetValue(i), encoding));
    encoding->path.pop_back();
    return array;
}

void F_JsonEncode(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ScriptValue_SetString(result, "");
    if (argc < 1 || args[0].kind != VALUE_REAL) return;
    const CDS_Map* map = DsMaps().Find(int_math::RoundToInt32(args[0].real));
    JsonEncoding encoding;
    if (!Json_Enter(map, &encoding)) return;
    JsonNode* root = Json_FromDsMap(map, &encoding);
    if (encoding.tooLong) {
        Error_Show_Action(kStringResultTooLong, false);
    } else if (!encoding.overflow) {
        // The measure leaves out escapes and long numbers: the printed text
        // can still pass the bound.
        std::string text = Json_Print(root);
        if (text.size() > kMaxStringLength) {
            Error_Show_Action(kStringResultTooLong, false);
        } else {
            ScriptValue_SetString(result, text.c_str());
        }
    }
    Json_Release(root);
}

}  // namespace

void InitJsonFunctions() {
    Function_Add("json_decode", F_JsonDecode, 1);
    Function_Add("json_encode", F_JsonEncode, 1);
}
