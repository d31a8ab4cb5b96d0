#pragma once
// A pixel canvas with filled rectangles and UTF-8 text drawn through
// FreeType with the DejaVu Sans face: what the in-window dialogs are painted
// with before they become a texture.
#include <cstdint>
#include <string>
#include <vector>

// Pixels are 0xAARRGGBB words, rows top to bottom.
class TextCanvas {
public:
    TextCanvas(int width, int height, uint32_t fill);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }
    uint32_t At(int x, int y) const;

    void FillRect(int x, int y, int width, int height, uint32_t colour);
    void FrameRect(int x, int y, int width, int height, uint32_t colour);
    // Draws the text with its top at y; only inside the clip rectangle.
    // Answers false when no font could be loaded (nothing is drawn).
    bool DrawText(int x, int y, const std::string& utf8, uint32_t colour, int clipLeft, int clipRight);

private:
    void Blend(int x, int y, uint32_t colour, uint8_t coverage);
    int m_width;
    int m_height;
    std::vector<uint32_t> m_pixels;
};

// The face's pixel size, the line height and the width of a text.
constexpr int kTextPixelSize = 14;
int Text_LineHeight();
int Text_Width(const std::string& utf8);
// True when the face could be loaded.
bool Text_FontAvailable();
// The code points of a UTF-8 text (a bad byte reads as U+FFFD).
std::vector<uint32_t> Text_Decode(const std::string& utf8);
