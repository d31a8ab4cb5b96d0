// Whole games made by quillpack, each run from source and precompiled: both
// must print the same lines.  Games print through show_debug_message with a
// "> " prefix and end themselves with game_end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sound_files.h"
#include "support/test_support.h"

namespace {

// The project with "precompile" set as asked.
std::string WithPrecompile(const std::string& json, bool precompile) {
    // Inserts the key right after the first '{', so it becomes the first member of the top-level
    // object; {"name": "g"} becomes {"precompile": true, "name": "g"}. The text must contain a '{'
    // for the result to be a valid project.
    std::string out = json;
    out.insert(out.find('{') + 1, precompile ? R"("precompile": true, )" : R"("precompile": false, )");
    return out;
}

using qmtest::GameLines;

// One row of the parameterised test; `name` becomes the test's suffix, `json` is the whole
// project, and `expected` lists the lines GameLines takes from the output, in print order.
struct GameCase {
    const char* name;
    const char* json;
    // e.g. scr_depth(3) is "3" + scr_depth(2) + "3", which unwinds through 2 and 1 to "" and gives
    // "321123"; scr_twice(21) is scr_add(21, 21), 42.
    std::vector<std::string> expected;
};

// Worked rows: obj_heir inherits both events of obj_base and obj_own inherits only create, so
// create prints three times; step prints for the first two before obj_own's step ends the game. In
// resource_names_and_game_constants, obj_main, rm_second and scr_one are each second of their
// kind, giving "1 1 1", and LIVES + DOUBLE is 3 + 6, so "9hi".
const GameCase kGames[] = {
    {"scripts_call_scripts_with_arguments",
     R"({"name": "g",
         "scripts": [{"name": "scr_add", "code": "return argument0 + argument1;"},
                     {"name": "scr_twice", "code": "return scr_add(argument0, argument0);"},
                     {"name": "scr_join", "code": "return argument0 + \"-\" + argument1;"},
                     {"name": "scr_depth", "code": "if (argument0 <= 0) return \"\"; return string(argument0) + scr_depth(argument0 - 1) + string(argument0);"}],
         "objects": [{"name": "obj_main", "events": [{"type": "create", "code":
           "show_debug_message(\"> \" + string(scr_twice(21))); show_debug_message(\"> \" + scr_join(\"a\", \"b\")); show_debug_message(\"> \" + scr_depth(3)); game_end();"}]}],
         "rooms": [{"name": "r", "instances": [{"object": "obj_main"}]}]})",
     {"42", "a-b", "321123"}},
    {"inherited_and_overridden_events",
     R"({"name": "g",
         "objects": [{"name": "obj_base", "events": [
                        {"type": "create", "code": "show_debug_message(\"> base create\");"},
                        {"type": "step", "code": "show_debug_message(\"> base step\");"}]},
                     {"name": "obj_heir", "parent": "obj_base"},
                     {"name": "obj_own", "parent": "obj_heir", "events": [
                        {"type": "step", "code": "show_debug_message(\"> own step\"); game_end();"}]}],
         "rooms": [{"name": "r", "instances": [{"object": "obj_base"}, {"object": "obj_heir"}, {"object": "obj_own"}]}]})",
     {"base create", "base create", "base create", "base step", "base step", "own step"}},
    {"resource_names_and_game_constants",
     R"({"name": "g",
         "options": {"constants": {"LIVES": "3", "GREETING": "\"hi\"", "DOUBLE": "LIVES * 2"}},
         "scripts": [{"name": "scr_none", "code": "return 0;"}, {"name": "scr_one", "code": "return 1;"}],
         "objects": [{"name": "obj_a"}, {"name": "obj_main", "events": [{"type": "create", "code":
           "show_debug_message(\"> \" + string(obj_main) + \" \" + string(rm_second) + \" \" + string(scr_one)); show_debug_message(\"> \" + string(LIVES + DOUBLE) + GREETING); game_end();"}]}],
         "rooms": [{"name": "rm_first", "instances": [{"object": "obj_main"}]}, {"name": "rm_second"}]})",
     {"1 1 1", "9hi"}},
    // The second of each kind, by name: every kind of resource the code can
    // name compiles to its index in a precompiled game too.
    {"every_kind_of_resource_by_name",
     R"({"name": "g",
         "sprites": [{"name": "spr_a", "frames": ["crate.png"]}, {"name": "spr_b", "frames": ["crate.png"]}],
         "sounds": [{"name": "snd_a", "file": "tone.wav", "kind": 0}, {"name": "snd_b", "file": "tone.wav", "kind": 0}],
         "backgrounds": [{"name": "bg_a", "file": "crate.png"}, {"name": "bg_b", "file": "crate.png"}],
         "paths": [{"name": "pth_a", "points": [[0, 0]]}, {"name": "pth_b", "points": [[0, 0]]}],
         "fonts": [{"name": "fnt_a", "ttf": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "size": 10, "first": 65, "last": 66},
                   {"name": "fnt_b", "ttf": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "size": 10, "first": 65, "last": 66}],
         "timelines": [{"name": "tl_a", "moments": []}, {"name": "tl_b", "moments": []}],
         "scripts": [{"name": "scr_a", "code": "return 0;"}, {"name": "scr_b", "code": "return 0;"}],
         "objects": [{"name": "obj_a"}, {"name": "obj_b", "events": [{"type": "create", "code":
           "show_debug_message(\"> \" + string(spr_b) + string(snd_b) + string(bg_b) + string(pth_b) + string(fnt_b) + string(tl_b) + string(scr_b) + string(obj_b) + string(rm_b)); game_end();"}]}],
         "rooms": [{"name": "rm_a", "instances": [{"object": "obj_b"}]}, {"name": "rm_b"}]})",
     {"111111111"}},
    // Whole constants beyond 32 bits in arithmetic and comparisons with variables.
    {"wide_whole_constants",
     R"({"name": "g",
         "objects": [{"name": "obj_main", "events": [{"type": "create", "code":
           "x = 2; a = 5; show_debug_message(\"> \" + string(x + 4000000000)); show_debug_message(\"> \" + string(x - 4000000000)); show_debug_message(\"> \" + string(x * 4000000000)); show_debug_message(\"> \" + string(4000000000 / x)); show_debug_message(\"> \" + string(a - 3527472578.0)); show_debug_message(\"> \" + string(4000000000 > x)); n = x; n += 4000000000; show_debug_message(\"> \" + string(n)); game_end();"}]}],
         "rooms": [{"name": "r", "instances": [{"object": "obj_main"}]}]})",
     {"4000000002.00", "-3999999998.00", "8000000000.00", "2000000000", "-3527472573.00", "1", "4000000002.00"}},
    // A constant's value is evaluated in order while the game is prepared: a
    // name that is no constant yet reads as an unset variable, 0.
    {"game_constants_naming_later_or_unknown_names",
     R"({"name": "g",
         "options": {"constants": {"B": "A + 1", "A": "2", "C": "hello"}},
         "objects": [{"name": "obj_main", "events": [{"type": "create", "code":
           "show_debug_message(\"> \" + string(B) + \" \" + string(A) + \" \" + string(C)); game_end();"}]}],
         "rooms": [{"name": "r", "instances": [{"object": "obj_main"}]}]})",
     {"1 2 0"}},
};

// Packs and runs the game beside the files its resources name: "tone.wav"
// and "crate.png".
qmtest::RunResult RunGame(const std::string& json, const std::vector<std::string>& args) {
    // The resource files go into this folder before packing, since the project names them by bare
    // file name.
    qmtest::TempDir dir;
    qmtest::WriteBytes(dir.File("tone.wav"), soundtest::ToneWav(0.1));
    qmtest::WriteBytes(dir.File("crate.png"), qmtest::ReadBytes(qmtest::SourcePath("examples/courtyard/art/crate.png")));
    std::string game;
    // Pack stores the packed game's path in `game`; a failed pack is handed back as the result, so
    // the caller's exit-code check reports the packer's output instead of running anything.
    qmtest::RunResult packed = qmtest::Pack(dir, json, &game);
    if (packed.exitCode != 0) return packed;
    // Extra arguments such as "-oldexec" follow "-game <path>".
    std::vector<std::string> argv = {qmtest::RuntimePath(), "-game", game};
    argv.insert(argv.end(), args.begin(), args.end());
    return qmtest::Run(argv);
}

// The parameter is a GameCase from kGames; every TEST_P below runs once per row.
class GameRunTest : public testing::TestWithParam<GameCase> {};

// From source also on the tree walker ("-oldexec"): the same lines.
TEST_P(GameRunTest, SourceAndPrecompiledPrintTheSameLines) {
    // Of the four combinations three run: source on the default executor, source on the tree
    // walker, and precompiled on the default executor.
    for (bool precompile : {false, true}) {
        for (bool oldExec : {false, true}) {
            if (precompile && oldExec) continue;  // precompiled games carry VM code only
            std::vector<std::string> args;
            if (oldExec) args.push_back("-oldexec");
            qmtest::RunResult run = RunGame(WithPrecompile(GetParam().json, precompile), args);
            EXPECT_EQ(run.exitCode, 0) << run.output;
            // The message says which of the three runs failed and carries its whole output.
            EXPECT_EQ(GameLines(run.output), GetParam().expected)
                << (precompile ? "precompiled\n" : oldExec ? "tree walker\n" : "source\n") << run.output;
        }
    }
}

// Each row's name is its test name, so names must be unique and, as gtest requires, made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Games, GameRunTest, testing::ValuesIn(kGames),
                         [](const auto& info) { return std::string(info.param.name); });

// With unset variables made errors, such a name stops the game with the
// error of the constant's code, never a crash.
TEST(GameRunTest, AConstantReadingAnUnsetNameIsAnErrorWhenUnsetVariablesAreErrors) {
    // The only constant reads A, which is never set; with unset variables made errors, evaluating
    // B's value must fail while the game is prepared, before obj_main's create event.
    qmtest::RunResult run = qmtest::PackAndRun(R"({"name": "g",
        "options": {"unset_variable_error": true, "display_errors": false, "constants": {"B": "A + 1"}},
        "objects": [{"name": "obj_main", "events": [{"type": "create", "code": "show_debug_message(\"> started\");"}]}],
        "rooms": [{"name": "r", "instances": [{"object": "obj_main"}]}]})", {});
    EXPECT_NE(run.exitCode, 0) << run.output;
    // 139 is what a shell reports for a process killed by SIGSEGV (128 + 11).
    EXPECT_NE(run.exitCode, 139) << run.output;
    // The report calls the first constant "Constant.0" and quotes the line and text of its value.
    EXPECT_NE(run.output.find("at Constant.0 (line 1) - A + 1"), std::string::npos) << run.output;
}

// "-oldexec" really runs the tree walker: a script's last assignment is its value there only.
TEST(GameRunTest, OldExecRunsTheTreeWalker) {
    // scr_last has no return statement, so its result depends on which executor runs it.
    const std::string json = R"({"name": "g", "scripts": [{"name": "scr_last", "code": "x = 5;"}],
        "objects": [{"name": "obj_a", "events": [{"type": "create", "code":
          "show_debug_message(\"> \" + string(scr_last())); game_end();"}]}],
        "rooms": [{"name": "r", "instances": [{"object": "obj_a"}]}]})";
    // The default run prints 0, the tree walker 5.
    EXPECT_EQ(GameLines(qmtest::PackAndRun(json).output), std::vector<std::string>{"0"});
    EXPECT_EQ(GameLines(qmtest::PackAndRun(json, {"-oldexec"}).output), std::vector<std::string>{"5"});
}

TEST(GameRunTest, ACompileErrorIsAFatalReportAndTheGameDoesNotStart) {
    // With check_code off and precompile off the broken script is packed as source, so the compile
    // error only surfaces when the runtime loads the game.
    const std::string script = R"({"name": "g", "check_code": false, "scripts": [{"name": "scr_bad", "code": "x = ;"}],
        "rooms": [{"name": "r"}]})";
    qmtest::RunResult run = qmtest::PackAndRun(WithPrecompile(script, false));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("COMPILATION ERROR in Script: scr_bad\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Failed to compile the scripts."), std::string::npos) << run.output;
    // The absence of "Object_Prepare()" in the output shows preparation stopped at the script
    // step.
    EXPECT_EQ(run.output.find("Object_Prepare()"), std::string::npos) << "preparation stops at the failing step";

    // The step event with number 2 is reported as " Step Event2" for its object.
    const std::string action = R"({"name": "g", "check_code": false, "objects": [{"name": "obj_a", "events": [
        {"type": "step", "number": 2, "code": "if ("}]}], "rooms": [{"name": "r"}]})";
    run = qmtest::PackAndRun(WithPrecompile(action, false));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("COMPILATION ERROR in code action\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" Step Event2\nfor object obj_a"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Failed to compile the actions in the objects."), std::string::npos);

    // Precompiled, the same error is the writer's.
    qmtest::TempDir dir;
    std::string game;
    // Precompiled, the code is compiled while packing, so the packer itself fails with exit code 1
    // and names the code by its JSON path.
    qmtest::RunResult packed = qmtest::Pack(dir, WithPrecompile(script, true), &game);
    EXPECT_EQ(packed.exitCode, 1);
    EXPECT_NE(packed.output.find("$.scripts[0].code: line 1: Unexpected symbol in expression."), std::string::npos)
        << packed.output;
}

TEST(GameRunTest, ARunTimeErrorNamesItsSourceLineFromSourceAndFromTheDebugFile) {
    // The failing line is the third: adding a number to a string.
    const std::string json = R"({"name": "g", "objects": [{"name": "obj_a", "events": [
        {"type": "create", "code": "a = 1;\ns = \"x\";\nb = s + 1;"}]}],
        "rooms": [{"name": "r", "instances": [{"object": "obj_a"}]}]})";
    for (bool precompile : {false, true}) {
        qmtest::RunResult run = qmtest::PackAndRun(WithPrecompile(json, precompile));
        EXPECT_EQ(run.exitCode, 255) << run.output;
        EXPECT_NE(run.output.find("(line 3) - b = s + 1;"), std::string::npos) << precompile << "\n" << run.output;
    }
}

TEST(GameRunTest, ShowDebugMessagePrintsRealsAsStringShowsThem) {
    // These messages have no "> " prefix, so the raw output is searched: the real 7.5 shows as
    // "7.50" and 3 as "3", as string() shows them.
    const std::string json = R"({"name": "g", "objects": [{"name": "obj_a", "events": [
        {"type": "create", "code": "show_debug_message(7.5); show_debug_message(3); game_end();"}]}],
        "rooms": [{"name": "r", "instances": [{"object": "obj_a"}]}]})";
    for (bool precompile : {false, true}) {
        qmtest::RunResult run = qmtest::PackAndRun(WithPrecompile(json, precompile));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("\n7.50\n3\n"), std::string::npos) << precompile << "\n" << run.output;
    }
}

// Replaces the one text `from` of a game file by `to` (same length).
void Rename(std::vector<uint8_t>* bytes, const std::string& from, const std::string& to) {
    // An equal length keeps every offset and size in the game file valid.
    ASSERT_EQ(from.size(), to.size());
    std::string text(bytes->begin(), bytes->end());
    // Searching for `from` plus its NUL matches only a whole null-terminated text, not a longer
    // one that begins with it; the first match is taken.
    size_t at = text.find(from + '\0');
    ASSERT_NE(at, std::string::npos) << from;
    // Only `to`'s characters are copied, so the NUL after the text stays in place.
    std::copy(to.begin(), to.end(), bytes->begin() + static_cast<std::ptrdiff_t>(at));
}

TEST(GameRunTest, AnUnknownFunctionOrVariableStopsTheLoadWithExitCode1) {
    const std::string json = R"({"name": "g", "precompile": true, "objects": [{"name": "obj_a", "events": [
        {"type": "create", "code": "counter = 1; show_debug_message(\"> hi\");"}]}],
        "rooms": [{"name": "r", "instances": [{"object": "obj_a"}]}]})";
    struct Case {
        std::string from, to, message;
    };
    // The second case overwrites the first character with a NUL, leaving an empty name, so the
    // message ends right after "variable ".
    const Case cases[] = {
        {"show_debug_message", "show_debug_messagX", "Error on load\nUnable to find function show_debug_messagX\n"},
        {"counter", std::string("\0ounter", 7), "Error on load\nUnable to find variable \n"},
    };
    for (const Case& c : cases) {
        // The project sets "precompile" itself, so the game file holds the function and variable
        // names as texts Rename can find.
        std::vector<uint8_t> bytes = qmtest::PackBytes(json);
        Rename(&bytes, c.from, c.to);
        qmtest::TempDir dir;
        // The edited bytes are written to a new folder and run directly, without packing again.
        qmtest::WriteBytes(dir.File("GAME.win"), bytes);
        qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", dir.File("GAME.win")});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // The load fails before the create event, so "> hi" never prints.
        EXPECT_EQ(run.output.find("> hi"), std::string::npos) << "no code runs";
    }
}

}  // namespace
