#pragma once
// Surfaces: off-screen images scripts draw into and then draw, copy, read
// back and save.  Each is a render-target texture of the texture table plus
// the size asked for; ids are indexes into the surface table (the lowest free
// one is reused).  Drawing goes to at most one surface at a time: setting a
// target while another is set resets that one first.
#include <cstdint>

struct IBitmap;

// A new w x h surface, or -1 when the sides are not at least 1 or the
// texture cannot be made.
int GR_Surface_Create(int width, int height);
bool GR_Surface_Exists(int id);
int GR_Surface_Get_Width(int id);       // -1 for an invalid id
int GR_Surface_Get_Height(int id);
int GR_Surface_Get_Texture(int id);     // -1 for an invalid id
int GR_Surface_Get_Target();            // -1 while drawing goes to the screen
// The size of the surface drawing goes to; false while it goes to the screen.
bool GR_Surface_Target_Size(int* width, int* height);
// Draws into the surface from now on (its own view and viewport); true on
// success, and at once when it already is the target.
bool GR_Surface_Set_Target(int id);
// Back to what was drawn to before, with the view and viewport saved at
// the set.
bool GR_Surface_Reset_Target();
void GR_Surface_Free(int id);
// Every live surface (a display reset, the end of the game).
void GR_Surface_Free_All();
// Frees every surface and the table itself (the end of the program).
void GR_Surface_Shutdown();
// Releases every surface (draw_texture_flush): their textures go with them.
void GR_Texture_Flush();

// The textured drawers over a surface; nothing for an invalid id.
void GR_Surface_Draw(int id, float x, float y);
void GR_Surface_Draw_Ext(int id, float x, float y, float xscale, float yscale, float angle, int colour, float alpha);
void GR_Surface_Draw_Stretched(int id, float x, float y, float width, float height, int colour, float alpha);
void GR_Surface_Draw_Part(int id, float left, float top, float width, float height, float x, float y, float xscale,
                          float yscale, int colour, float alpha);
void GR_Surface_Draw_General(int id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, int colour1, int colour2, int colour3,
                             int colour4, float alpha);
void GR_Surface_Draw_Tiled(int id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                           float regionLeft, float regionTop, float regionWidth, float regionHeight, int colour,
                           float alpha);

// Read-back: w x h 0xAARRGGBB pixels (rows from the top) of the rectangle at
// (x, y) in a new memory-manager block the caller frees; null for an invalid
// surface or a failed read.
uint32_t* GR_Surface_Read_Pixels(int id, int x, int y, int width, int height);
// The same rectangle as a new 32-bit platform bitmap, or null.
IBitmap* GR_Surface_To_Bitmap(int id, int x, int y, int width, int height);
// Copies the source rectangle into the destination at (x, y).
void GR_Surface_Copy(int destination, int x, int y, int source, int xs, int ys, int width, int height);
