// Room drawing: background layers under everything, instances and tiles
// merged by depth (an instance before a tile of the same depth), very deep
// instances still in front of the layers, views scaled into their ports and
// views following an instance.
#include "graphics/graphics_fixture.h"
#include "resources/background.h"
#include "resources/sprite_table.h"
#include "world/instance.h"
#include "world/main_loop.h"
#include "world/room.h"
#include "world/room_draw.h"
#include "support/png_files.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

std::vector<uint8_t> RedSquarePng()
{
    return qmtest::EncodePng(std::vector<uint32_t>(16, kRed), 4, 4);
}

class RoomDrawTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        g_RunValues.cursorSprite = -1;
        const std::vector<uint8_t> png = RedSquarePng();
        testing::internal::CaptureStdout();
        sprite_ = Sprite_CreateFromSurface();
        Sprite_Data(sprite_)->LoadFromMemory(png.data(), int(png.size()), 1, false, false, false, 0, 0, true);
        sky_ = Background_AddNew();
        Background_Data(sky_)->CreateColor(8, 8, 0xFF0000, true);  // script blue
        grass_ = Background_AddNew();
        Background_Data(grass_)->CreateColor(4, 4, 0x00FF00, true);
        testing::internal::GetCapturedStdout();
        room_.width = kWidth;
        room_.height = kHeight;
        room_.colour = 0;
        room_.backgrounds[0].visible = true;
        room_.backgrounds[0].index = sky_;
    }
    void TearDown() override
    {
        room_.Clear();
        Sprite_DeleteAll();
        Background_Free();
        GraphicsTest::TearDown();
    }
    CInstance* Add(float x, float y, float depth)
    {
        auto* instance = new CInstance(x, y, 100001 + count_++, -1, false);
        instance->SetSpriteIndex(sprite_);
        instance->StoreDepth(depth);
        room_.AddInstance(instance);
        return instance;
    }
    void Draw()
    {
        ASSERT_TRUE(GR_D3D_Start_Frame());
        Room_Draw(&room_);
        Graphics::Flush();
    }

    CRoom room_;
    int sprite_ = -1, sky_ = -1, grass_ = -1, count_ = 0;
};

TEST_F(RoomDrawTest, LayersThenInstancesAndTilesByDepth)
{
    Add(10, 10, 0);
    Add(30, 10, 20000);  // deeper than any item may be drawn, but over the layers
    RoomTile tile{12, 10, grass_, 0, 0, 4, 4, 0, 10000001, 1, 1, 0xFFFFFF, 1, true};
    room_.AddTile(tile);
    Draw();
    EXPECT_EQ(ScreenPixel(40, 40), kBlue);   // the background layer, tiled
    EXPECT_EQ(ScreenPixel(10, 11), kRed);
    EXPECT_EQ(ScreenPixel(13, 11), kGreen);  // the tile over the instance of its depth
    EXPECT_EQ(ScreenPixel(31, 11), kRed);
    GR_D3D_Finish_Frame(false);
}

TEST_F(RoomDrawTest, InvisibleAndDestroyedInstancesAreSkipped)
{
    Add(10, 10, 0)->visible = false;
    Add(20, 10, 0)->markedForDeletion = true;
    Draw();
    EXPECT_EQ(ScreenPixel(11, 11), kBlue);
    EXPECT_EQ(ScreenPixel(21, 11), kBlue);
    GR_D3D_Finish_Frame(false);
}

TEST_F(RoomDrawTest, AViewIsScaledIntoItsPort)
{
    room_.viewsEnabled = true;
    RoomView& view = room_.views[0];
    view.visible = true;
    view.xview = 0, view.yview = 0, view.wview = 32, view.hview = 24;
    view.xport = 0, view.yport = 0, view.wport = kWidth, view.hport = kHeight;
    Add(10, 10, 0);
    Draw();
    EXPECT_EQ(ScreenPixel(21, 21), kRed);   // (10, 10) to (14, 14) shown twice as large
    EXPECT_EQ(ScreenPixel(27, 27), kRed);
    EXPECT_EQ(ScreenPixel(29, 29), kBlue);
    GR_D3D_Finish_Frame(false);
}

TEST_F(RoomDrawTest, ViewsFollowAnInstanceWithinTheRoom)
{
    room_.width = room_.height = 2000;
    room_.viewsEnabled = true;
    RoomView& view = room_.views[0];
    view.visible = true;
    view.wview = 640, view.hview = 480, view.hborder = 32, view.vborder = 32;
    view.wport = kWidth, view.hport = kHeight;
    CInstance* followed = Add(700, 10, 0);
    view.object = followed->GetId();
    Draw();
    EXPECT_EQ(view.xview, 92);
    EXPECT_EQ(view.yview, 0);
    followed->SetPosition(1990, 10);
    view.hspeed = 100;   // at most 100 pixels a frame
    Room_Draw(&room_);
    EXPECT_EQ(view.xview, 192);
    followed->markedForDeletion = true;  // no live instance: the view stays
    Room_Draw(&room_);
    EXPECT_EQ(view.xview, 192);
    GR_D3D_Finish_Frame(false);
}

}  // namespace
