// The resource built-ins in games made by quillpack and run by the runtime:
// sprites and backgrounds from PNG files the test makes, saved back as PNG;
// objects, parents, scripts, timelines, paths and rooms edited at run time;
// resources deleted while instances use them; a font rendered from the
// installed fonts; a sprite fetched from a loopback HTTP server.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "support/http_server.h"
#include "support/png_files.h"
#include "support/test_support.h"

namespace {

// Opaque 0xAARRGGBB colours, the form ReadPng returns pixels in, so decoded pixels compare with
// them directly.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// A game "g" whose only instance runs `create` (and the other events given
// as JSON event objects), printing through p(); extra top-level JSON members
// may follow.
std::string Project(const std::string& create, const std::string& moreEvents = "", const std::string& more = "") {
    // The create code is JSON-escaped into the first event; moreEvents must begin with a comma
    // because it continues the events array, and more continues the top-level object after rooms.
    return R"({"name": "g",
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"},
                  {"name": "scr_count", "code": "return argument_count;"},
                  {"name": "scr_join", "code": "return string(argument0) + argument1;"}],
      "objects": [{"name": "obj_main", "events": [{"type": "create", "code": ")" +
           qmtest::JsonEscape(create) + "\"}" + moreEvents + R"(]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_main"}]}])" + more + "}";
}

// Runs the project in `dir` (images beside the game, the save folder under
// dir/save); fails the test when packing fails.
qmtest::RunResult RunIn(const qmtest::TempDir& dir, const std::string& json) {
    // The guard lives until the function returns, so the runtime started by Run inherits the save
    // folder setting, and the variable is restored afterwards.
    qmtest::EnvironmentGuard env;
    env.Set("XDG_DATA_HOME", dir.File("save").c_str());
    std::string game;
    qmtest::RunResult pack = qmtest::Pack(dir, json, &game);
    // A failed pack only records a failure here; the run is still attempted with whatever path
    // Pack left in game.
    EXPECT_EQ(pack.exitCode, 0) << pack.output;
    return qmtest::Run({qmtest::RuntimePath(), "-game", game});
}

// A PNG file of the save folder decoded into 0xAARRGGBB pixels.
std::vector<uint32_t> ReadPng(const std::string& path, int* w, int* h) {
    std::vector<uint8_t> bytes = qmtest::ReadBytes(path);
    *w = *h = 0;
    // PNG_LoadToBitmap hands back pixels that PNG_Free releases, so freeing before decoding and
    // after copying them into the vector keeps one decode's buffer from lasting into the next.
    PNG_Free();
    // An empty or missing file skips decoding, leaving width and height at 0 and the result empty.
    const uint32_t* pixels = bytes.empty() ? nullptr : PNG_LoadToBitmap(bytes.data(), int(bytes.size()), w, h, 0);
    std::vector<uint32_t> out = pixels != nullptr ? std::vector<uint32_t>(pixels, pixels + size_t(*w) * *h)
                                                  : std::vector<uint32_t>();
    PNG_Free();
    return out;
}

bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

TEST(ResourceGameTest, SpritesAndBackgroundsFromFilesAreQueriedEditedAndSaved) {
    qmtest::TempDir dir;
    // A strip of three 16 x 8 frames: red, green, blue.
    std::vector<uint32_t> strip(48 * 8);
    // Columns 0-15 are red, 16-31 green and 32-47 blue, so cutting the strip into three frames
    // gives one colour per frame.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 48; ++x) strip[size_t(y) * 48 + x] = x < 16 ? kRed : x < 32 ? kGreen : kBlue;
    qmtest::WriteBytes(dir.File("strip.png"), qmtest::EncodePng(strip, 48, 8));
    qmtest::WriteBytes(dir.File("bg.png"), qmtest::EncodePng(std::vector<uint32_t>(20 * 10, kGreen), 20, 10));
    const std::string code = R"(
        p(sprite_get_width(9999)); p(sprite_exists(9999)); p(sprite_get_name(9999));
        p(sprite_add_sprite('x'));
        s = sprite_add('strip.png', 3, false, false, 0, 0);
        p(sprite_get_number(s)); p(sprite_get_width(s)); p(sprite_get_height(s)); p(sprite_get_name(s));
        p(sprite_add('missing.png', 1, false, false, 0, 0));
        x = 100; y = 100; sprite_index = s; p(bbox_left);
        sprite_set_offset(s, 4, 5); p(sprite_get_xoffset(s)); p(sprite_get_yoffset(s)); p(bbox_left);
        sprite_set_bbox_mode(s, 2); sprite_set_bbox(s, 1, 2, 3, 4);
        p(sprite_get_bbox_left(s)); p(sprite_get_bbox_bottom(s));
        p(sprite_get_precise(s)); sprite_collision_mask(s, 0, 0, 0, 0, 0, 0, 0, 0); p(sprite_get_precise(s));
        sprite_save_strip(s, 'strip_out.png'); sprite_save(s, 2, 'frame2.png');
        d = sprite_duplicate(s); sprite_merge(d, s); p(sprite_get_number(d));
        sprite_merge(d, d); p(sprite_get_number(d));
        p(sprite_delete(d)); p(sprite_exists(d)); sprite_delete(d);
        p(sprite_replace(s, 'bg.png', 1, false, false, 0, 0)); p(sprite_get_width(s));
        b = background_add('bg.png', false, false); p(background_get_width(b)); p(background_get_height(b));
        p(background_get_preload(b)); p(background_get_preload(background_create_gradient(4, 4, 0, 255, 0)));
        c = background_create_color(7, 3, 255); p(background_get_width(c)); background_save(c, 'colour.png');
        p(background_exists(background_duplicate(c)));
        p(background_add_background(0));
        p(sprite_exists(sprite_create_from_screen(0, 0, 8, 8, false, false, 0, 0)));
        e = background_create_from_screen(5000, 5000, 10, 10, false, false); p(background_exists(e));
        p(background_get_width(e));
        surf = surface_create(8, 4); surface_set_target(surf); draw_clear(255); surface_reset_target();
        t = sprite_create_from_surface(surf, 0, 0, 8, 4, false, false, 0, 0); sprite_save(t, 0, 'surf.png');
        sprite_add_from_surface(t, surf, 0, 0, 8, 4, false, false); p(sprite_get_number(t));
        p(background_get_width(background_create_from_surface(surf, 0, 0, 8, 4, false, false)));
        p(sprite_get_number(sprite_create_from_surface(99, 0, 0, 8, 4, false, false, 0, 0)));
        game_end();)";
    qmtest::RunResult run = RunIn(dir, Project(code));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The origin moved under the instance: its box follows at once.  The
    // creators whose preload flag has no argument preload, as
    // background_create_color does.
    const std::vector<std::string> expected = {"-1", "0",  "<undefined>", "-1", "3",  "16", "8", "__newsprite0",
                                               "-1", "100", "4", "5", "96", "1",  "4",  "0", "1", "6", "12",  "1", "0",
                                               "1",  "20", "20",          "10", "1", "1", "7",  "1",  "-1", "1",
                                               "1", "0", "2", "8", "0"};
    // Traced: sprite 9999 gives -1, 0 and <undefined>; the strip gives 3 frames of 16 by 8;
    // bbox_left goes from x = 100 to 96 once the x offset is 4; a duplicate merged with s has 6
    // frames, and merged with itself it doubles to 12; the background made from the screen at
    // (5000, 5000) exists with width 0; and the sprite made from surface 99 has 0 frames.
    EXPECT_EQ(qmtest::GameLines(run.output), expected) << run.output;
    EXPECT_TRUE(Has(run.output, "unsupported function")) << run.output;
    // The second sprite_delete(d), on a sprite already gone, prints this warning.
    EXPECT_TRUE(Has(run.output, "Trying to delete non-existing sprite.")) << run.output;

    int w = 0, h = 0;
    // Saved files land in the save folder under the game's name, dir/save/g.
    std::vector<uint32_t> saved = ReadPng(dir.File("save/g/strip_out.png"), &w, &h);
    ASSERT_EQ(w, 48);
    ASSERT_EQ(h, 8);
    // Row 7 is the last row; x takes the first and last column of each frame.
    for (int x : {0, 15, 16, 31, 32, 47})
        EXPECT_EQ(saved[size_t(7) * 48 + x], x < 16 ? kRed : x < 32 ? kGreen : kBlue) << x;
    saved = ReadPng(dir.File("save/g/frame2.png"), &w, &h);
    ASSERT_EQ(saved.size(), 16u * 8u);
    // frame2.png holds frame index 2, the blue third of the strip.
    EXPECT_EQ(saved[0], kBlue);
    saved = ReadPng(dir.File("save/g/surf.png"), &w, &h);
    ASSERT_EQ(saved.size(), 8u * 4u);
    // Pixel 31 is the last of the 8 by 4 surface, which draw_clear(255) filled.
    EXPECT_EQ(saved[31], kRed);
    saved = ReadPng(dir.File("save/g/colour.png"), &w, &h);
    ASSERT_EQ(saved.size(), 7u * 3u);
    EXPECT_EQ(saved[0], kRed);  // the script colour 255 is red
}

TEST(ResourceGameTest, ObjectsScriptsTimelinesPathsAndRoomsAtRunTime) {
    qmtest::TempDir dir;
    const std::string code = R"(
        a = object_add(); b = object_add();
        object_set_parent(a, a); p(object_get_parent(a));
        object_set_parent(b, a); object_set_parent(a, b); p(object_get_parent(a)); p(object_get_parent(b));
        p(object_is_ancestor(b, a)); p(object_is_ancestor(b, -1)); p(object_is_ancestor(a, b));
        object_set_parent(b, -5); p(object_get_parent(b)); p(object_is_ancestor(9999, 0));
        object_set_parent(b, 9999);
        object_set_depth(b, 7.6); object_set_visible(b, 0.5); p(object_get_depth(b)); p(object_get_visible(b));
        p(object_delete(b)); p(object_exists(b)); p(object_get_depth(b));
        p(timeline_add()); p(timeline_exists(tl_a)); p(timeline_get_name(tl_a));
        p(script_execute(scr_count, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        p(script_execute(scr_join, 4, 'x')); p(script_get_name(scr_join)); p(script_exists(99));
        script_execute(99);
        q = path_add(); path_add_point(q, 0, 0, 100); path_add_point(q, 30, 40, 50);
        path_set_closed(q, false); p(path_get_length(q)); p(path_get_point_y(q, 1)); p(path_get_point_x(q, 5));
        p(path_get_x(q, 0.5)); path_shift(q, 10, 0); p(path_get_point_x(q, 0));
        p(path_delete(path_duplicate(q))); p(path_exists(q));
        r = room_add(); room_instance_add(r, 5, 6, obj_guest); room_set_caption(r, 'new');
        room_set_view(r, 8, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, -1);
        p(room_tile_add(r, 999, 0, 0, 1, 1, 0, 0, 0));
        p(room_exists(r)); p(room_get_name(r)); global.r = r;)";
    // The step clears itself: it runs once; the alarm then goes to the new room.
    const std::string events = R"(,
        {"type": "step", "code": "p('step'); object_event_clear(obj_main, 3, 0); alarm[0] = 3;"},
        {"type": "alarm", "number": 0, "code": "room_goto(global.r);"})";
    std::string json = Project(code, events);
    // A guest object for the new room, that ends the game from there.
    json.insert(json.find(R"(],
      "rooms")"), R"(, {"name": "obj_guest", "events": [{"type": "create",
        "code": "p('guest ' + string(x) + ' ' + string(y) + ' ' + room_get_name(room)); game_end();"}]})");
    // size() - 1 is the position of Project's closing brace, so timelines becomes one more
    // top-level member.
    json.insert(json.size() - 1, R"(, "timelines": [{"name": "tl_a", "moments": [{"step": 0, "code": ""}]}])");
    qmtest::RunResult run = RunIn(dir, json);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> expected = {
        "-1", "-1", "2", "1", "1", "0", "-1", "-1", "8", "1", "1", "0", "-1", "-1", "1", "tl_a", "15", "4x",
        "scr_join", "0", "50", "40", "0", "15", "10", "1", "1", "-1", "1", "__newroom1", "step",
        "guest 5 6 __newroom1"};
    // Traced: a can be neither its own parent nor close a cycle, so its parent stays -1 while b's
    // is 2, the id of a; depth 7.6 rounds to 8 and visible 0.5 reads 1; the path from (0, 0) to
    // (30, 40) is 50 long, its middle x is 15, and shifting by 10 moves point 0 to 10; point 5
    // does not exist and reads 0; a tile on background 999 answers -1.
    EXPECT_EQ(qmtest::GameLines(run.output), expected) << run.output;
    // These messages come from the refused parent changes, the call to script 99 and the tile on
    // background 999.
    EXPECT_TRUE(Has(run.output, "Creating a cycle in the parent relation.")) << run.output;
    EXPECT_TRUE(Has(run.output, "Setting a non-existing parent.")) << run.output;
    EXPECT_TRUE(Has(run.output, "Trying to execute non-existing script.")) << run.output;
    EXPECT_TRUE(Has(run.output, "Background does not exist.")) << run.output;
}

// Resources deleted or edited while instances use them, from inside the
// events that use them: drawing, timelines, parents, the instance's own
// object.  Run under the sanitizers, a dangling pointer fails here.
TEST(ResourceGameTest, DeletingResourcesInUseLeavesNothingDangling) {
    qmtest::TempDir dir;
    qmtest::WriteBytes(dir.File("dot.png"), qmtest::EncodePng(std::vector<uint32_t>(4 * 4, kRed), 4, 4));
    const std::string create = R"(
        c = 0; global.kill = 0;
        global.s = sprite_add('dot.png', 1, false, false, 0, 0);
        repeat (3) with (instance_create(0, 0, obj_child)) sprite_index = global.s;
        global.victim = instance_create(0, 0, obj_victim);
        instance_create(0, 0, obj_victim);  // lives on to the end of the game, its object gone
        timeline_index = tl_self; timeline_running = true;
        global.q = path_add(); path_add_point(global.q, 0, 0, 100); path_add_point(global.q, 300, 0, 100);
        path_start(global.q, 1, 0, false);)";
    // The counter c sets the order: sprite and path go at step 3, the parent link is cut at 4, the
    // children are destroyed at 5 and the link restored at 6, the victim object goes at 7, and the
    // first victim instance at 9.
    const std::string step = R"(
        c += 1;
        if (c == 3) { sprite_delete(global.s); path_delete(global.q); p(sprite_exists(global.s)); }
        if (c == 4) {
            p(instance_number(obj_parent)); object_set_parent(obj_child, -1); p(instance_number(obj_parent));
        }
        if (c == 5) with (obj_child) instance_destroy();
        if (c == 6) { object_set_parent(obj_child, obj_parent); p(instance_number(obj_parent)); }
        if (c == 7) global.kill = 1;
        if (c == 9) { p(instance_exists(global.victim)); with (global.victim) instance_destroy(); }
        if (c == 10) { p(instance_exists(global.victim)); game_end(); })";
    std::string json = Project(create, R"(, {"type": "step", "code": ")" + qmtest::JsonEscape(step) + "\"}");
    // The search text must match Project's raw string exactly, newline and indent included; if
    // find gave npos, insert would throw std::out_of_range. obj_victim's step runs for both
    // victims, and setting kill to 2 first means only the first to run deletes the object and
    // prints.
    json.insert(json.find(R"(],
      "rooms")"), R"(, {"name": "obj_parent"}, {"name": "obj_child", "parent": "obj_parent"},
        {"name": "obj_victim", "events": [{"type": "step", "code":
          "if (global.kill == 1) {global.kill = 2; object_delete(object_index); p(object_exists(object_index));}"}]})");
    // Moment 0 clears itself, and moment 1 deletes the timeline the instance is running.
    json.insert(json.size() - 1, R"(, "timelines": [{"name": "tl_self", "moments": [
        {"step": 0, "code": "p('moment 0'); timeline_moment_clear(tl_self, 0);"},
        {"step": 1, "code": "p('moment 1'); timeline_delete(tl_self);"}]}])");
    qmtest::RunResult run = RunIn(dir, json);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Traced: the moments print first; then sprite_exists gives 0 at step 3; 3 children count
    // under obj_parent, 0 once unparented, and 0 after they are destroyed and the parent set back;
    // object_exists gives 0 from the victim; the first victim reads 1 before its destroy and 0
    // after.
    const std::vector<std::string> expected = {"moment 0", "moment 1", "0", "3", "0", "0", "0", "1", "0"};
    EXPECT_EQ(qmtest::GameLines(run.output), expected) << run.output;
}

// font_add renders an installed font: text measures and draws (read back
// through sprite_create_from_screen and sprite_save).
TEST(ResourceGameTest, FontAddRendersAnInstalledFont) {
    qmtest::TempDir dir;
    // The third font_add argument is the bold flag, as font_get_bold shows, and 127 comes back as
    // the last character; the bold font is deleted while it is the drawing font, and string_width
    // must still answer above 0.
    const std::string create = R"(
        f = font_add('DejaVu Sans', 16, false, false, 32, 127);
        p(font_exists(f)); p(font_get_fontname(f)); p(font_get_size(f)); p(font_get_last(f));
        draw_set_font(f); p(string_width('Hello') > 20); p(string_height('Hello') >= 16);
        b = font_add('DejaVu Sans', 16, true, false, 32, 127); draw_set_font(b); p(font_get_bold(b));
        p(string_width('Hello') >= 20); font_delete(b); p(string_width('Hello') > 0);
        draw_set_font(f);)";
    // The frame so far becomes a sprite, saved as PNG.
    const std::string draw = "draw_text(10, 10, 'Hello'); "
                             "sprite_save(sprite_create_from_screen(0, 0, 100, 40, false, false, 0, 0), 0, 'text.png');"
                             "game_end();";
    // The draw event writes Hello into the frame, then saves the screen's top-left 100 by 40 as a
    // sprite.
    qmtest::RunResult run = RunIn(dir, Project(create, R"(, {"type": "draw", "code": ")" + qmtest::JsonEscape(draw) + "\"}"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> expected = {"1", "DejaVu Sans", "16", "127", "1", "1", "1", "1", "1"};
    EXPECT_EQ(qmtest::GameLines(run.output), expected) << run.output;
    int w = 0, h = 0;
    std::vector<uint32_t> shot = ReadPng(dir.File("save/g/text.png"), &w, &h);
    // The decoded size must agree with the pixel count before shot[0] is read.
    ASSERT_EQ(size_t(w) * h, shot.size());
    ASSERT_GT(shot.size(), 0u);
    int lit = 0;
    // A pixel counts as lit when its colour differs from the first pixel, taken as the background;
    // alpha is ignored.
    for (uint32_t pixel : shot) lit += (pixel & 0xFFFFFFu) != (shot[0] & 0xFFFFFFu);
    EXPECT_GT(lit, 40) << "the text left no mark";
}

// A sprite from a URL: it stays empty until the answer comes, then the
// image-loaded event (Other 60) sees it with its size.
TEST(ResourceGameTest, SpritesFromAUrlArriveAsTheImageLoadedEvent) {
    qmtest::TempDir dir;
    qmtest::HttpTestServer server;
    qmtest::EnvironmentGuard env;
    // Names the loopback address in both spellings of no_proxy, so an HTTP proxy set in the
    // environment is not used for the local server.
    env.Set("no_proxy", "127.0.0.1");
    env.Set("NO_PROXY", "127.0.0.1");
    std::vector<uint8_t> png = qmtest::EncodePng(std::vector<uint32_t>(12 * 5, kBlue), 12, 5);
    server.Put("/s.png", std::string(png.begin(), png.end()));
    // One request asks for a file the server holds and one for a path it was never given.
    const std::string create = "global.s = sprite_add('" + server.Url() +
                               "/s.png', 1, false, false, 0, 0); p(sprite_get_width(global.s)); "
                               "global.bad = sprite_add('" + server.Url() + "/nothing.png', 1, false, false, 0, 0);";
    const std::string loaded = R"(
        if (ds_map_find_value(async_load, 'id') == global.s) {
            p('loaded ' + string(ds_map_find_value(async_load, 'status')) + ' ' + string(sprite_get_width(global.s)));
        } else {
            p('bad ' + string(ds_map_find_value(async_load, 'status')) + ' ' + string(sprite_get_number(global.bad)));
        }
        global.answers += 1; if (global.answers == 2) game_end();)";
    // answers counts the image-loaded events; the game ends on the second.
    std::string json = Project("global.answers = 0; " + create,
                               R"(, {"type": "other", "number": 60, "code": ")" + qmtest::JsonEscape(loaded) + "\"}");
    qmtest::RunResult run = RunIn(dir, json);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> lines = qmtest::GameLines(run.output);
    // Three lines: the width printed in create and one line per answer.
    ASSERT_EQ(lines.size(), 3u) << run.output;
    EXPECT_EQ(lines[0], "1");  // an empty sprite until the answer
    // The two answers may arrive in either order, so they are sorted; bad comes before loaded.
    std::sort(lines.begin() + 1, lines.end());
    // The missing file answers status -1 and leaves its sprite with 0 frames; the found one
    // answers 0 and a width of 12.
    EXPECT_EQ(lines[1], "bad -1 0");
    EXPECT_EQ(lines[2], "loaded 0 12");
}

// A mono 16-bit PCM WAV file of `samples` silent samples.
std::vector<uint8_t> SilentWav(uint32_t samples) {
    // A 44-byte header, then the samples: the RIFF size is 36 plus the data size; fmt gives PCM
    // format 1, one channel, 22050 Hz, 44100 bytes per second (22050 × 2), 2-byte blocks and 16
    // bits; data takes 2 bytes per sample.
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v, int bytes) {
        // Writes the low bytes first, as RIFF is little-endian.
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto text = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
    };
    text("RIFF"), word(36 + 2 * samples, 4), text("WAVE");
    text("fmt "), word(16, 4), word(1, 2), word(1, 2), word(22050, 4), word(44100, 4), word(2, 2), word(16, 2);
    text("data"), word(2 * samples, 4);
    // Zero-filled samples make the sound silent.
    out.resize(out.size() + 2 * samples, 0);
    return out;
}

// Sounds are added, replaced and deleted under the older sound system only;
// under the newer one those built-ins do nothing and answer 0.
TEST(ResourceGameTest, SoundsAreAddedAndDeletedUnderTheOlderSystemOnly) {
    const std::string code = R"(
        s = sound_add('tone.wav', 0, true); p(s >= 0); p(sound_exists(s)); p(sound_get_kind(s));
        p(sound_get_preload(s)); p(sound_replace(s, 'tone.wav', 0, false)); p(sound_get_preload(s));
        p(sound_delete(s)); p(sound_exists(s)); p(sound_get_kind(s)); game_end();)";
    // Under the older system the sound exists with kind 0, is preloaded, loses preload when
    // replaced with false, and reads kind -1 once deleted; under the newer one sound_add still
    // gives a value of at least 0, but nothing exists, and replace and delete answer 0.
    struct Case {
        bool newAudio;
        std::vector<std::string> lines;
    } const cases[] = {{false, {"1", "1", "0", "1", "1", "0", "1", "0", "-1"}},
                       {true, {"1", "0", "-1", "-1", "0", "-1", "0", "0", "-1"}}};
    for (const Case& c : cases) {
        qmtest::TempDir dir;
        // 2205 samples, a tenth of a second at 22050 Hz.
        qmtest::WriteBytes(dir.File("tone.wav"), SilentWav(2205));
        std::string json = Project(code);
        // Inserted after the opening brace, the options become the first top-level member.
        json.insert(1, std::string(R"("options": {"new_audio": )") + (c.newAudio ? "true" : "false") + "}, ");
        qmtest::RunResult run = RunIn(dir, json);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // c.newAudio is printed so that a failure names its case.
        EXPECT_EQ(qmtest::GameLines(run.output), c.lines) << c.newAudio << run.output;
    }
}

// A sound file the game wrote or fetched into its save folder is found
// there, as images are; the program folder has none.
TEST(ResourceGameTest, SoundFilesAreFoundInTheSaveFolder) {
    qmtest::TempDir dir;
    // Only the save folder gets the file; the program folder beside the game has none, so finding
    // it proves the save folder is searched.
    std::filesystem::create_directories(dir.File("save/g"));
    qmtest::WriteBytes(dir.File("save/g/fetched.wav"), SilentWav(2205));
    qmtest::RunResult run = RunIn(dir, Project("s = sound_add('fetched.wav', 0, false); p(sound_exists(s)); "
                                               "p(sound_replace(s, 'fetched.wav', 0, true)); p(sound_add('none.wav', 0, false)); game_end();"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Found, replaced, and -1 for none.wav, which is in neither folder.
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"1", "1", "-1"})) << run.output;
}

// NaN, infinities and the ends of the int range as sizes, counts, indices
// and coordinates, and a sprite merged into itself: each is refused or
// converted, so the game runs on (the sanitizer build fails on any
// undefined conversion or overflow).
TEST(ResourceGameTest, HostileArgumentsLeaveTheGameRunning) {
    qmtest::TempDir dir;
    // i is power(10, 400), which overflows to infinity, and n = i - i is NaN; m and M are the two
    // ends of the int32 range.
    const std::string code = R"(
        i = power(10, 400); n = i - i; m = -2147483648; M = 2147483647;
        b = background_create_color(100000, 100000, 0); p(background_get_width(b));
        b = background_create_gradient(i, n, 0, 0, m); b = background_create_color(-5, m, n);
        s = sprite_create_from_screen(n, i, i, n, i, n, i, n); s = sprite_create_from_screen(0, 0, M, M, 0, 0, 0, 0);
        sprite_set_bbox(s, n, i, m, n); sprite_set_offset(s, i, n); sprite_set_bbox_mode(s, n);
        sprite_collision_mask(s, 0, 0, 0, 0, 0, 0, 0, 0);
        surf = surface_create(4, 4); t = sprite_create_from_surface(surf, m, m, M, M, 0, 0, 0, 0);
        sprite_add_from_surface(t, surf, n, i, i, n, 0, 0);
        background_create_from_surface(surf, -3, -3, 100, 100, 1, 1);
        f = font_add('DejaVu Sans', i, n, n, m, M); f = font_add('', 1000, 1, 1, 0, 255);
        f = font_add('DejaVu Sans', -3, 0, 0, 300, 10); p(font_exists(f));
        q = path_add(); path_add_point(q, n, i, n); v = path_get_x(q, n); path_insert_point(q, m, 0, 0, 0);
        path_delete_point(q, m); path_rescale(q, i, n); path_set_precision(q, m); path_set_kind(q, M);
        r = room_add(); room_set_view(r, m, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
        room_set_view(r, 0, n, i, n, i, n, i, n, i, n, i, n, i, n, i);
        room_set_background(r, 7, 1, 1, m, n, i, 1, 1, n, i, n);
        room_instance_add(r, n, i, m); room_tile_add_ext(r, b, n, i, n, i, n, i, n, i, n, i);
        object_set_parent(object_add(), M); object_is_ancestor(obj_main, n); object_event_clear(obj_main, m, m);
        object_event_clear(obj_main, 3, M); timeline_moment_clear(m, m); sprite_save(s, m, '');
        sprite_save_strip(t, 'x.png'); sprite_merge(s, s); sprite_assign(s, s); sprite_assign(m, s);
        background_assign(m, b); p('done'); game_end();)";
    qmtest::RunResult run = RunIn(dir, Project(code));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // A 100000-square background answers width 0, the font with size -3 and a first character
    // after its last still exists, and done shows the code ran to its end.
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"0", "1", "done"})) << run.output;
    // One of the font_add calls asks for a glyph sheet beyond the 16384-pixel limit and is refused
    // with this message.
    EXPECT_TRUE(Has(run.output, "font_add: the glyphs need a sheet taller than 16384 pixels")) << run.output;
}

}  // namespace
