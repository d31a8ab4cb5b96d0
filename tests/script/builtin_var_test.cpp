// The built-in variables' registry: the order that gives them their ids, the
// read-only and assign-in-name-only marks, "vnames.txt", and the setters'
// rules on an instance outside any room.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "script/builtin_vars.h"
#include "script/variables.h"
#include "support/test_support.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/main_loop.h"

namespace {

// Splits on any whitespace, so both a name list and a dumped file with one name per line come out
// the same way.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A name's position in this list is its id.
std::vector<std::string> ExpectedOrder() {
    std::string names =
        "x y xprevious yprevious xstart ystart hspeed vspeed direction speed friction gravity gravity_direction "
        "object_index id alarm solid visible persistent depth bbox_left bbox_right bbox_top bbox_bottom "
        "sprite_index image_index image_single image_number sprite_width sprite_height sprite_xoffset "
        "sprite_yoffset image_xscale image_yscale image_angle image_alpha image_blend image_speed mask_index "
        "path_index path_position path_positionprevious path_speed path_scale path_orientation path_endaction "
        "timeline_index timeline_position timeline_speed timeline_running timeline_loop async_load "
        "phy_rotation phy_position_x phy_position_y phy_angular_velocity phy_linear_velocity_x "
        "phy_linear_velocity_y phy_speed_x phy_speed_y phy_bullet phy_fixed_rotation phy_active phy_mass "
        "phy_inertia phy_com_x phy_com_y phy_dynamic phy_kinematic phy_sleeping phy_collision_points "
        "phy_collision_x phy_collision_y phy_col_normal_x phy_col_normal_y display_aa delta_time webgl_enabled "
        "argument_relative argument";
    // argument0 to argument15 come between "argument" and "argument_count".
    for (int i = 0; i < 16; ++i) names += " argument" + std::to_string(i);
    names +=
        " argument_count debug_mode room room_first room_last transition_kind transition_steps score lives "
        "health game_id game_guid working_directory temp_directory program_directory instance_count instance_id "
        "room_width room_height room_caption room_speed room_persistent background_color background_showcolor "
        "background_visible background_foreground background_index background_x background_y background_width "
        "background_height background_htiled background_vtiled background_xscale background_yscale "
        "background_hspeed background_vspeed background_blend background_alpha view_enabled view_current "
        "view_visible view_xview view_yview view_wview view_hview view_xport view_yport view_wport view_hport "
        "view_angle view_hborder view_vborder view_hspeed view_vspeed view_object view_surface_id mouse_x "
        "mouse_y mouse_button mouse_lastbutton keyboard_key keyboard_lastkey keyboard_lastchar keyboard_string "
        "cursor_sprite show_score show_lives show_health caption_score caption_lives caption_health fps "
        "current_time current_year current_month current_day current_weekday current_hour current_minute "
        "current_second event_type event_number event_object event_action secure_mode error_occurred error_last "
        "os_type os_device os_version os_browser browser_width browser_height";
    return Words(names);
}

class BuiltInVariables : public testing::Test {
protected:
    void SetUp() override { Variable_BuiltIn_Init(); }
    void TearDown() override { Variable_BuiltIn_Clear(); }

    // A missing name fails the test and returns -1.
    int32_t Id(const char* name) {
        int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // The value is freed after its real is taken, since a read can also fill a string.
    double Get(CInstance* self, const char* name, int32_t index = 0) {
        ScriptValue out = ScriptValue_Zero();
        EXPECT_TRUE(Variable_GetValue(self, Id(name), index, &out)) << name;
        double real = out.real;
        ScriptValue_Free(&out);
        return real;
    }
    bool Set(CInstance* self, const char* name, double value, int32_t index = 0) {
        ScriptValue v{VALUE_REAL, nullptr, value};
        return Variable_SetValue(self, Id(name), index, &v);
    }
};

// Each id must match its position in the expected list.
TEST_F(BuiltInVariables, IdsFollowTheRegistrationOrder) {
    std::vector<std::string> expected = ExpectedOrder();
    ASSERT_EQ(Variable_BuiltIn_Count(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Variable_BuiltIn_Name(int32_t(i)), expected[i]) << i;
    // Registering again starts from an empty table.
    Variable_BuiltIn_Init();
    // The count is the same after registering again, not doubled.
    EXPECT_EQ(Variable_BuiltIn_Count(), static_cast<int32_t>(expected.size()));
}

TEST_F(BuiltInVariables, ReadOnlyAndAssignableInNameOnly) {
    CInstance self(0, 0, 0, 0, false);
    // Setting each of these is refused.
    for (const char* name : {"id", "object_index", "bbox_left", "image_number", "instance_count", "fps",
                             "current_year", "room_width", "phy_mass", "async_load", "argument_count", "debug_mode"})
        EXPECT_FALSE(Set(&self, name, 1)) << name;
    // These are marked assignable even though a set through Variable_SetValue fails for some of
    // them.
    for (const char* name : {"async_load", "argument_count", "debug_mode", "phy_rotation"})
        EXPECT_TRUE(Variable_BuiltIn_Entry(Id(name))->canSet) << name;
    EXPECT_FALSE(Variable_BuiltIn_Entry(Id("phy_mass"))->canSet);
}

TEST_F(BuiltInVariables, NamesDumpMarksTheReadOnlyOnes) {
    qmtest::TempDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The dump is written to the current directory, so the test moves into the temporary one and
    // moves back before reading the file.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    Variable_BuiltIn_DumpNames();
    ASSERT_EQ(chdir(previous), 0);
    std::vector<uint8_t> bytes = qmtest::ReadBytes(dir.File("vnames.txt"));
    std::vector<std::string> lines = Words(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(lines.size(), ExpectedOrder().size());
    EXPECT_EQ(lines[0], "x");
    // Read-only names end in '*'; names marked canSet do not, even where a set fails.
    EXPECT_EQ(lines[Id("id")], "id*");
    EXPECT_EQ(lines[Id("async_load")], "async_load");
    EXPECT_EQ(lines[Id("argument_count")], "argument_count");
    EXPECT_EQ(lines[Id("error_last")], "error_last");
    EXPECT_EQ(lines.back(), "browser_height*");
}

TEST_F(BuiltInVariables, InstanceIntegersPassThroughAFloatFirst) {
    CInstance self(0, 0, 0, 0, false);
    // Instance integers go through a float and round half to even: 2.5 gives 2 and 3.5 gives 4.
    Set(&self, "alarm", 2.5, 3);
    EXPECT_EQ(Get(&self, "alarm", 3), 2);
    Set(&self, "alarm", 3.5, 3);
    EXPECT_EQ(Get(&self, "alarm", 3), 4);
    // 16777217 has no float: it becomes 16777216 on the way.
    Set(&self, "alarm", 16777217, 1);
    EXPECT_EQ(Get(&self, "alarm", 1), 16777216);
    // The read at index 0 shows that a write at index 99 lands in element 0.
    Set(&self, "alarm", 9, 99);
    EXPECT_EQ(Get(&self, "alarm", 0), 9);
    // A global integer takes the real directly.
    Set(nullptr, "score", 16777217);
    EXPECT_EQ(Get(nullptr, "score"), 16777217);
}

TEST_F(BuiltInVariables, SettersKeepDependantsInStep) {
    CInstance self(0, 0, 0, 0, false);
    // Direction 90 points up, which is negative y, so speed 4 gives vspeed -4 and hspeed 0.
    Set(&self, "speed", 4);
    Set(&self, "direction", 90);
    EXPECT_NEAR(Get(&self, "vspeed"), -4, 1e-6);
    EXPECT_NEAR(Get(&self, "hspeed"), 0, 1e-6);
    Set(&self, "x", 10);
    EXPECT_EQ(Get(&self, "x"), 10);
    EXPECT_EQ(Get(&self, "sprite_width"), 0) << "no sprite";
    Set(&self, "depth", 7);
    EXPECT_EQ(Get(&self, "depth"), 7) << "an instance of no room only stores its depth";
    // Any nonzero value is stored as 1.
    Set(&self, "persistent", -1);
    EXPECT_EQ(Get(&self, "persistent"), 1);
}

TEST_F(BuiltInVariables, LastCharTakesTheFirstWholeCharacter) {
    ScriptValue euro = ScriptValue_Zero();
    ScriptValue_SetString(&euro, "\xE2\x82\xAC!");
    // Only the first whole UTF-8 character is kept, here the code point 0x20AC.
    EXPECT_TRUE(Variable_SetValue(nullptr, Id("keyboard_lastchar"), 0, &euro));
    EXPECT_EQ(IO_LastChar(), 0x20AC);
    ScriptValue empty = ScriptValue_Zero();
    ScriptValue_SetString(&empty, "");
    // Setting an empty string leaves the last character unchanged, as the read below shows.
    Variable_SetValue(nullptr, Id("keyboard_lastchar"), 0, &empty);
    ScriptValue out = ScriptValue_Zero();
    Variable_GetValue(nullptr, Id("keyboard_lastchar"), 0, &out);
    EXPECT_STREQ(ScriptValue_Text(&out), "\xE2\x82\xAC");
    ScriptValue_Free(&out);
    ScriptValue_Free(&euro);
    ScriptValue_Free(&empty);
}

// Holds the last variable number that reached the fake setter.
int32_t g_physicsVariable = -1;
bool FakePhysicsGet(CInstance*, int32_t variable, int32_t index, ScriptValue* out) {
    // Encodes the physics variable's number times 100 plus the index, so a read shows which number
    // the glue was asked for.
    ScriptValue_SetReal(out, variable * 100 + index);
    return true;
}
bool FakePhysicsSet(CInstance*, int32_t variable, int32_t, const ScriptValue*) {
    g_physicsVariable = variable;
    return true;
}

TEST_F(BuiltInVariables, PhysicsVariablesFailUntilTheGlueAnswers) {
    CInstance self(0, 0, 0, 0, false);
    ScriptValue out = ScriptValue_Zero();
    EXPECT_FALSE(Variable_GetValue(&self, Id("phy_rotation"), 0, &out));
    EXPECT_FALSE(Set(&self, "phy_rotation", 1));
    Variable_BuiltIn_SetPhysicsAccess(FakePhysicsGet, FakePhysicsSet);
    // phy_speed_x is the sixth name after phy_rotation, so it reads 6 * 100 = 600; phy_collision_y
    // is 20, and index 3 gives 2003.
    EXPECT_EQ(Get(&self, "phy_speed_x"), 600);
    EXPECT_EQ(Get(&self, "phy_collision_y", 3), 2003);
    EXPECT_TRUE(Set(&self, "phy_active", 1));
    EXPECT_EQ(g_physicsVariable, 10);
    EXPECT_FALSE(Set(&self, "phy_mass", 1)) << "read-only";
    // The glue is cleared so later tests again see physics reads and writes fail.
    Variable_BuiltIn_SetPhysicsAccess(nullptr, nullptr);
}

TEST_F(BuiltInVariables, WorkingDirectoryIsTheGameFilesFolder) {
    Variable_FreeWorkingDirectory();
    // The working directory is the folder of the game file, with no trailing separator.
    Variable_InitWorkingDirectory("/games/demo/data.win");
    EXPECT_STREQ(Variable_WorkingDirectory(), "/games/demo");
    Variable_InitWorkingDirectory("/elsewhere/x.win");
    EXPECT_STREQ(Variable_WorkingDirectory(), "/games/demo") << "set once";
    Variable_FreeWorkingDirectory();
    // Backslash separators are cut the same way.
    Variable_InitWorkingDirectory("C:\\games\\demo.win");
    EXPECT_STREQ(Variable_WorkingDirectory(), "C:\\games");
    Variable_FreeWorkingDirectory();
}

}  // namespace
