/*
 * Tests the viewport slot table and the window values kept beside it. Views are recorded into
 * numbered slots, counted and cleared. Positions are mapped from room to window through one slot,
 * and from window back to room through whichever slot holds the point. The first fixture runs
 * without a window and clears every slot around each test, because the slots are shared state. The
 * second fixture starts SDL video and opens a 400 x 300 window first, and the last test checks
 * that an oversized window request is cut to the display.
 */
#include <gtest/gtest.h>

#include "world/viewports.h"

namespace {

// Without a window the client and port sizes are 0, so these tests use the
// slot mapping's room side, which does not depend on them, and the reverse
// mapping.
class ViewportsTest : public ::testing::Test {
protected:
    // Clearing on both sides keeps slots recorded by one test from being seen by the next.
    void SetUp() override { GR_Views_Clear_All(); }
    void TearDown() override { GR_Views_Clear_All(); }
};

TEST_F(ViewportsTest, SlotsCountOnceAndClearIgnoresOutsideSlots) {
    // Recording slot 3 twice still counts as one slot, and slot 32 leaves the count at 1, so it
    // falls outside the table.
    GR_Views_Record(3, 0, 0, 100, 100, 0, 0, 100, 100, 0, -1);
    GR_Views_Record(3, 0, 0, 100, 100, 0, 0, 100, 100, 0, -1);
    GR_Views_Record(32, 0, 0, 100, 100, 0, 0, 100, 100, 0, -1);
    EXPECT_EQ(GR_Views_Count(), 1);
    // Clearing slot 40, which is outside the table, changes nothing, and a second clear of slot 3
    // finds it already free.
    GR_Views_Clear(40);
    GR_Views_Clear(3);
    GR_Views_Clear(3);
    EXPECT_EQ(GR_Views_Count(), 0);
}

TEST_F(ViewportsTest, RoomToWindowThroughAScaledAndARotatedView) {
    // A 200 x 100 room area drawn into a 400 x 200 port at (10, 20).
    GR_Views_Record(0, 10, 20, 400, 200, 100, 50, 200, 100, 0, -1);
    int x = 0, y = 0;
    // The scale is 400 / 200 = 2, so room (150, 75) becomes ((150 - 100) * 2 + 10, (75 - 50) * 2 +
    // 20) = (110, 70).
    GR_Views_Room_To_Window(0, 150, 75, &x, &y);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 70);
    // Half-way values round to the even neighbour.
    GR_Views_Room_To_Window(0, 100.25f, 50.25f, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    // Turned by 90 degrees, the view's centre stays the port's centre.
    GR_Views_Record(1, 0, 0, 100, 100, 0, 0, 100, 100, 90, -1);
    GR_Views_Room_To_Window(1, 50, 50, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
    // A slot not in use leaves the room position, rounded.
    GR_Views_Room_To_Window(5, 2.5f, 3.5f, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 4);
}

TEST_F(ViewportsTest, MappingThroughASlotNotInUseLeavesTheOutputs) {
    int x = 7, y = 8;
    // Both the unused slot 2 and the negative slot -1 return false without writing x or y.
    EXPECT_FALSE(GR_Views_Mouse(2, 50, 50, &x, &y));
    EXPECT_FALSE(GR_Views_Mouse(-1, 50, 50, &x, &y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // Reading the mouse through an unused slot gives 0.
    EXPECT_EQ(GR_Views_Mouse_Get_X(5), 0);
}

}  // namespace

#include "platform/sdl_video.h"
#include "world/main_window.h"

namespace {

class ViewportsInWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char error[256];
        // When initialisation fails, the error text in the buffer is printed with the assertion.
        ASSERT_TRUE(SdlVideo_Init(error, sizeof error)) << error;
        ASSERT_NE(Window_Create(400, 300), nullptr);
        GR_Views_Clear_All();
    }
    void TearDown() override {
        GR_Views_Clear_All();
        Window_Destroy();
        SdlVideo_Quit();
    }
};

TEST_F(ViewportsInWindowTest, OverlappingViewsMapThroughTheHigherSlotThatHoldsThePoint) {
    int x = 0, y = 0;
    GR_Views_Window_To_Room(120, 90, &x, &y);  // no view: the area scaled whole
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 90);
    GR_Views_Record(0, 0, 0, 400, 300, 0, 0, 400, 300, 0, -1);
    GR_Views_Record(1, 0, 0, 200, 150, 1000, 1000, 100, 75, 0, -1);
    // Slot 1 covers the port's top-left 200 x 150 and shows 100 x 75 of room from (1000, 1000), a
    // scale of 0.5, so (50, 50) maps to (1025, 1025). The point (300, 250) lies outside slot 1, so
    // slot 0's one-to-one view maps it.
    GR_Views_Window_To_Room(50, 50, &x, &y);
    EXPECT_EQ(x, 1025);
    EXPECT_EQ(y, 1025);
    GR_Views_Window_To_Room(300, 250, &x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 250);
}

TEST_F(ViewportsInWindowTest, ARotatedViewTurnsTheMouseAboutItsCentre) {
    GR_Views_Record(0, 0, 0, 400, 300, 0, 0, 400, 300, 180, -1);
    int x = 0, y = 0;
    // A 180-degree turn about the centre (200, 150) sends (100, 100) to (400 - 100, 300 - 100) =
    // (300, 200).
    EXPECT_TRUE(GR_Views_Mouse(0, 100, 100, &x, &y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
}

TEST_F(ViewportsInWindowTest, CursorCodesAndWindowValues) {
    // A negative cursor code is kept and read back as given.
    GR_Window_Set_Cursor(-20);
    EXPECT_EQ(GR_Window_Get_Cursor(), -20);
    GR_Window_Set_Cursor(5);
    EXPECT_EQ(GR_Window_Get_Cursor(), 5);
    GR_Window_Set_Color(0x12345678);
    // Only the low 24 bits of the colour are kept, so 0x12345678 reads back as 0x345678.
    EXPECT_EQ(GR_Window_Get_Color(), 0x345678u);
    // A null caption reads back as the empty string, and the UTF-8 bytes of the next caption come
    // back unchanged.
    GR_Window_Set_Caption(nullptr);
    EXPECT_STREQ(GR_Window_Get_Caption(), "");
    GR_Window_Set_Caption("Caf\xC3\xA9");
    EXPECT_STREQ(GR_Window_Get_Caption(), "Caf\xC3\xA9");
    EXPECT_TRUE(Window_IsActive()) << "an offscreen window counts as active";
    EXPECT_EQ(GR_Window_Get_Width(), 400);
    EXPECT_EQ(GR_Get_Port_Width(), 400);
}

}  // namespace

namespace {

TEST(MainWindow, ARequestedSizeLargerThanTheScreenIsCutToIt) {
    char error[256];
    ASSERT_TRUE(SdlVideo_Init(error, sizeof error)) << error;
    int screenWidth = 0, screenHeight = 0;
    SdlVideo_GetDisplaySize(&screenWidth, &screenHeight);
    // Both sides are asked for far past the display, and each is cut to the display's own size.
    ASSERT_NE(Window_Create(screenWidth + 3000, screenHeight + 2000), nullptr);
    EXPECT_EQ(GR_Window_Get_Width(), screenWidth);
    EXPECT_EQ(GR_Window_Get_Height(), screenHeight);
    Window_Destroy();
    SdlVideo_Quit();
}

}  // namespace
