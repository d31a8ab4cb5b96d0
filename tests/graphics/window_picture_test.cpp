// Frames drawn straight into the window's back buffer (a window with an
// alpha channel, the picture shown 1:1) against the same frames drawn into
// the screen texture and copied into the window (a window without one):
// every read-back, surface and shown frame has the same pixels both ways.
#include <functional>

#include "graphics/surface.h"
#include "graphics/text.h"
#include "graphics_fixture.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"

namespace gfxtest {
namespace {

// What one run of the frames saw, in order: pictures read back and shown,
// and after each frame whether the window held the screen.
struct Seen {
    std::vector<std::vector<uint32_t>> pictures;
    std::vector<bool> held;
};

class WindowPictureTest : public GraphicsTest {
protected:
    void SetUp() override {}
    void TearDown() override {}

    // The scenes below, in a window with or without an alpha channel.
    Seen Run(bool alphaWindow)
    {
        // Video started first: starting it resets the GL attributes.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alphaWindow ? 8 : 0);
        Start(kWidth, kHeight, 0);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        Seen seen;
        if (HasFatalFailure()) return seen;
        std::vector<uint32_t> image(16 * 16);
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint32_t(0x30 + i % 200) << 24 | uint32_t(i * 0x010307u);
        const int sprite = Sprite_AddFromPixels(image.data(), 16, 16, 1, false, false, 0, 0);
        const CSprite* s = Sprite_Data(sprite);
        GR_Text_Set_Font(-1);
        const auto scene = [&] {
            s->DrawSimple(0, 5, 7);
            s->Draw(0, 30, 20, 1.5f, 1, 20, 0xFFFFFF, 0.7f);
            GR_Draw_Rectangle(2, 30, 40, 44, true);
            GR_Draw_Line(0, 0, 63, 47);
            GR_Draw_Circle(48, 12, 9, false);
            GR_Text_Draw(3, 2, "Hi#yo", -1, -1);
        };
        const auto keep = [&] { seen.pictures.push_back(Screen()); };
        const auto frame = [&](const std::function<void()>& draw) {
            ASSERT_TRUE(GR_D3D_Start_Frame());
            GR_SetViewport(0, 0, kWidth, kHeight);
            GR_SetViewProjection(0, 0, kWidth, kHeight, 0);
            GR_SetColor(0xFFFFFF);
            GR_SetAlpha(1.0f);
            draw();
            ASSERT_TRUE(GR_D3D_Finish_Frame(true, true));
            seen.held.push_back(gl::WindowHoldsPicture());
            GR_D3D_Show_Pending_Frame();
            // What the window shows (its alpha, when it has one, shows nothing).
            int w = 0, h = 0;
            std::vector<uint32_t> shown = Window(&w, &h);
            for (uint32_t& pixel : shown) pixel &= 0xFFFFFFu;
            seen.pictures.push_back(std::move(shown));
        };
        const auto clear = [] { GR_Draw_Clear_Alpha(0x302010, 1.0f); };
        // Plain frames: the first goes through the screen texture either way.
        for (int i = 0; i < 3; ++i) frame([&] { clear(); scene(); keep(); });
        // A frame that builds on the last one without clearing.
        frame([&] { s->Draw(0, 40, 30, 1, 1, 0, 0x00FFFF, 0.5f); keep(); });
        frame([&] { clear(); scene(); });
        // Read-backs in the middle of a frame, with drawing after them.
        frame([&] {
            clear();
            scene();
            const uint32_t pixel = uint32_t(GR_Screen_GetPixel(10, 10));
            GR_Draw_Rectangle(50, 40, 60, 46, false);
            keep();
            seen.pictures.push_back({pixel});
        });
        // A surface drawn into, then drawn onto the screen; the screen copied
        // into another surface.
        frame([&] {
            clear();
            const int surface = GR_Surface_Create(20, 16);
            ASSERT_TRUE(GR_Surface_Set_Target(surface));
            GR_Draw_Clear_Alpha(0x0000FF, 0.5f);
            s->DrawSimple(0, 2, 2);
            ASSERT_TRUE(GR_Surface_Reset_Target());
            scene();
            GR_Surface_Draw(surface, 40, 4);
            uint32_t* pixels = GR_Surface_Read_Pixels(surface, 0, 0, 20, 16);
            ASSERT_NE(pixels, nullptr);
            seen.pictures.emplace_back(pixels, pixels + 20 * 16);
            MemoryManager::Free(pixels);
            GR_Surface_Free(surface);
            keep();
        });
        // A clear of part of the screen only, then a frame whose first
        // drawing is not a clear.
        frame([&] {
            GR_SetViewport(8, 8, 20, 20);
            clear();
            GR_SetViewport(0, 0, kWidth, kHeight);
            scene();
        });
        frame([&] { scene(); clear(); s->DrawSimple(0, 20, 20); });
        frame([&] { clear(); scene(); });
        Sprite_Delete(sprite);
        GR_Text_Free_Default_Font();
        Stop();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return seen;
    }
};

TEST_F(WindowPictureTest, FramesDrawnIntoTheWindowMatchFramesCopiedThere)
{
    const Seen direct = Run(true);
    const Seen copied = Run(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(direct.pictures.size(), copied.pictures.size());
    for (size_t i = 0; i < direct.pictures.size(); ++i) {
        const std::vector<uint32_t>& a = direct.pictures[i];
        const std::vector<uint32_t>& b = copied.pictures[i];
        ASSERT_EQ(a.size(), b.size()) << "picture " << i;
        for (size_t p = 0; p < a.size(); ++p) {
            ASSERT_EQ(a[p], b[p]) << "picture " << i << ", pixel (" << p % kWidth << ", " << p / kWidth << ")";
        }
    }
    // The window held the screen at the end of the frames that cleared all
    // of it (the first frame excepted: nothing was shown 1:1 yet) and read
    // nothing back after: a read-back, a frame building on the last one or
    // a partial clear leaves the rest of the frame to the screen texture.
    EXPECT_EQ(direct.held, (std::vector<bool>{false, false, false, false, true, false, false, false, true, true}));
    EXPECT_EQ(copied.held, std::vector<bool>(copied.held.size(), false));
}

}  // namespace
}  // namespace gfxtest
