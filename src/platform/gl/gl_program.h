#pragma once
// Shader programs that stand in for the fixed-function pipeline: one program
// per combination of the states that change the shader's code, made on first
// use and kept until the device goes.
#include <epoxy/gl.h>

#include <cstdint>

namespace gl::detail {

// What selects a program.  Everything else the fixed pipeline does is a
// uniform or plain GL state.
struct ProgramKey {
    uint32_t vertexFormat;   // 0 position+colour, 1 with texture, 2 with normal and texture
    bool textured;           // a texture is bound to stage 0
    uint32_t colourOp, alphaOp;   // stage operations (select 1, select 2, modulate, disable)
    uint32_t colourArg1, colourArg2, alphaArg1, alphaArg2;   // 1 when the argument is the texture
    uint32_t alphaFunc;      // 0 when the alpha test is off, else the compare function
    uint32_t fog;            // 0 off, 1 per pixel (table), 2 per vertex
    uint32_t fogMode;        // linear, exp, exp2
    bool rangeFog;
    bool lighting;
    bool flat;
    uint32_t Pack() const;
};

struct ProgramUniforms {
    GLint wvp, world, worldView, pixel, texelBias, alphaRef, fogColour, fogParams;
    GLint ambient, materialAmbient, materialEmissive, lightCount, lightPos, lightDir, lightDiffuse, lightAtten;
};

struct Program {
    GLuint name;
    ProgramUniforms u;
};

// The program for the key, or null when it does not compile.
const Program* ProgramFor(const ProgramKey& key);
void DestroyAllPrograms();

// Vertex attribute locations shared by every program.
constexpr GLuint kAttribPosition = 0;
constexpr GLuint kAttribColour = 1;
constexpr GLuint kAttribTexCoord = 2;
constexpr GLuint kAttribNormal = 3;

}  // namespace gl::detail
