// The device, display modes and the frame: creation with its fallbacks, the
// screen texture every frame is drawn into, the blit of that texture into the
// back buffer, present, and the reset after display or window changes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/console.h"
#include "foundation/matrix.h"
#include "foundation/memory_manager.h"
#include "foundation/timer.h"
#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"
#include "graphics/profiler.h"
#include "graphics/recorder.h"
#include "platform/gl/gl_device.h"

// The window layer's window colour; weak so that graphics links without it
// (the screen is then cleared to black around the picture).
uint32_t GR_Window_Get_Color() __attribute__((weak));

namespace Graphics {

namespace {

// Title of every message box ShowError opens, including the fatal ones from FailAndExit.
constexpr const char* kCaption = "Quillmark";
// Marks "no size waiting"; Reset uses a pending size only when neither side holds this value, and
// clears both back to it afterwards.
constexpr int kNoPendingSize = -1;
// Multisample levels tested after creation, and the bit each sets.
constexpr uint32_t kSampleLevels[] = {2, 4, 8, 16};
// Far plane and camera distance of the screen blit.
constexpr float kBlitFar = 32000.0f;
// The view translation moves the blit quad's z of 0 to this depth, half of kBlitFar, so the quad
// lies inside the blit projection's depth range.
constexpr float kBlitCameraZ = 16000.0f;
// Room for the formatted screen-creation failure message; snprintf cuts longer text to fit.
constexpr size_t kErrorTextSize = 1024;

// Filled by EnumerateAdapters, emptied by FreeAdapters; modes is a memory-manager block. groupSize
// is set to 1 and ordinal is left 0.
struct AdapterInfo {
    uint32_t flags;           // bit 0 portrait desktop, bit 1 subordinate of a group
    uint32_t groupSize;
    uint32_t modeCount;
    DisplayModeEntry* modes;  // memory manager
    int32_t desktopX, desktopY, desktopWidth, desktopHeight, desktopBits, desktopRate;
    int32_t ordinal;
};

// Requested settings (fullScreen, multiSampleType, swapEffect, pending sizes) are kept apart from
// params, which holds what the device was last created or reset with; Reset copies the requests
// into params. screen sizes are the game's, backBuffer sizes the device's, client sizes the
// window's.
struct BackEnd {
    SDL_Window* window = nullptr;
    // Set to 1 on every InitDevice and only read back through GetPoolChoice.
    int poolChoice = 1;
    gl::PresentParams params{};
    // 0 means no multisampling; SetAntiAlias sets it and only the next Reset applies it.
    uint32_t multiSampleType = 0;
    gl::SwapEffect swapEffect = gl::kSwapCopy;
    bool vsync = false;
    bool fullScreen = false;
    // Full-screen state actually applied (returned by IsFullScreen), while fullScreen is the
    // request the next Reset acts on.
    bool fullScreenCopy = false;
    bool keepAspect = false;
    bool interpolate = false;
    int windowFlags = 0;
    int supportedSamples = 0;
    int backBufferWidth = 0, backBufferHeight = 0;
    int screenWidth = 0, screenHeight = 0;
    // Written by SetPendingSize, used and cleared by Reset; InitDevice clears it too.
    int pendingWidth = kNoPendingSize, pendingHeight = kNoPendingSize;
    int clientWidth = 0, clientHeight = 0;
    DeviceTexture* screen = nullptr;
    // 0 or 1: SceneBegin refuses to start a second scene, and SceneEnd acts only when one is open.
    int openScenes = 0;
    bool keepWindowPosition = false;
    // Time of the last Present call, which includes any wait for the vertical blank.
    int64_t presentMicroseconds = 0;
    AdapterInfo adapter{};
    // Lets InitDevice enumerate only once until FreeAdapters clears it.
    bool adapterMade = false;
};

BackEnd s_back;

// The weak symbol's address is null when the window layer is not linked, giving colour 0.
uint32_t WindowColour() { return GR_Window_Get_Color != nullptr ? GR_Window_Get_Color() : 0; }

// Fills s_back.adapter: the desktop mode (the query starts from 640 x 480, 60 Hz, 8 bits) and the
// list of 16- and 32-bit display modes.
void EnumerateAdapters()
{
    AdapterInfo& a = s_back.adapter;
    a = AdapterInfo{};
    a.groupSize = 1;
    gl::DisplayMode desktop{640, 480, 60, 8};
    gl::DisplayGetCurrentMode(&desktop);
    a.desktopWidth = int32_t(desktop.width);
    a.desktopHeight = int32_t(desktop.height);
    a.desktopBits = int32_t(desktop.bitsPerPixel);
    a.desktopRate = int32_t(desktop.refreshRate);
    const int total = gl::DisplayModeCount();
    // At least one entry is allocated even when the count is 0 or negative, so the desktop
    // fallback below always has a slot.
    a.modes = static_cast<DisplayModeEntry*>(
        MemoryManager::Alloc(sizeof(DisplayModeEntry) * size_t(total > 0 ? total : 1), __FILE__, __LINE__, true));
    for (int i = 0; i < total && a.modes != nullptr; ++i) {
        gl::DisplayMode mode{};
        // Modes whose query fails or with other depths are skipped, so modeCount can be below
        // total; each kept entry records its index i.
        if (!gl::DisplayGetMode(i, &mode) || (mode.bitsPerPixel != 16 && mode.bitsPerPixel != 32)) continue;
        // Width and height are narrowed to 16 bits, depth and refresh rate to 8 bits.
        a.modes[a.modeCount++] = {int16_t(mode.width), int16_t(mode.height), uint8_t(mode.bitsPerPixel),
                                  uint8_t(mode.refreshRate), int16_t(i), 0};
    }
    // Some displays list no usable mode; the desktop's own mode stands in.
    if (a.modeCount == 0 && a.modes != nullptr) {
        a.modes[a.modeCount++] = {int16_t(a.desktopWidth), int16_t(a.desktopHeight), uint8_t(a.desktopBits),
                                  uint8_t(a.desktopRate), 0, 0};
    }
    // Bit 0 (portrait) is set when the desktop is taller than wide; bit 1 is never set here.
    if (a.desktopWidth < a.desktopHeight) a.flags |= 1;
    s_back.adapterMade = true;
}

// Afterwards adapterMade is false, so the next InitDevice enumerates again.
void FreeAdapters()
{
    MemoryManager::Free(s_back.adapter.modes);
    s_back.adapter = AdapterInfo{};
    s_back.adapterMade = false;
}

// Creation parameters: 32-bit ARGB, one back buffer, D24S8 depth, copy swap and no multisampling;
// windowed follows the full-screen request.
void FillPresentParams(int width, int height, uint32_t interval)
{
    gl::PresentParams& p = s_back.params;
    p = gl::PresentParams{};
    p.backBufferWidth = uint32_t(width);
    p.backBufferHeight = uint32_t(height);
    p.backBufferFormat = gl::kFmtA8R8G8B8;
    p.backBufferCount = 1;
    p.multiSampleType = 0;
    p.swapEffect = gl::kSwapCopy;
    p.windowed = !s_back.fullScreen;
    p.autoDepthStencil = true;
    p.autoDepthStencilFormat = gl::kFmtD24S8;
    p.presentationInterval = interval;
}

// Shows the message, then ends the program with status -1.
[[noreturn]] void FailAndExit(const char* message)
{
    ShowError(message);
    std::exit(-1);
}

// Two attempts; the second uses D16 depth and discard swap, and these stay in params, so later
// resets and GetDepthFormat see them.
bool CreateWithFallback(SDL_Window* window)
{
    dbg_csol.Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n");
    if (gl::CreateDevice(window, s_back.params)) return true;
    s_back.params.autoDepthStencilFormat = gl::kFmtD16;
    s_back.params.swapEffect = gl::kSwapDiscard;
    dbg_csol.Output("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
    return gl::CreateDevice(window, s_back.params);
}

// One-level render target of the game's size; every frame is drawn into it, then copied to the
// back buffer.
DeviceTexture* MakeScreenTexture(int width, int height)
{
    return CreateTexture(width, height, 1, kUsageRenderTarget, kTextureKindARGB);
}

// Level i sets bit i + 1, so each level's bit equals the level's own value: 2 and 4 supported give
// 6.
void FindSupportedSamples()
{
    s_back.supportedSamples = 0;
    for (size_t i = 0; i < sizeof kSampleLevels / sizeof kSampleLevels[0]; ++i) {
        if (gl::MultiSampleSupported(kSampleLevels[i])) s_back.supportedSamples |= 1 << (i + 1);
    }
}

// Pushes the current target first, so PopAllRenderTargets returns to the back buffer.
void MakeScreenTarget()
{
    PushRenderTarget();
    SetRenderTargetTexture(0, s_back.screen);
}

// The largest rectangle of the game's aspect ratio centred in the back buffer.
void DestinationRect(float* left, float* top, float* right, float* bottom)
{
    // Example: back buffer 1920 x 1080, game 800 x 600, ratio 1.333; 1.778 > 1.333, so w = 1440,
    // left = 240, right = 1680 and the bars are at the sides.
    const float bw = float(s_back.backBufferWidth), bh = float(s_back.backBufferHeight);
    *left = 0.0f;
    *top = 0.0f;
    *right = bw;
    *bottom = bh;
    if (!s_back.keepAspect || s_back.screenWidth <= 0 || s_back.screenHeight <= 0) return;
    const float ratio = float(s_back.screenWidth) / float(s_back.screenHeight);
    if (bw / bh > ratio) {
        const float w = bh * ratio;
        *left = (bw - w) * 0.5f;
        *right = *left + w;
    } else {
        const float h = bw / ratio;
        *top = (bh - h) * 0.5f;
        *bottom = *top + h;
    }
}

// The view moves the back buffer's centre to the origin (halves by integer division) and the
// negative ortho height flips y so rows run down; the projection is then shifted by 1 / game size
// in clip space, half a pixel when the back buffer has the game's size.
void SetBlitMatrices(int gameWidth, int gameHeight)
{
    float view[16];
    Matrix_Identity(view);
    view[12] = -float(s_back.backBufferWidth / 2);
    view[13] = -float(s_back.backBufferHeight / 2);
    view[14] = kBlitCameraZ;
    SetMatrix(kMatrixView, view);
    float projection[16];
    Matrix_Ortho(projection, float(s_back.backBufferWidth), -float(s_back.backBufferHeight), 1.0f, kBlitFar);
    projection[12] -= 1.0f / float(gameWidth);
    projection[13] += 1.0f / float(gameHeight);
    gl::SetTransform(gl::kTransformProjection, projection);
}

// Position, colour and texture coordinate, in that order, matching the stride passed to
// DrawPrimitive.
struct BlitVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Four corners clockwise from the top left as a triangle fan, mapping the whole texture (0 to 1)
// onto the destination rectangle, each in opaque white.
void DrawScreenQuad()
{
    float left, top, right, bottom;
    DestinationRect(&left, &top, &right, &bottom);
    const BlitVertex quad[4] = {
        {left, top, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
        {right, top, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
        {right, bottom, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
        {left, bottom, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
    };
    SetTexture(0, s_back.screen);
    DrawPrimitive(gl::kTriangleFan, 4, quad, sizeof(BlitVertex));
}

// The screen texture placed in the back buffer by the device, which shows it
// in the window in one copy; false when it cannot (multisampling), and the
// screen is then drawn into the back buffer as a quad.  What the quad's
// drawing leaves set for the next frame is set here too.
bool ComposeScreen()
{
    // Example: left 240.5 rounds up to 241, the first pixel whose centre (241.5) lies within the
    // quad.
    float left, top, right, bottom;
    DestinationRect(&left, &top, &right, &bottom);
    // Pixels whose centres the quad covers: those from the edge rounded up.
    const gl::Rect destination{int32_t(std::ceil(left)), int32_t(std::ceil(top)), int32_t(std::ceil(right)),
                               int32_t(std::ceil(bottom))};
    // Point filtering unless interpolation was asked for at start.
    const gl::TextureFilter filter = s_back.interpolate ? gl::kFilterLinear : gl::kFilterPoint;
    // On failure nothing here has been changed, and the quad path does the work.
    if (!gl::ComposeBackBuffer(s_back.screen->surface, destination, WindowColour(), filter)) return false;
    // Leaves texture stage 0 and alpha blending as the quad path leaves them.
    SetTexture(0, nullptr);
    SetRenderState(kStateAlphaBlend, 1);
    return true;
}

void DrawScreenToBackBuffer()
{
    // Batched drawing must reach the screen texture before it is copied.
    Flush();
    if (ComposeScreen()) return;
    // While the overlay begins and the back buffer is cleared, the screen size reads as the back
    // buffer's; it is put back before DrawScreenQuad because DestinationRect needs the game's
    // ratio.
    const int gameWidth = s_back.screenWidth, gameHeight = s_back.screenHeight;
    s_back.screenWidth = s_back.backBufferWidth;
    s_back.screenHeight = s_back.backBufferHeight;
    Overlay_BeginDraw();
    SetRenderState(kStateAlphaBlend, 0);
    // The game's interpolation setting is saved here and restored after the blit.
    const bool interpolation = GR_Texture_GetInterpolation();
    GR_Texture_SetInterpolation(s_back.interpolate);
    SetBlitMatrices(gameWidth, gameHeight);
    // The whole back buffer takes the window colour, which the letterbox bars keep.
    Clear(WindowColour(), 1.0f, 0, kClearTarget | kClearDepth | kClearStencil);
    s_back.screenWidth = gameWidth;
    s_back.screenHeight = gameHeight;
    DrawScreenQuad();
    Flush();
    GR_Texture_SetInterpolation(interpolation);
    Overlay_EndDraw();
    SetRenderState(kStateAlphaBlend, 1);
}

// Read at creation and at each Reset, so SetVSync takes effect only then.
uint32_t PresentInterval() { return s_back.vsync ? gl::kPresentIntervalDefault : gl::kPresentIntervalImmediate; }

// The second try drops multisampling and uses discard swap, in both the requests and params, so
// later resets keep them.
bool ResetDevice()
{
    dbg_csol.Output("Execute Reset()\n");
    if (gl::Reset(s_back.params)) return true;
    dbg_csol.Output("Reset() Failed: %X\n", gl::kResultFailed);
    s_back.swapEffect = gl::kSwapDiscard;
    s_back.multiSampleType = 0;
    s_back.params.swapEffect = gl::kSwapDiscard;
    s_back.params.multiSampleType = 0;
    dbg_csol.Output("Change SWAP+Multisample type effect, try Reset() again\n");
    return gl::Reset(s_back.params);
}

// Back buffer of the given size; the window style is resizable only when the window flags ask for
// it.
void ApplyWindowedSettings(int width, int height)
{
    const bool resizable = (s_back.windowFlags & kWindowResizable) != 0;
    s_back.params.windowed = true;
    gl::WindowSetStyle(false, resizable);
    s_back.fullScreenCopy = false;
    s_back.params.backBufferWidth = uint32_t(width);
    s_back.params.backBufferHeight = uint32_t(height);
}

// Full screen always uses the desktop's size for the back buffer, whatever the game size.
void ApplyFullScreenSettings()
{
    gl::WindowSetStyle(true, false);
    s_back.fullScreenCopy = true;
    s_back.params.windowed = false;
    s_back.params.backBufferWidth = uint32_t(s_back.adapter.desktopWidth);
    s_back.params.backBufferHeight = uint32_t(s_back.adapter.desktopHeight);
}

// Centred on the display unless the position was asked to be kept; that request holds for one
// placement only.
void PlaceWindow(int width, int height)
{
    dbg_csol.Output("WindowedMode: Setup window prefs\n");
    int x = (Display_GetWidth() - width) / 2, y = (Display_GetHeight() - height) / 2;
    if (s_back.keepWindowPosition) gl::WindowGetPosition(&x, &y);
    gl::WindowSetRect(x, y, width, height);
    s_back.keepWindowPosition = false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

const DisplayModeEntry* ChooseMode(const DisplayModeEntry* modes, int count, int width, int height)
{
    // First pass: the mode at least as large as asked whose width and height excesses both beat
    // the best so far. For 800 x 600, 800 x 600 (excess 0, 0) beats 1024 x 768 (224, 168).
    const DisplayModeEntry* best = nullptr;
    int64_t bestWidthExcess = 999999999, bestHeightExcess = 999999999;
    for (int i = 0; i < count; ++i) {
        const int64_t dw = modes[i].width - width, dh = modes[i].height - height;
        if (dw < 0 || dh < 0 || dw >= bestWidthExcess || dh >= bestHeightExcess) continue;
        best = &modes[i];
        bestWidthExcess = dw;
        bestHeightExcess = dh;
    }
    if (best != nullptr) return best;
    // Second pass, when none is large enough: the closest area. For 2000 x 1500, 1920 x 1080
    // scores |1 - 2073600 / 3000000| = 0.309. Ties go to 32-bit, then to the rate nearer 60 Hz.
    // With no modes the result is null.
    double bestKey = 99999999.0;
    for (int i = 0; i < count; ++i) {
        const DisplayModeEntry& m = modes[i];
        const double key = std::abs(1.0 - double(m.width) * m.height / (double(width) * height));
        if (best == nullptr || key < bestKey) {
            best = &m;
            bestKey = key;
        } else if (key == bestKey && m.bitsPerPixel == 32) {
            const bool replace = best->bitsPerPixel != 32 || std::abs(int(m.refreshRate) - 60) < std::abs(int(best->refreshRate) - 60);
            if (replace) best = &m;
        }
    }
    return best;
}

// Returns false only for a null window or a failed desktop query; device or screen failures end
// the program.
bool InitDevice(SDL_Window* window, int width, int height, int flags)
{
    // There is one device for the program's life; a second start keeps it.
    if (gl::DeviceExists()) return true;
    // Flags are stored before the device check below can return.
    s_back.window = window;
    s_back.windowFlags = flags;
    s_back.vsync = (flags & kInitVSync) != 0;
    s_back.interpolate = (flags & kInitInterpolate) != 0;
    s_back.keepAspect = (flags & kInitKeepAspect) != 0;
    dbg_csol.Output("Create D3D9 interface\n");
    // A null window fails before any adapter enumeration.
    if (window == nullptr) {
        ShowError("Failed to create Direct3D 9 device");
        return false;
    }
    s_back.poolChoice = 1;
    dbg_csol.Output("Enumerate Adapters\n");
    if (!s_back.adapterMade) EnumerateAdapters();
    // With a single adapter the chosen mode only names that adapter.
    ChooseMode(s_back.adapter.modes, int(s_back.adapter.modeCount), width, height);
    s_back.fullScreen = (flags & kInitFullScreen) != 0;
    // Full screen takes the desktop size for the back buffer; the screen texture keeps the game
    // size either way.
    const int bw = s_back.fullScreen ? s_back.adapter.desktopWidth : width;
    const int bh = s_back.fullScreen ? s_back.adapter.desktopHeight : height;
    dbg_csol.Output("Selected Resolution: %dx%d\n", bw, bh);
    dbg_csol.Output("Get Current Desktop Display Mode\n");
    gl::DisplayMode desktop{};
    if (!gl::DisplayGetCurrentMode(&desktop)) {
        ShowError("Failed to retrieve display mode.");
        return false;
    }
    dbg_csol.Output("Prepare to create device\n");
    FillPresentParams(bw, bh, PresentInterval());
    s_back.multiSampleType = 0;
    s_back.swapEffect = gl::kSwapCopy;
    // The applied state matches the request from the start.
    s_back.fullScreenCopy = s_back.fullScreen;
    if (s_back.fullScreen) gl::WindowSetStyle(true, false);
    // FailAndExit does not return, so the code below always has a device.
    if (!CreateWithFallback(window)) {
        FailAndExit("Failed to create Direct3D Screen requirements and that your drivers are up-to-date. If your "
                    "graphics card has little memory, try switching your computer to a lower resolution.");
    }
    dbg_csol.Output("Creating screen render target\n");
    s_back.screenWidth = width;
    s_back.screenHeight = height;
    s_back.backBufferWidth = bw;
    s_back.backBufferHeight = bh;
    // The old screen texture is freed before a new one is made.
    if (s_back.screen != nullptr) FreeTexture(s_back.screen);
    s_back.screen = MakeScreenTexture(width, height);
    // The message gives the back buffer's size, not the texture's.
    if (s_back.screen == nullptr) {
        char text[kErrorTextSize];
        std::snprintf(text, sizeof text, "Unable to create a screen that is %d x %d - please ensure settings are correct",
                      bw, bh);
        FailAndExit(text);
    }
    dbg_csol.Output("Get Device Caps\n");
    FindSupportedSamples();
    // A size set before start is dropped.
    s_back.pendingWidth = s_back.pendingHeight = kNoPendingSize;
    dbg_csol.Output("Graphics initialisation end...\n");
    return true;
}

// Called once at the end of graphics start.  The render and sampler caches
// are marked unknown rather than zero: the device holds other values, and a
// cache that claimed 0 would swallow the next set to 0.
void LoadDebugFont()
{
    // Clears the device state caches before the first frame.
    InvalidateStateCaches();
    s_back.openScenes = 0;
    Profile_Init();
}

void ShowError(const char* message) { gl::ShowMessageBox(kCaption, message); }
void Nop() {}
bool DeviceExists() { return gl::DeviceExists(); }

// ---------------------------------------------------------------------------
// Frames

bool SceneBegin()
{
    // No device or a scene already open: the frame is refused.
    if (!DeviceExists() || s_back.openScenes != 0) return false;
    const uint32_t level = gl::TestCooperativeLevel();
    // The result of this reset is not checked here; the screen checks below decide whether the
    // frame goes on.
    if (level == gl::kResultDeviceLost || level == gl::kResultDeviceNotReset) GR_D3D_Reset();
    // After failed resets there is no screen to draw into: skip the frame
    // until a reset succeeds.
    if (s_back.screen == nullptr && !GR_D3D_Reset()) return false;
    if (s_back.screen == nullptr) return false;
    // The target stack is emptied and the screen texture pushed, so all of the frame's drawing
    // goes into it.
    gl::BeginScene();
    PopAllRenderTargets();
    MakeScreenTarget();
    // The client size is read again each frame.
    gl::WindowGetClientSize(&s_back.clientWidth, &s_back.clientHeight);
    s_back.openScenes = 1;
    Profile_FrameReset();
    return true;
}

void SceneEnd()
{
    if (!DeviceExists() || s_back.openScenes != 1) return;
    // The overlay is drawn into the screen texture before it is copied out.
    Overlay_Draw();
    s_back.openScenes = 0;
    Flush();
    ResetBatch();
    // Targets a drawer left set are popped too, so the blit always lands in
    // the back buffer the frame began with.
    PopAllRenderTargets();
    // Copies the screen texture into the back buffer within the same scene.
    DrawScreenToBackBuffer();
    gl::EndScene();
    PopAllRenderTargets();
}

bool Present(bool mayWait)
{
    if (!DeviceExists()) return false;
    // Timing_Time before and after, so the figure includes any vertical-blank wait.
    const int64_t start = Timing_Time();
    const bool ok = gl::Present(mayWait);
    s_back.presentMicroseconds = Timing_Time() - start;
    return ok;
}

// False without a device.
bool ShowPendingFrame() { return DeviceExists() && gl::ShowPendingFrame(); }

// Flushes first so batched drawing uses the old viewport.
void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    if (!DeviceExists()) return;
    Flush();
    gl::SetViewport({x, y, width, height, 0.0f, 1.0f});
}

// The same bars as DestinationRect, truncated to integers: 1920 x 1080 with 800 x 600 gives x =
// 240, y = 0.
void GetLetterboxOffsets(int* x, int* y)
{
    *x = *y = 0;
    if (!s_back.keepAspect || s_back.screenWidth <= 0 || s_back.screenHeight <= 0) return;
    const float ratio = float(s_back.screenWidth) / float(s_back.screenHeight);
    const float w = float(s_back.backBufferWidth), h = float(s_back.backBufferHeight);
    if (h > w / ratio) {
        *y = int((h - float(s_back.screenHeight) / float(s_back.screenWidth) * w) * 0.5f);
    } else {
        *x = int((w - h * ratio) * 0.5f);
    }
}

// Only 2, 4, 8 or 16 are accepted, paired with discard swap; anything else means none with copy
// swap. Applied at the next Reset.
void SetAntiAlias(int level)
{
    const bool valid = level == 2 || level == 4 || level == 8 || level == 16;
    s_back.multiSampleType = valid ? uint32_t(level) : 0;
    s_back.swapEffect = valid ? gl::kSwapDiscard : gl::kSwapCopy;
}

// Applied at the next Reset through PresentInterval.
void SetVSync(bool on) { s_back.vsync = on; }

// ---------------------------------------------------------------------------
// Reset

bool Reset()
{
    dbg_csol.Output("--Reset Begin\n");
    dbg_csol.Output("Restore Target\n");
    // Targets are popped before the device check, even when it fails.
    PopAllRenderTargets();
    if (!DeviceExists()) return false;
    dbg_csol.Output("Check Display Mode\n");
    gl::DisplayMode desktop{};
    if (!gl::DisplayGetCurrentMode(&desktop)) return false;
    // A level the device lacks falls back to none and copy swap.
    if (!gl::MultiSampleSupported(s_back.multiSampleType)) {
        s_back.multiSampleType = 0;
        s_back.swapEffect = gl::kSwapCopy;
    }
    s_back.params.presentationInterval = PresentInterval();
    dbg_csol.Output("Free Screen Texture\n");
    int width = s_back.screenWidth, height = s_back.screenHeight;
    // The old texture's own size is kept; with no texture the screen size is used.
    if (s_back.screen != nullptr) {
        width = DeviceTexture_Width(s_back.screen);
        height = DeviceTexture_Height(s_back.screen);
        FreeTexture(s_back.screen);
        s_back.screen = nullptr;
    }
    dbg_csol.Output("Toggle Fullscreen/windowed mode settings\n");
    // A pending size counts only when both sides were set.
    const bool pending = s_back.pendingWidth != kNoPendingSize && s_back.pendingHeight != kNoPendingSize;
    if (pending) {
        width = s_back.pendingWidth;
        height = s_back.pendingHeight;
    }
    if (s_back.fullScreen) {
        ApplyFullScreenSettings();
    } else {
        ApplyWindowedSettings(width, height);
    }
    s_back.params.multiSampleType = s_back.multiSampleType;
    s_back.params.swapEffect = s_back.swapEffect;
    // On failure the screen stays null and SceneBegin tries again.
    if (!ResetDevice()) return false;
    if (pending) {
        s_back.screenWidth = width;
        s_back.screenHeight = height;
        // Only a new size is passed on, and only after the device reset succeeds.
        GR_D3D_Resize(width, height);
    }
    if (!s_back.fullScreen) PlaceWindow(s_back.screenWidth, s_back.screenHeight);
    // The back buffer size comes from the params that were just used.
    s_back.backBufferWidth = int(s_back.params.backBufferWidth);
    s_back.backBufferHeight = int(s_back.params.backBufferHeight);
    // The device forgot its sampler states; the cache must not claim otherwise.
    InvalidateStateCaches();
    ReapplyMatrices();
    // The screen is made again even when an earlier failed reset left none.
    dbg_csol.Output("Recreate screen texture\n");
    // Retargeted only inside an open scene, so drawing goes on into the new texture.
    s_back.screen = MakeScreenTexture(width, height);
    if (s_back.screen != nullptr && s_back.openScenes != 0) MakeScreenTarget();
    // The current target is cleared to black.
    Clear(0, 1.0f, 0, kClearTarget | kClearDepth | kClearStencil);
    s_back.pendingWidth = s_back.pendingHeight = kNoPendingSize;
    dbg_csol.Output("--Reset End\n");
    GR_D3D_Settings_Init();
    return s_back.screen != nullptr;
}

// Acts only when full screen is requested: it turns the request off and resets, ending and
// restarting an open frame around it.
void ResetIfPending()
{
    if (!s_back.fullScreen) return;
    s_back.fullScreen = false;
    const bool open = s_back.openScenes != 0;
    if (open) GR_D3D_Finish_Frame(false);
    Reset();
    if (open) GR_D3D_Start_Frame();
}

// ---------------------------------------------------------------------------
// Shutdown

void FreeScreen()
{
    // Prints the profiler's figures before freeing the screen texture.
    Profile_PrintStats();
    if (s_back.screen != nullptr) FreeTexture(s_back.screen);
    s_back.screen = nullptr;
}

// Textures, batch and recorder buffers go before the device; adapters are freed so a later
// InitDevice enumerates again.
void Shutdown()
{
    PopAllRenderTargets();
    FreeAllTextures();
    FreeBatch();
    Recorder_ReleaseAllBuffers();
    gl::ReleaseDevice();
    FreeAdapters();
    // The screen pointer is cleared here without a FreeTexture call.
    s_back.screen = nullptr;
    s_back.openScenes = 0;
}

// ---------------------------------------------------------------------------
// State the window layer and the core read and set

void GetScreenSize(int* width, int* height)
{
    *width = s_back.screenWidth;
    *height = s_back.screenHeight;
}

void GetBackBufferSize(int* width, int* height)
{
    *width = s_back.backBufferWidth;
    *height = s_back.backBufferHeight;
}

void GetClientSize(int* width, int* height)
{
    *width = s_back.clientWidth;
    *height = s_back.clientHeight;
}

void SetPendingSize(int width, int height)
{
    s_back.pendingWidth = width;
    s_back.pendingHeight = height;
}

// Sets the request, which Reset applies; IsFullScreen reports the applied state.
void SetFullScreen(bool on) { s_back.fullScreen = on; }
bool IsFullScreen() { return s_back.fullScreenCopy; }
void SetKeepWindowPosition(bool keep) { s_back.keepWindowPosition = keep; }
bool GetInterpolationFlag() { return s_back.interpolate; }
int GetSupportedSamples() { return s_back.supportedSamples; }
uint32_t GetMultiSampleType() { return s_back.multiSampleType; }
int GetPoolChoice() { return s_back.poolChoice; }
// D16 after the creation fallback, D24S8 otherwise.
int GetDepthFormat() { return s_back.params.autoDepthStencilFormat; }
DeviceTexture* GetScreenTexture() { return s_back.screen; }
int64_t GetPresentMicroseconds() { return s_back.presentMicroseconds; }

}  // namespace Graphics

// ---------------------------------------------------------------------------
// Display

int Display_GetWidth()
{
    // Each display getter queries the current mode anew: 0 for sizes, -1 for frequency or depth
    // when the query fails.
    gl::DisplayMode mode{};
    return gl::DisplayGetCurrentMode(&mode) ? int(mode.width) : 0;
}

int Display_GetHeight()
{
    gl::DisplayMode mode{};
    return gl::DisplayGetCurrentMode(&mode) ? int(mode.height) : 0;
}

int Display_GetFrequency()
{
    gl::DisplayMode mode{};
    return gl::DisplayGetCurrentMode(&mode) ? int(mode.refreshRate) : -1;
}

int Display_GetColourDepth()
{
    gl::DisplayMode mode{};
    return gl::DisplayGetCurrentMode(&mode) ? int(mode.bitsPerPixel) : -1;
}

// Differs from Display_SetAll only in the last argument, true here.
bool Display_TestAll(int width, int height, int frequency, int depth)
{
    return gl::DisplayChangeMode(width, height, frequency, depth, true);
}

bool Display_SetAll(int width, int height, int frequency, int depth)
{
    return gl::DisplayChangeMode(width, height, frequency, depth, false);
}

// These three pass 0 for each value they do not set.
bool Display_SetSize(int width, int height) { return Display_SetAll(width, height, 0, 0); }
bool Display_SetFrequency(int frequency) { return Display_SetAll(0, 0, frequency, 0); }
bool Display_SetColourDepth(int depth) { return Display_SetAll(0, 0, 0, depth); }
void Display_SetMouse(int x, int y) { gl::DisplaySetMouse(x, y); }

// Both coordinates are read on each call; only one is returned.
int Display_GetMouseX()
{
    int x = 0, y = 0;
    gl::DisplayGetMouse(&x, &y);
    return x;
}

int Display_GetMouseY()
{
    int x = 0, y = 0;
    gl::DisplayGetMouse(&x, &y);
    return y;
}
