// Stand-ins for operations of graphics whose real bodies are not built yet.
// Each does nothing (or answers "none") in a way callers can rely on.
#include "graphics/graphics.h"

// Drawing state
static float s_depth = 0.0f;
static bool s_3dMode = false;
static bool s_projectionSet = false;
static GR_Rect s_cullRect = {0, 0, 0, 0};
float GR_Get_Depth() { return s_depth; }
bool GR_Get_3D_Mode() { return s_3dMode; }
bool GR_Get_Projection_Set() { return s_projectionSet; }
void GR_Set_Projection_Set(bool set) { s_projectionSet = set; }
int GR_Surface_Get_Target() { return -1; }
void GR_Set_View_Cull_Rect(float left, float top, float right, float bottom) { s_cullRect = {left, top, right, bottom}; }
GR_Rect GR_Get_View_Cull_Rect() { return s_cullRect; }
int GR_Get_AA_Levels() { return 0; }
void GR_Overlay_Set_Game_Name(const char*, int, int) {}
void GR_Overlay_Set_Marker_Sprite(int) {}
void GR_Set_Game_File_Length(int64_t) {}

// Device, frames and display
static int s_windowWidth = 640, s_windowHeight = 480;
bool GR_D3D_Init(SDL_Window*, int width, int height, int)
{
    s_windowWidth = width;
    s_windowHeight = height;
    return false;
}
bool GR_D3D_Start_Frame() { return false; }
bool GR_D3D_Finish_Frame(bool) { return false; }
void GR_D3D_Resize(int width, int height)
{
    s_windowWidth = width;
    s_windowHeight = height;
}
void GR_Get_Window_Size(int* width, int* height)
{
    *width = s_windowWidth;
    *height = s_windowHeight;
}
namespace Graphics {
bool Reset() { return false; }
void ResetIfPending() {}
void GetLetterboxOffsets(int* x, int* y) { *x = *y = 0; }
void FreeScreen() {}
void Shutdown() {}
}  // namespace Graphics
int Display_GetWidth() { return 1920; }
int Display_GetHeight() { return 1080; }
int Display_GetColourDepth() { return 32; }
int Display_GetFrequency() { return 60; }
bool Display_SetAll(int, int, int, int) { return false; }

// Drawing state and primitives
bool D3D_SetMode(bool on)
{
    s_3dMode = on;
    return true;
}
void D3D_SetDepth(float depth) { s_depth = s_3dMode ? (depth < -16000 ? -16000 : depth > 16000 ? 16000 : depth) : 0.0f; }
void D3D_ClearDepth() {}
void GR_SetViewport(int, int, int, int) {}
void GR_SetViewProjection(float, float, float, float, float) {}
void GR_Draw_Clear(uint32_t) {}
int GR_Color_RGB(int r, int g, int b) { return r + g * 256 + b * 65536; }
void GR_SetColor(int) {}
void GR_Draw_Line(float, float, float, float) {}
void GR_Draw_Triangle(float, float, float, float, float, float, bool) {}
void GR_Draw_Ellipse_Plain(float, float, float, float, bool) {}
void GR_Draw_Rectangle_Color(float, float, float, float, int, int, int, int, bool) {}
void GR_Init_Circle_Precision() {}
void GR_Primitive_Begin(int, int) {}
void GR_Primitive_Vertex(float, float) {}
void GR_Primitive_End() {}
namespace Graphics {
static unsigned char s_scratch[32768 * 36];
void* AllocVerts(int, DeviceTexture*, int, int) { return s_scratch; }
void ReturnVerts(int) {}
void Flush() {}
}  // namespace Graphics
void Overlay_BeginDraw() {}
void Overlay_EndDraw() {}

// Textures
int GR_Texture_Count() { return 0; }
TEXTURE_RECORD* GR_Texture_Record(int) { return nullptr; }
bool GR_Texture_Exists(int) { return false; }
int GR_Texture_Load(const void*, int, int, int) { return -1; }
int GR_Texture_Create_From_Bitmap(CBitmap32*) { return -1; }
int GR_Texture_Create_Font(int, int, GR_ByteBlock) { return -1; }
int GR_Texture_Wrap(DeviceTexture*, int, int) { return -1; }
void GR_Texture_Free(int) {}
void GR_Texture_Preload(int) {}
DeviceTexture* GR_Texture_Get_Device(int) { return nullptr; }
void GR_Texture_Free_All() {}
namespace Graphics {
DeviceTexture* CreateTextureFromFileInMemory(const void*, int, TextureImageInfo*, int) { return nullptr; }
void FreeTexture(DeviceTexture*) {}
}  // namespace Graphics

// Drawing images
void GR_Texture_Draw(int, float, float) {}
void GR_TPE_Draw(TexturePageEntry*, float, float) {}
void GR_Texture_Draw_Ext(int, float, float, float, float, float, float, float, int, float) {}
void GR_TPE_Draw_Ext(TexturePageEntry*, float, float, float, float, float, float, float, int, float) {}
void GR_Texture_Draw_Part(int, float, float, float, float, float, float, float, float, float, int, float) {}
void GR_TPE_Draw_Part(TexturePageEntry*, float, float, float, float, float, float, float, float, float, int, float) {}
void GR_Texture_Draw_General(int, float, float, float, float, float, float, float, float, float, int, int, int, int,
                             float) {}
void GR_TPE_Draw_General(TexturePageEntry*, float, float, float, float, float, float, float, float, float, int, int,
                         int, int, float) {}
void GR_Texture_Draw_Tiled(int, float, float, float, float, float, float, bool, bool, float, float, float, float, int,
                           float) {}
void GR_TPE_Draw_Tiled(TexturePageEntry*, float, float, float, float, float, float, bool, bool, float, float, float,
                       float, int, float) {}
void GR_TPE_Draw_Pos(TexturePageEntry*, float, float, float, float, float, float, float, float, int, float) {}

// Images and read-back
uint32_t* PNG_LoadToBitmap(const void*, int, int* width, int* height, int)
{
    *width = *height = -1;
    return nullptr;
}
void PNG_Free() {}
IBitmap* GR_Screen_ToBitmap(int, int, int, int) { return nullptr; }
namespace Graphics {
uint32_t* ReadScreenPixels(int, int, int, int, int, int) { return nullptr; }
}  // namespace Graphics
uint8_t* GR_Make_BMP(const uint32_t*, int, int, int* fileSize, int)
{
    *fileSize = 0;
    return nullptr;
}

// Surfaces and render targets
bool GR_Surface_Exists(int) { return false; }
int GR_Surface_Get_Texture(int) { return -1; }
namespace Graphics {
bool PushRenderTarget() { return false; }
bool SetRenderTargetTexture(int, DeviceTexture*) { return false; }
bool PopRenderTarget() { return false; }
}  // namespace Graphics

// Particles
double ParticleSystem_MaxDepth() { return -1e9; }
double ParticleSystem_NextDepthBelow(double) { return -1e9; }
void ParticleSystem_DrawAtDepth(double) {}
void ParticleSystem_UpdateAll() {}
void Effect_Clear() {}
void Particle_ClearAll() {}
void Particle_InitShapes() {}
void Particle_Free() {}

// Transitions
static int s_transitionSteps = 80;
void GR_Transition_Steps(int steps) { s_transitionSteps = steps < 1 ? 1 : steps; }
int GR_Transition_Get_Steps() { return s_transitionSteps; }

// Profiler
void Profile_Begin(uint32_t, const char*) {}
void Profile_End() {}

void GR_Text_Free_Default_Font() {}

static int s_guiWidth = -1, s_guiHeight = -1;
void GR_Set_GUI_Size(int width, int height)
{
    s_guiWidth = width;
    s_guiHeight = height;
}
void GR_Get_GUI_Size(int* width, int* height)
{
    if (s_guiWidth > 0 && s_guiHeight > 0) {
        *width = s_guiWidth;
        *height = s_guiHeight;
        return;
    }
    GR_Get_Window_Size(width, height);
}
