#include "platform/png_plain.h"

#include <libdeflate.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kHeaderLength = 13;
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr int kColourRgb = 2;
constexpr int kColourRgba = 6;
constexpr size_t kKeptStreamBytes = size_t(16) << 20;

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool IsType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Chunks that may come between IHDR and IDAT: they describe the image but
// change none of its pixels as they are decoded here, and libpng at worst
// warns about them.  Any other chunk sends the image to libpng.
bool Harmless(const uint8_t* type)
{
    static const char* const kKinds[] = {"sRGB", "gAMA", "cHRM", "pHYs", "tIME", "tEXt"};
    for (const char* kind : kKinds)
        if (IsType(type, kind)) return true;
    return false;
}

struct Chunk {
    const uint8_t* type;
    const uint8_t* data;
    uint32_t length;
};

// The chunk at `at`, when it lies whole inside the data and its CRC holds.
bool ReadChunk(const uint8_t* bytes, size_t size, size_t at, Chunk* chunk)
{
    if (size - at < 12) return false;
    const uint32_t length = Big32(bytes + at);
    if (length > kMaxChunkLength || size - at - 12 < length) return false;
    chunk->type = bytes + at + 4;
    chunk->data = bytes + at + 8;
    chunk->length = length;
    return libdeflate_crc32(0, chunk->type, size_t(length) + 4) == Big32(chunk->data + length);
}

uint8_t Paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

#if defined(__SSE2__)
// Four-byte pixels, one at a time in a vector register: the Sub, Average
// and Paeth filters depend on the pixel just made, so this is as wide as
// they go.  Loads come before stores, so `in` may run ahead of `out` in
// the same block.

__m128i Load4(const uint8_t* p)
{
    int32_t word;
    std::memcpy(&word, p, 4);
    return _mm_cvtsi32_si128(word);
}

void Store4(uint8_t* p, __m128i v)
{
    const int32_t word = _mm_cvtsi128_si32(v);
    std::memcpy(p, &word, 4);
}

void UnfilterSub4(const uint8_t* in, uint8_t* out, size_t bytes)
{
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < bytes; i += 4) {
        a = _mm_add_epi8(Load4(in + i), a);
        Store4(out + i, a);
    }
}

void UnfilterUp(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t bytes)
{
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(x, b));
    }
    for (; i < bytes; ++i) out[i] = uint8_t(in[i] + prev[i]);
}

void UnfilterAverage4(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t bytes)
{
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < bytes; i += 4) {
        const __m128i b = Load4(prev + i);
        // floor((a + b) / 2): the rounded-up mean less the odd bit.
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(Load4(in + i), mean);
        Store4(out + i, a);
    }
}

__m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

__m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

void UnfilterPaeth4(const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t bytes)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero;  // 16-bit lanes: the pixel to the left, above-left
    for (size_t i = 0; i < bytes; i += 4) {
        const __m128i b = _mm_unpacklo_epi8(Load4(prev + i), zero);
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i pa = Abs16(bc), pb = Abs16(ac), pc = Abs16(_mm_add_epi16(bc, ac));
        // a when pa <= pb and pa <= pc; else b when pb <= pc; else c.
        const __m128i useC = _mm_cmplt_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i useB = _mm_cmplt_epi16(pb, pa);
        const __m128i predictor = Select(useC, c, Select(useB, b, a));
        const __m128i pixel = _mm_add_epi8(Load4(in + i), _mm_packus_epi16(predictor, zero));
        Store4(out + i, pixel);
        a = _mm_unpacklo_epi8(pixel, zero);
        c = b;
    }
}
#endif

// Undoes one row's filter: `in` holds the filtered bytes, `out` receives the
// row, `prev` is the row above (zeros for the first).  `in` may lie after
// `out` in the same block (it is read before `out` reaches it).
bool Unfilter(int filter, const uint8_t* in, uint8_t* out, const uint8_t* prev, size_t bytes, size_t bpp)
{
#if defined(__SSE2__)
    if (bpp == 4) {
        switch (filter) {
        case 0: std::memmove(out, in, bytes); return true;
        case 1: UnfilterSub4(in, out, bytes); return true;
        case 2: UnfilterUp(in, out, prev, bytes); return true;
        case 3: UnfilterAverage4(in, out, prev, bytes); return true;
        case 4: UnfilterPaeth4(in, out, prev, bytes); return true;
        default: return false;
        }
    }
#endif
    switch (filter) {
    case 0: std::memmove(out, in, bytes); return true;
    case 1:
        for (size_t i = 0; i < bpp; ++i) out[i] = in[i];
        for (size_t i = bpp; i < bytes; ++i) out[i] = uint8_t(in[i] + out[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(in[i] + prev[i]);
        return true;
    case 3:
        for (size_t i = 0; i < bpp; ++i) out[i] = uint8_t(in[i] + (prev[i] >> 1));
        for (size_t i = bpp; i < bytes; ++i) out[i] = uint8_t(in[i] + ((out[i - bpp] + prev[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < bpp; ++i) out[i] = uint8_t(in[i] + prev[i]);
        for (size_t i = bpp; i < bytes; ++i) out[i] = uint8_t(in[i] + Paeth(out[i - bpp], prev[i], prev[i - bpp]));
        return true;
    default: return false;
    }
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Makes the block hold at least `bytes`.
void Reserve(PixelBlock* block, size_t bytes)
{
    if (block->bytes != nullptr && block->capacity >= bytes) return;
    block->bytes.reset();  // the old block goes before the new one is taken
    block->bytes.reset(new uint8_t[bytes]);
    block->capacity = bytes;
}

}  // namespace

bool PngPlain_Decode(const uint8_t* data, size_t size, uint32_t maxSide, PixelBlock* block, uint32_t* width,
                     uint32_t* height)
{
    if (data == nullptr || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
        return false;
    }
    size_t at = sizeof kSignature;
    Chunk chunk{};
    if (!ReadChunk(data, size, at, &chunk) || !IsType(chunk.type, "IHDR") || chunk.length != kHeaderLength) {
        return false;
    }
    const uint32_t w = Big32(chunk.data), h = Big32(chunk.data + 4);
    const int depth = chunk.data[8], colour = chunk.data[9];
    if (w == 0 || h == 0 || w > maxSide || h > maxSide || depth != 8 || (colour != kColourRgb && colour != kColourRgba) ||
        chunk.data[10] != 0 || chunk.data[11] != 0 || chunk.data[12] != 0) {
        return false;
    }
    at += size_t(chunk.length) + 12;
    // Up to the first IDAT, then every IDAT of the run, gathered.
    // Kept by the thread from image to image (a fresh block of this size
    // would be mapped and unmapped each time), unless an image left it large.
    thread_local std::vector<uint8_t> stream;
    struct Trim {
        ~Trim()
        {
            stream.clear();
            if (stream.capacity() > kKeptStreamBytes) std::vector<uint8_t>().swap(stream);
        }
    } trim;
    bool inImage = false;
    for (;;) {
        if (!ReadChunk(data, size, at, &chunk)) {
            if (inImage) break;  // libpng reads no further either
            return false;
        }
        if (IsType(chunk.type, "IDAT")) {
            inImage = true;
            stream.insert(stream.end(), chunk.data, chunk.data + chunk.length);
        } else if (inImage) {
            break;
        } else if (!Harmless(chunk.type)) {
            return false;
        }
        at += size_t(chunk.length) + 12;
    }
    const size_t bpp = colour == kColourRgba ? 4 : 3;
    const size_t rowBytes = size_t(w) * bpp;
    const size_t filtered = (rowBytes + 1) * h;
    // RGBA rows are unfiltered in place (each row lands before its filtered
    // bytes); RGB rows are inflated into a block of their own and widened
    // into the pixel block.
    std::unique_ptr<uint8_t[]> rgb;
    uint8_t* inflated = nullptr;
    if (bpp == 4) {
        Reserve(block, filtered);
        inflated = block->bytes.get();
    } else {
        rgb.reset(new uint8_t[filtered]);
        inflated = rgb.get();
    }
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(libdeflate_alloc_decompressor());
    if (inflater == nullptr) return false;
    size_t used = 0, produced = 0;
    if (libdeflate_zlib_decompress_ex(inflater.get(), stream.data(), stream.size(), inflated, filtered, &used,
                                      &produced) != LIBDEFLATE_SUCCESS ||
        used != stream.size() || produced != filtered) {
        return false;
    }
    const std::vector<uint8_t> zeros(rowBytes, 0);
    if (bpp == 4) {
        uint8_t* pixels = inflated;
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* in = pixels + size_t(y) * (rowBytes + 1);
            uint8_t* out = pixels + size_t(y) * rowBytes;
            const uint8_t* prev = y == 0 ? zeros.data() : out - rowBytes;
            if (!Unfilter(in[0], in + 1, out, prev, rowBytes, bpp)) return false;
        }
        *width = w;
        *height = h;
        return true;
    }
    Reserve(block, size_t(w) * h * 4);
    std::vector<uint8_t> rows[2] = {std::vector<uint8_t>(rowBytes, 0), std::vector<uint8_t>(rowBytes, 0)};
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* in = inflated + size_t(y) * (rowBytes + 1);
        std::vector<uint8_t>& row = rows[y & 1];
        if (!Unfilter(in[0], in + 1, row.data(), rows[(y + 1) & 1].data(), rowBytes, bpp)) return false;
        uint8_t* out = block->bytes.get() + size_t(y) * w * 4;
        for (uint32_t x = 0; x < w; ++x) {
            out[x * 4] = row[x * 3];
            out[x * 4 + 1] = row[x * 3 + 1];
            out[x * 4 + 2] = row[x * 3 + 2];
            out[x * 4 + 3] = 0xFF;
        }
    }
    *width = w;
    *height = h;
    return true;
}

bool Png_WithinPixelBudget(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height)
{
    *width = *height = 0;
    // Signature, then the IHDR chunk's length and type, then width and height.
    constexpr size_t kSizesEnd = sizeof kSignature + 16;
    if (data == nullptr || size < kSizesEnd || std::memcmp(data, kSignature, sizeof kSignature) != 0 ||
        !IsType(data + sizeof kSignature + 4, "IHDR")) {
        return true;
    }
    *width = Big32(data + sizeof kSignature + 8);
    *height = Big32(data + sizeof kSignature + 12);
    return uint64_t(*width) * *height <= kMaxImagePixels;
}
