// The colour, blending, display, window and surface built-ins called as the
// VM calls them, on a real device (offscreen SDL, Mesa).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/media_families.h"
#include "foundation/confined_file.h"
#include "graphics/graphics_fixture.h"
#include "graphics/surface.h"
#include "script/error_report.h"
#include "support/bmp_files.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace {

using qmtest::CallBuiltinReal;

// The function-local static is initialised on the first call only, so the graphics built-ins are
// registered once per process however many tests and fixtures call Enter.
void Enter()
{
    static const int32_t entered = qmtest::EnterBuiltins(InitGraphicFunctions);
    (void)entered;
}

TEST(ColourBuiltins, ComposeAndTakeApart)
{
    Enter();
    // Each case calls one colour built-in by name with real arguments and compares the real it
    // returns; only the built-ins are entered, not the graphics fixture.
    const struct {
        const char* name;
        std::initializer_list<qmtest::BuiltinArg> args;
        // Worked case: make_color_rgb truncates 1.9, 2.9 and -1.9 to 1, 2 and -1, giving 1 + 2*256
        // + (-1)*65536 = -65023, so a negative channel carries into the sign of the colour.
        double expected;
    } cases[] = {
        {"make_color", {255, 0, 0}, 255},
        {"make_color", {256, 0, 0}, 256},            // not masked
        {"make_color_rgb", {1.9, 2.9, -1.9}, 1 + 2 * 256 - 65536},   // truncated toward zero
        {"make_color_hsv", {0, 255, 255}, 255},      // pure red
        {"make_color_hsv", {170, 255, 255}, 16711680},
        {"color_get_red", {-1}, -1},                  // signed remainder
        {"color_get_red", {0x123456}, 0x56},
        {"color_get_green", {0x123456}, 0x34},
        {"color_get_blue", {0x123456}, 0x12},
        {"color_get_blue", {-65536 * 3}, -3},
        {"color_get_hue", {0xFF0000}, 170},
        {"color_get_saturation", {0x808080}, 0},
        {"color_get_value", {0x0000FF}, 255},
        {"merge_color", {0, 16777215, 0.5}, 8421504},
        {"merge_color", {0x0000FF, 0xFF0000, 0.25}, 0x4000BF},
    };
    // The built-in's name goes into the failure message so a mismatch shows which case failed, and
    // EXPECT lets every case run.
    for (const auto& c : cases) EXPECT_EQ(CallBuiltinReal(c.name, c.args), c.expected) << c.name;
}

// Fixture for the built-ins that need a device and an open frame; colours throughout are 0xBBGGRR,
// so 0x0000FF is red and 0xFF0000 is blue.
class DisplayBuiltinTest : public gfxtest::GraphicsTest {
protected:
    // The built-ins are entered before the device comes up, and a frame is started before
    // draw_clear draws into it.
    void SetUp() override
    {
        Enter();
        GraphicsTest::SetUp();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        // Clearing to colour 0 gives each test a black target, which the draw_getpixel checks
        // compare against.
        CallBuiltinReal("draw_clear", {0});
        // The error report is reset last so nothing from the setup reaches a test's LastError
        // checks.
        Error_Report_Reset();
    }
    void TearDown() override
    {
        // Surfaces are freed and the frame finished while the device still exists, before the base
        // teardown.
        GR_Surface_Free_All();
        GR_D3D_Finish_Frame(false);
        GraphicsTest::TearDown();
        Error_Report_Reset();
    }
    // Copied into a std::string so tests can search the message with find.
    static std::string LastError() { return Error_Last(); }
};

TEST_F(DisplayBuiltinTest, ColourAlphaBlendAndWriteMask)
{
    CallBuiltinReal("draw_set_color", {0x00FF00});
    EXPECT_EQ(CallBuiltinReal("draw_get_color"), 0x00FF00);
    CallBuiltinReal("draw_set_alpha", {2.0});
    // An alpha above 1 is clamped: 2.0 reads back as 1.0.
    EXPECT_EQ(CallBuiltinReal("draw_get_alpha"), 1.0);
    // Set back to fully opaque so the rectangles below draw their exact colour.
    CallBuiltinReal("draw_set_alpha", {1});

    // A filled rectangle below 0.5, an outline from 0.5 on.
    CallBuiltinReal("draw_rectangle", {2, 2, 6, 6, 0.49});
    // The flag 0.5 counts as true, so only the outline is drawn: (10, 4) lies on its left edge and
    // (12, 4) inside stays black.
    CallBuiltinReal("draw_rectangle", {10, 2, 14, 6, 0.5});
    EXPECT_EQ(CallBuiltinReal("draw_getpixel", {4, 4}), 0x00FF00);
    EXPECT_EQ(CallBuiltinReal("draw_getpixel", {12, 4}), 0);
    EXPECT_EQ(CallBuiltinReal("draw_getpixel", {10, 4}), 0x00FF00);

    // Adding blue onto the green; red is masked out of the write.
    CallBuiltinReal("draw_set_blend_mode", {1});
    CallBuiltinReal("draw_set_color_write_enable", {0.5, 1, 1, 1});
    // Additive blend of 0xFF00FF (red and blue) onto green, with red left unwritten, leaves blue
    // and green: 0xFFFF00.
    CallBuiltinReal("draw_set_color", {0xFF00FF});
    CallBuiltinReal("draw_rectangle", {2, 2, 6, 6, 0});
    // Both the write mask and the blend mode are put back to their defaults before the pixel is
    // read and before later draws.
    CallBuiltinReal("draw_set_color_write_enable", {1, 1, 1, 1});
    CallBuiltinReal("draw_set_blend_mode", {0});
    EXPECT_EQ(CallBuiltinReal("draw_getpixel", {4, 4}), 0xFFFF00);

    CallBuiltinReal("draw_clear", {0x0000FF});
    EXPECT_EQ(CallBuiltinReal("draw_getpixel", {40, 40}), 255);
}

TEST_F(DisplayBuiltinTest, WindowSettersThatDoNothingAndTheirGetters)
{
    // Each setter's value is returned by its getter.
    CallBuiltinReal("window_set_showborder", {0});
    EXPECT_EQ(CallBuiltinReal("window_get_showborder"), 0);
    EXPECT_EQ(CallBuiltinReal("window_get_visible"), 1);
    CallBuiltinReal("window_set_color", {255});
    EXPECT_EQ(CallBuiltinReal("window_get_color"), 255);
    CallBuiltinReal("window_set_caption", {"Quill"});
    EXPECT_EQ(qmtest::CallBuiltinText("window_get_caption"), "Quill");
    CallBuiltinReal("window_set_cursor", {-1});
    EXPECT_EQ(CallBuiltinReal("window_get_cursor"), -1);
    EXPECT_EQ(CallBuiltinReal("display_get_orientation"), 0);
    EXPECT_GT(CallBuiltinReal("display_get_width"), 0);
}

TEST_F(DisplayBuiltinTest, SurfacesThroughTheBuiltins)
{
    // A width of 0 is refused with -1 and an "Invalid surface dimensions" error.
    EXPECT_EQ(CallBuiltinReal("surface_create", {0, 10}), -1);
    EXPECT_NE(LastError().find("Invalid surface dimensions"), std::string::npos);
    Error_Report_Reset();
    EXPECT_EQ(CallBuiltinReal("surface_create", {0.4, 10}), -1);   // 0 wide once rounded
    // Created after both refusals, so no id was used up by them.
    const double s = CallBuiltinReal("surface_create", {64, 32});
    EXPECT_EQ(s, 0);   // the first id is 0, a real surface
    EXPECT_EQ(CallBuiltinReal("surface_exists", {s}), 1);
    EXPECT_EQ(CallBuiltinReal("surface_set_target", {s}), 1);
    CallBuiltinReal("draw_clear", {0x0000FF});
    // A single blue pixel at (0, 0) on the red surface; the reads below show row 0 is the top row.
    CallBuiltinReal("draw_rectangle_color", {0, 0, 0, 0, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0});
    EXPECT_EQ(CallBuiltinReal("surface_reset_target"), 1);
    EXPECT_EQ(CallBuiltinReal("surface_getpixel", {s, 0, 0}), 0xFF0000);   // blue, no flip
    EXPECT_EQ(CallBuiltinReal("surface_getpixel", {s, 1, 0}), 255);

    // draw_surface takes whole pixels, rounding down.
    CallBuiltinReal("draw_surface", {s, 10.7, -0.5});
    EXPECT_EQ(CallBuiltinReal("draw_getpixel", {10, 0}), 255);   // surface row 1
    EXPECT_EQ(CallBuiltinReal("draw_getpixel", {9, 0}), 0);

    const double copy = CallBuiltinReal("surface_create", {8, 8});
    // Copies the 2 x 2 block at (0, 0) of s to (2, 2) of copy: the blue pixel moves to (2, 2) and
    // its red neighbour to (3, 2).
    CallBuiltinReal("surface_copy_part", {copy, 2, 2, s, 0, 0, 2, 2});
    EXPECT_EQ(CallBuiltinReal("surface_getpixel", {copy, 2, 2}), 0xFF0000);
    EXPECT_EQ(CallBuiltinReal("surface_getpixel", {copy, 3, 2}), 255);

    // Id 99 was never created, so the copy is reported as a missing surface.
    CallBuiltinReal("surface_copy", {copy, 0, 0, 99});
    EXPECT_NE(LastError().find("Trying to use non-existing surface."), std::string::npos);
    Error_Report_Reset();
    CallBuiltinReal("draw_surface_ext", {99, 0, 0, 1, 1, 0, 0xFFFFFF, 1});
    EXPECT_NE(LastError().find("Trying to use non-existing surface."), std::string::npos);
    Error_Report_Reset();
    CallBuiltinReal("surface_save", {s, ""});
    EXPECT_NE(LastError().find("Trying to save surface to empty image file name."), std::string::npos);
}

TEST_F(DisplayBuiltinTest, SurfacesAreSavedAsBmpFiles)
{
    qmtest::TempDir dir;
    // The guard restores the environment when the test ends; with the game name set, files are
    // written under dir/surfaces.
    qmtest::EnvironmentGuard environment;
    environment.Set("XDG_DATA_HOME", dir.Path().c_str());
    LoadSave_SetGameName("surfaces");
    const double s = CallBuiltinReal("surface_create", {5, 3});
    CallBuiltinReal("surface_set_target", {s});
    CallBuiltinReal("draw_clear", {0x00FF00});
    CallBuiltinReal("draw_rectangle_color", {4, 2, 4, 2, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0});
    CallBuiltinReal("surface_reset_target");
    CallBuiltinReal("surface_save", {s, "whole.bmp"});
    // The part starts at (3, 1) and is 4 x 2, covering x 3 to 6 on a 5-wide surface: part (1, 1)
    // is surface (4, 2), the red pixel, and part (2, 1) is surface x 5, outside, so black.
    CallBuiltinReal("surface_save_part", {s, "part.bmp", 3, 1, 4, 2});
    LoadSave_Free();
    const qmtest::BmpImage whole = qmtest::ReadBmp(dir.File("surfaces/whole.bmp"));
    ASSERT_EQ(whole.width, 5);
    ASSERT_EQ(whole.height, 3);
    // BmpImage::At gives 0xAARRGGBB, so the drawn green 0x00FF00 reads as 0xFF00FF00 and the drawn
    // red 0x0000FF as 0xFFFF0000.
    EXPECT_EQ(whole.At(0, 0), 0xFF00FF00u);
    EXPECT_EQ(whole.At(4, 2), 0xFFFF0000u);
    const qmtest::BmpImage part = qmtest::ReadBmp(dir.File("surfaces/part.bmp"));
    ASSERT_EQ(part.width, 4);   // as asked: the part outside the surface is black
    ASSERT_EQ(part.height, 2);
    EXPECT_EQ(part.At(1, 1), 0xFFFF0000u);
    EXPECT_EQ(part.At(2, 1), 0xFF000000u);
}

TEST_F(DisplayBuiltinTest, AModeChangeResetsTheDeviceAndEndsEverySurface)
{
    const double s = CallBuiltinReal("surface_create", {8, 8});
    // The frame opened by SetUp is finished before the mode change and reopened at the end, so
    // TearDown's Finish_Frame still matches an open frame.
    GR_D3D_Finish_Frame(false);
    // The desktop's colour depth cannot change here: refused, and still a reset.
    const double depth = CallBuiltinReal("display_get_colordepth");
    // Chooses a depth that differs from the current one: 16 becomes 32 and anything else becomes
    // 16.
    EXPECT_EQ(CallBuiltinReal("display_set_colordepth", {depth == 16 ? 32 : 16}), 0);
    // Even though the change is refused, the reset ends the surface made before it.
    EXPECT_EQ(CallBuiltinReal("surface_exists", {s}), 0);
    // An 8-bit mode is refused, while the desktop's own depth is accepted.
    EXPECT_EQ(CallBuiltinReal("display_test_all", {0, 0, 0, 8}), 0);
    EXPECT_EQ(CallBuiltinReal("display_test_all", {0, 0, 0, depth}), 1);
    ASSERT_TRUE(GR_D3D_Start_Frame());
}

}  // namespace
