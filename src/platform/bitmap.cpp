/*
 * Keeps a bitmap's image as one memory-manager block shaped like a bitmap file without its magic,
 * and builds, checks and converts such blocks. TBitmap gets a block in several ways: ScanLine
 * allocates one on first use from the set geometry, LoadFromStream copies a file out of a stream,
 * and Assign and AttachBlock take one made elsewhere. Every block that arrives from outside goes
 * through TakeBlock, which checks the header against the block's size before any field changes.
 * Loading turns bottom-up rows top row first and widens 8-bit images to 32-bit through their
 * palette; BitmapLoader holds one 32-bit block and hands out fresh copies of it as bitmaps.
 */
#include "platform/bitmap.h"

#include <climits>
#include <cstring>

#include "foundation/memory_manager.h"
#include "foundation/stream.h"

namespace {

// Header word offsets inside a block (file offsets minus the 2-byte magic).
constexpr int32_t kOffsetPixelOffset = 8;
constexpr int32_t kOffsetInfoSize = 12;
constexpr int32_t kOffsetWidth = 16;
constexpr int32_t kOffsetHeight = 20;
constexpr int32_t kOffsetPlanes = 24;
constexpr int32_t kOffsetBitCount = 26;
constexpr int32_t kOffsetCompression = 28;
constexpr int32_t kOffsetColoursUsed = 44;
// The magic that the block leaves out, counted by the pixel offset word.
constexpr int32_t kMagicSize = 2;
// The smallest information header there is (BITMAPINFOHEADER).
constexpr uint32_t kInfoHeaderSize = 40;
// Compression codes whose pixels are plain rows: none, and bit-field masks.
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
// Palette entries of an 8-bit image when the header gives no count.
constexpr uint32_t kMaxPaletteEntries = 256;

// Reads byte by byte, so it works at any alignment and gives the same value whatever the host's
// byte order.
uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Bits per pixel for a format code; 15-bit pixels take 16 bits each in a row, and any code other
// than 1 to 6 counts as 32.
int32_t BitsOf(int32_t format) {
    switch (format) {
        case kPixelFormat1Bit: return 1;
        case kPixelFormat4Bit: return 4;
        case kPixelFormat8Bit: return 8;
        case kPixelFormat15Bit:
        case kPixelFormat16Bit: return 16;
        case kPixelFormat24Bit: return 24;
        default: return 32;
    }
}

// The reverse mapping for a header's bit-count word: any count not listed, such as 0, 2 or 32, is
// taken as 32-bit.
int32_t FormatOf(uint16_t bitCount) {
    switch (bitCount) {
        case 1: return kPixelFormat1Bit;
        case 4: return kPixelFormat4Bit;
        case 8: return kPixelFormat8Bit;
        case 15: return kPixelFormat15Bit;
        case 16: return kPixelFormat16Bit;
        case 24: return kPixelFormat24Bit;
        default: return kPixelFormat32Bit;
    }
}

// A fresh block with the header of a plain image of the given geometry.
uint8_t* NewBlock(int32_t width, int32_t height, uint16_t bitCount, int32_t pixelBytes, int32_t* size) {
    *size = kBitmapHeaderSize + pixelBytes;
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(*size)));
    // The offset counts the missing magic: 52 + 2 = 54, so TakeBlock's offset - 2 puts the rows
    // right after the header at block + 52.
    PutLE32(block + kOffsetPixelOffset, kBitmapHeaderSize + kMagicSize);
    PutLE32(block + kOffsetInfoSize, kInfoHeaderSize);
    PutLE32(block + kOffsetWidth, static_cast<uint32_t>(width));
    PutLE32(block + kOffsetHeight, static_cast<uint32_t>(height));
    PutLE16(block + kOffsetPlanes, 1);
    PutLE16(block + kOffsetBitCount, bitCount);
    PutLE32(block + kOffsetCompression, kCompressionNone);
    return block;
}

// Rows x stride bytes as an i32, or -1 when that does not fit.
int32_t ImageBytes(int32_t stride, int32_t height) {
    // The product is taken in 64 bits, and the limit leaves room for the 52-byte header so that
    // header plus rows still fits an i32; a stride of 4 with 600,000,000 rows gives 2,400,000,000
    // and so -1.
    int64_t bytes = static_cast<int64_t>(stride) * height;
    return bytes <= INT32_MAX - kBitmapHeaderSize ? static_cast<int32_t>(bytes) : -1;
}

}  // namespace

int32_t Bitmap_Stride(int32_t format, int32_t width) {
    if (width <= 0) return 0;
    int64_t bits = static_cast<int64_t>(width) * BitsOf(format);
    // Example: width 3 at 24 bits is 72 bits; (72 + 31) / 32 = 3 words, so 12 bytes per row, 3 of
    // them padding.
    int64_t stride = (bits + 31) / 32 * 4;  // rows end on a 4-byte boundary
    return stride <= INT32_MAX ? static_cast<int32_t>(stride) : 0;
}

// ---- TBitmap ---------------------------------------------------------------------

TBitmap* TBitmap_Create() { return new TBitmap(); }

TBitmap::~TBitmap() {
    if (m_block != nullptr) MEM_FREE(m_block);
}

void TBitmap::UpdateStride() { m_stride = Bitmap_Stride(m_format, m_width); }

// A change of geometry drops the pixels: rows of the old size would no longer
// fit the block that holds them.
void TBitmap::SetWidth(int32_t width) {
    // Every setter counts as a change, even when the value is the same; only a different value
    // frees the pixels. A negative width is kept as 0, which gives a stride of 0.
    Changed();
    if (width != m_width) FreeImage();
    m_width = width > 0 ? width : 0;
    UpdateStride();
}

void TBitmap::SetHeight(int32_t height) {
    Changed();
    if (height != m_height) FreeImage();
    m_height = height > 0 ? height : 0;
}

void TBitmap::SetPixelFormat(int32_t format) {
    Changed();
    if (format != m_format) FreeImage();
    // A code outside 1..7 is compared unclamped before it falls back to 32-bit, so such a code
    // always drops the image.
    m_format = (format >= kPixelFormat1Bit && format <= kPixelFormat32Bit) ? format : kPixelFormat32Bit;
    UpdateStride();
}

uint8_t* TBitmap::ScanLine(int32_t row, uint8_t** rowPointer, int32_t* stride) {
    if (m_block == nullptr) {
        // The first call builds a block from the current width, height and format. A size that
        // does not fit leaves no block and returns null, so a later call tries again; a height of
        // 0 gives a header-only block.
        int32_t bytes = ImageBytes(m_stride, m_height);
        if (bytes < 0) {
            if (rowPointer != nullptr) *rowPointer = nullptr;
            return nullptr;
        }
        m_block = NewBlock(m_width, m_height, static_cast<uint16_t>(BitsOf(m_format)), bytes, &m_blockSize);
        m_pixels = m_block + kBitmapHeaderSize;
    }
    if (rowPointer != nullptr)
        *rowPointer = (row >= 0 && row < m_height) ? m_pixels + static_cast<int64_t>(m_stride) * row : nullptr;
    if (stride != nullptr) *stride = m_stride;
    return m_pixels;
}

void TBitmap::FreeImage() {
    Changed();
    // Width, height, format and stride stay, so the next ScanLine builds a fresh block of the same
    // geometry.
    if (m_block != nullptr) MEM_FREE(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
}

const uint8_t* TBitmap::Block(int32_t* size) const {
    if (size != nullptr) *size = m_blockSize;
    return m_block;
}

void TBitmap::Assign(const IBitmap* other) {
    FreeImage();
    // The image is freed first, so passing null or this bitmap itself leaves no image but keeps
    // the geometry.
    if (other == nullptr || other == this) return;
    m_width = other->GetWidth();
    m_height = other->GetHeight();
    m_format = other->GetPixelFormat();
    UpdateStride();
    int32_t size = 0;
    const uint8_t* block = other->Block(&size);
    // Without a source block only the geometry is copied; the pixels come from the next ScanLine.
    if (block == nullptr || size <= 0) return;
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(size)));
    memcpy(copy, block, static_cast<size_t>(size));
    // A copy whose header fails TakeBlock's checks is freed, leaving the geometry taken from other
    // and no image.
    if (!TakeBlock(copy, size)) MEM_FREE(copy);
}

// Checks a block's header against its size and makes it this bitmap's image.
// Rows that would reach past the block are refused, whatever the header says.
bool TBitmap::TakeBlock(uint8_t* block, int32_t size) {
    if (size < kBitmapHeaderSize) return false;
    uint32_t offset = GetLE32(block + kOffsetPixelOffset);
    int32_t width = static_cast<int32_t>(GetLE32(block + kOffsetWidth));
    int32_t height = static_cast<int32_t>(GetLE32(block + kOffsetHeight));
    // A negative height marks a file stored top row first; INT32_MIN has no positive counterpart,
    // stays negative and is refused below.
    if (height < 0 && height != INT32_MIN) height = -height;  // top-down file
    int32_t format = FormatOf(GetLE16(block + kOffsetBitCount));
    int32_t stride = Bitmap_Stride(format, width);
    // The pixel offset must at least clear the magic and the 52-byte header.
    if (width <= 0 || height <= 0 || stride <= 0 || offset < kMagicSize + kBitmapHeaderSize) return false;
    int32_t bytes = ImageBytes(stride, height);
    // Rows must fit: offset - 2 + bytes <= size, written as a subtraction so nothing overflows.
    // With size 100, stride 12 and height 4, bytes is 48 and the offset may be at most 54.
    if (bytes < 0 || bytes > size || offset - kMagicSize > static_cast<uint32_t>(size - bytes)) return false;
    // The old block is freed and the new one owned only once every check has passed; on false the
    // caller still owns the block.
    if (m_block != nullptr) MEM_FREE(m_block);
    m_block = block;
    m_blockSize = size;
    m_pixels = block + (offset - kMagicSize);
    m_width = width;
    m_height = height;
    m_format = format;
    m_stride = stride;
    return true;
}

void TBitmap::AttachBlock(uint8_t* block, int32_t size) {
    FreeImage();
    if (block == nullptr) return;
    // Unlike TakeBlock, AttachBlock owns the block even when it is refused, and frees it.
    if (!TakeBlock(block, size)) {
        MEM_FREE(block);
        return;
    }
    // The block holds a 32-bit image, whatever its bit-count word says.
    m_format = kPixelFormat32Bit;
    UpdateStride();
}

void TBitmap::FlipRows() {
    // Rows are swapped in pairs from the outside in, padding included; with an odd height the
    // middle row stays where it is.
    for (int32_t top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = m_pixels + static_cast<int64_t>(m_stride) * top;
        uint8_t* b = m_pixels + static_cast<int64_t>(m_stride) * bottom;
        for (int32_t i = 0; i < m_stride; ++i) {
            uint8_t t = a[i];
            a[i] = b[i];
            b[i] = t;
        }
    }
}

// An 8-bit image becomes 32-bit through its palette of (blue, green, red,
// unused) entries, which follows the information header; alpha is 255.  An
// index beyond the palette gives opaque black.
bool TBitmap::ConvertPalettedTo32() {
    uint32_t infoSize = GetLE32(m_block + kOffsetInfoSize);
    uint32_t used = GetLE32(m_block + kOffsetColoursUsed);
    // A count of 0, or one above 256, means a full 256-entry palette.
    uint32_t entries = (used == 0 || used > kMaxPaletteEntries) ? kMaxPaletteEntries : used;
    // The palette starts right after the information header: 12 + 40 = 52 for the smallest one.
    // Entries are capped by the room up to the pixels; pixels at block + 1076 leave 1024 bytes,
    // room for all 256.
    int64_t paletteStart = kOffsetInfoSize + static_cast<int64_t>(infoSize);
    int64_t paletteRoom = (m_pixels - m_block) - paletteStart;
    if (paletteRoom < 0) return false;
    if (static_cast<int64_t>(entries) * 4 > paletteRoom) entries = static_cast<uint32_t>(paletteRoom / 4);
    const uint8_t* palette = m_block + paletteStart;

    int32_t stride = Bitmap_Stride(kPixelFormat32Bit, m_width);
    int32_t bytes = ImageBytes(stride, m_height);
    if (bytes < 0) return false;
    int32_t size = 0;
    uint8_t* block = NewBlock(m_width, m_height, 32, bytes, &size);
    uint8_t* out = block + kBitmapHeaderSize;
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* row = m_pixels + static_cast<int64_t>(m_stride) * y;
        for (int32_t x = 0; x < m_width; ++x, out += 4) {
            uint8_t index = row[x];
            // The index is compared with the capped count, so indices beyond the room that was
            // there turn black rather than reading past the palette.
            const uint8_t* entry = index < entries ? palette + 4 * index : nullptr;
            out[0] = entry != nullptr ? entry[0] : 0;
            out[1] = entry != nullptr ? entry[1] : 0;
            out[2] = entry != nullptr ? entry[2] : 0;
            out[3] = 255;
        }
    }
    // The new block goes through TakeBlock like any other, which frees the 8-bit block and takes
    // 32 as the format from the header's bit count.
    if (TakeBlock(block, size)) return true;
    MEM_FREE(block);
    return false;
}

bool TBitmap::LoadFromStream(CStream* stream) {
    FreeImage();
    if (stream == nullptr) return false;
    int32_t left = stream->Remaining();
    if (left < kMagicSize) return false;
    const uint8_t* at = stream->GetBuffer() + stream->GetPosition();
    if (at[0] != 'B' || at[1] != 'M') return false;
    int32_t size = left - kMagicSize;
    // At least one byte is allocated, so a stream holding only "BM" still gets a block, which the
    // size check below refuses.
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(size > 0 ? size : 1)));
    memcpy(block, at + kMagicSize, static_cast<size_t>(size));
    stream->Seek(0, 2);
    // Read here because TakeBlock turns the height positive.
    bool topDown = size >= kBitmapHeaderSize && static_cast<int32_t>(GetLE32(block + kOffsetHeight)) < 0;
    uint32_t compression = size >= kBitmapHeaderSize ? GetLE32(block + kOffsetCompression) : 0;
    // Only uncompressed and bit-field rows are accepted; any other compression code is refused.
    bool plainRows = compression == kCompressionNone || compression == kCompressionBitFields;
    bool ok = size >= kBitmapHeaderSize && GetLE32(block + kOffsetInfoSize) >= kInfoHeaderSize && plainRows &&
              TakeBlock(block, size);
    if (!ok) {
        MEM_FREE(block);
        Changed();
        return false;
    }
    // Files store the bottom row first (unless the height is negative);
    // memory holds the top row first.
    if (!topDown) FlipRows();
    // Only 8-bit images are converted; 1-bit and 4-bit images keep their own format. A failed
    // conversion leaves no image.
    if (m_format == kPixelFormat8Bit && !ConvertPalettedTo32()) {
        FreeImage();
        return false;
    }
    Changed();
    return true;
}

// ---- BitmapLoader -----------------------------------------------------------------

BitmapLoader::~BitmapLoader() {
    if (m_block != nullptr) MEM_FREE(m_block);
}

IBitmap* BitmapLoader::GetFrame(int32_t i) {
    if (i < 0 || i >= m_frames || m_block == nullptr) return nullptr;
    // Each call makes its own copy, so every bitmap returned owns its block and the loader's block
    // stays intact for the next call.
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(m_blockSize)));
    memcpy(copy, m_block, static_cast<size_t>(m_blockSize));
    TBitmap* bitmap = TBitmap_Create();
    // A copy whose header fails the checks yields a bitmap with no image rather than null.
    bitmap->AttachBlock(copy, m_blockSize);
    return bitmap;
}

BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return nullptr;
    // At 32 bits a row is exactly width x 4 bytes with no padding, so the caller's pixels copy
    // over the rows one to one; width 3 gives 12 bytes.
    int32_t bytes = ImageBytes(Bitmap_Stride(kPixelFormat32Bit, width), height);
    if (bytes < 0) return nullptr;
    int32_t size = 0;
    uint8_t* block = NewBlock(width, height, 32, bytes, &size);
    memcpy(block + kBitmapHeaderSize, pixels, static_cast<size_t>(bytes));
    return new BitmapLoader(block, size, 1);
}

// ---- Embedded images ---------------------------------------------------------------

namespace {
// Null until EmbeddedImage_SetTable runs; until then every lookup gives null or 0.
const uint8_t* g_imageTable = nullptr;  // built into the program: trusted
}

void EmbeddedImage_SetTable(const uint8_t* table) { g_imageTable = table; }

const uint8_t* EmbeddedImage_Data(int32_t n) {
    if (g_imageTable == nullptr || n < 0 || static_cast<uint32_t>(n) >= GetLE32(g_imageTable)) return nullptr;
    // Entry n lies at 4 + 8n, its size word first and its offset word after it; for n = 2 the
    // offset is read at 24.
    return g_imageTable + GetLE32(g_imageTable + 4 + 8 * n + 4);
}

uint32_t EmbeddedImage_Size(int32_t n) {
    if (g_imageTable == nullptr || n < 0 || static_cast<uint32_t>(n) >= GetLE32(g_imageTable)) return 0;
    return GetLE32(g_imageTable + 4 + 8 * n);
}
