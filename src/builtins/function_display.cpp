// Display, window, pixel, colour and blending built-ins of the "Graphic.."
// family.
#include <cmath>

#include "builtins/function_draw.h"
#include "foundation/colour.h"
#include "foundation/int_math.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"
#include "world/main_loop.h"
#include "world/main_window.h"
#include "world/viewports.h"

// Every handler here has this signature. The two instance parameters are unnamed because no
// display handler reads them, and result, argc and args are marked maybe_unused because some
// handlers ignore each of them.
#define DISPLAY_HANDLER(name)                                                                                 \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/,                 \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

namespace {

// Keeps the low 24 bits, the three 8-bit channels that make_color packs. For example, 0x12345678
// reads back as 0x345678, so any top byte that GR_GetColor holds never reaches the script.
constexpr uint32_t kColourMask = 0xFFFFFF;
// Mouse views are 0..31.
constexpr int kViewCount = 32;

// Round, Trunc and F differ in how an argument becomes a number. Round goes through
// MathArg_Nearest, Trunc through MathArg_Trunc32, and F through DrawArg_Float as a float. Which
// one a handler uses decides how a fractional argument is turned into an int.
int32_t Round(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
int32_t Trunc(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Trunc32(argc, args, i); }
float F(int32_t argc, const ScriptValue* args, int32_t i) { return DrawArg_Float(argc, args, i); }
void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }
// Colour results with the top bit set are positive reals of that size.
void SetColour(ScriptValue* result, int32_t colour) { ScriptValue_SetReal(result, double(uint32_t(colour))); }

// Every screen-mode setter resets the device at once, whatever the outcome:
// surfaces go, the device is reset and cleared, and drawing state is set up again.
void ModeChanged(ScriptValue* result, bool changed)
{
    // The result is written before the reset, so it reports the setter's own outcome (1 or 0), not
    // the reset's.
    SetReal(result, changed ? 1.0 : 0.0);
    GR_D3D_Reset();
}

// ---- Screen mode --------------------------------------------------------------------

DISPLAY_HANDLER(F_DisplayGetWidth) { SetReal(result, Display_GetWidth()); }
DISPLAY_HANDLER(F_DisplayGetHeight) { SetReal(result, Display_GetHeight()); }
DISPLAY_HANDLER(F_DisplayGetColorDepth) { SetReal(result, Display_GetColourDepth()); }
DISPLAY_HANDLER(F_DisplayGetFrequency) { SetReal(result, Display_GetFrequency()); }
// Always answers 0; there is no orientation query behind it.
DISPLAY_HANDLER(F_DisplayGetOrientation) { SetReal(result, 0); }
// Both sizes are read with Round, and ModeChanged resets the device even if Display_SetSize fails.
DISPLAY_HANDLER(F_DisplaySetSize) { ModeChanged(result, Display_SetSize(Round(argc, args, 0), Round(argc, args, 1))); }
DISPLAY_HANDLER(F_DisplaySetColorDepth) { ModeChanged(result, Display_SetColourDepth(Round(argc, args, 0))); }
DISPLAY_HANDLER(F_DisplaySetFrequency) { ModeChanged(result, Display_SetFrequency(Round(argc, args, 0))); }
DISPLAY_HANDLER(F_DisplaySetAll)
{
    // Width, height, colour depth and frequency are read with Round in that argument order,
    // followed by one reset for all four changes.
    ModeChanged(result, Display_SetAll(Round(argc, args, 0), Round(argc, args, 1), Round(argc, args, 2),
                                       Round(argc, args, 3)));
}
DISPLAY_HANDLER(F_DisplayTestAll)
{
    // Only asks whether the mode would work. It goes through SetReal, not ModeChanged, so nothing
    // is reset.
    SetReal(result, Display_TestAll(Round(argc, args, 0), Round(argc, args, 1), Round(argc, args, 2),
                                    Round(argc, args, 3))
                        ? 1.0
                        : 0.0);
}
DISPLAY_HANDLER(F_DisplayReset)
{
    // Only the low 8 bits of the truncated argument reach SetAntiAlias: 258 gives 2, and -1 gives
    // 255.
    Graphics::SetAntiAlias(Trunc(argc, args, 0) & 0xFF);
    // VSync is on only for a truncated value above 0, so an argument between 0 and 1 turns it off.
    Graphics::SetVSync(Trunc(argc, args, 1) > 0);
    // The reset is only requested here. The flag is left for whoever reads g_DisplayResetRequest,
    // and result is not written.
    g_DisplayResetRequest = true;
}
DISPLAY_HANDLER(F_DisplayMouseGetX) { SetReal(result, Display_GetMouseX()); }
DISPLAY_HANDLER(F_DisplayMouseGetY) { SetReal(result, Display_GetMouseY()); }
DISPLAY_HANDLER(F_DisplayMouseSet) { Display_SetMouse(Round(argc, args, 0), Round(argc, args, 1)); }

// ---- Window -------------------------------------------------------------------------

// The setters of what this window never changes, and their fixed getters.
DISPLAY_HANDLER(F_Nothing) {}
// The fixed getter paired with the F_Nothing setters in the table: it always answers 0.
DISPLAY_HANDLER(F_AnswerZero) { SetReal(result, 0); }
DISPLAY_HANDLER(F_WindowGetVisible) { SetReal(result, Window_IsVisible() ? 1.0 : 0.0); }
// DrawArg_Flag makes any argument of 0.5 or more turn fullscreen on.
DISPLAY_HANDLER(F_WindowSetFullscreen) { GR_Window_Set_Fullscreen(DrawArg_Flag(argc, args, 0)); }
DISPLAY_HANDLER(F_WindowGetFullscreen) { SetReal(result, GR_Window_Get_Fullscreen() ? 1.0 : 0.0); }
DISPLAY_HANDLER(F_WindowSetCaption)
{
    // A real argument is ignored and leaves the caption as it was; only a string is passed on.
    if (MathArg_IsString(argc, args, 0)) GR_Window_Set_Caption(MathArg_Text(argc, args, 0));
}
DISPLAY_HANDLER(F_WindowGetCaption) { ScriptValue_SetString(result, GR_Window_Get_Caption()); }
DISPLAY_HANDLER(F_WindowSetCursor) { GR_Window_Set_Cursor(Round(argc, args, 0)); }
DISPLAY_HANDLER(F_WindowGetCursor) { SetReal(result, GR_Window_Get_Cursor()); }
// The rounded colour is reinterpreted as unsigned, so -1 arrives as 0xFFFFFFFF rather than being
// refused.
DISPLAY_HANDLER(F_WindowSetColor) { GR_Window_Set_Color(uint32_t(Round(argc, args, 0))); }
DISPLAY_HANDLER(F_WindowGetColor) { SetReal(result, GR_Window_Get_Color()); }
DISPLAY_HANDLER(F_WindowSetPosition) { GR_Window_Set_Position(Round(argc, args, 0), Round(argc, args, 1)); }
DISPLAY_HANDLER(F_WindowSetSize) { GR_Window_Set_Size(Round(argc, args, 0), Round(argc, args, 1)); }
DISPLAY_HANDLER(F_WindowSetRectangle)
{
    GR_Window_Set_Rectangle(Round(argc, args, 0), Round(argc, args, 1), Round(argc, args, 2), Round(argc, args, 3));
}
DISPLAY_HANDLER(F_WindowCenter) { GR_Window_Center(); }
DISPLAY_HANDLER(F_WindowGetX) { SetReal(result, GR_Window_Get_X()); }
DISPLAY_HANDLER(F_WindowGetY) { SetReal(result, GR_Window_Get_Y()); }
DISPLAY_HANDLER(F_WindowGetWidth) { SetReal(result, GR_Window_Get_Width()); }
DISPLAY_HANDLER(F_WindowGetHeight) { SetReal(result, GR_Window_Get_Height()); }
DISPLAY_HANDLER(F_WindowMouseGetX) { SetReal(result, GR_Window_Mouse_Get_X()); }
DISPLAY_HANDLER(F_WindowMouseGetY) { SetReal(result, GR_Window_Mouse_Get_Y()); }
DISPLAY_HANDLER(F_WindowMouseSet) { GR_Window_Mouse_Set(Round(argc, args, 0), Round(argc, args, 1)); }
DISPLAY_HANDLER(F_WindowViewMouseGetX)
{
    // Views are checked against 0..kViewCount-1 before GR_View_Mouse_Get_X is called. Any other
    // view number, such as 32 or -1, answers 0 without a call.
    const int view = Round(argc, args, 0);
    SetReal(result, view >= 0 && view < kViewCount ? GR_View_Mouse_Get_X(view) : 0);
}
DISPLAY_HANDLER(F_WindowViewMouseGetY)
{
    const int view = Round(argc, args, 0);
    SetReal(result, view >= 0 && view < kViewCount ? GR_View_Mouse_Get_Y(view) : 0);
}
// Always asks GR_Views_Mouse_Get_X for 0, whatever the script passes (the table gives this
// built-in no arguments).
DISPLAY_HANDLER(F_WindowViewsMouseGetX) { SetReal(result, GR_Views_Mouse_Get_X(0)); }
DISPLAY_HANDLER(F_WindowViewsMouseGetY) { SetReal(result, GR_Views_Mouse_Get_Y(0)); }

// ---- Pixels ------------------------------------------------------------------------

DISPLAY_HANDLER(F_DrawGetPixel)
{
    int x = 0, y = 0;
    // The room position is mapped to window pixels through the current view. x and y start at 0 so
    // they hold a value before the conversion fills them.
    GR_Views_Room_To_Window(g_RunValues.viewCurrent, F(argc, args, 0), F(argc, args, 1), &x, &y);
    // SetColour keeps a pixel whose top bit is set as a positive real, rather than a negative one.
    SetColour(result, GR_Screen_GetPixel(x, y));
}

// ---- Colour, alpha and blending -------------------------------------------------------

DISPLAY_HANDLER(F_DrawSetColor) { GR_SetColor(Round(argc, args, 0)); }
DISPLAY_HANDLER(F_DrawSetAlpha) { GR_SetAlpha(F(argc, args, 0)); }
// The mask drops everything above the three channels, so the answer is always 0..16777215.
DISPLAY_HANDLER(F_DrawGetColor) { SetReal(result, uint32_t(GR_GetColor()) & kColourMask); }
// The alpha goes through a byte first, so it reads back in 256 steps. A stored byte of 128 answers
// 128/255, about 0.502, not necessarily the value that was set.
DISPLAY_HANDLER(F_DrawGetAlpha) { SetReal(result, double(GR_Alpha_To_Byte(GR_GetAlpha())) / 255.0); }
DISPLAY_HANDLER(F_MakeColor)
{
    // Computed in double with no clamping, so the channels can overlap. make_color(255,255,255) is
    // 16777215, while make_color(256,0,0) is 256, the same value as make_color(0,1,0).
    SetReal(result, double(Trunc(argc, args, 0)) + double(Trunc(argc, args, 1)) * 256.0 +
                        double(Trunc(argc, args, 2)) * 65536.0);
}
DISPLAY_HANDLER(F_MakeColorHsv)
{
    // Each rounded argument is narrowed to uint8_t, which wraps modulo 256: 256 becomes 0 and -1
    // becomes 255.
    const ColorRecord hsv = Color_MakeRGB(uint8_t(Round(argc, args, 0)), uint8_t(Round(argc, args, 1)),
                                          uint8_t(Round(argc, args, 2)));
    SetColour(result, Color_FromHSV(hsv));
}
// Signed 32-bit division and remainder: a negative colour gives negative
// channels.
DISPLAY_HANDLER(F_ColorGetRed) { SetReal(result, Round(argc, args, 0) % 256); }
DISPLAY_HANDLER(F_ColorGetGreen) { SetReal(result, (Round(argc, args, 0) / 256) % 256); }
DISPLAY_HANDLER(F_ColorGetBlue) { SetReal(result, (Round(argc, args, 0) / 65536) % 256); }
// Color_GetHSV's c[0], c[1] and c[2] are answered as hue, saturation and value respectively.
DISPLAY_HANDLER(F_ColorGetHue) { SetReal(result, Color_GetHSV(Round(argc, args, 0)).c[0]); }
DISPLAY_HANDLER(F_ColorGetSaturation) { SetReal(result, Color_GetHSV(Round(argc, args, 0)).c[1]); }
DISPLAY_HANDLER(F_ColorGetValue) { SetReal(result, Color_GetHSV(Round(argc, args, 0)).c[2]); }
DISPLAY_HANDLER(F_MergeColor)
{
    // The two colours are rounded and the mix amount is read as a float; Color_Merge does the
    // blending.
    SetColour(result, Color_Merge(Round(argc, args, 0), Round(argc, args, 1), F(argc, args, 2)));
}
// The blend mode number is rounded and passed on as is; GR_SetBlendMode interprets it.
DISPLAY_HANDLER(F_DrawSetBlendMode) { GR_SetBlendMode(Round(argc, args, 0)); }
DISPLAY_HANDLER(F_DrawSetBlendModeExt) { GR_SetBlendModeExt(Round(argc, args, 0), Round(argc, args, 1)); }
DISPLAY_HANDLER(F_DrawSetColorWriteEnable)
{
    // Each channel is enabled only above 0.5, strictly. An argument of exactly 0.5 disables a
    // channel here, although DrawArg_Flag would count it as true.
    GR_SetColourWriteEnable(F(argc, args, 0) > 0.5f, F(argc, args, 1) > 0.5f, F(argc, args, 2) > 0.5f,
                            F(argc, args, 3) > 0.5f);
}
// draw_clear is draw_clear_alpha with the alpha fixed at 1.0.
DISPLAY_HANDLER(F_DrawClear) { GR_Draw_Clear_Alpha(Round(argc, args, 0), 1.0f); }
DISPLAY_HANDLER(F_DrawClearAlpha) { GR_Draw_Clear_Alpha(Round(argc, args, 0), F(argc, args, 1)); }

// Each entry pairs a script name with its handler and argument count. make_color and
// make_color_rgb share one handler, and the window setters that never act share F_Nothing.
const MathFamilyEntry kDisplayFunctions[] = {
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_colordepth", F_DisplayGetColorDepth, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_DisplayGetOrientation, 0},
    {"display_set_size", F_DisplaySetSize, 2},
    {"display_set_colordepth", F_DisplaySetColorDepth, 1},
    {"display_set_frequency", F_DisplaySetFrequency, 1},
    {"display_set_all", F_DisplaySetAll, 4},
    {"display_test_all", F_DisplayTestAll, 4},
    {"display_reset", F_DisplayReset, 2},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
    {"window_set_visible", F_Nothing, 1},
    {"window_get_visible", F_WindowGetVisible, 0},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_showborder", F_Nothing, 1},
    {"window_get_showborder", F_AnswerZero, 0},
    {"window_set_showicons", F_Nothing, 1},
    {"window_get_showicons", F_AnswerZero, 0},
    {"window_set_stayontop", F_Nothing, 1},
    {"window_get_stayontop", F_AnswerZero, 0},
    {"window_set_sizeable", F_Nothing, 1},
    {"window_get_sizeable", F_AnswerZero, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColor, 1},
    {"window_get_color", F_WindowGetColor, 0},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCenter, 0},
    {"window_default", F_Nothing, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_view_mouse_set", F_Nothing, 3},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_views_mouse_set", F_Nothing, 2},
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_set_color", F_DrawSetColor, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_color", F_DrawGetColor, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color", F_MakeColor, 3},
    {"make_color_rgb", F_MakeColor, 3},
    {"make_color_hsv", F_MakeColorHsv, 3},
    {"color_get_red", F_ColorGetRed, 1},
    {"color_get_green", F_ColorGetGreen, 1},
    {"color_get_blue", F_ColorGetBlue, 1},
    {"color_get_hue", F_ColorGetHue, 1},
    {"color_get_saturation", F_ColorGetSaturation, 1},
    {"color_get_value", F_ColorGetValue, 1},
    {"merge_color", F_MergeColor, 3},
    {"draw_set_blend_mode", F_DrawSetBlendMode, 1},
    {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2},
    {"draw_set_color_write_enable", F_DrawSetColorWriteEnable, 4},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
};

}  // namespace

// Exposes the table as a span; InitGraphicFunctions passes it to MathFamily_Add.
std::span<const MathFamilyEntry> DisplayFunctions() { return kDisplayFunctions; }
