// The file, ini and JSON built-ins in a game made by quillpack and run by the
// runtime, with the save folder in a folder of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

TEST(FileGameTest, ScriptsWriteReadFindAndKeepSettings) {
    qmtest::TempDir data;
    qmtest::EnvironmentGuard env;
    // The save folder becomes data/g/, named after the game "g", which is where t.txt and end.ini
    // are read from below.
    env.Set("XDG_DATA_HOME", data.Path().c_str());
    // The create event runs once and ends the game itself while end.ini is still open.
    const std::string code = R"(
        f = file_text_open_write('t.txt'); file_text_write_string(f, 'ab'); file_text_writeln(f);
        file_text_write_string(f, 'cd'); file_text_close(f);
        f = file_text_open_read('t.txt'); p(file_text_read_string(f)); p('[' + file_text_read_string(f) + ']');
        p(string_length(file_text_readln(f))); p(file_text_read_string(f)); file_text_close(f);
        file_open_write('o.txt'); file_write_real(1.5); file_close();
        file_open_read('o.txt'); p('[' + file_read_string() + ']'); file_close();
        p(filename_change_ext('a\b', '.dat'));
        file_text_close(file_text_open_write('find/b.txt')); file_text_close(file_text_open_write('find/a.txt'));
        p(file_find_first('find\*.txt', 0)); p(file_find_next()); p('[' + file_find_next() + ']'); file_find_close();
        ini_open('s.ini'); ini_write_real('s', 'k', 1.5); p(ini_read_string('s', 'k', ''));
        p(ini_read_real('s', 'x', '7abc')); ini_close();
        p(json_encode(json_decode('{"3": 2}'))); p(json_encode(json_decode('{"s": "a/b"}')));
        p(json_encode(json_decode(3.14159)));
        ini_open('end.ini'); ini_write_string('left', 'open', 'yes'); game_end();)";
    std::string json = R"({"name": "g",
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [{"name": "obj_main", "events": [{"type": "create", "code": ")" + qmtest::JsonEscape(code) + R"("}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_main"}]}]})";
    // PackAndRun builds the game from json and runs it; any exit code other than 0 fails the test
    // and shows the output.
    qmtest::RunResult run = qmtest::PackAndRun(json);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Worked through the first lines: "ab", then "[]" because the second read stops at the same
    // line end, then 2, the length of the "\r\n" that readln returns, then "cd"; the older
    // writer's 1.5 reads back as "    1.5000".
    const std::vector<std::string> expected = {
        "ab",       "[]",       "2",          "cd",     "[    1.5000]", "a\\b..dat",
        "a.txt",    "b.txt",    "[]",         "1.500000", "7",          R"({"3":2.000000})",
        R"({"s":"a\/b"})",      R"({"default":"3.14"})",
    };
    EXPECT_EQ(qmtest::GameLines(run.output), expected) << run.output;
    // The text file holds the CR LF that file_text_writeln wrote between the two strings.
    std::string saved = qmtest::ReadConfinedText(data.File("g/t.txt"));
    EXPECT_EQ(saved, "ab\r\ncd");
    // The ini file left open when the game ended was saved.
    EXPECT_NE(qmtest::ReadConfinedText(data.File("g/end.ini")).find("open=yes"), std::string::npos);
}

}  // namespace
