/*
 * Tests the string helpers that allocate through the memory manager, and the UTF-8 helpers.
 * Concat, Copy, the wide conversions and Trim return blocks the caller frees with MEM_FREE. Concat
 * and Trim are handed an existing block and their result is stored back in its place.
 * HashToNewline rewrites a text in place and returns its length in characters. The UTF-8 functions
 * encode, decode, count and compare characters of up to three bytes, and stop at a terminator even
 * inside a cut-short sequence.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/memory_manager.h"
#include "foundation/strings.h"
#include "foundation/utf8.h"

namespace {

// Returns a memory-manager block, because Concat and Trim are given blocks they may free or reuse.
char* Copy(const char* text) {
    auto* block = static_cast<char*>(MEM_ALLOC(strlen(text) + 1));
    strcpy(block, text);
    return block;
}

}  // namespace

// ---- String_Concat --------------------------------------------------------------

TEST(StringConcat, NothingToJoinGivesNullAndLeavesOld) {
    EXPECT_EQ(String_Concat(nullptr, "", nullptr), nullptr);
    char* old = Copy("keep");
    // When every part is null or empty, the result is null and old is neither freed nor changed.
    EXPECT_EQ(String_Concat(old, nullptr, ""), nullptr);
    EXPECT_STREQ(old, "keep");
    MEM_FREE(old);
}

TEST(StringConcat, JoinsPartsInOrder) {
    char* s = Copy("ab");
    // The old block is both the one replaced and a part being read; the result is stored back into
    // s.
    s = String_Concat(s, s, "cd");
    EXPECT_STREQ(s, "abcd");
    s = String_Concat(s, s, "", nullptr, "e", "f", "g", "h", "i", "j", "k");
    EXPECT_STREQ(s, "abcdefghijk");
    // Null and empty parts are skipped, and the block holds exactly the 11 characters plus a
    // terminator.
    EXPECT_EQ(MemoryManager::GetSize(s), 12u);
    MEM_FREE(s);

    char* fresh = String_Concat(nullptr, "x", "y");
    EXPECT_STREQ(fresh, "xy");
    MEM_FREE(fresh);
}

// A part that is, or lies inside, the old block is read as it was: the old
// block must not be reused before every part has been copied.
TEST(StringConcat, PartsInsideTheOldBlockAreReadBeforeItGoes) {
    char* s = Copy("hello world");
    // s + 6 points at "world" inside the old block; 1 + 5 + 1 + 11 = 18 characters are joined.
    s = String_Concat(s, "<", s + 6, ">", s);
    EXPECT_STREQ(s, "<world>hello world");
    MEM_FREE(s);
}

// ---- wide strings ------------------------------------------------------------------

TEST(StringCopy, CopiesIntoANewBlockAndNullGivesNull) {
    EXPECT_EQ(String_Copy(nullptr), nullptr);
    const char text[] = "caf\xC3\xA9";
    char* copy = String_Copy(text);
    ASSERT_NE(copy, nullptr);
    // The copy is a new block even though the text is the same.
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    MEM_FREE(copy);
    char* empty = String_Copy("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    MEM_FREE(empty);
}

TEST(StringWide, BytesWidenSignedAndNarrowToTheLowByte) {
    char16_t* wide = String_ToWide("A\xC3\xA9");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], u'A');
    // Each byte is widened as a signed char, so 0xC3 becomes 0xFFC3 rather than being decoded as
    // UTF-8. Narrowing keeps the low byte and restores the original bytes.
    EXPECT_EQ(wide[1], 0xFFC3);
    EXPECT_EQ(wide[2], 0xFFA9);
    EXPECT_EQ(wide[3], 0);
    char* back = String_FromWide(wide);
    EXPECT_STREQ(back, "A\xC3\xA9");
    MEM_FREE(back);
    MEM_FREE(wide);
    EXPECT_EQ(String_ToWide(nullptr), nullptr);
    EXPECT_EQ(String_FromWide(nullptr), nullptr);
}

// ---- String_Trim --------------------------------------------------------------------

TEST(StringTrim, CutsBlanksAndControlCharactersKeepsUtf8) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"   ", ""},
        {"\tword\n", "word"},
        {"  two words  ", "two words"},
        {"", ""},
        {"x", "x"},
        // Non-ASCII characters at either end are kept (bytes compared unsigned).
        {" \xC3\xA9t\xC3\xA9 ", "\xC3\xA9t\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        char* dest = nullptr;
        // With dest null, Trim allocates a block for the trimmed text. An all-blank input gives an
        // empty string, not null.
        String_Trim(&dest, c.in);
        ASSERT_NE(dest, nullptr) << c.in;
        EXPECT_STREQ(dest, c.out) << '"' << c.in << '"';
        MEM_FREE(dest);
    }
}

TEST(StringTrim, ReusesALargeEnoughBlockAndTrimsInPlace) {
    char* dest = static_cast<char*>(MEM_ALLOC(64));
    char* block = dest;
    String_Trim(&dest, "  abc ");
    // The 64-byte block is large enough for the result, so it is reused.
    EXPECT_EQ(dest, block);
    EXPECT_STREQ(dest, "abc");

    String_Trim(&dest, dest);  // src is the block itself
    EXPECT_STREQ(dest, "abc");

    char* self = Copy("  padded  ");
    // Leading blanks in the block itself are removed, so the text moves within the block it is
    // read from.
    String_Trim(&self, self);
    EXPECT_STREQ(self, "padded");
    MEM_FREE(self);

    // A result longer than the 64-byte block gets a new block.
    String_Trim(&dest, "a text that is longer than sixty-four bytes, so the block must be replaced");
    EXPECT_NE(dest, nullptr);
    EXPECT_STREQ(dest, "a text that is longer than sixty-four bytes, so the block must be replaced");

    // A null source leaves dest null.
    String_Trim(&dest, nullptr);
    EXPECT_EQ(dest, nullptr);
}

// ---- String_HashToNewline -------------------------------------------------------------

TEST(StringHashToNewline, Cases) {
    struct Case {
        const char* in;
        const char* out;
        int32_t count;
    };
    const Case cases[] = {
        {"a#b", "a\rb", 3},
        {"a\\#b", "a#b", 3},
        {"#", "\r", 1},
        {"\\#", "#", 1},
        {"##", "\r\r", 2},
        {"\xE2\x82\xAC#\xC3\xA9", "\xE2\x82\xAC\r\xC3\xA9", 3},
        {"", "", 0},
        {"no marks", "no marks", 8},
    };
    // '#' becomes a carriage return, and a backslash before '#' is dropped, leaving '#'. The
    // return value counts characters of the result, so the three-byte and the two-byte UTF-8
    // sequences count one each.
    for (const Case& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(String_HashToNewline(text.data()), c.count) << c.in;
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    EXPECT_EQ(String_HashToNewline(nullptr), 0);
}

// ---- UTF-8 ----------------------------------------------------------------------------

TEST(Utf8, EncodesAndDecodesOneTwoAndThreeBytes) {
    struct Case {
        uint16_t ch;
        const char* bytes;
    };
    const Case cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        char buffer[4] = {};
        char* p = buffer;
        // PutChar writes one to three bytes and advances p past them; the zeroed buffer supplies
        // the terminator the string comparison needs.
        UTF8_PutChar(&p, c.ch);
        EXPECT_EQ(p - buffer, static_cast<ptrdiff_t>(strlen(c.bytes))) << c.ch;
        EXPECT_STREQ(buffer, c.bytes) << c.ch;
        // Boundaries: up to 0x7F takes one byte, up to 0x7FF two, and up to 0xFFFF three.
        EXPECT_EQ(UTF8_EncodedLength(c.ch), static_cast<int>(strlen(c.bytes)));

        const char* q = c.bytes;
        EXPECT_EQ(UTF8_GetChar(&q), c.ch);
        EXPECT_EQ(q, c.bytes + strlen(c.bytes));
        EXPECT_EQ(UTF8_Length(c.bytes), 1);
    }
}

TEST(Utf8, LengthCountsCharacters) {
    // A letter, a two-byte and a three-byte sequence, and a letter: 4 characters.
    EXPECT_EQ(UTF8_Length("a\xC3\xA9\xE2\x82\xAC" "b"), 4);
    EXPECT_EQ(UTF8_Length(""), 0);
    EXPECT_EQ(UTF8_Length(nullptr), 0);
}

// A lead byte at the end of a text must not take the terminator with it.
TEST(Utf8, TruncatedSequenceStopsAtTheTerminator) {
    const char text[] = "a\xE2\x82";
    // The three-byte lead with only one continuation before the terminator counts as one
    // character, so 'a' plus it gives 2.
    EXPECT_EQ(UTF8_Length(text), 2);
    const char* p = text + 1;
    UTF8_GetChar(&p);
    EXPECT_EQ(*p, '\0');
    EXPECT_EQ(UTF8_Length("\xC3"), 1);
    std::string shown = "x\xE2";
    // HashToNewline counts the same way: 'x' plus the cut-short sequence.
    EXPECT_EQ(String_HashToNewline(shown.data()), 2);
}

TEST(Utf8, CompareN) {
    struct Case {
        const char* a;
        const char* b;
        int32_t n;
        int32_t result;
    };
    // The result is the difference of the first differing decoded character values, with a
    // terminator counting as 0 ("ab" against "abc" gives 0 - 'c'). It is 0 when the first n
    // characters match or n is 0.
    const Case cases[] = {
        {"abc", "abc", 3, 0},
        {"abc", "abd", 3, 'c' - 'd'},
        {"abc", "abd", 2, 0},
        {"ab", "abc", 3, -'c'},
        {"abc", "ab", 5, 'c'},
        {"\xE2\x82\xAC", "\xC3\xA9", 1, 0x20AC - 0xE9},
        {"x\xE2\x82\xAC", "x\xE2\x82\xAC", 10, 0},
        {"", "", 1, 0},
        {"a", "b", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UTF8_CompareN(c.a, c.b, c.n), c.result) << c.a << " / " << c.b << " / " << c.n;
    }
    EXPECT_EQ(UTF8_Compare("abc", "abc"), 0);
    EXPECT_LT(UTF8_Compare("abc", "abd"), 0);
    char copy[8];
    // UTF8_Copy's result holds the copied text, two bytes of one character then 'z'.
    EXPECT_STREQ(UTF8_Copy(copy, "\xC3\xA9z"), "\xC3\xA9z");
}
