#pragma once
// CStream: the growable little-endian memory stream on which
// saved games, the ds_* string forms, resource stream loading and compressed
// image blocks are built.
//
// Byte forms (all little-endian):
//   integer           4 bytes, the i32
//   real              8 bytes, the IEEE 754 double
//   boolean           4 bytes, an i32: written 1 when the source byte is exactly 1,
//                     else 0; read: any non-zero i32 is true
//   string            i32 byte length n (0 for a null string), then n bytes, no NUL
//   sub-stream        i32 byte length n, then n bytes
//   compressed block  i32 byte length n, then n bytes of a zlib stream
//
// For a stream being written, size is the capacity and the content is the
// bytes before the position; for a stream being read, size is the data length.
//
// Untrusted input.  The streams read saved games, ds_* strings typed by users
// and game data, so every read checks what it is told against what is left:
//   - a typed read that does not have all of its bytes before the end
//     returns 0 / 0.0 / false / null;
//   - a string, sub-stream or compressed-block length that is negative or
//     larger than the bytes left is rejected (null) instead of trusted;
//   - a hexadecimal text with a bad pair is rejected whole (FromHex false).
// Such a read also marks the stream as failed (Failed(), kept until
// ClearFailed) and moves the position to the end, so that every later read of
// the same stream fails too instead of reading shifted data.  A read at the
// end, or beyond it, leaves the position where it is.  Nothing ever reads or
// writes outside the buffer, whatever the position was set to.
#include <cstdint>

// Little-endian encoding, independent of the host's byte order (compilers
// turn these into single loads and stores on little-endian hosts).
namespace stream_le {
inline void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void Put64(uint8_t* p, uint64_t v) {
    Put32(p, static_cast<uint32_t>(v));
    Put32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }
}  // namespace stream_le

class CStream {
public:
    // A stream with `capacity` bytes of fresh (cleared) buffer, position 0.
    explicit CStream(int32_t capacity = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Frees the buffer (unless not owned) and deletes the stream object.
    static void Delete(CStream* stream);

    // Takes a caller's buffer of `size` bytes, position 0.  The not-owned flag
    // is left as it is: an owned stream frees the buffer with the memory
    // manager later, so only memory-manager blocks may be attached to one.
    // A buffer that the stream held before is freed (when owned).
    void Attach(void* buffer, int32_t size);

    uint8_t* GetBuffer() const { return m_buffer; }
    int32_t GetPosition() const { return static_cast<int32_t>(m_position); }
    int32_t GetSize() const { return static_cast<int32_t>(m_size); }
    void SetPosition(int32_t position) { m_position = position; }
    bool IsNotOwned() const { return m_notOwned != 0; }
    void SetNotOwned(bool notOwned) { m_notOwned = notOwned ? 1 : 0; }
    // Bytes between the position and the end (0 when the position is outside).
    int32_t Remaining() const;

    // Origin 0: position = offset; 1: position += offset; 2: position = size + offset;
    // any other origin leaves the position.  Returns the new position.
    int32_t Seek(int32_t offset, int origin);

    // Copies min(n, size - position) bytes from the position and advances;
    // returns the count copied (0 at the end, for null dest or n < 1).
    int32_t Read(void* dest, int32_t n);
    // Writes n bytes at the position, growing the buffer when needed, and
    // advances; returns n (0 for n < 1, null src, a negative position, or a
    // buffer that cannot grow).
    int32_t Write(const void* src, int32_t n);

    // The typed writes and reads are inline for the common case (the bytes
    // fit, or are there); growing and failing take the out-of-line paths.
    // Saved games write and read hundreds of thousands of them.
    void WriteInteger(int32_t value) {
        if (Fits(4)) {
            stream_le::Put32(m_buffer + m_position, static_cast<uint32_t>(value));
            m_position += 4;
        } else {
            WriteIntegerGrowing(value);
        }
    }
    void WriteReal(double value) {
        if (Fits(8)) {
            stream_le::Put64(m_buffer + m_position, RealBits(value));
            m_position += 8;
        } else {
            WriteRealGrowing(value);
        }
    }
    // Writes 1 when the byte is exactly 1, otherwise 0.
    void WriteBoolean(uint8_t value) { WriteInteger(value == 1 ? 1 : 0); }
    // i32 length, then the bytes without terminator; null writes only a 0 length.
    void WriteString(const char* text);

    int32_t ReadInteger() {
        if (!Fits(4)) return ReadIntegerShort();
        int32_t value = static_cast<int32_t>(stream_le::Get32(m_buffer + m_position));
        m_position += 4;
        return value;
    }
    double ReadReal() {
        if (!Fits(8)) return ReadRealShort();
        uint64_t bits = stream_le::Get64(m_buffer + m_position);
        m_position += 8;
        double value;
        __builtin_memcpy(&value, &bits, sizeof value);
        return value;
    }
    bool ReadBoolean() { return ReadInteger() != 0; }
    // Reads a string written by WriteString into a new memory-manager block
    // (NUL-terminated); a length of 0, the end of the stream, or a bad length
    // gives null.  ReadString stores into *out without freeing what it held.
    void ReadString(char** out);
    char* ReadStringCopy();

    //   count 0: the whole of src (from offset 0) is written to this stream,
    //            src's position becomes its size; returns the number written.
    //   count > 0, notOwned false: min(count, src's bytes left) bytes from src's
    //            position are written here, src advances; returns that number.
    //   count > 0, notOwned true: this stream becomes a view of the next count
    //            bytes of src (buffer = src buffer + src position, size = count,
    //            position = count: set it to 0 before reading); src advances by
    //            count; returns count.  A count beyond src's bytes left is
    //            rejected: nothing changes but the flag, src is marked failed,
    //            and the result is 0.
    // Negative counts, and src being this stream, are rejected (result 0).  The copying forms always leave
    // this stream owning its bytes: a not-owned flag there would leak them.
    int64_t CopyFrom(CStream* src, int64_t count, bool notOwned);
    int64_t CopyFromStream(CStream* src, int64_t count) { return CopyFrom(src, count, false); }

    // Reads an i32 length n and returns a new stream owning a copy of the next
    // n bytes (position 0); n = 0 copies the whole of this stream (the
    // CopyFrom rule) and leaves this stream at its end.  A negative length or
    // one beyond the bytes left gives null (and marks this stream failed).
    CStream* ReadStream();

    // Writes the first position bytes to the path ("wb"); fails silently.
    void SaveToFile(const char* path) const;
    // Frees an owned buffer, then reads the file's bytes from offset on
    // (size = file length - offset, position unchanged); when the file cannot
    // be found or read, the stream stays empty.  The file is looked up through
    // the file source hook below.
    void LoadFromFile(const char* name, int32_t offset = 0);

    // How LoadFromFile finds a file: returns a new memory-manager block with
    // the whole file and its length, or null.  The confined file access of
    // confined file access installs the save-folder-then-program-folder
    // lookup; until then the name is opened as a path.
    using FileSource = uint8_t* (*)(const char* name, int32_t* size);
    static void SetFileSource(FileSource source);
    static uint8_t* ReadPlainFile(const char* path, int32_t* size);

    // The first position bytes as upper-case hexadecimal text (two digits a
    // byte, high nibble first) in a new memory-manager string; position 0 gives null.
    void ToHex(char** out) const;
    char* ToHexCopy() const;
    // Replaces the content with the bytes of a hexadecimal text (either case),
    // position 0.  A text with a character that is not a hexadecimal digit, or
    // of odd length, is rejected whole: false, the stream unchanged and marked
    // failed.  (The original decoded such texts shifted.)  An empty or null
    // text leaves the stream unchanged and gives true.
    bool FromHex(const char* text);

    // Undoes the byte substitution of scrambled data over offset .. offset +
    // count - 1 (count < 1: up to the size); the range is clipped to the buffer.
    void Unscramble(int32_t seed, int32_t offset, int32_t count);
    // The scrambling direction (no caller): byte b at offset i becomes
    // (Q[b] - (i mod 256)) mod 256.
    void Scramble(int32_t seed, int32_t offset, int32_t count);

    // Set by every read that met bad input (see the top of this file).
    bool Failed() const { return m_failed; }
    void ClearFailed() { m_failed = false; }
    void MarkFailed();

private:
    // Whether `width` bytes lie between the position and the end (the
    // buffer's capacity while writing, the data while reading).
    bool Fits(int64_t width) const { return m_position >= 0 && m_size - m_position >= width; }
    static uint64_t RealBits(double value) {
        uint64_t bits;
        __builtin_memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    void WriteIntegerGrowing(int32_t value);
    void WriteRealGrowing(double value);
    int32_t ReadIntegerShort();
    double ReadRealShort();
    bool Reserve(int64_t needed, int64_t minimum);
    // Takes `width` bytes for a typed read; false (and no bytes) when fewer remain.
    bool TakeTyped(void* dest, int32_t width);
    void FreeBuffer();

    uint8_t m_notOwned = 0;   // 1: the buffer belongs to someone else (a view)
    int64_t m_size = 0;       // capacity while writing, data length while reading
    int64_t m_position = 0;   // current read/write offset
    uint8_t* m_buffer = nullptr;
    bool m_failed = false;    // a read met bad input
};

// Compressed blocks (zlib, deflate with the zlib header).
// Writes to `dst` an i32 compressed length and the deflated bytes of the whole
// of src (src's position is restored).  Returns 0, or a zlib error code.
int ZCompressStream(CStream* dst, CStream* src);
// Reads an i32 length n and n deflated bytes from src and returns a new stream
// of the inflated bytes, position 0 (its size is its capacity; the bytes
// beyond the inflated data are zero).  A bad length or a damaged block gives
// null (src then marked failed).
CStream* ZDecompressStream(CStream* src);

// One slot of an older resource-table stream: read by `read` from the stream
// itself or, when `ownBlock`, from the compressed block of its own that
// stands there.  False when the block or the read fails.
template <typename ReadSlot>
bool ZReadSlot(CStream* stream, bool ownBlock, ReadSlot&& read) {
    if (!ownBlock) return read(stream);
    CStream* block = ZDecompressStream(stream);
    if (block == nullptr) return false;
    const bool ok = read(block);
    CStream::Delete(block);
    return ok;
}
// Streaming inflate / deflate from src's position to dst's position through
// 16384-byte buffers.  0 on success; -3 for damaged data, -4 out of memory,
// -1 when dst cannot take the output.
int ZInflate(CStream* src, CStream* dst);
int ZDeflate(CStream* src, CStream* dst, int level);

// The substitution tables of the stream scrambling: P starts as the identity
// and is shuffled by the seed; Q is its inverse (Q[0] = 0).
void Scramble_BuildTables(int32_t seed, uint8_t p[256], uint8_t q[256]);
