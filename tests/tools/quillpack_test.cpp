// quillpack's command line and its errors: every problem of a project is
// reported with its JSON path, and no game file is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/bmp_files.h"
#include "support/png_files.h"
#include "support/test_support.h"

namespace {

using qmtest::RunResult;

// One row of the error table: the gtest name of the case, the project JSON, and the text expected
// after the path prefix.
struct ProjectError {
    const char* name;
    const char* json;
    const char* error;  // one line of quillpack's output, after "quillpack: PROJECT.json: "
};

// OBJ splices an events list between raw string literals by literal concatenation. The project it
// yields has object a with those events and a second object b.
#define OBJ(events) R"({"name": "g", "objects": [{"name": "a", "events": [)" events R"(]}, {"name": "b"}]})"

// The errors are matched as substrings of the output, so a row may give only the start of a longer
// message, as multimedia_not_mp3 does. Each name must be unique, because it becomes the test's
// name.
const ProjectError kErrors[] = {
    {"unknown_key", R"({"name": "g", "bogus": 1})", "$.bogus: unknown key"},
    {"missing_name", R"({})", "$.name: missing"},
    {"name_not_a_string", R"({"name": 5})", "$.name: expected a string"},
    {"not_json", "{\"name\": \"g\",\n", "$: not valid JSON (line 2)"},
    {"root_not_an_object", "[1]", "$: expected an object"},
    {"objects_not_an_array", R"({"name": "g", "objects": {}})", "$.objects: expected an array"},
    {"object_not_an_object", R"({"name": "g", "objects": [3]})", "$.objects[0]: expected an object"},
    {"header_version_range", R"({"name": "g", "header_version": 0})", "$.header_version: must be between 1 and 255"},
    {"unknown_event_type", OBJ(R"({"type": "jump", "code": ""})"), "$.objects[0].events[0].type: unknown event type \"jump\""},
    {"event_type_range", OBJ(R"({"type": 12, "code": ""})"), "$.objects[0].events[0].type: must be between 0 and 11"},
    {"event_type_missing", OBJ(R"({"code": ""})"), "$.objects[0].events[0].type: missing"},
    {"sub_event_range", OBJ(R"({"type": "alarm", "number": 256, "code": ""})"),
     "$.objects[0].events[0].number: must be between 0 and 255"},
    {"sub_event_not_whole", OBJ(R"({"type": "alarm", "number": 1.5, "code": ""})"),
     "$.objects[0].events[0].number: expected a whole number"},
    {"collision_without_other", OBJ(R"({"type": "collision", "code": ""})"),
     "$.objects[0].events[0].with: a collision event names the other object"},
    {"with_on_another_event", OBJ(R"({"type": "step", "with": "b", "code": ""})"),
     "$.objects[0].events[0].with: only collision events (an object) and trigger events (a trigger) name another "
     "resource"},
    {"trigger_event_unknown_trigger", OBJ(R"({"type": "trigger", "with": "trg_none", "code": ""})"),
     "$.objects[0].events[0].with: no trigger named \"trg_none\""},
    {"layer_unknown_background", R"({"name": "g", "rooms": [{"name": "r", "backgrounds": [{"background": "bg"}]}]})",
     "$.rooms[0].backgrounds[0].background: no background named \"bg\""},
    {"tile_unknown_background", R"({"name": "g", "rooms": [{"name": "r", "tiles": [{"background": "bg"}]}]})",
     "$.rooms[0].tiles[0].background: no background named \"bg\""},
    {"music_not_mp3", R"({"name": "g", "sounds": [{"name": "m", "file": "song.wav", "kind": 1}]})",
     "$.sounds[0].file: \"song.wav\" is not music: kinds 1 (background music) and 3 (multimedia) take an MP3 file "
     "(\".mp3\"; a \".mid\" or \".midi\" name plays the \".mp3\" of the same name), kinds 0 (normal) and 2 (3-D) a "
     "WAV file"},
    {"multimedia_not_mp3", R"({"name": "g", "sounds": [{"name": "m", "file": "a/song.ogg", "kind": 3}]})",
     "$.sounds[0].file: \"song.ogg\" is not music: "},
    {"loading_image_missing", R"({"name": "g", "loading_image": "none.png"})",
     "$.loading_image: cannot read the PNG image"},
    {"repeat_texture_not_a_flag", R"({"name": "g", "backgrounds": [{"name": "b", "file": "b.png", "repeat_texture": 1}]})",
     "$.backgrounds[0].repeat_texture: expected true or false"},
    {"with_unknown_object", OBJ(R"({"type": "collision", "with": "ghost", "code": ""})"),
     "$.objects[0].events[0].with: no object named \"ghost\""},
    {"event_twice", OBJ(R"({"type": "create", "code": ""}, {"type": 0, "number": 0, "code": "x"})"),
     "$.objects[0].events[1]: this event is defined twice"},
    {"event_without_code", OBJ(R"({"type": "draw"})"), "$.objects[0].events[0].code: missing"},
    {"event_unknown_key", OBJ(R"({"type": "draw", "code": "", "action": 1})"),
     "$.objects[0].events[0].action: unknown key"},
    {"unknown_parent", R"({"name": "g", "objects": [{"name": "a", "parent": "p"}]})",
     "$.objects[0].parent: no object named \"p\""},
    {"object_name_twice", R"({"name": "g", "objects": [{"name": "a"}, {"name": "a"}]})",
     "$.objects[1].name: the name \"a\" is used twice"},
    {"depth_not_whole", R"({"name": "g", "objects": [{"name": "a", "depth": 0.5}]})",
     "$.objects[0].depth: expected a whole number"},
    {"bad_point", R"({"name": "g", "objects": [{"name": "a", "physics": {"points": [[1]]}}]})",
     "$.objects[0].physics.points[0]: expected a pair of numbers [x, y]"},
    {"room_width_range", R"({"name": "g", "rooms": [{"name": "r", "width": 0}]})",
     "$.rooms[0].width: must be between 1 and 2147483647"},
    {"instance_unknown_object", R"({"name": "g", "rooms": [{"name": "r", "instances": [{"object": "o"}]}]})",
     "$.rooms[0].instances[0].object: no object named \"o\""},
    {"instance_unknown_key",
     R"({"name": "g", "objects": [{"name": "o"}], "rooms": [{"name": "r", "instances": [{"object": "o", "z": 1}]}]})",
     "$.rooms[0].instances[0].z: unknown key"},
    {"instance_id_twice",
     R"({"name": "g", "objects": [{"name": "o"}], "rooms": [{"name": "r", "instances":
        [{"object": "o", "id": 100001}, {"object": "o", "id": 100001}]}]})",
     "$.rooms[0].instances[1].id: the instance id 100001 is used twice"},
    {"room_order_unknown", R"({"name": "g", "room_order": ["nowhere"]})", "$.room_order[0]: no room named \"nowhere\""},
    {"moment_twice", R"({"name": "g", "timelines": [{"name": "t", "moments": [{"step": 1, "code": ""}, {"step": 1, "code": ""}]}]})",
     "$.timelines[0].moments[1]: this step has a moment already"},
    {"moment_without_step", R"({"name": "g", "timelines": [{"name": "t", "moments": [{"code": ""}]}]})",
     "$.timelines[0].moments[0].step: missing"},
    {"path_point_shape", R"({"name": "g", "paths": [{"name": "p", "points": [[1]]}]})",
     "$.paths[0].points[0]: a point is [x, y] or [x, y, speed]"},
    {"path_precision_range", R"({"name": "g", "paths": [{"name": "p", "precision": 9}]})",
     "$.paths[0].precision: must be between 0 and 8"},
    {"trigger_moment_range", R"({"name": "g", "triggers": [{"name": "t", "condition": "", "constant": "c", "moment": 3}]})",
     "$.triggers[0].moment: must be between 0 and 2"},
    {"trigger_constant_twice", R"({"name": "g", "triggers": [{"name": "t", "condition": "", "constant": "c"}, {"name": "u", "condition": "", "constant": "c"}]})",
     "$.triggers[1].constant: the constant \"c\" is used twice"},
    {"unknown_option", R"({"name": "g", "options": {"fullscreen": true}})", "$.options.fullscreen: unknown key"},
    {"option_flag_type", R"({"name": "g", "options": {"full_screen": 1}})",
     "$.options.full_screen: expected true or false"},
    {"constant_not_a_string", R"({"name": "g", "options": {"constants": {"A": 1}}})",
     "$.options.constants.A: expected the constant's value as a string"},
    {"extension_argument_type",
     R"({"name": "g", "extensions": [{"name": "e", "files": [{"name": "l.so", "functions": [{"name": "f", "args": [3]}]}]}]})",
     "$.extensions[0].files[0].functions[0].args[0]: expected an argument type: 1 (string) or 2 (real)"},
    {"extension_id_twice",
     R"({"name": "g", "extensions": [{"name": "e", "files": [{"name": "l.so", "functions": [
        {"name": "f", "id": 4}, {"name": "g", "id": 4}]}]}]})",
     "$.extensions: two functions have the id 4"},
    {"precompile_compile_error", R"({"name": "g", "precompile": true, "scripts": [{"name": "s", "code": "x = ;"}]})",
     "$.scripts[0].code: line 1: Unexpected symbol in expression."},
    {"source_compile_error", R"({"name": "g", "scripts": [{"name": "s", "code": "a = 1;\nx = ;"}]})",
     "$.scripts[0].code: line 2: Unexpected symbol in expression."},
};

class ProjectErrorTest : public testing::TestWithParam<ProjectError> {};

TEST_P(ProjectErrorTest, IsReportedWithItsPath) {
    qmtest::TempDir dir;
    std::string game;
    RunResult result = qmtest::Pack(dir, GetParam().json, &game);
    // Exit code 1 marks project errors; command-line problems end with 2, as
    // BadCommandLinesExitWithUsage checks.
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // Pack gives quillpack the project's full path, and errors are prefixed with it, so the
    // expected line is rebuilt from dir.File.
    std::string line = "quillpack: " + dir.File("PROJECT.json") + ": " + GetParam().error;
    EXPECT_NE(result.output.find(line), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(game)) << "no game file for a project with errors";
}

// The name generator turns each row's name into the case's suffix, e.g.
// Table/ProjectErrorTest.IsReportedWithItsPath/unknown_key.
INSTANTIATE_TEST_SUITE_P(Table, ProjectErrorTest, testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuillpackTest, ReportsEveryErrorOfAProject) {
    qmtest::TempDir dir;
    std::string game;
    // Three independent problems in one project (unknown keys x and y, and room speed 0). Each
    // path must appear in the output, so reporting cannot stop at the first error.
    RunResult result = qmtest::Pack(
        dir, R"({"name": "g", "x": 1, "objects": [{"name": "a", "y": 2}], "rooms": [{"name": "r", "speed": 0}]})",
        &game);
    EXPECT_EQ(result.exitCode, 1);
    for (const char* path : {"$.x: ", "$.objects[0].y: ", "$.rooms[0].speed: "})
        EXPECT_NE(result.output.find(path), std::string::npos) << path << " in\n" << result.output;
}

TEST(QuillpackTest, BadCommandLinesExitWithUsage) {
    qmtest::TempDir dir;
    // Four malformed command lines: no arguments, no -o, no project, and two projects. Each must
    // end with code 2 and print the usage line.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"project.json"}, {"-o", "out.win"}, {"a.json", "b.json", "-o", "c"}}) {
        std::vector<std::string> argv = {qmtest::QuillpackPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult result = qmtest::Run(argv);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.output.find("usage: quillpack PROJECT.json -o GAME.win"), std::string::npos);
    }
    // A well-formed command line whose project file does not exist also ends with 2, reported as
    // "cannot read".
    RunResult missing = qmtest::Run({qmtest::QuillpackPath(), dir.File("none.json"), "-o", dir.File("g.win")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("cannot read"), std::string::npos);
}

TEST(QuillpackTest, WritesAContainerWhoseLengthWordMatches) {
    std::vector<uint8_t> file = qmtest::PackBytes(R"({"name": "hello",
      "scripts": [{"name": "scr_add", "code": "return argument0 + argument1;"}],
      "objects": [{"name": "obj_main", "sprite": null, "depth": 0, "parent": null, "persistent": false,
                   "events": [{"type": "create", "code": "show_debug_message(scr_add(2, 3)); game_end();"},
                              {"type": "alarm", "number": 0, "code": "x = 1;"}]}],
      "rooms": [{"name": "rm_main", "width": 640, "height": 480, "speed": 30, "code": "",
                 "instances": [{"object": "obj_main", "x": 0, "y": 0, "code": ""}]}]})");
    // The file needs at least the 8-byte FORM header plus one 8-byte chunk header before the walk
    // below.
    ASSERT_GE(file.size(), 16u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
    // The length word counts the bytes after the container's own 8-byte header.
    EXPECT_EQ(qmtest::GetU32(file, 4), file.size() - 8);
    // Chunks in the order the writer promises, STRG last.
    std::string ids;
    // Walks the chunks as FindChunk does, collecting each 4-character id followed by a space.
    for (size_t at = 8; at + 8 <= file.size(); at += 8 + qmtest::GetU32(file, at + 4))
        ids += std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4) + " ";
    EXPECT_EQ(ids, "GEN8 OPTN SCPT OBJT ROOM STRG ");
}

TEST(QuillpackTest, EventTypeNamesAreTheirNumbers) {
    const char* names[] = {"create", "destroy", "alarm", "step", "collision", "keyboard",
                           "mouse", "other", "draw", "keypress", "keyrelease", "trigger"};
    std::string byName, byNumber;
    for (int type = 0; type < 12; ++type) {
        std::string sep = type == 0 ? "" : ", ";
        // Type 4, collision, needs a named object. The name form uses "with": "o", the project's
        // only object, while the number form gives "number": 0. The test therefore expects number
        // 0 to stand for o.
        std::string number = type == 4 ? "\"with\": \"o\"" : "\"number\": 1";
        byName += sep + "{\"type\": \"" + names[type] + "\", " + number + ", \"code\": \"\"}";
        byNumber += sep + "{\"type\": " + std::to_string(type) + ", " + (type == 4 ? "\"number\": 0" : "\"number\": 1") +
                    ", \"code\": \"\"}";
    }
    auto project = [](const std::string& events) {
        return R"({"name": "g", "objects": [{"name": "o", "events": [)" + events + "]}]}";
    };
    // Byte-for-byte equality of the two files shows that each event type name packs as its index
    // in `names`.
    EXPECT_EQ(qmtest::PackBytes(project(byName)), qmtest::PackBytes(project(byNumber)));
}

// ---- Texture chunks and font sheets ---------------------------------------------

// The file offset of a chunk's data and its size; {0, 0} when the file has none.
std::pair<size_t, uint32_t> FindChunk(const std::vector<uint8_t>& file, const char* id) {
    // qmtest::FindChunk returns the header's offset; the data is 8 bytes further on, and its size
    // is the header's length word.
    const size_t at = qmtest::FindChunk(file, id);
    if (at == 0) return {0, 0};
    return {at + 8, qmtest::GetU32(file, at + 4)};
}

int16_t Field(const std::vector<uint8_t>& file, size_t entry, int field) {
    // Reads the field-th little-endian signed 16-bit word of a record starting at file offset
    // `entry`; field 2, for example, is the bytes at entry + 4 and entry + 5.
    return static_cast<int16_t>(file[entry + 2 * field] | file[entry + 2 * field + 1] << 8);
}

// A font's glyph sheet gets a texture-page entry of its own, which the FONT
// entry names; BGND holds the project's backgrounds and nothing else.
TEST(QuillpackTest, FontSheetsHaveTheirOwnEntriesAndBackgroundsStayAlone) {
    // A system font path; where that font is absent the test is skipped rather than failed.
    const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << kFont << " is not installed";
    qmtest::TempDir dir;
    // A 4 x 3 background, all one colour, so its texture-page entry can be checked for the sizes 4
    // and 3.
    qmtest::WriteBytes(dir.File("back.png"), qmtest::EncodePng(std::vector<uint32_t>(12, 0xFF123456u), 4, 3));
    const std::vector<uint8_t> file = qmtest::PackBytes(
        R"({"name": "g", "backgrounds": [{"name": "bg", "file": ")" + dir.File("back.png") +
        R"("}], "fonts": [{"name": "f1", "ttf": ")" + kFont + R"(", "size": 10, "first": 65, "last": 70},
                          {"name": "f2", "ttf": ")" + kFont + R"(", "size": 30, "first": 48, "last": 57}]})");
    const auto [bgnd, bgndSize] = FindChunk(file, "BGND");
    const auto [tpag, tpagSize] = FindChunk(file, "TPAG");
    const auto [font, fontSize] = FindChunk(file, "FONT");
    ASSERT_NE(bgnd, 0u);
    ASSERT_NE(tpag, 0u);
    ASSERT_NE(font, 0u);
    // BGND: the count, one offset, one record of five words (name, three
    // flags, texture-page entry), and nothing after it.
    constexpr uint32_t kBackgroundRecord = 20, kBackgroundEntryWord = 16;
    // One background, so the count is 1 and the single offset must point at the record right after
    // it, at bgnd + 8.
    ASSERT_EQ(qmtest::GetU32(file, bgnd), 1u);
    EXPECT_EQ(qmtest::GetU32(file, bgnd + 4), bgnd + 8);
    // 28 = 4 (count) + 4 (offset) + 20 (record), so nothing follows the record.
    EXPECT_EQ(bgndSize, 8 + kBackgroundRecord);
    // The record's fifth word, at byte 16, is the file offset of the background's TPAG entry.
    const uint32_t backgroundEntry = qmtest::GetU32(file, bgnd + 8 + kBackgroundEntryWord);
    // Words 2 and 3 of the entry hold the image's width and height, 4 and 3.
    EXPECT_EQ(Field(file, backgroundEntry, 2), 4);
    EXPECT_EQ(Field(file, backgroundEntry, 3), 3);
    // TPAG: the background's entry and one per sheet; each font names its own.
    ASSERT_EQ(qmtest::GetU32(file, tpag), 3u);
    ASSERT_EQ(qmtest::GetU32(file, font), 2u);
    constexpr uint32_t kFontEntryWord = 28;
    std::vector<uint32_t> sheets;
    for (uint32_t i = 0; i < 2; ++i) {
        // FONT's offset table gives each font record. Word 7 (byte 28) of that record is the
        // offset of the font sheet's TPAG entry.
        const uint32_t sheet = qmtest::GetU32(file, qmtest::GetU32(file, font + 4 + 4 * i) + kFontEntryWord);
        // The entry must lie past TPAG's count and its three offsets, and its 22 bytes must end
        // inside the chunk.
        EXPECT_GE(sheet, tpag + 4 + 3 * 4) << i;
        EXPECT_LE(sheet + 22, tpag + tpagSize) << i;
        EXPECT_NE(sheet, backgroundEntry) << i;
        EXPECT_EQ(Field(file, sheet, 2), 256) << i;   // the sheets' width
        sheets.push_back(sheet);
    }
    EXPECT_NE(sheets[0], sheets[1]);
    // f2 has size 30 and f1 size 10, so f2's sheet must have the larger height.
    EXPECT_LT(Field(file, sheets[0], 3), Field(file, sheets[1], 3)) << "the larger font's sheet is the taller";
}

// ---- Code compiled when packed -----------------------------------------------------

// Every piece of code is compiled when the project is packed, in either form
// of the file, and every error is reported with its path and line in one
// pass; code that only fails at run time packs.
TEST(QuillpackTest, EveryPieceOfCodeIsCompiledAndEveryErrorReportedAtOnce) {
    // The keys that follow "name" and "precompile", which the loop adds. Script t subtracts from a
    // string, which fails only at run time; the draw event calls t(), a known script; neither
    // appears in kExpected. The step-9 moment comes first and is reported as moments[0], by its
    // position.
    const std::string project = R"("scripts": [{"name": "s", "code": "a = 1;\n\nb = (2;"},
                                               {"name": "t", "code": "var text; text = 'a'; return text - 1;"}],
        "objects": [{"name": "o", "events": [{"type": "create", "code": "if x {"},
                                             {"type": "step", "code": "no_such_function(1);"},
                                             {"type": "draw", "code": "t();"}]}],
        "rooms": [{"name": "r", "code": "y = ;", "instances": [{"object": "o", "code": "z = 1 +;"}]}],
        "timelines": [{"name": "tl", "moments": [{"step": 9, "code": "w = ];"}, {"step": 1, "code": "ok = 1;"}]}],
        "triggers": [{"name": "tr", "condition": "return (;", "constant": "ev_tr"}]})";
    // The exact output expected, in project order. The comparison is whole-text, so the spacing
    // inside each message counts.
    const char* const kExpected[] = {
        "$.scripts[0].code: line 3: Symbol ) expected.",
        "$.objects[0].events[0].code: line 1: Symbol  } expected.",
        "$.objects[0].events[1].code: line 1: Unknown function or script: no_such_function",
        "$.rooms[0].code: line 1: Unexpected symbol in expression.",
        "$.rooms[0].instances[0].code: line 1: Unexpected symbol in expression.",
        "$.timelines[0].moments[0].code: line 1: Unexpected symbol in expression.",
        "$.triggers[0].condition: line 1: Unexpected symbol in expression.",
    };
    // The source form ("precompile": false) and the precompiled form must report the same errors
    // and write no file.
    for (const char* form : {"false", "true"}) {
        qmtest::TempDir dir;
        std::string game;
        const RunResult result = qmtest::Pack(dir, R"({"name": "g", "precompile": )" + std::string(form) + ", " +
                                                       project, &game);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        const std::string prefix = "quillpack: " + dir.File("PROJECT.json") + ": ";
        std::string expected;
        for (const char* line : kExpected) expected += prefix + line + "\n";
        // Whole-output equality means any extra line, reordering or missing error fails the test.
        EXPECT_EQ(result.output, expected) << "precompile " << form;
        EXPECT_FALSE(std::filesystem::exists(game)) << "precompile " << form;
    }
}

// "check_code": false leaves code that does not compile to the runtime.
TEST(QuillpackTest, UncheckedCodeGoesIntoTheFileAsItIs) {
    const std::vector<uint8_t> file =
        qmtest::PackBytes(R"({"name": "g", "check_code": false, "scripts": [{"name": "s", "code": "x = ;"}]})");
    const std::string bytes(file.begin(), file.end());
    // The uncompiled source text must be found verbatim among the file's bytes.
    EXPECT_NE(bytes.find("x = ;"), std::string::npos);
}

// ---- Resources named where the project refers to them ---------------------------------

TEST(QuillpackTest, BackgroundsAndTriggersAreNamedOrNumbered) {
    qmtest::TempDir dir;
    qmtest::WriteBytes(dir.File("a.png"), qmtest::EncodePng(std::vector<uint32_t>(4, 0xFF102030u), 2, 2));
    // Builds one project whose two room backgrounds, tile background and trigger reference are
    // given as passed, either as names or as indices.
    const auto project = [&](const std::string& first, const std::string& second, const std::string& trigger) {
        return R"({"name": "g", "backgrounds": [{"name": "bg_a", "file": ")" + dir.File("a.png") +
               R"("}, {"name": "bg_b", "file": ")" + dir.File("a.png") + R"("}],
            "triggers": [{"name": "trg_x", "condition": "return 0;", "constant": "ev_x"},
                         {"name": "trg_y", "condition": "return 1;", "constant": "ev_y"}],
            "objects": [{"name": "o", "events": [{"type": "trigger", )" + trigger + R"(, "code": ""}]}],
            "rooms": [{"name": "r", "backgrounds": [{"background": )" + first + R"(}, {"background": )" + second +
               R"(}], "tiles": [{"background": )" + second + R"(}]}]})";
    };
    // Names and indices must give identical files: bg_a is 0, bg_b is 1, and trg_y is trigger 1.
    EXPECT_EQ(qmtest::PackBytes(project(R"("bg_a")", R"("bg_b")", R"("with": "trg_y")")),
              qmtest::PackBytes(project("0", "1", R"("number": 1)")));
}

// ---- Sounds -------------------------------------------------------------------------

// Music plays by an MP3 file's name: an ".mp3" that holds something else is
// refused, as is any other name; MP3 and MIDI names pack.
TEST(QuillpackTest, MusicIsAnMp3File) {
    qmtest::TempDir dir;
    const std::string mp3 = qmtest::SourcePath("examples/demo/sounds/music.mp3");
    // A file with a WAV-like header under an .mp3 name, and a .mid file holding only the MIDI
    // magic bytes.
    qmtest::WriteFile(dir.File("fake.mp3"), "RIFF....WAVEfmt ");
    qmtest::WriteFile(dir.File("song.mid"), "MThd");
    std::string game;
    RunResult result = qmtest::Pack(dir, R"({"name": "g", "sounds": [{"name": "a", "file": "fake.mp3", "kind": 1}]})",
                                    &game);
    EXPECT_EQ(result.exitCode, 1);
    // Kind 1 is music, so the fake .mp3 is refused; the message names its full path.
    EXPECT_NE(result.output.find("$.sounds[0].file: " + dir.File("fake.mp3") + " is not an MP3 file: kinds 1"),
              std::string::npos)
        << result.output;
    // The second project uses a real MP3 from the source tree as music, the .mid as multimedia,
    // and the fake .mp3 as a kind-0 normal sound. All of them must pack, with exit code 0.
    result = qmtest::Pack(dir, R"({"name": "g", "sounds": [{"name": "a", "file": ")" + mp3 + R"(", "kind": 1},
        {"name": "b", "file": "song.mid", "kind": 3}, {"name": "c", "file": "fake.mp3", "kind": 0}]})", &game);
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// ---- The loading image --------------------------------------------------------------------

// The loading image is drawn centred in the window at every step of the
// game's preparation; a first room that does not clear the screen shows the
// last of those frames, which the game saves.
TEST(QuillpackTest, TheLoadingImageIsDrawnCentredWhileTheGameLoads) {
    qmtest::TempDir dir;
    qmtest::EnvironmentGuard env;
    // The runtime's saves go under XDG_DATA_HOME/<game name>, which is why the screenshot is read
    // from dir/lg.
    env.Set("XDG_DATA_HOME", dir.Path().c_str());
    // 40 x 20: red on the left half, blue on the right.
    std::vector<uint32_t> pixels(40 * 20);
    // Columns 0 to 19 of each row are red and the rest blue; 0xFFFF0000 is opaque red in the
    // 0xAARRGGBB form EncodePng takes.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 40 < 20 ? 0xFFFF0000u : 0xFF0000FFu;
    qmtest::WriteBytes(dir.File("loading.png"), qmtest::EncodePng(pixels, 40, 20));
    std::string game;
    ASSERT_EQ(qmtest::Pack(dir, R"({"name": "lg", "loading_image": "loading.png",
        "objects": [{"name": "o", "events": [{"type": "draw", "code": "screen_save('shot.bmp'); game_end();"}]}],
        "rooms": [{"name": "r", "width": 200, "height": 100, "show_colour": false, "instances": [{"object": "o"}]}]})",
                           &game).exitCode, 0);
    const RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const qmtest::BmpImage shot = qmtest::ReadBmp(dir.File("lg/shot.bmp"));
    ASSERT_EQ(shot.width, 200) << run.output;
    // At (200 - 40) / 2 = 80, (100 - 20) / 2 = 40.
    for (int y : {39, 40, 59, 60}) {
        // Rows 39 and 60 lie just outside the image's rows 40 to 59, so every sampled column must
        // read black there.
        const bool inside = y >= 40 && y < 60;
        // Columns 79 and 120 lie just outside the image's columns 80 to 119. Columns 80 and 99 are
        // the first and last red ones, and 100 and 119 the first and last blue ones.
        EXPECT_EQ(shot.At(79, y) & 0xFFFFFF, 0u) << y;
        EXPECT_EQ(shot.At(80, y) & 0xFFFFFF, inside ? 0xFF0000u : 0u) << y;
        EXPECT_EQ(shot.At(99, y) & 0xFFFFFF, inside ? 0xFF0000u : 0u) << y;
        EXPECT_EQ(shot.At(100, y) & 0xFFFFFF, inside ? 0x0000FFu : 0u) << y;
        EXPECT_EQ(shot.At(119, y) & 0xFFFFFF, inside ? 0x0000FFu : 0u) << y;
        EXPECT_EQ(shot.At(120, y) & 0xFFFFFF, 0u) << y;
    }
}

// ---- Repeated textures ----------------------------------------------------------------

// Each frame of a repeated texture lies alone on a page of its own size, at
// the page's corner; the other images share theirs.
TEST(QuillpackTest, RepeatedTexturesHaveAPageOfTheirOwnSize) {
    qmtest::TempDir dir;
    // A 32 x 16 green image used twice as frames of the repeated sprite s, and a 4 x 4 red image
    // for sprite t and for the background.
    qmtest::WriteBytes(dir.File("a.png"), qmtest::EncodePng(std::vector<uint32_t>(32 * 16, 0xFF00FF00u), 32, 16));
    qmtest::WriteBytes(dir.File("b.png"), qmtest::EncodePng(std::vector<uint32_t>(4 * 4, 0xFFFF0000u), 4, 4));
    const std::vector<uint8_t> file = qmtest::PackBytes(
        R"({"name": "g", "sprites": [{"name": "s", "frames": [")" + dir.File("a.png") + R"(", ")" + dir.File("a.png") +
        R"("], "repeat_texture": true}, {"name": "t", "frames": [")" + dir.File("b.png") + R"("]}],
            "backgrounds": [{"name": "b", "file": ")" + dir.File("b.png") + R"("}]})");
    const auto [tpag, tpagSize] = FindChunk(file, "TPAG");
    const auto [txtr, txtrSize] = FindChunk(file, "TXTR");
    // Four TPAG entries: the two repeated frames, t's frame and the background.
    ASSERT_EQ(qmtest::GetU32(file, tpag), 4u);
    // Three pages: one for each repeated frame, plus one page that the 4 x 4 images share.
    ASSERT_EQ(qmtest::GetU32(file, txtr), 3u) << "one shared page and one per repeated frame";
    std::vector<int> pages;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t entry = qmtest::GetU32(file, tpag + 4 + 4 * i);
        // Word 10 of an entry is its texture page index; words 0 and 1 are its position on that
        // page.
        pages.push_back(Field(file, entry, 10));
        if (i < 2) {  // the repeated frames: at the corner of their page
            EXPECT_EQ(Field(file, entry, 0), 0) << i;
            EXPECT_EQ(Field(file, entry, 1), 0) << i;
        }
    }
    EXPECT_EQ(pages[2], pages[3]) << "the other images share a page";
    // The two repeated frames come from the same file but still get separate pages.
    EXPECT_NE(pages[0], pages[1]);
    for (int frame : {0, 1}) {
        EXPECT_NE(pages[frame], pages[2]);
        // The page's PNG: its width and height words in the header chunk.
        const uint32_t record = qmtest::GetU32(file, txtr + 4 + 4 * uint32_t(pages[frame]));
        const uint32_t png = qmtest::GetU32(file, record + 4);
        const auto bigEndian = [&](uint32_t at) {
            return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
        };
        // Offsets 16 and 20 of a PNG hold the IHDR width and height in big-endian order, after the
        // 8-byte signature and the chunk's length and type. 32 x 16 means the page is exactly the
        // frame's size.
        EXPECT_EQ(bigEndian(png + 16), 32u) << frame;
        EXPECT_EQ(bigEndian(png + 20), 16u) << frame;
    }
}

TEST(QuillpackTest, ARepeatedTexturesSidesArePowersOfTwo) {
    qmtest::TempDir dir;
    // 12 is not a power of two, so the repeated background must be refused with its size in the
    // message.
    qmtest::WriteBytes(dir.File("a.png"), qmtest::EncodePng(std::vector<uint32_t>(12 * 16, 0xFF00FF00u), 12, 16));
    std::string game;
    const RunResult result = qmtest::Pack(
        dir, R"({"name": "g", "backgrounds": [{"name": "b", "file": "a.png", "repeat_texture": true}]})", &game);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("$.backgrounds[0].file: a repeated texture's sides are powers of two, this image is "
                                 "12 x 16"),
              std::string::npos)
        << result.output;
}

// A floor drawn with its texture repeated 8 times across and 4 times down
// shows the image 32 times, texel for pixel, and nothing of the images that
// would share a page with it.
TEST(QuillpackTest, ARepeatedTextureRepeatsItsImageOverAFloor) {
    qmtest::TempDir dir;
    qmtest::EnvironmentGuard env;
    env.Set("XDG_DATA_HOME", dir.Path().c_str());
    // 16 x 16 in four quarters: red, green / blue, yellow.
    const uint32_t kQuarters[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    std::vector<uint32_t> pixels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) pixels[size_t(y) * 16 + size_t(x)] = kQuarters[(x >= 8) + 2 * (y >= 8)];
    qmtest::WriteBytes(dir.File("quarters.png"), qmtest::EncodePng(pixels, 16, 16));
    qmtest::WriteBytes(dir.File("white.png"), qmtest::EncodePng(std::vector<uint32_t>(16 * 16, 0xFFFFFFFFu), 16, 16));
    std::string game;
    ASSERT_EQ(qmtest::Pack(dir, R"({"name": "fg",
        "backgrounds": [{"name": "bg_white", "file": "white.png"},
                        {"name": "bg_quarters", "file": "quarters.png", "repeat_texture": true}],
        "objects": [{"name": "o", "events": [{"type": "draw", "code": ")" +
                                   qmtest::JsonEscape("texture_set_interpolation(false); draw_set_color(c_white);"
                                                      "d3d_draw_floor(0, 0, 0, 128, 64, 0, "
                                                      "background_get_texture(bg_quarters), 8, 4);"
                                                      "screen_save('shot.bmp'); game_end();") + R"("}]}],
        "rooms": [{"name": "r", "width": 128, "height": 64, "instances": [{"object": "o"}]}]})",
                           &game).exitCode, 0);
    const RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const qmtest::BmpImage shot = qmtest::ReadBmp(dir.File("fg/shot.bmp"));
    ASSERT_EQ(shot.width, 128) << run.output;
    ASSERT_EQ(shot.height, 64);
    // The centre of every quarter of every repetition; a shape's colour is
    // the drawing colour with its lowest bit cleared, so blue may read 254.
    for (int y = 4; y < 64; y += 8)
        for (int x = 4; x < 128; x += 8) {
            // Sample points step by 8 from 4, the centre of each 8 x 8 quarter. The expected
            // colour repeats every 16 pixels: (20, 12) maps to texel (4, 12), which is blue.
            const uint32_t expected = pixels[size_t(y % 16) * 16 + size_t(x % 16)] & 0xFFFFFF;
            const uint32_t got = shot.At(x, y) & 0xFFFFFF;
            // The blue byte may read up to 1 below the expected value.
            EXPECT_LE(int(expected & 0xFF) - int(got & 0xFF), 1) << x << ", " << y;
            // Red and green must match exactly.
            EXPECT_EQ(got & 0xFFFF00, expected & 0xFFFF00) << x << ", " << y;
        }
}

}  // namespace
