// Lexer: source text against the token stream (kind, text, position), and
// the inputs that must end in an error rather than a crash.
#include <gtest/gtest.h>

#include <string>

#include "script/code_error.h"
#include "script/lexer.h"

namespace {

// "kind" for operators and keywords, "kind:text" for tokens with text;
// tokens separated by blanks.  The final end token is left out.
std::string Lex(const char* source, bool* ok = nullptr) {
    // Lexes the text as a whole program and prints each token's kind as a number, so the expected
    // strings in the tables below are raw token kinds.
    CodeUnitText code = {CODE_PROGRAM, source};
    TokenList tokens = {0, 0, nullptr};
    bool result = Code_Phase1(&code, &tokens);
    if (ok != nullptr) *ok = result;
    std::string out;
    for (int32_t i = 0; i < tokens.count; i++) {
        const Token& t = tokens.tokens[i];
        if (t.kind == TOKEN_END) break;
        if (!out.empty()) out += ' ';
        out += std::to_string(t.kind);
        if (t.text != nullptr) out += std::string(":") + t.text;
    }
    // The list is freed whether or not lexing succeeded, because the error table below calls Lex
    // only for its flag and the error text.
    TokenList_Free(&tokens);
    return out;
}

struct LexCase {
    const char* source;
    const char* tokens;
};

TEST(Lexer, TokenStreams) {
    // Keyword and symbol spellings share kinds, as "and" with "&&" or "begin" with "{", and
    // keywords match case-sensitively, so "Begin" and "END" stay identifiers. Strings have no
    // escapes: a doubled quote closes one string and opens the next. An unclosed string or comment
    // runs to the end of the source without an error. A number takes at most one dot, so "1.2.3"
    // splits into 1.2 and .3. A byte outside ASCII, as in "a\xc8b", separates two identifiers.
    const LexCase cases[] = {
        {"", ""},
        {"   \t\r\n", ""},
        {"a<>b", "0:a 207 0:b"},
        {"a<<b", "0:a 221 0:b"},
        {"a <= b >= c == d != e", "0:a 205 0:b 208 0:c 206 0:d 207 0:e"},
        {"x := 1; y = 2", "0:x 101 1:1 108 0:y 101 1:2"},
        {"+= -= *= /= |= &= ^=", "102 103 104 105 114 115 116"},
        {"&& || ^^ ! and or xor not", "201 202 216 203 201 202 216 203"},
        {"+ - * / div % mod | & ^ ~ << >>", "210 211 212 213 214 215 215 217 218 219 220 221 222"},
        {"( ) ; , [ ] . :", "106 107 108 109 110 111 112 113"},
        {"{ } begin end Begin END", "11 12 11 12 0:Begin 0:END"},
        {"if then else while do for until repeat exit break continue with return switch case default var globalvar",
         "13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30"},
        {"iff _x1 a_b9", "0:iff 0:_x1 0:a_b9"},
        {"'it''s'", "2:it 2:s"},
        {"\"a'b\" 'c\"d'", "2:a'b 2:c\"d"},
        {"\"line\nbreak\"", "2:line\nbreak"},
        {"\"no escape \\n\"", "2:no escape \\n"},
        {"$1F $ $ff", "1:$1F 1:$ 1:$ff"},
        {"5..", "1:5. 112"},
        {"1.2.3", "1:1.2 1:.3"},
        {".5 a.b", "1:.5 0:a 112 0:b"},
        {"12ab", "1:12 0:ab"},
        {"a\xc8" "b", "0:a 0:b"},
        {"a // comment\nb", "0:a 0:b"},
        {"a /* comment */ b", "0:a 0:b"},
        {"/* unclosed", ""},
        {"a /* unclosed", "0:a"},
        {"// only a comment", ""},
        {"\"unclosed", "2:unclosed"},
        {"'", "2:"},
    };
    for (const LexCase& c : cases) {
        bool ok = false;
        EXPECT_EQ(Lex(c.source, &ok), c.tokens) << "source: " << c.source;
        EXPECT_TRUE(ok) << "source: " << c.source;
    }
}

TEST(Lexer, PositionsAreByteOffsets) {
    // Offsets count from 0 across the whole source: "ab" is at 0, the quote at 4 and the string
    // text at 5, "+=" at 9, the newline at 11 and "7" at 12. The fifth token is the end token.
    CodeUnitText code = {CODE_PROGRAM, "ab  'xy' +=\n7"};
    TokenList tokens = {0, 0, nullptr};
    ASSERT_TRUE(Code_Phase1(&code, &tokens));
    ASSERT_EQ(tokens.count, 5);
    EXPECT_EQ(tokens.tokens[0].position, 0);
    EXPECT_EQ(tokens.tokens[1].position, 5);  // a string starts after its quote
    EXPECT_EQ(tokens.tokens[2].position, 9);
    EXPECT_EQ(tokens.tokens[3].position, 12);
    EXPECT_EQ(tokens.tokens[4].kind, TOKEN_END);
    TokenList_Free(&tokens);
}

TEST(Lexer, NullSourceIsEmpty) {
    // A null source lexes like an empty one and yields only the end token.
    CodeUnitText code = {CODE_PROGRAM, nullptr};
    TokenList tokens = {0, 0, nullptr};
    ASSERT_TRUE(Code_Phase1(&code, &tokens));
    ASSERT_EQ(tokens.count, 1);
    EXPECT_EQ(tokens.tokens[0].kind, TOKEN_END);
    TokenList_Free(&tokens);
}

struct LexErrorCase {
    const char* source;
    const char* error;
};

TEST(Lexer, BadCharactersReportLineAndPosition) {
    // The position in a message is 1-based within the reported line, and the shown line leaves out
    // "\r\n", so "?" on the second line is at position 5.
    const LexErrorCase cases[] = {
        {"#", "Error in code at line 1:\n   #\n\nat position 1: Unexpected symbol."},
        {"a = 1;\r\nb = ?", "Error in code at line 2:\n   b = ?\n\nat position 5: Unexpected symbol."},
        {"x = `y`", "Error in code at line 1:\n   x = `y`\n\nat position 5: Unexpected symbol."},
    };
    for (const LexErrorCase& c : cases) {
        bool ok = true;
        Lex(c.source, &ok);
        EXPECT_FALSE(ok) << c.source;
        EXPECT_STREQ(Code_Error_LastText(), c.error);
    }
}

TEST(Lexer, IdentifierLengthLimit) {
    // Exactly kMaxIdentifierLength characters are still accepted. One more fails, and the error
    // points at position 5, the identifier's first character after "x = ".
    std::string longest(kMaxIdentifierLength, 'a');
    bool ok = false;
    EXPECT_EQ(Lex(longest.c_str(), &ok), "0:" + longest);
    EXPECT_TRUE(ok);

    std::string too_long = "x = " + std::string(kMaxIdentifierLength + 1, 'b');
    Lex(too_long.c_str(), &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string(Code_Error_LastText()).find("at position 5: Identifier too long."), std::string::npos);
}

TEST(Lexer, LongSourceIsLinear) {
    // Many tokens: the list must grow geometrically, not a few at a time.
    std::string source;
    // 100000 "a+" pairs plus a final "a" give 200001 tokens, and the end token makes 200002.
    for (int i = 0; i < 100000; i++) source += "a+";
    source += "a";
    CodeUnitText code = {CODE_PROGRAM, source.c_str()};
    TokenList tokens = {0, 0, nullptr};
    ASSERT_TRUE(Code_Phase1(&code, &tokens));
    EXPECT_EQ(tokens.count, 200002);
    TokenList_Free(&tokens);
}

}  // namespace
