// Shared-library functions, extension packages and other programs, run end
// to end: games packed by quillpack beside the fixture library libt (and,
// for programs, small scripts written by the tests), run by the runtime.
// Games print through p(value), a script that writes "> " and the value.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// obj_main runs `code` at its creation; `extensions` is the JSON array of
// the game's extension packages.
std::string Project(const std::string& code, const std::string& extensions = "[]", bool precompile = false) {
    // The code goes through JsonEscape before it is placed between quotes, so quotes and
    // backslashes in game code survive, while `extensions` is pasted in as it stands and must
    // already be a JSON array; `precompile` becomes a JSON true or false.
    return R"({"name": "extgame", "precompile": )" + std::string(precompile ? "true" : "false") +
           R"(, "extensions": )" + extensions + R"(,
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [{"name": "obj_main", "events": [{"type": "create", "code": ")" +
           qmtest::JsonEscape(code) + R"("}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_main"}]}]})";
}

// Packs the project in `dir` (with libt.so beside the game) and runs it.
qmtest::RunResult RunGame(const qmtest::TempDir& dir, const std::string& json,
                          const std::vector<std::string>& args = {}) {
    // copy_file with default options fails with an exception when libt.so already exists, so each
    // TempDir can take only one RunGame; a second run needs a fresh directory.
    std::filesystem::copy_file(QM_TEST_LIBT, dir.File("libt.so"));
    std::string game;
    // Pack leaves the path of the packed game in `game`, which the runtime is then given after
    // "-game".
    qmtest::RunResult packed = qmtest::Pack(dir, json, &game);
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    // On a failed pack the packer's own result is returned, so the caller's exit-code assertion
    // fails with the packer's output and the runtime is never started.
    if (packed.exitCode != 0) return packed;
    std::vector<std::string> argv = {qmtest::RuntimePath(), "-game", game};
    // Extra options such as "-ext" or "-steam" go after "-game <path>".
    argv.insert(argv.end(), args.begin(), args.end());
    return qmtest::Run(argv);
}

// Each p() call gives one expected line, in order; the three x.dll definitions give no line and
// only add the diagnostics searched for in the test, and the calls after external_free show that
// freeing the library makes the earlier ids answer 0 until add2 is defined again.
constexpr char kLibraryCalls[] =
    // "t.dll" is found as libt.so beside the game.
    "add = external_define('t.dll', 'add2', dll_cdecl, ty_real, 2, ty_real, ty_real); p(external_call(add, 2, 3));"
    "p(external_call2(add, 0.25, -4));"
    "g = external_define1('libt.so', 'greet', ty_string, ty_string); p(external_call(g, 'world'));"
    "n = external_define1('libt.so', 'text_length', ty_string, ty_real); p(external_call1(n, 'abcd'));"
    "m = external_define3('libt.so', 'mixed', ty_real, ty_string, ty_real, ty_string); p(external_call(m, 1.5, 'x;y', 2));"
    "d = external_define6('libt.so', 'describe6', ty_string); p(external_call6(d, 1, 2, 3, 4, 5, 6));"
    "z = external_define0('libt.so', 'no_text', ty_string); p('[' + external_call(z) + ']');"
    "p(external_define0('libt.so', 'not_there', ty_real)); p(external_define0('missing.dll', 'f', ty_real));"
    "p(external_call(add, 1)); p(external_call(99, 1, 2));"
    "external_free('t.dll'); p(external_call(add, 2, 3)); p(external_call(g, 'again'));"
    "add = external_define('libt.so', 'add2', dll_stdcall, ty_real, 2, ty_real, ty_real); p(external_call(add, 4, 5));"
    "external_define('x.dll', 'f', 0, 0, 5, 0, 0, 0, 0, 1); external_define('x.dll', 'f', 0, 0, 2, 0);"
    "external_define('x.dll', 'f', 0, 0, 2147483647);"
    "p('end'); game_end();";

TEST(ExternalCalls, LibraryFunctionsAreDefinedCalledAndFreedFromScripts) {
    qmtest::TempDir dir;
    qmtest::RunResult run = RunGame(dir, Project(kLibraryCalls));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Traced: add2(2, 3) is 5, add2(0.25, -4) is -3.75, the empty result of no_text prints as
    // "[]", both failed definitions give -1, a call with too few arguments and a call through the
    // unknown id 99 give 0, the two calls after external_free give 0, and the stdcall redefinition
    // gives 4 + 5 = 9.
    std::vector<std::string> expected = {"5",  "-3.75", "hello, world", "4", "1.5|x;y|2", "1 2 3 4 5 6", "[]",
                                         "-1",    "-1",           "0", "0",         "0",           "0",
                                         "9",  "end"};
    EXPECT_EQ(qmtest::GameLines(run.output), expected) << run.output;
    // These messages are not p() lines, so they are looked for in the whole output rather than
    // among the game lines.
    EXPECT_NE(run.output.find("Error defining an external function."), std::string::npos);
    EXPECT_NE(run.output.find("DLL functions with more than 4 arguments cannot have string arguments"),
              std::string::npos);
    EXPECT_NE(run.output.find("Wrong number of arguments to external_define()"), std::string::npos);
}

TEST(ExternalCalls, NoExternalCallsOptionAnswersZeroWithoutCalling) {
    qmtest::TempDir dir;
    // Loading libt leaves a mark in this file.
    const std::string mark = dir.File("loaded.txt");
    qmtest::EnvironmentGuard env;
    // The mark's path reaches libt through this variable; the file only appears when the library
    // is really loaded.
    env.Set("QM_LIBT_LOAD_MARK", mark.c_str());
    qmtest::RunResult run = RunGame(
        dir,
        Project("c = external_define0('libt.so', 'count_calls', ty_real); p(external_call(c));"
                "add = external_define2('libt.so', 'add2', ty_real, ty_real, ty_real); p(external_call(add, 2, 3));"
                "p(c >= 0); game_end();"),
        {"-ext"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // count_calls and add2 both answer 0 instead of running, yet `c >= 0` prints 1: with "-ext"
    // the definition still hands back a usable id rather than the -1 of a failed one.
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"0", "0", "1"})) << run.output;
    // Nothing was loaded, so none of the library's start-up code ran.
    EXPECT_FALSE(std::filesystem::exists(mark));
    // Without "-ext" the same definition loads it: the mark works.
    qmtest::TempDir loading;
    // A new directory is needed because RunGame cannot copy libt.so twice into the same one; the
    // variable still names the mark inside the first directory, so this run is the one that
    // creates it.
    run = RunGame(loading, Project("p(external_define0('libt.so', 'count_calls', ty_real) >= 0); game_end();"));
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"1"})) << run.output;
    EXPECT_TRUE(std::filesystem::exists(mark));
}

TEST(ExternalCalls, RestrictedRunsHaveNoExternalBuiltIns) {
    qmtest::TempDir dir;
    qmtest::RunResult run =
        RunGame(dir, Project("p('started'); p(external_define0('libt.so', 'count_calls', 0)); game_end();"), {"-steam"});
    EXPECT_NE(run.exitCode, 0);
    // Not even "started" appears, so the game is rejected before obj_main's creation code runs,
    // not at the call itself.
    EXPECT_TRUE(qmtest::GameLines(run.output).empty()) << run.output;
    // The failure report names the built-in that is not available.
    EXPECT_NE(run.output.find("external_define0"), std::string::npos) << run.output;
}

// A package with a library file (init and final functions, a function whose
// library is missing) and a script file that lies beside the game.
std::string Packages(const std::string& init) {
    // Only the init function name varies, letting a test name one the library does not export;
    // gone.so is never placed beside the game, so calls to gone answer 0 instead of stopping the
    // run.
    return R"([{"name": "ext", "files": [
        {"name": "libt.so", "kind": 1, "init": ")" + init + R"(", "final": "t_final", "functions": [
          {"name": "add2", "external": "add2", "args": [2, 2], "return": 2, "kind": 12},
          {"name": "greet", "args": [1], "return": 1},
          {"name": "t_init", "args": [], "return": 2},
          {"name": "t_final", "args": [], "return": 2}],
         "constants": [{"name": "EXT_K", "value": "3"}]},
        {"name": "gone.so", "kind": 1, "functions": [{"name": "gone", "args": [2], "return": 2}]},
        {"name": "ext.qsl", "kind": 2, "functions": [
          {"name": "ext_args", "args": -1}, {"name": "ext_twice", "id": 40, "args": [2]}]}]}])";
}

// The first section uses CRLF line ends and a blank line, the second plain LF, so both kinds must
// split into functions; ext_args reads argument3, which a three-argument call leaves at 0, and
// ext_twice calls the library function add2 by its package name.
constexpr char kScriptFile[] =
    "#define ext_args\r\n\r\nreturn string(argument0) + ':' + string(argument3);\r\n"
    "#define ext_twice\nreturn add2(argument0, argument0);\n";

// The parameter is the project's precompile flag.
class ExtensionPackageGame : public testing::TestWithParam<bool> {};

// From source and precompiled (the code then names the functions through FUNC).
TEST_P(ExtensionPackageGame, LibraryAndScriptFunctionsAreCalledByNameWithInitAndFinal) {
    qmtest::TempDir dir;
    qmtest::WriteFile(dir.File("ext.qsl"), kScriptFile);
    qmtest::RunResult run = RunGame(
        dir, Project("argument0 = 'mine'; p(add2(2, 3)); p(greet('x')); p(ext_args(1, 2, 3)); p(argument0);"
                     "p(ext_twice(21)); p(gone(1)); p(EXT_K); game_end();",
                     Packages("t_init"), GetParam()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // "libt init" and "libt final" come from the library's init and final functions around the
    // game's lines; ext_args(1, 2, 3) gives "1:0", ext_twice(21) gives add2(21, 21) = 42, gone
    // gives 0 and EXT_K gives 3.
    std::vector<std::string> expected = {"libt init", "5", "hello, x", "1:0", "mine", "42", "0", "3", "libt final"};
    EXPECT_EQ(qmtest::GameLines(run.output), expected) << run.output;
}

// Runs the suite once with precompile false and once with true.
INSTANTIATE_TEST_SUITE_P(SourceAndPrecompiled, ExtensionPackageGame, testing::Bool());

TEST(ExtensionPackages, MissingInitialisationFunctionStopsTheStart) {
    qmtest::TempDir dir;
    qmtest::WriteFile(dir.File("ext.qsl"), kScriptFile);
    // The library has no function foo, so the start fails before the creation code prints
    // "started".
    qmtest::RunResult run = RunGame(dir, Project("p('started'); game_end();", Packages("foo")));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("Could not locate initialization function foo"), std::string::npos) << run.output;
    EXPECT_TRUE(qmtest::GameLines(run.output).empty()) << run.output;
}

TEST(ExtensionPackages, ScriptFunctionThatDoesNotCompileFailsThePreparation) {
    qmtest::TempDir dir;
    // An unclosed expression, so the package's script file cannot compile and preparation fails.
    qmtest::WriteFile(dir.File("ext.qsl"), "#define ext_args\nreturn (;\n");
    qmtest::RunResult run = RunGame(dir, Project("p('started'); game_end();", Packages("t_init")));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("COMPILATION ERROR in extension package ext"), std::string::npos) << run.output;
}

TEST(ExtensionPackages, FunctionIdsBeyondTheLimitAreADamagedFile) {
    qmtest::TempDir dir;
    std::string json = Project("game_end();", Packages("t_init"));
    std::vector<uint8_t> file = qmtest::PackBytes(json);
    // A result of 0 means the packed file has no EXTN chunk.
    size_t chunk = qmtest::FindChunk(file, "EXTN");
    ASSERT_NE(chunk, 0u);
    // The first function record of the first file of the first package.
    uint32_t package = qmtest::GetU32(file, chunk + 12);
    uint32_t firstFile = qmtest::GetU32(file, package + 12);
    uint32_t function = qmtest::GetU32(file, firstFile + 20);
    // The id field, 4 bytes into the function record, becomes 0x7fffffff, which is 2147483647 in
    // the expected message.
    qmtest::SetU32(file, function + 4, 0x7fffffff);
    // The changed bytes are written and run directly, because RunGame would pack the project again
    // from JSON.
    qmtest::WriteBytes(dir.File("GAME.win"), file);
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", dir.File("GAME.win")});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("has the id 2147483647"), std::string::npos) << run.output;
}

// ---- programs ----

// A program that prints each of its arguments as "> arg:<argument>", then
// exits with `status`.
std::string WriteArgumentPrinter(const qmtest::TempDir& dir, const std::string& name, int status) {
    std::string path = dir.File(name);
    // The 0.2-second sleep keeps the program running for a while, so a caller that did not wait
    // would print its result before the program's lines.
    qmtest::WriteFile(path, "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do printf '> arg:%s\\n' \"$a\"; done\nexit " +
                                std::to_string(status) + "\n");
    // Without the execute bit the runtime could not start the script.
    chmod(path.c_str(), 0755);
    return path;
}

TEST(ExternalPrograms, ProgramsGetTheirArgumentsUnharmedAndAreWaitedFor) {
    qmtest::TempDir dir;
    std::string printer = WriteArgumentPrinter(dir, "printer", 0);
    // 259 is the exit status that meant "still running" to a status poll.
    std::string exits259 = WriteArgumentPrinter(dir, "exits259", 259);
    std::string marker = dir.File("ran");
    std::string code =
        "p(execute_program('" + printer + "', 'a;touch " + marker + " \"b c\" $(touch " + marker +
        ") `touch " + marker + "` x\\\"y', 1));"
        "p(execute_program('" + exits259 + "', 'last', 1)); p('after');"
        "p(execute_program('/nonexistent', '', 1)); p(execute_shell('/nonexistent/doc.txt', ''));"
        "game_end();";
    // With the wait flag 1 each result is printed only after the program's own lines.
    qmtest::RunResult run = RunGame(dir, Project(code));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> expected = {"arg:a;touch",
                                         "arg:" + marker,
                                         "arg:b c",
                                         "arg:$(touch",
                                         "arg:" + marker + ")",
                                         "arg:`touch",
                                         "arg:" + marker + "`",
                                         "arg:x\"y",
                                         "0",
                                         "arg:last",
                                         "0",
                                         "after",
                                         "-1",
                                         "-1"};
    EXPECT_EQ(qmtest::GameLines(run.output), expected) << run.output;
    // A program that cannot be started answers -1 and reports the path it tried.
    EXPECT_NE(run.output.find("Cannot execute /nonexistent\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a shell ran part of the arguments";
}

TEST(ExternalPrograms, ShellOpensDocumentsThroughXdgOpenAndRunsPrograms) {
    qmtest::TempDir dir;
    // A stand-in xdg-open first on PATH shows what the desktop would be asked to open.
    std::string bin = dir.File("bin");
    std::filesystem::create_directory(bin);
    // The argument printer written as bin/xdg-open records what execute_shell would have the
    // desktop open.
    WriteArgumentPrinter(dir, "bin/xdg-open", 0);
    std::string printer = WriteArgumentPrinter(dir, "printer", 0);
    qmtest::WriteFile(dir.File("doc.txt"), "text");
    qmtest::EnvironmentGuard environment;
    // bin goes first on PATH so this xdg-open is found before any other.
    environment.Set("PATH", (bin + ":" + getenv("PATH")).c_str());
    std::string code = "p(execute_shell('" + dir.File("doc.txt") + "', 'ignored'));"
                       "p(execute_shell('https://example.org/a?b=1;c', ''));"
                       "p(execute_shell('" + printer + "', 'one two'));"
                       "p(execute_program('printer', 'along path', 0));"
                       "game_end();";
    // The programs run on their own; the game may end first.
    qmtest::RunResult run = RunGame(dir, Project(code));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> lines = qmtest::GameLines(run.output);
    // Only the first four lines are the game's results; the started programs' lines may come
    // before or after them, so they are searched for across the whole output.
    ASSERT_GE(lines.size(), 4u) << run.output;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"0", "0", "0", "-1"}))
        << run.output;
    // The started programs hold the output open until they end.
    for (const std::string& opened : {dir.File("doc.txt"), std::string("https://example.org/a?b=1;c"),
                                      std::string("one"), std::string("two")})
        EXPECT_NE(run.output.find("> arg:" + opened + "\n"), std::string::npos) << opened << "\n" << run.output;
    // The 'ignored' parameter given with the document must not reach xdg-open.
    EXPECT_EQ(run.output.find("arg:ignored"), std::string::npos) << "xdg-open takes no parameters";
}

}  // namespace
