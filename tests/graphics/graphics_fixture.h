/*
 * Sets up a hidden SDL window with a GL 3.3 core context, starts the graphics layer on it, and
 * shuts everything down again after each test. Start stores the port size in the shared globals
 * and hooks PortSize as the size source before GR_D3D_Init. Stop frees the screen and textures
 * before Graphics::Shutdown, then destroys the window and quits SDL video. Screen and ScreenPixel
 * read the screen texture. BackBuffer reads through a lockable copy. Window reads the default
 * framebuffer and flips it to rows from the top. Quad pushes a six-vertex rectangle into the
 * batch, and ColourNear compares colours channel by channel.
 */
#pragma once
// A hidden SDL window with a real GL context (Mesa's software renderer under
// SDL_VIDEODRIVER=offscreen), graphics started on it, and helpers that draw
// through the vertex batch and read pixels back.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/memory_manager.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"
#include "platform/gl/gl_device.h"

namespace gfxtest {

// Inline variables, so one copy is shared by every translation unit. Start overwrites them with
// the window size; the defaults match kWidth by kHeight.
inline int g_portWidth = 64;
inline int g_portHeight = 48;

// Registered through Graphics::SetPortSizeSource. It reads the globals each time it is called, so
// it always reports what the latest Start stored.
inline void PortSize(int* width, int* height)
{
    *width = g_portWidth;
    *height = g_portHeight;
}

class GraphicsTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override { Start(kWidth, kHeight, 0); }
    void TearDown() override { Stop(); }

    void Start(int width, int height, int flags)
    {
        // The last argument 0 keeps any SDL_VIDEODRIVER already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // SDL applies GL attributes only to windows and contexts created after they are set, so
        // these must come before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        // Stored before the size source is hooked and before GR_D3D_Init, so the port size already
        // matches the window during initialisation.
        g_portWidth = width;
        g_portHeight = height;
        Graphics::SetPortSizeSource(PortSize);
        ASSERT_TRUE(GR_D3D_Init(window_, width, height, flags));
        // Resets blend mode, alpha and texture repeat at every start, so each test begins from the
        // same state.
        GR_SetBlendMode(kBlendModeNormal);
        GR_SetAlpha(1.0f);
        GR_Texture_SetRepeat(false);
    }

    void Stop()
    {
        // An ASSERT that fails inside Start returns early, but TearDown still runs Stop. The null
        // check on window_ covers a Start that stopped before the window existed.
        Graphics::FreeScreen();
        GR_Texture_Free_All();
        Graphics::Shutdown();
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Every pixel of the screen texture (0xAARRGGBB, rows from the top).
    std::vector<uint32_t> Screen()
    {
        int w = 0, h = 0;
        Graphics::GetScreenSize(&w, &h);
        // The returned buffer is released with MemoryManager::Free. A null result leaves the
        // vector empty.
        uint32_t* pixels = Graphics::ReadScreenPixels(w, h, 0, 0, w, h);
        std::vector<uint32_t> out;
        if (pixels != nullptr) out.assign(pixels, pixels + size_t(w) * h);
        MemoryManager::Free(pixels);
        return out;
    }

    uint32_t ScreenPixel(int x, int y)
    {
        int w = 0, h = 0;
        Graphics::GetScreenSize(&w, &h);
        uint32_t* pixel = Graphics::ReadScreenPixels(w, h, x, y, 1, 1);
        // A fixed value is returned when the read fails, so the comparison fails instead of
        // dereferencing null.
        const uint32_t value = pixel != nullptr ? *pixel : 0xDEADBEEFu;
        MemoryManager::Free(pixel);
        return value;
    }

    // The back buffer as the window will show it (before the final flip).
    std::vector<uint32_t> BackBuffer(int* width, int* height)
    {
        // A reference that is released at the end, together with the copy.
        GlSurface* back = gl::GetBackBuffer();
        *width = int(gl::SurfaceWidth(back));
        *height = int(gl::SurfaceHeight(back));
        // The back buffer is not locked directly. It is copied into a same-size A8R8G8B8 target
        // first, and the point filter keeps the pixels exact.
        GlSurface* copy = gl::CreateRenderTarget(uint32_t(*width), uint32_t(*height), gl::kFmtA8R8G8B8, 0, true);
        std::vector<uint32_t> out;
        gl::LockedRect locked{};
        // If the copy or the lock fails, the vector stays empty, and callers catch that with their
        // size asserts.
        if (gl::StretchRect(back, nullptr, copy, nullptr, gl::kFilterPoint) && gl::LockRect(copy, &locked)) {
            const auto* p = static_cast<const uint32_t*>(locked.bits);
            out.assign(p, p + size_t(*width) * *height);
            gl::UnlockRect(copy);
        }
        gl::Release(copy);
        gl::Release(back);
        return out;
    }

    // The window's pixels as presented, rows from the top (GL keeps the
    // window's bottom row first).
    std::vector<uint32_t> Window(int* width, int* height)
    {
        SDL_GL_GetDrawableSize(window_, width, height);
        std::vector<uint32_t> rows(size_t(*width) * *height);
        // Framebuffer 0 is the window's own framebuffer.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // Each pixel is 4 bytes, so rows never need padding with this alignment.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // On a little-endian host, BGRA bytes read as uint32 give 0xAARRGGBB.
        glReadPixels(0, 0, *width, *height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        std::vector<uint32_t> out(rows.size());
        for (int y = 0; y < *height; ++y) {
            // GL's row 0 is the bottom row, so output row y takes source row height-1-y.
            const uint32_t* from = rows.data() + size_t(*height - 1 - y) * *width;
            std::copy(from, from + *width, out.data() + size_t(y) * *width);
        }
        return out;
    }

    // A rectangle of two triangles through the batch.
    static void Quad(float x1, float y1, float x2, float y2, uint32_t colour, DeviceTexture* texture = nullptr,
                     float u2 = 1.0f, float v2 = 1.0f)
    {
        // The two triangles share the diagonal (x2,y1)-(x1,y2). Both run clockwise on screen, so
        // the quad survives culling. Texture coordinates span 0 to u2 and 0 to v2.
        auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(4, texture, sizeof(FullVertex), 6));
        // A failed ASSERT returns from this void helper before any write.
        ASSERT_NE(v, nullptr);
        v[0] = {x1, y1, 0, colour, 0, 0};
        v[1] = {x2, y1, 0, colour, u2, 0};
        v[2] = {x1, y2, 0, colour, 0, v2};
        v[3] = {x2, y1, 0, colour, u2, 0};
        v[4] = {x2, y2, 0, colour, u2, v2};
        v[5] = {x1, y2, 0, colour, 0, v2};
    }

    SDL_Window* window_ = nullptr;
};

inline int Channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// Every channel within `tolerance` of the expected one.
inline ::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance)
{
    // The loop checks all four bytes, alpha included.
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "got 0x" << actual << ", expected 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace gfxtest
