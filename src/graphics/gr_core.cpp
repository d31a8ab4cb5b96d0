// The graphics core: the drawing state, its application to the device, views
// and projections, frames, start, reset and resize.
#include "graphics/gr_core.h"

#include "foundation/colour.h"
#include "foundation/int_math.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/console.h"
#include "foundation/matrix.h"
#include "foundation/memory_manager.h"
#include "graphics/graphics_device.h"
#include "platform/bitmap.h"

namespace {

// The far plane of every view projection.
constexpr float kFarPlane = 32000.0f;
// The orthographic camera's height above the room.
constexpr float kCameraHeight = 16000.0f;
// Alpha reference and compare function of hidden-surface removal.
constexpr uint32_t kAlphaFuncGreater = 5;
// Cull mode values GR_3D_SetCulling and GR_D3D_Settings_Init pass to kStateCullMode.
constexpr uint32_t kCullCounterClockwise = 2;
constexpr uint32_t kCullNone = 0;
// Fog mode of the program's numbering: linear.
constexpr uint32_t kFogModeLinear = 3;
// vsnprintf cuts longer error messages to 1023 characters plus the terminator.
constexpr size_t kErrorMessageSize = 1024;

// Every drawing setting in the program's terms, so GR_D3D_Settings_Init can put them all back on
// the device after creation or reset.
struct CoreState {
    // The same pair GR_SetBlendMode uses for modes it does not name.
    int sourceBlend = 5;
    int destinationBlend = 6;
    bool interpolation = true;
    bool textureBlending = true;
    bool perspective = true;
    bool hidden = true;
    bool zWrite = true;
    bool smoothShading = true;
    float fogEnd = 1.0f;
    // One bit per channel, as GR_SetColourWriteEnable builds it; 15 writes all four.
    uint32_t colourWriteMask = 15;
    // GR_SetViewProjection multiplies the negated orthographic height by this, so with 1 the
    // height passed is negative.
    int projectionHeightSign = 1;
    // -1 until GR_SetViewport runs; GR_GetViewport returns these as they stand.
    int viewport[4] = {-1, -1, -1, -1};
    // x, y, width, height and angle of the last GR_SetViewProjection, -1 before the first.
    float view[5] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    int windowWidth = 640;
    int windowHeight = 480;
    // Device order, alpha in the top byte and red in bits 16-23; alphaByte keeps alpha apart so
    // GR_SetColor can rebuild the word.
    uint32_t colourWord = 0xFF000000u;
    uint32_t alphaByte = 255;
    bool textureRepeat = false;
    bool culling = false;
    bool lighting = false;
    bool fog = false;
    uint32_t fogColour = 0;
    float fogStart = 0.0f;
};

CoreState s_core;

// Render states take 32-bit words, so fog distances go over as their float bit patterns; memcpy
// copies them without breaking aliasing rules.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A display size of 0 or less leaves that side uncapped.
void CapToScreen(int* width, int* height)
{
    const int screenWidth = Display_GetWidth(), screenHeight = Display_GetHeight();
    if (screenWidth > 0 && *width > screenWidth) *width = screenWidth;
    if (screenHeight > 0 && *height > screenHeight) *height = screenHeight;
}

// In 3-D mode with hidden-surface removal on, the depth test runs and the alpha test passes only
// alpha above 0, so fully transparent pixels leave depth alone. Otherwise depth testing is off and
// the alpha compare function stays as last set.
void ApplyHidden()
{
    using namespace Graphics;
    if (GR_Get_3D_Mode() && s_core.hidden) {
        SetRenderState(kStateZEnable, 1);
        SetRenderState(kStateAlphaTest, 1);
        SetRenderState(kStateAlphaRef, 0);
        SetRenderState(kStateAlphaFunc, kAlphaFuncGreater);
    } else {
        SetRenderState(kStateZEnable, 0);
        SetRenderState(kStateAlphaTest, 1);
        SetRenderState(kStateAlphaRef, 0);
    }
}

// Caps 1 gets table fog, 2 vertex fog with range fog; anything else turns fog off and clears
// s_core.fog, so it stays off until GR_3D_SetFog turns it on again.
void ApplyFog()
{
    using namespace Graphics;
    if (!s_core.fog) {
        SetRenderState(kStateFog, 0);
        return;
    }
    const int caps = GetFogCaps();
    if (caps == 1) {
        SetRenderState(kStateFog, 1);
        SetRenderState(kStateFogTableMode, kFogModeLinear);
    } else if (caps == 2) {
        SetRenderState(kStateFog, 1);
        SetRenderState(kStateFogVertexMode, kFogModeLinear);
        SetRenderState(kStateRangeFog, 1);
    } else {
        s_core.fog = false;
        SetRenderState(kStateFog, 0);
        return;
    }
    SetRenderState(kStateFogColour, s_core.fogColour);
    SetRenderState(kStateFogStart, FloatBits(s_core.fogStart));
    SetRenderState(kStateFogEnd, FloatBits(s_core.fogEnd));
}

// The sampler gets the negation of on: 0 when on, 1 when off.
void ApplyInterpolation(bool on)
{
    Graphics::SetSamplerState(0, Graphics::kSamplerMagFilter, !on);
    Graphics::SetSamplerState(0, Graphics::kSamplerMinFilter, !on);
}

// The same negation as ApplyInterpolation, for both texture coordinates.
void ApplyRepeat(bool on)
{
    Graphics::SetSamplerState(0, Graphics::kSamplerAddressU, !on);
    Graphics::SetSamplerState(0, Graphics::kSamplerAddressV, !on);
}

// Script colours keep red in the low byte, as GR_Color_RGB builds them; red 0x0000FF with alpha
// 255 becomes 0xFFFF0000. Bits above 23 of colour are dropped.
uint32_t ScriptToDevice(int colour, uint32_t alpha)
{
    const uint32_t c = uint32_t(colour);
    return (alpha << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace

// ---------------------------------------------------------------------------
// Render state

bool GR_Device_Ready() { return Graphics::DeviceExists(); }

// Flushes first so queued primitives draw with the old blend; the pair is kept for GR_GetBlendMode
// and for reapplying after a reset.
void GR_SetBlendModeExt(int source, int destination)
{
    Graphics::Flush();
    s_core.sourceBlend = source;
    s_core.destinationBlend = destination;
    Graphics::SetRenderState(Graphics::kStateSrcBlend, uint32_t(source));
    Graphics::SetRenderState(Graphics::kStateDestBlend, uint32_t(destination));
}

// Without a device nothing is stored, so the old pair stays.
void GR_SetBlendMode(int mode)
{
    if (!GR_Device_Ready()) return;
    switch (mode) {
    case kBlendModeAdd: GR_SetBlendModeExt(5, 2); break;
    case kBlendModeMax: GR_SetBlendModeExt(5, 4); break;
    case kBlendModeSubtract: GR_SetBlendModeExt(1, 4); break;
    default: GR_SetBlendModeExt(5, 6); break;
    }
}

void GR_GetBlendMode(int* source, int* destination)
{
    *source = s_core.sourceBlend;
    *destination = s_core.destinationBlend;
}

void GR_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha)
{
    Graphics::Flush();
    // Example: red and alpha only give 1 | 8 = 9.
    s_core.colourWriteMask = (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u) | (alpha ? 8u : 0u);
    Graphics::SetRenderState(Graphics::kStateColourWrite, s_core.colourWriteMask);
}

void GR_3D_SetCulling(bool on)
{
    // Without a device culling is not stored either, unlike the hidden, lighting, shading and
    // z-write setters, which store and apply without checking.
    if (!GR_Device_Ready()) return;
    s_core.culling = on;
    Graphics::Flush();
    Graphics::SetRenderState(Graphics::kStateCullMode, on ? kCullCounterClockwise : kCullNone);
}

void GR_Texture_SetInterpolation(bool on)
{
    if (!GR_Device_Ready()) return;
    Graphics::Flush();
    s_core.interpolation = on;
    ApplyInterpolation(on);
}

bool GR_Texture_GetInterpolation() { return s_core.interpolation; }

void GR_Texture_SetBlending(bool on)
{
    if (!GR_Device_Ready()) return;
    s_core.textureBlending = on;
    Graphics::Flush();
    Graphics::SetStageOps(on);
}

void GR_Texture_SetRepeat(bool on)
{
    if (!GR_Device_Ready()) return;
    Graphics::Flush();
    s_core.textureRepeat = on;
    ApplyRepeat(on);
}

bool GR_Texture_GetRepeat() { return s_core.textureRepeat; }
// Stored only; it takes effect at the next GR_SetViewProjection, which picks the camera by it.
void GR_3D_SetPerspective(bool on) { s_core.perspective = on; }
bool GR_3D_GetPerspective() { return s_core.perspective; }

void GR_3D_SetHidden(bool on)
{
    // ApplyHidden also reads the 3-D mode, so outside 3-D mode the depth test stays off whatever
    // this sets.
    Graphics::Flush();
    s_core.hidden = on;
    ApplyHidden();
}

void GR_3D_SetLighting(bool on)
{
    Graphics::Flush();
    s_core.lighting = on;
    Graphics::SetRenderState(Graphics::kStateLighting, on ? 1 : 0);
}

void GR_3D_SetShading(bool smooth)
{
    Graphics::Flush();
    s_core.smoothShading = smooth;
    Graphics::SetRenderState(Graphics::kStateShadeMode, smooth ? 2 : 1);
}

void GR_3D_SetZWriteEnable(bool on)
{
    Graphics::Flush();
    s_core.zWrite = on;
    Graphics::SetRenderState(Graphics::kStateZWrite, on ? 1 : 0);
}

void GR_3D_SetFog(bool on, int colour, int start, int end)
{
    s_core.fog = on;
    s_core.fogColour = ScriptToDevice(colour, 255);
    // start and end are cut to 16 bits first: 40000 becomes -25536. The colour is converted with
    // full alpha.
    s_core.fogStart = float(int16_t(start));
    s_core.fogEnd = float(int16_t(end));
    Graphics::Flush();
    ApplyFog();
}

// Puts every stored setting back, since a new or reset device starts from its defaults;
// interpolation is replaced by the device's flag rather than kept.
void GR_D3D_Settings_Init()
{
    using namespace Graphics;
    if (!GR_Device_Ready()) return;
    SetDefaultStates();
    SetRenderState(kStateAlphaBlend, 1);
    SetRenderState(kStateCullMode, s_core.culling ? kCullCounterClockwise : kCullNone);
    SetRenderState(kStateSrcBlend, uint32_t(s_core.sourceBlend));
    SetRenderState(kStateDestBlend, uint32_t(s_core.destinationBlend));
    SetRenderState(kStateLighting, s_core.lighting ? 1 : 0);
    SetRenderState(kStateShadeMode, s_core.smoothShading ? 2 : 1);
    ApplyHidden();
    ApplyFog();
    SetTexture(0, nullptr);
    s_core.interpolation = GetInterpolationFlag();
    ApplyInterpolation(s_core.interpolation);
    SetStageOps(s_core.textureBlending);
    ApplyRepeat(s_core.textureRepeat);
    SetRenderState(kStateColourWrite, s_core.colourWriteMask);
}

// ---------------------------------------------------------------------------
// Colour and alpha

int GR_Alpha_To_Byte(float alpha) { return Color_AlphaByte(alpha); }

void GR_SetColor(int colour) { s_core.colourWord = ScriptToDevice(colour, s_core.alphaByte); }

void GR_SetAlpha(float alpha)
{
    s_core.alphaByte = uint32_t(GR_Alpha_To_Byte(alpha));
    // Only the top byte changes; alphaByte keeps the value for later GR_SetColor calls.
    s_core.colourWord = (s_core.colourWord & 0x00FFFFFFu) | (s_core.alphaByte << 24);
}

// Channels are cut to 0-255 first, so 256 becomes 0.
void GR_SetColorRGB(int red, int green, int blue) { GR_SetColor(GR_Color_RGB(red & 255, green & 255, blue & 255)); }

void GR_SetColorRGBA(int red, int green, int blue, float alpha)
{
    // Set first so the word GR_SetColorRGB builds carries it.
    s_core.alphaByte = uint32_t(GR_Alpha_To_Byte(alpha));
    GR_SetColorRGB(red, green, blue);
}

int GR_GetColor() { return int(GR_Color_Swap(s_core.colourWord)); }
float GR_GetAlpha() { return float(s_core.alphaByte) / 255.0f; }
int GR_GetColorRed() { return int((s_core.colourWord >> 16) & 255); }
int GR_GetColorGreen() { return int((s_core.colourWord >> 8) & 255); }
int GR_GetColorBlue() { return int(s_core.colourWord & 255); }
uint32_t GR_GetColorWord() { return s_core.colourWord; }
int GR_Color_RGB(int red, int green, int blue) { return red + (green << 8) + (blue << 16); }

// Uses addition, so a channel above 255 carries into the next one.
uint32_t GR_Color_ARGB(int red, int green, int blue, int alpha)
{
    return (uint32_t(alpha) << 24) + (uint32_t(red) << 16) + (uint32_t(green) << 8) + uint32_t(blue);
}

uint32_t GR_Color_To_ARGB(int colour, int alpha) { return ScriptToDevice(colour, uint32_t(alpha) & 255); }
uint32_t GR_Color_Set_Alpha(uint32_t word, int alpha) { return (word & 0x00FFFFFFu) | (uint32_t(alpha) << 24); }

// Swaps bytes 0 and 2 between script and device order: 0xAA112233 becomes 0xAA332211.
uint32_t GR_Color_Swap(uint32_t colour)
{
    return (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

// Blends the low three bytes channel by channel, amount 0 giving colour1 and 1 giving colour2; red
// 0 and 255 at 0.5 give 127.5, rounded by RoundToInt32. The top byte is not carried over.
int GR_Merge_Color(int colour1, int colour2, float amount)
{
    int result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = (colour1 >> shift) & 255, b = (colour2 >> shift) & 255;
        const int channel = int_math::RoundToInt32(b * amount + a * (1.0 - amount)) & 255;
        result |= channel << shift;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Views, frame and set-up

void GR_Get_Window_Size(int* width, int* height)
{
    *width = s_core.windowWidth;
    *height = s_core.windowHeight;
}

void GR_SetViewport(int x, int y, int width, int height)
{
    // Without a device the stored viewport stays as it was.
    if (!GR_Device_Ready()) return;
    s_core.viewport[0] = x;
    s_core.viewport[1] = y;
    s_core.viewport[2] = width;
    s_core.viewport[3] = height;
    Graphics::SetViewport(uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height));
}

void GR_GetViewport(int* x, int* y, int* width, int* height)
{
    *x = s_core.viewport[0];
    *y = s_core.viewport[1];
    *width = s_core.viewport[2];
    *height = s_core.viewport[3];
}

// The five values are stored first for GR_GetViewProjection. The camera centres on the rectangle
// with its up vector turned by the negated angle, so 0 keeps up along +y; in 3-D mode with
// perspective it stands width units back, otherwise kCameraHeight back with an orthographic width
// x height projection.
void GR_SetViewProjection(float x, float y, float width, float height, float angle)
{
    const float values[5] = {x, y, width, height, angle};
    std::memcpy(s_core.view, values, sizeof values);
    const float cx = x + width / 2.0f, cy = y + height / 2.0f;
    const float a = -angle * kDegreesToRadians;
    const Vec3 up = {std::sin(a), std::cos(a), 0.0f};
    float view[16], projection[16];
    if (GR_Get_3D_Mode() && s_core.perspective) {
        Matrix_LookAt(view, Vec3{cx, cy, -width}, Vec3{cx, cy, 0.0f}, up);
        Matrix_Perspective(projection, 1.0f, height / width, 1.0f, kFarPlane);
    } else {
        Matrix_LookAt(view, Vec3{cx, cy, -kCameraHeight}, Vec3{cx, cy, 0.0f}, up);
        Matrix_Ortho(projection, width, -height * float(s_core.projectionHeightSign), 1.0f, kFarPlane);
    }
    Graphics::SetMatrix(Graphics::kMatrixView, view);
    Graphics::SetMatrix(Graphics::kMatrixProjection, projection);
}

void GR_GetViewProjection(float* x, float* y, float* width, float* height, float* angle)
{
    *x = s_core.view[0];
    *y = s_core.view[1];
    *width = s_core.view[2];
    *height = s_core.view[3];
    *angle = s_core.view[4];
}

// Returns false for colour depths other than 16 and 32 or a failed device. After a failed creation
// the reset, settings and clear still run and the projection uses the requested size; a made
// device gets a full-window viewport and its back-buffer size.
bool GR_D3D_Init(SDL_Window* window, int width, int height, int flags)
{
    CapToScreen(&width, &height);
    s_core.windowWidth = width;
    s_core.windowHeight = height;
    const int depth = Display_GetColourDepth();
    if (depth != 16 && depth != 32) {
        Graphics::ShowError("This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change "
                            "this in your display properties and run again.");
        return false;
    }
    const bool created = Graphics::InitDevice(window, width, height, flags);
    GR_Texture_Table_Reset();
    GR_D3D_Settings_Init();
    Graphics::Clear(0, 1.0f, 0, Graphics::kClearTarget | Graphics::kClearDepth | Graphics::kClearStencil);
    int backWidth = width, backHeight = height;
    if (created) {
        Graphics::GetBackBufferSize(&backWidth, &backHeight);
        GR_SetViewport(0, 0, width, height);
    }
    GR_SetViewProjection(0.0f, 0.0f, float(backWidth), float(backHeight), 0.0f);
    Graphics::LoadDebugFont();
    return created;
}

// Surfaces are freed before the reset and stay freed if it fails; on success the screen is cleared
// and every stored setting reapplied.
bool GR_D3D_Reset()
{
    dbg_csol.Output("Free all surfaces\n");
    GR_Surface_Free_All();
    dbg_csol.Output("Graphics::Reset()\n");
    if (!Graphics::Reset()) return false;
    dbg_csol.Output("Graphics::Clear()\n");
    Graphics::Clear(0, 1.0f, 0, Graphics::kClearTarget | Graphics::kClearDepth | Graphics::kClearStencil);
    dbg_csol.Output("D3D Settings Init\n");
    GR_D3D_Settings_Init();
    return true;
}

void GR_D3D_Resize(int width, int height)
{
    CapToScreen(&width, &height);
    // After capping, an unchanged size does nothing; otherwise viewport and projection are reset
    // to the full window, dropping any offset or rotated view.
    if (width == s_core.windowWidth && height == s_core.windowHeight) return;
    s_core.windowWidth = width;
    s_core.windowHeight = height;
    if (GR_Device_Ready()) GR_SetViewport(0, 0, width, height);
    GR_SetViewProjection(0.0f, 0.0f, float(width), float(height), 0.0f);
}

bool GR_D3D_Start_Frame()
{
    if (!GR_Device_Ready()) return false;
    return Graphics::SceneBegin();
}

bool GR_D3D_Finish_Frame(bool present, bool mayWait)
{
    // Presenting is optional, so a frame can end without being shown.
    if (!GR_Device_Ready()) return false;
    Graphics::SceneEnd();
    if (present) Graphics::Present(mayWait);
    return true;
}

bool GR_D3D_Show_Pending_Frame() { return GR_Device_Ready() && Graphics::ShowPendingFrame(); }

int64_t GR_Get_Present_Time() { return Graphics::GetPresentMicroseconds(); }

void GR_Draw_Clear(uint32_t colour)
{
    // The alpha byte becomes 0 and the other bits go through unswapped; depth and stencil are
    // reset too.
    Graphics::Clear(colour & 0x00FFFFFFu, 1.0f, 0, Graphics::kClearTarget | Graphics::kClearDepth | Graphics::kClearStencil);
}

void GR_Draw_Clear_Alpha(int colour, float alpha)
{
    const uint32_t word = (uint32_t(colour) & 0x00FFFFFFu) | (uint32_t(GR_Alpha_To_Byte(alpha)) << 24);
    Graphics::Clear(word, 1.0f, 0, Graphics::kClearTarget | Graphics::kClearDepth | Graphics::kClearStencil);
}

IBitmap* GR_Screen_ToBitmap(int x, int y, int width, int height)
{
    // Cut to the window first; each row read back is copied into a 32-bit bitmap the caller owns.
    // Null when nothing is left to read or the read fails.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x + width > s_core.windowWidth) width = s_core.windowWidth - x;
    if (y + height > s_core.windowHeight) height = s_core.windowHeight - y;
    if (width < 1 || height < 1) return nullptr;
    uint32_t* pixels = Graphics::ReadScreenPixels(s_core.windowWidth, s_core.windowHeight, x, y, width, height);
    if (pixels == nullptr) return nullptr;
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetPixelFormat(kPixelFormat32Bit);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    for (int row = 0; row < height; ++row) {
        uint8_t* line = nullptr;
        int32_t stride = 0;
        bitmap->ScanLine(row, &line, &stride);
        if (line != nullptr) std::memcpy(line, pixels + size_t(row) * width, size_t(width) * 4);
    }
    MemoryManager::Free(pixels);
    return bitmap;
}

int GR_Screen_GetPixel(int x, int y)
{
    uint32_t* pixel = Graphics::ReadScreenPixels(s_core.windowWidth, s_core.windowHeight, x, y, 1, 1);
    // 0 stands both for failure and for black; the pixel is swapped to script order and its alpha
    // dropped.
    if (pixel == nullptr) return 0;
    const int colour = int(GR_Color_Swap(*pixel) & 0x00FFFFFFu);
    MemoryManager::Free(pixel);
    return colour;
}

void GR_D3D_Error(uint32_t result, const char* format, ...)
{
    char message[kErrorMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    char name[32];
    std::snprintf(name, sizeof name, "0x%08X", result);
    dbg_csol.Output("D3DError  :  %s  :  %s\n", name, message);
}

// ---------------------------------------------------------------------------
// 3-D mode and the drawing depth

namespace {

// The drawing depth is limited to this range in 3-D mode.
constexpr float kDepthLimit = 16000.0f;
// Read through GR_Get_3D_Mode by ApplyHidden and GR_SetViewProjection.
bool s_3dMode = false;
float s_depth = 0.0f;

}  // namespace

bool D3D_SetMode(bool on)
{
    // Setting the current mode again returns at once, without flushing or touching perspective and
    // hidden settings; the call always returns true.
    if (on == s_3dMode) return true;
    Graphics::Flush();
    s_3dMode = on;
    // Entering 3-D mode turns perspective and the depth test on, leaving it
    // turns both off, whatever the script set before.
    GR_3D_SetPerspective(on);
    GR_3D_SetHidden(on);
    return true;
}

bool GR_Get_3D_Mode() { return s_3dMode; }

void D3D_SetDepth(float depth)
{
    // Outside 3-D mode the depth is forced to 0; in it, values clamp to plus or minus 16000, so
    // 20000 becomes 16000.
    if (!s_3dMode) {
        s_depth = 0.0f;
        return;
    }
    s_depth = depth < -kDepthLimit ? -kDepthLimit : depth > kDepthLimit ? kDepthLimit : depth;
}

float GR_Get_Depth() { return s_depth; }

void D3D_ClearDepth()
{
    // Clears depth and stencil only, leaving the colour buffer.
    Graphics::Clear(0, 1.0f, 0, Graphics::kClearDepth | Graphics::kClearStencil);
}

// The device's multisample levels: bit 1 two samples, bit 2 four, bit 3 eight.
int GR_Get_AA_Levels() { return Graphics::GetSupportedSamples(); }
