// The file_text built-ins writing and reading 100,000 lines, and json_decode /
// json_encode of a 1 MB document.  bench/file_json_compare.sh runs the same
// work in Python (its io and json modules) and prints our time divided by
// Python's.
//
// "bench_file_json_bench --document PATH" writes the JSON document that both
// sides use and exits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/function_file.h"
#include "foundation/confined_file.h"
#include "foundation/ds_table.h"
#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "script/function_table.h"

namespace {

constexpr int kLines = 100000;
// 1 << 20 is 1,048,576 bytes, the size the document is grown to.
constexpr size_t kDocumentBytes = 1 << 20;

// A document of about kDocumentBytes: records with numbers, strings, flags
// and small arrays, the shape of a game's save or a server's answer.
std::string MakeDocument() {
    std::string text = "{\"records\": [";
    // Records are added until the text reaches kDocumentBytes, so the result runs over by at most
    // one record plus the closing part. std::to_string of a double gives six decimals, so record 1
    // scores "13.250000".
    for (int i = 0; text.size() < kDocumentBytes; ++i) {
        if (i > 0) text += ", ";
        text += "{\"id\": " + std::to_string(i) + ", \"name\": \"player " + std::to_string(i * 7919 % 100003) +
                "\", \"score\": " + std::to_string(i * 13.25) + ", \"alive\": " + (i % 3 ? "true" : "false") +
                ", \"tags\": [\"a\", \"bb\", " + std::to_string(i % 17) + "]}";
    }
    return text + "], \"version\": 3}";
}

// A missing built-in ends the program, so no benchmark ever calls an empty handler.
BuiltinHandler Handler(const char* name) {
    int32_t id = kUnknownFunctionId;
    if (!Function_Find(name, &id)) {
        fprintf(stderr, "missing built-in %s\n", name);
        exit(1);
    }
    return Function_Entry(id)->handler;
}

ScriptValue Call(BuiltinHandler handler, ScriptValue* args, int32_t argc) {
    ScriptValue result = ScriptValue_Zero();
    // Both instance arguments are null, so these built-ins run with no self or other.
    handler(&result, nullptr, nullptr, argc, args);
    return result;
}

// Runs once per process. It makes the temporary folder, which main deletes at the end, and points
// XDG_DATA_HOME at it before the game name and the file built-ins are set up.
void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    char* temp = nullptr;
    TempFolder_Create();
    temp = File_TempDirectory();
    setenv("XDG_DATA_HOME", temp, 1);
    LoadSave_SetGameName("bench");
    InitFileFunctions();
}

void BM_FileTextWriteRead(benchmark::State& state) {
    Setup();
    BuiltinHandler open_write = Handler("file_text_open_write");
    BuiltinHandler write_string = Handler("file_text_write_string");
    BuiltinHandler writeln = Handler("file_text_writeln");
    BuiltinHandler open_read = Handler("file_text_open_read");
    BuiltinHandler read_string = Handler("file_text_read_string");
    BuiltinHandler readln = Handler("file_text_readln");
    BuiltinHandler eof = Handler("file_text_eof");
    BuiltinHandler close = Handler("file_text_close");
    ScriptValue name = ScriptValue_Zero();
    ScriptValue_SetString(&name, "lines.txt");
    ScriptValue line = ScriptValue_Zero();
    ScriptValue_SetString(&line, "the quick brown fox jumps over the lazy dog 0123456789");
    size_t total = 0;
    for (auto _ : state) {
        // Each iteration writes 100,000 lines and reads them back through the same file name, so
        // the reading always sees the file just written.
        ScriptValue file = Call(open_write, &name, 1);
        ScriptValue args[2] = {file, line};
        for (int i = 0; i < kLines; ++i) {
            Call(write_string, args, 2);
            Call(writeln, &file, 1);
        }
        Call(close, &file, 1);
        file = Call(open_read, &name, 1);
        // Reads until eof returns a nonzero real, taking each line's text and then moving past its
        // end. The lengths are summed only so the reads cannot be dropped.
        while (Call(eof, &file, 1).real == 0) {
            ScriptValue text = Call(read_string, &file, 1);
            total += text.str != nullptr ? strlen(text.str) : 0;
            ScriptValue_Free(&text);
            ScriptValue end = Call(readln, &file, 1);
            ScriptValue_Free(&end);
        }
        Call(close, &file, 1);
    }
    benchmark::DoNotOptimize(total);
    ScriptValue_Free(&name);
    ScriptValue_Free(&line);
}
BENCHMARK(BM_FileTextWriteRead)->Unit(benchmark::kMillisecond);

void BM_JsonDecode(benchmark::State& state) {
    Setup();
    BuiltinHandler decode = Handler("json_decode");
    ScriptValue text = ScriptValue_Zero();
    ScriptValue_SetString(&text, MakeDocument().c_str());
    for (auto _ : state) {
        ScriptValue id = Call(decode, &text, 1);
        benchmark::DoNotOptimize(id.real);
        // Each decode makes new tables. Destroying them inside the loop keeps them from piling up
        // over iterations, and that cost is counted in the time.
        DsTables_DestroyAll();
    }
    ScriptValue_Free(&text);
}
BENCHMARK(BM_JsonDecode)->Unit(benchmark::kMillisecond);

void BM_JsonEncode(benchmark::State& state) {
    Setup();
    ScriptValue text = ScriptValue_Zero();
    ScriptValue_SetString(&text, MakeDocument().c_str());
    // The document is decoded once, outside the loop, so the timed part only encodes the same
    // tables; each encoded string is freed before the next.
    ScriptValue id = Call(Handler("json_decode"), &text, 1);
    BuiltinHandler encode = Handler("json_encode");
    for (auto _ : state) {
        ScriptValue out = Call(encode, &id, 1);
        benchmark::DoNotOptimize(out.str);
        ScriptValue_Free(&out);
    }
    DsTables_DestroyAll();
    ScriptValue_Free(&text);
}
BENCHMARK(BM_JsonEncode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // With --document PATH, the program writes the same generated document to PATH and exits
    // before any benchmark. It returns 1 if the file cannot be opened or closed.
    if (argc == 3 && strcmp(argv[1], "--document") == 0) {
        FILE* out = fopen(argv[2], "wb");
        if (out == nullptr) return 1;
        std::string document = MakeDocument();
        fwrite(document.data(), 1, document.size(), out);
        return fclose(out) == 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the temporary folder Setup made, along with the files written into it.
    TempFolder_Delete();
    return 0;
}
