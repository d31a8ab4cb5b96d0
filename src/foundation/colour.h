#pragma once
// 24-bit colours.  A colour integer holds red in the low byte, then green,
// then blue (red + green * 256 + blue * 65536).  A colour record is three
// bytes in the order that the operation that made it names.
#include <cstdint>

struct ColorRecord {
    uint8_t c[3];
};

// {b, g, r}: with Color_ToInt, gives the colour integer of r, g, b.
ColorRecord Color_MakeBGR(uint8_t r, uint8_t g, uint8_t b);
// {r, g, b} (make_color_hsv passes hue, saturation and value in these places).
ColorRecord Color_MakeRGB(uint8_t r, uint8_t g, uint8_t b);
// {a, b, c} -> {c, b, a}.
ColorRecord Color_Swap(ColorRecord record);
// {x, y, z} -> x * 65536 + y * 256 + z.
int32_t Color_ToInt(ColorRecord record);

// The hue, saturation and value (each 0..255) of a colour integer.
ColorRecord Color_GetHSV(int32_t colour);
// The colour integer of a {hue, saturation, value} record.
int32_t Color_FromHSV(ColorRecord hsv);

// An alpha of 0..1 as a byte 0..255 (truncated); below 0 or NaN is 0, above
// 1 is 255, so that any real a script passes converts safely.
int Color_AlphaByte(float alpha);

// c1 * (1 - t) + c2 * t channel by channel, rounded halves to even.
int32_t Color_Merge(int32_t c1, int32_t c2, float t);
// The same, as a {red, green, blue} record.
ColorRecord Color_MergeRecord(int32_t c1, int32_t c2, float t);
