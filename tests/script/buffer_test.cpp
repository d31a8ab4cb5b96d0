// Binary buffers: IBuffer::Write per value type and kind (sizes, alignment,
// wrapping, growth, refusals), the buffer table, and the built-ins.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "builtins/function_buffer.h"
#include "script/buffer.h"
#include "script/error_report.h"
#include "support/builtin_call.h"

namespace {

// A real value with no string attached.
ScriptValue Real(double r) { return ScriptValue{VALUE_REAL, nullptr, r}; }

// Copies `count` bytes starting at `from` out of the buffer's data.
std::vector<uint8_t> Bytes(const IBuffer& buffer, int32_t from, int32_t count) {
    return std::vector<uint8_t>(buffer.Data() + from, buffer.Data() + from + count);
}

// The alignment comes from the low nine bits rounded up to a power of two: 100 gives 128, 512 has
// low bits 0 and so gives 1, and 1000 & 511 = 488 gives 512.
TEST(Buffer, AlignmentIsThePowerOfTwoAboveTheLowNineBits) {
    const int32_t cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {8, 8}, {100, 128}, {511, 512}, {512, 1}, {1000, 512}};
    for (const auto& c : cases) {
        Buffer_Fast buffer(16, 0, c[0]);
        EXPECT_EQ(buffer.Alignment(), c[1]) << c[0];
        // The data pointer itself must sit on that boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % c[1], 0u) << c[0];
    }
}

// The cases show reals cut toward zero, then kept to their low bytes: 257.9 becomes 257, which
// gives 0x01, and -1.7 becomes -1, which gives 0xFF. A bool is 1 only above 0.5.
TEST(Buffer, EveryTypeWritesItsLittleEndianBytes) {
    struct Case {
        int32_t type;
        double value;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {BUFFER_U8, 257.9, {0x01}},
        {BUFFER_S8, -1.7, {0xFF}},
        {BUFFER_U16, 0x12345, {0x45, 0x23}},
        {BUFFER_S16, -2, {0xFE, 0xFF}},
        {BUFFER_U32, 4294967297.0, {0x01, 0, 0, 0}},
        {BUFFER_S32, -3.9, {0xFD, 0xFF, 0xFF, 0xFF}},
        {BUFFER_F32, 1.0, {0, 0, 0x80, 0x3F}},
        {BUFFER_F64, 2.0, {0, 0, 0, 0, 0, 0, 0, 0x40}},
        {BUFFER_BOOL, 0.5, {0}},
        {BUFFER_BOOL, 0.51, {1}},
    };
    for (const Case& c : cases) {
        Buffer_Fast buffer(16, 0, 1);
        ScriptValue value = Real(c.value);
        ASSERT_EQ(buffer.Write(c.type, &value), 0) << c.type;
        EXPECT_EQ(Bytes(buffer, 0, static_cast<int32_t>(c.bytes.size())), c.bytes) << c.type << " " << c.value;
        EXPECT_EQ(buffer.Position(), static_cast<int32_t>(c.bytes.size()));
    }
    Buffer_Fast buffer(16, 0, 1);
    // A string is written with its terminating zero, so "hi" takes 3 bytes.
    ScriptValue text{VALUE_STRING, const_cast<char*>("hi"), 0};
    ASSERT_EQ(buffer.Write(BUFFER_STRING, &text), 0);
    EXPECT_EQ(Bytes(buffer, 0, 3), (std::vector<uint8_t>{'h', 'i', 0}));
    EXPECT_EQ(buffer.Position(), 3);
}

// F16 has a size of 2 but Write still refuses it; a refused write leaves the position at 0.
TEST(Buffer, UnknownAndHalfFloatTypesAreRefused) {
    Buffer_Fast buffer(16, 0, 1);
    ScriptValue value = Real(1);
    for (int32_t type : {0, int32_t(BUFFER_F16), 12, -1}) EXPECT_EQ(buffer.Write(type, &value), -1) << type;
    EXPECT_EQ(buffer.Position(), 0);
    EXPECT_EQ(Buffer_TypeSize(BUFFER_F16), 2);
    EXPECT_EQ(Buffer_TypeSize(BUFFER_STRING), -1);
}

// With alignment 4, the second byte starts at position 1 rounded up to 4; the gap stays 0, and the
// position ends at 5.
TEST(Buffer, WritesStartAtThePositionRoundedToTheAlignment) {
    Buffer_Fast buffer(64, 0, 4);
    ScriptValue one = Real(1), two = Real(2);
    buffer.Write(BUFFER_U8, &one);
    buffer.Write(BUFFER_U8, &two);
    EXPECT_EQ(Bytes(buffer, 0, 5), (std::vector<uint8_t>{1, 0, 0, 0, 2}));
    EXPECT_EQ(buffer.Position(), 5);
}

// The second write would end at byte 4, the full size, and is refused with -2 without moving the
// position.
TEST(Buffer, FixedBufferRefusesAWriteThatFillsIt) {
    Buffer_Fast buffer(4, 0, 1);
    ScriptValue value = Real(7);
    EXPECT_EQ(buffer.Write(BUFFER_U16, &value), 0);
    EXPECT_EQ(buffer.Write(BUFFER_U16, &value), -2);  // an exact fit is refused
    EXPECT_EQ(buffer.Position(), 2);
    EXPECT_EQ(buffer.Size(), 4);
}

// The sizes expected here match doubling until the size passes the write's end: an F64 ending at 8
// takes 4 to 8 and then to 16.
TEST(Buffer, GrowingBufferDoublesAndKeepsItsBytes) {
    Buffer_Fast buffer(4, BUFFER_GROW, 1);
    ScriptValue d = Real(2.0);
    ASSERT_EQ(buffer.Write(BUFFER_F64, &d), 0);
    EXPECT_EQ(buffer.Size(), 16);
    EXPECT_EQ(buffer.Position(), 8);

    // Bytes stay at their offsets from the aligned start after a move.
    Buffer_Fast aligned(2, BUFFER_GROW, 64);
    ScriptValue b = Real(0xAB);
    aligned.Write(BUFFER_U8, &b);
    // The byte moves the position to 1, which rounds up to 64; the double then ends at 72, so the
    // buffer doubles from 2 to 128.
    ASSERT_EQ(aligned.Write(BUFFER_F64, &d), 0);
    EXPECT_EQ(aligned.Data()[0], 0xAB);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned.Data()) % 64, 0u);
    EXPECT_EQ(aligned.Position(), 72);  // the double starts at the next multiple of 64
    EXPECT_EQ(aligned.Size(), 128);

    // An empty growing buffer grows from 1 instead of doubling 0 for ever.
    Buffer_Fast empty(0, BUFFER_GROW, 1);
    // 0 becomes 1, then doubles to 8, the first size past the end at 4.
    ASSERT_EQ(empty.Write(BUFFER_U32, &b), 0);
    EXPECT_EQ(empty.Size(), 8);
}

TEST(Buffer, WrappingBufferContinuesAtByteZero) {
    Buffer_Fast buffer(6, BUFFER_WRAP, 1);
    ScriptValue v = Real(0x04030201);
    ASSERT_EQ(buffer.Write(BUFFER_U32, &v), 0);
    // The first value fills bytes 0 to 3; the second puts its low two bytes at 4 and 5, then wraps
    // and puts the rest at 0 and 1.
    ASSERT_EQ(buffer.Write(BUFFER_U32, &v), 0);  // bytes 4, 5, then 0, 1
    EXPECT_EQ(Bytes(buffer, 0, 6), (std::vector<uint8_t>{3, 4, 3, 4, 1, 2}));
    EXPECT_EQ(buffer.Position(), 8);  // not wrapped until the next write
    ScriptValue w = Real(9);
    // Position 8 wraps to 8 mod 6 = 2.
    ASSERT_EQ(buffer.Write(BUFFER_U8, &w), 0);
    EXPECT_EQ(buffer.Data()[2], 9);
    EXPECT_EQ(buffer.Size(), 6);

    Buffer_Fast empty(0, BUFFER_WRAP, 1);
    // A wrapping buffer of size 0 has nowhere to write, so the write is refused with -2.
    EXPECT_EQ(empty.Write(BUFFER_U8, &w), -2);
}

class BufferBuiltins : public testing::Test {
protected:
    void SetUp() override {
        // `entered` is static, so the built-ins are entered only once per process, however many
        // tests run.
        static const int32_t entered = qmtest::EnterBuiltins(InitBufferFunctions);
        ASSERT_EQ(entered, 4);
        // Emptying the table makes every test's buffer ids start at 0.
        Buffer_FreeAll();
        Error_Report_Reset();
    }
    void TearDown() override { Buffer_FreeAll(); }
};

TEST_F(BufferBuiltins, CreateNumbersBuffersFromZeroAndChecksItsArguments) {
    // Arguments are size, kind and alignment: kind 1 gives BUFFER_GROW, and alignment 3 rounds up
    // to 4.
    EXPECT_EQ(qmtest::CallBuiltinReal("buffer_create", {16, 1, 3}), 0);
    EXPECT_EQ(qmtest::CallBuiltinReal("buffer_create", {8, 0, 0}), 1);
    ASSERT_NE(Buffer_Get(0), nullptr);
    EXPECT_EQ(Buffer_Get(0)->Alignment(), 4);
    EXPECT_EQ(Buffer_Get(0)->Kind(), BUFFER_GROW);

    EXPECT_EQ(qmtest::CallBuiltinReal("buffer_create", {16, 1}), -1);
    EXPECT_NE(strstr(Error_Last(), "Illegal argument count"), nullptr);
    EXPECT_EQ(qmtest::CallBuiltinReal("buffer_create", {16, "1", 1}), -1);
    EXPECT_NE(strstr(Error_Last(), "Illegal argument type"), nullptr);
    // Neither failed create took a slot.
    EXPECT_EQ(Buffer_Get(2), nullptr);

    EXPECT_EQ(qmtest::CallBuiltinReal("buffer_write", {0, 1, 5}), -1);
    EXPECT_EQ(qmtest::CallBuiltinReal("buffer_read", {0, 1}), -1);
    EXPECT_EQ(qmtest::CallBuiltinReal("buffer_grab_surface", {0, 0, 0}), -1);
    // Calls with bad arguments return -1 and do not move buffer 0.
    EXPECT_EQ(Buffer_Get(0)->Position(), 0);
}

TEST_F(BufferBuiltins, TableDoublesWhenFull) {
    for (int32_t i = 0; i < 40; ++i) {
        // Slots are handed out in order from 0, and the table keeps growing past its first size.
        ASSERT_EQ(Buffer_AllocSlot(), i);
        Buffer_Store(i, new Buffer_Fast(1, 0, 1));
    }
    EXPECT_NE(Buffer_Get(39), nullptr);
    // An id beyond every stored slot returns null rather than failing.
    EXPECT_EQ(Buffer_Get(64), nullptr);
}

}  // namespace
