// Device creation on the window's GL context, the back buffer, reset and
// present; the display and the window operations the reset path needs.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "platform/gl/gl_internal.h"
#include "platform/gl/gl_program.h"

namespace gl {

using namespace detail;

namespace {

// GL 3.3 core is the least the device needs.
constexpr int kGlMajor = 3;
constexpr int kGlMinor = 3;

bool s_deviceExists = false;
DeviceCaps s_caps{};

uint32_t BitsPerPixel(uint32_t sdlFormat)
{
    // A 32-bit desktop without alpha is still a 32-bit mode.
    return SDL_BYTESPERPIXEL(sdlFormat) == 4 ? 32 : SDL_BITSPERPIXEL(sdlFormat);
}

DisplayMode ModeOf(const SDL_DisplayMode& m)
{
    return {uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate), BitsPerPixel(m.format)};
}

void ReadCaps()
{
    GLint maxTexture = 0, maxSamples = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    s_caps.tableFog = true;   // fog is computed in the shader, per pixel
    s_caps.vertexFog = true;
    s_caps.maxTextureSize = uint32_t(maxTexture);
    s_caps.maxSamples = uint32_t(maxSamples);
}

void ApplySwapInterval(uint32_t interval)
{
    SDL_GL_SetSwapInterval(interval == kPresentIntervalImmediate ? 0 : 1);
}

void ClearColourOf(uint32_t argb)
{
    glClearColor(float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f, float(argb & 255) / 255.0f,
                 float(argb >> 24) / 255.0f);
}

void DropPicture()
{
    SettlePresent();
    DeviceObjects& d = Objects();
    GlSurface* picture = d.picture;
    d.picture = nullptr;
    Release(picture);
}

// The back buffer's composed picture copied straight into the window: the
// picture keeps its top row first, the window wants it last, and the
// rectangle scales from back-buffer to window pixels.
void PresentPicture(int width, int height)
{
    DeviceObjects& d = Objects();
    const GlSurface* back = d.backBuffer;
    const Rect& r = d.pictureRect;
    const double sx = double(width) / back->width, sy = double(height) / back->height;
    const GLint left = GLint(r.left * sx + 0.5), right = GLint(r.right * sx + 0.5);
    const GLint top = GLint(r.top * sy + 0.5), bottom = GLint(r.bottom * sy + 0.5);
    const GLuint read = SurfaceFramebuffer(d.picture);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Only the bars around a picture that does not fill the window need clearing.
    if (left > 0 || top > 0 || right < width || bottom < height) {
        ClearColourOf(d.pictureColour);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    const GlSurface* p = d.picture;
    const bool sameSize = uint32_t(right - left) == p->width && uint32_t(bottom - top) == p->height;
    glBlitFramebuffer(0, 0, GLint(p->width), GLint(p->height), left, height - top, right, height - bottom,
                      GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : d.pictureFilter);
    MarkStateDirty();
}

// The window's alpha made opaque where a compositor would show through it.
void SwapWindow()
{
    DeviceObjects& d = Objects();
    if (d.windowAlphaShows) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        MarkStateDirty();
    }
    SDL_GL_SwapWindow(d.window);
}

// Forgets the fences of the frames handed to the rasterizer.
void ForgetFrameFences()
{
    for (GLsync& fence : Objects().frameDone) {
        if (fence != nullptr) glDeleteSync(fence);
        fence = nullptr;
    }
}

// A frame handed to the rasterizer: its fence is kept, and the one of the
// frame before it is waited for.
void FenceFrame()
{
    DeviceObjects& d = Objects();
    GLsync& older = d.frameDone[0];
    if (older != nullptr) {
        glClientWaitSync(older, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(older);
    }
    older = d.frameDone[1];
    d.frameDone[1] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// The surface is the picture shown in the window pixel for pixel, so the
// window's back buffer can hold its pixels while it is drawn into.
bool HoldsPictureOneToOne(const GlSurface* target)
{
    const DeviceObjects& d = Objects();
    const GlSurface* back = d.backBuffer;
    if (!d.windowCanHold || target == nullptr || target != d.picture || back == nullptr) return false;
    if (target->kind != SurfaceKind::TextureLevel || target->samples > 0 || back->samples > 0) return false;
    const Rect& r = d.pictureRect;
    if (r.left != 0 || r.top != 0 || uint32_t(r.right) != back->width || uint32_t(r.bottom) != back->height) return false;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(d.window, &width, &height);
    return target->width == back->width && target->height == back->height && uint32_t(width) == back->width &&
           uint32_t(height) == back->height;
}

// Whether the window's own back buffer has every channel at 8 bits, and
// whether drawing can be flipped into it.
void ReadWindowCapabilities()
{
    DeviceObjects& d = Objects();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint bits[4] = {0, 0, 0, 0};
    const GLenum names[4] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                             GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
    for (int i = 0; i < 4; ++i) glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, names[i], &bits[i]);
    while (glGetError() != GL_NO_ERROR) {}
    const bool clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    d.windowCanHold = clipControl && bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && bits[3] == 8;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool drawnNowhere = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    d.windowAlphaShows = bits[3] > 0 && !drawnNowhere;
}

}  // namespace

namespace detail {

void SettlePresent()
{
    DeviceObjects& d = Objects();
    if (!d.presentPending) return;
    d.presentPending = false;
    if (d.picture == nullptr || d.backBuffer == nullptr) return;
    if (d.windowed != nullptr && d.windowed == d.picture) {
        // The window already shows the frame; its pixels are kept for what
        // follows, which may build on them.
        LeaveWindow();
    } else {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(d.window, &width, &height);
        PresentPicture(width, height);
    }
    SwapWindow();
}

void SettlePresentBeforeWholeClear(GlSurface* target)
{
    DeviceObjects& d = Objects();
    if (d.presentPending && d.windowed != nullptr && d.windowed == target && target == d.picture) {
        // Shown as it stands: the clear replaces every pixel the swap may lose.
        d.presentPending = false;
        SwapWindow();
        return;
    }
    SettlePresent();
    if (d.windowed == nullptr && HoldsPictureOneToOne(target)) {
        d.windowed = target;
        MarkStateDirty();
    }
}

void LeaveWindow()
{
    DeviceObjects& d = Objects();
    GlSurface* held = d.windowed;
    if (held == nullptr) return;
    d.windowed = nullptr;
    const GLuint draw = SurfaceFramebuffer(held);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLint width = GLint(held->width), height = GLint(held->height);
    glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    MarkStateDirty();
}

void LeaveWindowFor(const GlTexture* texture)
{
    const GlSurface* held = Objects().windowed;
    if (held != nullptr && held->texture == texture) LeaveWindow();
}

void SetClipForWindow(bool window)
{
    DeviceObjects& d = Objects();
    if (d.clipUpperLeft == window) return;
    glClipControl(window ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    d.clipUpperLeft = window;
}

bool CreateBackBuffer(const PresentParams& params)
{
    DeviceObjects& d = Objects();
    const uint32_t samples = params.multiSampleType > 1 ? params.multiSampleType : 0;
    d.backBuffer = CreateRenderTarget(params.backBufferWidth, params.backBufferHeight, kFmtA8R8G8B8, samples, false);
    if (d.backBuffer == nullptr) return false;
    if (params.autoDepthStencil) {
        d.autoDepth = CreateDepthStencilSurface(params.backBufferWidth, params.backBufferHeight,
                                                params.autoDepthStencilFormat, samples);
        if (d.autoDepth == nullptr) return false;
    }
    return true;
}

void DestroyBackBuffer()
{
    LeaveWindow();
    DropPicture();
    DeviceObjects& d = Objects();
    Release(d.backBuffer);
    Release(d.autoDepth);
    d.backBuffer = nullptr;
    d.autoDepth = nullptr;
}

// Drawing the back buffer's picture: colour, depth and stencil cleared as a
// full clear would, then the picture copied in without a flip (both keep
// their top row first).
void FillBackBuffer()
{
    SettlePresent();
    DeviceObjects& d = Objects();
    GlSurface* picture = d.picture;
    if (picture == nullptr) return;
    d.picture = nullptr;
    GlSurface* back = d.backBuffer;
    AttachDepth(back, d.autoDepth);
    const GLuint read = SurfaceFramebuffer(picture), draw = SurfaceFramebuffer(back);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ClearColourOf(d.pictureColour);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (d.autoDepth != nullptr) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        mask |= GL_DEPTH_BUFFER_BIT;
        if (d.autoDepth->format == kFmtD24S8) {
            glStencilMask(0xFF);
            glClearStencil(0);
            mask |= GL_STENCIL_BUFFER_BIT;
        }
    }
    glClear(mask);
    const Rect& r = d.pictureRect;
    const bool sameSize = uint32_t(r.right - r.left) == picture->width && uint32_t(r.bottom - r.top) == picture->height;
    glBlitFramebuffer(0, 0, GLint(picture->width), GLint(picture->height), r.left, r.top, r.right, r.bottom,
                      GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : d.pictureFilter);
    MarkStateDirty();
    Release(picture);
}

#if defined(__SANITIZE_ADDRESS__)
// The system's GL driver keeps a few blocks of its own until the process
// ends, and unloads itself when the context goes: the leak checker would
// then report them from an unknown module.  Keeping the driver's modules
// loaded lets the checker name them, so its suppressions ("_dri.so" and the
// like) can pass over them.  Sanitizer builds only.
int KeepModuleLoaded(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name != nullptr && (strstr(name, "_dri.so") != nullptr || strstr(name, "libgallium") != nullptr ||
                            strstr(name, "libLLVM") != nullptr || strstr(name, "mesa") != nullptr)) {
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}
#endif

}  // namespace detail

void KeepDriverLoaded()
{
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(KeepModuleLoaded, nullptr);
#endif
}

bool DeviceExists() { return s_deviceExists; }

bool CreateDevice(SDL_Window* window, const PresentParams& params)
{
    if (s_deviceExists || window == nullptr) return false;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) return false;
    if (SDL_GL_MakeCurrent(window, context) != 0 || epoxy_gl_version() < kGlMajor * 10 + kGlMinor) {
        SDL_GL_DeleteContext(context);
        return false;
    }
    KeepDriverLoaded();
    DeviceObjects& d = Objects();
    d.window = window;
    d.context = context;
    d.params = params;
    s_deviceExists = true;
    if (!CreateDrawObjects() || !CreateBackBuffer(params)) {
        ReleaseDevice();
        return false;
    }
    ReadCaps();
    ReadWindowCapabilities();
    ApplySwapInterval(params.presentationInterval);
    ResetStates();
    // Texture images already decoding can become textures from now on.
    StartBatchUploaders();
    return true;
}

void ReleaseDevice()
{
    if (!s_deviceExists) return;
    SettlePresent();
    ForgetFrameFences();
    EndImageBatch();  // its textures would go with the device
    DeviceObjects& d = Objects();
    DestroyDrawObjects();
    DestroyBackBuffer();
    DestroyAllPrograms();
    SDL_GL_MakeCurrent(d.window, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(d.context));
    d = DeviceObjects{};
    s_deviceExists = false;
}

bool GetDeviceCaps(DeviceCaps* caps)
{
    if (!s_deviceExists) return false;
    *caps = s_caps;
    return true;
}

// A GL context is never lost the way the emulated device can be.
uint32_t TestCooperativeLevel() { return s_deviceExists ? kResultOk : kResultDeviceLost; }

bool Reset(const PresentParams& params)
{
    if (!s_deviceExists || params.backBufferWidth == 0 || params.backBufferHeight == 0) return false;
    if (params.multiSampleType > 1 && !MultiSampleSupported(params.multiSampleType)) return false;
    SettlePresent();
    DeviceObjects& d = Objects();
    DestroyBackBuffer();
    Release(d.renderTarget);
    d.renderTarget = nullptr;
    Release(d.depthStencil);
    d.depthStencil = nullptr;
    if (!CreateBackBuffer(params)) {
        DestroyBackBuffer();
        return false;
    }
    d.params = params;
    d.inScene = false;
    ApplySwapInterval(params.presentationInterval);
    ResetStates();
    return true;
}

bool ComposeBackBuffer(GlSurface* picture, const Rect& destination, uint32_t colour, TextureFilter filter)
{
    DeviceObjects& d = Objects();
    if (!s_deviceExists || d.backBuffer == nullptr || picture == nullptr || picture == d.backBuffer) return false;
    if (picture->samples > 0 || d.backBuffer->samples > 0) return false;
    SettlePresent();
    AddRef(picture);
    DropPicture();
    d.picture = picture;
    d.pictureRect = destination;
    d.pictureColour = colour;
    d.pictureFilter = filter == kFilterLinear ? GL_LINEAR : GL_NEAREST;
    // A surface held in the window that is no longer shown there 1:1 goes back.
    if (d.windowed != nullptr && !HoldsPictureOneToOne(d.windowed)) LeaveWindow();
    return true;
}

bool Present(bool mayWait)
{
    DeviceObjects& d = Objects();
    if (!s_deviceExists || d.backBuffer == nullptr) return false;
    SettlePresent();
    if (mayWait && d.picture != nullptr) {
        // The rasterizer starts on the frame now; only the copy that reads
        // the finished picture waits for a later call.
        FenceFrame();
        glFlush();
        d.presentPending = true;
        return glGetError() == GL_NO_ERROR;
    }
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(d.window, &width, &height);
    if (d.picture != nullptr) {
        if (d.windowed != nullptr && d.windowed == d.picture) {
            LeaveWindow();   // shown as it is, and kept
        } else {
            PresentPicture(width, height);
        }
        SwapWindow();
        return glGetError() == GL_NO_ERROR;
    }
    // GL cannot resolve samples and flip in one blit.
    GlSurface* resolved = d.backBuffer->samples > 0 ? ResolvedCopy(d.backBuffer) : nullptr;
    GlSurface* source = resolved != nullptr ? resolved : d.backBuffer;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, SurfaceFramebuffer(source));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The back buffer keeps its top row first; the window wants it last.
    const bool sameSize = uint32_t(width) == source->width && uint32_t(height) == source->height;
    glBlitFramebuffer(0, 0, GLint(source->width), GLint(source->height), 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    MarkStateDirty();
    Release(resolved);
    SwapWindow();
    return glGetError() == GL_NO_ERROR;
}

bool WindowHoldsPicture() { return Objects().windowed != nullptr; }

bool ShowPendingFrame()
{
    if (!s_deviceExists || !Objects().presentPending) return false;
    SettlePresent();
    return true;
}

// ---------------------------------------------------------------------------
// Display

bool DisplayGetCurrentMode(DisplayMode* mode)
{
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
    *mode = ModeOf(m);
    return true;
}

int DisplayModeCount()
{
    const int count = SDL_GetNumDisplayModes(0);
    return count > 0 ? count : 0;
}

bool DisplayGetMode(int index, DisplayMode* mode)
{
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, index, &m) != 0) return false;
    *mode = ModeOf(m);
    return true;
}

// Only a full-screen window can take another mode; the desktop itself keeps
// its mode, so a change succeeds when a matching mode exists.
bool DisplayChangeMode(int width, int height, int frequency, int bitsPerPixel, bool testOnly)
{
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    SDL_DisplayMode wanted = desktop;
    if (width > 0) wanted.w = width;
    if (height > 0) wanted.h = height;
    if (frequency > 0) wanted.refresh_rate = frequency;
    // The desktop's colour depth cannot be changed from here, and a refresh
    // rate applies only to a full-screen window: asking for either is refused.
    const int depth = SDL_BYTESPERPIXEL(desktop.format) == 4 ? 32 : int(SDL_BITSPERPIXEL(desktop.format));
    if (bitsPerPixel > 0 && bitsPerPixel != depth) return false;
    SDL_Window* window = Objects().window;
    const bool fullScreen = window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (frequency > 0 && frequency != desktop.refresh_rate && !fullScreen) return false;
    SDL_DisplayMode closest;
    if (SDL_GetClosestDisplayMode(0, &wanted, &closest) == nullptr) return false;
    if (closest.w != wanted.w || closest.h != wanted.h) return false;
    if (testOnly) return true;
    SettlePresent();
    LeaveWindow();
    return window == nullptr || SDL_SetWindowDisplayMode(window, &closest) == 0;
}

void DisplayGetMouse(int* x, int* y) { SDL_GetGlobalMouseState(x, y); }
void DisplaySetMouse(int x, int y)
{
    SDL_Window* window = Objects().window;
    if (window != nullptr && SDL_GetKeyboardFocus() == window) SDL_WarpMouseGlobal(x, y);
}

bool MultiSampleSupported(uint32_t samples)
{
    if (samples <= 1) return true;
    if (!s_deviceExists) return false;
    return samples <= s_caps.maxSamples;
}

void ShowMessageBox(const char* caption, const char* text)
{
    SettlePresent();  // the window shows the last frame while the box is open
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr);
}

// ---------------------------------------------------------------------------
// Window

void WindowSetStyle(bool fullScreen, bool resizable)
{
    SDL_Window* window = Objects().window;
    if (window == nullptr) return;
    SettlePresent();
    LeaveWindow();
    SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_SetWindowResizable(window, resizable ? SDL_TRUE : SDL_FALSE);
}

void WindowGetPosition(int* x, int* y)
{
    *x = *y = 0;
    if (Objects().window != nullptr) SDL_GetWindowPosition(Objects().window, x, y);
}

void WindowGetClientSize(int* width, int* height)
{
    *width = *height = 0;
    if (Objects().window != nullptr) SDL_GetWindowSize(Objects().window, width, height);
}

void WindowSetRect(int x, int y, int width, int height)
{
    SettlePresent();
    LeaveWindow();
    SDL_Window* window = Objects().window;
    if (window == nullptr) return;
    SDL_SetWindowPosition(window, x, y);
    SDL_SetWindowSize(window, width, height);
}

}  // namespace gl
