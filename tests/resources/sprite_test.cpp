// Sprites: a game written by quillpack loads back with its frames, origins,
// boxes and masks, and draws at its origin, turned and scaled, culled by its
// radius; the sprite table adds, replaces, copies and deletes at run time.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "foundation/confined_file.h"
#include "foundation/ds_map.h"
#include "foundation/ds_table.h"
#include "graphics/bitmap32.h"
#include "script/script_value.h"
#include "graphics/graphics_fixture.h"
#include "resources/game_file.h"
#include "resources/sprite_table.h"
#include "support/ds_values.h"
#include "support/png_files.h"
#include "support/test_support.h"

namespace {

// OpenFrame clears to opaque black, so reading kBlack at a pixel means nothing was drawn there.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u, kYellow = 0xFFFFFF00u;

// 16 x 16 quadrants red, green / blue, white with a transparent 2 x 2 hole at
// (7, 7).
std::vector<uint32_t> Ball()
{
    // Pixels are stored row by row at y * 16 + x; the four hole pixels are 0, fully transparent.
    std::vector<uint32_t> p(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool hole = (x == 7 || x == 8) && (y == 7 || y == 8);
            p[y * 16 + x] = hole ? 0 : y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
        }
    return p;
}

// spr_shared reuses ball0 and turns separate masks off; spr_box is not precise and so has no
// masks.
const char kProject[] = R"({"name": "sprites",
  "sprites": [{"name": "spr_ball", "frames": ["ball0.png", "ball1.png"], "origin": [8, 8], "precise": true},
              {"name": "spr_shared", "frames": ["ball0.png", "ball1.png", "ball0.png"], "precise": true,
               "separate_masks": false},
              {"name": "spr_box", "frames": ["ball1.png"], "origin": [8, 8]}],
  "backgrounds": [{"name": "bg_sky", "file": "sky.png"}],
  "objects": [{"name": "obj_ball", "sprite": "spr_ball"}],
  "rooms": [{"name": "rm"}]})";

// Writes the three PNG files into a temporary folder, packs and loads the project, then sets the
// cull rectangle to the whole screen so that only the tests that shrink it cull anything.
class SpriteGameTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        qmtest::WriteBytes(dir_.File("ball0.png"), qmtest::EncodePng(Ball(), 16, 16));
        qmtest::WriteBytes(dir_.File("ball1.png"), qmtest::EncodePng(std::vector<uint32_t>(256, kYellow), 16, 16));
        qmtest::WriteBytes(dir_.File("sky.png"), qmtest::EncodePng(std::vector<uint32_t>(32 * 32, kBlue), 32, 32));
        ASSERT_TRUE(qmtest::PackAndLoad(dir_, kProject, &bytes_));
        GR_Set_View_Cull_Rect(0, 0, kWidth, kHeight);
    }
    void TearDown() override
    {
        // The sprites are deleted before the file they were loaded from is freed.
        Sprite_DeleteAll();
        Wad_Free();
        GraphicsTest::TearDown();
    }
    void OpenFrame()
    {
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
    }
    uint32_t At(int x, int y)
    {
        // Draws are queued, so they are flushed before a screen pixel is read.
        Graphics::Flush();
        return ScreenPixel(x, y);
    }

    qmtest::TempDir dir_;
    std::vector<uint8_t> bytes_;
};

TEST_F(SpriteGameTest, LoadsFramesOriginsBoxesAndMasks)
{
    ASSERT_EQ(Sprite_Number(), 3);
    const int index = Sprite_Find("spr_ball");
    ASSERT_EQ(index, 0);
    const CSprite* ball = Sprite_Data(index);
    EXPECT_EQ(ball->GetFrameCount(), 2);
    EXPECT_EQ(ball->GetWidth(), 16);
    EXPECT_EQ(ball->GetXOrigin(), 8);
    EXPECT_EQ(ball->GetYOrigin(), 8);
    EXPECT_EQ(ball->GetBoundingRadius(), 12);  // ceil(sqrt(8^2 + 8^2))
    EXPECT_TRUE(ball->UsesTexturePages());
    ASSERT_TRUE(ball->HasMasks());
    EXPECT_EQ(ball->GetMaskCount(), 2);
    EXPECT_TRUE(ball->GetSeparateMasks());
    const SpriteMask* hole = ball->GetMask(0);
    // Mask bytes follow the pixel layout: (6, 7) is opaque and reads 1, while (7, 7) and (8, 8)
    // are in the hole and read 0.
    EXPECT_EQ(hole->bytes[7 * 16 + 6], 1);
    EXPECT_EQ(hole->bytes[7 * 16 + 7], 0);
    EXPECT_EQ(hole->bytes[8 * 16 + 8], 0);
    // Frame 1 is all yellow, so its mask has no hole.
    EXPECT_EQ(ball->GetMask(1)->bytes[7 * 16 + 7], 1);
    const SpriteRect box = ball->GetBoundingBox();
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 15);
    EXPECT_EQ(box.bottom, 15);
    // Three frames with one mask share it; with three masks each has its own.
    const CSprite* shared = Sprite_Data(Sprite_Find("spr_shared"));
    EXPECT_EQ(shared->GetMaskCount(), 1);
    EXPECT_FALSE(shared->GetSeparateMasks());
    EXPECT_EQ(shared->GetMask(0)->bytes[7 * 16 + 7], 1);  // the union of all frames
    // Without masks the radius is still known.
    const CSprite* plain = Sprite_Data(Sprite_Find("spr_box"));
    EXPECT_FALSE(plain->HasMasks());
    EXPECT_EQ(plain->GetBoundingRadius(), 12);
    EXPECT_STREQ(Sprite_GetName(2), "spr_box");
    EXPECT_STREQ(Sprite_GetName(-1), "<undefined>");
}

TEST_F(SpriteGameTest, DrawsAtItsOriginWithHolesAndWrappedFrames)
{
    OpenFrame();
    const CSprite* ball = Sprite_Data(0);
    ball->DrawSimple(0, 32, 24);  // the frame spans 24..40 across, 16..32 down
    EXPECT_EQ(At(25, 17), kRed);
    EXPECT_EQ(At(38, 17), kGreen);
    EXPECT_EQ(At(25, 30), kBlue);
    EXPECT_EQ(At(38, 30), kWhite);
    EXPECT_EQ(At(31, 23), kBlack);  // the hole
    EXPECT_EQ(At(23, 17), kBlack);
    ball->DrawSimple(-1, 8, 8);     // index -1 of 2 frames is frame 1
    EXPECT_EQ(At(4, 4), kYellow);
    GR_D3D_Finish_Frame(false);
}

TEST_F(SpriteGameTest, DrawsTurnedAndScaledAboutItsOrigin)
{
    OpenFrame();
    // Twice the size, a quarter turn counter-clockwise about (32, 24): the
    // top-left quadrant lands below-left of the origin.
    Sprite_Data(0)->Draw(0, 32, 24, 2, 2, 90, 0xFFFFFF, 1);
    EXPECT_EQ(At(20, 30), kRed);
    EXPECT_EQ(At(20, 15), kGreen);
    EXPECT_EQ(At(44, 30), kBlue);
    EXPECT_EQ(At(44, 15), kWhite);
    // Scaled twice, the 16 x 16 frame covers 32 pixels, 16 on each side of the origin (x 16 to
    // 48); x 12 lies outside it and stays black.
    EXPECT_EQ(At(12, 30), kBlack);
    GR_D3D_Finish_Frame(false);
}

TEST_F(SpriteGameTest, CullingUsesTheRadiusEvenWithoutMasks)
{
    OpenFrame();
    const CSprite* plain = Sprite_Data(Sprite_Find("spr_box"));
    GR_Set_View_Cull_Rect(0, 0, 10, 47);  // the origin (32, 24) lies 22 pixels right of it
    plain->DrawSimple(0, 32, 24);
    EXPECT_EQ(At(30, 24), kBlack);
    GR_Set_View_Cull_Rect(0, 0, 21, 47);  // the radius (12) reaches into it
    plain->DrawSimple(0, 32, 24);
    EXPECT_EQ(At(30, 24), kYellow);
    GR_D3D_Finish_Frame(false);
}

// ---- The table at run time --------------------------------------------------------

// A program folder and a save folder in a temporary folder.
class SpriteTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pointing XDG_DATA_HOME into the temporary folder puts the save directory there.
        env_.Set("XDG_DATA_HOME", dir_.File("data").c_str());
        LoadSave_SetGameFile(dir_.File("game.win").c_str());
        LoadSave_SetGameName("Sprites");
        ASSERT_NE(GetSaveDirectory(), nullptr);
        save_ = GetSaveDirectory();
        qmtest::WriteBytes(dir_.File("ball.png"), qmtest::EncodePng(Ball(), 16, 16));
        qmtest::WriteBytes(dir_.File("strip.png"), qmtest::EncodePng(std::vector<uint32_t>(100 * 4, kYellow), 100, 4));
        qmtest::WriteFile(dir_.File("broken.png"), "\x89PNG but not really");
        // Keeps the table's console output out of the test log; TearDown reads the capture and
        // discards it.
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        testing::internal::GetCapturedStdout();
        Sprite_DeleteAll();
        LoadSave_Free();
    }
    qmtest::TempDir dir_;
    std::string save_;
    qmtest::EnvironmentGuard env_;  // XDG_DATA_HOME
};

TEST_F(SpriteTableTest, FailedAddsLeaveNoSlotAndUndecodableFilesFail)
{
    // A missing file, undecodable bytes and a null name each give -1 and leave Sprite_Number at 0.
    EXPECT_EQ(Sprite_Add("missing.png", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Add("broken.png", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Add(nullptr, 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Number(), 0);
    const int index = Sprite_Add("ball.png", 1, true, true, false, true, 3, 4);
    EXPECT_EQ(index, 0);
    // Added sprites are named __newsprite followed by their index.
    EXPECT_STREQ(Sprite_GetName(index), "__newsprite0");
    const CSprite* ball = Sprite_Data(index);
    EXPECT_EQ(ball->GetXOrigin(), 3);
    EXPECT_TRUE(ball->HasMasks());  // transparent and precise: masks from the alpha
    EXPECT_FALSE(Sprite_Replace(index, "broken.png", 1, true, true, false, true, 0, 0));
    // Replace fails both for bytes that do not decode and for an index with no sprite.
    EXPECT_FALSE(Sprite_Replace(5, "ball.png", 1, true, true, false, true, 0, 0));
}

TEST_F(SpriteTableTest, StripsCutIntoFramesAndTheSaveFolderComesFirst)
{
    // The 100-pixel-wide strip is cut into 3 frames of 33 pixels each (100 / 3 rounded down).
    const int strip = Sprite_Add("strip.png", 3, false, false, false, true, 0, 0);
    ASSERT_GE(strip, 0);
    EXPECT_EQ(Sprite_Data(strip)->GetFrameCount(), 3);
    EXPECT_EQ(Sprite_Data(strip)->GetWidth(), 33);
    // Frame 2 is the last of the three, so it yields a bitmap that the caller deletes; frame 3
    // yields null.
    CBitmap32* saved = Sprite_Data(strip)->SaveToFile(2);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetWidth(), 33);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(saved->GetData().pixels);
    EXPECT_EQ(bytes[0], 0xFF);  // R, G, B, A of yellow
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0xFF);
    delete saved;
    EXPECT_EQ(Sprite_Data(strip)->SaveToFile(3), nullptr);
    // The same name in the save folder wins over the program folder.
    qmtest::WriteBytes(save_ + "ball.png", qmtest::EncodePng(std::vector<uint32_t>(8 * 2, kYellow), 8, 2));
    const int ball = Sprite_Add("ball.png", 1, false, false, false, true, 0, 0);
    ASSERT_GE(ball, 0);
    // A width of 8 shows that the save folder's copy, not the 16-wide program folder file, was
    // loaded.
    EXPECT_EQ(Sprite_Data(ball)->GetWidth(), 8);
}

TEST_F(SpriteTableTest, DuplicateAssignDeleteAndFind)
{
    const int a = Sprite_Add("ball.png", 1, true, true, false, true, 8, 8);
    ASSERT_EQ(a, 0);
    const int copy = Sprite_Duplicate(a);
    EXPECT_EQ(copy, 1);
    EXPECT_EQ(Sprite_Data(copy)->GetXOrigin(), 8);
    EXPECT_TRUE(Sprite_Data(copy)->HasMasks());
    EXPECT_EQ(Sprite_Duplicate(7), -1);
    EXPECT_TRUE(Sprite_Delete(a));
    EXPECT_FALSE(Sprite_Exists(a));
    // Deleting empties the slot but keeps the count at 2, and the deleted sprite's name is no
    // longer found.
    EXPECT_EQ(Sprite_Number(), 2);
    EXPECT_STREQ(Sprite_GetName(a), "<undefined>");
    EXPECT_EQ(Sprite_Find("__newsprite0"), -1);
    EXPECT_EQ(Sprite_Find("__newsprite1"), 1);
    EXPECT_FALSE(Sprite_Assign(1, a));  // an unused source
    EXPECT_TRUE(Sprite_Assign(a, copy));  // an unused destination gets a sprite
    // Slot a now holds a copy of the one-frame sprite.
    EXPECT_EQ(Sprite_Data(a)->GetFrameCount(), 1);
    EXPECT_FALSE(Sprite_Delete(9));
}

TEST_F(SpriteTableTest, UrlResponsesThatDoNotDecodeReportFailure)
{
    // An address gets a slot at once with no frames; the frames arrive later through
    // Sprite_OnUrlLoaded.
    const int index = Sprite_Add("https://example.invalid/ball.png", 1, true, true, false, true, 0, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(Sprite_Data(index)->GetFrameCount(), 0);
    const SpriteUrlLoad record{index, 1, 0, 0, kSpriteUrlTransparent | kSpriteUrlPrecise};
    const std::vector<uint8_t> good = qmtest::EncodePng(Ball(), 16, 16);
    const char junk[] = "<html>not found</html>";
    struct Case {
        const void* data;
        int size;
        double status;
    } cases[] = {{junk, int(sizeof junk), -1}, {nullptr, 0, -1}, {good.data(), int(good.size()), 0}};
    for (const Case& c : cases) {
        int32_t map = -1;
        EXPECT_EQ(Sprite_OnUrlLoaded("https://example.invalid/ball.png", &record, c.data, c.size, &map),
                  kSpriteUrlEvent);
        CDS_Map* result = DsMaps().Find(map);
        ASSERT_NE(result, nullptr);
        const ScriptValue* status = result->Find(&qmtest::Val("status"));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->real, c.status);
        const ScriptValue* id = result->Find(&qmtest::Val("id"));
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->real, index);
        DsMaps().Destroy(map);
    }
    // Only the valid PNG added a frame.
    EXPECT_EQ(Sprite_Data(index)->GetFrameCount(), 1);
}

}  // namespace
