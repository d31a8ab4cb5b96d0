#pragma once
// The device layer: the drawing device the graphics back end talks to, with
// the shape of a fixed-function device (render states by number, sampler and
// texture-stage states, lights and material, transforms, render targets,
// lockable textures, vertex formats, draws from memory and from vertex
// buffers, clear, scene begin and end, present, read-back), built on OpenGL
// 3.3 core through SDL2 and libepoxy.
//
// Conventions the callers rely on:
// - Pixel centres lie on integer coordinates, depth runs 0..1, and every
//   surface keeps its top row first in memory, so uploads, copies and
//   read-back all see rows top to bottom.  Only what reaches the window is
//   flipped: Present's copy, and drawing into the window while it holds the
//   picture (see WindowHoldsPicture).
// - Colours are 0xAARRGGBB words; in memory a colour is the bytes B, G, R, A.
// - Matrices are 4x4 row-major floats used with row vectors.
// - Results are values: false or null on failure, never exceptions.
#include <cstddef>
#include <cstdint>

struct SDL_Window;
struct GlTexture;
struct GlSurface;
struct GlVertexBuffer;

namespace gl {

// Render-state numbers (the values the back end's caches are indexed by).
enum RenderState : uint32_t {
    kRsZEnable = 7,
    kRsFillMode = 8,
    kRsShadeMode = 9,
    kRsZWriteEnable = 14,
    kRsAlphaTestEnable = 15,
    kRsLastPixel = 16,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsCullMode = 22,
    kRsZFunc = 23,
    kRsAlphaRef = 24,
    kRsAlphaFunc = 25,
    kRsDitherEnable = 26,
    kRsAlphaBlendEnable = 27,
    kRsFogEnable = 28,
    kRsSpecularEnable = 29,
    kRsFogColor = 34,
    kRsFogTableMode = 35,
    kRsFogStart = 36,
    kRsFogEnd = 37,
    kRsFogDensity = 38,
    kRsRangeFogEnable = 48,
    kRsStencilEnable = 52,
    kRsStencilFail = 53,
    kRsStencilZFail = 54,
    kRsLighting = 137,
    kRsAmbient = 139,
    kRsFogVertexMode = 140,
    kRsColorWriteEnable = 168,
    kRsBlendOp = 171,
};
// Render-state numbers run below this.
constexpr uint32_t kRenderStateCount = 210;

enum FillMode : uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };
enum ShadeMode : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum CullMode : uint32_t { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };
enum CompareFunc : uint32_t {
    kCmpNever = 1, kCmpLess, kCmpEqual, kCmpLessEqual, kCmpGreater, kCmpNotEqual, kCmpGreaterEqual, kCmpAlways
};
enum BlendFactor : uint32_t {
    kBlendZero = 1, kBlendOne, kBlendSrcColor, kBlendInvSrcColor, kBlendSrcAlpha, kBlendInvSrcAlpha,
    kBlendDestAlpha, kBlendInvDestAlpha, kBlendDestColor, kBlendInvDestColor, kBlendSrcAlphaSat,
    kBlendBothSrcAlpha, kBlendBothInvSrcAlpha, kBlendBlendFactor, kBlendInvBlendFactor, kBlendSrcColor2,
    kBlendInvSrcColor2
};
enum BlendOp : uint32_t { kBlendOpAdd = 1, kBlendOpSubtract, kBlendOpRevSubtract, kBlendOpMin, kBlendOpMax };
enum FogMode : uint32_t { kFogNone = 0, kFogExp = 1, kFogExp2 = 2, kFogLinear = 3 };

// Sampler-state numbers.
enum SamplerState : uint32_t { kSampAddressU = 1, kSampAddressV = 2, kSampMagFilter = 5, kSampMinFilter = 6 };
constexpr uint32_t kSamplerStateCount = 16;
enum TextureAddress : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3 };
enum TextureFilter : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2 };
constexpr int kSamplerStages = 8;

// Texture-stage states (stage 0 is the only one the fixed pipeline here combines).
enum StageState : uint32_t { kTssColorOp = 1, kTssColorArg1 = 2, kTssColorArg2 = 3, kTssAlphaOp = 4,
                             kTssAlphaArg1 = 5, kTssAlphaArg2 = 6 };
enum StageOp : uint32_t { kOpDisable = 1, kOpSelectArg1 = 2, kOpSelectArg2 = 3, kOpModulate = 4 };
enum StageArg : uint32_t { kArgDiffuse = 0, kArgCurrent = 1, kArgTexture = 2 };

// Surface and texture formats.
enum Format : int32_t {
    kFmtUnknown = 0,
    kFmtA8R8G8B8 = 21,
    kFmtX8R8G8B8 = 22,
    kFmtA4R4G4B4 = 26,
    kFmtD32 = 71,
    kFmtD24S8 = 75,
    kFmtD16 = 80,
    kFmtR16F = 111,
    kFmtR32F = 114,
    kFmtDXT1 = 0x31545844,
    kFmtDXT2 = 0x32545844,
    kFmtDXT3 = 0x33545844,
    kFmtDXT4 = 0x34545844,
    kFmtDXT5 = 0x35545844,
};

enum Pool : uint32_t { kPoolDefault = 0, kPoolManaged = 1, kPoolSystemMem = 2 };
constexpr uint32_t kUsageRenderTarget = 1;

// Vertex formats: position and colour; with one texture coordinate set; with
// a normal as well.
enum VertexFormat : uint32_t { kFvfXyzDiffuse = 0x42, kFvfXyzDiffuseTex1 = 0x142, kFvfXyzNormalDiffuseTex1 = 0x152 };

enum PrimitiveType : uint32_t {
    kPointList = 1, kLineList = 2, kLineStrip = 3, kTriangleList = 4, kTriangleStrip = 5, kTriangleFan = 6
};

enum TransformKind : uint32_t { kTransformView = 2, kTransformProjection = 3, kTransformWorld = 256 };

enum ClearFlags : uint32_t { kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4 };

enum SwapEffect : uint32_t { kSwapDiscard = 1, kSwapFlip = 2, kSwapCopy = 3 };
constexpr uint32_t kPresentIntervalDefault = 0;
constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;

// Results of the cooperative-level test.
constexpr uint32_t kResultOk = 0;
constexpr uint32_t kResultDeviceLost = 0x88760868u;
constexpr uint32_t kResultDeviceNotReset = 0x88760869u;
constexpr uint32_t kResultFailed = 0x80004005u;
constexpr uint32_t kResultOutOfMemory = 0x8007000Eu;

struct PresentParams {
    uint32_t backBufferWidth;
    uint32_t backBufferHeight;
    Format backBufferFormat;
    uint32_t backBufferCount;
    uint32_t multiSampleType;   // 0 or a sample count
    SwapEffect swapEffect;
    bool windowed;
    bool autoDepthStencil;
    Format autoDepthStencilFormat;
    uint32_t presentationInterval;
};

struct Viewport {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

struct Rect {
    int32_t left, top, right, bottom;
};

struct ColorValue {
    float r, g, b, a;
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power;
};

enum LightType : uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };
struct Light {
    LightType type;
    ColorValue diffuse, specular, ambient;
    float position[3];
    float direction[3];
    float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};
constexpr int kMaxLights = 8;

struct LockedRect {
    int32_t pitch;   // bytes from one row to the next
    void* bits;
};

struct DisplayMode {
    uint32_t width, height, refreshRate, bitsPerPixel;
};

struct DeviceCaps {
    bool tableFog;
    bool vertexFog;
    uint32_t maxTextureSize;
    uint32_t maxSamples;
};

// One entry of the draw-call log.
struct DrawRecord {
    PrimitiveType kind;
    uint32_t primitives;
    uint32_t vertices;
    uint32_t vertexSize;
    bool textured;
};

// ---------------------------------------------------------------------------
// Display (the desktop and its modes)

bool DisplayGetCurrentMode(DisplayMode* mode);
int DisplayModeCount();
bool DisplayGetMode(int index, DisplayMode* mode);
bool DisplayChangeMode(int width, int height, int frequency, int bitsPerPixel, bool testOnly);
void DisplayGetMouse(int* x, int* y);
void DisplaySetMouse(int x, int y);
bool MultiSampleSupported(uint32_t samples);
// Shows a message box with the program's caption; returns when it is closed.
void ShowMessageBox(const char* caption, const char* text);

// ---------------------------------------------------------------------------
// The device (one at a time)

// Makes the GL context on the window and the back buffer; false when the
// window cannot take an OpenGL 3.3 core context.
bool CreateDevice(SDL_Window* window, const PresentParams& params);
void ReleaseDevice();
// In sanitizer builds, keeps the system's GL driver loaded once a GL window
// or context has brought it in, so that the leak checker can name the
// driver's own blocks at exit; does nothing in other builds.
void KeepDriverLoaded();
bool DeviceExists();
bool GetDeviceCaps(DeviceCaps* caps);
uint32_t TestCooperativeLevel();
// Applies new presentation parameters: back-buffer size, windowed or full
// screen.  Device states return to their defaults; textures are kept.
bool Reset(const PresentParams& params);
bool BeginScene();
bool EndScene();
// Shows the back buffer in the window, scaled to the window's drawable size.
// With `mayWait` a composed picture is only handed to the rasterizer: its
// copy into the window and the swap follow when the device is next used (or
// at ShowPendingFrame), so the caller's work that does not draw runs while
// the frame is still being rasterized.  The copy would otherwise wait for
// the whole frame's rasterization on the spot.
bool Present(bool mayWait = false);
// Shows a frame whose present was put off; true when there was one.
bool ShowPendingFrame();
// Whether the picture last composed is being drawn straight into the window:
// its pixels are in the window's back buffer instead of its own until
// anything else than drawing uses it.  A picture shown 1:1 goes there at a
// clear of all of it, when the window has 8 bits of every channel.
bool WindowHoldsPicture();
// Makes the back buffer `colour` with `picture` stretched into `destination`
// (back-buffer pixels).  Nothing is drawn yet: Present copies the picture
// straight into the window, flipped and scaled, in one pass, and the back
// buffer is filled only when it is next used (read, copied or drawn into).
// False, with nothing done, when either surface is multisampled.
bool ComposeBackBuffer(GlSurface* picture, const Rect& destination, uint32_t colour, TextureFilter filter);

// Window operations the reset path performs on the device window.
void WindowSetStyle(bool fullScreen, bool resizable);
void WindowGetPosition(int* x, int* y);
void WindowGetClientSize(int* width, int* height);
void WindowSetRect(int x, int y, int width, int height);

// States
void SetRenderState(uint32_t state, uint32_t value);
uint32_t GetRenderState(uint32_t state);
void SetSamplerState(uint32_t stage, uint32_t state, uint32_t value);
uint32_t GetSamplerState(uint32_t stage, uint32_t state);
void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
void SetTransform(TransformKind kind, const float matrix[16]);
void GetTransform(TransformKind kind, float matrix[16]);
void SetViewport(const Viewport& viewport);
void GetViewport(Viewport* viewport);
void SetMaterial(const Material& material);
void SetLight(uint32_t index, const Light& light);
void LightEnable(uint32_t index, bool on);
void SetTexture(uint32_t stage, GlTexture* texture);

// Textures and surfaces.  Every object is reference counted: AddRef and
// Release; the creator holds the first reference.
GlTexture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                         Pool pool, uint32_t* error);
void AddRef(GlTexture* texture);
void Release(GlTexture* texture);
uint32_t TextureWidth(const GlTexture* texture);
uint32_t TextureHeight(const GlTexture* texture);
Format TextureFormat(const GlTexture* texture);
bool LockRect(GlTexture* texture, uint32_t level, LockedRect* locked);
bool UnlockRect(GlTexture* texture, uint32_t level);
// Copies a system-memory texture's pixels into a device texture of the same size.
bool UpdateTexture(GlTexture* source, GlTexture* destination);
void PreLoad(GlTexture* texture);
void SetPriority(GlTexture* texture, uint32_t priority);
// The level's surface, with a reference for the caller.
GlSurface* GetSurfaceLevel(GlTexture* texture, uint32_t level);

GlSurface* CreateRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t multiSample, bool lockable);
GlSurface* CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample);
void AddRef(GlSurface* surface);
void Release(GlSurface* surface);
uint32_t SurfaceWidth(const GlSurface* surface);
uint32_t SurfaceHeight(const GlSurface* surface);
// Reads a lockable surface back (read-only); Unlock ends the access.
bool LockRect(GlSurface* surface, LockedRect* locked);
void UnlockRect(GlSurface* surface);
bool StretchRect(GlSurface* source, const Rect* sourceRect, GlSurface* destination, const Rect* destRect,
                 TextureFilter filter);

// Render targets: the getters hand out a reference for the caller.  Setting
// render target 0 resets the viewport to the whole target.
GlSurface* GetRenderTarget(uint32_t index);
bool SetRenderTarget(uint32_t index, GlSurface* surface);
GlSurface* GetDepthStencilSurface();
bool SetDepthStencilSurface(GlSurface* surface);
GlSurface* GetBackBuffer();

// Clears the viewport's area of the current target; depth and stencil are
// cleared whatever the depth-write and stencil states say.
bool Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil);

// Drawing
void SetFVF(uint32_t format);
uint32_t GetFVF();
bool DrawPrimitiveUP(PrimitiveType kind, uint32_t primitives, const void* vertices, uint32_t stride);
// Quads given as their four corners each, drawn as the triangle list
// (0 1 2) (2 3 0) per quad (and logged as that list).
bool DrawQuadsUP(uint32_t quads, const void* vertices, uint32_t stride);
GlVertexBuffer* CreateVertexBuffer(uint32_t bytes);
void Release(GlVertexBuffer* buffer);
void* LockVertexBuffer(GlVertexBuffer* buffer, uint32_t offset, uint32_t bytes);
void UnlockVertexBuffer(GlVertexBuffer* buffer);
void SetStreamSource(GlVertexBuffer* buffer, uint32_t offset, uint32_t stride);
bool DrawPrimitive(PrimitiveType kind, uint32_t startVertex, uint32_t primitives);

// Image files held in memory (PNG, and DDS with DXT or 32-bit pixels): a
// texture of the image's own size and format, or null when the data do not
// decode.  The format asked for is honoured for 32-bit, 16-bit and DXT
// formats; kFmtUnknown keeps the file's.
enum ImageFileFormat : uint32_t { kImageBmp = 0, kImageJpg = 1, kImageTga = 2, kImagePng = 3, kImageDds = 4 };
constexpr uint32_t kResourceTypeTexture = 3;
struct ImageInfo {
    uint32_t width, height, depth, mipLevels;
    Format format;
    uint32_t resourceType;
    ImageFileFormat fileFormat;
};
GlTexture* CreateTextureFromFileInMemory(const void* data, uint32_t size, Format format, Pool pool, ImageInfo* info);
// Decodes a PNG image into 32-bit pixels (bytes B, G, R, A; rows from the
// top).  The caller frees the pixels with delete[]; null when they do not decode.
uint8_t* DecodePng(const void* data, uint32_t size, uint32_t* width, uint32_t* height);

// Encoded images about to become textures one after another (a game file's
// texture pages): worker threads decode the PNG ones in that order, within a
// budget of pixels ahead of the textures being made, and
// CreateTextureFromFileInMemory takes an image from them (waiting for it if
// need be) when it is handed the same bytes.  With a device and a large
// batch, uploader threads on contexts sharing the device's objects make the
// textures as images finish, so only a finished texture is taken.  A batch
// may begin before the device exists (its uploaders start with the device);
// beginning again with the same images goes on with it.  EndImageBatch
// stops every thread and drops what was not taken.  The textures, their
// ids, their order and their pixels stay as without a batch.
struct EncodedImage {
    const void* data;
    uint32_t size;
};
void BeginImageBatch(const EncodedImage* images, size_t count);
void EndImageBatch();

// The draw-call log: every draw since the last clear (scene begin clears it).
// Only the first kDrawLogCapacity draws are kept; the count goes on.
constexpr int kDrawLogCapacity = 4096;
int DrawLogCount();
const DrawRecord* DrawLogEntry(int index);
void DrawLogClear();

}  // namespace gl
