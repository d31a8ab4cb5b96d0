/*
 * Exercises CStream, a growable byte buffer with a read/write position, through its typed
 * little-endian reads and writes, raw reads and writes, seeking, hex text, zlib-compressed blocks,
 * sub-stream copies and views, files and byte scrambling. Reads that run short or meet a bad
 * length return zero or null, leave the position where it was and set a failure flag, and later
 * reads still fail afterwards. Writes grow the capacity to the larger of twice the old capacity
 * and the size needed. Capacity can therefore exceed the data written, so the helpers tell written
 * bytes (up to the position) apart from the buffer size. Streams made with new are released with
 * CStream::Delete.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory_manager.h"
#include "foundation/stream.h"

namespace {

// Takes the bytes from the start of the buffer up to the current position. For a stream written
// once from position 0, that is exactly what was written, not the larger capacity that growth may
// leave.
std::vector<uint8_t> Written(const CStream& s) {
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

// A stream to read: the given bytes, position 0.
CStream* Reader(const std::vector<uint8_t>& bytes) {
    auto* s = new CStream(0);
    s->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    s->SetPosition(0);
    // Reads see the data length, not the capacity that writing left.
    auto* exact = new CStream(0);
    // With false, CopyFrom copies the next count bytes from the source's position into a buffer of
    // its own rather than borrowing the source's. Deleting s below therefore leaves exact intact,
    // and GetSize equals bytes.size().
    exact->CopyFrom(s, static_cast<int64_t>(bytes.size()), false);
    exact->SetPosition(0);
    CStream::Delete(s);
    return exact;
}

std::string Hex(const CStream& s) {
    // ToHexCopy can return null; mapping it to "(null)" lets a comparison fail with a readable
    // value instead of building a string from a null pointer.
    char* text = s.ToHexCopy();
    std::string out = text != nullptr ? text : "(null)";
    MEM_FREE(text);
    return out;
}

}  // namespace

// ---- byte layout ------------------------------------------------------------------

TEST(Stream, TypedWritesHaveTheExactLayout) {
    CStream s(0);
    s.WriteInteger(1);
    s.WriteReal(0.5);
    s.WriteBoolean(2);
    s.WriteString("ab");
    EXPECT_EQ(s.GetPosition(), 22);
    // Layout traced: the integer 1 as four little-endian bytes, the real as eight bytes, the
    // boolean 2 as a four-byte integer, then the string as a four-byte length 2 and its two bytes
    // with no terminator, 4 + 8 + 4 + 4 + 2 = 22.
    EXPECT_EQ(Written(s), (std::vector<uint8_t>{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 0, 0, 0, 0, 0x02, 0, 0,
                                                0, 0x61, 0x62}));
    // Only a lower bound: growth may leave spare capacity past the position.
    EXPECT_GE(s.GetSize(), 22);
}

TEST(Stream, BooleanAndNullString) {
    CStream s(0);
    s.WriteBoolean(1);
    s.WriteBoolean(255);
    s.WriteString(nullptr);
    s.WriteInteger(-2);
    // The boolean 255 is stored as four zero bytes and reads back false, unlike 1. The null string
    // is stored as a bare zero length, the same bytes an empty string gets.
    EXPECT_EQ(Written(s), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    s.SetPosition(0);
    EXPECT_TRUE(s.ReadBoolean());
    EXPECT_FALSE(s.ReadBoolean());
    // A zero length reads back as null, not as an empty string.
    EXPECT_EQ(s.ReadStringCopy(), nullptr);
    EXPECT_EQ(s.ReadInteger(), -2);
    EXPECT_FALSE(s.Failed());
}

TEST(Stream, GrowthDoublesAndKeepsMinimums) {
    CStream s(0);
    s.WriteInteger(7);
    // Capacity starts at 0, and each growth takes the larger of twice the old capacity and the
    // size needed: max(0, 4) = 4.
    EXPECT_EQ(s.GetSize(), 4);
    s.WriteReal(1.0);
    EXPECT_EQ(s.GetSize(), 12);  // max(2 * 4, 4 + 8)
    s.WriteInteger(1);
    EXPECT_EQ(s.GetSize(), 24);  // twice 12
    CStream r(0);
    r.WriteReal(2.0);
    EXPECT_EQ(r.GetSize(), 8);
    // A string grows the buffer for its length, then for its bytes: the
    // capacity (which a compressed copy of the stream holds) depends on it.
    CStream t(0);
    t.WriteString("ab");
    EXPECT_EQ(t.GetSize(), 8);  // 4, then max(2 * 4, 4 + 2)
    t.WriteString("");
    // The empty string still writes its four-byte length: position 6 needs 10, and max(2 * 8, 10)
    // = 16.
    EXPECT_EQ(t.GetSize(), 16);
    uint8_t byte = 9;
    CStream w(0);
    EXPECT_EQ(w.Write(&byte, 1), 1);
    // A one-byte write into an empty stream grows it to exactly one byte, as max(0, 1) = 1.
    EXPECT_EQ(w.GetSize(), 1);
    // A null source or a zero count writes nothing and returns 0.
    EXPECT_EQ(w.Write(nullptr, 1), 0);
    EXPECT_EQ(w.Write(&byte, 0), 0);
}

TEST(Stream, RoundTripOfEveryForm) {
    // The starting capacity of 16 is smaller than the 4 + 8 + 4 + (4 + 6) + 4 = 30 bytes written,
    // so the round trip crosses a growth.
    CStream s(16);
    s.WriteInteger(INT32_MIN);
    s.WriteReal(-1234.5678);
    s.WriteBoolean(1);
    s.WriteString("h\xC3\xA9llo");
    s.WriteString("");
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), INT32_MIN);
    EXPECT_EQ(s.ReadReal(), -1234.5678);
    EXPECT_TRUE(s.ReadBoolean());
    char* text = nullptr;
    // ReadString allocates the text and stores it through the pointer; the caller frees it with
    // MEM_FREE.
    s.ReadString(&text);
    EXPECT_STREQ(text, "h\xC3\xA9llo");
    MEM_FREE(text);
    EXPECT_EQ(s.ReadStringCopy(), nullptr);  // length 0
    EXPECT_FALSE(s.Failed());
}

TEST(Stream, SeekOrigins) {
    CStream s(10);
    // On a stream of size 10, origin 2 counts from the end (10 - 4 = 6), origin 1 from the current
    // position (6 + 3 = 9) and origin 0 from the start.
    EXPECT_EQ(s.Seek(-4, 2), 6);
    EXPECT_EQ(s.Seek(3, 1), 9);
    EXPECT_EQ(s.Seek(2, 0), 2);
    // An origin outside 0 to 2 leaves the position at 2 and returns it.
    EXPECT_EQ(s.Seek(5, 7), 2);
}

// ---- reads at and past the end -----------------------------------------------------

TEST(Stream, ReadsAtTheEndGiveZeroAndKeepThePosition) {
    // In an empty stream, every typed read has fewer bytes than it needs.
    CStream s(0);
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.ReadReal(), 0.0);
    EXPECT_FALSE(s.ReadBoolean());
    EXPECT_EQ(s.ReadStringCopy(), nullptr);
    EXPECT_EQ(s.ReadStream(), nullptr);
    EXPECT_EQ(s.GetPosition(), 0);
    // Each of these reads failed and set the flag, and the position stayed 0 throughout.
    EXPECT_TRUE(s.Failed());
    uint8_t buffer[4];
    EXPECT_EQ(s.Read(buffer, 4), 0);
}

TEST(Stream, BadInputIsAClearFailure) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int read;  // 0 integer, 1 real, 2 string, 3 sub-stream, 4 compressed block
    };
    // Each byte list is the whole stream. Lengths are four-byte little-endian values checked
    // against what is left after them. For example, {0x10, 0, 0, 0, 'a', 'b'} asks for 16 string
    // bytes with 2 left, and {0x00, 0x10, 0, 0, ...} asks for 0x1000 compressed bytes with 2 left.
    const Case cases[] = {
        {"integer with 2 bytes left", {1, 2}, 0},
        {"real with 4 bytes left", {1, 2, 3, 4}, 1},
        {"string length cut short", {5, 0}, 2},
        {"negative string length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 2},
        {"string longer than the stream", {0x10, 0, 0, 0, 'a', 'b'}, 2},
        {"huge string length", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 2},
        {"negative sub-stream length", {0xFE, 0xFF, 0xFF, 0xFF, 1}, 3},
        {"sub-stream longer than the stream", {8, 0, 0, 0, 1, 2}, 3},
        {"compressed view larger than the stream", {0x00, 0x10, 0, 0, 0x78, 0x9C}, 4},
        {"negative compressed length", {0xFF, 0xFF, 0xFF, 0xFF, 0x78}, 4},
        {"empty compressed block", {0, 0, 0, 0}, 4},
        {"damaged compressed block", {4, 0, 0, 0, 0x78, 0x9C, 0xFF, 0xFF}, 4},
    };
    for (const Case& c : cases) {
        // Reader gives a stream whose size is exactly the case's bytes, so lengths are judged
        // against the data and not against a larger capacity.
        CStream* s = Reader(c.bytes);
        switch (c.read) {
            case 0: EXPECT_EQ(s->ReadInteger(), 0) << c.what; break;
            case 1: EXPECT_EQ(s->ReadReal(), 0.0) << c.what; break;
            case 2: EXPECT_EQ(s->ReadStringCopy(), nullptr) << c.what; break;
            case 3: EXPECT_EQ(s->ReadStream(), nullptr) << c.what; break;
            default: EXPECT_EQ(ZDecompressStream(s), nullptr) << c.what; break;
        }
        EXPECT_TRUE(s->Failed()) << c.what;
        // Later reads fail too instead of reading shifted data.
        EXPECT_EQ(s->ReadInteger(), 0) << c.what;
        CStream::Delete(s);
    }
}

TEST(Stream, PositionOutsideTheBufferNeverReadsOrWritesOutside) {
    // The size is 8, and position -4 lies before the buffer: the read returns 0 and both writes
    // are refused, leaving the capacity at 8.
    CStream s(8);
    s.SetPosition(-4);
    EXPECT_EQ(s.ReadInteger(), 0);
    uint8_t byte = 1;
    EXPECT_EQ(s.Write(&byte, 1), 0);
    s.WriteInteger(5);
    EXPECT_EQ(s.GetSize(), 8);
    s.SetPosition(100);
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.GetPosition(), 100);
    s.WriteInteger(0x01020304);  // past the end: the buffer grows, the gap is zero
    EXPECT_EQ(s.GetPosition(), 104);
    EXPECT_GE(s.GetSize(), 104);
    EXPECT_EQ(s.GetBuffer()[50], 0);
    // Little-endian: the low byte 0x04 of 0x01020304 lands at offset 100.
    EXPECT_EQ(s.GetBuffer()[100], 4);
}

// ---- hexadecimal text --------------------------------------------------------------

TEST(Stream, HexRoundTrips) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* hex;
    };
    const Case cases[] = {
        {{0x01, 0xAB}, "01AB"},
        {{0x00}, "00"},
        {{0xFF, 0x10, 0x9A, 0xCD, 0xEF}, "FF109ACDEF"},
    };
    for (const Case& c : cases) {
        CStream s(0);
        s.Write(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        // ToHexCopy gives two upper-case digits for each written byte.
        EXPECT_EQ(Hex(s), c.hex);
        CStream back(0);
        // FromHex replaces the contents with the decoded bytes, sizes the buffer to exactly their
        // count and rewinds to 0.
        EXPECT_TRUE(back.FromHex(c.hex));
        EXPECT_EQ(back.GetPosition(), 0);
        EXPECT_EQ(back.GetSize(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(std::vector<uint8_t>(back.GetBuffer(), back.GetBuffer() + back.GetSize()), c.bytes) << c.hex;
    }
    CStream lower(0);
    // Lower-case digits are accepted too.
    EXPECT_TRUE(lower.FromHex("01ab"));
    EXPECT_EQ(lower.GetBuffer()[1], 0xAB);
    CStream empty(0);
    // A non-null starting value shows that ToHex overwrites the pointer with null when nothing has
    // been written.
    char* text = reinterpret_cast<char*>(1);
    empty.ToHex(&text);
    EXPECT_EQ(text, nullptr);  // position 0
}

TEST(Stream, HexWithABadPairIsRejectedNotShifted) {
    // The cases are a non-hex digit in the first or the second pair, an odd digit count, a space,
    // letters outside the hex digits and a trailing newline.
    for (const char* bad : {"0G01", "01G0", "010", "01 02", "zz", "0102\n"}) {
        CStream s(0);
        s.WriteInteger(0x11223344);
        EXPECT_FALSE(s.FromHex(bad)) << bad;
        EXPECT_TRUE(s.Failed()) << bad;
        // The whole text is checked before the buffer changes. The old four bytes stay, the first
        // still being 0x44, the low byte of the integer written.
        EXPECT_EQ(s.GetSize(), 4) << bad;  // unchanged
        EXPECT_EQ(s.GetBuffer()[0], 0x44) << bad;
    }
    CStream s(0);
    // An empty text is valid and leaves a stream of size 0.
    EXPECT_TRUE(s.FromHex(""));
    EXPECT_EQ(s.GetSize(), 0);
}

// ---- compressed blocks -------------------------------------------------------------

TEST(Stream, CompressedRoundTrips) {
    std::vector<std::vector<uint8_t>> payloads;
    payloads.push_back({'x'});
    payloads.emplace_back(100000, 0xAB);  // several 16384-byte buffers each way
    // A multiply-and-add recurrence, keeping the top byte of each state, fills this payload with
    // varied bytes, unlike the repeated one above.
    std::vector<uint8_t> noisy(70000);
    uint32_t x = 1;
    for (auto& b : noisy) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    payloads.push_back(noisy);
    for (const auto& payload : payloads) {
        CStream src(0);
        src.Write(payload.data(), static_cast<int32_t>(payload.size()));
        // A non-zero position checks that compression takes the whole buffer regardless of it and
        // puts the position back.
        src.SetPosition(3);
        CStream block(0);
        block.WriteInteger(77);
        // The block is written at block's current position, after the integer 77; 0 means success.
        EXPECT_EQ(ZCompressStream(&block, &src), 0);
        EXPECT_EQ(src.GetPosition(), 3);  // restored
        block.WriteInteger(88);           // what follows the block stays readable
        block.SetPosition(0);
        EXPECT_EQ(block.ReadInteger(), 77);
        // Decompression reads from block's position, right after 77, and leaves block just past
        // the compressed block, where 88 is read next.
        CStream* out = ZDecompressStream(&block);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetPosition(), 0);
        // The whole of src was compressed: its size, which is its capacity.
        ASSERT_GE(out->GetSize(), src.GetSize());
        // Only the payload's bytes are compared; any capacity past them was compressed too.
        EXPECT_EQ(memcmp(out->GetBuffer(), payload.data(), payload.size()), 0);
        EXPECT_EQ(block.ReadInteger(), 88);
        EXPECT_FALSE(block.Failed());
        CStream::Delete(out);
    }
}

TEST(Stream, CompressedBlockIsAZlibStream) {
    CStream src(0);
    src.WriteString("hello");
    CStream block(0);
    ZCompressStream(&block, &src);
    const uint8_t* b = block.GetBuffer();
    // The block starts with a four-byte little-endian length of the compressed bytes. For this
    // small block the two low bytes hold all of it, and that length plus the four length bytes
    // ends where block's position stands.
    int32_t length = b[0] | (b[1] << 8);
    EXPECT_EQ(length + 4, block.GetPosition());
    EXPECT_EQ(b[4], 0x78);  // zlib header
}

// ---- sub-streams and views -----------------------------------------------------------

TEST(Stream, ReadStreamCopiesTheNextBytes) {
    CStream s(0);
    s.WriteInteger(3);
    s.Write("abc", 3);
    s.WriteInteger(9);
    s.SetPosition(0);
    // ReadStream reads a four-byte length, here 3, then copies that many bytes into a new owned
    // stream at position 0. This leaves s just before the 9.
    CStream* sub = s.ReadStream();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetPosition(), 0);
    EXPECT_EQ(sub->GetSize(), 3);
    EXPECT_EQ(memcmp(sub->GetBuffer(), "abc", 3), 0);
    EXPECT_FALSE(sub->IsNotOwned());
    EXPECT_EQ(s.ReadInteger(), 9);
    CStream::Delete(sub);

    // Length 0: a copy of the whole stream, which is left at its end.
    CStream whole(0);
    whole.WriteInteger(0);
    whole.WriteInteger(5);
    whole.SetPosition(0);
    // The whole stream is copied: all 8 bytes, the zero length included.
    CStream* all = whole.ReadStream();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetSize(), 8);
    EXPECT_EQ(whole.GetPosition(), whole.GetSize());
    CStream::Delete(all);
}

TEST(Stream, CopyFromCopiesOrViews) {
    CStream src(0);
    src.Write("0123456789", 10);
    src.SetPosition(2);

    CStream copy(0);
    // CopyFrom with false copies 3 bytes from src's position 2 and advances src by the same
    // amount.
    EXPECT_EQ(copy.CopyFrom(&src, 3, false), 3);
    EXPECT_EQ(src.GetPosition(), 5);
    EXPECT_EQ(memcmp(copy.GetBuffer(), "234", 3), 0);
    // src holds 10 bytes and stands at 5, so 5 of the 100 asked are copied.
    EXPECT_EQ(copy.CopyFromStream(&src, 100), 5);  // only what is left
    EXPECT_EQ(src.GetPosition(), 10);

    src.SetPosition(4);
    {
        CStream view(0);
        // With true, the stream borrows src's bytes from src's position. Its buffer points 4 bytes
        // into src, its position sits at its end as a copy's would, and src moves on to 8.
        EXPECT_EQ(view.CopyFrom(&src, 4, true), 4);
        EXPECT_TRUE(view.IsNotOwned());
        EXPECT_EQ(view.GetBuffer(), src.GetBuffer() + 4);
        EXPECT_EQ(view.GetPosition(), 4);
        EXPECT_EQ(src.GetPosition(), 8);
        view.SetPosition(0);
        char four[4];
        EXPECT_EQ(view.Read(four, 4), 4);
        EXPECT_EQ(memcmp(four, "4567", 4), 0);
        // Writing past a view's end copies it: the borrowed bytes are never resized.
        view.WriteInteger(1);
        EXPECT_FALSE(view.IsNotOwned());
        EXPECT_NE(view.GetBuffer(), src.GetBuffer() + 4);
    }
    EXPECT_EQ(memcmp(src.GetBuffer(), "0123456789", 10), 0);

    // A view larger than what is left is refused.
    src.SetPosition(8);
    CStream tooBig(0);
    // At position 8 only 2 of the 10 bytes remain, so a 5-byte view is refused: no buffer is set
    // and the source is marked failed.
    EXPECT_EQ(tooBig.CopyFrom(&src, 5, true), 0);
    EXPECT_EQ(tooBig.GetBuffer(), nullptr);
    EXPECT_TRUE(src.Failed());

    CStream whole(0);
    src.SetPosition(0);
    // A count of 0 copies everything from the source's position to its end and returns that count,
    // here the full size from 0.
    EXPECT_EQ(whole.CopyFrom(&src, 0, false), src.GetSize());
    EXPECT_EQ(src.GetPosition(), src.GetSize());

    src.SetPosition(0);
    // A stream copying from itself is refused in both modes, and its bytes stay as they were.
    EXPECT_EQ(src.CopyFrom(&src, 0, false), 0);  // not from itself
    EXPECT_EQ(src.CopyFrom(&src, 2, true), 0);
    EXPECT_EQ(memcmp(src.GetBuffer(), "0123456789", 10), 0);
}

// No stream grows past the 32-bit size: such a write fails and changes nothing.
TEST(Stream, WritesPastTheSizeLimitFail) {
    CStream s(8);
    // From INT32_MAX - 2, four more bytes would pass INT32_MAX. Each of the three writes is
    // refused before growing, so size and position keep their values.
    s.SetPosition(INT32_MAX - 2);
    uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(s.Write(bytes, 4), 0);
    s.WriteInteger(1);
    s.WriteString("abc");
    EXPECT_EQ(s.GetSize(), 8);
    EXPECT_EQ(s.GetPosition(), INT32_MAX - 2);
}

// ---- files ----------------------------------------------------------------------------

TEST(Stream, SaveAndLoadFiles) {
    char path[] = "/tmp/qm_stream_test_XXXXXX";
    // mkstemp creates and opens a file with a unique name; the descriptor is closed because the
    // stream works by path.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    CStream out(64);
    out.WriteInteger(0x04030201);
    out.WriteString("xyz");
    out.SaveToFile(path);  // the written content only, not the capacity

    CStream in(0);
    in.LoadFromFile(path);
    // 11 = 4 integer bytes + 4 string-length bytes + 3 characters, so the 64-byte starting
    // capacity was not saved.
    ASSERT_EQ(in.GetSize(), 11);
    EXPECT_EQ(in.GetPosition(), 0);
    EXPECT_EQ(in.ReadInteger(), 0x04030201);
    char* text = in.ReadStringCopy();
    EXPECT_STREQ(text, "xyz");
    MEM_FREE(text);

    CStream tail(0);
    // The second argument skips that many bytes of the file: 11 - 4 = 7 remain, starting with the
    // string's length 3.
    tail.LoadFromFile(path, 4);
    EXPECT_EQ(tail.GetSize(), 7);
    EXPECT_EQ(tail.ReadInteger(), 3);

    CStream missing(4);
    // A file that cannot be opened leaves the stream empty with no buffer, even though it was made
    // with capacity 4.
    missing.LoadFromFile("/nonexistent/qm/file");
    EXPECT_EQ(missing.GetSize(), 0);
    EXPECT_EQ(missing.GetBuffer(), nullptr);
    remove(path);
}

// ---- scrambling ----------------------------------------------------------------------

TEST(Stream, ScrambleTablesAreInverse) {
    // The seeds cover zero, small and large positives, a negative and the most negative value.
    for (int32_t seed : {0, 1, 250, 123456, -7, INT32_MIN}) {
        uint8_t p[256], q[256];
        Scramble_BuildTables(seed, p, q);
        EXPECT_EQ(p[0], 0) << seed;
        EXPECT_EQ(q[0], 0) << seed;
        // No entry repeats across the 256 slots, so p is a permutation of the byte values. q
        // undoing every p entry makes it p's inverse, and both keep 0 in place.
        bool seen[256] = {};
        for (int v = 0; v < 256; ++v) {
            EXPECT_FALSE(seen[p[v]]) << seed;
            seen[p[v]] = true;
            EXPECT_EQ(q[p[v]], v) << seed;
        }
    }
}

TEST(Stream, UnscrambleUndoesTheSubstitution) {
    const int32_t seed = 4321;
    uint8_t p[256], q[256];
    Scramble_BuildTables(seed, p, q);
    std::vector<uint8_t> plain = {0, 1, 2, 200, 255, 17};
    std::vector<uint8_t> scrambled;
    for (uint8_t b : plain) scrambled.push_back(p[b]);
    CStream s(0);
    s.Write(scrambled.data(), static_cast<int32_t>(scrambled.size()));
    // Start 1 and count 4 map bytes 1 to 4 back through the inverse table.
    s.Unscramble(seed, 1, 4);
    EXPECT_EQ(s.GetBuffer()[0], scrambled[0]);  // outside the range
    for (int i = 1; i < 5; ++i) EXPECT_EQ(s.GetBuffer()[i], plain[i]) << i;
    EXPECT_EQ(s.GetBuffer()[5], scrambled[5]);
    // This start lies past the six-byte buffer, so the range is clipped and nothing is touched.
    s.Unscramble(seed, 1000, 50);  // clipped: nothing outside the buffer
}

TEST(Stream, AttachTakesTheBufferAtPositionZero) {
    // The block count taken first lets the end of the test check that both the stream's own buffer
    // and the attached block have been released.
    uint32_t blocks = MemoryManager::BlockCount();
    auto* s = new CStream(16);  // its own buffer goes when another is attached
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(8));
    block[0] = 7;
    s->SetPosition(5);
    // Attach replaces the buffer, takes the given size and rewinds to 0 whatever the position was.
    s->Attach(block, 8);
    EXPECT_EQ(s->GetBuffer(), block);
    EXPECT_EQ(s->GetSize(), 8);
    EXPECT_EQ(s->GetPosition(), 0);
    EXPECT_EQ(s->ReadInteger(), 7);
    CStream::Delete(s);  // frees the attached block: it is owned
    EXPECT_EQ(MemoryManager::BlockCount(), blocks);

    uint8_t borrowed[4] = {1, 0, 0, 0};
    CStream view(0);
    // Set before attaching, the not-owned mark lets the stream use memory it must not free, here a
    // stack array.
    view.SetNotOwned(true);
    view.Attach(borrowed, 4);
    EXPECT_EQ(view.ReadInteger(), 1);
}
