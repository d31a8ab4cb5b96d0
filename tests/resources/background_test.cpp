// Backgrounds: a game background drawn tiled over the screen and stretched;
// the background table at run time, where a file that does not decode is a
// failure that leaves no slot.
#include <cstdlib>

#include "foundation/confined_file.h"
#include "graphics/graphics_fixture.h"
#include "resources/background.h"
#include "resources/game_file.h"
#include "support/png_files.h"
#include "support/test_support.h"

namespace {

// The colours as ScreenPixel reads them back; kBlack is what the opaque clear in SetUp leaves
// wherever nothing is drawn.
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

// 6 x 4: the left 3 columns red, the right 3 blue.
std::vector<uint32_t> Halves()
{
    std::vector<uint32_t> p(24);
    // i % 6 is pixel i's column in a row of 6, so every row is red in columns 0 to 2 and blue in 3
    // to 5; for example, i = 9 is row 1, column 3, which is blue.
    for (int i = 0; i < 24; ++i) p[i] = i % 6 < 3 ? kRed : kBlue;
    return p;
}

class BackgroundGameTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        // The PNG has to be in dir_ before PackAndLoad builds the game from the project text that
        // names it.
        qmtest::WriteBytes(dir_.File("halves.png"), qmtest::EncodePng(Halves(), 6, 4));
        const std::string project = R"({"name": "bg", "backgrounds": [{"name": "bg_halves", "file": "halves.png"}]})";
        ASSERT_TRUE(qmtest::PackAndLoad(dir_, project, &bytes_));
        // The frame opened here is finished in TearDown, so each test draws inside one frame over
        // an opaque black screen.
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        Background_Free();
        Wad_Free();
        GraphicsTest::TearDown();
    }
    uint32_t At(int x, int y)
    {
        // Draws are batched, so a flush before each read makes the pixel show every draw issued so
        // far.
        Graphics::Flush();
        return ScreenPixel(x, y);
    }

    qmtest::TempDir dir_;
    std::vector<uint8_t> bytes_;
};

TEST_F(BackgroundGameTest, TiledBackgroundRepeatsOverTheWholeRegion)
{
    // The project's only background lands at index 0, which the Background_Data(0) calls below
    // rely on.
    ASSERT_EQ(Background_Find("bg_halves"), 0);
    const CBackground* background = Background_Data(0);
    EXPECT_EQ(background->GetWidth(), 6);
    EXPECT_EQ(background->GetHeight(), 4);
    background->DrawTiled(2, 1, 1, 1, true, true, 0, 0, kWidth, kHeight, 0xFFFFFF, 1);
    for (int y = 0; y < kHeight; y += 3) {
        for (int x = 0; x < kWidth; ++x) {
            // The tile grid starts at x = 2, so screen x shows image column (x - 2) mod 6, and
            // adding 6 keeps it non-negative for x < 2: x = 0 gives ((-2 % 6) + 6) % 6 = 4, which
            // is blue. Only every third row is checked, since every row has the same columns.
            const int column = ((x - 2) % 6 + 6) % 6;
            ASSERT_EQ(At(x, y), column < 3 ? kRed : kBlue) << x << "," << y;
        }
    }
}

TEST_F(BackgroundGameTest, OneRowWhenOnlyHorizontalAndStretchedToASize)
{
    const CBackground* background = Background_Data(0);
    // With vertical tiling off, only one band of the 4-row image is drawn from y = 10, so rows 10
    // to 13 are covered and rows 9 and 14 keep the clear colour; x = 57 is column 3, blue, and x =
    // 60 is column 0, red.
    background->DrawTiled(0, 10, 1, 1, true, false, 0, 0, kWidth, kHeight, 0xFFFFFF, 1);
    EXPECT_EQ(At(57, 11), kBlue);  // columns start every 6 pixels from 0
    EXPECT_EQ(At(60, 11), kRed);
    EXPECT_EQ(At(57, 9), kBlack);
    EXPECT_EQ(At(57, 14), kBlack);
    // Stretched to 12 by 8 from (0, 20), each source column becomes 2 pixels wide: x 0 to 5 is
    // red, 6 to 11 is blue, and x = 12 is just past the right edge.
    background->DrawStretched(0, 20, 12, 8, 0xFFFFFF, 1);
    EXPECT_EQ(At(5, 27), kRed);
    EXPECT_EQ(At(6, 27), kBlue);
    EXPECT_EQ(At(12, 27), kBlack);
    background->DrawStretched(30, 30, 0, 8, 0xFFFFFF, 1);  // no width: nothing
    EXPECT_EQ(At(30, 31), kBlack);
}

// ---- The table at run time --------------------------------------------------------

class BackgroundTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // XDG_DATA_HOME points into the temporary folder, so any per-user data location taken from
        // it stays inside the folder; TearDown unsets it.
        setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
        // The game file is given a path in dir_, where the PNGs are written, and the relative
        // names passed to Background_Add below are those files' names.
        LoadSave_SetGameFile(dir_.File("game.win").c_str());
        LoadSave_SetGameName("Backgrounds");
        qmtest::WriteBytes(dir_.File("halves.png"), qmtest::EncodePng(Halves(), 6, 4));
        qmtest::WriteFile(dir_.File("broken.png"), "not an image at all");
        // The capture runs until TearDown stores it in log_, so loader messages stay out of the
        // test output.
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        log_ = testing::internal::GetCapturedStdout();
        Background_Free();
        LoadSave_Free();
        unsetenv("XDG_DATA_HOME");
    }
    qmtest::TempDir dir_;
    std::string log_;
};

TEST_F(BackgroundTableTest, UndecodableFilesFailAndLeaveNoSlot)
{
    // A file that is not an image and a file that does not exist both give -1 and add no slot, so
    // the first good file still gets index 0.
    EXPECT_EQ(Background_Add("broken.png", false, false, true), -1);
    EXPECT_EQ(Background_Add("missing.png", false, false, true), -1);
    EXPECT_EQ(Background_Number(), 0);
    const int index = Background_Add("halves.png", false, false, true);
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(Background_GetName(index), "__newbackground0");
    EXPECT_EQ(Background_Data(index)->GetWidth(), 6);
    // Replacing with an undecodable file fails, and so does replacing at index 3, since only slot
    // 0 exists.
    EXPECT_FALSE(Background_Replace(index, "broken.png", false, false, true));
    EXPECT_FALSE(Background_Replace(3, "halves.png", false, false, true));
    EXPECT_TRUE(Background_ReplaceAlpha(index, "halves.png", true));
}

TEST_F(BackgroundTableTest, ColourBackgroundsDuplicatesAndTheAlphaNotice)
{
    const int colour = Background_AddNew();
    Background_Data(colour)->CreateColor(0, 5, 0x00FF00, true);
    EXPECT_EQ(Background_Data(colour)->GetWidth(), 0);  // the field keeps 0, the bitmap is 1 wide
    ASSERT_NE(Background_Data(colour)->GetBitmapPixels(), nullptr);
    EXPECT_EQ(Background_Data(colour)->GetBitmapPixels()->GetWidth(), 1);
    // The duplicate takes the next index, 1, and keeps the source's height of 5.
    const int copy = Background_Duplicate(colour);
    EXPECT_EQ(copy, 1);
    EXPECT_EQ(Background_Data(copy)->GetHeight(), 5);
    // After Delete, slot 0 reads as "<undefined>", and both duplicating it and assigning from it
    // fail.
    EXPECT_TRUE(Background_Delete(colour));
    EXPECT_STREQ(Background_GetName(colour), "<undefined>");
    EXPECT_EQ(Background_Duplicate(colour), -1);
    EXPECT_FALSE(Background_Assign(copy, colour));
    // A default-built CBackground is the alpha source in both calls below.
    CBackground empty;
    Background_Data(copy)->SetAlphaFromBackground(&empty);
    // The first call's output is thrown away and the capture is restarted, so log holds only the
    // second call's output, which must still contain the notice.
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    Background_Data(copy)->SetAlphaFromBackground(&empty);
    const std::string log = testing::internal::GetCapturedStdout();
    // The capture is restarted so that TearDown's GetCapturedStdout has an open capture to end.
    testing::internal::CaptureStdout();
    EXPECT_NE(log.find("Both bitmaps need to be duplicated first\n"), std::string::npos) << log;
}

}  // namespace
