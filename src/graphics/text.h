#pragma once
// Text drawing: the current font and alignment, splitting a script's text
// into lines ("#" breaks a line, "\#" shows a "#", carriage returns and line
// feeds break it too, and an optional width wraps it at spaces), measuring
// and drawing those lines with the font.
//
// sep is the distance between lines (below 0: the font's line height) and w
// the wrapping width (below 0: no wrapping).  Colours are script colours.
// The script's own text is never changed: the lines are made from a copy.
#include <cstdint>

class CFontQL;

constexpr int kHalignLeft = 0;
constexpr int kHalignCentre = 1;
constexpr int kHalignRight = 2;
constexpr int kValignTop = 0;
constexpr int kValignMiddle = 1;
constexpr int kValignBottom = 2;
// The width that stands for "no wrapping".
constexpr int kNoWrapWidth = 10000000;

// The font resource index, or -1 for the built-in font (also for a font that does not exist).
void GR_Text_Set_Font(int index);
int GR_Text_Get_Font();
// 0, 1 or 2; anything else stores 0.
void GR_Text_Set_Halign(int align);
void GR_Text_Set_Valign(int align);
int GR_Text_Get_Halign();
int GR_Text_Get_Valign();
// The font the next operation draws with; the built-in font is made on first need.
CFontQL* GR_Text_Select_Font();
CFontQL* GR_Text_Default_Font();
// GR_Text_Free_Default_Font (game end) is declared in graphics.h.

// The lines of a text: each a 0-terminated run of 16-bit characters inside
// one buffer.  Owned by whoever split; freed with GR_Text_Lines_Free.
struct TextLines {
    uint16_t* buffer = nullptr;
    int* starts = nullptr;
    int count = 0;
    int capacity = 0;
    const uint16_t* Line(int i) const { return buffer + starts[i]; }
};
void GR_Text_Split(const char* text, int maxWidth, TextLines* lines);
void GR_Text_Lines_Free(TextLines* lines);

// The widest line, at least 1 (sep is not used).
int GR_Text_Width(const char* text, int sep, int w);
// The font's line height plus sep for every further line; 1 for no lines.
int GR_Text_Height(const char* text, int sep, int w);

void GR_Text_Draw(float x, float y, const char* text, int sep, int w);
void GR_Text_Draw_Transformed(float x, float y, const char* text, int sep, int w, float xscale, float yscale,
                              float angle);
// c1 top-left, c2 top-right, c3 bottom-right, c4 bottom-left.
void GR_Text_Draw_Color(float x, float y, const char* text, int sep, int w, int c1, int c2, int c3, int c4,
                        float alpha);
void GR_Text_Draw_Transformed_Color(float x, float y, const char* text, int sep, int w, float xscale, float yscale,
                                    float angle, int c1, int c2, int c3, int c4, float alpha);
