#pragma once
// CBitmap32: the in-memory image, width x height 32-bit pixels (alpha in the
// top byte, then red, green, blue), rows from the top.  Also the two image
// file writers: PNG files through libpng and 24-bit BMP images in memory.
#include <cstddef>
#include <cstdint>

class CStream;
struct IBitmap;

struct CBitmap32Data {
    uint32_t size;      // bytes
    uint32_t* pixels;
};

struct CBitmap32Bounds {
    int32_t left, top, right, bottom;
};

// The largest side a bitmap read from a stream may have.
constexpr int kBitmapMaxSide = 16384;

class CBitmap32 {
public:
    // From the stream forms 540 and 800; any other version, a size that is
    // negative or too large, or fewer pixel bytes than the size needs leave
    // the bitmap invalid (reported on the debug console).
    explicit CBitmap32(CStream* stream);
    CBitmap32(const CBitmap32& other);
    // The w x h rectangle at (x, y) of the source; invalid unless it lies
    // wholly inside the source and has area.
    CBitmap32(const CBitmap32* source, int x, int y, int width, int height);
    // Every pixel the script colour, opaque; sides at least 1.
    CBitmap32(int width, int height, int colour);
    // From a platform bitmap: keepAlpha takes a 32-bit one with its alpha,
    // otherwise a 24- or 32-bit one becomes opaque.  Then the background
    // is removed when asked, and the edges smoothed when both are asked.
    CBitmap32(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha);
    CBitmap32& operator=(const CBitmap32&) = delete;
    virtual ~CBitmap32();

    // Kinds 0-5: horizontal, vertical, rectangle, ellipse, horizontal from
    // both sides, vertical from both sides; other kinds leave the pixels 0.
    static CBitmap32* CreateGradient(int width, int height, int colour1, int colour2, int kind);
    static CBitmap32* FromIBitmap(IBitmap* bitmap, bool removeBack, bool smooth);
    static CBitmap32* FromIBitmapAlpha(IBitmap* bitmap, bool removeBack, bool smooth);

    bool IsValid() const { return m_valid != 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    CBitmap32Data GetData() const { return {m_size, m_pixels}; }

    void Assign(const CBitmap32& other);
    void SetAlpha(int alpha);
    // A new block the caller frees.
    CBitmap32Bounds* OpaqueBounds() const;
    void SetAlphaFromBitmap(const CBitmap32* other);
    // Pixels of the bottom-left pixel's colour become transparent, then take
    // their neighbours' colours.
    void RemoveBack();
    void FillTransparentColour();
    void SmoothEdges();
    void Resize(int width, int height);
    // New platform bitmaps (null for an invalid bitmap): 24-bit B, G, R, and
    // 32-bit with the bytes R, G, B, A.
    IBitmap* ToIBitmap() const;
    IBitmap* ToIBitmapRGBA() const;
    // A PNG file in the save folder; false (reported) when it cannot be written.
    bool SavePNG(const char* name) const;

private:
    CBitmap32() = default;
    void Allocate(int width, int height);
    void FreePixels();
    void ReadPixels(CStream* pixels, int width, int height);
    uint32_t& At(int x, int y) { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }

    uint8_t m_valid = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_size = 0;
    uint32_t* m_pixels = nullptr;
};

// Writes w x h pixels whose bytes run R, G, B, A as a PNG file in the save
// folder; false when it cannot.
bool GR_Save_PNG(const char* name, const uint8_t* rgba, int width, int height);
// A 24-bit bottom-up BMP file image of w x h 32-bit pixels lying `step`
// bytes apart (rows w * step bytes apart, top row first), in a new
// memory-manager block the caller frees; its size goes to fileSize.  Null
// (size 0) for no pixels or a size that does not fit a file.
uint8_t* GR_Make_BMP(const uint32_t* pixels, int width, int height, int* fileSize, int step);
