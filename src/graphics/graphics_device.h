#pragma once
// The graphics back end: the device and its frame, the render-state caches,
// lights, render targets, the vertex batch and device textures.  The graphics
// core and the drawers call it; it is the only part of graphics that talks to
// the device layer.
#include <cstdint>

#include "graphics/device_texture.h"

struct SDL_Window;

namespace Graphics {

// ---------------------------------------------------------------------------
// Device, display modes and frame

// Creation flags.
constexpr int kInitFullScreen = 1;
constexpr int kInitVSync = 2;
constexpr int kInitSoftwareVertices = 4;
constexpr int kInitInterpolate = 8;
constexpr int kInitKeepAspect = 16;
// Window flag of the game header: the window may be resized.
constexpr int kWindowResizable = 0x40;

struct DisplayModeEntry {
    int16_t width;
    int16_t height;
    uint8_t bitsPerPixel;
    uint8_t refreshRate;
    int16_t modeIndex;
    int32_t adapter;
};

bool InitDevice(SDL_Window* window, int width, int height, int flags);
bool Reset();
void ResetIfPending();
// Opens a frame; false when none was opened (no device, a frame already open,
// or no screen texture after failed resets).
bool SceneBegin();
void SceneEnd();
// With `mayWait` the copy into the window may follow later (see
// gl::Present): at the next drawing or ShowPendingFrame.
bool Present(bool mayWait = false);
bool ShowPendingFrame();
void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
void GetLetterboxOffsets(int* x, int* y);
void SetAntiAlias(int level);
void SetVSync(bool on);
void Shutdown();
void FreeScreen();
void LoadDebugFont();
void ShowError(const char* message);
void Nop();
bool DeviceExists();

// Mode choice over a table of modes; the chosen entry, null for an empty table.
const DisplayModeEntry* ChooseMode(const DisplayModeEntry* modes, int count, int width, int height);

// What the window layer and the core read and set.
void GetScreenSize(int* width, int* height);       // the game's drawing area (the screen texture)
void GetBackBufferSize(int* width, int* height);
void GetClientSize(int* width, int* height);        // kept at every frame open
void SetPendingSize(int width, int height);
void SetFullScreen(bool on);
bool IsFullScreen();                                // the copy the keyboard hook reads
void SetKeepWindowPosition(bool keep);
bool GetInterpolationFlag();                        // creation flag bit 3
int GetSupportedSamples();                          // bit 1 two samples ... bit 4 sixteen
uint32_t GetMultiSampleType();
int GetPoolChoice();                                // 1 managed textures, 0 default
int GetDepthFormat();
DeviceTexture* GetScreenTexture();
int64_t GetPresentMicroseconds();
// The size the projection's half-pixel shift is measured against: the
// current room's size, or its first view's port when views show; 640 x 480
// without a room.  The room code registers where to read it.
using PortSizeSource = void (*)(int* width, int* height);
void SetPortSizeSource(PortSizeSource source);

// ---------------------------------------------------------------------------
// Render states, samplers, matrices, lights, clear

// Render-state kinds 1-24: the program's own numbering of the states it uses.
constexpr int kStateZEnable = 1;
constexpr int kStateFillMode = 2;
constexpr int kStateShadeMode = 3;
constexpr int kStateZWrite = 4;
constexpr int kStateAlphaTest = 5;
constexpr int kStateSrcBlend = 6;
constexpr int kStateDestBlend = 7;
constexpr int kStateCullMode = 8;
constexpr int kStateAlphaRef = 10;
constexpr int kStateAlphaFunc = 11;
constexpr int kStateAlphaBlend = 12;
constexpr int kStateFog = 13;
constexpr int kStateFogColour = 15;
constexpr int kStateFogTableMode = 16;
constexpr int kStateFogStart = 17;
constexpr int kStateFogEnd = 18;
constexpr int kStateRangeFog = 20;
constexpr int kStateLighting = 21;
constexpr int kStateFogVertexMode = 23;
constexpr int kStateColourWrite = 24;

void SetRenderState(int kind, uint32_t value);
void SetDefaultStates();
// Marks every cached render and sampler state unknown, so the next set of
// any value reaches the device.
void InvalidateStateCaches();
void InvalidateSamplerCache();
void SetSamplerState(int stage, int kind, bool on);
void SetStageOps(bool textured);
void SetTexture(int stage, DeviceTexture* texture);
void GetMatrix(int kind, float out[16]);
void SetMatrix(int kind, const float matrix[16]);
// Sends the kept matrices again (a reset returns the device's to identity).
void ReapplyMatrices();
void Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
int GetFogCaps();
void LightDefineAmbient(uint32_t colour);
void LightDefineDirection(int index, float dx, float dy, float dz, uint32_t colour);
void LightDefinePoint(int index, float x, float y, float z, float range, uint32_t colour);
void LightEnable(int index, bool on);

// Flags mirrored from the cache for the core.
bool DepthTestOn();
bool FogOn();
bool LightingOn();
int CullArgument();

// Sampler kinds of SetSamplerState.
constexpr int kSamplerMagFilter = 0;
constexpr int kSamplerMinFilter = 1;
constexpr int kSamplerAddressU = 2;
constexpr int kSamplerAddressV = 3;

// Matrix kinds.
constexpr int kMatrixView = 0;
constexpr int kMatrixProjection = 1;
constexpr int kMatrixWorld = 2;

// Clear flags.
constexpr uint32_t kClearTarget = 1;
constexpr uint32_t kClearDepth = 2;
constexpr uint32_t kClearStencil = 4;

// ---------------------------------------------------------------------------
// Render targets

// Entries the render-target stack holds at most.
constexpr int kRenderTargetStackDepth = 8;
bool PushRenderTarget();
bool PopRenderTarget();
void PopAllRenderTargets();
bool SetRenderTargetTexture(int index, DeviceTexture* texture);
int RenderTargetDepth();
// Whether drawing goes into this texture now.
bool IsRenderTarget(const DeviceTexture* texture);

// ---------------------------------------------------------------------------
// Vertex batch

// The batch holds at most this many vertices; a single reservation too.
constexpr int kBatchMaxVertices = 32768;
// The largest vertex: x, y, z, nx, ny, nz, colour, u, v.
constexpr int kBatchMaxVertexSize = 36;

void* AllocVerts(int kind, DeviceTexture* texture, int vertexSize, int count);
// Space for the four corners of `quads` quads (top-left, top-right,
// bottom-right, bottom-left each), drawn as the triangles (0 1 2) (2 3 0) of
// each quad: the same triangles as a triangle list of six vertices a quad,
// with a third fewer vertices to write and to shade.  A run of quads splits
// into draws where the same quads as six-vertex lists would.
void* AllocQuads(DeviceTexture* texture, int vertexSize, int quads);
void ReturnVerts(int count);
void Flush();
void DrawPrimitive(int kind, int count, const void* vertices, int vertexSize);
void DrawQuads(int quads, const void* vertices, int vertexSize);
void ResetBatch();
// Frees the batch's buffer (shutdown).
void FreeBatch();
// A texture about to be released leaves the pending batch.
void ForgetBatchTexture(DeviceTexture* texture);
// Frame counters for the overlay and the debug window.
int TextureSwaps();
int VertexBatches();
void ResetFrameCounters();

// ---------------------------------------------------------------------------
// Device textures

// Texture sides are powers of two from 64 to 4096.
constexpr int kTextureMinSide = 64;
constexpr int kTextureMaxSide = 4096;
constexpr int kUsageRenderTarget = 1;

DeviceTexture* CreateTexture(int width, int height, int levels, int usage, int kind);
DeviceTexture* CreateTextureFromPixels(const uint32_t* pixels, int width, int height, TextureImageInfo* info);
DeviceTexture* CreateTextureFromFileInMemory(const void* data, int length, TextureImageInfo* info, int kind);
bool CopyToTexture(DeviceTexture* texture, int level, int width, int height, const void* pixels);
void FreeTexture(DeviceTexture* texture);
void TexturePreload(DeviceTexture* texture);
void TextureSetPriority(DeviceTexture* texture, int priority);
int RoundTextureSize(int n);
uint32_t* ReadScreenPixels(int limitWidth, int limitHeight, int x, int y, int width, int height);
uint32_t* ReadSurfacePixels(DeviceTexture* texture, int x, int y, int width, int height);
void CopySurface(DeviceTexture* destination, int x, int y, DeviceTexture* source, int xs, int ys, int width,
                 int height);
// Releases every device texture still on the list (shutdown).
void FreeAllTextures();

}  // namespace Graphics
