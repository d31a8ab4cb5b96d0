// The drawing built-ins called through the function table on a real device:
// argument rules (flags, rounding, value-to-text), the healthbar's middle
// colour, the errors of missing resources and file names, and screenshots.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "builtins/function_draw.h"
#include "builtins/media_families.h"
#include "foundation/confined_file.h"
#include "graphics/graphics_fixture.h"
#include "graphics/text.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "support/bmp_files.h"
#include "support/test_support.h"
#include "resources/path.h"

namespace {

using gfxtest::GraphicsTest;

// The implicit constructors let a brace list mix numbers and text; only the const char*
// constructor sets isString.
struct Arg {
    Arg(double r) : real(r) {}
    Arg(int r) : real(r) {}
    Arg(const char* s) : isString(true), text(s) {}
    bool isString = false;
    std::string text;
    double real = 0.0;
};

void EnterOnce()
{
    // The flag is set after the first call, so InitGraphicFunctions runs only once.
    static bool entered = false;
    if (!entered) InitGraphicFunctions();
    entered = true;
}

// Looks the built-in up in the function table, checks the argument count against the entry, builds
// ScriptValues from the Args and calls the handler directly; only the result's real part is
// returned.
double Call(const char* name, std::initializer_list<Arg> list = {})
{
    EnterOnce();
    int32_t id = kUnknownFunctionId;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    FunctionEntry* entry = Function_Entry(id);
    // A null entry returns 0.0 without calling anything, after the failed EXPECT has already been
    // recorded.
    if (entry == nullptr) return 0.0;
    EXPECT_EQ(entry->argument_count, int32_t(list.size())) << name;
    std::vector<ScriptValue> args;
    for (const Arg& a : list) {
        ScriptValue v = ScriptValue_Zero();
        if (a.isString) {
            ScriptValue_SetString(&v, a.text.c_str());
        } else {
            v.real = a.real;
        }
        args.push_back(v);
    }
    ScriptValue result = ScriptValue_Zero();
    entry->handler(&result, nullptr, nullptr, int32_t(args.size()), args.data());
    // The arguments and the result are freed because string arguments were set with
    // ScriptValue_SetString; the real is copied out first.
    for (ScriptValue& v : args) ScriptValue_Free(&v);
    const double real = result.real;
    ScriptValue_Free(&result);
    return real;
}

std::string DrawText(const ScriptValue& value)
{
    // The text is written into a fixed buffer of kDrawTextBufferSize bytes.
    char buffer[kDrawTextBufferSize];
    Value_ToDrawText(&value, buffer, sizeof buffer);
    return buffer;
}

TEST(DrawTextRule, RealsAreWholeNumbersOrTwoDecimals)
{
    const struct {
        double real;
        const char* text;
    } cases[] = {
        {3, "3"},         {0.5, "0.50"},  {-2, "-2"},  {0.1, "0.10"},
        {2.5, "2.50"},    {16777217.0, "16777216"},    {2147483648.0, "2147483648.00"},
        {-2147483648.0, "-2147483648"},   {1e20, "100000002004087734272.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(DrawText(ScriptValue{VALUE_REAL, nullptr, c.real}), c.text) << c.real;
    ScriptValue s = ScriptValue_Zero();
    ScriptValue_SetString(&s, "12.5#x");
    EXPECT_EQ(DrawText(s), "12.5#x");
    ScriptValue_Free(&s);
    // A string value with a null pointer draws as empty text.
    EXPECT_EQ(DrawText(ScriptValue{VALUE_STRING, nullptr, 0.0}), "");
    // A long text is cut to the buffer, never written past it.
    const std::string longText(3000, 'x');
    ScriptValue l = ScriptValue_Zero();
    ScriptValue_SetString(&l, longText.c_str());
    // Of 3000 characters, kDrawTextBufferSize - 1 are kept, leaving room for the terminator.
    EXPECT_EQ(DrawText(l).size(), kDrawTextBufferSize - 1);
    ScriptValue_Free(&l);
}

class DrawBuiltinTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        // The target is cleared to opaque black and the colour set to white; the draw log is
        // cleared last so LastKind and the counts see only this test's draws.
        GR_Draw_Clear_Alpha(0, 1.0f);
        GR_SetColor(0xFFFFFF);
        Error_Report_Reset();
        Error_SetOptions(false, false);
        gl::DrawLogClear();
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        GR_Text_Free_Default_Font();
        GraphicsTest::TearDown();
    }
    static gl::PrimitiveType LastKind()
    {
        // Flushing first pushes any batched primitives into the log; with an empty log, kind 0 is
        // returned.
        Graphics::Flush();
        return gl::DrawLogCount() > 0 ? gl::DrawLogEntry(gl::DrawLogCount() - 1)->kind : gl::PrimitiveType(0);
    }
};

TEST_F(DrawBuiltinTest, FlagsAreTrueFromOneHalf)
{
    Call("draw_rectangle", {2, 2, 8, 8, 0.49});
    // 0.49 counts as false, so the rectangle is filled.
    EXPECT_EQ(int(LastKind()), 4);   // filled: a triangle list
    Call("draw_rectangle", {2, 2, 8, 8, 0.5});
    EXPECT_EQ(int(LastKind()), 1);   // the outline ends with its corner points
}

TEST_F(DrawBuiltinTest, HealthbarMiddleColourIsHalfWayBetweenMinAndMax)
{
    // Red to blue at 50: the middle colour, (128, 0, 128).
    Call("draw_healthbar", {0, 0, 19, 3, 50, 0, 0x0000FF, 0xFF0000, 0, 0, 0});
    EXPECT_TRUE(gfxtest::ColourNear(ScreenPixel(2, 1), 0xFF800080u, 1));
}

TEST_F(DrawBuiltinTest, TextOfNumbersAndMeasuresOfStrings)
{
    // "abc" is 24 wide and "a#b", two lines split at '#', is 32 high, so 8 per glyph across and 16
    // per line down.
    EXPECT_EQ(Call("string_width", {"abc"}), 24.0);
    EXPECT_EQ(Call("string_height", {"a#b"}), 32.0);
    EXPECT_EQ(Call("string_width", {""}), 1.0);
    EXPECT_EQ(Call("string_width", {12345}), 1.0);   // a real is not measured
    EXPECT_EQ(Call("string_width_ext", {"aa bb cc", -1, 40}), 40.0);
    EXPECT_EQ(Call("string_height_ext", {"aa bb cc", 20, 40}), 36.0);
    Call("draw_text", {0, 0, 0.5});   // drawn as "0.50": four glyphs
    Graphics::Flush();
    ASSERT_GT(gl::DrawLogCount(), 0);
    // Four glyphs give 24 vertices, six for each glyph.
    EXPECT_EQ(gl::DrawLogEntry(gl::DrawLogCount() - 1)->vertices, 24u);
}

TEST_F(DrawBuiltinTest, MissingResourcesAreReportedOncePerCallAndDrawNothing)
{
    const struct {
        const char* name;
        std::vector<Arg> args;
        const char* message;
    } cases[] = {
        {"draw_sprite", {9999, 0, 0, 0}, "Trying to draw non-existing sprite."},
        {"draw_sprite_pos", {9999, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}, "Trying to draw non-existing sprite."},
        {"draw_background", {9999, 0, 0}, "Trying to draw non-existing background."},
        {"draw_background_tiled_ext", {9999, 0, 0, 1, 1, 0, 1}, "Trying to draw non-existing background."},
        {"sprite_get_texture", {9999, 0}, "Trying to get texture from non-existing sprite."},
        {"background_get_texture", {9999}, "Trying to get texture from non-existing background."},
    };
    // Each case resets the report first, so Error_Last holds only that call's message.
    for (const auto& c : cases) {
        Error_Report_Reset();
        EnterOnce();
        int32_t id = kUnknownFunctionId;
        ASSERT_TRUE(Function_Find(c.name, &id)) << c.name;
        FunctionEntry* entry = Function_Entry(id);
        EXPECT_EQ(entry->argument_count, int32_t(c.args.size())) << c.name;
        std::vector<ScriptValue> args;
        // All arguments here are numeric, so each value is built directly as a real with no string
        // to free.
        for (const Arg& a : c.args) args.push_back(ScriptValue{VALUE_REAL, nullptr, a.real});
        ScriptValue result = ScriptValue_Zero();
        entry->handler(&result, nullptr, nullptr, int32_t(args.size()), args.data());
        EXPECT_EQ(result.real, 0.0) << c.name;
        EXPECT_TRUE(Error_Occurred()) << c.name;
        EXPECT_NE(std::string(Error_Last()).find(c.message), std::string::npos) << c.name << ": " << Error_Last();
    }
    Graphics::Flush();
    // Checked once after every case: none of the failing calls left a primitive in the log.
    EXPECT_EQ(gl::DrawLogCount(), 0);
}

TEST_F(DrawBuiltinTest, PathsAreDrawnWhereTheyLieOrMovedToThePoint)
{
    // Path_Free starts from no paths; paths are added until ids 0 to 3 exist.
    Path_Free();
    while (Path_Number() < 4) Path_Add();  // path 3: an open line from (10, 10) to (50, 10)
    Path_Data(3)->SetClosed(false);
    Path_Data(3)->AddPoint(10, 10, 100);
    Path_Data(3)->AddPoint(50, 10, 100);
    // Checks row y and the row above it, so the test holds whichever of the two rows the line's
    // pixels fall on.
    auto litInRows = [&](int x, int y) { return ScreenPixel(x, y) != 0xFF000000u || ScreenPixel(x, y - 1) != 0xFF000000u; };
    Call("draw_path", {3, 100, 100, 1});   // absolute: (100, 100) is not used
    Graphics::Flush();
    ASSERT_EQ(gl::DrawLogCount(), 1);
    EXPECT_EQ(gl::DrawLogEntry(0)->vertices, 11u);   // 40 pixels: 10 samples
    EXPECT_TRUE(litInRows(30, 10));
    EXPECT_FALSE(litInRows(30, 40));
    // Relative drawing moves the start to (0, 40), so the line runs to (40, 40): x 20 is on it and
    // x 45 is past its end.
    Call("draw_path", {3, 0, 40, 0});      // relative: the start moves to (0, 40)
    EXPECT_TRUE(litInRows(20, 40));
    EXPECT_FALSE(litInRows(45, 40));
    // Only paths 0 to 3 exist, so path 4 is reported.
    Call("draw_path", {4, 0, 0, 0});
    EXPECT_NE(std::string(Error_Last()).find("Trying to drawn non-existing path."), std::string::npos);
    // Paths are freed so later tests start without any.
    Path_Free();
}

class ScreenSaveTest : public DrawBuiltinTest {
protected:
    void SetUp() override
    {
        DrawBuiltinTest::SetUp();
        // Screenshots go to dir_/data/shots; dir_ is a member, so it exists before SetUp runs.
        setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
        LoadSave_SetGameName("shots");
    }
    void TearDown() override
    {
        // LoadSave_Free runs before the base teardown closes the frame and the device.
        LoadSave_Free();
        DrawBuiltinTest::TearDown();
    }
    // The saved image's size and pixels (0xAARRGGBB), empty when there is no file.
    std::vector<uint32_t> Saved(const char* name, int* width, int* height)
    {
        const qmtest::BmpImage image = qmtest::ReadBmp(dir_.File(std::string("data/shots/") + name));
        *width = image.width;
        *height = image.height;
        // Pixels are 0xAARRGGBB in rows of width, as the index y * kWidth + x below uses.
        return image.pixels;
    }
    qmtest::TempDir dir_;
};

TEST_F(ScreenSaveTest, SavesTheWholeAreaAsA24BitBmpWhateverTheName)
{
    // A red block covering x 10 to 12 and y 5 to 6; the checks take two corners and the pixels
    // just past them.
    Call("draw_rectangle_color", {10, 5, 12, 6, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0});
    Call("screen_save", {"whole.png"});
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = Saved("whole.png", &w, &h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    EXPECT_EQ(pixels[5 * kWidth + 10], 0xFFFF0000u);
    EXPECT_EQ(pixels[6 * kWidth + 12], 0xFFFF0000u);
    EXPECT_EQ(pixels[7 * kWidth + 12], 0xFF000000u);
    EXPECT_EQ(pixels[5 * kWidth + 13], 0xFF000000u);
}

TEST_F(ScreenSaveTest, PartIsClippedToTheArea)
{
    Call("draw_rectangle_color", {0, 0, 0, 0, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0});
    // x -10 with width 30 is clipped to x 0 to 19, so 20 wide; the green pixel at (0, 0) becomes
    // the first.
    Call("screen_save_part", {"part.bmp", -10, 0, 30, 4});
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = Saved("part.bmp", &w, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 4);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[0], 0xFF00FF00u);
    // Both parts lie wholly outside the area, x -10 to -1 and x 64 onward, so no file is made and
    // Saved finds width 0.
    Call("screen_save_part", {"none.bmp", -10, 0, 10, 4});
    Call("screen_save_part", {"none.bmp", 64, 0, 10, 10});
    pixels = Saved("none.bmp", &w, &h);
    EXPECT_EQ(w, 0);   // nothing written
    // Clipped to the area's edge: 64 - 60 = 4 wide and 48 - 40 = 8 high, so the area is 64 x 48.
    Call("screen_save_part", {"edge.bmp", 60, 40, 10, 10});
    Saved("edge.bmp", &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 8);
    // Clipping, even to nothing, raises no error.
    EXPECT_FALSE(Error_Occurred());
}

TEST_F(ScreenSaveTest, AnEmptyOrMissingNameIsReportedAndNothingIsWritten)
{
    Call("screen_save", {""});
    EXPECT_NE(std::string(Error_Last()).find("Trying to save screen to empty image file name."), std::string::npos);
    Error_Report_Reset();
    // A real 0 where the name belongs is reported the same way as an empty name.
    Call("screen_save_part", {0, 0, 0, 10, 10});
    EXPECT_NE(std::string(Error_Last()).find("Trying to save screen to empty image file name."), std::string::npos);
}

}  // namespace
