#pragma once
// Inside the device layer: the objects behind the opaque handles and the
// device's state, shared by the device layer's source files only.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/gl/gl_device.h"

struct GlSurface;

struct GlTexture {
    int refs;
    uint32_t width, height;
    gl::Format format;
    gl::Pool pool;
    uint32_t usage;
    GLuint name;                     // 0 for system-memory textures
    // System-memory textures keep their pixels here; compressed textures keep
    // their blocks here (the GL texture holds them decoded); other textures
    // use it only between LockRect and UnlockRect.
    std::vector<uint8_t> store;
    bool locked;
    GlSurface* level0;               // owned; shares the texture's count
};

enum class SurfaceKind { TextureLevel, ColourBuffer, DepthStencil };

struct GlSurface {
    int refs;                        // unused for texture levels (the texture counts)
    SurfaceKind kind;
    uint32_t width, height;
    gl::Format format;
    uint32_t samples;                // 0 without multisampling
    bool lockable;
    GlTexture* texture;              // texture levels only
    GLuint renderbuffer;             // colour buffers and depth-stencil surfaces
    GLuint fbo;                      // colour surfaces, made on first use as a target
    uint64_t serial;                 // never reused: identifies what is attached
    uint64_t attachedDepth;          // serial of the depth surface on fbo (0 none)
    // Depth surfaces only: a whole-surface clear not yet done (depth and
    // stencil bits, 0 none), done when the surface is next attached for use.
    GLbitfield pendingClear;
    float pendingZ;
    GLint pendingStencil;
    std::vector<uint8_t> lockData;
};

struct GlVertexBuffer {
    GLuint name;
    std::vector<uint8_t> shadow;
    uint32_t lockOffset, lockBytes;
};

namespace gl::detail {

// GL objects of the device that the source files share.
struct DeviceObjects {
    SDL_Window* window = nullptr;
    void* context = nullptr;         // SDL_GLContext
    PresentParams params{};
    GlSurface* backBuffer = nullptr;
    GlSurface* autoDepth = nullptr;
    GlSurface* renderTarget = nullptr;   // reference held
    GlSurface* depthStencil = nullptr;   // reference held (may be null)
    // What the back buffer shows while ComposeBackBuffer's work is deferred;
    // picture (reference held) is null once the back buffer holds its pixels.
    GlSurface* picture = nullptr;
    Rect pictureRect{};
    uint32_t pictureColour = 0;
    GLenum pictureFilter = GL_NEAREST;
    // The picture's copy into the window and the swap, put off by a Present
    // that was allowed to wait (see Present).
    bool presentPending = false;
    // Set when a frame was handed to the rasterizer, for the last two: a
    // frame shown without a copy waits for the one before it, so the
    // rasterizer may finish a frame while the next is drawn but frames never
    // pile up in the driver.
    GLsync frameDone[2] = {nullptr, nullptr};
    // The colour surface whose pixels are in the window's own back buffer
    // instead of its storage (see EnterWindow); no reference held.
    GlSurface* windowed = nullptr;
    // The window's back buffer can stand in for the picture: it has 8 bits
    // of every channel and drawing can be flipped into it (clip control).
    bool windowCanHold = false;
    // The window's alpha reaches the screen (a desktop's compositor), so it
    // is made opaque before every swap.
    bool windowAlphaShows = false;
    bool clipUpperLeft = false;          // the clip origin last set
    GLuint resolveFbo = 0;               // scratch for reading and blitting
    GLuint scratchFbo = 0;
    bool inScene = false;
};
DeviceObjects& Objects();

// Does a put-off present now, if there is one.  Everything that draws,
// copies, reads back, replaces the picture or changes the window calls it
// first, so the window always gets the frame as it was finished.
void SettlePresent();
// Fills the back buffer with its composed picture, if it waits for one, and
// drops the picture.
void FillBackBuffer();
// A clear of the whole of `target`'s colour is about to be done: a put-off
// present is done without keeping the pixels the clear replaces, and the
// picture shown 1:1 in the window is drawn straight into the window from
// here on.
void SettlePresentBeforeWholeClear(GlSurface* target);
// Copies the pixels of the surface held in the window back into its own
// storage, if one is held there; everything that reads, samples, copies or
// writes a surface other than by drawing calls it first.
void LeaveWindow();
// The same, only when `texture` is the one whose level is held there.
void LeaveWindowFor(const GlTexture* texture);
// Clip control of the draws that follow: the window keeps its top row last,
// so drawing into it flips rows where every other target does not.
void SetClipForWindow(bool window);
// The surface's framebuffer; the back buffer's is filled first.
GLuint SurfaceFramebuffer(GlSurface* surface);
// Attaches the depth surface (or none) to the colour surface's framebuffer,
// doing the depth surface's pending clear.
void AttachDepth(GlSurface* colour, GlSurface* depth);
// A single-sampled copy of a multisampled surface, with a reference for the caller.
GlSurface* ResolvedCopy(GlSurface* source);
// Unbinds and forgets whatever refers to the texture before it is deleted.
void ForgetTexture(GlTexture* texture);
void ResetStates();
void MarkStateDirty();
bool CreateBackBuffer(const PresentParams& params);
void DestroyBackBuffer();
void DestroyAllPrograms();
void DestroyDrawObjects();
bool CreateDrawObjects();
uint32_t BytesPerPixel(Format format);
bool IsCompressed(Format format);
bool IsDepthFormat(Format format);
// Decodes 4x4 blocks of a compressed format into B, G, R, A pixels.
void DecodeBlocks(Format format, const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* bgra);
uint32_t CompressedSize(Format format, uint32_t width, uint32_t height);
// Replaces every pixel of a texture's level 0 (laid out as its lock would
// be); false, with nothing done, for textures that must go through a lock
// (system memory, compressed, depth, render targets, locked).  With
// `rgbaOrder` the pixels are R, G, B, A instead (32-bit formats only).
bool WriteWholeTexture(GlTexture* texture, const uint8_t* pixels, bool rgbaOrder = false);
// Starts making the running image batch's textures on threads of their own,
// now that the device exists (see BeginImageBatch).
void StartBatchUploaders();
// A texture object for a GL texture made elsewhere (a context sharing the
// device's objects) holding one level of `width` x `height` pixels.
GlTexture* AdoptTexture(GLuint name, uint32_t width, uint32_t height, Format format, Pool pool);
// A little-endian 32-bit word of a file held in memory.
inline uint32_t ReadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace gl::detail
