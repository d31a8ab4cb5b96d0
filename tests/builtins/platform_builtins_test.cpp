// The platform-service built-ins: digests and base64, virtual keys, the
// argument checks of the placeholders, the GUI size, the pause event, and
// the kernel version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/general_families.h"
#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "graphics/graphics.h"
#include "platform/os_info.h"
#include "platform/posix_files.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "services/platform_services.h"
#include "support/test_support.h"
#include "world/input_recording.h"
#include "world/virtual_buttons.h"

namespace {

// Lets one brace list mix numbers and strings; the int constructor makes an integer literal, 0
// included, an exact match instead of ambiguous between double and const char*.
struct Arg {
    Arg(double r) : real(r) {}
    Arg(int r) : real(r) {}
    Arg(const char* s) : isString(true), text(s) {}
    bool isString = false;
    std::string text;
    double real = 0;
};

struct Answer {
    bool isString = false;
    std::string text;
    double real = 0;
    std::string error;  // the error the call reported, "" for none
};

// Calls the handler with any number of arguments, as script_execute may.
Answer Call(const char* name, std::vector<Arg> list = {}) {
    int32_t id = 0;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    FunctionEntry* entry = Function_Entry(id);
    // A name not in the table has already failed the EXPECT above; the default Answer is returned
    // instead of calling through a null entry.
    if (entry == nullptr) return {};
    std::vector<ScriptValue> args;
    for (const Arg& a : list) {
        ScriptValue v = ScriptValue_Zero();
        if (a.isString) ScriptValue_SetString(&v, a.text.c_str());
        else v.real = a.real;
        args.push_back(v);
    }
    // Clearing the report first makes error describe this call alone.
    Error_Report_Reset();
    ScriptValue out = ScriptValue_Zero();
    // The two pointer arguments are null, and the handler sees the list's own size, so a count no
    // compiled call could make reaches it directly.
    entry->handler(&out, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    // The text is copied into a std::string here, before out is freed below.
    Answer answer{out.kind == VALUE_STRING, out.kind == VALUE_STRING ? ScriptValue_Text(&out) : "", out.real,
                  Error_Occurred() ? Error_Last() : ""};
    ScriptValue_Free(&out);
    // Each argument string set by ScriptValue_SetString is released once the handler is done with
    // it.
    for (ScriptValue& v : args) ScriptValue_Free(&v);
    return answer;
}

std::string Text(const char* name, std::vector<Arg> list) { return Call(name, std::move(list)).text; }
double Real(const char* name, std::vector<Arg> list = {}) { return Call(name, std::move(list)).real; }
// The error's own text, at the end of the framed report.
bool Reported(const Answer& a, const std::string& error) {
    // Matches the message anywhere, because the stored error holds it inside a framed report.
    return a.error.size() >= error.size() && a.error.find(error) != std::string::npos;
}

class PlatformBuiltins : public ::testing::Test {
protected:
    // The static flag keeps InitKiboFunctions to one run per process even if the suite is set up
    // again, as under repeated runs.
    static void SetUpTestSuite() {
        static bool entered = false;
        if (!entered) InitKiboFunctions();
        entered = true;
    }
    void SetUp() override {
        // Errors are recorded silently, since most tests here provoke them on purpose and read
        // them back through Error_Last.
        Error_SetOptions(false, false);
        Error_SetSilent(true);
        IO_CreateVirtualButtons();
    }
    void TearDown() override {
        Error_SetSilent(false);
        Error_Report_Reset();
    }
};

TEST_F(PlatformBuiltins, DigestsAndBase64) {
    struct Case {
        const char* name;
        const char* text;
        const char* result;
    };
    // Base64 turns each 3 bytes into 4 characters: the 6 bytes of hello! give 8 with no padding,
    // and 2 bytes give 3 characters and one '='.
    const Case cases[] = {
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // UTF-16 "abc" hashed as a, 0, b, 0, c, 0.
        {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        {"base64_encode", "\xC3\xA9", "w6k="},
        {"base64_encode", "hello!", "aGVsbG8h"},
        {"base64_decode", "aGVsbG8h", "hello!"},
        {"base64_decode", "w6k=", "\xC3\xA9"},
    };
    // Each digest built-in must answer a string, even for the empty input, which hashes zero
    // bytes.
    for (const Case& c : cases) {
        Answer a = Call(c.name, {c.text});
        EXPECT_TRUE(a.isString) << c.name;
        EXPECT_EQ(a.text, c.result) << c.name << "(" << c.text << ")";
    }
    // A real argument or a wrong count: the empty string, no error.
    for (const char* name : {"md5_string_utf8", "sha1_string_unicode", "base64_encode", "md5_file"}) {
        // md5_file joins the list: a real path argument gets the same empty string as the string
        // digests, with no error.
        Answer a = Call(name, {3});
        EXPECT_TRUE(a.isString && a.text.empty() && a.error.empty()) << name;
        // Two arguments also give an empty string; the error is not checked for this form.
        a = Call(name, {"a", "b"});
        EXPECT_TRUE(a.isString && a.text.empty()) << name;
    }
    std::string unicodeMd5 = Text("md5_string_unicode", {"\xE2\x82\xAC"});  // the euro sign, one 16-bit unit
    // 32 hex characters, a full 128-bit digest.
    EXPECT_EQ(unicodeMd5.size(), 32u);
    // The sign is three bytes in UTF-8 but one 16-bit unit in UTF-16, so the byte sequences hashed
    // differ.
    EXPECT_NE(unicodeMd5, Text("md5_string_utf8", {"\xE2\x82\xAC"}));
}

TEST_F(PlatformBuiltins, FileDigestsReadTheSaveFolderFirst) {
    qmtest::TempDir dir;
    qmtest::EnvironmentGuard env;
    std::string root = qmtest::TakeText(Platform_RealPath(dir.Path().c_str()));
    env.Set("XDG_DATA_HOME", (root + "/data").c_str());
    // The game file sits under prog and the game is named Game, which puts the save folder at
    // data/Game.
    LoadSave_SetGameFile((root + "/prog/game.win").c_str());
    LoadSave_SetGameName("Game");
    ASSERT_TRUE(CreateDirectoryTree((root + "/data/Game/").c_str()));
    ASSERT_TRUE(CreateDirectoryTree((root + "/prog/").c_str()));
    qmtest::WriteFile(root + "/prog/a.txt", "abc");
    // An absolute path is read as given: the program folder's a.txt holds abc.
    EXPECT_EQ(Text("md5_file", {(root + "/prog/a.txt").c_str()}), "900150983cd24fb0d6963f7d28e17f72");
    qmtest::WriteFile(root + "/data/Game/a.txt", "");
    // A relative a.txt exists in both folders; the digest is of the save folder's empty copy, not
    // of abc.
    EXPECT_EQ(Text("sha1_file", {"a.txt"}), "da39a3ee5e6b4b0d3255bfef95601890afd80709") << "the save folder's copy";
    // A file found in neither place answers the empty string.
    EXPECT_EQ(Text("md5_file", {"missing.txt"}), "");
}

TEST_F(PlatformBuiltins, VirtualKeysByHandle) {
    // Arguments are x, y, width, height and key; handles count from 1, so the first key is record
    // 0 of IO_VirtualButton.
    EXPECT_EQ(Real("virtual_key_add", {10, 20, 30, 40, 65}), 1);
    EXPECT_EQ(Real("virtual_key_add", {0, 0, 5, 5, 66}), 2);
    const VirtualButton* first = IO_VirtualButton(0);
    ASSERT_NE(first, nullptr);
    // right is x plus width, 10 + 30 = 40, and bottom is y plus height, 20 + 40 = 60.
    EXPECT_EQ(first->right, 40);
    EXPECT_EQ(first->bottom, 60);
    EXPECT_EQ(first->key, 65);
    EXPECT_EQ(first->flags, kVirtualButtonActive);
    Call("virtual_key_show", {1});
    EXPECT_EQ(first->flags, kVirtualButtonActive | kVirtualButtonVisible);
    Call("virtual_key_hide", {1});
    EXPECT_EQ(first->flags, kVirtualButtonActive);
    // 0 and -1 lie below the first handle and 3 is past the two keys added, so both built-ins
    // report and change nothing.
    for (int handle : {0, 3, -1}) {
        EXPECT_TRUE(Reported(Call("virtual_key_show", {handle}), "Illegal virtual key handle")) << handle;
        EXPECT_TRUE(Reported(Call("virtual_key_delete", {handle}), "Illegal virtual key handle")) << handle;
    }
    EXPECT_EQ(first->flags, kVirtualButtonActive) << "a bad handle changes no key";
    EXPECT_TRUE(Reported(Call("virtual_key_show", {"1"}), "Illegal argument"));
    EXPECT_TRUE(Reported(Call("virtual_key_add", {1, 2, 3, 4, "k"}), "Illegal argument type"));
    EXPECT_TRUE(Reported(Call("virtual_key_add", {1, 2, 3, 4}), "Illegal argument count"));
    // The first key can be deleted like the others.
    Call("virtual_key_delete", {1});
    // Deleting clears only the active flag; the record stays and is handed out again by the next
    // add.
    EXPECT_EQ(first->flags & kVirtualButtonActive, 0);
    EXPECT_EQ(Real("virtual_key_add", {1, 1, 1, 1, 67}), 1) << "its record is free again";
    // A rectangle past the int range keeps its far edge at the end.
    const int handle = static_cast<int>(Real("virtual_key_add", {2147483647.0, -2147483648.0, 10, -10, 68}));
    ASSERT_GT(handle, 0);
    EXPECT_EQ(IO_VirtualButton(handle - 1)->right, 2147483647);
    EXPECT_EQ(IO_VirtualButton(handle - 1)->bottom, INT32_MIN);
}

TEST_F(PlatformBuiltins, ArgumentChecksOfThePlaceholders) {
    struct Case {
        const char* name;
        std::vector<Arg> args;
        const char* error;  // "" for none
    };
    const std::vector<Case> cases = {
        // A wrong type in either argument is refused.
        {"achievement_post", {"name", 5}, ""},
        {"achievement_post", {3, 5}, "Illegal argument type"},
        {"achievement_post", {"name", "5"}, "Illegal argument type"},
        {"achievement_post_score", {1, 2}, "Illegal argument type"},
        {"achievement_post", {"name"}, "Illegal argument count"},
        {"achievement_map_leaderboard", {"a", "b"}, ""},
        {"achievement_map_leaderboard", {"a"}, "Illegal argument count"},
        {"achievement_login", {1}, "Illegal argument count"},
        {"shop_leave_rating", {"a", "b", "c", 4}, "Illegal argument type"},
        {"ads_enable", {1, 2, 3}, ""},
        {"ads_enable", {1, "2", 3}, "Illegal argument type"},
        {"Kibo_EnableAds", {1, 2, 3, 4}, "Illegal argument count"},
        {"url_open", {5}, "Illegal argument type"},
        {"url_open_ext", {}, "Illegal argument count"},
        {"draw_enable_alphablend", {"yes"}, "Illegal argument type: true/false expected"},
        {"os_is_paused", {1}, "Illegal argument count"},
        {"facebook_post_message", {"a"}, "Illegal argument count"},
        {"winphone_tile_wide_content", {"a"}, "Illegal argument count"},
        {"winphone_tile_wide_content", {1, "a"}, "Illegal argument type"},
        {"winphone_tile_cycle_images", {1}, "Illegal argument count"},
        {"winphone_tile_cycle_images", {"a", "b"}, ""},
    };
    // Every placeholder answers the real 0, whether its arguments are accepted or refused.
    for (const Case& c : cases) {
        Answer a = Call(c.name, c.args);
        // An empty expected error is tested through its first character.
        if (*c.error == 0) {
            EXPECT_EQ(a.error, "") << c.name;
        } else {
            EXPECT_TRUE(Reported(a, c.error)) << c.name << ": " << a.error;
        }
        EXPECT_EQ(a.real, 0) << c.name;
    }
    // The malformed-pair message, and the odd last argument ignored.
    EXPECT_EQ(Call("analytics_event_ext", {"ev", "a", 1, "b"}).error, "");
    // Here the first pair starts with a number, which is refused with the malformed-pair message.
    EXPECT_TRUE(Reported(Call("analytics_event_ext", {"ev", 1, "a"}),
                         "malformed analytics parameter must be string, number pair"));
}

TEST_F(PlatformBuiltins, FixedAnswersOfThisPlatform) {
    // Each answer is a constant of this platform: the store and social services report idle or
    // unavailable, and the raw mouse reads 0 for any device index, -1 included.
    EXPECT_EQ(Text("facebook_status", {}), "IDLE");
    EXPECT_EQ(Real("device_ios_get_image"), -1);
    EXPECT_EQ(Real("achievement_available"), 1);
    EXPECT_EQ(Real("display_get_dpi_x"), 96);
    EXPECT_EQ(Real("device_mouse_raw_x", {5}), 0);
    EXPECT_EQ(Real("device_mouse_raw_x", {-1}), 0);
    EXPECT_EQ(Real("url_open", {"ftp://example.org/"}), 0);
    EXPECT_EQ(Real("iap_event_queue"), -1);
    EXPECT_EQ(Text("iap_store_status", {}), "Not Available");
    EXPECT_EQ(Text("tombwrightLoad", {"x"}), "");
    EXPECT_EQ(Real("Kibo_GetPlatform"), 6);
    // Only that the timer is not negative is checked, since its value depends on when the test
    // runs.
    EXPECT_GT(Real("get_timer"), -1);
}

TEST_F(PlatformBuiltins, GuiSizeFallsBackToTheDisplay) {
    // -1 for both sizes means no GUI size of its own, so the GUI reports the display's size.
    Call("display_set_gui_size", {-1, -1});
    EXPECT_EQ(Real("display_get_gui_width"), Display_GetWidth());
    EXPECT_EQ(Real("display_get_gui_height"), Display_GetHeight());
    Call("display_set_gui_size", {800, 600});
    EXPECT_EQ(Real("display_get_gui_width"), 800);
    EXPECT_EQ(Real("display_get_gui_height"), 600);
    // Put back to -1 so later tests see the display's size again.
    Call("display_set_gui_size", {-1, -1});
}

TEST_F(PlatformBuiltins, ThePauseEventLastsOneStep) {
    // The pause messages go to standard output, captured here so they can be checked below.
    testing::internal::CaptureStdout();
    OS_RaisePauseEvent();
    // Raising the event only queues it; the next PlatformServices_Tick makes os_is_paused 1 for
    // one step, and the tick after that clears it.
    EXPECT_EQ(Real("os_is_paused"), 0) << "not before the next step";
    PlatformServices_Tick();
    EXPECT_EQ(Real("os_is_paused"), 1);
    PlatformServices_Tick();
    EXPECT_EQ(Real("os_is_paused"), 0);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("OS has raised a pause event\n"), std::string::npos);
    EXPECT_NE(console.find("Pause event has been registered for this frame\n"), std::string::npos);
    EXPECT_NE(console.find("Pause event has been unregistered\n"), std::string::npos);
}

TEST(OSInfo, KernelVersion) {
    // The version packs major * 65536 + minor: 6.1.0-18-amd64 gives 6 * 65536 + 1 = 393217, with
    // everything after the minor number ignored.
    EXPECT_EQ(OS_ParseVersion("6.1.0-18-amd64"), 6 * 65536 + 1);
    EXPECT_EQ(OS_ParseVersion("5.15"), 5 * 65536 + 15);
    // An empty string, a non-numeric major, a missing minor and an empty minor each answer -1, as
    // does null.
    for (const char* bad : {"", "x.1", "6", "6."}) EXPECT_EQ(OS_ParseVersion(bad), -1) << bad;
    EXPECT_EQ(OS_ParseVersion(nullptr), -1);
    // OS_GetVersion reads the running kernel, so only a positive result is asserted.
    EXPECT_GT(OS_GetVersion(), 0);
}

}  // namespace
