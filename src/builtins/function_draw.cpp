// Drawing built-ins: primitives, textures, text and screenshots, and the
// family's registration.
#include "builtins/function_draw.h"

#include <cstdio>

#include "builtins/media_families.h"
#include "foundation/int_math.h"
#include "graphics/gr_core.h"
#include "graphics/primitives.h"
#include "graphics/screen_save.h"
#include "graphics/text.h"
#include "script/error_report.h"

// Shorthand for the handler signature.
#define DRAW_HANDLER(name)                                                                                    \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/,                 \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

namespace {

// draw_roundrect and draw_roundrect_color always use these corner radii.
constexpr float kRoundRectRadius = 10.0f;
// The healthbar's middle colour is the merge of its min and max colours at this amount.
constexpr float kHalfWay = 0.5f;

// F narrows to float. RoundF rounds that float, while Round works on the real directly. They can
// disagree for large values: 16777217 becomes 16777216 through RoundF, because a float cannot hold
// it, but stays 16777217 through Round.
float F(int32_t argc, const ScriptValue* args, int32_t i) { return DrawArg_Float(argc, args, i); }
int32_t RoundF(int32_t argc, const ScriptValue* args, int32_t i) { return DrawArg_RoundFloat(argc, args, i); }
int32_t Round(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
// True for 0.5 or more after narrowing to float, so 0.49 is false and 0.5 is true.
bool Flag(int32_t argc, const ScriptValue* args, int32_t i) { return DrawArg_Flag(argc, args, i); }
void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }

// The text of argument i for the draw_text* built-ins.
struct DrawText {
    // Value_ToDrawText writes at most this many bytes including the terminator, and longer text is
    // cut short.
    char buffer[kDrawTextBufferSize];
    // An index at or past argc is formatted from ScriptValue_Zero() instead of reading beyond
    // args, so draw_text called with too few arguments still gets a buffer.
    DrawText(int32_t argc, const ScriptValue* args, int32_t i)
    {
        // zero lives until the constructor ends, outliving the call that takes its address.
        const ScriptValue zero = ScriptValue_Zero();
        Value_ToDrawText(i < argc ? &args[i] : &zero, buffer, sizeof buffer);
    }
};

// ---- 2-D primitives ---------------------------------------------------------

DRAW_HANDLER(F_DrawPoint) { GR_Draw_Point(F(argc, args, 0), F(argc, args, 1)); }
// Coordinates pass through F as floats, so fractional positions reach the renderer unrounded.
DRAW_HANDLER(F_DrawLine) { GR_Draw_Line(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3)); }
DRAW_HANDLER(F_DrawLineWidth)
{
    GR_Draw_Line_Width(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4));
}
DRAW_HANDLER(F_DrawRectangle)
{
    // The fifth argument goes through Flag and is passed to the renderer as a boolean.
    GR_Draw_Rectangle(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), Flag(argc, args, 4));
}
DRAW_HANDLER(F_DrawRoundRect)
{
    // Both corner radii are kRoundRectRadius, whatever the rectangle's size.
    GR_Draw_RoundRect_Plain(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), kRoundRectRadius,
                            kRoundRectRadius, Flag(argc, args, 4));
}
DRAW_HANDLER(F_DrawTriangle)
{
    GR_Draw_Triangle(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                     F(argc, args, 5), Flag(argc, args, 6));
}
DRAW_HANDLER(F_DrawCircle) { GR_Draw_Circle(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), Flag(argc, args, 3)); }
DRAW_HANDLER(F_DrawEllipse)
{
    GR_Draw_Ellipse_Plain(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), Flag(argc, args, 4));
}
DRAW_HANDLER(F_DrawArrow)
{
    GR_Draw_Arrow(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4));
}
DRAW_HANDLER(F_DrawButton)
{
    GR_Draw_Button(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), Flag(argc, args, 4));
}
DRAW_HANDLER(F_DrawHealthbar)
{
    // The two colours are read once into locals because each is used twice: passed directly and
    // merged into the middle colour.
    const int minColour = RoundF(argc, args, 6), maxColour = RoundF(argc, args, 7);
    // Arguments 5 and 8 are rounded; 9 and 10 are flags. The colour order passed is min, the
    // merged middle, then max.
    GR_Draw_Healthbar(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                      RoundF(argc, args, 5), minColour, GR_Merge_Color(minColour, maxColour, kHalfWay), maxColour,
                      RoundF(argc, args, 8), Flag(argc, args, 9), Flag(argc, args, 10));
}
DRAW_HANDLER(F_DrawPointColor) { GR_Draw_Point_Color(F(argc, args, 0), F(argc, args, 1), RoundF(argc, args, 2)); }
DRAW_HANDLER(F_DrawLineColor)
{
    GR_Draw_Line_Color(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), RoundF(argc, args, 4),
                       RoundF(argc, args, 5));
}
DRAW_HANDLER(F_DrawLineWidthColor)
{
    GR_Draw_Line_Width_Color(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                             RoundF(argc, args, 5), RoundF(argc, args, 6));
}
DRAW_HANDLER(F_DrawRectangleColor)
{
    GR_Draw_Rectangle_Color(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3),
                            RoundF(argc, args, 4), RoundF(argc, args, 5), RoundF(argc, args, 6), RoundF(argc, args, 7),
                            Flag(argc, args, 8));
}
DRAW_HANDLER(F_DrawRoundRectColor)
{
    GR_Draw_RoundRect_Color(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), kRoundRectRadius,
                            kRoundRectRadius, RoundF(argc, args, 4), RoundF(argc, args, 5), Flag(argc, args, 6));
}
DRAW_HANDLER(F_DrawTriangleColor)
{
    GR_Draw_Triangle_Color(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                           F(argc, args, 5), RoundF(argc, args, 6), RoundF(argc, args, 7), RoundF(argc, args, 8),
                           Flag(argc, args, 9));
}
DRAW_HANDLER(F_DrawCircleColor)
{
    GR_Draw_Circle_Color(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), RoundF(argc, args, 3),
                         RoundF(argc, args, 4), Flag(argc, args, 5));
}
DRAW_HANDLER(F_DrawEllipseColor)
{
    GR_Draw_Ellipse_Color(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3),
                          RoundF(argc, args, 4), RoundF(argc, args, 5), Flag(argc, args, 6));
}
// The precision is rounded from its float value; GR_Set_Circle_Precision decides what it accepts.
DRAW_HANDLER(F_DrawSetCirclePrecision) { GR_Set_Circle_Precision(RoundF(argc, args, 0)); }

// ---- The primitive buffer ---------------------------------------------------

DRAW_HANDLER(F_DrawPrimitiveBegin) { GR_Primitive_Begin(RoundF(argc, args, 0), -1); }
DRAW_HANDLER(F_DrawPrimitiveBeginTexture) { GR_Primitive_Begin(Round(argc, args, 0), Round(argc, args, 1)); }
// Ends the buffer that a begin call started; the vertex handlers between the two add to it.
DRAW_HANDLER(F_DrawPrimitiveEnd) { GR_Primitive_End(); }
DRAW_HANDLER(F_DrawVertex) { GR_Primitive_Vertex(F(argc, args, 0), F(argc, args, 1)); }
DRAW_HANDLER(F_DrawVertexColor)
{
    // The colour is rounded to an int, and the alpha stays a float.
    GR_Primitive_Vertex_Color(F(argc, args, 0), F(argc, args, 1), RoundF(argc, args, 2), F(argc, args, 3));
}
DRAW_HANDLER(F_DrawVertexTexture)
{
    // The two arguments after the position go to the renderer as floats, unrounded.
    GR_Primitive_Vertex_Texture(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3));
}
DRAW_HANDLER(F_DrawVertexTextureColor)
{
    GR_Primitive_Vertex_Texture_Color(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3),
                                      RoundF(argc, args, 4), F(argc, args, 5));
}

// ---- Textures -----------------------------------------------------------------

DRAW_HANDLER(F_TextureExists) { SetReal(result, GR_Texture_Exists(RoundF(argc, args, 0)) ? 1.0 : 0.0); }
DRAW_HANDLER(F_TextureGetWidth) { SetReal(result, GR_Texture_Get_Width(RoundF(argc, args, 0))); }
DRAW_HANDLER(F_TextureGetHeight) { SetReal(result, GR_Texture_Get_Height(RoundF(argc, args, 0))); }
// Each of these three setters takes one flag, true for 0.5 or more.
DRAW_HANDLER(F_TextureSetInterpolation) { GR_Texture_SetInterpolation(Flag(argc, args, 0)); }
DRAW_HANDLER(F_TextureSetBlending) { GR_Texture_SetBlending(Flag(argc, args, 0)); }
DRAW_HANDLER(F_TextureSetRepeat) { GR_Texture_SetRepeat(Flag(argc, args, 0)); }
DRAW_HANDLER(F_TexturePreload) { GR_Texture_Preload(RoundF(argc, args, 0)); }
// Both the texture id and the priority are rounded through RoundF.
DRAW_HANDLER(F_TextureSetPriority) { GR_Texture_Set_Priority(RoundF(argc, args, 0), RoundF(argc, args, 1)); }

// ---- Text -----------------------------------------------------------------------

DRAW_HANDLER(F_DrawSetFont) { GR_Text_Set_Font(RoundF(argc, args, 0)); }
DRAW_HANDLER(F_DrawSetHalign) { GR_Text_Set_Halign(RoundF(argc, args, 0)); }
DRAW_HANDLER(F_DrawSetValign) { GR_Text_Set_Valign(RoundF(argc, args, 0)); }
// -1 and -1 fill the two extra parameters that string_width_ext and string_height_ext take from
// arguments 1 and 2.
DRAW_HANDLER(F_StringWidth) { SetReal(result, GR_Text_Width(MathArg_Text(argc, args, 0), -1, -1)); }
DRAW_HANDLER(F_StringHeight) { SetReal(result, GR_Text_Height(MathArg_Text(argc, args, 0), -1, -1)); }
DRAW_HANDLER(F_StringWidthExt)
{
    SetReal(result, GR_Text_Width(MathArg_Text(argc, args, 0), RoundF(argc, args, 1), RoundF(argc, args, 2)));
}
DRAW_HANDLER(F_StringHeightExt)
{
    SetReal(result, GR_Text_Height(MathArg_Text(argc, args, 0), RoundF(argc, args, 1), RoundF(argc, args, 2)));
}
DRAW_HANDLER(F_DrawText)
{
    // The text is argument 2, after the x and y positions. Numbers are formatted by
    // Value_ToDrawText rather than read with MathArg_Text.
    const DrawText text(argc, args, 2);
    GR_Text_Draw(F(argc, args, 0), F(argc, args, 1), text.buffer, -1, -1);
}
DRAW_HANDLER(F_DrawTextExt)
{
    const DrawText text(argc, args, 2);
    // Arguments 3 and 4 are rounded and fill the two slots that plain draw_text gives -1.
    GR_Text_Draw(F(argc, args, 0), F(argc, args, 1), text.buffer, RoundF(argc, args, 3), RoundF(argc, args, 4));
}
DRAW_HANDLER(F_DrawTextTransformed)
{
    const DrawText text(argc, args, 2);
    // Arguments 3, 4 and 5 follow the text as floats, with -1 and -1 again in the ext slots.
    GR_Text_Draw_Transformed(F(argc, args, 0), F(argc, args, 1), text.buffer, -1, -1, F(argc, args, 3),
                             F(argc, args, 4), F(argc, args, 5));
}
DRAW_HANDLER(F_DrawTextExtTransformed)
{
    const DrawText text(argc, args, 2);
    GR_Text_Draw_Transformed(F(argc, args, 0), F(argc, args, 1), text.buffer, RoundF(argc, args, 3),
                             RoundF(argc, args, 4), F(argc, args, 5), F(argc, args, 6), F(argc, args, 7));
}
DRAW_HANDLER(F_DrawTextColor)
{
    const DrawText text(argc, args, 2);
    // Here the four colours go through Round on the real rather than RoundF, unlike the ext
    // variants' separation arguments; the alpha in argument 7 stays a float.
    GR_Text_Draw_Color(F(argc, args, 0), F(argc, args, 1), text.buffer, -1, -1, Round(argc, args, 3),
                       Round(argc, args, 4), Round(argc, args, 5), Round(argc, args, 6), F(argc, args, 7));
}
DRAW_HANDLER(F_DrawTextTransformedColor)
{
    const DrawText text(argc, args, 2);
    // Eleven arguments: position, text, three floats, four rounded colours and a float alpha.
    GR_Text_Draw_Transformed_Color(F(argc, args, 0), F(argc, args, 1), text.buffer, -1, -1, F(argc, args, 3),
                                   F(argc, args, 4), F(argc, args, 5), Round(argc, args, 6), Round(argc, args, 7),
                                   Round(argc, args, 8), Round(argc, args, 9), F(argc, args, 10));
}
DRAW_HANDLER(F_DrawTextExtColor)
{
    const DrawText text(argc, args, 2);
    GR_Text_Draw_Color(F(argc, args, 0), F(argc, args, 1), text.buffer, RoundF(argc, args, 3), RoundF(argc, args, 4),
                       Round(argc, args, 5), Round(argc, args, 6), Round(argc, args, 7), Round(argc, args, 8),
                       F(argc, args, 9));
}
DRAW_HANDLER(F_DrawTextExtTransformedColor)
{
    const DrawText text(argc, args, 2);
    // The ext and transformed variants combined: thirteen arguments, the last being the alpha.
    GR_Text_Draw_Transformed_Color(F(argc, args, 0), F(argc, args, 1), text.buffer, RoundF(argc, args, 3),
                                   RoundF(argc, args, 4), F(argc, args, 5), F(argc, args, 6), F(argc, args, 7),
                                   Round(argc, args, 8), Round(argc, args, 9), Round(argc, args, 10),
                                   Round(argc, args, 11), F(argc, args, 12));
}

// ---- Screenshots ------------------------------------------------------------------

// The file name, or null after reporting a missing or empty one.
const char* ScreenFileName(int32_t argc, const ScriptValue* args)
{
    // A missing argument and an empty string are both refused. Either way one error is shown and
    // null is returned, so the caller saves nothing.
    const char* name = MathArg_Text(argc, args, 0);
    if (name != nullptr && name[0] != '\0') return name;
    Error_Show_Action("Trying to save screen to empty image file name.", false);
    return nullptr;
}

DRAW_HANDLER(F_ScreenSave)
{
    const char* name = ScreenFileName(argc, args);
    // Without a usable name, nothing is saved and no result is written.
    if (name != nullptr) GR_Screen_Save(name);
}

DRAW_HANDLER(F_ScreenSavePart)
{
    const char* name = ScreenFileName(argc, args);
    if (name == nullptr) return;
    // The four rounded numbers after the name are passed in argument order to GR_Screen_Save_Part.
    GR_Screen_Save_Part(name, Round(argc, args, 1), Round(argc, args, 2), Round(argc, args, 3), Round(argc, args, 4));
}

// Name, handler and argument count for each draw built-in. draw_roundrect and draw_roundrect_color
// take no radius argument because the radius is fixed.
const MathFamilyEntry kDrawFunctions[] = {
    {"draw_point", F_DrawPoint, 2},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_roundrect", F_DrawRoundRect, 5},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_point_color", F_DrawPointColor, 3},
    {"draw_line_color", F_DrawLineColor, 6},
    {"draw_line_width_color", F_DrawLineWidthColor, 7},
    {"draw_rectangle_color", F_DrawRectangleColor, 9},
    {"draw_roundrect_color", F_DrawRoundRectColor, 7},
    {"draw_triangle_color", F_DrawTriangleColor, 10},
    {"draw_circle_color", F_DrawCircleColor, 6},
    {"draw_ellipse_color", F_DrawEllipseColor, 7},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColor, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColor, 6},
    {"texture_exists", F_TextureExists, 1},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_set_interpolation", F_TextureSetInterpolation, 1},
    {"texture_set_blending", F_TextureSetBlending, 1},
    {"texture_set_repeat", F_TextureSetRepeat, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_set_halign", F_DrawSetHalign, 1},
    {"draw_set_valign", F_DrawSetValign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColor, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColor, 11},
    {"draw_text_ext_color", F_DrawTextExtColor, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColor, 13},
};

// Kept in a separate table from kDrawFunctions; InitGraphicFunctions adds both.
const MathFamilyEntry kScreenFunctions[] = {
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
};

}  // namespace

// Strings are copied as they are. A real is narrowed to float and printed as an integer when
// whole, otherwise with two decimals: 3.0 prints "3" and 2.5 prints "2.50".
void Value_ToDrawText(const ScriptValue* value, char* buffer, size_t size)
{
    if (value->kind == VALUE_STRING) {
        // The "%s" format keeps any % signs in the text from being read as conversions, and a null
        // str prints as empty.
        std::snprintf(buffer, size, "%s", value->str != nullptr ? value->str : "");
        return;
    }
    // Narrowing first means the test and print use the float. For example, 0.1+0.2 becomes a float
    // that is not whole and prints "0.30".
    const float f = float(value->real);
    const int32_t whole = int_math::RoundToInt32(double(f));
    // The integer form is used only when the rounded int converts back to exactly the float;
    // otherwise the two-decimal form is printed.
    if (float(whole) == f) {
        std::snprintf(buffer, size, "%d", whole);
    } else {
        std::snprintf(buffer, size, "%.2f", double(f));
    }
}

// Every float argument reader in the graphic handlers goes through this narrowing.
float DrawArg_Float(int32_t argc, const ScriptValue* args, int32_t i) { return float(MathArg_Real(argc, args, i)); }

int32_t DrawArg_RoundFloat(int32_t argc, const ScriptValue* args, int32_t i)
{
    // The value is rounded after narrowing to float, so a real beyond float precision rounds from
    // the float's value.
    return int_math::RoundToInt32(double(DrawArg_Float(argc, args, i)));
}

// The threshold is inclusive: 0.5 counts as true.
bool DrawArg_Flag(int32_t argc, const ScriptValue* args, int32_t i) { return DrawArg_Float(argc, args, i) >= 0.5f; }

// Adds the draw table, the image, display and tile tables, and the screen table, in the order of
// the calls.
void InitGraphicFunctions()
{
    MathFamily_Add(kDrawFunctions);
    MathFamily_Add(DrawImageFunctions());
    MathFamily_Add(kScreenFunctions);
    MathFamily_Add(DisplayFunctions());
    MathFamily_Add(TileSurfaceFunctions());
}
