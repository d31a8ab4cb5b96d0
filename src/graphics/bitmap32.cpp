// CBitmap32 and the image file writers.
#include "graphics/bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "graphics/screen_save.h"
#include "platform/bitmap.h"

namespace {

// The alpha byte fully set; pixel words are 0xAARRGGBB.
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kColourMask = 0x00FFFFFFu;
// Stream form versions.
constexpr int32_t kStreamVersionCompressed = 540;
// The compressed form carries a flag that must be true, then a compressed pixel stream; the plain
// form carries the pixel stream as it stands.
constexpr int32_t kStreamVersionPlain = 800;
// Alpha a smoothed edge pixel loses for each transparent neighbour.
constexpr uint32_t kSmoothStep = 0x20;
// The BMP file and information headers.
constexpr int kBmpHeaderSize = 54;
// The header is 14 bytes of file header plus this information header, hence pixel data at offset
// 54.
constexpr int kBmpInfoSize = 40;

uint32_t Alpha(uint32_t p) { return p >> 24; }

// A script colour (red low) as a pixel word (red in bits 16-23), opaque.
uint32_t PixelOf(int colour)
{
    const uint32_t c = uint32_t(colour);
    // Swaps the low and third bytes and sets alpha: colour 0x0000FF becomes 0xFFFF0000.
    return kOpaque | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The per-channel mix of two script colours in double precision.
int Mix(int c1, int c2, double t)
{
    int out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = double((uint32_t(c1) >> shift) & 0xFF), b = double((uint32_t(c2) >> shift) & 0xFF);
        // Rounds each channel to the nearest whole value and clamps it, so a t outside 0..1 still
        // gives a byte; e.g. 0 and 255 at t 0.5 give 128.
        const int channel = int(std::rint(a * (1.0 - t) + b * t));
        out |= (std::clamp(channel, 0, 255)) << shift;
    }
    return out;
}

void PutLE32(uint8_t* p, uint32_t v)
{
    // Little-endian, as the BMP header fields need.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void PutLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

bool SizeAcceptable(int width, int height)
{
    // Negative sides are refused here, before any multiplication of width and height.
    return width >= 0 && height >= 0 && width <= kBitmapMaxSide && height <= kBitmapMaxSide;
}

}  // namespace

void CBitmap32::Allocate(int width, int height)
{
    // Any earlier pixels are dropped before the new size is recorded.
    FreePixels();
    m_width = width;
    m_height = height;
    m_size = uint32_t(width) * uint32_t(height) * 4u;
    m_pixels = static_cast<uint32_t*>(MemoryManager::Alloc(m_size, __FILE__, __LINE__, true));
    // A 0-pixel bitmap counts as valid even with no block.
    m_valid = m_pixels != nullptr || m_size == 0 ? 1 : 0;
}

void CBitmap32::FreePixels()
{
    // Width and height are left as they were; only the pixels, size and validity are reset.
    MemoryManager::Free(m_pixels);
    m_pixels = nullptr;
    m_valid = 0;
    m_size = 0;
}

CBitmap32::~CBitmap32() { FreePixels(); }

// ---- Constructors -------------------------------------------------------------------

void CBitmap32::ReadPixels(CStream* pixels, int width, int height)
{
    const int64_t needed = int64_t(width) * height * 4;
    // The check is against the bytes left after the stream's current position; on a short stream
    // nothing is allocated and the bitmap keeps its earlier state.
    if (pixels == nullptr || int64_t(pixels->GetSize()) - pixels->GetPosition() < needed) {
        dbg_csol.Output("Bitmap in stream: fewer pixel bytes than %d x %d pixels need\n", width, height);
        return;
    }
    Allocate(width, height);
    if (IsValid() && needed > 0) pixels->Read(m_pixels, int32_t(needed));
}

CBitmap32::CBitmap32(CStream* stream)
{
    if (stream == nullptr) return;
    // The fields are read in order: version, the flag (compressed form only), width, height, then
    // the pixel stream; any refusal returns before pixels are allocated.
    const int32_t version = stream->ReadInteger();
    if (version != kStreamVersionCompressed && version != kStreamVersionPlain) return;
    if (version == kStreamVersionCompressed && !stream->ReadBoolean()) return;
    const int32_t width = stream->ReadInteger();
    const int32_t height = stream->ReadInteger();
    if (stream->Failed() || !SizeAcceptable(width, height)) {
        dbg_csol.Output("Bitmap in stream: bad size %d x %d\n", width, height);
        return;
    }
    CStream* pixels = version == kStreamVersionCompressed ? ZDecompressStream(stream) : stream->ReadStream();
    // Reading starts at the beginning of the inner stream.
    if (pixels != nullptr) pixels->SetPosition(0);
    ReadPixels(pixels, width, height);
    CStream::Delete(pixels);
}

CBitmap32::CBitmap32(const CBitmap32& other)
{
    // An invalid source gives a bitmap with no pixels.
    if (!other.IsValid()) return;
    Allocate(other.m_width, other.m_height);
    if (IsValid() && m_size > 0) std::memcpy(m_pixels, other.m_pixels, m_size);
}

CBitmap32::CBitmap32(const CBitmap32* source, int x, int y, int width, int height)
{
    if (source == nullptr || !source->IsValid()) return;
    // The rectangle must lie wholly inside the source; the sums are 64-bit so large x or width
    // cannot wrap.
    if (x < 0 || y < 0 || width < 1 || height < 1) return;
    if (int64_t(x) + width > source->m_width || int64_t(y) + height > source->m_height) return;
    Allocate(width, height);
    if (!IsValid()) return;
    for (int row = 0; row < height; ++row) {
        // Example: x 2, y 1 in a source 10 wide makes destination row 0 start at source pixel 12.
        std::memcpy(m_pixels + size_t(row) * width, source->m_pixels + size_t(y + row) * source->m_width + x,
                    size_t(width) * 4);
    }
}

CBitmap32::CBitmap32(int width, int height, int colour)
{
    // Sizes below 1 become 1, so this constructor never yields an empty bitmap.
    Allocate(width < 1 ? 1 : width, height < 1 ? 1 : height);
    if (!IsValid()) return;
    std::fill(m_pixels, m_pixels + size_t(m_width) * m_height, PixelOf(colour));
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha)
{
    if (bitmap == nullptr) return;
    const int format = bitmap->GetPixelFormat();
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    // With keepAlpha only 32-bit sources are taken, since the alpha comes from the fourth byte;
    // otherwise 24-bit is also accepted and alpha is forced opaque.
    const bool accepted = keepAlpha ? format == kPixelFormat32Bit
                                    : format == kPixelFormat24Bit || format == kPixelFormat32Bit;
    if (!accepted || width < 1 || height < 1) return;
    Allocate(width, height);
    if (!IsValid()) return;
    const int bytes = format == kPixelFormat24Bit ? 3 : 4;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        bitmap->ScanLine(y, &row, &stride);
        // A missing scan line drops every pixel read so far, leaving the bitmap invalid.
        if (row == nullptr) {
            FreePixels();
            return;
        }
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + size_t(x) * bytes;
            const uint32_t alpha = keepAlpha ? uint32_t(p[3]) << 24 : kOpaque;
            // Source bytes are blue, green, red in memory order, so p[2] lands in bits 16-23.
            At(x, y) = alpha | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    bitmap->Nop();
    if (removeBack) {
        RemoveBack();
        // Smoothing runs only after background removal, because it works from the transparent
        // pixels that removal makes.
        if (smooth) SmoothEdges();
    }
}

CBitmap32* CBitmap32::FromIBitmap(IBitmap* bitmap, bool removeBack, bool smooth)
{
    return new CBitmap32(bitmap, removeBack, smooth, false);
}

CBitmap32* CBitmap32::FromIBitmapAlpha(IBitmap* bitmap, bool removeBack, bool smooth)
{
    return new CBitmap32(bitmap, removeBack, smooth, true);
}

CBitmap32* CBitmap32::CreateGradient(int width, int height, int colour1, int colour2, int kind)
{
    auto* bitmap = new CBitmap32(width, height, colour1);
    if (!bitmap->IsValid()) return bitmap;
    const int w = bitmap->m_width, h = bitmap->m_height;
    // Kinds 2 and 3 measure against half the shorter side.
    const double half = double(std::min(w, h)) / 2.0;
    auto put = [&](int x, int y, double t) { bitmap->At(x, y) = PixelOf(Mix(colour1, colour2, t)); };
    if (kind > 5 || kind < 0) {
        // No kind writes its pixels: they stay black, opaque.
        std::fill(bitmap->m_pixels, bitmap->m_pixels + size_t(w) * h, kOpaque);
        return bitmap;
    }
    for (int y = 0; y < h && kind != 3; ++y) {
        for (int x = 0; x < w; ++x) {
            switch (kind) {
                // t is x / w, so the last column stops short of colour2; with w 4 the columns get
                // 0, 0.25, 0.5, 0.75.
                case 0: put(x, y, double(x) / w); break;
                case 1: put(x, y, double(y) / h); break;
                case 2: put(x, y, double(std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y))) / half); break;
                // Kinds 4 and 5 rise from 0 at both edges towards 1 at the centre line.
                case 4: put(x, y, double(std::min(x, w - 1 - x)) / (w / 2.0)); break;
                case 5: put(x, y, double(std::min(y, h - 1 - y)) / (h / 2.0)); break;
                default: break;
            }
        }
    }
    if (kind == 3) {
        // Rings from the border inwards, each a smaller ellipse over the last.
        for (int i = 0; i < half; ++i) {
            const double rx = (w - 2.0 * i) / 2.0, ry = (h - 2.0 * i) / 2.0;
            const uint32_t pixel = PixelOf(Mix(colour1, colour2, i / half));
            for (int y = i; y < h - i; ++y) {
                for (int x = i; x < w - i; ++x) {
                    const double dx = (x - w / 2.0) / rx, dy = (y - h / 2.0) / ry;
                    if (dx * dx + dy * dy <= 1.0) bitmap->At(x, y) = pixel;
                }
            }
        }
    }
    return bitmap;
}

// ---- Operations ---------------------------------------------------------------------

void CBitmap32::Assign(const CBitmap32& other)
{
    // Without this guard, FreePixels would destroy the source before the copy.
    if (&other == this) return;
    FreePixels();
    // The size is copied even from an invalid source, which then leaves this bitmap with a size
    // but no pixels.
    m_width = other.m_width;
    m_height = other.m_height;
    if (!other.IsValid()) return;
    Allocate(other.m_width, other.m_height);
    if (IsValid() && m_size > 0) std::memcpy(m_pixels, other.m_pixels, m_size);
}

void CBitmap32::SetAlpha(int alpha)
{
    if (!IsValid()) return;
    // Only the low byte of alpha is used, so 256 gives 0.
    const uint32_t a = uint32_t(alpha & 0xFF) << 24;
    for (size_t i = 0; i < size_t(m_width) * m_height; ++i) m_pixels[i] = (m_pixels[i] & kColourMask) | a;
}

CBitmap32Bounds* CBitmap32::OpaqueBounds() const
{
    // The caller gets a memory-manager block to free. For an invalid or empty bitmap it is
    // returned without being filled in.
    auto* bounds = static_cast<CBitmap32Bounds*>(MemoryManager::Alloc(sizeof(CBitmap32Bounds), __FILE__, __LINE__, true));
    if (bounds == nullptr || !IsValid() || m_width == 0 || m_height == 0) return bounds;
    *bounds = {m_width - 1, m_height - 1, 0, 0};
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (Alpha(m_pixels[size_t(y) * m_width + x]) == 0) continue;
            bounds->left = std::min(bounds->left, x);
            bounds->top = std::min(bounds->top, y);
            bounds->right = std::max(bounds->right, x);
            bounds->bottom = std::max(bounds->bottom, y);
        }
    }
    return bounds;
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other)
{
    if (!IsValid() || other == nullptr || !other->IsValid()) return;
    const int w = std::min(m_width, other->m_width);
    const int h = std::min(m_height, other->m_height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t o = other->m_pixels[size_t(y) * other->m_width + x];
            // Alpha can only fall: it becomes the lesser of its own value and the mean of the
            // other pixel's channels, e.g. (30, 60, 90) gives at most 60. Only the overlap of the
            // two sizes is touched.
            const uint32_t brightness = (((o >> 16) & 0xFF) + ((o >> 8) & 0xFF) + (o & 0xFF)) / 3;
            uint32_t& p = At(x, y);
            p = (p & kColourMask) | (std::min(Alpha(p), brightness) << 24);
        }
    }
}

void CBitmap32::RemoveBack()
{
    if (!IsValid() || m_size == 0) return;
    // The background is the colour of the first pixel of the last row; every pixel of that colour
    // keeps its colour but gets alpha 0.
    const uint32_t back = At(0, m_height - 1) & kColourMask;
    for (size_t i = 0; i < size_t(m_width) * m_height; ++i) {
        if ((m_pixels[i] & kColourMask) == back) m_pixels[i] &= kColourMask;
    }
    FillTransparentColour();
}

void CBitmap32::FillTransparentColour()
{
    if (!IsValid()) return;
    // Each transparent pixel takes the colour of its first neighbour with non-zero alpha, in the
    // order left, right, up, down; its alpha stays 0, so filled pixels do not spread further.
    static constexpr int kNeighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            uint32_t& p = At(x, y);
            if (Alpha(p) != 0) continue;
            for (const auto& n : kNeighbours) {
                const int nx = x + n[0], ny = y + n[1];
                if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height) continue;
                const uint32_t q = At(nx, ny);
                if (Alpha(q) == 0) continue;
                p = q & kColourMask;
                break;
            }
        }
    }
}

void CBitmap32::SmoothEdges()
{
    if (!IsValid()) return;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (Alpha(At(x, y)) != 0) continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, m_height - 1); ++ny) {
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, m_width - 1); ++nx) {
                    uint32_t& q = At(nx, ny);
                    // Alpha is at least 0x20 here, so the subtraction never borrows into the
                    // colour. An opaque pixel beside two transparent ones drops from 0xFF to 0xBF.
                    // One brought to exactly 0 counts as transparent for the pixels scanned after
                    // it.
                    if (Alpha(q) >= kSmoothStep) q -= kSmoothStep << 24;
                }
            }
        }
    }
}

void CBitmap32::Resize(int width, int height)
{
    if (!IsValid() || width < 1 || height < 1 || (width == m_width && height == m_height)) return;
    // The old pixels are copied out first, because Allocate frees them.
    CBitmap32 old(*this);
    Allocate(width, height);
    if (!IsValid()) return;
    for (int y = 0; y < height; ++y) {
        const int sy = int(int64_t(y) * old.m_height / height);
        for (int x = 0; x < width; ++x) {
            // Nearest neighbour: shrinking 4 columns to 2 reads source columns 0 and 2; growing 2
            // to 4 reads 0, 0, 1, 1.
            const int sx = int(int64_t(x) * old.m_width / width);
            At(x, y) = old.m_pixels[size_t(sy) * old.m_width + sx];
        }
    }
}

namespace {

// A new TBitmap of the given size and pixel format whose rows `put` fills
// from the 0xAARRGGBB pixels, one pixel at a time.
template <typename Put>
IBitmap* ToTBitmap(const uint32_t* pixels, int width, int height, int format, int bytesPerPixel, Put put)
{
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetPixelFormat(format);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        bitmap->ScanLine(y, &row, &stride);
        // A missing scan line ends the fill; the caller owns the returned bitmap either way.
        if (row == nullptr) break;
        for (int x = 0; x < width; ++x) put(row + bytesPerPixel * x, pixels[size_t(y) * width + x]);
    }
    return bitmap;
}

}  // namespace

IBitmap* CBitmap32::ToIBitmap() const
{
    if (!IsValid()) return nullptr;
    return ToTBitmap(m_pixels, m_width, m_height, kPixelFormat24Bit, 3, [](uint8_t* out, uint32_t p) {
        // The 24-bit rows are blue, green, red, taken from the word's low byte upwards; alpha is
        // dropped.
        out[0] = uint8_t(p);
        out[1] = uint8_t(p >> 8);
        out[2] = uint8_t(p >> 16);
    });
}

IBitmap* CBitmap32::ToIBitmapRGBA() const
{
    if (!IsValid()) return nullptr;
    return ToTBitmap(m_pixels, m_width, m_height, kPixelFormat32Bit, 4, [](uint8_t* out, uint32_t p) {
        // Unlike ToIBitmap, the bytes go red first, then green, blue and alpha.
        out[0] = uint8_t(p >> 16);
        out[1] = uint8_t(p >> 8);
        out[2] = uint8_t(p);
        out[3] = uint8_t(p >> 24);
    });
}

bool CBitmap32::SavePNG(const char* name) const
{
    if (!IsValid() || name == nullptr) return false;
    int size = 0;
    uint8_t* file = PNG_Encode(m_pixels, m_width, m_height, &size);
    const bool written = file != nullptr && LoadSave_WriteSaveFile(name, file, size);
    MEM_FREE(file);
    // The same message covers a failed encode and a failed write.
    if (!written) dbg_csol.Output("[write_png_file] File %s could not be opened for writing\n", name);
    return written;
}

// ---- Image files ------------------------------------------------------------------------

bool GR_Save_PNG(const char* name, const uint8_t* rgba, int width, int height)
{
    if (name == nullptr || rgba == nullptr || width < 1 || height < 1) return false;
    auto* words = static_cast<uint32_t*>(MEM_ALLOC_NOCLEAR(size_t(width) * height * 4));
    if (words == nullptr) return false;
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const uint8_t* p = rgba + 4 * i;
        // Input bytes are red, green, blue, alpha; they are packed as 0xAARRGGBB for PNG_Encode.
        words[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    int size = 0;
    uint8_t* file = PNG_Encode(words, width, height, &size);
    MEM_FREE(words);
    const bool written = file != nullptr && LoadSave_WriteSaveFile(name, file, size);
    MEM_FREE(file);
    return written;
}

uint8_t* GR_Make_BMP(const uint32_t* pixels, int width, int height, int* fileSize, int step)
{
    *fileSize = 0;
    // step is the byte distance between source pixels; at least 4 are needed because each pixel is
    // read as one 4-byte word.
    if (pixels == nullptr || width < 1 || height < 1 || step < 4) return nullptr;
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, padded to 16.
    const int64_t rowSize = (int64_t(width) * 3 + 3) & ~int64_t(3);
    const int64_t dataSize = rowSize * height;
    // The total must fit the 32-bit size fields and the int result.
    if (dataSize + kBmpHeaderSize > INT32_MAX) return nullptr;
    const int total = int(dataSize) + kBmpHeaderSize;
    auto* file = static_cast<uint8_t*>(MEM_ALLOC(size_t(total)));
    if (file == nullptr) return nullptr;
    file[0] = 'B';
    file[1] = 'M';
    PutLE32(file + 2, uint32_t(total));
    PutLE32(file + 10, kBmpHeaderSize);
    PutLE32(file + 14, kBmpInfoSize);
    PutLE32(file + 18, uint32_t(width));
    PutLE32(file + 22, uint32_t(height));
    PutLE16(file + 26, 1);
    PutLE16(file + 28, 24);
    PutLE32(file + 34, uint32_t(dataSize));
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        // With a positive height BMP rows run bottom-up, so source row 0 becomes the file's last
        // row.
        uint8_t* out = file + kBmpHeaderSize + rowSize * (height - 1 - y);
        // Source rows lie width * step bytes apart.
        const uint8_t* in = bytes + size_t(y) * width * step;
        for (int x = 0; x < width; ++x) {
            uint32_t word = 0;
            std::memcpy(&word, in + size_t(x) * step, sizeof word);
            out[3 * x] = uint8_t(word);
            out[3 * x + 1] = uint8_t(word >> 8);
            out[3 * x + 2] = uint8_t(word >> 16);
        }
    }
    *fileSize = total;
    return file;
}
