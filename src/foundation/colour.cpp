/*
 * Converts between 24-bit colour integers and three-byte records, and between RGB and HSV with
 * every component scaled to 0..255. HSV conversion works in floats in the 0..1 range and truncates
 * each result toward zero back to a byte. Merging blends each channel in double and rounds to an
 * integer.
 */
#include "foundation/colour.h"

#include "foundation/int_math.h"

namespace {

constexpr float kChannelMax = 255.0f;

int Red(int32_t colour) { return colour & 0xFF; }
int Green(int32_t colour) { return (colour >> 8) & 0xFF; }
int Blue(int32_t colour) { return (colour >> 16) & 0xFF; }

// This is the inverse of Red, Green and Blue; each channel is expected to be in 0..255.
int32_t FromChannels(int r, int g, int b) { return r + g * 256 + b * 65536; }

// A channel in 0..1: computed in double precision, kept in single.
float Unit(int channel) { return static_cast<float>(channel / 255.0); }

// A 0..1 value as a byte, truncated toward zero.
uint8_t ToByte(float unit) { return static_cast<uint8_t>(int_math::TruncToInt32(unit * kChannelMax)); }

int MergeChannel(int a, int b, float u, float t) {
    double mixed = static_cast<double>(a) * u + static_cast<double>(b) * t;
    // With 0 and 255 at t 0.5 the mix is 127.5, which rounds to 128; the mask keeps the result
    // within one byte.
    return int_math::RoundToInt32(mixed) & 0xFF;
}

}  // namespace

ColorRecord Color_MakeBGR(uint8_t r, uint8_t g, uint8_t b) { return {{b, g, r}}; }
ColorRecord Color_MakeRGB(uint8_t r, uint8_t g, uint8_t b) { return {{r, g, b}}; }
ColorRecord Color_Swap(ColorRecord record) { return {{record.c[2], record.c[1], record.c[0]}}; }

int32_t Color_ToInt(ColorRecord record) { return record.c[0] * 65536 + record.c[1] * 256 + record.c[2]; }

ColorRecord Color_GetHSV(int32_t colour) {
    float r = Unit(Red(colour));
    float g = Unit(Green(colour));
    float b = Unit(Blue(colour));
    float max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    float min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    float s = 0.0f;
    float h = 0.0f;
    // Black has a max of 0, so saturation and hue both stay 0; grey has a delta of 0, which gives
    // saturation 0 and hue 0.
    if (max != 0.0f) {
        float delta = max - min;
        s = delta / max;
        if (s != 0.0f) {
            if (r == max) {
                h = 60.0f * (g - b) / delta;
            } else if (g == max) {
                h = 60.0f * (b - r) / delta + 120.0f;
            } else {
                h = 60.0f * (r - g) / delta + 240.0f;
            }
            // When red is the max and blue is above green, the hue comes out negative: r 1, g 0, b
            // 0.5 gives -30, which becomes 330.
            if (h < 0.0f) h += 360.0f;
        }
    }
    // A hue of 330 degrees becomes 330 * 255 / 360 = 233.75, truncated to 233.
    uint8_t hue = static_cast<uint8_t>(int_math::TruncToInt32(h * kChannelMax / 360.0f));
    return {{hue, ToByte(s), ToByte(max)}};
}

int32_t Color_FromHSV(ColorRecord hsv) {
    float h = hsv.c[0] * 360.0f / kChannelMax;
    // Hue byte 255 maps to exactly 360, which is the same angle as 0 and would otherwise fall into
    // sector 6.
    if (h == 360.0f) h = 0.0f;
    float s = hsv.c[1] / kChannelMax;
    float v = hsv.c[2] / kChannelMax;
    float r, g, b;
    if (s == 0.0f) {
        r = g = b = v;
    } else {
        float h6 = h / 60.0f;
        // Since h is below 360, h6 is below 6, so i is 0..5 and the default case handles sector 5.
        // For example, {0, 255, 255} gives i 0, f 0 and p 0, so the result is pure red, 255.
        int i = int_math::TruncToInt32(h6);
        float f = h6 - static_cast<float>(i);
        float p = v * (1.0f - s);
        float q = v * (1.0f - f * s);
        float t = v * (1.0f - (1.0f - f) * s);
        switch (i) {
            case 0: r = v; g = t; b = p; break;
            case 1: r = q; g = v; b = p; break;
            case 2: r = p; g = v; b = t; break;
            case 3: r = p; g = q; b = v; break;
            case 4: r = t; g = p; b = v; break;
            default: r = v; g = p; b = q; break;
        }
    }
    return FromChannels(ToByte(r), ToByte(g), ToByte(b));
}

int Color_AlphaByte(float alpha) {
    // Any comparison with NaN is false, so the negated test sends NaN to 0 along with values at or
    // below 0.
    if (!(alpha > 0.0f)) return 0;  // NaN too
    if (alpha >= 1.0f) return 255;
    return static_cast<int>(alpha * 255.0f);
}

int32_t Color_Merge(int32_t c1, int32_t c2, float t) {
    // t is not clamped: t 0 gives c1 and t 1 gives c2.
    float u = 1.0f - t;
    return FromChannels(MergeChannel(Red(c1), Red(c2), u, t), MergeChannel(Green(c1), Green(c2), u, t),
                        MergeChannel(Blue(c1), Blue(c2), u, t));
}

ColorRecord Color_MergeRecord(int32_t c1, int32_t c2, float t) {
    int32_t merged = Color_Merge(c1, c2, t);
    return {{static_cast<uint8_t>(Red(merged)), static_cast<uint8_t>(Green(merged)), static_cast<uint8_t>(Blue(merged))}};
}
