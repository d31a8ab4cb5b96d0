// Room transitions drawn from two pictures of a 640 x 480 window: the old
// room red, the new one blue; every kind's first frame and middle frame
// against hand-computed pixels.  Also the step count and the defined table.
#include "graphics_fixture.h"

#include "graphics/surface.h"
#include "graphics/transition.h"

namespace gfxtest {
namespace {

constexpr int kScriptRed = 0x0000FF;
constexpr int kScriptBlue = 0xFF0000;
constexpr uint32_t kOld = 0xFFFF0000u;   // red
constexpr uint32_t kNew = 0xFF0000FFu;   // blue
constexpr uint32_t kBlack = 0xFF000000u;

void DrawOldRoom() { GR_Draw_Clear_Alpha(kScriptRed, 1.0f); }

class TransitionTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        Start(640, 480, 0);
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Transition_Steps(8);
    }
    void TearDown() override
    {
        GR_Surface_Free_All();
        GR_Transition_Steps(kTransitionDefaultSteps);
        GR_D3D_Finish_Frame(false);
        GraphicsTest::TearDown();
    }
    // The two pictures, then `kind` at t drawn on a white screen.
    void Draw(int kind, double t)
    {
        ASSERT_TRUE(GR_Transition_Start(kind, DrawOldRoom));
        ASSERT_EQ(GR_Surface_Get_Target(), GR_Transition_New_Surface());
        GR_Draw_Clear_Alpha(kScriptBlue, 1.0f);
        ASSERT_TRUE(GR_Surface_Reset_Target());
        GR_Draw_Clear_Alpha(0xFFFFFF, 1.0f);
        GR_Transition_Draw(kind, t);
    }
};

struct Expected {
    int x, y;
    uint32_t colour;
};

struct KindCase {
    int kind;
    std::vector<Expected> first;    // t = 0
    std::vector<Expected> middle;   // t = 0.5
};

const std::vector<Expected> kAllOld = {{0, 0, kOld}, {320, 240, kOld}, {639, 479, kOld}};

const KindCase kCases[] = {
    {1, kAllOld, {{319, 240, kNew}, {320, 240, kOld}}},
    {2, kAllOld, {{319, 240, kOld}, {320, 240, kNew}}},
    {3, kAllOld, {{320, 239, kNew}, {320, 240, kOld}}},
    {4, kAllOld, {{320, 239, kOld}, {320, 240, kNew}}},
    {5, kAllOld, {{160, 120, kNew}, {159, 120, kOld}, {479, 359, kNew}, {480, 359, kOld}}},
    {6, kAllOld, {{319, 240, kNew}, {320, 240, kOld}}},
    {7, kAllOld, {{319, 240, kOld}, {320, 240, kNew}}},
    {8, kAllOld, {{320, 239, kNew}, {320, 240, kOld}}},
    {9, kAllOld, {{320, 239, kOld}, {320, 240, kNew}}},
    // Eight steps: stripes 80 pixels wide every 160; at t = 0 the first one shows.
    {10, {{40, 240, kNew}, {100, 240, kOld}}, {{79, 240, kNew}, {80, 240, kOld}, {480, 240, kNew}, {560, 240, kOld}}},
    {11, kAllOld, {{79, 240, kNew}, {80, 240, kOld}, {480, 240, kNew}, {560, 240, kOld}}},
    {12, {{320, 30, kNew}, {320, 70, kOld}}, {{320, 59, kNew}, {320, 60, kOld}, {320, 120, kNew}}},
    {13, kAllOld, {{320, 59, kNew}, {320, 60, kOld}, {320, 120, kNew}}},
    {14, kAllOld, {{319, 240, kNew}, {320, 240, kOld}}},
    {15, kAllOld, {{319, 240, kOld}, {320, 240, kNew}}},
    {16, kAllOld, {{320, 239, kNew}, {320, 240, kOld}}},
    {17, kAllOld, {{320, 239, kOld}, {320, 240, kNew}}},
    // Half size about the centre: whatever the angle, the circle of radius
    // 115 around the centre is inside the 320 x 240 picture.
    {18, kAllOld, {{320, 240, kNew}, {435, 240, kNew}, {205, 240, kNew}, {320, 355, kNew}, {320, 125, kNew},
                   {5, 5, kOld}, {634, 474, kOld}}},
    {19, kAllOld, {{320, 240, kNew}, {435, 240, kNew}, {205, 240, kNew}, {320, 355, kNew}, {320, 125, kNew},
                   {5, 5, kOld}, {634, 474, kOld}}},
    {20, kAllOld, {{320, 240, 0xFF80007Fu}}},
    // Fading through black: the old picture at alpha 0 half way.
    {21, kAllOld, {{320, 240, kBlack}, {0, 0, kBlack}}},
};

TEST_F(TransitionTest, EveryKindsFirstAndMiddleFrame)
{
    for (const KindCase& c : kCases) {
        for (const double t : {0.0, 0.5}) {
            Draw(c.kind, t);
            for (const Expected& e : t == 0 ? c.first : c.middle) {
                // Colours only: blending leaves its own alpha in the screen.
                EXPECT_TRUE(ColourNear(ScreenPixel(e.x, e.y) | 0xFF000000u, e.colour, 1))
                    << "kind " << c.kind << " at t " << t << ", pixel (" << e.x << ", " << e.y << ")";
            }
        }
    }
}

TEST_F(TransitionTest, TheLastFrameIsTheNewRoomAndFinishFreesBothPictures)
{
    Draw(10, 1.0);
    EXPECT_EQ(ScreenPixel(100, 100), kNew);
    GR_D3D_Finish_Frame(false);
    // A room speed of 0 counts as one step a second (one pause between the
    // two frames of a single step), never a division by zero.
    GR_Transition_Steps(1);
    EXPECT_FALSE(GR_Transition_Finish(0));
    EXPECT_EQ(GR_Transition_Old_Surface(), -1);
    EXPECT_EQ(GR_Transition_New_Surface(), -1);
    EXPECT_EQ(GR_Surface_Get_Target(), -1);
    EXPECT_EQ(GR_Transition_Kind(), 0);
    ASSERT_TRUE(GR_D3D_Start_Frame());
}

TEST_F(TransitionTest, KindsOutsideTheTableStartNothing)
{
    for (int kind : {0, 22, -1}) {
        EXPECT_FALSE(TransFunctionExists(kind));
        ASSERT_TRUE(GR_Transition_Start(kind, DrawOldRoom));
        EXPECT_EQ(GR_Transition_Old_Surface(), -1);
        EXPECT_EQ(GR_Surface_Get_Target(), -1);
    }
    EXPECT_TRUE(TransFunctionExists(1));
    EXPECT_TRUE(TransFunctionExists(21));
}

TEST(TransitionSettings, StepsAndTheDefinedTable)
{
    GR_Transition_Steps(0);
    EXPECT_EQ(GR_Transition_Get_Steps(), 1);
    GR_Transition_Steps(kTransitionDefaultSteps);
    EXPECT_EQ(GR_Transition_Get_Steps(), 80);

    GR_Transition_Free_Defined();
    GR_Transition_Define(0, "zero", 1);
    GR_Transition_Define(1000000, "big", 1);
    EXPECT_EQ(GR_Transition_Defined_Count(), 0);
    GR_Transition_Define(5, "spin", 3);
    EXPECT_EQ(GR_Transition_Defined_Count(), 1005);
    EXPECT_EQ(GR_Transition_Defined_Script(5), 3);
    EXPECT_STREQ(GR_Transition_Defined_Name(5), "spin");
    EXPECT_EQ(GR_Transition_Defined_Script(4), -1);
    GR_Transition_Define(5, "a much longer name than before", 4);
    EXPECT_STREQ(GR_Transition_Defined_Name(5), "a much longer name than before");
    GR_Transition_Define(5, nullptr, 4);
    EXPECT_EQ(GR_Transition_Defined_Name(5), nullptr);
    GR_Transition_Free_Defined();
}

}  // namespace
}  // namespace gfxtest
