/*
 * Measures and draws UTF-8 text with one FreeType face that is loaded lazily on first use and
 * shared by every function here. Text_Decode turns the text into code points, which Text_Width,
 * Text_LineHeight and TextCanvas::DrawText walk glyph by glyph. A TextCanvas holds 0xAARRGGBB
 * pixels row by row. Rectangles overwrite pixels, while text is mixed in through Blend by each
 * glyph pixel's coverage. Without a loadable face, widths are 0, the line height uses a fallback,
 * and DrawText draws nothing.
 */
#include "platform/text_canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace {

// FreeType metrics and advances are 26.6 fixed point, so shifting right by 6 drops the fraction;
// for example, 896 becomes 14 pixels.
constexpr int kFixedShift = 6;
constexpr uint32_t kReplacement = 0xFFFD;

// Tried in order; the first file that opens is used.
const char* const kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};

// Lives in a function-local static, so at exit the face is released before the library it belongs
// to.
struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Loading is attempted once; after a failure every later call gets null without trying again.
    bool tried = false;
    ~Face() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

FT_Face LoadedFace() {
    static Face face;
    if (face.tried) return face.face;
    face.tried = true;
    if (FT_Init_FreeType(&face.library) != 0) return nullptr;
    for (const char* path : kFontPaths) {
        if (FT_New_Face(face.library, path, 0, &face.face) == 0) break;
        // Reset after a failed open so that a null face means no path worked.
        face.face = nullptr;
    }
    // A face whose pixel size cannot be set is dropped, so callers never see a face without size
    // metrics.
    if (face.face != nullptr && FT_Set_Pixel_Sizes(face.face, 0, kTextPixelSize) != 0) {
        FT_Done_Face(face.face);
        face.face = nullptr;
    }
    return face.face;
}

int Ascender(FT_Face face) { return static_cast<int>(face->size->metrics.ascender >> kFixedShift); }

}  // namespace

std::vector<uint32_t> Text_Decode(const std::string& utf8) {
    std::vector<uint32_t> points;
    size_t i = 0;
    while (i < utf8.size()) {
        auto byte = [&](size_t k) { return static_cast<uint8_t>(utf8[k]); };
        uint8_t lead = byte(i);
        // The count of continuation bytes comes from the lead byte's high bits. 0xxxxxxx gives 0,
        // 110xxxxx gives 1, 1110xxxx gives 2 and 11110xxx gives 3. Anything else (a stray
        // continuation byte or 0xF8 and above) gives -1. For example, C3 A9 has lead C3, C3>>5 is
        // 6, so there is 1 extra byte and the point is 0x03, then (0x03<<6)|0x29 = 0xE9.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        uint32_t point = extra == 0 ? lead : extra == 1 ? lead & 0x1Fu : extra == 2 ? lead & 0x0Fu : lead & 0x07u;
        // A sequence cut off by the end of the string is bad as well.
        bool good = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
        for (int k = 1; good && k <= extra; ++k) {
            uint8_t next = byte(i + static_cast<size_t>(k));
            if ((next & 0xC0) != 0x80) good = false;
            point = point << 6 | (next & 0x3Fu);
        }
        if (!good) {
            points.push_back(kReplacement);
            // Only the lead byte is consumed, so the bytes after it are decoded afresh; C3 41
            // gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        points.push_back(point);
        i += static_cast<size_t>(extra) + 1;
    }
    return points;
}

bool Text_FontAvailable() { return LoadedFace() != nullptr; }

int Text_LineHeight() {
    FT_Face face = LoadedFace();
    // Without a face the height is 14 + 3 = 17.
    if (face == nullptr) return kTextPixelSize + 3;
    // The descender is negative, so the difference is the full height from the top to the bottom
    // of the line.
    return static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> kFixedShift);
}

int Text_Width(const std::string& utf8) {
    FT_Face face = LoadedFace();
    if (face == nullptr) return 0;
    int width = 0;
    for (uint32_t point : Text_Decode(utf8)) {
        // A character FreeType cannot load adds no width, just as DrawText skips it.
        if (FT_Load_Char(face, point, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> kFixedShift);
    }
    return width;
}

// Negative sizes become 0, which leaves an empty pixel vector.
TextCanvas::TextCanvas(int width, int height, uint32_t fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), fill) {}

uint32_t TextCanvas::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

void TextCanvas::FillRect(int x, int y, int width, int height, uint32_t colour) {
    int left = std::max(x, 0), top = std::max(y, 0);
    // Clipped to the canvas; a zero or negative width or height leaves an empty range.
    int right = std::min(x + width, m_width), bottom = std::min(y + height, m_height);
    for (int row = top; row < bottom; ++row) {
        for (int col = left; col < right; ++col) m_pixels[static_cast<size_t>(row) * m_width + col] = colour;
    }
}

// Four one-pixel lines; the corners are written twice with the same colour.
void TextCanvas::FrameRect(int x, int y, int width, int height, uint32_t colour) {
    FillRect(x, y, width, 1, colour);
    FillRect(x, y + height - 1, width, 1, colour);
    FillRect(x, y, 1, height, colour);
    FillRect(x + width - 1, y, 1, height, colour);
}

void TextCanvas::Blend(int x, int y, uint32_t colour, uint8_t coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage == 0) return;
    uint32_t& pixel = m_pixels[static_cast<size_t>(y) * m_width + x];
    // The pixel's own alpha byte is kept; only the three colour bytes are mixed. For example, over
    // 255, under 0 and coverage 128 give (32640 + 127) / 255 = 128.
    uint32_t result = pixel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t under = (pixel >> shift) & 0xFF;
        uint32_t over = (colour >> shift) & 0xFF;
        uint32_t mixed = (over * coverage + under * (255u - coverage) + 127) / 255;
        result |= mixed << shift;
    }
    pixel = result;
}

bool TextCanvas::DrawText(int x, int y, const std::string& utf8, uint32_t colour, int clipLeft, int clipRight) {
    FT_Face face = LoadedFace();
    if (face == nullptr) return false;
    // y is the top of the line, so the baseline lies one ascender below it.
    int baseline = y + Ascender(face);
    int pen = x;
    for (uint32_t point : Text_Decode(utf8)) {
        if (FT_Load_Char(face, point, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            for (unsigned col = 0; col < bitmap.width; ++col) {
                int px = pen + glyph->bitmap_left + static_cast<int>(col);
                // Only the horizontal clip is checked here; Blend drops rows and columns outside
                // the canvas.
                if (px < clipLeft || px >= clipRight) continue;
                // The pitch is the bitmap's row stride in bytes, which may differ from its width.
                uint8_t coverage = bitmap.buffer[static_cast<int>(row) * bitmap.pitch + static_cast<int>(col)];
                Blend(px, baseline - glyph->bitmap_top + static_cast<int>(row), colour, coverage);
            }
        }
        pen += static_cast<int>(glyph->advance.x >> kFixedShift);
    }
    return true;
}
