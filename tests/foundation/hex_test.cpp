// The hexadecimal digits of the string forms: upper-case pairs written, either
// case read, anything else refused.
#include <gtest/gtest.h>

#include <string>

#include "foundation/hex.h"

// Hex_PutByte returns the position just past the two digits it wrote; the zeroed third byte of
// text is what ends the string for EXPECT_STREQ.
TEST(Hex, BytesAreWrittenAsUpperCasePairs) {
    struct Case {
        uint8_t byte;
        const char* text;
    };
    const Case cases[] = {{0x00, "00"}, {0x09, "09"}, {0xA0, "A0"}, {0x3F, "3F"}, {0xFF, "FF"}};
    for (const Case& c : cases) {
        char text[3] = {};
        EXPECT_EQ(Hex_PutByte(text, c.byte), text + 2);
        EXPECT_STREQ(text, c.text) << int(c.byte);
    }
}

TEST(Hex, PairsReadInEitherCaseAndRefuseOtherCharacters) {
    struct Case {
        const char* pair;
        int value;
    };
    const Case cases[] = {{"00", 0x00}, {"7f", 0x7F}, {"7F", 0x7F}, {"aB", 0xAB}, {"ff", 0xFF},
                          {"G0", -1},   {"0g", -1},   {"-1", -1},   {" 1", -1},   {"1:", -1}};
    // Each pair is two characters and both must be digits, so a sign, a blank or ':' (just past
    // '9') gives -1 for the whole pair.
    for (const Case& c : cases) EXPECT_EQ(Hex_PairValue(c.pair), c.value) << c.pair;
    EXPECT_EQ(Hex_DigitValue('9'), 9);
    EXPECT_EQ(Hex_DigitValue('f'), 15);
    EXPECT_EQ(Hex_DigitValue('F'), 15);
    // '/', '@' and '`' are the ASCII characters just before '0', 'A' and 'a', so these check the
    // lower edge of each digit range.
    EXPECT_EQ(Hex_DigitValue('/'), -1);
    EXPECT_EQ(Hex_DigitValue('@'), -1);
    EXPECT_EQ(Hex_DigitValue('`'), -1);
    EXPECT_EQ(Hex_DigitValue('\0'), -1);
}
