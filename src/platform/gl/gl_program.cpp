/*
 * Builds and caches the GL programs that stand in for fixed-function pipeline state. ProgramFor
 * packs a ProgramKey into one 32-bit word. The first time it sees a word, it puts a #define header
 * from Header ahead of the shared vertex and fragment sources, compiles both stages, links them
 * with fixed attribute locations and looks up the uniforms. Every outcome is stored in s_programs,
 * failures included, so a key that fails to build is never compiled again and keeps returning
 * null. DestroyAllPrograms deletes every program and empties the cache.
 */
#include "platform/gl/gl_program.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "foundation/console.h"

namespace gl::detail {

namespace {

// Keyed by ProgramKey::Pack; an entry whose name is 0 records a failed build. ProgramFor hands out
// pointers into these values, which stay valid across later insertions (unordered_map never moves
// its elements) but not past DestroyAllPrograms' clear.
std::unordered_map<uint32_t, Program> s_programs;

// The vertex stage: transform, then Direct3D's conventions turned into GL's:
// depth 0..w becomes -w..w, y is negated because every target keeps its top
// row at GL row 0, and half a pixel is added so that pixel centres fall on
// integer coordinates as they do on the device being emulated.
const char* kVertexSource = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aTexCoord;
layout(location = 3) in vec3 aNormal;
uniform mat4 uWvp;
uniform mat4 uWorld;
uniform mat4 uWorldView;
uniform vec2 uPixel;
uniform vec4 uFogParams;
#if LIGHTING
uniform vec4 uAmbient;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialEmissive;
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightDir[8];
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightAtten[8];
#endif
FLAT out vec4 vColour;
#if HAS_TEXTURE
out vec2 vTexCoord;
#endif
#if FOG
out float vFogDistance;
#endif

#if LIGHTING
vec3 LightSum(vec3 position, vec3 normal)
{
    vec3 sum = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight;
        float attenuation = 1.0;
        if (uLightPos[i].w == 0.0) {
            toLight = -uLightDir[i].xyz;
        } else {
            toLight = uLightPos[i].xyz - position;
            float d = length(toLight);
            if (d > uLightAtten[i].w) continue;
            float a = uLightAtten[i].x + uLightAtten[i].y * d + uLightAtten[i].z * d * d;
            attenuation = a > 0.0 ? 1.0 / a : 1.0;
        }
        float l = length(toLight);
        if (l > 0.0) toLight /= l;
        sum += uLightDiffuse[i].rgb * max(dot(normal, toLight), 0.0) * attenuation;
    }
    return sum;
}
#endif

void main()
{
    vec4 p = vec4(aPosition, 1.0);
    vec4 c = uWvp * p;
    c.z = 2.0 * c.z - c.w;
    c.y = -c.y;
    c.xy += c.w * uPixel;
    gl_Position = c;
    vColour = aColour;
#if LIGHTING
#if HAS_NORMAL
    vec3 normal = mat3(uWorld) * aNormal;
#else
    vec3 normal = vec3(0.0);
#endif
    vec3 worldPosition = (uWorld * p).xyz;
    vec3 lit = uMaterialEmissive.rgb + uAmbient.rgb * uMaterialAmbient.rgb + aColour.rgb * LightSum(worldPosition, normal);
    vColour = vec4(clamp(lit, 0.0, 1.0), aColour.a);
#endif
#if HAS_TEXTURE
    vTexCoord = aTexCoord;
#endif
#if FOG
    vec3 eye = (uWorldView * p).xyz;
    vFogDistance = RANGE_FOG ? length(eye) : abs(eye.z);
#endif
}
)";

// Combine's op 2 picks arg1, 3 picks arg2, 4 multiplies the two, and any other op gives the vertex
// colour; a nonzero arg means the texel. AlphaPasses rounds alpha to 0..255, so uAlphaRef is on
// that scale. ALPHA_FUNC 0 and 8 compile the test out. Linear fog with start 10, end 50 and
// distance 20 gives (50-20)/40 = 0.75, keeping 75% of the drawn colour. uTexelBias divided by the
// level-0 size shifts sampling by that many texels.
const char* kFragmentSource = R"(
FLAT in vec4 vColour;
#if HAS_TEXTURE
in vec2 vTexCoord;
#endif
#if FOG
in float vFogDistance;
#endif
uniform sampler2D uTexture;
uniform float uTexelBias;
uniform float uAlphaRef;
uniform vec4 uFogColour;
uniform vec4 uFogParams;   // start, end, density
out vec4 fragColour;

vec4 Arg(int isTexture, vec4 texel) { return isTexture != 0 ? texel : vColour; }

vec4 Combine(int op, int arg1, int arg2, vec4 texel)
{
    if (op == 2) return Arg(arg1, texel);
    if (op == 3) return Arg(arg2, texel);
    if (op == 4) return Arg(arg1, texel) * Arg(arg2, texel);
    return vColour;
}

float FogFactor(float d)
{
    if (FOG_MODE == 1) return exp(-uFogParams.z * d);
    if (FOG_MODE == 2) return exp(-(uFogParams.z * d) * (uFogParams.z * d));
    float range = uFogParams.y - uFogParams.x;
    return range != 0.0 ? (uFogParams.y - d) / range : 1.0;
}

bool AlphaPasses(float a)
{
    float v = floor(a * 255.0 + 0.5);
    if (ALPHA_FUNC == 1) return false;
    if (ALPHA_FUNC == 2) return v < uAlphaRef;
    if (ALPHA_FUNC == 3) return v == uAlphaRef;
    if (ALPHA_FUNC == 4) return v <= uAlphaRef;
    if (ALPHA_FUNC == 5) return v > uAlphaRef;
    if (ALPHA_FUNC == 6) return v != uAlphaRef;
    if (ALPHA_FUNC == 7) return v >= uAlphaRef;
    return true;
}

void main()
{
#if HAS_TEXTURE
    vec4 texel = texture(uTexture, vTexCoord + uTexelBias / vec2(textureSize(uTexture, 0)));
#else
    vec4 texel = vec4(1.0);
#endif
#if COLOUR_OP == 4 && ALPHA_OP == 4 && COLOUR_ARG1 == ALPHA_ARG1 && COLOUR_ARG2 == ALPHA_ARG2
    vec4 colour = Arg(COLOUR_ARG1, texel) * Arg(COLOUR_ARG2, texel);
#else
    vec4 colour = vec4(Combine(COLOUR_OP, COLOUR_ARG1, COLOUR_ARG2, texel).rgb,
                       Combine(ALPHA_OP, ALPHA_ARG1, ALPHA_ARG2, texel).a);
#endif
#if ALPHA_FUNC != 0 && ALPHA_FUNC != 8
    if (!AlphaPasses(colour.a)) discard;
#endif
#if FOG
    colour.rgb = mix(uFogColour.rgb, colour.rgb, clamp(FogFactor(vFogDistance), 0.0, 1.0));
#endif
    fragColour = colour;
}
)";

// HAS_TEXTURE needs both `textured` and a nonzero vertexFormat, and HAS_NORMAL holds only for
// vertexFormat 2. FLAT becomes the `flat` qualifier or nothing. Its shaders therefore interpolate
// colour or not. snprintf truncates rather than overrunning the 640 bytes.
std::string Header(const ProgramKey& key)
{
    char text[640];
    std::snprintf(text, sizeof text,
                  "#version 330 core\n#define FLAT %s\n#define LIGHTING %d\n#define HAS_NORMAL %d\n"
                  "#define HAS_TEXTURE %d\n#define RANGE_FOG %s\n#define FOG %d\n#define FOG_MODE %u\n"
                  "#define ALPHA_FUNC %u\n#define COLOUR_OP %u\n#define ALPHA_OP %u\n"
                  "#define COLOUR_ARG1 %d\n#define COLOUR_ARG2 %d\n#define ALPHA_ARG1 %d\n#define ALPHA_ARG2 %d\n",
                  key.flat ? "flat" : "", key.lighting ? 1 : 0, key.vertexFormat == 2 ? 1 : 0,
                  key.textured && key.vertexFormat != 0 ? 1 : 0, key.rangeFog ? "true" : "false", key.fog != 0 ? 1 : 0,
                  key.fogMode, key.alphaFunc, key.colourOp, key.alphaOp, key.colourArg1 ? 1 : 0,
                  key.colourArg2 ? 1 : 0, key.alphaArg1 ? 1 : 0, key.alphaArg2 ? 1 : 0);
    return text;
}

// The header is passed as a separate first source string, so its #version line is the first line
// the compiler sees. On failure, the first 1023 characters of the log are printed, the shader is
// deleted and 0 is returned.
GLuint CompileStage(GLenum stage, const std::string& header, const char* body)
{
    const GLuint shader = glCreateShader(stage);
    const char* sources[2] = {header.c_str(), body};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[1024] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        dbg_csol.Output("Shader compile failed: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(GLuint vertex, GLuint fragment)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute locations must be bound before glLinkProgram, because bindings only take effect at
    // link time.
    glBindAttribLocation(program, kAttribPosition, "aPosition");
    glBindAttribLocation(program, kAttribColour, "aColour");
    glBindAttribLocation(program, kAttribTexCoord, "aTexCoord");
    glBindAttribLocation(program, kAttribNormal, "aNormal");
    glLinkProgram(program);
    // Deleting the shaders here only flags them: they live on while attached and are freed along
    // with the program, whether the link worked or not.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        char log[1024] = "";
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        dbg_csol.Output("Shader link failed: %s\n", log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// A uniform compiled out of this variant (for example, the light arrays without LIGHTING) gets
// location -1. glUniform calls silently ignore -1, so callers may set every uniform whatever the
// variant.
ProgramUniforms Locate(GLuint p)
{
    ProgramUniforms u{};
    u.wvp = glGetUniformLocation(p, "uWvp");
    u.world = glGetUniformLocation(p, "uWorld");
    u.worldView = glGetUniformLocation(p, "uWorldView");
    u.pixel = glGetUniformLocation(p, "uPixel");
    u.texelBias = glGetUniformLocation(p, "uTexelBias");
    u.alphaRef = glGetUniformLocation(p, "uAlphaRef");
    u.fogColour = glGetUniformLocation(p, "uFogColour");
    u.fogParams = glGetUniformLocation(p, "uFogParams");
    u.ambient = glGetUniformLocation(p, "uAmbient");
    u.materialAmbient = glGetUniformLocation(p, "uMaterialAmbient");
    u.materialEmissive = glGetUniformLocation(p, "uMaterialEmissive");
    u.lightCount = glGetUniformLocation(p, "uLightCount");
    u.lightPos = glGetUniformLocation(p, "uLightPos");
    u.lightDir = glGetUniformLocation(p, "uLightDir");
    u.lightDiffuse = glGetUniformLocation(p, "uLightDiffuse");
    u.lightAtten = glGetUniformLocation(p, "uLightAtten");
    // The sampler must point at unit 0, and it is program state, so it is set once here. This
    // leaves the new program bound.
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "uTexture"), 0);
    return u;
}

}  // namespace

// The fields are packed from the top bit down into 24 bits. For example, vertexFormat 1 with every
// other field zero gives 1 << 22 = 0x400000, and `flat` alone gives 1. Only each field's low bits
// count, so keys differing above those bits map to the same program.
uint32_t ProgramKey::Pack() const
{
    uint32_t k = vertexFormat & 3;
    k = k << 1 | (textured ? 1u : 0u);
    k = k << 3 | (colourOp & 7);
    k = k << 3 | (alphaOp & 7);
    k = k << 4 | (colourArg1 & 1) << 3 | (colourArg2 & 1) << 2 | (alphaArg1 & 1) << 1 | (alphaArg2 & 1);
    k = k << 4 | (alphaFunc & 15);
    k = k << 2 | (fog & 3);
    k = k << 2 | (fogMode & 3);
    k = k << 1 | (rangeFog ? 1u : 0u);
    k = k << 1 | (lighting ? 1u : 0u);
    k = k << 1 | (flat ? 1u : 0u);
    return k;
}

const Program* ProgramFor(const ProgramKey& key)
{
    const uint32_t packed = key.Pack();
    auto found = s_programs.find(packed);
    // A cached hit costs no GL calls. A cached failure returns null without recompiling.
    if (found != s_programs.end()) return found->second.name != 0 ? &found->second : nullptr;
    const std::string header = Header(key);
    Program program{};
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, header, kVertexSource);
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, header, kFragmentSource);
    // If only one stage compiled, that stage is deleted here, since Link, which would free it, is
    // not reached.
    if (vertex != 0 && fragment != 0) {
        program.name = Link(vertex, fragment);
    } else {
        if (vertex != 0) glDeleteShader(vertex);
        if (fragment != 0) glDeleteShader(fragment);
    }
    if (program.name != 0) program.u = Locate(program.name);
    // The slot is written even when program.name is 0, so the failure is remembered for this key.
    auto& slot = s_programs[packed];
    slot = program;
    return slot.name != 0 ? &slot : nullptr;
}

// Needs the device's context to be current. Afterwards, every pointer returned by ProgramFor
// dangles, and the next ProgramFor call rebuilds from scratch.
void DestroyAllPrograms()
{
    for (auto& entry : s_programs) {
        if (entry.second.name != 0) glDeleteProgram(entry.second.name);
    }
    s_programs.clear();
}

}  // namespace gl::detail
