// The event, variable-by-name, run-time code and multiplayer built-ins run
// end to end: QSL in the create event of obj_main (a child of obj_base),
// packed by quillpack and run by the runtime, printing through p().  The
// order in which the "Misc.." family enters its built-ins is checked here too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/general_families.h"
#include "builtins/media_families.h"
#include "script/function_table.h"
#include "support/test_support.h"
#include "world/command_line.h"

namespace {

// obj_base defines user events 0 and 3 and step; obj_main (its child)
// overrides user event 0 and calls the parent's; obj_other has its own user event 0.
std::string Project(const std::string& code) {
    return R"({"name": "misc",
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"},
                  {"name": "twice", "code": "var r; r = execute_string('return argument0 * 2;', argument0 + 1); return r * 1000 + argument0;"}],
      "objects": [
        {"name": "obj_base", "events": [
          {"type": "other", "number": 10, "code": "p('base user 0');"},
          {"type": "other", "number": 13, "code": "p('base user 3 ' + string(event_number));"},
          {"type": "other", "number": 11, "code": "p('base user 1'); event_inherited();"}]},
        {"name": "obj_main", "parent": "obj_base", "events": [
          {"type": "create", "code": ")" + qmtest::JsonEscape(code + " game_end();") + R"("},
          {"type": "other", "number": 10, "code": "p('main user 0'); event_inherited();"}]},
        {"name": "obj_other", "events": [{"type": "other", "number": 10, "code": "p('other user 0 ' + string(x));"}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_main", "x": 4}]}]})";
}

std::string RunCode(const std::string& code, const std::vector<std::string>& args = {}) {
    qmtest::RunResult run = qmtest::PackAndRun(Project(code), args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

struct Case {
    const char* name;
    const char* code;
    std::vector<std::string> expected;
};

const Case kCases[] = {
    {"events_run_in_the_object_or_its_nearest_ancestor",
     "event_user(0); event_user(3); event_perform(ev_other, ev_user1); event_perform_object(obj_other, ev_other, ev_user0);"
     "event_perform_object(obj_base, ev_other, ev_user0); p(event_user(9)); p(event_type); event_inherited();",
     {"main user 0", "base user 0", "base user 3 13", "base user 1", "other user 0 4", "base user 0", "0", "0"}},
    {"execute_string_passes_arguments_and_restores_the_callers",
     "p(execute_string('return argument0 + argument1;', 2, 3)); p(execute_string('return argument_count;', 1, 2, 3));"
     "p(execute_string('return argument1;', 'only one')); p(twice(21));"
     "p(execute_string(\"return execute_string('return argument0 + 1;', argument0 * 10) + argument0;\", 4));"
     "p(execute_string('x = 99;')); p(x); p(execute_string('return id == other.id;'));"
     "p(execute_string('a = 1', 2)); p(execute_string()); p(execute_string(\"return 'text';\"));",
     {"5", "3", "0", "44021", "45", "0", "99", "1", "0", "0", "text"}},
    {"execute_string_reports_errors_and_goes_on",
     "p(execute_string('return 1 +;', 5)); p(execute_string('return undefined_var_xyz;')); p('after');",
     {"0", "0", "after"}},
    {"variables_by_name_reach_locals_globals_arrays_and_built_ins",
     "p(variable_global_exists('never_assigned_q')); variable_global_set('gv', 'g'); p(global.gv);"
     "p(variable_global_exists('gv')); variable_local_set('lv', 3); p(lv); p(variable_local_get('lv'));"
     "p(variable_local_exists('lv')); p(variable_local_exists('nothing_here'));"
     "variable_global_array2_set('a', 2, 5, 7); p(global.a[2, 5]); p(variable_global_array2_get('a', 2, 5));"
     "p(variable_global_array_get('a', 64005)); variable_local_array_set('arr', 4, 'four'); p(arr[4]);"
     "p(variable_local_array_get('arr', 4)); variable_local_set('x', 12); p(x); p(variable_local_get('y'));"
     "variable_global_set('score', 7); p(score); p(variable_global_get('score'));"
     "p(variable_global_array_get('a', 32000)); variable_global_array_set('a', 40000, 1);"
     "p(variable_local_array2_get('arr', 0, 32000)); p(variable_global_get(''));",
     {"0", "g", "1", "3", "3", "1", "0", "7", "7", "0", "four", "four", "12", "0", "7", "7", "0", "0", "0"}},
    {"multiplayer_answers_an_unconnected_session",
     "p(mplay_init_tcpip('')); p(mplay_init_ipx()); p(mplay_connect_status()); p(mplay_session_find());"
     "p(mplay_session_create('s', 4, 'me')); p(mplay_session_name(0) == ''); mplay_data_write(5, 1); p(mplay_data_read(5));"
     "p(mplay_message_send('bob', 1, 2)); p(mplay_message_receive(0)); p(mplay_message_name()); p(mplay_ipaddress() == '');"
     "p(mplay_player_find()); mplay_session_mode(1); mplay_end();",
     {"0", "0", "0", "0", "0", "1", "0", "0", "0", "(unknown)", "1", "0"}},
};

class MiscGame : public ::testing::TestWithParam<Case> {};

TEST_P(MiscGame, PrintsItsLines) {
    const Case& c = GetParam();
    const std::string output = RunCode(c.code);
    EXPECT_EQ(qmtest::GameLines(output), c.expected) << output;
}

INSTANTIATE_TEST_SUITE_P(Cases, MiscGame, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Index arguments that name no element: negative, NaN, infinite, beyond the
// int range, and pairs whose row * 32000 + column leaves the int range.
// Each is refused with the message the language gives for such an index,
// nothing is read or written, and the sanitizer build sees no overflow.
struct BadIndex {
    const char* indexes;  // the QSL index arguments; n is NaN, i is infinity
    int dimensions;
    const char* message;
};

const BadIndex kBadIndexes[] = {
    {"-1, 0", 2, "Negative array index"},
    {"0, -1", 2, "Negative array index"},
    {"1, -1", 2, "Negative array index"},
    {"-1, -2147483648", 2, "Negative array index"},
    {"-67109, 0", 2, "Negative array index"},
    {"-2147483648, -2147483648", 2, "Negative array index"},
    {"n, 0", 2, "Negative array index"},
    {"0, n", 2, "Negative array index"},
    {"-i, 0", 2, "Negative array index"},
    {"1000000000000, 0", 2, "Array index >= 32000"},
    {"0, i", 2, "Array index >= 32000"},
    {"40000, -1", 2, "Array index >= 32000"},
    {"-1", 1, "Negative array index"},
    {"-2147483648", 1, "Negative array index"},
    {"n", 1, "Negative array index"},
    {"1000000000000", 1, "Array index >= 32000"},
    {"i", 1, "Array index >= 32000"},
};

TEST(MiscGameMessages, IndexesThatNameNoElementAreRefused) {
    std::string code = "var n, i; i = power(10, 400); n = i - i;";
    std::vector<std::string> expected;
    for (const BadIndex& bad : kBadIndexes) {
        const std::string kind = bad.dimensions == 2 ? "array2" : "array";
        // 1 when the call reported an error, and that error was this one.
        const std::string reported =
            " + ' ' + string(error_occurred && string_pos('" + std::string(bad.message) + "', error_last) > 0));";
        for (const char* scope : {"global", "local"}) {
            const std::string name = std::string("variable_") + scope + "_" + kind;
            code += "error_occurred = false; " + name + "_set('v', " + bad.indexes + ", 5); p('" + name + "_set(" +
                    bad.indexes + ")'" + reported;
            code += "error_occurred = false; p(string(" + name + "_get('v', " + bad.indexes + "))" + reported;
            expected.push_back(name + "_set(" + bad.indexes + ") 1");
            expected.push_back("0 1");
        }
    }
    code += "p(variable_global_exists('v')); p(variable_local_exists('v'));";
    expected.insert(expected.end(), {"0", "0"});
    const std::string output = RunCode(code);
    EXPECT_EQ(qmtest::GameLines(output), expected) << output;
}

TEST(MiscGameMessages, CompileAndIndexErrorsAreShown) {
    const std::string output =
        RunCode("execute_string('return 1 +;'); variable_global_array_get('a', 32000); execute_file('no_such.qsl');");
    EXPECT_NE(output.find("COMPILATION ERROR in string to be executed\nError in code at line 1:"), std::string::npos)
        << output;
    EXPECT_NE(output.find("Array index >= 32000"), std::string::npos) << output;
    EXPECT_NE(output.find("Trying to execute non-existing file."), std::string::npos) << output;
}

// Runs the project with its game file in `dir`, the program folder.
std::string RunCodeIn(const qmtest::TempDir& dir, const std::string& code) {
    std::string game;
    qmtest::RunResult packed = qmtest::Pack(dir, Project(code), &game);
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

TEST(MiscGameFiles, ExecuteFileRunsAFileWithArguments) {
    qmtest::TempDir dir;
    // Longer than any fixed buffer: many lines, one of them 6000 characters.
    std::string text = "var t; t = argument0;\n";
    for (int i = 0; i < 400; ++i) text += "t += 1;\n";
    text += "t += 0" + std::string(6000, ' ') + ";\nreturn t * argument1;";
    qmtest::WriteFile(dir.File("code.qsl"), text);
    qmtest::WriteFile(dir.File("bad.qsl"), "return (;\n");
    const std::string output =
        RunCodeIn(dir, "p(execute_file('code.qsl', 10, 2)); p(execute_file('" + dir.File("bad.qsl") +
                           "')); p(execute_file('" + dir.Path() + "'));");
    EXPECT_EQ(qmtest::GameLines(output), (std::vector<std::string>{"820", "0", "0"})) << output;
    EXPECT_NE(output.find("COMPILATION ERROR in file to be executed"), std::string::npos) << output;
    EXPECT_NE(output.find("Trying to execute non-existing file."), std::string::npos) << output;
}

// A file outside the program and save folders is no file to the game: its
// code does not run and none of its text reaches the game.
TEST(MiscGameFiles, ExecuteFileReadsOnlyTheGamesFolders) {
    qmtest::TempDir dir;
    qmtest::TempDir elsewhere;
    const std::string evil = elsewhere.File("evil.qsl");
    qmtest::WriteFile(evil, "p('ran from elsewhere'); return 7;\n");
    const std::string output = RunCodeIn(dir, "p(execute_file('" + evil + "')); p(execute_file('/etc/passwd'));"
                                              "p(string_pos('root', error_last));");
    EXPECT_EQ(qmtest::GameLines(output), (std::vector<std::string>{"0", "0", "0"})) << output;
    EXPECT_EQ(output.find("root:"), std::string::npos) << output;
}

TEST(MiscGameRestricted, RestrictedPlatformsHaveNoRunTimeCode) {
    // "-steam" leaves execute_string out of the function table, so the
    // script that calls it no longer compiles and the game does not start.
    qmtest::RunResult run = qmtest::PackAndRun(Project("p('ran');"), {"-steam"});
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("COMPILATION ERROR in Script: twice"), std::string::npos) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output).size(), 0u) << run.output;
}

// The family's built-ins in the order it enters them, before the 47 date_*
// built-ins that close it.  A built-in's id is its place in the function
// table and precompiled code calls built-ins by id, so the order is part of
// the game-file format.
const char* const kMiscFamilyOrder[] = {
    "event_inherited", "event_perform", "event_user", "event_perform_object",
    "external_define", "external_call", "external_free",
    "external_define0", "external_define1", "external_define2", "external_define3", "external_define4",
    "external_call0", "external_call1", "external_call2", "external_call3", "external_call4",
    "external_call5", "external_call6", "external_call7", "external_call8",
    "external_define5", "external_define6", "external_define7", "external_define8",
    "execute_string", "execute_file",
    "window_handle", "show_debug_message", "set_program_priority", "set_application_title",
    "variable_global_exists", "variable_global_get", "variable_global_array_get", "variable_global_array2_get",
    "variable_global_set", "variable_global_array_set", "variable_global_array2_set",
    "variable_local_exists", "variable_local_get", "variable_local_array_get", "variable_local_array2_get",
    "variable_local_set", "variable_local_array_set", "variable_local_array2_set",
    "clipboard_has_text", "clipboard_get_text", "clipboard_set_text",
};
constexpr size_t kDateBuiltIns = 47;

// The names a registration function enters, in table order.
std::vector<std::string> EnteredNames(void (*init)()) {
    const int32_t first = Function_Count();
    init();
    std::vector<std::string> names;
    for (int32_t id = first; id < Function_Count(); ++id) {
        const char* name = nullptr;
        BuiltinHandler handler = nullptr;
        int32_t count = 0;
        Function_GetEntry(id, &name, &handler, &count);
        names.emplace_back(name != nullptr ? name : "");
    }
    return names;
}

bool OnlyUnrestricted(const std::string& name) {
    return name.rfind("external_", 0) == 0 || name.rfind("execute_", 0) == 0;
}

TEST(MiscFamily, EntersItsBuiltInsInOrder) {
    const bool saved = g_RunSettings.restrictedPlatform;
    for (bool restricted : {false, true}) {
        g_RunSettings.restrictedPlatform = restricted;
        std::vector<std::string> expected;
        for (const char* name : kMiscFamilyOrder) {
            if (!restricted || !OnlyUnrestricted(name)) expected.emplace_back(name);
        }
        std::vector<std::string> names = EnteredNames(InitMiscFunctions);
        EXPECT_EQ(names.size(), (restricted ? 72u : 95u)) << "restricted " << restricted;
        ASSERT_EQ(names.size(), expected.size() + kDateBuiltIns) << "restricted " << restricted;
        for (size_t i = expected.size(); i < names.size(); ++i) EXPECT_EQ(names[i].rfind("date_", 0), 0u) << names[i];
        names.resize(expected.size());
        EXPECT_EQ(names, expected) << "restricted " << restricted;
    }
    g_RunSettings.restrictedPlatform = saved;
}

// The window handle, the priority, the title and the clipboard are the
// misc family's alone: the families entered before it do not take their ids.
TEST(MiscFamily, OtherFamiliesLeaveItsDesktopBuiltInsToIt) {
    for (void (*init)() : {InitInteractionFunctions, InitGraphicFunctions}) {
        for (const std::string& name : EnteredNames(init)) {
            EXPECT_TRUE(name.rfind("clipboard_", 0) != 0 && name != "window_handle" && name != "set_program_priority" &&
                        name != "set_application_title")
                << name;
        }
    }
}

}  // namespace
