// quillpack: writes a game data file from a JSON project description.
//   quillpack PROJECT.json -o GAME.win
// Exit code 0 on success, 1 when the project has errors (each printed with
// its JSON path), 2 for a bad command line or a file that cannot be read or
// written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "code_check.h"
#include "code_store.h"
#include "json_read.h"
#include "precompile.h"
#include "project.h"
#include "write_game.h"

namespace {

constexpr int kExitProjectErrors = 1;
constexpr int kExitUsage = 2;

int Usage() {
    fprintf(stderr, "usage: quillpack PROJECT.json -o GAME.win\n");
    return kExitUsage;
}

bool ReadText(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

bool WriteBytes(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int ReportErrors(const char* path, const quillpack::Diagnostics& diag) {
    for (const std::string& error : diag.Errors()) fprintf(stderr, "quillpack: %s: %s\n", path, error.c_str());
    return kExitProjectErrors;
}

}  // namespace

int main(int argc, char** argv) {
    const char* input = nullptr;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (input == nullptr && argv[i][0] != '-')
            input = argv[i];
        else
            return Usage();
    }
    if (input == nullptr || output == nullptr) return Usage();
    std::string text;
    if (!ReadText(input, &text)) {
        fprintf(stderr, "quillpack: cannot read %s\n", input);
        return kExitUsage;
    }
    quillpack::Diagnostics diag;
    json_object* root = quillpack::ParseJson(text, diag);
    if (root == nullptr) return ReportErrors(input, diag);
    quillpack::Project project = quillpack::ReadProject(root, diag);
    json_object_put(root);
    // Image files are named relative to the description.
    quillpack::LoadImages(std::filesystem::path(input).parent_path().string(), &project.sprites,
                          &project.backgrounds, diag);
    quillpack::RenderFonts(std::filesystem::path(input).parent_path().string(), &project.fonts, diag);
    quillpack::LoadSounds(std::filesystem::path(input).parent_path().string(), &project.sounds, diag);
    quillpack::LoadLoadingImage(std::filesystem::path(input).parent_path().string(), &project, diag);
    // Every piece of code is compiled, whatever form it goes into the file
    // in; precompiled code keeps what this compiled.
    quillpack::ProjectCompiler compiler(project);
    quillpack::CompiledCode compiled;
    if (project.checkCode || project.precompile)
        quillpack::CheckCode(project, compiler, diag, project.precompile ? &compiled : nullptr);
    if (!diag.Ok()) return ReportErrors(input, diag);
    std::unique_ptr<quillpack::CodeStore> code =
        project.precompile ? quillpack::MakePrecompiledCodeStore(compiler, std::move(compiled))
                           : quillpack::MakeSourceCodeStore();
    std::vector<uint8_t> file;
    std::string error;
    bool written = quillpack::WriteGame(project, *code, &file, &error) &&
                   (!project.precompile || quillpack::Precompile_FixOffsets(&file, &error));
    if (!written) {
        fprintf(stderr, "quillpack: %s: %s\n", input, error.c_str());
        return kExitProjectErrors;
    }
    if (!WriteBytes(output, file)) {
        fprintf(stderr, "quillpack: cannot write %s\n", output);
        return kExitUsage;
    }
    if (project.precompile && !quillpack::Precompile_WriteDebugFile(output, &error)) {
        fprintf(stderr, "quillpack: %s\n", error.c_str());
        return kExitUsage;
    }
    return 0;
}
