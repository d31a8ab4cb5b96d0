#pragma once
// Untextured 2-D shapes (points, lines, triangles, rectangles, ellipses,
// rounded rectangles, arrows, buttons, health bars) and the primitive buffer
// that scripts fill vertex by vertex.  Every shape reserves its vertices in
// the batch and writes them in place at the current drawing depth.
//
// Colours are script colours; shapes without colour arguments take the
// current colour word, coloured forms the current alpha.  Outlines are drawn
// by the flag's true value.  Several shapes shift their coordinates by one
// pixel (points, lines, the rectangle's right and bottom edges) so that a
// shape covers the pixels it names: see primitives.cpp.
#include <cstdint>

#include "graphics/graphics.h"

// Circle precision: a multiple of 4 within these bounds; the start value.
constexpr int kCirclePrecisionMin = 4;
constexpr int kCirclePrecisionMax = 64;
constexpr int kCirclePrecisionStart = 24;
// Vertices the primitive buffer holds; later vertices of one primitive are ignored.
constexpr int kPrimitiveBufferVertices = 1001;
// Primitive kinds: point list 1 .. triangle fan 6.
constexpr int kPrimitivePointList = 1;
constexpr int kPrimitiveLineList = 2;
constexpr int kPrimitiveLineStrip = 3;
constexpr int kPrimitiveTriangleList = 4;
constexpr int kPrimitiveTriangleStrip = 5;
constexpr int kPrimitiveTriangleFan = 6;

// The 16-byte vertex of points and lines and the 24-byte one of the rest
// (every textured drawer and the fonts write it too).
struct SmallVertex {
    float x, y, z;
    uint32_t colour;
};
struct FullVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SmallVertex) == 16, "points and lines have 16-byte vertices");
static_assert(sizeof(FullVertex) == 24, "textured 2-D vertices are 24 bytes");

void GR_Draw_Point(float x, float y);
void GR_Draw_Point_Color(float x, float y, int colour);
// GR_Draw_Line is declared in graphics.h.
void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width);
void GR_Draw_Line_Color(float x1, float y1, float x2, float y2, int colour1, int colour2);
void GR_Draw_Line_Width_Color(float x1, float y1, float x2, float y2, float width, int colour1, int colour2);
void GR_Draw_Triangle_Color(float x1, float y1, float x2, float y2, float x3, float y3, int colour1, int colour2,
                            int colour3, bool outline);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);

void GR_Set_Circle_Precision(int precision);
int GR_Get_Circle_Precision();
// The core of every ellipse and circle; the colours are device colour words.
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t rim, bool outline);
void GR_Draw_Circle(float x, float y, float radius, bool outline);
void GR_Draw_Circle_Color(float x, float y, float radius, int colour1, int colour2, bool outline);
void GR_Draw_Ellipse_Color(float x1, float y1, float x2, float y2, int colour1, int colour2, bool outline);
// The core of rounded rectangles (device colour words).
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t rim,
                       bool outline);
void GR_Draw_RoundRect_Plain(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void GR_Draw_RoundRect_Color(float x1, float y1, float x2, float y2, float rx, float ry, int colour1, int colour2,
                             bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, int backColour, int minColour,
                       int midColour, int maxColour, int direction, bool showBack, bool showBorder);

// The primitive buffer.  The texture is a texture id, a texture-page entry
// handle (GR_Texture_Entry_Handle) or -1 for none.
void GR_Primitive_Vertex_Color(float x, float y, int colour, float alpha);
void GR_Primitive_Vertex_Texture(float x, float y, float u, float v);
void GR_Primitive_Vertex_Texture_Color(float x, float y, float u, float v, int colour, float alpha);
// What the buffer holds (tests and the 3-D forms).
int GR_Primitive_Count();
const FullVertex* GR_Primitive_Vertices();

// Texture-page entries travel through scripts as handles: numbers at or
// above this base, far beyond any texture id, so a handle is never taken for
// a texture and never equals -1.
constexpr int kTextureEntryHandleBase = 0x40000000;
// The handle of an entry (the same entry always gives the same handle); -1
// for a null entry or when no handle is left.
int GR_Texture_Entry_Handle(TexturePageEntry* entry);
// The entry behind a handle; null for anything that is not a handle given out.
TexturePageEntry* GR_Texture_Handle_Entry(int handle);
// Forgets every handle (the game data is freed).
void GR_Texture_Entry_Handles_Free();
