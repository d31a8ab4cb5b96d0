#pragma once
// Device-independent bitmaps of the platform layer (`IBitmap` / `TBitmap`),
// the decoder over an image in memory (`IBitmapLoader` / `BitmapLoader`), and
// the table of images built into the program.
//
// A bitmap keeps its image as one block laid out like a bitmap file without
// its 2-byte "BM" magic: 12 bytes of the file header, the 40-byte information
// header, then the pixel rows.  Header words keep their file meaning, so the
// pixel offset word counts the magic and the rows start at
// block + offset - 2.  Block offsets of the header words:
//   8 pixel offset (u32), 12 information size (u32), 16 width (i32),
//   20 height (i32), 24 planes (u16), 26 bit count (u16), 28 compression (u32),
//   44 colours used (u32); the palette (if any) follows the information header.
// Rows are padded to 4 bytes, as in the file, and after loading lie top row
// first in memory.
#include <cstdint>

class CStream;

// Pixel format codes.
enum BitmapPixelFormat : int32_t {
    kPixelFormat1Bit = 1,
    kPixelFormat4Bit = 2,
    kPixelFormat8Bit = 3,
    kPixelFormat15Bit = 4,
    kPixelFormat16Bit = 5,
    kPixelFormat24Bit = 6,
    kPixelFormat32Bit = 7,  // also the code for any other bit count
};

// Bytes before the pixel rows in a block made here (file header rest + information header).
constexpr int32_t kBitmapHeaderSize = 52;

struct IBitmap {
    virtual ~IBitmap() = default;
    // Reads a bitmap file from the stream's position; false (and no image)
    // when it is not one or is damaged.
    virtual bool LoadFromStream(CStream* stream) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetPixelFormat(int32_t format) = 0;
    virtual int32_t GetPixelFormat() const = 0;
    // The start of the pixels (allocating the block on first use); the row's
    // address and the stride go to the out parameters (row null outside the image).
    virtual uint8_t* ScanLine(int32_t row, uint8_t** rowPointer, int32_t* stride) = 0;
    virtual void Nop() = 0;
    virtual void Assign(const IBitmap* other) = 0;
    virtual void FreeImage() = 0;
    virtual int32_t Reserved() const = 0;
    // Takes ownership of a memory-manager block holding a 32-bit image.
    virtual void AttachBlock(uint8_t* block, int32_t size) = 0;
    // The image block and its size (null when there is none); Assign copies it.
    virtual const uint8_t* Block(int32_t* size) const = 0;
};

class TBitmap : public IBitmap {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    bool LoadFromStream(CStream* stream) override;
    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetPixelFormat(int32_t format) override;
    int32_t GetPixelFormat() const override { return m_format; }
    uint8_t* ScanLine(int32_t row, uint8_t** rowPointer, int32_t* stride) override;
    void Nop() override {}
    void Assign(const IBitmap* other) override;
    void FreeImage() override;
    int32_t Reserved() const override { return m_reserved; }
    void AttachBlock(uint8_t* block, int32_t size) override;
    const uint8_t* Block(int32_t* size) const override;

    int32_t GetStride() const { return m_stride; }
    int32_t ChangeCount() const { return m_changes; }

private:
    void Changed() { ++m_changes; }
    void UpdateStride();
    // Takes a block whose header has been checked and sets the fields from it.
    bool TakeBlock(uint8_t* block, int32_t size);
    bool ConvertPalettedTo32();
    void FlipRows();

    uint8_t* m_block = nullptr;  // the image block, allocated on first use
    int32_t m_reserved = 0;
    uint8_t* m_pixels = nullptr;  // start of the rows inside the block
    int32_t m_blockSize = 0;
    int32_t m_format = kPixelFormat32Bit;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;        // bytes per row, padded to 4
    [[maybe_unused]] int32_t m_counter = -1;
    int32_t m_changes = -1;      // raised by every setter, load and free
};

TBitmap* TBitmap_Create();

// Bytes in a padded row of `width` pixels of the format (0 for a bad width).
int32_t Bitmap_Stride(int32_t format, int32_t width);

struct IBitmapLoader {
    virtual ~IBitmapLoader() = default;
    virtual bool Query() = 0;
    virtual int32_t FrameCount() const = 0;
    // A new bitmap of frame i, or null when i is not a frame.
    virtual IBitmap* GetFrame(int32_t i) = 0;
};

class BitmapLoader : public IBitmapLoader {
public:
    BitmapLoader(uint8_t* block, int32_t size, int32_t frames) : m_block(block), m_blockSize(size), m_frames(frames) {}
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    bool Query() override { return false; }
    int32_t FrameCount() const override { return m_frames; }
    IBitmap* GetFrame(int32_t i) override;

private:
    uint8_t* m_block;  // a 32-bit image block (memory manager)
    int32_t m_blockSize;
    int32_t m_frames;
    [[maybe_unused]] int32_t m_reserved = 0;
    [[maybe_unused]] uint8_t m_flag = 1;
};

// A decoder over a copy of width x height 32-bit pixels (one frame); null for
// a size that is negative or too large.
BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height);

// The table of images built into the program: u32 count, then per image u32
// size and u32 offset of its bytes from the table's start.
void EmbeddedImage_SetTable(const uint8_t* table);
// Image n's bytes and size; null or 0 when n is not an image of the table.
const uint8_t* EmbeddedImage_Data(int32_t n);
uint32_t EmbeddedImage_Size(int32_t n);
