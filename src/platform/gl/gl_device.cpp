// The device: GL context, back buffer, fixed-function states, drawing, clear
// and present.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gl/gl_internal.h"
#include "platform/gl/gl_program.h"

namespace gl {

using namespace detail;

namespace {

// Point sampling takes the texel whose square holds the sample, and a sample
// exactly on the edge between two texels belongs to the right or lower one.
// Drawers whose edges fall on pixel centres sample exactly on texel edges,
// where the interpolated coordinate lands a rounding error either side; this
// nudge (in texels) settles every such tie the way exact arithmetic does.  It
// lies far below any texel step a drawing can mean (1/256 of a texel), and
// well above the rounding of coordinates on textures up to 4096 texels.
constexpr float kPointSampleBias = 1.0f / 256.0f;

struct StageStates {
    uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
};

struct DeviceState {
    uint32_t renderStates[kRenderStateCount];
    uint32_t samplerStates[kSamplerStages][kSamplerStateCount];
    StageStates stage0;
    float view[16], projection[16], world[16];
    Viewport viewport;
    Material material;
    Light lights[kMaxLights];
    bool lightOn[kMaxLights];
    GlTexture* textures[kSamplerStages];   // references held
    uint32_t fvf;
    GlVertexBuffer* stream;
    uint32_t streamOffset, streamStride;
};

DeviceObjects s_objects;
DeviceState s_state;
bool s_stateDirty = true;
GLuint s_vao = 0;
GLuint s_streamBuffer = 0;
// Quads drawn through indices: the shared index buffer (0 1 2 2 3 0, then
// the same 4 higher for each further quad), how many quads it covers, and
// the scratch space where a draw's quads are gathered to four vertices.
GLuint s_quadIndices = 0;
uint32_t s_quadIndexQuads = 0;
std::vector<uint8_t> s_quadVertices;
GLuint s_samplers[kSamplerStages] = {};
DrawRecord s_drawLog[kDrawLogCapacity];
int s_drawCount = 0;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float FloatOf(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint32_t BitsOf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

void Multiply(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    }
}

ColorValue ColourOf(uint32_t argb)
{
    return {float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f, float(argb & 255) / 255.0f,
            float(argb >> 24) / 255.0f};
}

void SetDefaultRenderStates(bool depthBuffer)
{
    uint32_t* rs = s_state.renderStates;
    std::memset(rs, 0, sizeof s_state.renderStates);
    rs[kRsZEnable] = depthBuffer ? 1 : 0;
    rs[kRsFillMode] = kFillSolid;
    rs[kRsShadeMode] = kShadeGouraud;
    rs[kRsZWriteEnable] = 1;
    rs[kRsLastPixel] = 1;
    rs[kRsSrcBlend] = kBlendOne;
    rs[kRsDestBlend] = kBlendZero;
    rs[kRsCullMode] = kCullCounterClockwise;
    rs[kRsZFunc] = kCmpLessEqual;
    rs[kRsAlphaFunc] = kCmpAlways;
    rs[kRsFogEnd] = BitsOf(1.0f);
    rs[kRsFogDensity] = BitsOf(1.0f);
    rs[kRsLighting] = 1;
    rs[kRsColorWriteEnable] = 15;
    rs[kRsBlendOp] = kBlendOpAdd;
    rs[kRsStencilFail] = 1;
    rs[kRsStencilZFail] = 1;
}

void SetDefaultSamplerStates()
{
    for (auto& stage : s_state.samplerStates) {
        std::memset(stage, 0, sizeof stage);
        stage[kSampAddressU] = kAddressWrap;
        stage[kSampAddressV] = kAddressWrap;
        stage[kSampMagFilter] = kFilterPoint;
        stage[kSampMinFilter] = kFilterPoint;
    }
}

GLenum GlCompare(uint32_t f)
{
    static const GLenum table[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f >= 1 && f <= 8 ? table[f - 1] : GL_ALWAYS;
}

GLenum GlBlend(uint32_t f, bool forSource)
{
    switch (f) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: case kBlendSrcColor2: return GL_SRC_COLOR;
    case kBlendInvSrcColor: case kBlendInvSrcColor2: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case kBlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case kBlendBothSrcAlpha: return forSource ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case kBlendBothInvSrcAlpha: return forSource ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    case kBlendBlendFactor: return GL_CONSTANT_COLOR;
    case kBlendInvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ZERO;
    }
}

GLenum GlBlendEquation(uint32_t op)
{
    switch (op) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The first row of a band of the target in GL's rows: the window keeps its
// top row last, every other target first.
GLint GlRow(const GlSurface* target, uint32_t y, uint32_t height)
{
    return target == s_objects.windowed ? GLint(target->height) - GLint(y) - GLint(height) : GLint(y);
}

// Draws without a depth test leave the depth buffer detached: nothing reads
// or writes it then, and the rasterizer takes faster paths without one.  A
// target held in the window is drawn there, without depth: a draw that needs
// the depth surface takes the target back first.
void BindTarget(bool withDepth)
{
    GlSurface* target = s_objects.renderTarget;
    if (target == s_objects.windowed && withDepth && s_objects.depthStencil != nullptr) LeaveWindow();
    const bool window = target == s_objects.windowed;
    if (window) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        AttachDepth(target, withDepth ? s_objects.depthStencil : nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, SurfaceFramebuffer(target));
    }
    SetClipForWindow(window);
    const Viewport& v = s_state.viewport;
    glViewport(GLint(v.x), GlRow(target, v.y, v.height), GLsizei(v.width), GLsizei(v.height));
    glDepthRange(v.minZ, v.maxZ);
}

// Both the pixel and the device flip y, so what faces clockwise on the
// device's screen faces counter-clockwise in GL's window coordinates.
void ApplyCull(uint32_t mode)
{
    if (mode == kCullClockwise || mode == kCullCounterClockwise) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(mode == kCullClockwise ? GL_CW : GL_CCW);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void ApplyFixedStates()
{
    const uint32_t* rs = s_state.renderStates;
    const bool depth = rs[kRsZEnable] != 0 && s_objects.depthStencil != nullptr;
    if (depth) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(rs[kRsZFunc]));
    glDepthMask(rs[kRsZWriteEnable] != 0 ? GL_TRUE : GL_FALSE);
    if (rs[kRsAlphaBlendEnable] != 0) glEnable(GL_BLEND); else glDisable(GL_BLEND);
    glBlendFunc(GlBlend(rs[kRsSrcBlend], true), GlBlend(rs[kRsDestBlend], false));
    glBlendEquation(GlBlendEquation(rs[kRsBlendOp]));
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    ApplyCull(rs[kRsCullMode]);
    const uint32_t fill = rs[kRsFillMode];
    glPolygonMode(GL_FRONT_AND_BACK, fill == kFillPoint ? GL_POINT : fill == kFillWireframe ? GL_LINE : GL_FILL);
    const uint32_t mask = rs[kRsColorWriteEnable];
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    glDisable(GL_SCISSOR_TEST);
}

void ApplySampler(uint32_t stage)
{
    const uint32_t* s = s_state.samplerStates[stage];
    const GLuint sampler = s_samplers[stage];
    auto address = [](uint32_t a) {
        return GLint(a == kAddressClamp ? GL_CLAMP_TO_EDGE : a == kAddressMirror ? GL_MIRRORED_REPEAT : GL_REPEAT);
    };
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address(s[kSampAddressU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address(s[kSampAddressV]));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s[kSampMagFilter] == kFilterLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, s[kSampMinFilter] == kFilterLinear ? GL_LINEAR : GL_NEAREST);
    glBindSampler(stage, sampler);
}

void ApplyTextures()
{
    GlTexture* texture = s_state.textures[0];
    if (texture != nullptr) LeaveWindowFor(texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->name : 0);
    ApplySampler(0);
}

uint32_t FormatIndex(uint32_t fvf)
{
    if (fvf == kFvfXyzNormalDiffuseTex1) return 2;
    if (fvf == kFvfXyzDiffuseTex1) return 1;
    return 0;
}

uint32_t FogOf(const uint32_t* rs, uint32_t* mode)
{
    if (rs[kRsFogEnable] == 0) return 0;
    const uint32_t table = rs[kRsFogTableMode], vertex = rs[kRsFogVertexMode];
    const uint32_t chosen = table != kFogNone ? table : vertex;
    if (chosen == kFogNone) return 0;
    *mode = chosen == kFogExp ? 1 : chosen == kFogExp2 ? 2 : 0;
    return table != kFogNone ? 1 : 2;
}

ProgramKey KeyFor(uint32_t fvf)
{
    const uint32_t* rs = s_state.renderStates;
    const StageStates& st = s_state.stage0;
    ProgramKey key{};
    key.vertexFormat = FormatIndex(fvf);
    key.textured = s_state.textures[0] != nullptr;
    auto op = [](uint32_t o) { return o == kOpSelectArg1 ? 2u : o == kOpSelectArg2 ? 3u : o == kOpModulate ? 4u : 1u; };
    key.colourOp = op(st.colourOp);
    key.alphaOp = op(st.alphaOp);
    key.colourArg1 = st.colourArg1 == kArgTexture;
    key.colourArg2 = st.colourArg2 == kArgTexture;
    key.alphaArg1 = st.alphaArg1 == kArgTexture;
    key.alphaArg2 = st.alphaArg2 == kArgTexture;
    key.alphaFunc = rs[kRsAlphaTestEnable] != 0 ? (rs[kRsAlphaFunc] >= 1 && rs[kRsAlphaFunc] <= 8 ? rs[kRsAlphaFunc] : 8) : 0;
    key.fog = FogOf(rs, &key.fogMode);
    key.rangeFog = key.fog == 2 && rs[kRsRangeFogEnable] != 0;
    key.lighting = rs[kRsLighting] != 0;
    key.flat = rs[kRsShadeMode] == kShadeFlat;
    return key;
}

void UploadLights(const ProgramUniforms& u)
{
    float pos[kMaxLights * 4] = {}, dir[kMaxLights * 4] = {}, diffuse[kMaxLights * 4] = {}, atten[kMaxLights * 4] = {};
    int count = 0;
    for (int i = 0; i < kMaxLights; ++i) {
        if (!s_state.lightOn[i]) continue;
        const Light& l = s_state.lights[i];
        float* p = pos + count * 4;
        std::memcpy(p, l.position, 12);
        p[3] = l.type == kLightDirectional ? 0.0f : 1.0f;
        std::memcpy(dir + count * 4, l.direction, 12);
        diffuse[count * 4] = l.diffuse.r;
        diffuse[count * 4 + 1] = l.diffuse.g;
        diffuse[count * 4 + 2] = l.diffuse.b;
        atten[count * 4] = l.attenuation0;
        atten[count * 4 + 1] = l.attenuation1;
        atten[count * 4 + 2] = l.attenuation2;
        atten[count * 4 + 3] = l.range;
        ++count;
    }
    glUniform1i(u.lightCount, count);
    glUniform4fv(u.lightPos, kMaxLights, pos);
    glUniform4fv(u.lightDir, kMaxLights, dir);
    glUniform4fv(u.lightDiffuse, kMaxLights, diffuse);
    glUniform4fv(u.lightAtten, kMaxLights, atten);
    const ColorValue ambient = ColourOf(s_state.renderStates[kRsAmbient]);
    glUniform4f(u.ambient, ambient.r, ambient.g, ambient.b, ambient.a);
    const Material& m = s_state.material;
    glUniform4f(u.materialAmbient, m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
    glUniform4f(u.materialEmissive, m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
}

void UploadUniforms(const Program& program, bool lighting)
{
    const ProgramUniforms& u = program.u;
    float worldView[16], wvp[16];
    Multiply(s_state.world, s_state.view, worldView);
    Multiply(worldView, s_state.projection, wvp);
    glUniformMatrix4fv(u.wvp, 1, GL_FALSE, wvp);
    glUniformMatrix4fv(u.world, 1, GL_FALSE, s_state.world);
    glUniformMatrix4fv(u.worldView, 1, GL_FALSE, worldView);
    const Viewport& v = s_state.viewport;
    glUniform2f(u.pixel, v.width > 0 ? 1.0f / float(v.width) : 0.0f, v.height > 0 ? 1.0f / float(v.height) : 0.0f);
    const uint32_t* sampler = s_state.samplerStates[0];
    const bool point = sampler[kSampMagFilter] != kFilterLinear && sampler[kSampMinFilter] != kFilterLinear;
    glUniform1f(u.texelBias, point ? kPointSampleBias : 0.0f);
    const uint32_t* rs = s_state.renderStates;
    glUniform1f(u.alphaRef, float(rs[kRsAlphaRef] & 255));
    const ColorValue fog = ColourOf(rs[kRsFogColor]);
    glUniform4f(u.fogColour, fog.r, fog.g, fog.b, 1.0f);
    glUniform4f(u.fogParams, FloatOf(rs[kRsFogStart]), FloatOf(rs[kRsFogEnd]), FloatOf(rs[kRsFogDensity]), 0.0f);
    if (lighting) UploadLights(u);
}

// Sets every GL state a draw needs; false when nothing can be drawn.
bool PrepareDraw(uint32_t fvf)
{
    SettlePresent();
    if (s_objects.renderTarget == nullptr) return false;
    const ProgramKey key = KeyFor(fvf);
    const Program* program = ProgramFor(key);
    if (program == nullptr) return false;
    if (s_stateDirty) {
        BindTarget(s_state.renderStates[kRsZEnable] != 0);
        ApplyFixedStates();
        ApplyTextures();
        s_stateDirty = false;
    }
    glUseProgram(program->name);
    UploadUniforms(*program, key.lighting);
    return true;
}

// The attributes' places are offsets into the bound vertex buffer, which GL
// takes in pointer form; they are added as integers (an offset added to a
// null pointer would be undefined).
const void* BufferOffset(uintptr_t offset) { return reinterpret_cast<const void*>(offset); }

void SetAttributes(uint32_t fvf, uint32_t stride, uintptr_t base)
{
    glBindVertexArray(s_vao);
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), BufferOffset(base));
    const bool normal = fvf == kFvfXyzNormalDiffuseTex1;
    const uintptr_t colour = base + (normal ? 24 : 12);
    glEnableVertexAttribArray(kAttribColour);
    glVertexAttribPointer(kAttribColour, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), BufferOffset(colour));
    if (fvf != kFvfXyzDiffuse) {
        glEnableVertexAttribArray(kAttribTexCoord);
        glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), BufferOffset(colour + 4));
    } else {
        glDisableVertexAttribArray(kAttribTexCoord);
    }
    if (normal) {
        glEnableVertexAttribArray(kAttribNormal);
        glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), BufferOffset(base + 12));
    } else {
        glDisableVertexAttribArray(kAttribNormal);
    }
}

uint32_t VertexCount(PrimitiveType kind, uint32_t primitives)
{
    switch (kind) {
    case kPointList: return primitives;
    case kLineList: return primitives * 2;
    case kLineStrip: return primitives + 1;
    case kTriangleList: return primitives * 3;
    case kTriangleStrip: case kTriangleFan: return primitives + 2;
    }
    return 0;
}

GLenum GlPrimitive(PrimitiveType kind)
{
    switch (kind) {
    case kPointList: return GL_POINTS;
    case kLineList: return GL_LINES;
    case kLineStrip: return GL_LINE_STRIP;
    case kTriangleList: return GL_TRIANGLES;
    case kTriangleStrip: return GL_TRIANGLE_STRIP;
    case kTriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

void LogDraw(PrimitiveType kind, uint32_t primitives, uint32_t vertices, uint32_t stride)
{
    if (s_drawCount < kDrawLogCapacity) {
        s_drawLog[s_drawCount] = {kind, primitives, vertices, stride, s_state.textures[0] != nullptr};
    }
    ++s_drawCount;
}

// Copies vertices into the streaming buffer.  Every draw gives the buffer
// fresh storage, so an upload never waits for earlier draws to finish
// reading the old contents.
GLintptr StreamVertices(const void* vertices, GLsizeiptr bytes)
{
    glBindBuffer(GL_ARRAY_BUFFER, s_streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_STREAM_DRAW);
    return 0;
}

// Sprites and other quads reach the device as triangle lists that repeat
// two corners of each quad: (0 1 2) (2 3 0).  Drawn like that, the driver
// shades six vertices a quad and passes them on in small chunks (software
// GL takes a slow, per-vertex path for it); four vertices and a shared index
// buffer give the same triangles in the same order, with the same first
// vertices, for a third less work.  Short lists are not worth the check.
constexpr uint32_t kMinIndexedQuads = 8;

// Vertices drawn from memory between two flushes.  A software driver bins
// the draws of a frame and rasterises them only when flushed; flushed now
// and then, its raster threads fill in the first part of a big frame while
// the rest is still being drawn, instead of all of it after.
constexpr uint32_t kVerticesPerFlush = 65536;
uint32_t s_verticesSinceFlush = 0;

void FlushNowAndThen(uint32_t vertices)
{
    s_verticesSinceFlush += vertices;
    if (s_verticesSinceFlush < kVerticesPerFlush) return;
    glFlush();
    s_verticesSinceFlush = 0;
}

bool IsQuadList(const uint8_t* bytes, uint32_t count, uint32_t stride)
{
    if (count % 6 != 0 || count / 6 < kMinIndexedQuads) return false;
    for (uint32_t first = 0; first < count; first += 6) {
        const uint8_t* v = bytes + size_t(first) * stride;
        if (std::memcmp(v + 3 * stride, v + 2 * stride, stride) != 0 || std::memcmp(v + 5 * stride, v, stride) != 0)
            return false;
    }
    return true;
}

// Binds the shared index buffer to the vertex array, grown to `quads` quads.
void BindQuadIndices(uint32_t quads)
{
    if (s_quadIndices == 0) glGenBuffers(1, &s_quadIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_quadIndices);
    if (quads <= s_quadIndexQuads) return;
    uint32_t capacity = s_quadIndexQuads == 0 ? 1024 : s_quadIndexQuads;
    while (capacity < quads) capacity *= 2;
    std::vector<uint32_t> indices(size_t(capacity) * 6);
    static constexpr uint32_t kCorner[6] = {0, 1, 2, 2, 3, 0};
    for (uint32_t q = 0; q < capacity; ++q)
        for (int i = 0; i < 6; ++i) indices[size_t(q) * 6 + i] = q * 4 + kCorner[i];
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
    s_quadIndexQuads = capacity;
}

// Four corners a quad, drawn through the shared indices.
void DrawCorners(const void* corners, uint32_t quads, uint32_t stride)
{
    const GLintptr offset = StreamVertices(corners, GLsizeiptr(size_t(quads) * 4 * stride));
    SetAttributes(s_state.fvf, stride, offset);
    BindQuadIndices(quads);
    glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT, nullptr);
}

// Draws a list that IsQuadList accepted: corners 0, 1, 2 and 3 (the fifth
// vertex) of each quad gathered, then the shared indices.
void DrawQuads(const uint8_t* bytes, uint32_t count, uint32_t stride)
{
    const uint32_t quads = count / 6;
    s_quadVertices.resize(size_t(quads) * 4 * stride);
    uint8_t* out = s_quadVertices.data();
    for (uint32_t q = 0; q < quads; ++q) {
        const uint8_t* v = bytes + size_t(q) * 6 * stride;
        std::memcpy(out, v, 3 * size_t(stride));
        std::memcpy(out + 3 * size_t(stride), v + 4 * size_t(stride), stride);
        out += 4 * size_t(stride);
    }
    DrawCorners(s_quadVertices.data(), quads, stride);
}

void ReleaseStateReferences()
{
    for (GlTexture*& texture : s_state.textures) {
        Release(texture);
        texture = nullptr;
    }
    Release(s_objects.renderTarget);
    s_objects.renderTarget = nullptr;
    Release(s_objects.depthStencil);
    s_objects.depthStencil = nullptr;
}

}  // namespace

namespace detail {

DeviceObjects& Objects() { return s_objects; }
void MarkStateDirty() { s_stateDirty = true; }

void ForgetTexture(GlTexture* texture)
{
    for (GlTexture*& bound : s_state.textures) {
        if (bound == texture) bound = nullptr;
    }
    MarkStateDirty();
}

void ResetStates()
{
    ReleaseStateReferences();
    SetDefaultRenderStates(s_objects.autoDepth != nullptr);
    SetDefaultSamplerStates();
    s_state.stage0 = {kOpModulate, kArgTexture, kArgCurrent, kOpSelectArg1, kArgTexture, kArgCurrent};
    std::memcpy(s_state.view, kIdentity, sizeof kIdentity);
    std::memcpy(s_state.projection, kIdentity, sizeof kIdentity);
    std::memcpy(s_state.world, kIdentity, sizeof kIdentity);
    s_state.material = {};
    std::memset(s_state.lights, 0, sizeof s_state.lights);
    std::memset(s_state.lightOn, 0, sizeof s_state.lightOn);
    s_state.fvf = 0;
    s_state.stream = nullptr;
    SetRenderTarget(0, s_objects.backBuffer);
    SetDepthStencilSurface(s_objects.autoDepth);
    MarkStateDirty();
}

bool CreateDrawObjects()
{
    glGenVertexArrays(1, &s_vao);
    glGenBuffers(1, &s_streamBuffer);
    glGenSamplers(kSamplerStages, s_samplers);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);   // flat shading takes the first vertex
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return glGetError() == GL_NO_ERROR;
}

void DestroyDrawObjects()
{
    ReleaseStateReferences();
    if (s_vao != 0) glDeleteVertexArrays(1, &s_vao);
    if (s_streamBuffer != 0) glDeleteBuffers(1, &s_streamBuffer);
    if (s_quadIndices != 0) glDeleteBuffers(1, &s_quadIndices);
    s_quadIndices = 0;
    s_quadIndexQuads = 0;
    s_quadVertices = {};
    glDeleteSamplers(kSamplerStages, s_samplers);
    s_vao = s_streamBuffer = 0;
    std::memset(s_samplers, 0, sizeof s_samplers);
}

}  // namespace detail

void SetRenderState(uint32_t state, uint32_t value)
{
    if (state >= kRenderStateCount) return;
    s_state.renderStates[state] = value;
    MarkStateDirty();
}

uint32_t GetRenderState(uint32_t state) { return state < kRenderStateCount ? s_state.renderStates[state] : 0; }

void SetSamplerState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage >= uint32_t(kSamplerStages) || state >= kSamplerStateCount) return;
    s_state.samplerStates[stage][state] = value;
    MarkStateDirty();
}

uint32_t GetSamplerState(uint32_t stage, uint32_t state)
{
    if (stage >= uint32_t(kSamplerStages) || state >= kSamplerStateCount) return 0;
    return s_state.samplerStates[stage][state];
}

void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage != 0) return;
    StageStates& st = s_state.stage0;
    switch (state) {
    case kTssColorOp: st.colourOp = value; break;
    case kTssColorArg1: st.colourArg1 = value; break;
    case kTssColorArg2: st.colourArg2 = value; break;
    case kTssAlphaOp: st.alphaOp = value; break;
    case kTssAlphaArg1: st.alphaArg1 = value; break;
    case kTssAlphaArg2: st.alphaArg2 = value; break;
    default: break;
    }
}

static float* TransformSlot(TransformKind kind)
{
    if (kind == kTransformView) return s_state.view;
    if (kind == kTransformProjection) return s_state.projection;
    return s_state.world;
}

void SetTransform(TransformKind kind, const float matrix[16]) { std::memcpy(TransformSlot(kind), matrix, 64); }
void GetTransform(TransformKind kind, float matrix[16]) { std::memcpy(matrix, TransformSlot(kind), 64); }

void SetViewport(const Viewport& viewport)
{
    s_state.viewport = viewport;
    MarkStateDirty();
}

void GetViewport(Viewport* viewport) { *viewport = s_state.viewport; }
void SetMaterial(const Material& material) { s_state.material = material; }

void SetLight(uint32_t index, const Light& light)
{
    if (index < uint32_t(kMaxLights)) s_state.lights[index] = light;
}

void LightEnable(uint32_t index, bool on)
{
    if (index < uint32_t(kMaxLights)) s_state.lightOn[index] = on;
}

void SetTexture(uint32_t stage, GlTexture* texture)
{
    if (stage >= uint32_t(kSamplerStages) || s_state.textures[stage] == texture) return;
    if (texture != nullptr && texture->name == 0) texture = nullptr;   // system-memory textures cannot be sampled
    AddRef(texture);
    Release(s_state.textures[stage]);
    s_state.textures[stage] = texture;
    MarkStateDirty();
}

// A whole clear of a depth surface that is not attached to the target is
// left for the surface's next use: attaching it now, only to detach it again
// for draws without a depth test, would make the rasterizer finish the
// clears as a pass of their own.  Only a clear the viewport makes whole on
// both surfaces waits.
bool DeferDepthClear(uint32_t flags, float z, uint32_t stencil)
{
    GlSurface* target = s_objects.renderTarget;
    GlSurface* depth = s_objects.depthStencil;
    if (depth == nullptr || target->attachedDepth == depth->serial) return false;
    const Viewport& v = s_state.viewport;
    if (v.x != 0 || v.y != 0 || v.width < depth->width || v.height < depth->height || target->width != depth->width ||
        target->height != depth->height) {
        return false;
    }
    if ((flags & kClearZBuffer) != 0) {
        depth->pendingClear |= GL_DEPTH_BUFFER_BIT;
        depth->pendingZ = z;
    }
    if (depth->format == kFmtD24S8 && (flags & kClearStencil) != 0) {
        depth->pendingClear |= GL_STENCIL_BUFFER_BIT;
        depth->pendingStencil = GLint(stencil & 0xFF);
    }
    return true;
}

bool Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil)
{
    if (!DeviceExists() || s_objects.renderTarget == nullptr) return false;
    const bool deferred = (flags & (kClearZBuffer | kClearStencil)) != 0 && DeferDepthClear(flags, z, stencil);
    if (deferred) flags &= kClearTarget;
    // A clear left wholly to the depth surface's next use touches nothing now.
    if (deferred && flags == 0) return true;
    GlSurface* target = s_objects.renderTarget;
    const Viewport& v = s_state.viewport;
    const bool whole = (flags & kClearTarget) != 0 && v.x == 0 && v.y == 0 && v.width >= target->width &&
                       v.height >= target->height;
    if (whole) {
        SettlePresentBeforeWholeClear(target);
    } else {
        SettlePresent();
    }
    BindTarget(!deferred);
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(v.x), GlRow(target, v.y, v.height), GLsizei(v.width), GLsizei(v.height));
    GLbitfield mask = 0;
    if ((flags & kClearTarget) != 0) {
        const ColorValue c = ColourOf(colour);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(c.r, c.g, c.b, c.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (s_objects.depthStencil != nullptr && (flags & kClearZBuffer) != 0) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (s_objects.depthStencil != nullptr && s_objects.depthStencil->format == kFmtD24S8 &&
        (flags & kClearStencil) != 0) {
        glStencilMask(0xFF);
        glClearStencil(GLint(stencil & 0xFF));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0) glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    MarkStateDirty();
    return true;
}

void SetFVF(uint32_t format) { s_state.fvf = format; }
uint32_t GetFVF() { return s_state.fvf; }

bool DrawPrimitiveUP(PrimitiveType kind, uint32_t primitives, const void* vertices, uint32_t stride)
{
    const uint32_t count = VertexCount(kind, primitives);
    if (!DeviceExists() || count == 0 || vertices == nullptr || stride == 0) return false;
    if (!PrepareDraw(s_state.fvf)) return false;
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    if (kind == kTriangleList && IsQuadList(bytes, count, stride)) {
        DrawQuads(bytes, count, stride);
    } else {
        const GLintptr offset = StreamVertices(vertices, GLsizeiptr(count) * stride);
        SetAttributes(s_state.fvf, stride, offset);
        glDrawArrays(GlPrimitive(kind), 0, GLsizei(count));
    }
    LogDraw(kind, primitives, count, stride);
    FlushNowAndThen(count);
    return true;
}

bool DrawQuadsUP(uint32_t quads, const void* vertices, uint32_t stride)
{
    if (!DeviceExists() || quads == 0 || vertices == nullptr || stride == 0) return false;
    if (!PrepareDraw(s_state.fvf)) return false;
    DrawCorners(vertices, quads, stride);
    LogDraw(kTriangleList, quads * 2, quads * 6, stride);
    return true;
}

GlVertexBuffer* CreateVertexBuffer(uint32_t bytes)
{
    if (!DeviceExists() || bytes == 0) return nullptr;
    auto* buffer = new GlVertexBuffer{};
    buffer->shadow.assign(bytes, 0);
    glGenBuffers(1, &buffer->name);
    glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    return buffer;
}

void Release(GlVertexBuffer* buffer)
{
    if (buffer == nullptr) return;
    if (s_state.stream == buffer) s_state.stream = nullptr;
    glDeleteBuffers(1, &buffer->name);
    delete buffer;
}

void* LockVertexBuffer(GlVertexBuffer* buffer, uint32_t offset, uint32_t bytes)
{
    if (buffer == nullptr || offset > buffer->shadow.size()) return nullptr;
    if (bytes == 0 || bytes > buffer->shadow.size() - offset) bytes = uint32_t(buffer->shadow.size() - offset);
    buffer->lockOffset = offset;
    buffer->lockBytes = bytes;
    return buffer->shadow.data() + offset;
}

void UnlockVertexBuffer(GlVertexBuffer* buffer)
{
    if (buffer == nullptr || buffer->lockBytes == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
    glBufferSubData(GL_ARRAY_BUFFER, buffer->lockOffset, buffer->lockBytes, buffer->shadow.data() + buffer->lockOffset);
    buffer->lockBytes = 0;
}

void SetStreamSource(GlVertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    s_state.stream = buffer;
    s_state.streamOffset = offset;
    s_state.streamStride = stride;
}

bool DrawPrimitive(PrimitiveType kind, uint32_t startVertex, uint32_t primitives)
{
    GlVertexBuffer* buffer = s_state.stream;
    const uint32_t count = VertexCount(kind, primitives);
    const uint32_t stride = s_state.streamStride;
    if (!DeviceExists() || buffer == nullptr || count == 0 || stride == 0) return false;
    const uint64_t end = s_state.streamOffset + (uint64_t(startVertex) + count) * stride;
    if (end > buffer->shadow.size()) return false;
    if (!PrepareDraw(s_state.fvf)) return false;
    glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
    SetAttributes(s_state.fvf, stride, uintptr_t(s_state.streamOffset));
    glDrawArrays(GlPrimitive(kind), GLint(startVertex), GLsizei(count));
    LogDraw(kind, primitives, count, stride);
    return true;
}

int DrawLogCount() { return s_drawCount; }
const DrawRecord* DrawLogEntry(int index)
{
    return index >= 0 && index < s_drawCount && index < kDrawLogCapacity ? &s_drawLog[index] : nullptr;
}
void DrawLogClear() { s_drawCount = 0; }

bool BeginScene()
{
    if (!DeviceExists() || s_objects.inScene) return false;
    s_objects.inScene = true;
    DrawLogClear();
    return true;
}

bool EndScene()
{
    if (!DeviceExists() || !s_objects.inScene) return false;
    s_objects.inScene = false;
    return true;
}

}  // namespace gl
