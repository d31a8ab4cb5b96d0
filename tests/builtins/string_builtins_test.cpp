// The string built-ins, called through the function table by name as the VM
// calls them: real/string conversions in the "C" form, character and byte
// positions with multi-byte characters and positions out of range, search and
// replace, and results longer than any fixed buffer.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "builtins/function_math.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "script/operators.h"
#include "script/script_value.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace {

using Arg = qmtest::BuiltinArg;

// Enters the built-ins on the first call; how many InitMathFunctions entered.
int32_t EnterOnce() {
    // The function-local static runs EnterBuiltins once per test process, however many tests or
    // helpers call this first, so every later call sees the same table and count.
    static const int32_t entered = qmtest::EnterBuiltins(InitMathFunctions);
    return entered;
}

// Looks the built-in up by name in the function table and returns its result as text; entering the
// built-ins here lets helpers run even outside the fixture.
std::string Text(const char* name, std::initializer_list<Arg> list) {
    EnterOnce();
    return qmtest::CallBuiltinText(name, list);
}

// Same as Text, but returns the built-in's real result.
double Real(const char* name, std::initializer_list<Arg> list) {
    EnterOnce();
    return qmtest::CallBuiltinReal(name, list);
}

class StringBuiltins : public ::testing::Test {
protected:
    // Clears the error report so Error_Occurred and Error_Last in a test see only that test's
    // calls.
    void SetUp() override {
        EnterOnce();
        Error_SetOptions(false, false);
        Error_Report_Reset();
    }
    // Clears what the test left and sets the options back to the values given here, so later
    // suites start from them.
    void TearDown() override {
        Error_Report_Reset();
        Error_SetOptions(true, false);
    }
};

// Whole reals inside the signed 32-bit range print with no decimals, others with two: 2.5 gives
// "2.50", 2147483647 gives "2147483647", but 2147483648 is one past that range and gives
// "2147483648.00". -0.0 counts as whole and prints "0". Text arguments come back as they are.
TEST_F(StringBuiltins, RealsBecomeText) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},       {3, "3"},         {-7, "-7"},         {2.5, "2.50"},  {0.5, "0.50"},
        {-0.5, "-0.50"}, {-0.0, "0"},     {1e10, "10000000000.00"},
        {1e20, "100000000000000000000.00"}, {2147483647, "2147483647"}, {-2147483648.0, "-2147483648"},
        {2147483648.0, "2147483648.00"},
    };
    // Streaming c.value names the failing case in the message.
    for (const Case& c : cases) EXPECT_EQ(Text("string", {c.value}), c.text) << c.value;
    EXPECT_EQ(Text("string", {"as is"}), "as is");
    EXPECT_EQ(Text("string", {""}), "");
    // The whole text, however long: 301 digits, the point and two decimals.
    EXPECT_EQ(Text("string", {1e300}).size(), 304u);
}

// Reading skips leading whitespace and stops at the first character that cannot continue a number,
// giving the value read so far: "3x" gives 3 and "1e" gives 1. "--5" and "0x10" give 0, the first
// because no number starts there, the second because reading stops at 'x'. Overflow gives plus or
// minus HUGE_VAL and underflow gives 0.
TEST_F(StringBuiltins, TextBecomesReal) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {" 12.5 ", 12.5}, {"abc", 0},     {"3x", 3},        {"12abc", 12},   {"", 0},
        {"-1e3", -1000},  {"+2", 2},      {".5", 0.5},      {"5.", 5},       {"1e", 1},
        {"--5", 0},       {"\t\n 8", 8},  {"0x10", 0},      {"1e400", HUGE_VAL},
        {"-1e400", -HUGE_VAL}, {"1e-400", 0}, {"0.000000001", 1e-9},
    };
    // EXPECT_EQ works for the HUGE_VAL cases because infinity equals itself.
    for (const Case& c : cases) EXPECT_EQ(Real("real", {c.text}), c.value) << '"' << c.text << '"';
    EXPECT_EQ(Real("real", {7.25}), 7.25);
    // NaN never equals itself, so it needs isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(Real("real", {"nan"})));
}

// The decimal point is '.' whatever the user's locale says.
TEST_F(StringBuiltins, NumbersIgnoreTheLocale) {
    // Locale names vary between systems, so both common spellings of two comma-decimal locales are
    // tried.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    bool switched = false;
    // The || stops at the first locale that setlocale accepts.
    for (const char* name : names) switched = switched || std::setlocale(LC_NUMERIC, name) != nullptr;
    if (!switched) GTEST_SKIP() << "no locale with a ',' decimal point installed";
    // The calls run while the comma locale is active. LC_NUMERIC goes back to "C" before any
    // check, so the rest of the process runs in "C" whatever these results are.
    std::string printed = Text("string", {2.5});
    std::string formatted = Text("string_format", {1.25, 8, 2});
    double read = Real("real", {"1.5"});
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(printed, "2.50");
    EXPECT_EQ(formatted, "  1.25");
    EXPECT_EQ(read, 1.5);
}

// The width counts the whole text minus the decimals: width 8 with 2 decimals pads "3.14" to 6
// characters. A width too small for the number never cuts it, so width 5 still gives "3.14".
TEST_F(StringBuiltins, FormatWidthIsTotalMinusDecimals) {
    EXPECT_EQ(Text("string_format", {3.14159, 5, 2}), "3.14");
    EXPECT_EQ(Text("string_format", {3.14159, 8, 2}), "  3.14");
    EXPECT_EQ(Text("string_format", {-3.14159, 8, 3}), "-3.142");
    EXPECT_EQ(Text("string_format", {1.5, -8, 2}), "1.50      ");  // negative width: left
    EXPECT_EQ(Text("string_format", {2, 3, 0}), "  2");
    EXPECT_EQ(Text("string_format", {2, 3, -1}), "2.000000");  // negative decimals: the default
    EXPECT_EQ(Text("string_format", {"text", 9, 2}), "text");
    // Results longer than any fixed buffer come out whole.
    std::string wide = Text("string_format", {1, 1000, 0});
    // Width 1000 with no decimals pads to 1000 characters, with the digit last.
    EXPECT_EQ(wide.size(), 1000u);
    EXPECT_EQ(wide.back(), '1');
    // 1e300 with no decimals is 301 digits; 300 decimals on 0.5 give "0." plus 300 digits, 302
    // characters in all.
    EXPECT_EQ(Text("string_format", {1e300, 0, 0}).size(), 301u);
    EXPECT_EQ(Text("string_format", {0.5, 0, 300}).size(), 302u);
    // A width past every sensible text is refused rather than filling memory.
    EXPECT_EQ(Text("string_format", {1, 2e9, 0}), "");
}

// chr gives UTF-8: 233 takes two bytes and 8364 takes three. 65536 + 66 keeps its low 16 bits, 66,
// giving "B". -191 keeps its low 7 bits, 65, giving "A". Code 0 gives "".
TEST_F(StringBuiltins, CharactersAndCodes) {
    struct Case {
        double code;
        const char* text;
    } cases[] = {
        {65, "A"}, {233, "\xC3\xA9"}, {8364, "\xE2\x82\xAC"}, {0, ""},
        {65536 + 66, "B"},  // only the low 16 bits
        {-191, "A"},        // a negative code keeps its low 7 bits
        {65.9, "A"},        // truncated
    };
    for (const Case& c : cases) EXPECT_EQ(Text("chr", {c.code}), c.text) << c.code;
    // The round trip crosses the UTF-8 length steps: 2047 is the last two-byte code, 2048 the
    // first three-byte code, and 65535 the largest 16-bit code.
    for (double code : {65.0, 233.0, 2047.0, 2048.0, 8364.0, 65535.0}) {
        EXPECT_EQ(Real("ord", {Text("chr", {code}).c_str()}), code);
    }
    // ord decodes only the first character. Empty text and a real argument both give 0.
    EXPECT_EQ(Real("ord", {"\xE2\x82\xAC!"}), 8364);
    EXPECT_EQ(Real("ord", {""}), 0);
    EXPECT_EQ(Real("ord", {5}), 0);
    // ansi_char gives one raw byte, not UTF-8, and rounds its code to the nearest integer. 256 is
    // past a byte and gives "".
    EXPECT_EQ(Text("ansi_char", {65.5}), "B");  // nearest, halves to even
    EXPECT_EQ(Text("ansi_char", {233}), "\xE9");
    EXPECT_EQ(Text("ansi_char", {256}), "");
}

// "h\xC3\xA9llo" is five characters but six bytes, because é takes two. A real argument counts as
// nothing.
TEST_F(StringBuiltins, LengthsCountCharactersOrBytes) {
    EXPECT_EQ(Real("string_length", {"h\xC3\xA9llo"}), 5);
    EXPECT_EQ(Real("string_byte_length", {"h\xC3\xA9llo"}), 6);
    EXPECT_EQ(Real("string_length", {"\xE2\x82\xAC"}), 1);
    EXPECT_EQ(Real("string_length", {""}), 0);
    EXPECT_EQ(Real("string_length", {12}), 0);
    EXPECT_EQ(Real("string_byte_length", {12}), 0);
}

// Shared by the copy and delete tests: a 1-based character index, a character count and the text
// expected.
struct CutCase {
    const char* text;
    double index;
    double count;
    const char* expected;
};

// Positions are 1-based characters. An index of 0 or below starts at 1, and a count past the end
// stops at the end. 1.5 and 2.5 both start at character 2, which is what rounding halves to even
// gives. Counts are in characters: copying 2 from character 2 of "h\xC3\xA9llo" takes é (two
// bytes) and 'l'.
TEST_F(StringBuiltins, CopyByCharactersWithPositionsOutOfRange) {
    CutCase cases[] = {
        {"hello", 0, 2, "he"},     {"hello", 4, 10, "lo"},   {"hello", 9, 2, ""},     {"hello", -5, 2, "he"},
        {"hello", 2, -1, ""},      {"hello", 1.5, 2, "el"},  {"hello", 2.5, 2, "el"}, {"hello", 1, 5, "hello"},
        {"h\xC3\xA9llo", 2, 2, "\xC3\xA9l"}, {"\xE2\x82\xACuro", 1, 1, "\xE2\x82\xAC"},
        {"a\xE2\x82\xAC\xC3\xA9", 2, 9, "\xE2\x82\xAC\xC3\xA9"}, {"hello", 6, 1, ""},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(Text("string_copy", {c.text, c.index, c.count}), c.expected) << c.text << " " << c.index;
    }
    // A real text, or an index given as text, gives "".
    EXPECT_EQ(Text("string_copy", {5, 1, 1}), "");
    EXPECT_EQ(Text("string_copy", {"hello", "1", 1}), "");
    // A lead byte cut short by the end of the text never reads past it.
    EXPECT_EQ(Text("string_copy", {"ab\xE2", 3, 1}).size(), 3u);
}

// string_char_at moves an index of 0 or below to the first character, but gives "" past the end.
// string_byte_at reads bytes as signed, so 0xC3 gives -61. It also moves an index past the end
// back to the last byte, and empty text gives 0.
TEST_F(StringBuiltins, CharAndByteAt) {
    EXPECT_EQ(Text("string_char_at", {"h\xC3\xA9llo", 2}), "\xC3\xA9");
    EXPECT_EQ(Text("string_char_at", {"hello", 0}), "h");
    EXPECT_EQ(Text("string_char_at", {"hello", -3}), "h");
    EXPECT_EQ(Text("string_char_at", {"hello", 5}), "o");
    EXPECT_EQ(Text("string_char_at", {"hello", 6}), "");
    EXPECT_EQ(Text("string_char_at", {"", 1}), "");
    EXPECT_EQ(Real("string_byte_at", {"h\xC3\xA9llo", 2}), -61);  // signed bytes
    EXPECT_EQ(Real("string_byte_at", {"abc", 10}), 'c');          // held inside the text
    EXPECT_EQ(Real("string_byte_at", {"abc", 0}), 'a');
    EXPECT_EQ(Real("string_byte_at", {"", 1}), 0);
}

// 321 keeps its low 8 bits, 65, giving 'A'. Unlike string_char_at, an index of 0 or below is
// reported just as one past the end is, and the text comes back unchanged.
TEST_F(StringBuiltins, SetByteAtReportsPositionsBeyondTheText) {
    EXPECT_EQ(Text("string_set_byte_at", {"abc", 2, 66}), "aBc");
    EXPECT_EQ(Text("string_set_byte_at", {"abc", 1, 321}), "Abc");  // low 8 bits
    EXPECT_FALSE(Error_Occurred());
    for (double index : {4.0, 0.0, -1.0}) {
        EXPECT_EQ(Text("string_set_byte_at", {"abc", index, 65}), "abc");
        EXPECT_NE(std::string(Error_Last()).find("string_set_byte_at : index beyond end of string"),
                  std::string::npos);
        // Clearing the report after each index makes the next Error_Last show only that index's
        // report.
        Error_Report_Reset();
    }
    // A real text gives "" and is not reported.
    EXPECT_EQ(Text("string_set_byte_at", {7, 1, 65}), "");
    EXPECT_FALSE(Error_Occurred());
}

// The searched-for text comes first. The result is the 1-based character position of the first
// match, or 0 when there is none. "lo" in "h\xC3\xA9llo" is at character 4 although it starts at
// byte 5. An empty search text in "abc" gives 1. A real in either argument gives 0.
TEST_F(StringBuiltins, PosCountsCharacters) {
    struct Case {
        Arg sub;
        Arg text;
        double position;
    } cases[] = {
        {"l", "hello", 3},   {"", "abc", 1},     {"x", "", 0},    {"lo", "h\xC3\xA9llo", 4},
        {"\xC3\xA9", "h\xC3\xA9llo", 2}, {"abcd", "abc", 0}, {5, "abc", 0}, {"a", 5, 0},
        {"o", "hello", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(Real("string_pos", {c.sub, c.text}), c.position) << c.sub.text;
}

// Unlike string_copy, an index of 0 or below deletes nothing. An index past the end or a zero
// count also leaves the text as it was, and a count past the end deletes to the end. Deleting
// character 3 of "h€élo" removes é's two bytes.
TEST_F(StringBuiltins, DeleteByCharacters) {
    CutCase cases[] = {
        {"abcdef", 2, 3, "aef"},  {"abcdef", 5, 10, "abcd"}, {"abc", 0, 1, "abc"},  {"abcdef", 3, 0, "abcdef"},
        {"abc", 4, 1, "abc"},     {"abc", 3, 1, "ab"},       {"h\xC3\xA9llo", 2, 1, "hllo"},
        {"h\xE2\x82\xAC\xC3\xA9lo", 3, 1, "h\xE2\x82\xAClo"}, {"abcdef", 1, 6, ""},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(Text("string_delete", {c.text, c.index, c.count}), c.expected) << c.text << " " << c.index;
    }
    EXPECT_EQ(Text("string_delete", {9, 1, 1}), "");
}

// The inserted text comes first. An index of 1 or below puts it in front, and an index past the
// last character appends it. Index 3 goes in front of the third character, so multi-byte
// characters before it count as one each. A real text is taken as empty; a real inserted text
// leaves the text unchanged.
TEST_F(StringBuiltins, InsertByCharacters) {
    struct Case {
        Arg sub;
        Arg text;
        double index;
        const char* expected;
    } cases[] = {
        {"XY", "abc", 2, "aXYbc"}, {"XY", "abc", 0, "XYabc"},  {"XY", "abc", -4, "XYabc"},
        {"XY", "abc", 10, "abcXY"}, {"XY", "abc", 4, "abcXY"}, {"\xC3\xA9", "abc", 3, "ab\xC3\xA9" "c"},
        {"X", "h\xC3\xA9llo", 3, "h\xC3\xA9Xllo"}, {"", "abc", 1, "abc"}, {"X", 5, 1, "X"}, {5, "abc", 1, "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text("string_insert", {c.sub, c.text, c.index}), c.expected) << c.sub.text << c.text.text;
    }
}

// Case changes touch only ASCII letters, so É and é stay as they are. A count of 2.5 gives two
// copies, and a count of 0 or below gives "".
TEST_F(StringBuiltins, CaseRepeatAndFilters) {
    EXPECT_EQ(Text("string_lower", {"H\xC3\x89LLo"}), "h\xC3\x89llo");  // only A-Z change
    EXPECT_EQ(Text("string_upper", {"h\xC3\xA9llo"}), "H\xC3\xA9LLO");
    EXPECT_EQ(Text("string_upper", {5}), "");
    EXPECT_EQ(Text("string_repeat", {"ab", 3}), "ababab");
    EXPECT_EQ(Text("string_repeat", {"ab", 2.5}), "abab");
    EXPECT_EQ(Text("string_repeat", {"ab", 0}), "");
    EXPECT_EQ(Text("string_repeat", {"ab", -2}), "");
    EXPECT_EQ(Text("string_repeat", {"", 5}), "");
    EXPECT_EQ(Text("string_repeat", {"xyz", 200}).size(), 600u);
    EXPECT_FALSE(Error_Occurred());
    // Refused, not 2 GB; and a count no integer holds is refused too, not
    // taken out of range into "".
    for (double count : {1e9, 3e9, 0x1p63, 1e300, std::numeric_limits<double>::infinity()}) {
        Error_Report_Reset();
        EXPECT_EQ(Text("string_repeat", {"ab", count}), "") << count;
        EXPECT_TRUE(Error_Occurred()) << count;
        EXPECT_NE(std::string(Error_Last()).find("String repetition result is too long."), std::string::npos)
            << count << ": " << Error_Last();
    }
    Error_Report_Reset();
    // NaN gives "" with no report, unlike the refused counts above.
    EXPECT_EQ(Text("string_repeat", {"ab", std::nan("")}), "");
    EXPECT_FALSE(Error_Occurred());
    // The filters keep ASCII letters and digits only, so é is dropped.
    EXPECT_EQ(Text("string_letters", {"a1-B2\xC3\xA9z"}), "aBz");
    EXPECT_EQ(Text("string_digits", {"a1-B2\xC3\xA9z9"}), "129");
    EXPECT_EQ(Text("string_lettersdigits", {"a1-B2\xC3\xA9z"}), "a1B2z");
    EXPECT_EQ(Text("string_digits", {42}), "");
}

// string_replace changes only the first match. "aaa" with "a" replaced by "aa" gives six a's, so
// the scan does not match again inside text it has just put in. A real new text acts as empty. A
// real search text leaves the text unchanged, a real text gives "", and string_replace with an
// empty search text puts the new text in front.
TEST_F(StringBuiltins, ReplaceAndCount) {
    EXPECT_EQ(Text("string_replace", {"a.b.c", ".", "-"}), "a-b.c");
    EXPECT_EQ(Text("string_replace_all", {"a.b.c", ".", "-"}), "a-b-c");
    EXPECT_EQ(Text("string_replace_all", {"aaa", "a", "aa"}), "aaaaaa");
    EXPECT_EQ(Text("string_replace_all", {"abab", "ab", ""}), "");
    EXPECT_EQ(Text("string_replace_all", {"abc", "b", 5}), "ac");  // no new text: removed
    EXPECT_EQ(Text("string_replace", {"abc", 5, "X"}), "abc");
    EXPECT_EQ(Text("string_replace", {5, "a", "X"}), "");
    EXPECT_EQ(Text("string_replace", {"abc", "", "X"}), "Xabc");
    // An empty search text would match forever: the text comes back unchanged.
    EXPECT_EQ(Text("string_replace_all", {"abc", "", "X"}), "abc");
    std::string many(300, 'a');
    // 300 one-byte 'a's become 300 two-byte é's, 600 bytes.
    EXPECT_EQ(Text("string_replace_all", {many.c_str(), "a", "\xC3\xA9"}).size(), 600u);
    // Matches may overlap: "aa" starts at three places in "aaaa". An empty search text counts 0.
    EXPECT_EQ(Real("string_count", {"aa", "aaaa"}), 3);  // overlapping
    EXPECT_EQ(Real("string_count", {"a", "banana"}), 3);
    EXPECT_EQ(Real("string_count", {"", "abc"}), 0);
    EXPECT_EQ(Real("string_count", {"x", ""}), 0);
}

// ---- the longest string, end to end ----------------------------------------

// Strings past the longest one, built by `+` or by a built-in in a game:
// each is reported, the code goes on, a built-in that edits a text gives it
// back unchanged and one that makes a text gives "".  The cases run one
// after the other in one game (`big` is the longest string, made once), on
// the VM and on the tree walker.
struct TooLongCase {
    // One snippet of script. The cases run in order in one create event, so variables such as g
    // stay set for later cases.
    const char* code;
    const char* message;  // what each refusal reports; null: everything fits
    // The number of refusals this case reports.
    int32_t reports;
    // The lines printed by p, in order.
    std::vector<std::string> expected;
};

// big is 16777216 bytes, the longest string. The h case copies one byte less and adds 'w',
// reaching exactly the longest length, so it fits with no report. The last case builds 8 * 2097151
// + 7 = 16777215 bytes and inserts one more, which also fits. The ds_grid_add_disk case uses
// radius 0.5 around (0, 0), and its one refusal is for that cell, which holds big.
const TooLongCase kTooLong[] = {
    {"s = big; s += s; p(s == big); t = big; t = t + 'y'; p(t == big);", kConcatenationTooLong, 2, {"1", "1"}},
    {"s = 'ab'; s = string_insert(big, s, 2); p(s == 'ab');", kStringResultTooLong, 1, {"1"}},
    {"s = 'xy'; s = string_replace(s, 'x', big); p(s == 'xy');", kStringResultTooLong, 1, {"1"}},
    {"s = 'x-x'; s = string_replace_all(s, 'x', big); p(s == 'x-x');", kStringResultTooLong, 1, {"1"}},
    {"s = 'old'; s = string_format(1, 20000000, 0); p(s == '');", kStringResultTooLong, 1, {"1"}},
    {"l = ds_list_create(); ds_list_add(l, big); p(ds_list_write(l) == ''); p(ds_list_size(l));",
     kStringResultTooLong, 1, {"1", "1"}},
    {"m = ds_map_create(); ds_map_add(m, 'k', big); p(json_encode(m) == '');", kStringResultTooLong, 1, {"1"}},
    {"p(base64_encode(big) == '');", kStringResultTooLong, 1, {"1"}},
    // A grid cell whose sum would pass the longest string keeps its text;
    // the other cells of a region are still added.
    {"g = ds_grid_create(2, 2); ds_grid_set(g, 0, 0, big); ds_grid_add(g, 0, 0, big);"
     "p(ds_grid_get(g, 0, 0) == big);",
     kStringResultTooLong, 1, {"1"}},
    {"ds_grid_set(g, 1, 0, 'y'); ds_grid_add_region(g, 0, 0, 1, 0, 'z');"
     "p(ds_grid_get(g, 0, 0) == big); p(ds_grid_get(g, 1, 0));",
     kStringResultTooLong, 1, {"1", "yz"}},
    {"ds_grid_add_disk(g, 0, 0, 0.5, 'q'); p(ds_grid_get(g, 0, 0) == big);", kStringResultTooLong, 1, {"1"}},
    {"ds_grid_add_grid_region(g, g, 0, 0, 1, 0, 0, 1); ds_grid_add_grid_region(g, g, 0, 0, 1, 0, 0, 1);"
     "p(ds_grid_get(g, 0, 1) == big); p(ds_grid_get(g, 1, 1));",
     kStringResultTooLong, 1, {"1", "yzyz"}},
    {"h = ds_grid_create(1, 1); ds_grid_set(h, 0, 0, string_copy(big, 1, 16777215)); ds_grid_add(h, 0, 0, 'w');"
     "p(string_byte_length(ds_grid_get(h, 0, 0))); p(string_char_at(ds_grid_get(h, 0, 0), 16777216));",
     nullptr, 0, {"16777216", "w"}},
    {"s = string_repeat('abcdefgh', 2097151) + 'abcdefg'; s = string_insert('y', s, 16777216);"
     "p(string_byte_length(s)); p(string_char_at(s, 16777216));",
     nullptr, 0, {"16777216", "y"}},
};

// Searching again from at + 1 counts overlapping matches too.
int32_t Occurrences(const std::string& text, const std::string& part) {
    int32_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The parameter picks the executor: true runs the game with "-oldexec", which the instantiation
// names TreeWalker.
class StringsPastTheLongest : public ::testing::TestWithParam<bool> {};

TEST_P(StringsPastTheLongest, AreReportedAndTheCodeGoesOn) {
    // Ties big's size, 2097152 copies of 8 bytes, to kMaxStringLength, so the cases sit exactly at
    // the limit.
    static_assert(kMaxStringLength == 2097152 * 8, "big is the longest string");
    std::string code = "big = string_repeat('abcdefgh', 2097152); ";
    std::vector<std::string> expected;
    int32_t concatenations = 0;
    int32_t results = 0;
    int32_t number = 0;
    for (const TooLongCase& c : kTooLong) {
        // Each case ends with its number, so a case that stops the code shows.
        const std::string end = "case " + std::to_string(number++);
        code += std::string(c.code) + " p('" + end + "'); ";
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back(end);
        // The message pointers are compared with the constants themselves, and null cases add to
        // neither count.
        if (c.message == kConcatenationTooLong) concatenations += c.reports;
        if (c.message == kStringResultTooLong) results += c.reports;
    }
    // The game has one object whose create event runs every case and then game_end. The script p
    // prints each value with show_debug_message, prefixed by "> ".
    const std::string json = R"({"name": "long",
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [{"name": "obj_main", "events": [{"type": "create", "code": ")" +
                             qmtest::JsonEscape(code + " game_end();") + R"("}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_main"}]}]})";
    qmtest::RunResult run = qmtest::PackAndRun(json, GetParam() ? std::vector<std::string>{"-oldexec"}
                                                                : std::vector<std::string>{});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), expected) << run.output;
    // Each error block on the console: where, two empty lines, the message.
    EXPECT_EQ(Occurrences(run.output, std::string("\n\n\n") + kConcatenationTooLong), concatenations) << run.output;
    EXPECT_EQ(Occurrences(run.output, std::string("\n\n\n") + kStringResultTooLong), results) << run.output;
}

// Names each run VM or TreeWalker from the bool parameter.
INSTANTIATE_TEST_SUITE_P(Executors, StringsPastTheLongest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "TreeWalker" : "VM"; });

}  // namespace
