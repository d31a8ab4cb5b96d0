// Stand-ins for operations of graphics whose real bodies are not built yet
// (primitives, textured drawers, image files, surfaces,
// transitions, the profiler, text).  Each does nothing, or answers "none",
// in a way callers can rely on.
#include "graphics/gr_core.h"

// Drawing state kept for other parts
static bool s_projectionSet = false;
static GR_Rect s_cullRect = {0, 0, 0, 0};
bool GR_Get_Projection_Set() { return s_projectionSet; }
void GR_Set_Projection_Set(bool set) { s_projectionSet = set; }
int GR_Surface_Get_Target() { return -1; }
void GR_Set_View_Cull_Rect(float left, float top, float right, float bottom) { s_cullRect = {left, top, right, bottom}; }
GR_Rect GR_Get_View_Cull_Rect() { return s_cullRect; }
void GR_Overlay_Set_Game_Name(const char*, int, int) {}
void GR_Overlay_Set_Marker_Sprite(int) {}
void GR_Set_Game_File_Length(int64_t) {}

// Images and read-back
uint8_t* GR_Make_BMP(const uint32_t*, int, int, int* fileSize, int)
{
    *fileSize = 0;
    return nullptr;
}

// Surfaces and render targets
bool GR_Surface_Exists(int) { return false; }
int GR_Surface_Get_Texture(int) { return -1; }
void GR_Surface_Free_All() {}

// Transitions
static int s_transitionSteps = 80;
void GR_Transition_Steps(int steps) { s_transitionSteps = steps < 1 ? 1 : steps; }
int GR_Transition_Get_Steps() { return s_transitionSteps; }

// Profiler
void Profile_Begin(uint32_t, const char*) {}
void Profile_End() {}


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
