// The 3-D drawing built-ins (d3d_*): 3-D mode and render settings, 3-D
// primitives and shapes, cameras, world transforms and their stack, lights
// and models, and the family's registration.
//
// Argument rules: coordinates, normals, texture coordinates, repeats, angles
// and alphas are narrowed to 32-bit floats; colours, kinds, textures, ids and
// steps are rounded half to even; flags are true from 0.5 on.
#include <cmath>
#include <cstdint>

#include "builtins/function_math.h"
#include "builtins/media_families.h"
#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/file_system.h"
#include "foundation/int_math.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"
#include "graphics/matrix_stack.h"
#include "graphics/model.h"
#include "graphics/prim3d.h"
#include "graphics/transform.h"

// Gives every handler the shared built-in signature. Self and other stay unnamed because no d3d
// handler uses them, and [[maybe_unused]] keeps handlers that ignore result, argc or args, such as
// F_PrimitiveEnd, free of warnings.
#define D3D_HANDLER(name)                                                                                     \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/,                 \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

namespace {

// Bytes of a resolved model file path.
constexpr int kModelPathSize = 1024;

// Argument readers (missing arguments read as 0).
struct Args {
    // The count and array the handler received, passed unchanged to the MathArg helpers, which
    // decide what each index reads as.
    int32_t argc;
    const ScriptValue* args;
    // Raw double for index i. f, t16 and b are all built on it, so they share its handling of
    // missing arguments.
    double d(int i) const { return MathArg_Real(argc, args, i); }
    // Narrows to a 32-bit float, so 0.1 becomes the nearest float and very large doubles lose
    // precision; coordinates, normals, repeats and angles go through here.
    float f(int i) const { return float(d(i)); }
    // Rounds half to even, for example 2.5 gives 2 and 3.5 gives 4. Colours, kinds, textures,
    // model ids and steps use it.
    int32_t r(int i) const { return MathArg_Nearest(argc, args, i); }
    // Truncates toward zero instead of rounding, so 2.7 gives 2. Used only for the ambient colour
    // and the directional light's index.
    int32_t t(int i) const { return MathArg_Trunc32(argc, args, i); }
    // Truncates to 64 bits and keeps the low 16 bits as unsigned. For example 70000 gives 4464 and
    // -1 gives 65535 (0xFFFFFFFF cut to 0xFFFF). Fog start and end pass through it.
    int t16(int i) const { return int(uint16_t(uint32_t(int_math::TruncToInt64(d(i))))); }
    // True from 0.5 up, so 0.49 and any negative value are false and 0.5 is true.
    bool b(int i) const { return d(i) >= 0.5; }
};

// Writes a real into result. Handlers that never call it leave result untouched.
void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }

// ---- Mode and render settings ---------------------------------------------------

D3D_HANDLER(F_Start) { SetReal(result, D3D_SetMode(true) ? 1 : 0); }
// Answers 1 when D3D_SetMode(false) reports success and 0 otherwise, the same as F_Start.
D3D_HANDLER(F_End) { SetReal(result, D3D_SetMode(false) ? 1 : 0); }
D3D_HANDLER(F_SetPerspective) { GR_3D_SetPerspective(Args{argc, args}.b(0)); }
D3D_HANDLER(F_SetHidden) { GR_3D_SetHidden(Args{argc, args}.b(0)); }
// The depth is narrowed to a float and not rounded, unlike the colour and id arguments.
D3D_HANDLER(F_SetDepth) { D3D_SetDepth(Args{argc, args}.f(0)); }
D3D_HANDLER(F_SetLighting) { GR_3D_SetLighting(Args{argc, args}.b(0)); }
D3D_HANDLER(F_SetShading) { GR_3D_SetShading(Args{argc, args}.b(0)); }
D3D_HANDLER(F_SetFog)
{
    const Args a{argc, args};
    // Flag, rounded colour, then start and end wrapped to 16 bits. A start of 70000 reaches
    // GR_3D_SetFog as 4464.
    GR_3D_SetFog(a.b(0), a.r(1), a.t16(2), a.t16(3));
}
D3D_HANDLER(F_SetCulling) { GR_3D_SetCulling(Args{argc, args}.b(0)); }
D3D_HANDLER(F_SetZWriteEnable) { GR_3D_SetZWriteEnable(Args{argc, args}.b(0)); }

// ---- Primitives -------------------------------------------------------------------

D3D_HANDLER(F_PrimitiveBegin) { GR_Prim3D_Begin(Args{argc, args}.r(0), -1); }
// Same as F_PrimitiveBegin but with a rounded texture id instead of the fixed -1 that the plain
// begin passes.
D3D_HANDLER(F_PrimitiveBeginTexture)
{
    const Args a{argc, args};
    GR_Prim3D_Begin(a.r(0), a.r(1));
}
D3D_HANDLER(F_PrimitiveEnd) { GR_Prim3D_End(); }
D3D_HANDLER(F_Vertex)
{
    const Args a{argc, args};
    GR_Prim3D_Vertex_Pos(a.f(0), a.f(1), a.f(2));
}
D3D_HANDLER(F_VertexColor)
{
    const Args a{argc, args};
    // Position as floats, colour rounded, alpha narrowed through d. That conversion matches f.
    GR_Prim3D_Vertex_Color(a.f(0), a.f(1), a.f(2), a.r(3), float(a.d(4)));
}
D3D_HANDLER(F_VertexTexture)
{
    const Args a{argc, args};
    GR_Prim3D_Vertex_Texture(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4));
}
D3D_HANDLER(F_VertexTextureColor)
{
    const Args a{argc, args};
    GR_Prim3D_Vertex_Texture_Color(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.r(5), float(a.d(6)));
}
// Vertex readers keep one order: position, then normal, then texture coordinates, then colour and
// alpha. Only colour is rounded.
D3D_HANDLER(F_VertexNormal)
{
    const Args a{argc, args};
    GR_Prim3D_Vertex_Normal(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5));
}
D3D_HANDLER(F_VertexNormalColor)
{
    const Args a{argc, args};
    GR_Prim3D_Vertex_Normal_Color(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.r(6), float(a.d(7)));
}
D3D_HANDLER(F_VertexNormalTexture)
{
    const Args a{argc, args};
    GR_Prim3D_Vertex_Normal_Texture(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7));
}
D3D_HANDLER(F_VertexNormalTextureColor)
{
    const Args a{argc, args};
    GR_Prim3D_Vertex_Normal_Texture_Color(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.r(8),
                                          float(a.d(9)));
}

// ---- Shapes -------------------------------------------------------------------------

D3D_HANDLER(F_DrawBlock)
{
    const Args a{argc, args};
    // Six float coordinates, the texture rounded at index 6, then the two repeats at 7 and 8. Wall
    // and floor read the same layout.
    GR_Draw_Block(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.r(6), a.f(7), a.f(8));
}
D3D_HANDLER(F_DrawCylinder)
{
    const Args a{argc, args};
    // Like the block, plus a flag at 9 (true from 0.5) and a step count at 10 rounded half to
    // even. The cone reads the same layout.
    GR_Draw_Cylinder(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.r(6), a.f(7), a.f(8), a.b(9), a.r(10));
}
D3D_HANDLER(F_DrawCone)
{
    const Args a{argc, args};
    GR_Draw_Cone(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.r(6), a.f(7), a.f(8), a.b(9), a.r(10));
}
D3D_HANDLER(F_DrawEllipsoid)
{
    const Args a{argc, args};
    // The ellipsoid has no flag, so its rounded step count sits at index 9.
    GR_Draw_Ellipsoid(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.r(6), a.f(7), a.f(8), a.r(9));
}
D3D_HANDLER(F_DrawWall)
{
    const Args a{argc, args};
    GR_Draw_Wall(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.r(6), a.f(7), a.f(8));
}
D3D_HANDLER(F_DrawFloor)
{
    const Args a{argc, args};
    GR_Draw_Floor(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.r(6), a.f(7), a.f(8));
}

// ---- Projections and transforms ------------------------------------------------------

D3D_HANDLER(F_SetProjection)
{
    const Args a{argc, args};
    D3D_SetProjection(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8));
}
D3D_HANDLER(F_SetProjectionExt)
{
    const Args a{argc, args};
    // All thirteen arguments are narrowed to floats. The table entry declares 13, matching indices
    // 0 to 12.
    D3D_SetProjectionExt(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8), a.f(9), a.f(10),
                         a.f(11), a.f(12));
}
D3D_HANDLER(F_SetProjectionOrtho)
{
    const Args a{argc, args};
    D3D_SetProjectionOrtho(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4));
}
D3D_HANDLER(F_SetProjectionPerspective)
{
    const Args a{argc, args};
    D3D_SetProjectionPerspective(a.f(0), a.f(1), a.f(2), a.f(3), a.f(4));
}

// Takes no arguments and writes no result.
D3D_HANDLER(F_TransformSetIdentity) { D3D_TransformSetIdentity(); }
D3D_HANDLER(F_TransformSetTranslation)
{
    const Args a{argc, args};
    D3D_TransformSetTranslation(a.f(0), a.f(1), a.f(2));
}
D3D_HANDLER(F_TransformSetScaling)
{
    const Args a{argc, args};
    D3D_TransformSetScaling(a.f(0), a.f(1), a.f(2));
}
// The angle is narrowed to a float before it is handed on. The other rotation setters and adders
// do the same.
D3D_HANDLER(F_TransformSetRotationX) { D3D_TransformSetRotationX(Args{argc, args}.f(0)); }
D3D_HANDLER(F_TransformSetRotationY) { D3D_TransformSetRotationY(Args{argc, args}.f(0)); }
D3D_HANDLER(F_TransformSetRotationZ) { D3D_TransformSetRotationZ(Args{argc, args}.f(0)); }
D3D_HANDLER(F_TransformSetRotationAxis)
{
    const Args a{argc, args};
    D3D_TransformSetRotationAxis(a.f(0), a.f(1), a.f(2), a.f(3));
}
D3D_HANDLER(F_TransformAddTranslation)
{
    const Args a{argc, args};
    D3D_TransformAddTranslation(a.f(0), a.f(1), a.f(2));
}
D3D_HANDLER(F_TransformAddScaling)
{
    const Args a{argc, args};
    D3D_TransformAddScaling(a.f(0), a.f(1), a.f(2));
}
D3D_HANDLER(F_TransformAddRotationX) { D3D_TransformAddRotationX(Args{argc, args}.f(0)); }
D3D_HANDLER(F_TransformAddRotationY) { D3D_TransformAddRotationY(Args{argc, args}.f(0)); }
D3D_HANDLER(F_TransformAddRotationZ) { D3D_TransformAddRotationZ(Args{argc, args}.f(0)); }
D3D_HANDLER(F_TransformAddRotationAxis)
{
    const Args a{argc, args};
    D3D_TransformAddRotationAxis(a.f(0), a.f(1), a.f(2), a.f(3));
}
// Clearing writes no result, while the five other stack handlers below turn their boolean answers
// into 1 or 0.
D3D_HANDLER(F_TransformStackClear) { D3D_TransformStackClear(); }
D3D_HANDLER(F_TransformStackEmpty) { SetReal(result, D3D_TransformStackEmpty() ? 1 : 0); }
D3D_HANDLER(F_TransformStackPush) { SetReal(result, D3D_TransformStackPush() ? 1 : 0); }
D3D_HANDLER(F_TransformStackPop) { SetReal(result, D3D_TransformStackPop() ? 1 : 0); }
D3D_HANDLER(F_TransformStackTop) { SetReal(result, D3D_TransformStackTop() ? 1 : 0); }
D3D_HANDLER(F_TransformStackDiscard) { SetReal(result, D3D_TransformStackDiscard() ? 1 : 0); }

// ---- Lights ---------------------------------------------------------------------------

D3D_HANDLER(F_LightDefineAmbient)
{
    // A string first argument returns with nothing defined and result untouched.
    if (MathArg_IsString(argc, args, 0)) return;
    // The colour is truncated, not rounded, then reinterpreted as unsigned, so -1 becomes
    // 4294967295.
    Graphics::LightDefineAmbient(uint32_t(Args{argc, args}.t(0)));
}
D3D_HANDLER(F_LightDefineDirection)
{
    const Args a{argc, args};
    const float dx = a.f(1), dy = a.f(2), dz = a.f(3);
    // Length of the direction vector, used to scale it to unit length. For (3, 0, 4) the length is
    // 5, giving (0.6, 0, 0.8).
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // This light's index is truncated, so 2.7 gives light 2. The colour is rounded, then
    // reinterpreted as unsigned.
    Graphics::LightDefineDirection(a.t(0), dx / length, dy / length, dz / length, uint32_t(a.r(4)));
}
D3D_HANDLER(F_LightDefinePoint)
{
    const Args a{argc, args};
    // Here the index is rounded, so 2.7 gives light 3. Four floats follow, then the colour rounded
    // and reinterpreted as unsigned.
    Graphics::LightDefinePoint(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), uint32_t(a.r(5)));
}
D3D_HANDLER(F_LightEnable)
{
    const Args a{argc, args};
    // The light index is rounded, and the on/off flag is true from 0.5.
    Graphics::LightEnable(a.r(0), a.b(1));
}

// ---- Models ---------------------------------------------------------------------------

D3D_HANDLER(F_ModelCreate) { SetReal(result, Model_Create()); }
D3D_HANDLER(F_ModelDestroy) { Model_Destroy(Args{argc, args}.r(0)); }
D3D_HANDLER(F_ModelClear) { Model_Clear(Args{argc, args}.r(0)); }

// 1 when the file was found and read as a model, 0 when it was not (a
// missing file is also named on the console), -1 for wrong argument kinds.
D3D_HANDLER(F_ModelLoad)
{
    // Preset so that the early return below for wrong argument kinds answers -1.
    SetReal(result, -1);
    // The model id must not be a string and the file name must be one. Either mismatch leaves -1.
    if (MathArg_IsString(argc, args, 0) || !MathArg_IsString(argc, args, 1)) return;
    const char* name = MathArg_Text(argc, args, 1);
    char path[kModelPathSize];
    // The save area is checked before the bundle, so a saved file shadows a bundled one of the
    // same name.
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_SavePath(path, sizeof path, name);
    } else if (LoadSave_BundleFileExists(name)) {
        LoadSave_BundlePath(path, sizeof path, name);
    } else {
        // A missing file answers 0 rather than -1, and its name is printed on the console.
        SetReal(result, 0);
        dbg_csol.Output("d3d_model_load - unable to find file %s\n", name);
        return;
    }
    // The model id is rounded, and Model_Load's success becomes 1 or 0.
    SetReal(result, Model_Load(Args{argc, args}.r(0), path) ? 1 : 0);
}

D3D_HANDLER(F_ModelSave)
{
    // Same -1 preset and argument-kind check as F_ModelLoad.
    SetReal(result, -1);
    if (MathArg_IsString(argc, args, 0) || !MathArg_IsString(argc, args, 1)) return;
    char path[kModelPathSize];
    // Saving always resolves into the save area, never the bundle, whether or not the file already
    // exists.
    LoadSave_SavePath(path, sizeof path, MathArg_Text(argc, args, 1));
    // Parent directories are created only when the resolved path is non-empty.
    if (path[0] != '\0') File_CreateParentDirectories(path);
    SetReal(result, Model_Save(Args{argc, args}.r(0), path) ? 1 : 0);
}

D3D_HANDLER(F_ModelDraw)
{
    const Args a{argc, args};
    // Rounded model id, three float coordinates, then a rounded texture id.
    Model_Draw(a.r(0), a.f(1), a.f(2), a.f(3), a.r(4));
}
D3D_HANDLER(F_ModelPrimitiveBegin)
{
    const Args a{argc, args};
    // Both the model id and the primitive kind are rounded half to even.
    Model_PrimitiveBegin(a.r(0), a.r(1));
}
D3D_HANDLER(F_ModelPrimitiveEnd) { Model_PrimitiveEnd(Args{argc, args}.r(0)); }
D3D_HANDLER(F_ModelVertex)
{
    const Args a{argc, args};
    Model_Vertex(a.r(0), a.f(1), a.f(2), a.f(3));
}
D3D_HANDLER(F_ModelVertexColor)
{
    const Args a{argc, args};
    // Model vertex handlers put the rounded model id first. The rest follows the d3d_vertex order,
    // with colour rounded and alpha read through f.
    Model_VertexColor(a.r(0), a.f(1), a.f(2), a.f(3), a.r(4), a.f(5));
}
D3D_HANDLER(F_ModelVertexTexture)
{
    const Args a{argc, args};
    Model_VertexTexture(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5));
}
D3D_HANDLER(F_ModelVertexTextureColor)
{
    const Args a{argc, args};
    Model_VertexTextureColor(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.r(6), a.f(7));
}
D3D_HANDLER(F_ModelVertexNormal)
{
    const Args a{argc, args};
    Model_VertexNormal(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6));
}
D3D_HANDLER(F_ModelVertexNormalColor)
{
    const Args a{argc, args};
    Model_VertexNormalColor(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.r(7), a.f(8));
}
D3D_HANDLER(F_ModelVertexNormalTexture)
{
    const Args a{argc, args};
    Model_VertexNormalTexture(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8));
}
D3D_HANDLER(F_ModelVertexNormalTextureColor)
{
    const Args a{argc, args};
    Model_VertexNormalTextureColor(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8), a.r(9),
                                   a.f(10));
}
D3D_HANDLER(F_ModelBlock)
{
    const Args a{argc, args};
    // The model id comes first, followed by eight floats read through f. Unlike F_DrawBlock, no
    // argument is rounded after the id.
    Model_Block(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8));
}
D3D_HANDLER(F_ModelCylinder)
{
    const Args a{argc, args};
    // Same as F_DrawCylinder's layout with the model id prepended, except indices 1 to 8 are all
    // floats; the flag is at 9 and the rounded step count at 10.
    Model_Cylinder(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8), a.b(9), a.r(10));
}
D3D_HANDLER(F_ModelCone)
{
    const Args a{argc, args};
    Model_Cone(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8), a.b(9), a.r(10));
}
D3D_HANDLER(F_ModelEllipsoid)
{
    const Args a{argc, args};
    // The ellipsoid's step count is rounded at index 9, after the model id and eight floats.
    Model_Ellipsoid(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8), a.r(9));
}
D3D_HANDLER(F_ModelWall)
{
    const Args a{argc, args};
    Model_Wall(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8));
}
D3D_HANDLER(F_ModelFloor)
{
    const Args a{argc, args};
    Model_Floor(a.r(0), a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8));
}

// Each entry pairs a script name with its handler and declared argument count. The count equals
// the number of indices the handler reads, for example 11 for d3d_model_cylinder, which reads 0 to
// 10.
const MathFamilyEntry kD3DFunctions[] = {
    {"d3d_start", F_Start, 0},
    {"d3d_end", F_End, 0},
    {"d3d_set_perspective", F_SetPerspective, 1},
    {"d3d_set_hidden", F_SetHidden, 1},
    {"d3d_set_depth", F_SetDepth, 1},
    {"d3d_set_lighting", F_SetLighting, 1},
    {"d3d_set_shading", F_SetShading, 1},
    {"d3d_set_fog", F_SetFog, 4},
    {"d3d_set_culling", F_SetCulling, 1},
    {"d3d_set_zwriteenable", F_SetZWriteEnable, 1},
    {"d3d_primitive_begin", F_PrimitiveBegin, 1},
    {"d3d_primitive_begin_texture", F_PrimitiveBeginTexture, 2},
    {"d3d_primitive_end", F_PrimitiveEnd, 0},
    {"d3d_vertex", F_Vertex, 3},
    {"d3d_vertex_color", F_VertexColor, 5},
    {"d3d_vertex_texture", F_VertexTexture, 5},
    {"d3d_vertex_texture_color", F_VertexTextureColor, 7},
    {"d3d_vertex_normal", F_VertexNormal, 6},
    {"d3d_vertex_normal_color", F_VertexNormalColor, 8},
    {"d3d_vertex_normal_texture", F_VertexNormalTexture, 8},
    {"d3d_vertex_normal_texture_color", F_VertexNormalTextureColor, 10},
    {"d3d_draw_block", F_DrawBlock, 9},
    {"d3d_draw_cylinder", F_DrawCylinder, 11},
    {"d3d_draw_cone", F_DrawCone, 11},
    {"d3d_draw_ellipsoid", F_DrawEllipsoid, 10},
    {"d3d_draw_wall", F_DrawWall, 9},
    {"d3d_draw_floor", F_DrawFloor, 9},
    {"d3d_set_projection", F_SetProjection, 9},
    {"d3d_set_projection_ext", F_SetProjectionExt, 13},
    {"d3d_set_projection_ortho", F_SetProjectionOrtho, 5},
    {"d3d_set_projection_perspective", F_SetProjectionPerspective, 5},
    {"d3d_transform_set_identity", F_TransformSetIdentity, 0},
    {"d3d_transform_set_translation", F_TransformSetTranslation, 3},
    {"d3d_transform_set_scaling", F_TransformSetScaling, 3},
    {"d3d_transform_set_rotation_x", F_TransformSetRotationX, 1},
    {"d3d_transform_set_rotation_y", F_TransformSetRotationY, 1},
    {"d3d_transform_set_rotation_z", F_TransformSetRotationZ, 1},
    {"d3d_transform_set_rotation_axis", F_TransformSetRotationAxis, 4},
    {"d3d_transform_add_translation", F_TransformAddTranslation, 3},
    {"d3d_transform_add_scaling", F_TransformAddScaling, 3},
    {"d3d_transform_add_rotation_x", F_TransformAddRotationX, 1},
    {"d3d_transform_add_rotation_y", F_TransformAddRotationY, 1},
    {"d3d_transform_add_rotation_z", F_TransformAddRotationZ, 1},
    {"d3d_transform_add_rotation_axis", F_TransformAddRotationAxis, 4},
    {"d3d_transform_stack_clear", F_TransformStackClear, 0},
    {"d3d_transform_stack_empty", F_TransformStackEmpty, 0},
    {"d3d_transform_stack_push", F_TransformStackPush, 0},
    {"d3d_transform_stack_pop", F_TransformStackPop, 0},
    {"d3d_transform_stack_top", F_TransformStackTop, 0},
    {"d3d_transform_stack_discard", F_TransformStackDiscard, 0},
    {"d3d_light_define_ambient", F_LightDefineAmbient, 1},
    {"d3d_light_define_direction", F_LightDefineDirection, 5},
    {"d3d_light_define_point", F_LightDefinePoint, 6},
    {"d3d_light_enable", F_LightEnable, 2},
    {"d3d_model_create", F_ModelCreate, 0},
    {"d3d_model_destroy", F_ModelDestroy, 1},
    {"d3d_model_clear", F_ModelClear, 1},
    {"d3d_model_load", F_ModelLoad, 2},
    {"d3d_model_save", F_ModelSave, 2},
    {"d3d_model_draw", F_ModelDraw, 5},
    {"d3d_model_primitive_begin", F_ModelPrimitiveBegin, 2},
    {"d3d_model_primitive_end", F_ModelPrimitiveEnd, 1},
    {"d3d_model_vertex", F_ModelVertex, 4},
    {"d3d_model_vertex_color", F_ModelVertexColor, 6},
    {"d3d_model_vertex_texture", F_ModelVertexTexture, 6},
    {"d3d_model_vertex_texture_color", F_ModelVertexTextureColor, 8},
    {"d3d_model_vertex_normal", F_ModelVertexNormal, 7},
    {"d3d_model_vertex_normal_color", F_ModelVertexNormalColor, 9},
    {"d3d_model_vertex_normal_texture", F_ModelVertexNormalTexture, 9},
    {"d3d_model_vertex_normal_texture_color", F_ModelVertexNormalTextureColor, 11},
    {"d3d_model_block", F_ModelBlock, 9},
    {"d3d_model_cylinder", F_ModelCylinder, 11},
    {"d3d_model_cone", F_ModelCone, 11},
    {"d3d_model_ellipsoid", F_ModelEllipsoid, 10},
    {"d3d_model_wall", F_ModelWall, 9},
    {"d3d_model_floor", F_ModelFloor, 9},
};
// Adding or removing an entry without updating 76 fails the build.
static_assert(sizeof kD3DFunctions / sizeof kD3DFunctions[0] == 76, "the family enters 76 built-ins");

}  // namespace

// Registers the whole table in one call. Handlers are reachable by scripts only through these
// entries.
void Init3DFunctions() { MathFamily_Add(kD3DFunctions); }
