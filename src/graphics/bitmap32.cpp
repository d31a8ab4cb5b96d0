#include "graphics/bitmap32.h"

#include <cstring>

#include "foundation/memory_manager.h"

void CBitmap32::Allocate(int width, int height)
{
    FreePixels();
    m_width = width;
    m_height = height;
    m_size = uint32_t(width) * uint32_t(height) * 4u;
    m_pixels = static_cast<uint32_t*>(MemoryManager::Alloc(m_size, __FILE__, __LINE__, true));
    m_valid = m_pixels != nullptr ? 1 : 0;
}

void CBitmap32::FreePixels()
{
    MemoryManager::Free(m_pixels);
    m_pixels = nullptr;
    m_valid = 0;
    m_size = 0;
}

CBitmap32::~CBitmap32() { FreePixels(); }

// Reading the stream forms needs the decompressing stream reader; until that
// lands a bitmap read from a stream stays invalid.
CBitmap32::CBitmap32(CStream*) {}

CBitmap32::CBitmap32(const CBitmap32& other)
{
    if (!other.IsValid()) return;
    Allocate(other.m_width, other.m_height);
    if (IsValid()) std::memcpy(m_pixels, other.m_pixels, m_size);
}

CBitmap32::CBitmap32(const CBitmap32* source, int x, int y, int width, int height)
{
    if (source == nullptr || !source->IsValid()) return;
    if (x < 0 || y < 0 || width < 1 || height < 1) return;
    if (int64_t(x) + width > source->m_width || int64_t(y) + height > source->m_height) return;
    Allocate(width, height);
    if (!IsValid()) return;
    for (int row = 0; row < height; ++row) {
        std::memcpy(m_pixels + size_t(row) * width, source->m_pixels + size_t(y + row) * source->m_width + x,
                    size_t(width) * 4);
    }
}

CBitmap32::CBitmap32(int width, int height, int colour)
{
    Allocate(width < 1 ? 1 : width, height < 1 ? 1 : height);
    if (!IsValid()) return;
    const uint32_t c = uint32_t(colour);
    const uint32_t word = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    for (size_t i = 0; i < size_t(m_width) * m_height; ++i) m_pixels[i] = word;
}

// Platform bitmaps arrive with the image-file issue; until then none converts.
CBitmap32::CBitmap32(IBitmap*, bool, bool, bool) {}
CBitmap32* CBitmap32::FromIBitmap(IBitmap* bitmap, bool removeBack, bool smooth)
{
    return new CBitmap32(bitmap, removeBack, smooth, false);
}
CBitmap32* CBitmap32::FromIBitmapAlpha(IBitmap* bitmap, bool removeBack, bool smooth)
{
    return new CBitmap32(bitmap, removeBack, smooth, true);
}
CBitmap32* CBitmap32::CreateGradient(int width, int height, int colour1, int, int)
{
    return new CBitmap32(width, height, colour1);
}
IBitmap* CBitmap32::ToIBitmap() const { return nullptr; }
IBitmap* CBitmap32::ToIBitmapRGBA() const { return nullptr; }

CBitmap32Bounds* CBitmap32::OpaqueBounds() const
{
    auto* bounds = static_cast<CBitmap32Bounds*>(MemoryManager::Alloc(sizeof(CBitmap32Bounds), __FILE__, __LINE__, true));
    if (bounds == nullptr || !IsValid() || m_width == 0 || m_height == 0) return bounds;
    *bounds = {m_width - 1, m_height - 1, 0, 0};
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if ((m_pixels[size_t(y) * m_width + x] >> 24) == 0) continue;
            if (x < bounds->left) bounds->left = x;
            if (y < bounds->top) bounds->top = y;
            if (x > bounds->right) bounds->right = x;
            if (y > bounds->bottom) bounds->bottom = y;
        }
    }
    return bounds;
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other)
{
    if (!IsValid() || other == nullptr || !other->IsValid()) return;
    const int w = m_width < other->m_width ? m_width : other->m_width;
    const int h = m_height < other->m_height ? m_height : other->m_height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t o = other->m_pixels[size_t(y) * other->m_width + x];
            const uint32_t brightness = (((o >> 16) & 0xFF) + ((o >> 8) & 0xFF) + (o & 0xFF)) / 3;
            uint32_t& p = m_pixels[size_t(y) * m_width + x];
            const uint32_t alpha = p >> 24;
            p = (p & 0x00FFFFFF) | ((alpha < brightness ? alpha : brightness) << 24);
        }
    }
}

void CBitmap32::Resize(int width, int height)
{
    if (!IsValid() || width < 1 || height < 1 || (width == m_width && height == m_height)) return;
    CBitmap32 old(*this);
    Allocate(width, height);
    if (!IsValid()) return;
    for (int y = 0; y < height; ++y) {
        const int sy = int(int64_t(y) * old.m_height / height);
        for (int x = 0; x < width; ++x) {
            const int sx = int(int64_t(x) * old.m_width / width);
            m_pixels[size_t(y) * width + x] = old.m_pixels[size_t(sy) * old.m_width + sx];
        }
    }
}
