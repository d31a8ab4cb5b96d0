// Device textures and their block formats, the texture table, render
// targets, read-back and the device reset.
#include <png.h>

#include <cstring>

#include "graphics_fixture.h"
#include "platform/bitmap.h"

namespace gfxtest {
namespace {

class TextureTest : public GraphicsTest {
protected:
    // Draws the texture 1:1 from its top-left corner, unblended, and leaves
    // the frame open.
    void DrawOneToOne(int id)
    {
        DeviceTexture* texture = GR_Texture_Get_Device(id);
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0x000000, 1.0f);
        // Blending is off so each texel's own alpha reaches the screen, as 0x44 does in the 32-bit
        // test; blending is turned back on after the flush.
        Graphics::SetRenderState(Graphics::kStateAlphaBlend, 0);
        // Textures are padded to larger sides, so texture coordinates run to screen size over
        // texture size: for a 64-texel-wide texture, u = kWidth / 64 puts one texel on each screen
        // pixel.
        const float u = float(kWidth) / float(DeviceTexture_Width(texture));
        const float v = float(kHeight) / float(DeviceTexture_Height(texture));
        Quad(0, 0, kWidth, kHeight, 0xFFFFFFFFu, texture, u, v);
        // Sends the batched quad so the caller can read the screen before it finishes the frame.
        Graphics::Flush();
        Graphics::SetRenderState(Graphics::kStateAlphaBlend, 1);
    }

    // Builds a loader block: the tag "RAW ", then width, height and format as host-order 32-bit
    // words, then the pixel bytes; format 0 loads 32-bit pixels, 1 loads 16-bit pixels and 2 is
    // refused.
    static std::vector<uint8_t> RawBlock(uint32_t width, uint32_t height, uint32_t format, std::vector<uint8_t> pixels)
    {
        std::vector<uint8_t> block(16);
        std::memcpy(block.data(), "RAW ", 4);
        std::memcpy(block.data() + 4, &width, 4);
        std::memcpy(block.data() + 8, &height, 4);
        std::memcpy(block.data() + 12, &format, 4);
        block.insert(block.end(), pixels.begin(), pixels.end());
        return block;
    }
};

// Usage 0 asks for an ordinary texture and kUsageRenderTarget for a target; the target keeps its
// exact size and gets a depth surface.
TEST_F(TextureTest, OrdinaryTexturesRoundTheirSidesAndRenderTargetsDoNot)
{
    DeviceTexture* ordinary = Graphics::CreateTexture(100, 30, 1, 0, kTextureKindARGB);
    DeviceTexture* target = Graphics::CreateTexture(100, 30, 1, Graphics::kUsageRenderTarget, kTextureKindARGB);
    ASSERT_NE(ordinary, nullptr);
    ASSERT_NE(target, nullptr);
    // 100 rounds up to 128 and 30 rounds up to 64, not 32, because no side is smaller than 64 (see
    // the first row of sides below).
    EXPECT_EQ(DeviceTexture_Width(ordinary), 128);
    EXPECT_EQ(DeviceTexture_Height(ordinary), 64);
    EXPECT_EQ(DeviceTexture_Width(target), 100);
    EXPECT_EQ(DeviceTexture_Height(target), 30);
    EXPECT_NE(target->depth, nullptr);
    Graphics::FreeTexture(ordinary);
    Graphics::FreeTexture(target);
    // Sides round up to a power of two between 64 and 4096: 1 becomes 64, 65 becomes 128, and 5000
    // is capped at 4096.
    const int sides[][2] = {{1, 64}, {64, 64}, {65, 128}, {5000, 4096}};
    for (const auto& side : sides) EXPECT_EQ(Graphics::RoundTextureSize(side[0]), side[1]);
}

TEST_F(TextureTest, RawBlocksOf32BitPixelsSwapRedAndBlue)
{
    // Format 0, two pixels of four bytes each.
    const std::vector<uint8_t> block = RawBlock(2, 1, 0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    const int id = GR_Texture_Load(block.data(), int(block.size()), 0, 0);
    ASSERT_GE(id, 0);
    // Bytes 0 and 2 of each pixel swap and bytes 1 and 3 stay, so 11 22 33 44 is stored as 33 22
    // 11 44.
    const uint8_t* first = reinterpret_cast<const uint8_t*>(GR_Texture_Get_Device(id)->pixels);
    const uint8_t expected[8] = {0x33, 0x22, 0x11, 0x44, 0x77, 0x66, 0x55, 0x88};
    EXPECT_EQ(std::memcmp(first, expected, 8), 0);
    // The loader converts into the device texture's own buffer and leaves the block passed in
    // unchanged.
    EXPECT_EQ(block[16], 0x11) << "the game data keep their bytes";
    DrawOneToOne(id);
    // With blending off, the stored 33 22 11 44 reads back as ARGB: alpha 0x44, red 0x11, green
    // 0x22, blue 0x33.
    EXPECT_EQ(ScreenPixel(0, 0), 0x44112233u);
    EXPECT_EQ(ScreenPixel(1, 0), 0x88556677u);
    GR_D3D_Finish_Frame(false);
}

// 16-bit pages narrower than their texture land row by row at its pitch.
TEST_F(TextureTest, RawBlocksOf16BitPixelsReverseNibblesAndKeepTheirRows)
{
    // Format 1, with two little-endian 16-bit words per row: 0x1234 and 0xFFFF, then 0x000F and
    // 0x00F0.
    const std::vector<uint8_t> block = RawBlock(2, 2, 1, {0x34, 0x12, 0xFF, 0xFF, 0x0F, 0x00, 0xF0, 0x00});
    const int id = GR_Texture_Load(block.data(), int(block.size()), 0, 0);
    ASSERT_GE(id, 0);
    DeviceTexture* texture = GR_Texture_Get_Device(id);
    const auto* words = reinterpret_cast<const uint16_t*>(texture->pixels);
    // The four nibbles reverse: 0x1234 becomes 0x4321, 0x000F becomes 0xF000 and 0x00F0 becomes
    // 0x0F00.
    EXPECT_EQ(words[0], 0x4321);
    // The texture is padded to at least 64 texels wide, so the second source row starts at index
    // width, not at index 2.
    EXPECT_EQ(words[DeviceTexture_Width(texture)], 0xF000);   // row 1 starts a texture row down
    DrawOneToOne(id);
    EXPECT_EQ(ScreenPixel(0, 1), 0xFF000000u);   // 0xF000: opaque black
    EXPECT_EQ(ScreenPixel(1, 1), 0x00FF0000u);   // 0x0F00: transparent red
    // 0xFFFF is unchanged by the reversal and shows as opaque white.
    EXPECT_EQ(ScreenPixel(1, 0), 0xFFFFFFFFu);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TextureTest, DamagedBlocksGiveNoTextureAndFreeTheirSlot)
{
    // Takes a slot first, so the ids that the failed loads below claim and give back follow a
    // known one.
    const int before = GR_Texture_Create(64, 64, false);
    ASSERT_GE(before, 0);
    // Format 2 is not one the loader accepts.
    const std::vector<uint8_t> badFormat = RawBlock(1, 1, 2, {1, 2, 3, 4});
    // The header promises 100 x 100 pixels, but only four bytes follow.
    const std::vector<uint8_t> truncated = RawBlock(100, 100, 0, {1, 2, 3, 4});
    const uint8_t garbage[] = {'J', 'U', 'N', 'K', 0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(GR_Texture_Load(badFormat.data(), int(badFormat.size()), 0, 0), -1);
    EXPECT_EQ(GR_Texture_Load(truncated.data(), int(truncated.size()), 0, 0), -1);
    EXPECT_EQ(GR_Texture_Load(garbage, sizeof garbage, 0, 0), -1);
    // Three bytes are too few to hold even the four-byte tag.
    EXPECT_EQ(GR_Texture_Load(garbage, 3, 0, 0), -1);
    // The slots the failures took are free again.
    EXPECT_EQ(GR_Texture_Create(64, 64, false), before + 1);
    // The table now holds ids 0 through before plus the one just made, that is before + 2 slots,
    // so no failed load kept a slot.
    EXPECT_EQ(GR_Texture_Count(), before + 2);
}

TEST_F(TextureTest, PngFilesDecodeIntoTexturesOfTheirOwnSize)
{
    // Encodes a 3 x 2 RGBA image in memory with libpng's simplified API.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    const uint8_t rgba[3 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                     10, 20, 30, 40, 255, 255, 255, 0, 1, 2, 3, 255};
    png_alloc_size_t size = 0;
    // A null buffer makes libpng report only the encoded size, and the second call fills a buffer
    // of that size.
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr));
    std::vector<uint8_t> file(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, file.data(), &size, 0, rgba, 0, nullptr));
    TextureImageInfo info{};
    DeviceTexture* texture = Graphics::CreateTextureFromFileInMemory(file.data(), int(size), &info, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    Graphics::FreeTexture(texture);
    const int id = GR_Texture_Load(file.data(), int(size), 0, 0);
    ASSERT_GE(id, 0);
    // Get_Width gives the used part of the texture as a fraction: 1.0 shows the PNG texture was
    // made exactly 3 texels wide, while the 100 x 30 pixels in a later test are padded.
    EXPECT_FLOAT_EQ(GR_Texture_Get_Width(id), 1.0f);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    Graphics::SetRenderState(Graphics::kStateAlphaBlend, 0);
    // The texture is exactly 3 x 2, so the quad's default texture coordinates map one texel to
    // each pixel.
    Quad(0, 0, 3, 2, 0xFFFFFFFFu, GR_Texture_Get_Device(id));
    Graphics::Flush();
    EXPECT_EQ(ScreenPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(ScreenPixel(2, 0), 0xFF0000FFu);
    // The second row's first texel, RGBA 10, 20, 30, 40, reads back as ARGB 0x28 0A 14 1E;
    // blending is off, so the alpha is kept.
    EXPECT_EQ(ScreenPixel(0, 1), 0x280A141Eu);
    Graphics::SetRenderState(Graphics::kStateAlphaBlend, 1);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TextureTest, DxtBlocksAreDecodedInSoftware)
{
    // A DDS file of one 4 x 4 DXT1 block: colour 0 pure red, colour 1 pure
    // blue, the first row of texels 0, 1, 2, 3.
    std::vector<uint8_t> file(128 + 8, 0);
    // Writes a host-order 32-bit value at a byte offset into the DDS header.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
    std::memcpy(file.data(), "DDS ", 4);
    put32(4, 124);
    put32(12, 4);
    put32(16, 4);
    put32(76, 32);
    put32(80, 0x4);
    std::memcpy(file.data() + 84, "DXT1", 4);
    // In RGB 565, 0xF800 is pure red and 0x001F is pure blue; the index byte 0xE4 holds the 2-bit
    // indices 0, 1, 2, 3 from its low bits up, one for each texel of the first row.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    std::memcpy(file.data() + 128, block, 8);
    const int id = GR_Texture_Load(file.data(), int(file.size()), 0, 0);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    Graphics::SetRenderState(Graphics::kStateAlphaBlend, 0);
    Quad(0, 0, 4, 4, 0xFFFFFFFFu, GR_Texture_Get_Device(id));
    Graphics::Flush();
    EXPECT_EQ(ScreenPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(ScreenPixel(1, 0), 0xFF0000FFu);
    // Colour 0 is greater than colour 1, so index 2 is two thirds red and one third blue: 0xFF *
    // 2/3 = 0xAA red and 0x55 blue, within 1 for rounding.
    EXPECT_TRUE(ColourNear(ScreenPixel(2, 0), 0xFFAA0055u, 1));
    // Index 3 is the opposite mix, one third red and two thirds blue.
    EXPECT_TRUE(ColourNear(ScreenPixel(3, 0), 0xFF5500AAu, 1));
    Graphics::SetRenderState(Graphics::kStateAlphaBlend, 1);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TextureTest, FreedIdsAreReusedLowestFirstAndFontSheetsCarryCoverage)
{
    // The fixture starts with an empty table, so the ten creates get ids 0 through 9.
    int ids[10];
    for (int& id : ids) id = GR_Texture_Create(64, 64, false);
    EXPECT_EQ(ids[9], 9);
    // Freeing an id that is already free does nothing.
    GR_Texture_Free(3);
    GR_Texture_Free(3);   // twice: nothing
    EXPECT_FALSE(GR_Texture_Exists(3));
    EXPECT_EQ(GR_Texture_Get_Device(3), nullptr);
    // A missing id reports a width of 1.0 rather than failing.
    EXPECT_FLOAT_EQ(GR_Texture_Get_Width(3), 1.0f);
    const uint8_t coverage[4] = {0, 64, 128, 255};
    // The font takes the lowest free id, the 3 just freed; its coverage span must hold width x
    // height bytes.
    const int font = GR_Texture_Create_Font(2, 2, {4, coverage});
    EXPECT_EQ(font, 3);
    // Each coverage byte becomes the alpha of a white texel, so 64 gives 0x40FFFFFF.
    EXPECT_EQ(GR_Texture_Get_Device(font)->pixels[1], 0x40FFFFFFu);
    // Three bytes are too few for 2 x 2 texels, so no texture is made.
    EXPECT_EQ(GR_Texture_Create_Font(2, 2, {3, coverage}), -1);
    std::vector<uint32_t> pixels(100 * 30, 0xFF00FF00u);
    const int fromPixels = GR_Texture_Create_From_Pixels(pixels.data(), 100 * 30 * 4, 100, 30);
    // 100 x 30 pixels go into a 128 x 64 texture, so the used fractions are 100 / 128 = 0.78125
    // and 30 / 64 = 0.46875.
    EXPECT_FLOAT_EQ(GR_Texture_Get_Width(fromPixels), 0.78125f);
    EXPECT_FLOAT_EQ(GR_Texture_Get_Height(fromPixels), 0.46875f);
}

using TargetTest = GraphicsTest;

TEST_F(TargetTest, DrawingIntoATextureAndBackToTheScreen)
{
    // true asks for a render target, which stays exactly 32 x 16.
    const int surface = GR_Texture_Create(32, 16, true);
    ASSERT_GE(surface, 0);
    DeviceTexture* texture = GR_Texture_Get_Device(surface);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    // Script colours are BGR: 0x0000FF clears to red, which reads back as 0xFFFF0000.
    GR_Draw_Clear_Alpha(0x0000FF, 1.0f);
    ASSERT_TRUE(Graphics::PushRenderTarget());
    // While this target is set, clears and draws go into the texture until the target is popped.
    EXPECT_TRUE(Graphics::SetRenderTargetTexture(0, texture));
    GR_Draw_Clear_Alpha(0x00FF00, 1.0f);   // the viewport now covers the texture
    ASSERT_TRUE(Graphics::PopRenderTarget());
    EXPECT_EQ(Graphics::RenderTargetDepth(), 1);
    // Asks for a 40 x 16 rectangle from a 32-wide texture; the result stays 40 wide, so index 31
    // is the last texel of row 0 and index 32 lies past the texture.
    uint32_t* pixels = Graphics::ReadSurfacePixels(texture, 0, 0, 40, 16);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xFF00FF00u);
    EXPECT_EQ(pixels[31], 0xFF00FF00u);
    EXPECT_EQ(pixels[32], 0u) << "outside the texture nothing is copied";
    // The caller frees the returned buffer through MemoryManager.
    MemoryManager::Free(pixels);
    // The screen is still red: the green clear went only into the texture.
    EXPECT_EQ(ScreenPixel(40, 40), 0xFFFF0000u);
    // Draws the texture onto the screen's top-left corner, so only that area turns green.
    Quad(0, 0, 32, 16, 0xFFFFFFFFu, texture);
    Graphics::Flush();
    EXPECT_EQ(ScreenPixel(5, 5), 0xFF00FF00u);
    EXPECT_EQ(ScreenPixel(40, 40), 0xFFFF0000u);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TargetTest, FrameCloseRestoresTheBackBufferWhenATargetIsLeftSet)
{
    const int surface = GR_Texture_Create(16, 16, true);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x0000FF, 1.0f);
    ASSERT_TRUE(Graphics::PushRenderTarget());
    // The target is still set when the frame closes.
    Graphics::SetRenderTargetTexture(0, GR_Texture_Get_Device(surface));
    GR_Draw_Clear_Alpha(0x00FF00, 1.0f);
    // Finishing the frame also pops every target, so the depth reads 0 afterwards.
    GR_D3D_Finish_Frame(true);
    EXPECT_EQ(Graphics::RenderTargetDepth(), 0);
    int w = 0, h = 0;
    const std::vector<uint32_t> back = BackBuffer(&w, &h);
    ASSERT_FALSE(back.empty());
    // The back buffer keeps its red clear, since the green clear went into the texture; the mask
    // drops alpha.
    EXPECT_EQ(back[size_t(h / 2) * w + w / 2] & 0xFFFFFF, 0xFF0000u);
}

TEST_F(TargetTest, PopsOfAnEmptyStackFailAndLeaveItEmpty)
{
    // A pop on an empty stack fails and leaves the depth at 0.
    EXPECT_FALSE(Graphics::PopRenderTarget());
    EXPECT_EQ(Graphics::RenderTargetDepth(), 0);
    for (int i = 0; i < Graphics::kRenderTargetStackDepth; ++i) EXPECT_TRUE(Graphics::PushRenderTarget());
    // The stack holds kRenderTargetStackDepth entries; one more push fails and the depth stays at
    // the limit.
    EXPECT_FALSE(Graphics::PushRenderTarget());
    EXPECT_EQ(Graphics::RenderTargetDepth(), Graphics::kRenderTargetStackDepth);
    Graphics::PopAllRenderTargets();
    EXPECT_EQ(Graphics::RenderTargetDepth(), 0);
}

TEST_F(TargetTest, ScreenReadBackClampsItsRectangle)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    // Lights only pixel (0, 0).
    Quad(0, 0, 1, 1, 0xFFFFFFFFu);
    Graphics::Flush();
    // The rectangle starts at x = -10 and is moved to start at 0, so pixels[0] is the white pixel
    // at (0, 0) and pixels[1] is black.
    uint32_t* pixels = Graphics::ReadScreenPixels(kWidth, kHeight, -10, 0, 4, 1);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[1], 0xFF000000u);
    MemoryManager::Free(pixels);
    // A rectangle that starts at x = kWidth lies wholly off screen, so nothing is returned.
    EXPECT_EQ(Graphics::ReadScreenPixels(kWidth, kHeight, kWidth, 0, 4, 1), nullptr);
    // The colour comes back without alpha.
    EXPECT_EQ(GR_Screen_GetPixel(0, 0), 0xFFFFFF);
    IBitmap* bitmap = GR_Screen_ToBitmap(-5, -5, 10, 10);
    ASSERT_NE(bitmap, nullptr);
    // The bitmap keeps the requested width of 10 even though the rectangle starts off screen.
    EXPECT_EQ(bitmap->GetWidth(), 10);
    delete bitmap;
    GR_D3D_Finish_Frame(false);
}

TEST_F(TargetTest, AResetKeepsOrdinaryTexturesAndMakesTheScreenAnew)
{
    std::vector<uint32_t> pixels(64 * 64, 0xFF336699u);
    const int id = GR_Texture_Create_From_Pixels(pixels.data(), 64 * 64 * 4, 64, 64);
    // The pending size takes effect at the next reset.
    Graphics::SetPendingSize(80, 60);
    ASSERT_TRUE(GR_D3D_Reset());
    int w = 0, h = 0;
    Graphics::GetScreenSize(&w, &h);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 60);
    DeviceTexture* screen = Graphics::GetScreenTexture();
    ASSERT_NE(screen, nullptr);
    // The screen texture is remade at the new size, 80 wide and not rounded up.
    EXPECT_EQ(DeviceTexture_Width(screen), 80);
    int ww = 0, wh = 0;
    GR_Get_Window_Size(&ww, &wh);
    EXPECT_EQ(ww, 80);
    ASSERT_TRUE(GR_Texture_Exists(id));
    ASSERT_TRUE(GR_D3D_Start_Frame());
    Graphics::SetRenderState(Graphics::kStateAlphaBlend, 0);
    // The ordinary texture survives the reset with its pixels; stretched over the 80 x 60 screen,
    // its colour reaches the bottom-right pixel.
    Quad(0, 0, 80, 60, 0xFFFFFFFFu, GR_Texture_Get_Device(id));
    Graphics::Flush();
    EXPECT_EQ(ScreenPixel(79, 59), 0xFF336699u);
    GR_D3D_Finish_Frame(true);
}

// Two failed resets leave no screen; frames are skipped until one succeeds.
TEST_F(TargetTest, FramesAreSkippedUntilAResetSucceeds)
{
    // A size of 0 x 0 makes the reset fail.
    Graphics::SetPendingSize(0, 0);
    EXPECT_FALSE(GR_D3D_Reset());
    EXPECT_EQ(Graphics::GetScreenTexture(), nullptr);
    // With no screen texture, starting a frame fails.
    EXPECT_FALSE(GR_D3D_Start_Frame());
    GR_D3D_Finish_Frame(true);
    Graphics::SetPendingSize(kWidth, kHeight);
    // Once the size is valid, starting a frame succeeds and the screen texture exists again.
    ASSERT_TRUE(GR_D3D_Start_Frame());
    EXPECT_NE(Graphics::GetScreenTexture(), nullptr);
    GR_Draw_Clear_Alpha(0x00FF00, 1.0f);
    // 0x00FF00 is green in both BGR and RGB.
    EXPECT_EQ(ScreenPixel(1, 1), 0xFF00FF00u);
    GR_D3D_Finish_Frame(true);
}

}  // namespace
}  // namespace gfxtest
