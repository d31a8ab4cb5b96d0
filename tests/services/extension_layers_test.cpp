// The layers under the external built-ins, in this process: command lines
// split into arguments, the definition table over the fixture library libt,
// script files split into functions, and script extension functions called
// with more arguments than there are slots.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "foundation/stream.h"
#include "platform/program_launcher.h"
#include "resources/game_file.h"
#include "script/function_table.h"
#include "services/extension_dll.h"
#include "services/extension_packages.h"
#include "services/extension_programs.h"
#include "services/platform_services.h"
#include "support/test_support.h"
#include "world/command_line.h"

namespace {

// One command line and the arguments it must split into.
struct SplitCase {
    const char* line;
    std::vector<std::string> arguments;
};

TEST(ProgramLauncher, CommandLinesSplitAsWindowsProgramsParseThem) {
    // Spaces and tabs separate; double quotes group; ; $( ) ` | are plain text; a backslash is
    // literal except before a quote. Two backslashes then a quote, as in a\\"b c", give one
    // backslash while the quote opens a group, giving a\b c; three give a backslash and a literal
    // quote. A doubled quote inside a group is a literal quote, so "q""q" gives q"q; "" alone is
    // one empty argument, an empty line none.
    const SplitCase kCases[] = {
        {"", {}},
        {"  a\tb  ", {"a", "b"}},
        {"\"b c\" d", {"b c", "d"}},
        {"a;b $(c) `d` |e", {"a;b", "$(c)", "`d`", "|e"}},
        {R"(x\"y)", {"x\"y"}},
        {R"(a\\"b c")", {"a\\b c"}},
        {R"(a\\\"b)", {"a\\\"b"}},
        {R"(C:\dir\ "q""q")", {"C:\\dir\\", "q\"q"}},
        {R"("")", {""}},
    };
    for (const SplitCase& c : kCases) EXPECT_EQ(Launcher_SplitArguments(c.line), c.arguments) << c.line;
}

TEST(ProgramLauncher, ShellNamesThatLookLikeOptionsStayNames) {
    qmtest::TempDir dir;
    // A fake xdg-open placed first on PATH writes each argument it gets, one per line, to "<its
    // path>.args", showing exactly what Execute_Shell passed.
    std::string opener = dir.File("xdg-open");
    qmtest::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    chmod(opener.c_str(), 0755);
    // A real file whose name looks like an option, in the directory the test moves into.
    qmtest::WriteFile(dir.File("-doc"), "text");
    qmtest::EnvironmentGuard environment;
    environment.Set("PATH", (dir.Path() + ":" + getenv("PATH")).c_str());
    std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.Path());
    // The existing "-doc" is handed over as "./-doc" so the opener cannot read it as an option,
    // and the args file holds only that line; the missing "-missing" returns false.
    EXPECT_TRUE(Execute_Shell("-doc", "--ignored", nullptr));
    EXPECT_FALSE(Execute_Shell("-missing", nullptr, nullptr));
    std::filesystem::current_path(here);
    // The opener may still be running, so this polls for its args file up to 200 times 10 ms, two
    // seconds.
    for (int i = 0; i < 200 && qmtest::ReadBytes(opener + ".args").empty(); ++i) usleep(10000);
    std::vector<uint8_t> args = qmtest::ReadBytes(opener + ".args");
    EXPECT_EQ(std::string(args.begin(), args.end()), "./-doc\n");
}

// "SigIgn:\t0000000000000200" -> the mask's value.
uint64_t StatusMask(const std::string& status, const std::string& field) {
    // Finds "Field:\t" and reads the 16 hex digits after it; bit n-1 stands for signal n, as the
    // checks below use. A missing field gives all bits set, so those checks fail instead of
    // passing.
    size_t at = status.find(field + ":\t");
    return at == std::string::npos ? ~0ull : std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
}

TEST(ProgramLauncher, ProgramsStartWithDefaultSignals) {
    qmtest::TempDir dir;
    std::string out = dir.File("status");
    // The parent ignores SIGUSR1 and blocks SIGUSR2 only while spawning, then restores both; the
    // child's status must show neither.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR1, &ignore, &previous);
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    // The shell execs cat, which writes its own status to the file passed as $0.
    int pid = Launcher_Spawn({"/bin/sh", "-c", "exec cat /proc/self/status > \"$0\"", out}, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGUSR1, &previous, nullptr);
    ASSERT_GT(pid, 0);
    int exitCode = -1;
    while (!Launcher_Poll(pid, &exitCode)) usleep(1000);
    EXPECT_EQ(exitCode, 0);
    std::vector<uint8_t> bytes = qmtest::ReadBytes(out);
    std::string status(bytes.begin(), bytes.end());
    // Bit SIGUSR1 - 1 of the ignored mask and bit SIGUSR2 - 1 of the blocked mask must both be
    // clear.
    EXPECT_EQ(StatusMask(status, "SigIgn") & (1ull << (SIGUSR1 - 1)), 0u) << status;
    EXPECT_EQ(StatusMask(status, "SigBlk") & (1ull << (SIGUSR2 - 1)), 0u) << status;
}

class DefinitionTable : public testing::Test {
protected:
    // Drops every definition and allows external calls again, so one test's table or setting never
    // reaches the next.
    void TearDown() override {
        DLL_Reset();
        g_RunSettings.noExternalCalls = false;
    }
    static std::string Call(int32_t index, std::vector<ScriptValue> args) {
        ScriptValue result = ScriptValue_Zero();
        DLL_Call(index, static_cast<int32_t>(args.size()), args.data(), &result);
        std::string text = result.kind == VALUE_STRING
                               ? "s:" + std::string(result.str == nullptr ? "<none>" : result.str)
                               : std::to_string(static_cast<long long>(result.real));
        ScriptValue_Free(&result);
        return text;
    }
    // Reals 1 to n, in order.
    static std::vector<ScriptValue> Reals(int n) {
        std::vector<ScriptValue> args;
        for (int i = 1; i <= n; ++i) args.push_back(ScriptValue{VALUE_REAL, nullptr, double(i)});
        return args;
    }
};

TEST_F(DefinitionTable, LimitsResultsAndSharedLibraries) {
    int32_t reals[kDLLMaxArguments + 1] = {};
    // Only the third argument is declared as text.
    int32_t oneText[kDLLMaxArguments + 1] = {0, 0, 1, 0, 0};
    // Each of these three definitions returns -1 and adds nothing to the table.
    EXPECT_EQ(DLL_Define(QM_TEST_LIBT, "sum16", kDLLConventionC, 17, reals, kDLLTypeReal), -1);
    EXPECT_EQ(DLL_Define(QM_TEST_LIBT, "describe6", kDLLConventionC, 5, oneText, kDLLTypeReal), -1);
    EXPECT_EQ(DLL_Define(QM_TEST_LIBT, "nothing_like_this", kDLLConventionC, 0, reals, kDLLTypeReal), -1);
    EXPECT_EQ(DLL_Count(), 0);

    // Accepted definitions take indexes 0, 1 and 2 in order, so index 3 below is still undefined.
    int32_t sum = DLL_Define(QM_TEST_LIBT, "sum16", kDLLConventionStandard, 16, reals, kDLLTypeReal);
    int32_t describe = DLL_Define(QM_TEST_LIBT, "describe6", kDLLConventionC, 6, reals, kDLLTypeString);
    int32_t none = DLL_Define(QM_TEST_LIBT, "no_text", kDLLConventionC, 0, reals, kDLLTypeString);
    ASSERT_EQ(DLL_Count(), 3);
    // 1 + 4 + … + 256 = 16 · 17 · 33 / 6 = 1496.
    EXPECT_EQ(Call(sum, Reals(16)), "1496");  // sum of i * i for 1..16
    EXPECT_EQ(Call(sum, Reals(15)), "0");     // the count must match the definition
    EXPECT_EQ(Call(describe, Reals(6)), "s:1 2 3 4 5 6");
    EXPECT_EQ(Call(none, {}), "s:<none>");
    EXPECT_EQ(Call(-1, {}), "0");
    EXPECT_EQ(Call(3, {}), "0");

    // With external calls turned off the call returns 0 and the definition stays usable once they
    // are turned back on.
    g_RunSettings.noExternalCalls = true;
    EXPECT_EQ(Call(sum, Reals(16)), "0");
    g_RunSettings.noExternalCalls = false;

    // Both definitions share the library; freeing it stops both.
    DLL_Free(QM_TEST_LIBT);
    EXPECT_EQ(Call(sum, Reals(16)), "0");
    EXPECT_EQ(Call(describe, Reals(6)), "0");
    // After the free a new definition takes the next index, 3, instead of reusing a freed one, and
    // the library works again.
    int32_t again = DLL_Define(QM_TEST_LIBT, "sum16", kDLLConventionC, 16, reals, kDLLTypeReal);
    EXPECT_EQ(again, 3);
    EXPECT_EQ(Call(again, Reals(16)), "1496");
}

TEST_F(DefinitionTable, TextArgumentsAndRealsInTextPlaces) {
    // Type 1 declares the one argument as text; the other slots stay 0.
    int32_t types[kDLLMaxArguments + 1] = {1};
    int32_t length = DLL_Define(QM_TEST_LIBT, "text_length", kDLLConventionC, 1, types, kDLLTypeReal);
    ScriptValue text = ScriptValue_Zero();
    ScriptValue_SetString(&text, "12345");
    EXPECT_EQ(Call(length, {text}), "5");
    ScriptValue_Free(&text);
    // A real where a text is declared goes as "", never as a null pointer.
    EXPECT_EQ(Call(length, Reals(1)), "0");
}

// A script file's text and the sources expected for functions "a" and "b".
struct ScriptFileCase {
    const char* name;
    const char* text;
    std::vector<std::string> sources;  // of functions "a" and "b"
};

TEST(ExtensionScriptFile, DefinesSplitIntoFunctionSources) {
    // Text before the first #define is dropped; spaces may surround the name; lone CR and CRLF
    // both end lines and come out as "\n"; blank lines at the ends are trimmed but kept inside; a
    // function with no #define gets "", even over "stale".
    const ScriptFileCase kCases[] = {
        {"line_feeds", "ignored\n#define a\nx = 1;\ny = 2;\n#define  b \nreturn 3;\n", {"x = 1;\ny = 2;", "return 3;"}},
        {"carriage_returns", "#define a\r\rreturn 1;\r#define b\rreturn 2;", {"return 1;", "return 2;"}},
        {"crlf_and_inner_blank_lines", "#define a\r\n\r\nfirst;\r\n\r\nsecond;\r\n", {"first;\n\nsecond;", ""}},
        {"no_defines", "return 1;\n", {"", ""}},
    };
    for (const ScriptFileCase& c : kCases) {
        CExtensionFile file;
        file.SetFunctionCount(2);
        file.functions[0]->externalName = "a";
        file.functions[1]->externalName = "b";
        file.functions[1]->source = "stale";
        Extension_SplitScriptFile(c.text, &file);
        EXPECT_EQ(file.functions[0]->source, c.sources[0]) << c.name;
        EXPECT_EQ(file.functions[1]->source, c.sources[1]) << c.name;
    }
}

TEST(ExtensionScriptFunctions, MoreArgumentsThanSlotsAreNotPassedAndSlotsComeBack) {
    qmtest::TempDir dir;
    // argument15 is the sixteenth argument slot.
    qmtest::WriteFile(dir.File("ext.qsl"), "#define last\nreturn argument15;\n");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(qmtest::PackAndLoad(dir, R"({"name": "g", "extensions": [{"name": "e", "files": [
        {"name": "ext.qsl", "kind": 2, "functions": [{"name": "last", "id": 7, "args": -1}]}]}],
        "rooms": [{"name": "r0"}]})",
                                    &bytes));
    LoadSave_SetGameFile(dir.File("GAME.win").c_str());
    ASSERT_TRUE(Extension_Prepare());
    int32_t id = kUnknownFunctionId;
    ASSERT_TRUE(Function_Find("last", &id));
    // Extension script ids are offset by kExtensionIdBase, so id 7 is found as kExtensionIdBase +
    // 7.
    EXPECT_EQ(id, kExtensionIdBase + 7);
    EXPECT_TRUE(Extension_IsScriptFunction(7));
    EXPECT_FALSE(Extension_IsScriptFunction(8));
    EXPECT_EQ(Extension_GetArgCount(7), -1);
    // An id no function has gives kBadFunctionId, not an argument count.
    EXPECT_EQ(Extension_GetArgCount(6), kBadFunctionId);

    // Slot 3 holds 33 before the call and must hold it again afterwards, so the slots the call
    // filled are given back.
    Code_Argument_Set(3, VALUE_REAL, nullptr, 33);
    std::vector<ScriptValue> args;
    for (int i = 0; i < 20; ++i) args.push_back(ScriptValue{VALUE_REAL, nullptr, double(100 + i)});
    ScriptValue result = ScriptValue_Zero();
    // Twenty arguments 100 to 119 are offered; the call returns 1 and the result 115 is the
    // sixteenth value, while the values past the slots are not passed.
    EXPECT_EQ(Extension_CallScript(7, nullptr, nullptr, 20, args.data(), &result), 1);
    EXPECT_EQ(result.real, 115);
    int32_t kind = -1;
    char* text = nullptr;
    double real = 0;
    Code_Argument_Get(3, &kind, &text, &real);
    EXPECT_EQ(real, 33);
    // TakeText frees the text Code_Argument_Get returned.
    qmtest::TakeText(text);
    // Ids with no script function return 0.
    EXPECT_EQ(Extension_CallScript(8, nullptr, nullptr, 0, nullptr, &result), 0);
    EXPECT_EQ(Extension_CallScript(-1, nullptr, nullptr, 0, nullptr, &result), 0);
    // Clears the extensions and frees the loaded game so later tests start without them.
    Extension_Reset();
    Wad_Free();
}

}  // namespace

namespace {

void PutText(CStream* s, const char* text) { s->WriteString(text); }

// Writes one function record in the order LoadFromStream reads it: version, name, external name,
// call kind, id 3, argument count, one type for each of the kExtensionArgumentTypes + 1 slots,
// then the result type.
void PutFunction(CStream* s, const char* name, const char* external, int32_t argc, int32_t type, int32_t result) {
    s->WriteInteger(kExtensionStreamVersion);
    PutText(s, name);
    PutText(s, external);
    s->WriteInteger(kExtensionCallKindC);
    s->WriteInteger(3);  // id
    s->WriteInteger(argc);
    for (int i = 0; i <= kExtensionArgumentTypes; ++i) s->WriteInteger(type);
    s->WriteInteger(result);
}

// Writes one file record: version, name, kind, an init name and an empty name, the function count,
// the functions from the callback, then a zero constant count.
void PutFile(CStream* s, const char* name, int32_t kind, std::function<void(CStream*)> functions, int32_t count) {
    s->WriteInteger(kExtensionStreamVersion);
    PutText(s, name);
    s->WriteInteger(kind);
    PutText(s, "init_it");
    PutText(s, "");
    s->WriteInteger(count);
    functions(s);
    s->WriteInteger(0);  // constants
}

// A package "pkg" in `folder` with a library file and a script file.
std::vector<uint8_t> PackageStream(const char* folder, int32_t version, const char* libraryName) {
    // The package header: version, name, folder and two files.
    CStream s(0);
    s.WriteInteger(version);
    PutText(&s, "pkg");
    PutText(&s, folder);
    s.WriteInteger(2);
    // f's external name is padded with a space and a tab, which the loader trims to "lib_f"; it
    // has 5 arguments all declared as text and result type 9.
    PutFile(&s, libraryName, kExtensionFileLibrary,
            [](CStream* f) { PutFunction(f, "f", " lib_f\t", 5, kExtensionTypeString, 9); }, 1);
    // g has no external name, so the loader uses its name "g", and -1 arguments.
    PutFile(&s, "s.qsl", kExtensionFileScript, [](CStream* f) { PutFunction(f, "g", "", -1, 2, 1); }, 1);
    // The contents: a key, then one deflated block per file, scrambled
    // after the key's word and the byte that follows it.
    const int32_t key = 12345;
    // The contents block holds the key, then the library and the script each deflated in turn.
    CStream block(0), library(0), script(0);
    block.WriteInteger(key);
    // 14 bytes: one lead byte plus the 13 characters after it.
    library.Write("\x7f" "ELF-ish bytes", 14);
    script.Write("#define g\nreturn 1;\n", 20);
    ZCompressStream(&block, &library);
    ZCompressStream(&block, &script);
    // Unscrambling maps each byte through Q; P, its inverse, scrambles.
    int32_t size = block.GetPosition();
    uint8_t p[256], q[256];
    Scramble_BuildTables(key, p, q);
    // Starts at 5 to skip the 4-byte key and the byte after it; each later byte goes through P,
    // which the loader undoes with Q.
    for (int32_t i = 5; i < size; ++i) block.GetBuffer()[i] = p[block.GetBuffer()[i]];
    // The contents go out prefixed by their size.
    s.WriteInteger(size);
    s.Write(block.GetBuffer(), size);
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

// Copies the bytes into a new stream and rewinds it so LoadFromStream reads from the start.
bool Load(std::vector<uint8_t> bytes, CExtensionPackage* package) {
    CStream stream(0);
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    return package->LoadFromStream(&stream);
}

}  // namespace

TEST(ExtensionPackageStream, ReadsFilesFunctionsAndContents) {
    // The loader writes library files under the temp folder, so it must exist first.
    ASSERT_TRUE(TempFolder_Create());
    CExtensionPackage package;
    ASSERT_TRUE(Load(PackageStream("pkgdir", kExtensionStreamVersion, "lib.so"), &package));
    EXPECT_EQ(package.name, "pkg");
    ASSERT_EQ(package.files.size(), 2u);
    const CExtensionFunction* f = package.FunctionByName("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->externalName, "lib_f");
    EXPECT_EQ(f->ArgumentType(0), kExtensionTypeReal);  // more than 4 arguments: reals only
    EXPECT_EQ(f->returnType, kExtensionTypeReal);       // 9 is no result type
    const CExtensionFunction* g = package.FunctionByName("g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->externalName, "g");
    EXPECT_EQ(g->source, "return 1;");
    // Both functions were written with id 3, and lookup by that id gives f, from the first file.
    EXPECT_EQ(package.FunctionById(3), f);
    // The returned path text is freed by TakeText once the full path is built.
    char* temp = File_TempDirectory();
    std::string written = std::string(temp) + "/pkgdir/lib.so";
    qmtest::TakeText(temp);
    // The library's 14 bytes are written out whole.
    EXPECT_EQ(qmtest::ReadBytes(written).size(), 14u);

    CExtensionPackage copy;
    // Assign copies the files: the copy's file pointers differ from the original's, yet g's source
    // is the same.
    copy.Assign(package);
    ASSERT_EQ(copy.files.size(), 2u);
    EXPECT_NE(copy.files[0], package.files[0]);
    EXPECT_EQ(copy.FunctionByName("g")->source, "return 1;");

    CExtensionPackage refused;
    // Refused in turn: version 699, a folder "..", a library name leaving the folder, and a stream
    // cut 10 bytes short.
    EXPECT_FALSE(Load(PackageStream("pkgdir", 699, "lib.so"), &refused));
    EXPECT_FALSE(Load(PackageStream("..", kExtensionStreamVersion, "lib.so"), &refused));
    EXPECT_FALSE(Load(PackageStream("pkgdir", kExtensionStreamVersion, "../escaped.so"), &refused));
    std::vector<uint8_t> cut = PackageStream("pkgdir", kExtensionStreamVersion, "lib.so");
    cut.resize(cut.size() - 10);
    EXPECT_FALSE(Load(cut, &refused));
    // Removes the temp folder and the library written into it.
    TempFolder_Delete();
}
