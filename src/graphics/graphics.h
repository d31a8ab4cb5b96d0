#pragma once
// The services of graphics that start-up, the main loop, the frame, room
// drawing, resources and the window code call.  Everything the rest of the
// runtime needs of graphics is declared here (or in the headers this one
// includes); nothing outside src/graphics/ talks to the device layer.
//
// Colours given by callers are script colours (red in the low byte, blue in
// bits 16-23); alphas are reals 0..1 turned into a byte by truncating
// alpha * 255 and limiting it to 0..255.
#include <cstdint>

#include "graphics/bitmap32.h"
#include "graphics/device_texture.h"
#include "graphics/graphics_device.h"
#include "graphics/surface.h"
#include "graphics/transition.h"

struct SDL_Window;
struct IBitmap;

// ---------------------------------------------------------------------------
// Shared records

// Places one image on a texture page; eleven signed 16-bit fields read in
// place from the game data file (22 bytes, no padding).
struct TexturePageEntry {
    int16_t x, y;                 // source rectangle on the page
    int16_t width, height;
    int16_t xOffset, yOffset;     // where the stored image sits in the frame
    int16_t drawnWidth, drawnHeight;
    int16_t fullWidth, fullHeight;
    int16_t texture;              // page index in the file, texture id once loaded
};
static_assert(sizeof(TexturePageEntry) == 22, "TexturePageEntry is read in place from the game file");

// One slot of the texture table; a texture id is an index into the table.
struct TEXTURE_RECORD {
    DeviceTexture* texture;   // null when released
    uint16_t width;
    uint16_t height;
    float texelWidth;         // 1 / width used for u coordinates
    float texelHeight;
    uint8_t used;
};

// The texture table: an id is valid when 0 <= id < count and the slot is used.
int GR_Texture_Count();
TEXTURE_RECORD* GR_Texture_Record(int id);
bool GR_Texture_Exists(int id);

// ---------------------------------------------------------------------------
// Drawing state read by other parts of the runtime

float GR_Get_Depth();
bool GR_Get_3D_Mode();
bool GR_Get_Projection_Set();
void GR_Set_Projection_Set(bool set);
struct GR_Rect { float left, top, right, bottom; };
void GR_Set_View_Cull_Rect(float left, float top, float right, float bottom);
GR_Rect GR_Get_View_Cull_Rect();
// Anti-aliasing levels found at device creation: bit 1 two samples, bit 2
// four, bit 3 eight.
int GR_Get_AA_Levels();
// Values other parts hand to graphics for the debug overlay.
void GR_Overlay_Set_Game_Name(const char* name, int majorVersion, int minorVersion);
void GR_Overlay_Set_Marker_Sprite(int sprite);

// ---------------------------------------------------------------------------
// Device, frames and display (Graphics::Reset, ResetIfPending,
// GetLetterboxOffsets, FreeScreen and Shutdown are in graphics_device.h)

bool GR_D3D_Init(SDL_Window* window, int width, int height, int flags);
bool GR_D3D_Start_Frame();
// With `mayWait` the frame's copy into the window may wait for the next
// drawing (or GR_D3D_Show_Pending_Frame), so that work which does not draw
// overlaps the frame's rasterization.  Only the main loop asks for it.
bool GR_D3D_Finish_Frame(bool present, bool mayWait = false);
// Shows a frame whose copy into the window waits; false when none does.
bool GR_D3D_Show_Pending_Frame();
void GR_D3D_Resize(int width, int height);
void GR_Get_Window_Size(int* width, int* height);


int Display_GetWidth();
int Display_GetHeight();
int Display_GetColourDepth();
int Display_GetFrequency();
bool Display_SetAll(int width, int height, int frequency, int colourDepth);
bool Display_TestAll(int width, int height, int frequency, int colourDepth);
bool Display_SetSize(int width, int height);
bool Display_SetFrequency(int frequency);
bool Display_SetColourDepth(int colourDepth);
int Display_GetMouseX();
int Display_GetMouseY();
// Moves the cursor only while the game window has the input focus.
void Display_SetMouse(int x, int y);

// ---------------------------------------------------------------------------
// Drawing state and 2-D primitives

bool D3D_SetMode(bool on);
void D3D_SetDepth(float depth);
void D3D_ClearDepth();
void GR_SetViewport(int x, int y, int width, int height);
void GR_SetViewProjection(float x, float y, float width, float height, float angle);
void GR_Draw_Clear(uint32_t colour);
int GR_Color_RGB(int r, int g, int b);
void GR_SetColor(int colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_Ellipse_Plain(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_Rectangle_Color(float x1, float y1, float x2, float y2, int colour1, int colour2, int colour3,
                             int colour4, bool outline);
void GR_Init_Circle_Precision();
void GR_Primitive_Begin(int kind, int texture);
void GR_Primitive_Vertex(float x, float y);
void GR_Primitive_End();
// The batch (Graphics::AllocVerts, ReturnVerts, Flush), device textures
// (Graphics::CreateTextureFromFileInMemory, FreeTexture, ReadScreenPixels) and
// render targets (Graphics::PushRenderTarget, SetRenderTargetTexture,
// PopRenderTarget) are declared in graphics_device.h.


void Overlay_BeginDraw();
void Overlay_EndDraw();

// ---------------------------------------------------------------------------
// Textures

int GR_Texture_Alloc_Slot();
// A blank texture (one level, 32-bit); a render target when asked.
int GR_Texture_Create(int width, int height, bool renderTarget);
int GR_Texture_Load(const void* data, int length, int unused, int flags);
int GR_Texture_Create_From_Pixels(const uint32_t* pixels, int bytes, int width, int height);
// The u and v extent of the image on its texture (0..1); 1.0 for an invalid id.
float GR_Texture_Get_Width(int id);
float GR_Texture_Get_Height(int id);
void GR_Texture_Set_Priority(int id, int priority);
int GR_Texture_Create_From_Bitmap(CBitmap32* bitmap);
struct GR_ByteBlock { int size; const uint8_t* bytes; };
int GR_Texture_Create_Font(int width, int height, GR_ByteBlock glyphs);
int GR_Texture_Wrap(DeviceTexture* texture, int width, int height);
void GR_Texture_Free(int id);
void GR_Texture_Preload(int id);
DeviceTexture* GR_Texture_Get_Device(int id);
void GR_Texture_Free_All();


// ---------------------------------------------------------------------------
// Drawing images: the texture-id form, then the texture-page-entry form.

void GR_Texture_Draw(int id, float x, float y);
void GR_TPE_Draw(TexturePageEntry* entry, float x, float y);
void GR_Texture_Draw_Ext(int id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                         float angle, int colour, float alpha);
void GR_TPE_Draw_Ext(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                     float yscale, float angle, int colour, float alpha);
void GR_Texture_Draw_Part(int id, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, int colour, float alpha);
void GR_TPE_Draw_Part(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                      float y, float xscale, float yscale, float angle, int colour, float alpha);
void GR_Texture_Draw_General(int id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, int colour1, int colour2, int colour3,
                             int colour4, float alpha);
void GR_TPE_Draw_General(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, float angle, int colour1, int colour2,
                         int colour3, int colour4, float alpha);
void GR_Texture_Draw_Tiled(int id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                           bool htiled, bool vtiled, float regionLeft, float regionTop, float regionWidth,
                           float regionHeight, int colour, float alpha);
void GR_TPE_Draw_Tiled(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                       float yscale, bool htiled, bool vtiled, float regionLeft, float regionTop,
                       float regionWidth, float regionHeight, int colour, float alpha);
void GR_TPE_Draw_Pos(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                     float x4, float y4, int colour, float alpha);

// ---------------------------------------------------------------------------
// Images and read-back

// Decoded 32-bit pixels, kept (one image at a time) until PNG_Free.
uint32_t* PNG_LoadToBitmap(const void* data, int length, int* width, int* height, int flags);
void PNG_Free();
IBitmap* GR_Screen_ToBitmap(int x, int y, int width, int height);
uint8_t* GR_Make_BMP(const uint32_t* pixels, int width, int height, int* fileSize, int bytesPerPixel);

// ---------------------------------------------------------------------------
// Particles, profiler, text, GUI (surfaces and transitions: surface.h, transition.h)

double ParticleSystem_MaxDepth();
double ParticleSystem_NextDepthBelow(double depth);
void ParticleSystem_DrawAtDepth(double depth);
void ParticleSystem_UpdateAll();
void Effect_Clear();
void Particle_ClearAll();
void Particle_InitShapes();
void Particle_Free();

void Profile_Begin(uint32_t colour, const char* name);
void Profile_End();

void GR_Text_Free_Default_Font();

// The GUI area's size; while none is set the window's size is used.
void GR_Set_GUI_Size(int width, int height);
void GR_Get_GUI_Size(int* width, int* height);
