// Drawing state that other parts set and read: whether a projection was set
// this frame, the view's culling rectangle, and the GUI layer's size (the
// window's size until display_set_gui_size names one).
#include "graphics/gr_core.h"

static bool s_projectionSet = false;
static GR_Rect s_cullRect = {0, 0, 0, 0};
bool GR_Get_Projection_Set() { return s_projectionSet; }
void GR_Set_Projection_Set(bool set) { s_projectionSet = set; }
void GR_Set_View_Cull_Rect(float left, float top, float right, float bottom) { s_cullRect = {left, top, right, bottom}; }
GR_Rect GR_Get_View_Cull_Rect() { return s_cullRect; }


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
