// Frames, clears, blending, alpha test, modulation, views and projections,
// letterboxing: pixel checks on known scenes.
#include "graphics_fixture.h"

#include "foundation/matrix.h"

namespace gfxtest {
namespace {

using FrameTest = GraphicsTest;

// Script colours are 0xBBGGRR and screen pixels are 0xAARRGGBB. So 0xFF8040 reads as B=FF, G=80,
// R=40 and appears as 0x004080FF. GR_Draw_Clear leaves alpha 0, while alpha 0.5 yields 0x7F.
TEST_F(FrameTest, ClearFillsTheScreenWithTheScriptColourAndAlpha)
{
    struct Case {
        int colour;
        float alpha;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x0000FF, -1.0f, 0x00FF0000u},   // draw_clear: script red, alpha byte 0
        {0x00FF00, -1.0f, 0x0000FF00u},
        {0xFF8040, -1.0f, 0x004080FFu},
        {0x0000FF, 1.0f, 0xFFFF0000u},    // draw_clear_alpha
        {0x123456, 0.5f, 0x7F563412u},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(GR_D3D_Start_Frame());
        // A negative alpha in a case selects the clear that takes no alpha.
        if (c.alpha < 0.0f) {
            GR_Draw_Clear(uint32_t(c.colour));
        } else {
            GR_Draw_Clear_Alpha(c.colour, c.alpha);
        }
        // Opposite corners are checked, showing the clear covers the whole screen.
        EXPECT_EQ(ScreenPixel(0, 0), c.expected);
        EXPECT_EQ(ScreenPixel(kWidth - 1, kHeight - 1), c.expected);
        // The frame is closed each round; an open frame would make the next Start_Frame fail.
        GR_D3D_Finish_Frame(true);
    }
}

TEST_F(FrameTest, ClearCoversOnlyTheViewportAndSkipsWithoutFlags)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    // The viewport covers x 8 to 23 and y 4 to 11. The checks below sample just inside and just
    // outside each edge.
    GR_SetViewport(8, 4, 16, 8);
    GR_Draw_Clear_Alpha(0xFFFFFF, 1.0f);
    // With no flags, the clear draws nothing. Had it drawn, the sampled pixels would not be pure
    // white or black.
    Graphics::Clear(0x0000FF, 0.5f, 3, 0);   // no flags: nothing
    EXPECT_EQ(ScreenPixel(8, 4), 0xFFFFFFFFu);
    EXPECT_EQ(ScreenPixel(23, 11), 0xFFFFFFFFu);
    EXPECT_EQ(ScreenPixel(7, 4), 0xFF000000u);
    EXPECT_EQ(ScreenPixel(24, 11), 0xFF000000u);
    EXPECT_EQ(ScreenPixel(8, 12), 0xFF000000u);
    GR_D3D_Finish_Frame(false);
}

TEST_F(FrameTest, ASecondFrameOpenDoesNothingAndCloseWithoutOpenIsHarmless)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    // While a frame is open, a second begin returns false and does not push another render target.
    EXPECT_FALSE(Graphics::SceneBegin());
    EXPECT_EQ(Graphics::RenderTargetDepth(), 1);
    GR_D3D_Finish_Frame(true);
    // Closing with no frame open leaves the depth at 0 rather than below it.
    GR_D3D_Finish_Frame(true);
    EXPECT_EQ(Graphics::RenderTargetDepth(), 0);
}

// Background 0xFF4080C0 (opaque), source colour 0x80FF6020 (alpha 128).
TEST_F(FrameTest, EachBlendModeGivesTheDeviceFormula)
{
    const uint32_t background = 0xFF4080C0u;
    // The source alpha as a fraction, 128/255 ≈ 0.502.
    const double sa = 128.0 / 255.0;
    // Channels are listed in byte order, so index i lands at bit shift 8*i.
    const double src[4] = {0x20, 0x60, 0xFF, 0x80};   // b, g, r, a
    const double dst[4] = {0xC0, 0x80, 0x40, 0xFF};
    // Worked example for red in the normal mode: s=1, d=0x40/255≈0.251, v=0.502+0.251×0.498≈0.627,
    // which becomes 160 (0xA0). In the add mode, v≈0.753, which becomes 192.
    auto expected = [&](int mode) {
        uint32_t out = 0;
        for (int i = 0; i < 4; ++i) {
            const double s = src[i] / 255.0, d = dst[i] / 255.0;
            double v = 0.0;
            switch (mode) {
            case kBlendModeAdd: v = s * sa + d; break;
            case kBlendModeMax: v = s * sa + d * (1.0 - s); break;
            case kBlendModeSubtract: v = d * (1.0 - s); break;
            default: v = s * sa + d * (1.0 - sa); break;
            }
            // Results are clamped at 1, so an add that overflows saturates.
            v = v > 1.0 ? 1.0 : v;
            // Adding 0.5 rounds to the nearest byte.
            out |= uint32_t(v * 255.0 + 0.5) << (8 * i);
        }
        return out;
    };
    // Mode 4 is not a named mode, so the expected formula falls to the normal case.
    for (int mode : {kBlendModeNormal, kBlendModeAdd, kBlendModeMax, kBlendModeSubtract, 4}) {
        ASSERT_TRUE(GR_D3D_Start_Frame());
        // The background is given as 0xAARRGGBB. It goes through GR_Color_Swap and is masked to 24
        // bits, and the alpha of 1.0 makes it opaque.
        GR_Draw_Clear_Alpha(int(GR_Color_Swap(background) & 0xFFFFFF), 1.0f);
        GR_SetBlendMode(mode);
        Quad(0, 0, kWidth, kHeight, 0x80FF6020u);
        Graphics::Flush();
        // A tolerance of 1 per channel absorbs rounding differences against the device.
        EXPECT_TRUE(ColourNear(ScreenPixel(10, 10), expected(mode), 1)) << "blend mode " << mode;
        // The blend mode is restored before the frame closes, so the next round starts from
        // normal.
        GR_SetBlendMode(kBlendModeNormal);
        GR_D3D_Finish_Frame(false);
    }
    int source = 0, destination = 0;
    // These checks pin the factor pair that mode 4 reports.
    GR_SetBlendMode(4);
    GR_GetBlendMode(&source, &destination);
    EXPECT_EQ(source, 5);
    EXPECT_EQ(destination, 6);
}

TEST_F(FrameTest, AlphaTestDiscardsPixelsThatFailTheReference)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    // Blending is off, so a pixel that passes is written as it is. That is why the passing quad
    // keeps alpha 0x80.
    Graphics::SetRenderState(Graphics::kStateAlphaBlend, 0);
    Graphics::SetRenderState(Graphics::kStateAlphaTest, 1);
    // With a reference of 128 and greater-or-equal, alpha 0x7F (127) fails and 0x80 passes.
    Graphics::SetRenderState(Graphics::kStateAlphaRef, 128);
    Graphics::SetRenderState(Graphics::kStateAlphaFunc, 7);   // greater or equal
    Quad(0, 0, 32, kHeight, 0x7FFFFFFFu);
    Quad(32, 0, 64, kHeight, 0x80FFFFFFu);
    Graphics::Flush();
    EXPECT_EQ(ScreenPixel(10, 10), 0xFF000000u);
    EXPECT_EQ(ScreenPixel(40, 10), 0x80FFFFFFu);
    GR_D3D_Settings_Init();
    GR_D3D_Finish_Frame(false);
}

TEST_F(FrameTest, TexelsAreModulatedByTheVertexColour)
{
    const uint32_t texel = 0xFF4080C0u;
    std::vector<uint32_t> pixels(16 * 16, texel);
    const int id = GR_Texture_Create_From_Pixels(pixels.data(), 16 * 16 * 4, 16, 16);
    ASSERT_GE(id, 0);
    DeviceTexture* texture = GR_Texture_Get_Device(id);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    const float u = GR_Texture_Get_Width(id), v = GR_Texture_Get_Height(id);
    // Modulation halves each channel under grey 0x80: C0→60, 80→40, 40→20, while alpha stays FF.
    // The result is 0xFF204060 within 1.
    Quad(0, 0, 16, 16, 0xFF808080u, texture, u, v);
    // A white vertex colour leaves the texel unchanged.
    Quad(16, 0, 32, 16, 0xFFFFFFFFu, texture, u, v);
    Graphics::Flush();
    EXPECT_TRUE(ColourNear(ScreenPixel(5, 5), 0xFF204060u, 1));
    EXPECT_EQ(ScreenPixel(20, 5), texel);
    // With texture blending off the texel is taken as it is.
    GR_Texture_SetBlending(false);
    // A black vertex colour would make a modulated result black, so getting the texel back shows
    // that blending is off.
    Quad(32, 0, 48, 16, 0xFF000000u, texture, u, v);
    Graphics::Flush();
    EXPECT_EQ(ScreenPixel(40, 5), texel);
    // Texture blending is switched back on for the rest of the test.
    GR_Texture_SetBlending(true);
    GR_D3D_Finish_Frame(false);
}

TEST_F(FrameTest, AViewMapsItsRoomRectangleOntoTheViewportPixelForPixel)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_SetViewport(0, 0, kWidth, kHeight);
    struct Case {
        float angle;
        int insideX, insideY, outsideX, outsideY;
    };
    // Room rectangle (100, 50)-(110, 60) inside the view at (100, 50).
    const Case cases[] = {
        {0.0f, 0, 0, 10, 10},
        {0.0f, 9, 9, 9, 10},
        {180.0f, kWidth - 1, kHeight - 1, kWidth - 11, kHeight - 11},
        {180.0f, kWidth - 10, kHeight - 10, kWidth - 11, kHeight - 10},
    };
    for (const Case& c : cases) {
        // The screen is cleared each case, so the previous quad cannot satisfy the checks.
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
        // The view starts at room point (100, 50) and is one screen in size, so the rectangle maps
        // to screen pixels (0,0)-(9,9). At 180 degrees it lands in the opposite corner, from
        // kWidth-10 to kWidth-1.
        GR_SetViewProjection(100, 50, kWidth, kHeight, c.angle);
        Quad(100, 50, 110, 60, 0xFFFFFFFFu);
        Graphics::Flush();
        EXPECT_EQ(ScreenPixel(c.insideX, c.insideY), 0xFFFFFFFFu) << "angle " << c.angle;
        EXPECT_EQ(ScreenPixel(c.outsideX, c.outsideY), 0xFF000000u) << "angle " << c.angle;
    }
    GR_D3D_Finish_Frame(false);
}

TEST_F(FrameTest, AProjectionReadBackIsTheOneSetAndIsShiftedOnlyOnTheWay)
{
    float projection[16], readBack[16], sent[16];
    // The matrix the test expects to read back unchanged.
    Matrix_Ortho(projection, 64, -48, 1, 32000);
    Graphics::SetMatrix(Graphics::kMatrixProjection, projection);
    Graphics::GetMatrix(Graphics::kMatrixProjection, readBack);
    // The read-back matrix is sent again. If GetMatrix returned the shifted matrix, the shift
    // would be applied twice and the check against the original would fail.
    Graphics::SetMatrix(Graphics::kMatrixProjection, readBack);
    gl::GetTransform(gl::kTransformProjection, sent);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(readBack[i], projection[i]) << i;
    // Clip space spans 2 units over 64 pixels, so 1/64 is half a pixel. Only the matrix reaching
    // the gl layer carries this shift.
    EXPECT_FLOAT_EQ(sent[12], projection[12] - 1.0f / kWidth);
    EXPECT_FLOAT_EQ(sent[13], projection[13] + 1.0f / kHeight);
}

TEST_F(FrameTest, FrameCloseBlitsTheScreenTextureIntoTheBackBuffer)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    // A single red pixel at the top left and a green one at the bottom right.
    Quad(0, 0, 1, 1, 0xFFFF0000u);
    Quad(kWidth - 1, kHeight - 1, kWidth, kHeight, 0xFF00FF00u);
    GR_D3D_Finish_Frame(true);
    int w = 0, h = 0;
    const std::vector<uint32_t> back = BackBuffer(&w, &h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    EXPECT_EQ(back[0] & 0xFFFFFF, 0xFF0000u);
    // The neighbours stay black, showing that the blit neither scales nor spreads the pixels.
    EXPECT_EQ(back[1] & 0xFFFFFF, 0u);
    EXPECT_EQ(back[size_t(kWidth) * kHeight - 1] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(back[size_t(kWidth) * kHeight - 2] & 0xFFFFFF, 0u);
}

TEST_F(FrameTest, PresentShowsTheScreenInTheWindowTheRightWayUp)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    Quad(0, 0, 1, 1, 0xFFFF0000u);
    Quad(kWidth - 1, kHeight - 1, kWidth, kHeight, 0xFF00FF00u);
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = Window(&w, &h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    // The red pixel at index 0 shows the window is not upside down once Window has flipped its
    // rows.
    EXPECT_EQ(shown[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown[1] & 0xFFFFFF, 0u);
    EXPECT_EQ(shown[size_t(kWidth) * kHeight - 1] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(shown[size_t(kWidth) * kHeight - 2] & 0xFFFFFF, 0u);
    // The back buffer, read after the present, holds the same picture.
    int bw = 0, bh = 0;
    // The back buffer is read after the present; its size and every RGB value must match the
    // window.
    const std::vector<uint32_t> back = BackBuffer(&bw, &bh);
    ASSERT_EQ(back.size(), shown.size());
    for (size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i] & 0xFFFFFF, shown[i] & 0xFFFFFF) << i;
}

// A frame whose copy into the window may wait reaches the window intact
// before anything draws again (the next frame's clear is the first drawing),
// or when asked for; the next frame never shows through it.
TEST_F(FrameTest, AFramePresentedLaterIsShownBeforeTheNextDrawingOrWhenAsked)
{
    // The second argument to Finish_Frame is the one that lets the copy into the window wait.
    const auto frame = [this](uint32_t colour) {
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(int(colour), 1.0f);
        Quad(0, 0, 1, 1, 0xFFFF0000u);
        ASSERT_TRUE(GR_D3D_Finish_Frame(true, true));
    };
    const auto corners = [this](uint32_t first, uint32_t last) {
        int w = 0, h = 0;
        const std::vector<uint32_t> shown = Window(&w, &h);
        ASSERT_EQ(size_t(w) * h, size_t(kWidth) * kHeight);
        EXPECT_EQ(shown[0] & 0xFFFFFF, first);
        EXPECT_EQ(shown[size_t(w) * h - 1] & 0xFFFFFF, last);
    };
    // Script 0xFF0000 is blue, shown as 0x0000FF, with the red quad at pixel 0.
    frame(0xFF0000);  // script colours are blue, green, red
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x00FF00, 1.0f);  // into the picture the window is still owed
    // The window already holds the earlier frame, with red at the first pixel and blue at the
    // last, so the green clear did not show through.
    corners(0xFF0000u, 0x0000FFu);
    ASSERT_TRUE(GR_D3D_Finish_Frame(true, true));
    // The first call shows the waiting frame and returns true. The second finds nothing waiting.
    EXPECT_TRUE(GR_D3D_Show_Pending_Frame());
    EXPECT_FALSE(GR_D3D_Show_Pending_Frame());
    // The green frame has no quad, so both corners are green.
    corners(0x00FF00u, 0x00FF00u);
    // Reading the screen back settles a waiting frame too, and sees its pixels.
    frame(0xFFFF00);
    int w = 0, h = 0;
    const std::vector<uint32_t> back = BackBuffer(&w, &h);
    ASSERT_EQ(size_t(w) * h, size_t(kWidth) * kHeight);
    EXPECT_EQ(back[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(back[size_t(w) * h - 1] & 0xFFFFFF, 0x00FFFFu);
    // The back buffer read has already put this frame in the window, so nothing is left waiting.
    corners(0xFF0000u, 0x00FFFFu);
    EXPECT_FALSE(GR_D3D_Show_Pending_Frame());
}

TEST_F(FrameTest, DrawingIntoTheBackBufferAfterTheFrameKeepsThePictureUnderneath)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x00FF00, 1.0f);
    // Closed with false, then drawn into directly through the gl layer.
    ASSERT_TRUE(GR_D3D_Finish_Frame(false));
    GlSurface* back = gl::GetBackBuffer();
    ASSERT_TRUE(gl::SetRenderTarget(0, back));
    // Released straight after binding; the clear below still reaches the back buffer.
    gl::Release(back);
    gl::SetViewport({0, 0, 8, 8, 0.0f, 1.0f});
    // An 8 by 8 viewport, so only pixels 0 to 7 on each axis turn blue.
    ASSERT_TRUE(gl::Clear(gl::kClearTarget, 0xFF0000FFu, 1.0f, 0));
    ASSERT_TRUE(gl::Present());
    int w = 0, h = 0;
    const std::vector<uint32_t> inBack = BackBuffer(&w, &h);
    ASSERT_EQ(size_t(w) * h, size_t(kWidth) * kHeight);
    EXPECT_EQ(inBack[0] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(inBack[size_t(7) * w + 7] & 0xFFFFFF, 0x0000FFu);
    // Pixel (8,8) lies just outside the viewport and keeps the frame's green.
    EXPECT_EQ(inBack[size_t(8) * w + 8] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(inBack[size_t(w) * h - 1] & 0xFFFFFF, 0x00FF00u);
    const std::vector<uint32_t> shown = Window(&w, &h);
    ASSERT_EQ(shown.size(), inBack.size());
    EXPECT_EQ(shown[0] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shown[size_t(w) * h - 1] & 0xFFFFFF, 0x00FF00u);
}

TEST_F(FrameTest, CullingDropsCounterClockwiseTrianglesOnly)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    GR_3D_SetCulling(true);
    // Six vertices are written, for two separate triangles.
    auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(4, nullptr, sizeof(FullVertex), 6));
    // Clockwise on the screen (y grows downward): kept.
    v[0] = {0, 0, 0, 0xFFFFFFFFu, 0, 0};
    v[1] = {32, 0, 0, 0xFFFFFFFFu, 0, 0};
    v[2] = {0, 32, 0, 0xFFFFFFFFu, 0, 0};
    // Counter-clockwise: culled.
    v[3] = {40, 0, 0, 0xFFFFFFFFu, 0, 0};
    v[4] = {40, 32, 0, 0xFFFFFFFFu, 0, 0};
    v[5] = {63, 0, 0, 0xFFFFFFFFu, 0, 0};
    Graphics::Flush();
    // (4,4) lies inside the kept triangle and (44,4) inside the culled one.
    EXPECT_EQ(ScreenPixel(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(ScreenPixel(44, 4), 0xFF000000u);
    GR_3D_SetCulling(false);
    GR_D3D_Finish_Frame(false);
}

class LetterboxTest : public GraphicsTest {
protected:
    // A 64 by 32 game, which is 2:1, shown full screen with its aspect kept.
    void SetUp() override { Start(64, 32, Graphics::kInitFullScreen | Graphics::kInitKeepAspect); }
};

TEST_F(LetterboxTest, TheGameKeepsItsAspectRatioInsideBars)
{
    int bw = 0, bh = 0;
    Graphics::GetBackBufferSize(&bw, &bh);
    // In this mode the back buffer is as large as the display.
    ASSERT_EQ(bw, Display_GetWidth());
    ASSERT_EQ(bh, Display_GetHeight());
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0xFFFFFF, 1.0f);
    GR_D3D_Finish_Frame(true);
    int x = -1, y = -1;
    Graphics::GetLetterboxOffsets(&x, &y);
    // A 2:1 picture in the display: full width, height bw / 2, centred.
    const int pictureHeight = bw / 2;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, (bh - pictureHeight) / 2);
    int w = 0, h = 0;
    const std::vector<uint32_t> back = BackBuffer(&w, &h);
    ASSERT_EQ(size_t(w) * h, back.size());
    auto at = [&](int px, int py) { return back[size_t(py) * w + px] & 0xFFFFFF; };
    int first = -1, last = -1;
    // The middle column is scanned for the first and last non-black rows.
    for (int row = 0; row < h; ++row) {
        if (at(w / 2, row) == 0) continue;
        if (first < 0) first = row;
        last = row;
    }
    // The picture keeps its height; the half-texel shift of the blit moves it
    // by less than one scaled game pixel.
    const int scaledPixel = pictureHeight / 32;
    EXPECT_EQ(last - first + 1, pictureHeight);
    EXPECT_LT(std::abs(first - y), scaledPixel);
    // No side bars, so the left edge and the right edge of the middle row are white; the top and
    // bottom rows are bars.
    EXPECT_EQ(at(0, h / 2), 0xFFFFFFu);
    EXPECT_EQ(at(w - w / 64, h / 2), 0xFFFFFFu);
    EXPECT_EQ(at(w / 2, 0), 0u);
    EXPECT_EQ(at(w / 2, h - 1), 0u);
    // The window shows the back buffer scaled to its own size: bars and
    // picture in the same proportions, the picture one run of rows.
    int ww = 0, wh = 0;
    const std::vector<uint32_t> shown = Window(&ww, &wh);
    auto shownAt = [&](int px, int py) { return shown[size_t(py) * ww + px] & 0xFFFFFF; };
    int shownFirst = -1, shownLast = -1;
    for (int row = 0; row < wh; ++row) {
        const uint32_t c = shownAt(ww / 2, row);
        // Only pure black or pure white may appear, so filtering must not blur the edges into
        // grey.
        ASSERT_TRUE(c == 0u || c == 0xFFFFFFu) << "row " << row << std::hex << " 0x" << c;
        if (c == 0) continue;
        if (shownFirst < 0) shownFirst = row;
        shownLast = row;
    }
    ASSERT_GE(shownFirst, 0);
    for (int row = shownFirst; row <= shownLast; ++row) EXPECT_EQ(shownAt(ww / 2, row), 0xFFFFFFu) << row;
    // The ratio of window height to back buffer height. Edges and height are allowed one pixel of
    // rounding.
    const double scale = double(wh) / h;
    EXPECT_LE(std::abs(shownFirst - y * scale), 1.0);
    EXPECT_LE(std::abs(shownLast - shownFirst + 1 - pictureHeight * scale), 1.0);
    EXPECT_EQ(shownAt(0, (shownFirst + shownLast) / 2), 0xFFFFFFu);
    EXPECT_EQ(shownAt(ww - 1, (shownFirst + shownLast) / 2), 0xFFFFFFu);
}

}  // namespace
}  // namespace gfxtest
