// The render-state and sampler-state caches, texture-stage operations,
// texture binding, matrices, clear and lights.  A state reaches the device
// only when it differs from what the cache says the device holds.
#include <cstring>

#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"
#include "graphics/surface.h"
#include "platform/gl/gl_device.h"

namespace Graphics {

namespace {

// A cached word the device may not hold: every value differs from it.
constexpr uint32_t kUnknown = 0xFFFFFFFFu;
// Room size the projection shift uses when nothing tells it another.
constexpr int kDefaultPortWidth = 640;
constexpr int kDefaultPortHeight = 480;

// The last value sent for each device render state, indexed by the device state number. Filling it
// with 0xFF bytes turns every entry into kUnknown, so the next SendState for any state reaches the
// device whatever its value.
uint32_t s_renderStates[gl::kRenderStateCount];
// The same cache for each sampler stage and sampler state; InvalidateSamplerCache resets it on its
// own, without touching the render states.
uint32_t s_samplerStates[gl::kSamplerStages][gl::kSamplerStateCount];
// These four mirror the raw script values seen by MirrorFlags, so DepthTestOn, FogOn, LightingOn
// and CullArgument can answer without querying the device.
bool s_depthTest = false;
bool s_fog = false;
bool s_lighting = false;
int s_cullArgument = 0;
// The view, projection and world matrices, indexed by kind and starting as identity. They hold the
// unshifted values that GetMatrix returns and ReapplyMatrices sends again.
float s_matrices[3][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
// Set by SetPortSizeSource and used by PortSize only while no surface is the target.
PortSizeSource s_portSizeSource = nullptr;

// One row of kStateKinds: the device render state a script kind drives, and the function that
// turns the script value into that state's value.
struct StateMapping {
    uint32_t deviceState;
    uint32_t (*map)(uint32_t value);
};

uint32_t AsIs(uint32_t v) { return v; }
// Only 1 and 2 pick point and wireframe; any other value, 0 included, gives solid.
uint32_t FillMode(uint32_t v) { return v == 1 ? gl::kFillPoint : v == 2 ? gl::kFillWireframe : gl::kFillSolid; }
uint32_t ShadeMode(uint32_t v) { return v == 1 ? gl::kShadeFlat : gl::kShadeGouraud; }
// Values 2 to 17 pass through unchanged; anything else, such as 0 or 18, becomes the zero blend
// factor.
uint32_t BlendFactor(uint32_t v) { return v >= 2 && v <= 17 ? v : gl::kBlendZero; }
uint32_t CullMode(uint32_t v)
{
    return v == 1 ? gl::kCullClockwise : v == 2 ? gl::kCullCounterClockwise : gl::kCullNone;
}
// Values 1 to 7 pass through; anything else, such as 0, compares always.
uint32_t AlphaFunc(uint32_t v) { return v >= 1 && v <= 7 ? v : gl::kCmpAlways; }
uint32_t FogMode(uint32_t v)
{
    // 0 gives none, 1 exp and 2 exp2; any other value, such as 3 or 99, gives linear.
    return v == 0 ? gl::kFogNone : v == 1 ? gl::kFogExp : v == 2 ? gl::kFogExp2 : gl::kFogLinear;
}
// Only the four low bits, one per channel, survive: 0x1F becomes 15.
uint32_t ColourWrite(uint32_t v) { return v & 15; }

// Kinds 1-24; a zero device state marks the kinds that do nothing.
const StateMapping kStateKinds[25] = {
    {0, nullptr},
    {gl::kRsZEnable, AsIs},
    {gl::kRsFillMode, FillMode},
    {gl::kRsShadeMode, ShadeMode},
    {gl::kRsZWriteEnable, AsIs},
    {gl::kRsAlphaTestEnable, AsIs},
    {gl::kRsSrcBlend, BlendFactor},
    {gl::kRsDestBlend, BlendFactor},
    {gl::kRsCullMode, CullMode},
    {0, nullptr},
    {gl::kRsAlphaRef, AsIs},
    {gl::kRsAlphaFunc, AlphaFunc},
    {gl::kRsAlphaBlendEnable, AsIs},
    {gl::kRsFogEnable, AsIs},
    {0, nullptr},
    {gl::kRsFogColor, AsIs},
    {gl::kRsFogTableMode, FogMode},
    {gl::kRsFogStart, AsIs},
    {gl::kRsFogEnd, AsIs},
    {0, nullptr},
    {gl::kRsRangeFogEnable, AsIs},
    {gl::kRsLighting, AsIs},
    {0, nullptr},
    {gl::kRsFogVertexMode, FogMode},
    {gl::kRsColorWriteEnable, ColourWrite},
};

// The cache is written only after the device call, so a kUnknown entry forces the first send and
// an equal value costs nothing.
void SendState(uint32_t state, uint32_t value)
{
    if (s_renderStates[state] == value) return;
    gl::SetRenderState(state, value);
    s_renderStates[state] = value;
}

// The stage must already be in range; SetSamplerState checks it before calling.
void SendSampler(int stage, uint32_t state, uint32_t value)
{
    if (s_samplerStates[stage][state] == value) return;
    gl::SetSamplerState(uint32_t(stage), state, value);
    s_samplerStates[stage][state] = value;
}

// The raw script value is kept, not the mapped one, so CullArgument answers 2 rather than the
// device's counter-clockwise constant.
void MirrorFlags(int kind, uint32_t value)
{
    if (kind == kStateZEnable) s_depthTest = value != 0;
    if (kind == kStateFog) s_fog = value != 0;
    if (kind == kStateLighting) s_lighting = value != 0;
    if (kind == kStateCullMode) s_cullArgument = int(value);
}

// Any kind other than view and projection, out-of-range ones included, becomes world.
gl::TransformKind TransformOf(int kind)
{
    if (kind == kMatrixView) return gl::kTransformView;
    if (kind == kMatrixProjection) return gl::kTransformProjection;
    return gl::kTransformWorld;
}

// The size the projection's half pixel is measured on.  While a surface is
// the target it is the surface's own, so the same drawing lands on the same
// pixels there as on the screen.  Otherwise the room code tells it through
// its registered source; until it does, the game's screen (the usual room
// size) stands in for it.
void PortSize(int* width, int* height)
{
    // A live surface target's size wins outright. Otherwise 640 x 480 is written first, so a
    // source that leaves its outputs alone still yields a size.
    if (GR_Surface_Target_Size(width, height)) return;
    *width = kDefaultPortWidth;
    *height = kDefaultPortHeight;
    // A registered source takes precedence; the screen size is used only while a screen texture
    // exists.
    if (s_portSizeSource != nullptr) {
        s_portSizeSource(width, height);
    } else if (GetScreenTexture() != nullptr) {
        GetScreenSize(width, height);
    }
    // Guards SetMatrix's divisions: a source answering 0 x 0 ends as 640 x 480, never as a
    // division by zero.
    if (*width <= 0) *width = kDefaultPortWidth;
    if (*height <= 0) *height = kDefaultPortHeight;
}

// Draws the texture's multisampled drawing surface into its level 0 so that
// sampling sees what was drawn.
void ResolveTexture(DeviceTexture* texture)
{
    // The flag is cleared before anything can fail, so a texture whose level 0 cannot be had is
    // not retried on every bind.
    texture->flags &= ~kDeviceTextureRenderedTo;
    GlSurface* level0 = gl::GetSurfaceLevel(texture->texture, 0);
    if (level0 == nullptr) return;
    // When level 0 is the drawing surface itself there is nothing to copy. Otherwise the current
    // target is pushed so the copy can draw into level 0, and then restored. If the push fails,
    // the copy is skipped.
    if (level0 != texture->surface && PushRenderTarget()) {
        gl::SetRenderTarget(0, level0);
        gl::StretchRect(texture->surface, nullptr, level0, nullptr, gl::kFilterLinear);
        PopRenderTarget();
    }
    // The reference from GetSurfaceLevel is released on both paths.
    gl::Release(level0);
}

}  // namespace

void SetPortSizeSource(PortSizeSource source) { s_portSizeSource = source; }

void SetRenderState(int kind, uint32_t value)
{
    // Kinds outside 1 to 24, and rows without a mapping (9, 14, 19 and 22), leave the cache and
    // the mirrors untouched.
    if (kind < 1 || kind > 24 || kStateKinds[kind].map == nullptr) return;
    // The mirrors are updated even when the cache then suppresses the device call.
    MirrorFlags(kind, value);
    SendState(kStateKinds[kind].deviceState, kStateKinds[kind].map(value));
}

void InvalidateStateCaches()
{
    // The next value of every render state and sampler state is sent, whatever it is.
    std::memset(s_renderStates, 0xFF, sizeof s_renderStates);
    InvalidateSamplerCache();
}

void InvalidateSamplerCache() { std::memset(s_samplerStates, 0xFF, sizeof s_samplerStates); }

void SetDefaultStates()
{
    // The cache is cleared first so that each default below is really sent and not skipped against
    // a stale entry.
    std::memset(s_renderStates, 0xFF, sizeof s_renderStates);
    static const uint32_t kDefaults[][2] = {
        {gl::kRsLighting, 1}, {gl::kRsZEnable, 1}, {gl::kRsFillMode, gl::kFillSolid},
        {gl::kRsShadeMode, gl::kShadeGouraud}, {gl::kRsZWriteEnable, 1}, {gl::kRsAlphaTestEnable, 0},
        {gl::kRsLastPixel, 1}, {gl::kRsSrcBlend, gl::kBlendOne}, {gl::kRsDestBlend, gl::kBlendZero},
        {gl::kRsCullMode, gl::kCullNone}, {gl::kRsZFunc, gl::kCmpLessEqual}, {gl::kRsAlphaRef, 128},
        {gl::kRsAlphaFunc, gl::kCmpAlways}, {gl::kRsDitherEnable, 1}, {gl::kRsAlphaBlendEnable, 0},
        {gl::kRsFogEnable, 0}, {gl::kRsSpecularEnable, 0}, {gl::kRsFogColor, 0}, {gl::kRsFogTableMode, gl::kFogNone},
        {gl::kRsFogStart, 0}, {gl::kRsFogEnd, 1}, {gl::kRsStencilEnable, 0}, {gl::kRsStencilZFail, 1},
        {gl::kRsColorWriteEnable, 15}, {gl::kRsBlendOp, gl::kBlendOpAdd},
    };
    // Device state numbers are sent directly, bypassing the kind table. The mirrors are therefore
    // set by hand below, and the cull argument keeps its previous value.
    for (const auto& entry : kDefaults) SendState(entry[0], entry[1]);
    s_lighting = true;
    s_depthTest = true;
    s_fog = false;
}

void SetSamplerState(int stage, int kind, bool on)
{
    // on selects point filtering or clamp addressing, off selects linear or wrap; unknown kinds
    // and stages are ignored.
    if (stage < 0 || stage >= gl::kSamplerStages) return;
    switch (kind) {
    case kSamplerMagFilter: SendSampler(stage, gl::kSampMagFilter, on ? gl::kFilterPoint : gl::kFilterLinear); break;
    case kSamplerMinFilter: SendSampler(stage, gl::kSampMinFilter, on ? gl::kFilterPoint : gl::kFilterLinear); break;
    case kSamplerAddressU: SendSampler(stage, gl::kSampAddressU, on ? gl::kAddressClamp : gl::kAddressWrap); break;
    case kSamplerAddressV: SendSampler(stage, gl::kSampAddressV, on ? gl::kAddressClamp : gl::kAddressWrap); break;
    default: break;
    }
}

void SetStageOps(bool textured)
{
    // These calls bypass the caches and are sent on every call. Textured mode multiplies texture
    // by diffuse in both colour and alpha; untextured mode selects argument 1 and leaves the
    // arguments as they were last set.
    if (textured) {
        gl::SetTextureStageState(0, gl::kTssColorOp, gl::kOpModulate);
        gl::SetTextureStageState(0, gl::kTssColorArg1, gl::kArgTexture);
        gl::SetTextureStageState(0, gl::kTssColorArg2, gl::kArgDiffuse);
        gl::SetTextureStageState(0, gl::kTssAlphaOp, gl::kOpModulate);
        gl::SetTextureStageState(0, gl::kTssAlphaArg1, gl::kArgTexture);
        gl::SetTextureStageState(0, gl::kTssAlphaArg2, gl::kArgDiffuse);
    } else {
        gl::SetTextureStageState(0, gl::kTssColorOp, gl::kOpSelectArg1);
        gl::SetTextureStageState(0, gl::kTssAlphaOp, gl::kOpSelectArg1);
    }
}

void SetTexture(int stage, DeviceTexture* texture)
{
    if (!DeviceExists()) return;
    // A texture drawn into since its last bind is resolved before it is sampled; a null texture
    // unbinds the stage.
    if (texture != nullptr && (texture->flags & kDeviceTextureRenderedTo) != 0) ResolveTexture(texture);
    gl::SetTexture(uint32_t(stage), texture != nullptr ? texture->texture : nullptr);
}

// Matrices are kept as given; the half-pixel shift is applied only to the
// copy the device gets, so reading a projection back and setting it again
// does not shift it twice.
void GetMatrix(int kind, float out[16])
{
    // Out-of-range kinds read the world slot, matching what SetMatrix writes for them.
    const int slot = kind >= 0 && kind <= 2 ? kind : kMatrixWorld;
    std::memcpy(out, s_matrices[slot], sizeof s_matrices[slot]);
}

void SetMatrix(int kind, const float matrix[16])
{
    if (!DeviceExists()) return;
    // Flushing first draws the batched geometry with the matrix it was queued under.
    Flush();
    const int slot = kind >= 0 && kind <= 2 ? kind : kMatrixWorld;
    std::memcpy(s_matrices[slot], matrix, sizeof s_matrices[slot]);
    float sent[16];
    std::memcpy(sent, matrix, sizeof sent);
    // The shift is half a pixel in clip space, where a pixel spans 2/width. On a 640 x 480 port, x
    // moves by -1/640 and y by +1/480.
    if (slot == kMatrixProjection) {
        int width = 0, height = 0;
        PortSize(&width, &height);
        sent[12] -= 1.0f / float(width);
        sent[13] += 1.0f / float(height);
    }
    gl::SetTransform(TransformOf(slot), sent);
}

void ReapplyMatrices()
{
    // Sends the three stored matrices again, so the projection gets the shift for the current port
    // size. The local copy avoids an overlapping memcpy, since SetMatrix writes the slot being
    // read.
    for (int kind = kMatrixView; kind <= kMatrixWorld; ++kind) {
        float matrix[16];
        std::memcpy(matrix, s_matrices[kind], sizeof matrix);
        SetMatrix(kind, matrix);
    }
}

void Clear(uint32_t colour, float, uint32_t, uint32_t flags)
{
    // Flags of 0 mean there is nothing to clear. The depth and stencil arguments are ignored; the
    // device gets 1.0 and 0, and the colour's byte order is swapped.
    if (!DeviceExists() || flags == 0) return;
    gl::Clear(flags, GR_Color_Swap(colour), 1.0f, 0);
}

int GetFogCaps()
{
    gl::DeviceCaps caps{};
    if (!gl::GetDeviceCaps(&caps)) return 0;
    // Returns 1 for table fog, 2 for vertex fog only, and 0 when there is neither or the caps
    // cannot be read.
    return caps.tableFog ? 1 : caps.vertexFog ? 2 : 0;
}

void LightDefineAmbient(uint32_t colour)
{
    gl::Material material{};
    // A white material leaves light colours untinted; the ambient render state carries the colour.
    material.diffuse = material.ambient = material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.power = 1.0f;
    gl::SetMaterial(material);
    gl::SetRenderState(gl::kRsAmbient, GR_Color_Swap(colour));
}

static gl::ColorValue LightColour(uint32_t colour)
{
    // Low byte red, then green, then blue, with the top byte ignored: 0x00FF00 gives (0, 1, 0, 0).
    return {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f,
            0.0f};
}

// Light indices wrap into the device's eight lights.
constexpr uint32_t kLightIndexMask = 7;

void LightDefineDirection(int index, float dx, float dy, float dz, uint32_t colour)
{
    gl::Light light{};
    light.type = gl::kLightDirectional;
    light.diffuse = LightColour(colour);
    light.direction[0] = dx;
    light.direction[1] = dy;
    light.direction[2] = dz;
    // The mask wraps indices: 9 becomes light 1 and -1 becomes light 7.
    gl::SetLight(uint32_t(index) & kLightIndexMask, light);
}

void LightDefinePoint(int index, float x, float y, float z, float range, uint32_t colour)
{
    gl::Light light{};
    light.type = gl::kLightPoint;
    light.diffuse = LightColour(colour);
    light.position[0] = x;
    light.position[1] = y;
    light.position[2] = z;
    light.range = range;
    light.attenuation0 = 1.0f;
    // Linear falloff is 1/range, so a range of 200 gives 0.005; a non-positive range leaves only
    // constant attenuation.
    light.attenuation1 = range > 0.0f ? 1.0f / range : 0.0f;
    gl::SetLight(uint32_t(index) & kLightIndexMask, light);
}

void LightEnable(int index, bool on) { gl::LightEnable(uint32_t(index) & kLightIndexMask, on); }

bool DepthTestOn() { return s_depthTest; }
bool FogOn() { return s_fog; }
bool LightingOn() { return s_lighting; }
int CullArgument() { return s_cullArgument; }

}  // namespace Graphics
