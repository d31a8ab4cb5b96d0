#pragma once
// 3-D drawing: primitives built vertex by vertex and the ready-made shapes
// (block, cylinder, cone, ellipsoid, wall, floor).  A primitive is buffered
// up to 1000 vertices; a longer one is drawn in parts that join seamlessly.
// While a recording is open (a model being recorded), finished primitives go
// into the recorder instead of to the device.
//
// Textures are texture handles: a texture id, a texture-page entry handle
// (whose area the 0..1 coordinates are mapped into) or -1 for none.
// Colours are script colours; vertices without one take the current drawing
// colour word with bit 0 cleared, vertices with one have the lowest bit of
// their red byte set, so a recording can tell them apart when recolouring.
#include <cstdint>

#include "graphics/recorder.h"

// Vertices one buffered primitive holds before it is drawn and continued.
constexpr int kPrim3DBufferVertices = 1000;
// Steps of round shapes are limited to this range.
constexpr int kShapeMinSteps = 3;
constexpr int kShapeMaxSteps = 128;

void GR_Prim3D_Begin(int kind, int texture);
void GR_Prim3D_End();
void GR_Prim3D_Vertex_Pos(float x, float y, float z);
void GR_Prim3D_Vertex_Color(float x, float y, float z, int colour, float alpha);
void GR_Prim3D_Vertex_Texture(float x, float y, float z, float u, float v);
void GR_Prim3D_Vertex_Texture_Color(float x, float y, float z, float u, float v, int colour, float alpha);
void GR_Prim3D_Vertex_Normal(float x, float y, float z, float nx, float ny, float nz);
void GR_Prim3D_Vertex_Normal_Color(float x, float y, float z, float nx, float ny, float nz, int colour, float alpha);
void GR_Prim3D_Vertex_Normal_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_Prim3D_Vertex_Normal_Texture_Color(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                           int colour, float alpha);

void GR_Draw_Block(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                   float vrepeat);
void GR_Draw_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                      float vrepeat, bool closed, int steps);
void GR_Draw_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                  float vrepeat, bool closed, int steps);
void GR_Draw_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                       float vrepeat, int steps);
void GR_Draw_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                  float vrepeat);
void GR_Draw_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                   float vrepeat);

// The recorder that finished primitives go into; null sends them to the device.
void GR_Prim3D_SetRecording(CGraphicsRecorder* recorder);
CGraphicsRecorder* GR_Prim3D_GetRecording();
// The device texture a texture handle names (null for -1 or a handle that names nothing).
DeviceTexture* GR_Prim3D_TextureOf(int texture);
