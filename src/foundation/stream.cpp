#include "foundation/stream.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/console.h"
#include "foundation/hex.h"
#include "foundation/memory_manager.h"

namespace {

// Sizes and positions are kept as i64 but only their low 32 bits are used:
// no stream grows beyond this.
constexpr int64_t kMaxStreamSize = std::numeric_limits<int32_t>::max();

// zlib works through buffers of this size on both sides.
constexpr int kZChunk = 16384;

CStream::FileSource g_fileSource = &CStream::ReadPlainFile;

using stream_le::Get32;
using stream_le::Get64;
using stream_le::Put32;
using stream_le::Put64;

}  // namespace

// ---- life cycle --------------------------------------------------------------

CStream::CStream(int32_t capacity) {
    if (capacity > 0) {
        m_buffer = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
        m_size = capacity;
    }
}

CStream::~CStream() { FreeBuffer(); }

void CStream::Delete(CStream* stream) { delete stream; }

void CStream::FreeBuffer() {
    if (m_buffer != nullptr && m_notOwned == 0) MemoryManager::Free(m_buffer);
    m_buffer = nullptr;
    m_size = 0;
}

void CStream::Attach(void* buffer, int32_t size) {
    if (buffer != m_buffer) FreeBuffer();
    m_buffer = static_cast<uint8_t*>(buffer);
    m_size = (buffer != nullptr && size > 0) ? size : 0;
    m_position = 0;
}

int32_t CStream::Remaining() const {
    if (m_position < 0 || m_position >= m_size) return 0;
    return static_cast<int32_t>(m_size - m_position);
}

void CStream::MarkFailed() {
    m_failed = true;
    // Every later read of this stream fails too, rather than reading on from
    // the middle of a value.
    if (m_position >= 0 && m_position < m_size) m_position = m_size;
}

int32_t CStream::Seek(int32_t offset, int origin) {
    switch (origin) {
        case 0: m_position = offset; break;
        case 1: m_position = static_cast<int32_t>(static_cast<uint32_t>(m_position) + static_cast<uint32_t>(offset)); break;
        case 2: m_position = static_cast<int32_t>(static_cast<uint32_t>(m_size) + static_cast<uint32_t>(offset)); break;
        default: break;
    }
    return static_cast<int32_t>(m_position);
}

// ---- raw reads and writes ------------------------------------------------------

// Makes room for `needed` bytes at the position: the new size is the larger of
// twice the old size, position + needed and `minimum`.  A view (not-owned
// buffer) that must grow first becomes an owned copy: the borrowed bytes are
// never reallocated.
bool CStream::Reserve(int64_t needed, int64_t minimum) {
    if (m_position < 0) return false;
    if (needed <= m_size - m_position) return true;
    int64_t newSize = m_size * 2;
    if (m_position + needed > newSize) newSize = m_position + needed;
    if (newSize < minimum) newSize = minimum;
    if (newSize > kMaxStreamSize) {
        // Doubling would pass the 32-bit limit: ask only for what is needed.
        newSize = m_position + needed;
        if (newSize > kMaxStreamSize) return false;
    }
    if (m_notOwned != 0) {
        auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(newSize), __FILE__, __LINE__, true));
        if (block == nullptr) return false;
        if (m_buffer != nullptr && m_size > 0) memcpy(block, m_buffer, static_cast<size_t>(m_size));
        m_buffer = block;
        m_notOwned = 0;
    } else {
        auto* block = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_buffer, static_cast<size_t>(newSize), __FILE__, __LINE__));
        if (block == nullptr) return false;
        m_buffer = block;
    }
    m_size = newSize;
    return true;
}

int32_t CStream::Read(void* dest, int32_t n) {
    if (dest == nullptr || n < 1) return 0;
    int32_t count = Remaining();
    if (count > n) count = n;
    if (count < 1) return 0;
    memcpy(dest, m_buffer + m_position, static_cast<size_t>(count));
    m_position += count;
    return count;
}

int32_t CStream::Write(const void* src, int32_t n) {
    if (src == nullptr || n < 1) return 0;
    if (!Reserve(n, 0)) return 0;
    memcpy(m_buffer + m_position, src, static_cast<size_t>(n));
    m_position += n;
    return n;
}

// ---- typed values --------------------------------------------------------------

void CStream::WriteIntegerGrowing(int32_t value) {
    if (!Reserve(4, 4)) return;
    Put32(m_buffer + m_position, static_cast<uint32_t>(value));
    m_position += 4;
}

void CStream::WriteRealGrowing(double value) {
    if (!Reserve(8, 8)) return;
    Put64(m_buffer + m_position, RealBits(value));
    m_position += 8;
}

void CStream::WriteString(const char* text) {
    // No text (a real's cell, most of a saved game) is only its 0 length.
    if (text == nullptr || text[0] == '\0') return WriteInteger(0);
    size_t length = strlen(text);
    if (length > static_cast<size_t>(kMaxStreamSize) - 4) return;
    // The length and the bytes grow the buffer in two steps, as two writes:
    // the capacity that results is part of what a compressed copy of the
    // stream holds, so it must not depend on how the writes were grouped.
    if (!Reserve(4, 4) || (length > 0 && !Reserve(4 + static_cast<int64_t>(length), 0))) return;
    WriteInteger(static_cast<int32_t>(length));
    Write(text, static_cast<int32_t>(length));
}

bool CStream::TakeTyped(void* dest, int32_t width) {
    if (Remaining() < width) {
        // At the end, beyond it, or with too few bytes left: no value.
        MarkFailed();
        return false;
    }
    memcpy(dest, m_buffer + m_position, static_cast<size_t>(width));
    m_position += width;
    return true;
}

// The inline reads found fewer bytes than they need: no value, and the stream failed.
int32_t CStream::ReadIntegerShort() {
    MarkFailed();
    return 0;
}

double CStream::ReadRealShort() {
    MarkFailed();
    return 0.0;
}


char* CStream::ReadStringCopy() {
    int32_t length = ReadInteger();
    if (length == 0) return nullptr;  // also what a failed read of the length gives
    if (length < 0 || length > Remaining()) {
        // A length that the stream cannot hold is damage, not a short string.
        MarkFailed();
        return nullptr;
    }
    auto* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, true));
    Read(text, length);
    return text;
}

void CStream::ReadString(char** out) {
    if (out != nullptr) *out = ReadStringCopy();
}

// ---- sub-streams -------------------------------------------------------------------

int64_t CStream::CopyFrom(CStream* src, int64_t count, bool notOwned) {
    // A stream cannot take its own bytes: growing (or dropping) its buffer
    // would free what is being read.
    if (src == nullptr || src == this || count < 0) return 0;
    if (count == 0) {
        // The whole of src, from offset 0.  The copy is this stream's own
        // bytes, so the not-owned flag only matters for a view (below).
        int64_t written = src->m_buffer != nullptr ? Write(src->m_buffer, static_cast<int32_t>(src->m_size)) : 0;
        src->m_position = src->m_size;
        return written;
    }
    if (!notOwned) {
        int32_t n = src->Remaining();
        if (count < n) n = static_cast<int32_t>(count);
        if (n < 1) return 0;
        int32_t written = Write(src->m_buffer + src->m_position, n);
        src->m_position += written;
        return written;
    }
    // A view of the next count bytes of src.
    if (count > src->Remaining()) {
        src->MarkFailed();
        return 0;
    }
    FreeBuffer();
    m_notOwned = 1;
    m_buffer = src->m_buffer + src->m_position;
    m_size = count;
    m_position = count;
    src->m_position += count;
    return count;
}

CStream* CStream::ReadStream() {
    uint8_t bytes[4];
    if (!TakeTyped(bytes, 4)) return nullptr;
    int32_t length = static_cast<int32_t>(Get32(bytes));
    if (length < 0 || length > Remaining()) {
        MarkFailed();
        return nullptr;
    }
    auto* stream = new CStream(0);
    stream->CopyFrom(this, length, false);
    stream->m_position = 0;
    return stream;
}

// ---- files -----------------------------------------------------------------------

void CStream::SaveToFile(const char* path) const {
    if (m_buffer == nullptr || path == nullptr) return;
    FILE* file = fopen(path, "wb");
    if (file == nullptr) return;
    int64_t count = m_position < 0 ? 0 : (m_position > m_size ? m_size : m_position);
    if (count > 0) fwrite(m_buffer, 1, static_cast<size_t>(count), file);
    fclose(file);
}

uint8_t* CStream::ReadPlainFile(const char* path, int32_t* size) {
    *size = 0;
    if (path == nullptr) return nullptr;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return nullptr;
    uint8_t* block = nullptr;
    if (fseek(file, 0, SEEK_END) == 0) {
        long length = ftell(file);
        if (length >= 0 && length <= kMaxStreamSize && fseek(file, 0, SEEK_SET) == 0) {
            block = static_cast<uint8_t*>(
                MemoryManager::Alloc(length > 0 ? static_cast<size_t>(length) : 1, __FILE__, __LINE__, true));
            if (length > 0 && fread(block, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
                MemoryManager::Free(block);
                block = nullptr;
            } else {
                *size = static_cast<int32_t>(length);
            }
        }
    }
    fclose(file);
    return block;
}

void CStream::SetFileSource(FileSource source) { g_fileSource = source != nullptr ? source : &CStream::ReadPlainFile; }

void CStream::LoadFromFile(const char* name, int32_t offset) {
    FreeBuffer();
    m_notOwned = 0;
    int32_t length = 0;
    uint8_t* block = g_fileSource(name, &length);
    if (block == nullptr) return;
    if (offset < 0 || offset > length) {
        MemoryManager::Free(block);
        return;
    }
    if (offset == 0) {
        m_buffer = block;
        m_size = length;
        return;
    }
    int32_t size = length - offset;
    if (size > 0) {
        m_buffer = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, false));
        memcpy(m_buffer, block + offset, static_cast<size_t>(size));
        m_size = size;
    }
    MemoryManager::Free(block);
}

// ---- hexadecimal text -------------------------------------------------------------

void CStream::ToHex(char** out) const {
    if (out != nullptr) *out = ToHexCopy();
}

char* CStream::ToHexCopy() const {
    int64_t count = m_position < 0 ? 0 : (m_position > m_size ? m_size : m_position);
    if (count <= 0 || m_buffer == nullptr) return nullptr;
    auto* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(count) * 2 + 1, __FILE__, __LINE__, false));
    char* out = text;
    for (int64_t i = 0; i < count; ++i) out = Hex_PutByte(out, m_buffer[i]);
    text[2 * count] = '\0';
    return text;
}

bool CStream::FromHex(const char* text) {
    if (text == nullptr || text[0] == '\0') return true;
    size_t length = strlen(text);
    // The original passed bad pairs over when counting but decoded from the
    // first pairs of the text, so a bad pair in the middle shifted every byte
    // after it.  Such a text is damaged: reject it whole.
    if (length % 2 != 0 || length / 2 > static_cast<size_t>(kMaxStreamSize)) {
        m_failed = true;
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (Hex_DigitValue(text[i]) < 0) {
            m_failed = true;
            return false;
        }
    }
    int64_t count = static_cast<int64_t>(length / 2);
    uint8_t* block;
    if (m_notOwned == 0) {
        block = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_buffer, static_cast<size_t>(count), __FILE__, __LINE__));
    } else {
        block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(count), __FILE__, __LINE__, true));
        m_notOwned = 0;
    }
    m_buffer = block;
    m_size = count;
    m_position = 0;
    for (int64_t k = 0; k < count; ++k) m_buffer[k] = static_cast<uint8_t>(Hex_PairValue(text + 2 * k));
    return true;
}

// ---- scrambling ------------------------------------------------------------------------

void Scramble_BuildTables(int32_t seed, uint8_t p[256], uint8_t q[256]) {
    for (int v = 0; v < 256; ++v) p[v] = static_cast<uint8_t>(v);
    int64_t step = seed % 250 + 6;
    if (step < 0) step += 256;
    int64_t start = seed / 250;
    if (start < 0) start += 256;
    int64_t cursor = start + step;
    for (int n = 0; n < 10000; ++n) {
        // The loaders' seeds are positive; the remainder is kept in 0..253 for
        // any seed so that the swap stays inside the table.
        int64_t i = ((cursor % 254) + 254) % 254;
        uint8_t t = p[i + 1];
        p[i + 1] = p[i + 2];
        p[i + 2] = t;
        cursor += step;
    }
    q[0] = 0;
    for (int v = 1; v < 256; ++v) q[p[v]] = static_cast<uint8_t>(v);
}

namespace {

// Applies map(byte, offset) to the bytes offset .. offset + count - 1 (count
// below 1: up to the size), clipped to the buffer.
template <typename Map>
void MapRange(uint8_t* buffer, int64_t size, int32_t offset, int32_t count, Map map) {
    int64_t begin = offset < 0 ? 0 : offset;
    int64_t end = count < 1 ? size : static_cast<int64_t>(offset) + count;
    if (end > size) end = size;
    for (int64_t i = begin; i < end; ++i) buffer[i] = map(buffer[i], i);
}

}  // namespace

void CStream::Unscramble(int32_t seed, int32_t offset, int32_t count) {
    uint8_t p[256], q[256];
    Scramble_BuildTables(seed, p, q);
    MapRange(m_buffer, m_size, offset, count, [&q](uint8_t b, int64_t) { return q[b]; });
}

void CStream::Scramble(int32_t seed, int32_t offset, int32_t count) {
    uint8_t p[256], q[256];
    Scramble_BuildTables(seed, p, q);
    MapRange(m_buffer, m_size, offset, count,
             [&q](uint8_t b, int64_t i) { return static_cast<uint8_t>(q[b] - (i & 255)); });
}

// ---- compressed blocks -------------------------------------------------------------

namespace {

voidpf ZAlloc(voidpf, uInt items, uInt size) {
    uint64_t bytes = static_cast<uint64_t>(items) * size;
    if (bytes == 0 || bytes > 0x7fffffffu) return Z_NULL;
    return MemoryManager::Alloc(static_cast<size_t>(bytes), __FILE__, __LINE__, true);
}

void ZFree(voidpf, voidpf address) { MemoryManager::Free(address); }

// Hands what zlib put into `out` to dst; false when dst could not take it all.
bool DrainOutput(const z_stream& zs, const uint8_t* out, CStream* dst) {
    int32_t have = kZChunk - static_cast<int32_t>(zs.avail_out);
    return have == 0 || dst->Write(out, have) == have;
}

}  // namespace

int ZInflate(CStream* src, CStream* dst) {
    z_stream zs{};
    zs.zalloc = ZAlloc;
    zs.zfree = ZFree;
    zs.opaque = Z_NULL;
    // The blocks are of the zlib 1.2.3 format; the installed zlib checks the
    // version string against its own, so the header's version is passed.
    int ret = inflateInit_(&zs, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
    if (ret != Z_OK) return ret;
    uint8_t in[kZChunk];
    uint8_t out[kZChunk];
    do {
        int32_t got = src->Read(in, kZChunk);
        if (got == 0) break;
        zs.avail_in = static_cast<uInt>(got);
        zs.next_in = in;
        do {
            zs.avail_out = kZChunk;
            zs.next_out = out;
            ret = inflate(&zs, Z_NO_FLUSH);
            if (ret == Z_NEED_DICT || ret == Z_STREAM_ERROR) ret = Z_DATA_ERROR;
            if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR) {
                inflateEnd(&zs);
                return ret;
            }
            if (!DrainOutput(zs, out, dst)) {
                inflateEnd(&zs);
                return -1;
            }
        } while (zs.avail_out == 0 && ret != Z_STREAM_END);
    } while (ret != Z_STREAM_END);
    inflateEnd(&zs);
    return ret == Z_STREAM_END ? 0 : Z_DATA_ERROR;
}

int ZDeflate(CStream* src, CStream* dst, int level) {
    z_stream zs{};
    zs.zalloc = Z_NULL;  // deflate uses zlib's default allocators
    zs.zfree = Z_NULL;
    zs.opaque = Z_NULL;
    int ret = deflateInit_(&zs, level, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
    if (ret != Z_OK) return ret;
    uint8_t in[kZChunk];
    uint8_t out[kZChunk];
    int flush;
    do {
        int32_t got = src->Read(in, kZChunk);
        // Nothing read also finishes: a position outside the buffer must not
        // keep the loop waiting for an end it never reaches.
        flush = (got == 0 || src->GetPosition() >= src->GetSize()) ? Z_FINISH : Z_NO_FLUSH;
        zs.avail_in = static_cast<uInt>(got);
        zs.next_in = in;
        do {
            zs.avail_out = kZChunk;
            zs.next_out = out;
            ret = deflate(&zs, flush);
            if (ret == Z_STREAM_ERROR) {
                deflateEnd(&zs);
                return ret;
            }
            if (!DrainOutput(zs, out, dst)) {
                deflateEnd(&zs);
                return -1;
            }
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return 0;
}

int ZCompressStream(CStream* dst, CStream* src) {
    int32_t saved = src->GetPosition();
    src->SetPosition(0);
    auto* temp = new CStream(0);
    int ret = ZDeflate(src, temp, Z_DEFAULT_COMPRESSION);
    if (ret == 0) {
        dst->WriteInteger(temp->GetPosition());
        dst->Write(temp->GetBuffer(), temp->GetPosition());
    }
    CStream::Delete(temp);
    src->SetPosition(saved);
    return ret;
}

CStream* ZDecompressStream(CStream* src) {
    if (src->Remaining() < 4) {
        src->MarkFailed();
        return nullptr;
    }
    int32_t length = src->ReadInteger();
    if (length <= 0 || length > src->Remaining()) {
        // An empty block cannot hold a zlib stream; a longer one than the
        // stream has left is damage.
        src->MarkFailed();
        return nullptr;
    }
    CStream view(0);
    view.CopyFrom(src, length, true);
    view.SetPosition(0);
    dbg_csol.Output("ZDecompressStream %d\n", length);
    auto* result = new CStream(0);
    if (ZInflate(&view, result) != 0) {
        CStream::Delete(result);
        src->MarkFailed();
        return nullptr;
    }
    dbg_csol.Output("Done ZDecompressStream\n");
    result->SetPosition(0);
    return result;
}
