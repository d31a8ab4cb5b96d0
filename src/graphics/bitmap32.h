#pragma once
// CBitmap32: the in-memory image, width x height 32-bit pixels (alpha in the
// top byte, then red, green, blue), rows from the top.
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

class CBitmap32 {
public:
    explicit CBitmap32(CStream* stream);
    CBitmap32(const CBitmap32& other);
    CBitmap32(const CBitmap32* source, int x, int y, int width, int height);
    CBitmap32(int width, int height, int colour);
    CBitmap32(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha);
    CBitmap32& operator=(const CBitmap32&) = delete;
    virtual ~CBitmap32();

    static CBitmap32* CreateGradient(int width, int height, int colour1, int colour2, int kind);
    static CBitmap32* FromIBitmap(IBitmap* bitmap, bool removeBack, bool smooth);
    static CBitmap32* FromIBitmapAlpha(IBitmap* bitmap, bool removeBack, bool smooth);

    bool IsValid() const { return m_valid != 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    CBitmap32Data GetData() const { return {m_size, m_pixels}; }

    // A new block the caller frees.
    CBitmap32Bounds* OpaqueBounds() const;
    void SetAlphaFromBitmap(const CBitmap32* other);
    void Resize(int width, int height);
    IBitmap* ToIBitmap() const;
    IBitmap* ToIBitmapRGBA() const;

private:
    CBitmap32() = default;
    void Allocate(int width, int height);
    void FreePixels();

    uint8_t m_valid = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_size = 0;
    uint32_t* m_pixels = nullptr;
};
