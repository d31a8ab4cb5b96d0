/*
 * Reads extension packages from the project JSON and writes them as the EXTN chunk. ReadExtensions
 * reads packages, ReadFile reads their files and ReadFunction reads each file's functions.
 * Problems are reported to Diagnostics while partly filled definitions are still returned, and
 * constants go into the caller's list rather than onto the package. AssignIds then gives every
 * function without an id a free one, so ids are settled before WriteExtensions runs.
 * WriteExtensions lays out nested lists and fills each list slot with the offset of its entry as
 * that entry is written.
 */
#include "extensions.h"

#include <set>

namespace quillpack {

namespace {

// Upper bound given to ReadInt32 for ids written in the description; those ids are accepted from 0
// up to this.
constexpr int32_t kIdLimit = 65535;  // the runtime refuses larger ids

ExtensionFunctionDef ReadFunction(json_object* item, const std::string& path, Diagnostics& diag) {
    ExtensionFunctionDef function;
    if (!ExpectObject(item, path, diag)) return function;
    CheckKeys(item, path, {"name", "external", "id", "kind", "return", "args"}, diag);
    ReadString(item, "name", path, &function.name, diag);
    if (function.name.empty()) diag.Error(PathKey(path, "name"), "a function needs a name");
    // The external name defaults to the function's own name and is replaced only when "external"
    // is present.
    function.external = function.name;
    ReadString(item, "external", path, &function.external, diag);
    // Left at -1 when absent, which marks the function for AssignIds; an out-of-range id is
    // reported and also leaves -1.
    ReadInt32(item, "id", path, 0, kIdLimit, &function.id, diag);
    ReadInt32(item, "kind", path, INT32_MIN, INT32_MAX, &function.callKind, diag);
    // Only 1 or 2 is accepted; anything else is reported and the default 2 stays.
    ReadInt32(item, "return", path, 1, 2, &function.returnType, diag);
    json_object* args = Member(item, "args");
    // "args": -1 means any number of arguments, so no argument types are recorded.
    if (args != nullptr && json_object_is_type(args, json_type_int) && json_object_get_int(args) == -1) {
        function.argumentCount = -1;
        return function;
    }
    ForEachElement(item, "args", path, diag, [&](json_object* type, const std::string& where) {
        // A bad entry is reported and dropped, so the count below covers only valid types; e.g.
        // [1, 3, 2] reports the middle entry and gives two arguments.
        if (!json_object_is_type(type, json_type_int) || json_object_get_int(type) < 1 || json_object_get_int(type) > 2)
            diag.Error(where, "expected an argument type: 1 (string) or 2 (real)");
        else
            function.argumentTypes.push_back(json_object_get_int(type));
    });
    function.argumentCount = static_cast<int32_t>(function.argumentTypes.size());
    return function;
}

ExtensionFileDef ReadFile(json_object* item, const std::string& path,
                          std::vector<std::pair<std::string, std::string>>* constants, Diagnostics& diag) {
    ExtensionFileDef file;
    if (!ExpectObject(item, path, diag)) return file;
    CheckKeys(item, path, {"name", "kind", "init", "final", "functions", "constants"}, diag);
    ReadString(item, "name", path, &file.name, diag);
    // Limited to 1..4; the default is 1.
    ReadInt32(item, "kind", path, 1, 4, &file.kind, diag);
    ReadString(item, "init", path, &file.init, diag);
    ReadString(item, "final", path, &file.final, diag);
    ForEachElement(item, "functions", path, diag, [&](json_object* function, const std::string& where) {
        file.functions.push_back(ReadFunction(function, where, diag));
    });
    ForEachElement(item, "constants", path, diag, [&](json_object* constant, const std::string& where) {
        if (!ExpectObject(constant, where, diag)) return;
        CheckKeys(constant, where, {"name", "value"}, diag);
        // The value defaults to "0" when missing; the name defaults to empty.
        std::string name, value = "0";
        ReadString(constant, "name", where, &name, diag);
        ReadString(constant, "value", where, &value, diag);
        // Constants of every file of every package go into one shared list in reading order, with
        // no check for repeated names.
        constants->emplace_back(name, value);
    });
    return file;
}

// Functions without an id take the lowest ids no other function has, in order.
void AssignIds(std::vector<ExtensionDef>* extensions, Diagnostics& diag) {
    // First pass collects every explicit id; a repeat is reported once for each extra use, and
    // every function involved keeps the id.
    std::set<int32_t> taken;
    for (ExtensionDef& package : *extensions)
        for (ExtensionFileDef& file : package.files)
            for (ExtensionFunctionDef& function : file.functions)
                if (function.id >= 0 && !taken.insert(function.id).second)
                    diag.Error("$.extensions", "two functions have the id " + std::to_string(function.id));
    // Second pass hands out ids in project order, skipping taken ones; e.g. explicit ids {0, 2}
    // give the functions without an id 1, 3, 4 and so on.
    int32_t next = 0;
    for (ExtensionDef& package : *extensions)
        for (ExtensionFileDef& file : package.files)
            for (ExtensionFunctionDef& function : file.functions) {
                if (function.id >= 0) continue;
                while (taken.count(next) != 0) ++next;
                function.id = next;
                taken.insert(next);
            }
}

}  // namespace

std::vector<ExtensionDef> ReadExtensions(json_object* root, std::vector<std::pair<std::string, std::string>>* constants,
                                         Diagnostics& diag) {
    std::vector<ExtensionDef> extensions;
    ForEachElement(root, "extensions", "$", diag, [&](json_object* item, const std::string& path) {
        ExtensionDef package;
        if (!ExpectObject(item, path, diag)) return;
        CheckKeys(item, path, {"name", "folder", "files"}, diag);
        ReadString(item, "name", path, &package.name, diag);
        package.folder = package.name;
        ReadString(item, "folder", path, &package.folder, diag);
        ForEachElement(item, "files", path, diag, [&](json_object* file, const std::string& where) {
            package.files.push_back(ReadFile(file, where, constants, diag));
        });
        extensions.push_back(std::move(package));
    });
    // Run once over all packages, so automatic ids also avoid explicit ids of later packages.
    AssignIds(&extensions, diag);
    return extensions;
}

void WriteExtensions(WadWriter& wad, const std::vector<ExtensionDef>& extensions) {
    if (extensions.empty()) return;
    ChunkWriter& out = wad.AddChunk("EXTN");
    StringPool& strings = wad.Strings();
    // Reserves one slot per package; each slot gets the entry's offset through SetLocal just
    // before that entry is written.
    size_t packages = out.List(static_cast<uint32_t>(extensions.size()));
    for (size_t i = 0; i < extensions.size(); ++i) {
        const ExtensionDef& package = extensions[i];
        out.SetLocal(packages + 4 * i, out.Here());
        out.String(strings, package.folder);
        out.String(strings, package.name);
        size_t files = out.List(static_cast<uint32_t>(package.files.size()));
        for (size_t j = 0; j < package.files.size(); ++j) {
            const ExtensionFileDef& file = package.files[j];
            out.SetLocal(files + 4 * j, out.Here());
            out.String(strings, file.name);
            // The file records final before init.
            out.String(strings, file.final);
            out.String(strings, file.init);
            out.I32(file.kind);
            size_t functions = out.List(static_cast<uint32_t>(file.functions.size()));
            for (size_t k = 0; k < file.functions.size(); ++k) {
                const ExtensionFunctionDef& function = file.functions[k];
                out.SetLocal(functions + 4 * k, out.Here());
                out.String(strings, function.name);
                out.I32(function.id);
                out.I32(function.callKind);
                out.I32(function.returnType);
                out.String(strings, function.external);
                // A count of -1 is written with no types after it; otherwise exactly that many
                // types follow, since the count was taken from argumentTypes.
                out.I32(function.argumentCount);
                for (int32_t type : function.argumentTypes) out.I32(type);
            }
        }
    }
}

}  // namespace quillpack
