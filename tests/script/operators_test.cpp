// Operators on script values: tables of real/real, string/string and mixed
// operands against results or the exact error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "script/code_error.h"
#include "script/error_report.h"
#include "script/operators.h"
#include "script/token.h"

namespace {

// Every operator call below reports its errors against this one-line expression at offset 0, so
// Describe can cut each message after its "position N: " header.
const CodeUnitText kCode = {CODE_EXPRESSION, "x"};

// A real carries no string, while Text goes through ScriptValue_SetString so its value owns text
// that must be freed.
ScriptValue Real(double v) { return ScriptValue{VALUE_REAL, nullptr, v}; }
ScriptValue Text(const char* s) {
    ScriptValue v = ScriptValue_Zero();
    ScriptValue_SetString(&v, s);
    return v;
}

// The result as text: a real as "%g", a string in quotes, or "error: MESSAGE".
std::string Describe(bool ok, const ScriptValue& v) {
    if (!ok) {
        std::string text = Code_Error_LastText();
        // The message starts after the first ": " that follows "position ", which skips the line
        // and position header of the error text.
        return "error: " + text.substr(text.find(": ", text.find("position ")) + 2);
    }
    if (v.kind == VALUE_STRING) return "\"" + std::string(ScriptValue_Text(&v)) + "\"";
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%.10g", v.real);
    return buffer;
}

// The operator writes its result into left, so left is described and then both operands are freed.
// The error state is cleared first because only the first error after a clear is kept.
std::string Binary(int32_t op, ScriptValue left, ScriptValue right) {
    Code_Error_Clear();
    bool ok = Code_Operator_Binary(&kCode, 0, op, &left, &right);
    std::string out = Describe(ok, left);
    ScriptValue_Free(&left);
    ScriptValue_Free(&right);
    return out;
}

// Works like Binary, with the result written back into value.
std::string Unary(int32_t op, ScriptValue value) {
    Code_Error_Clear();
    bool ok = Code_Operator_Unary(&kCode, 0, op, &value);
    std::string out = Describe(ok, value);
    ScriptValue_Free(&value);
    return out;
}

struct RealCase {
    int32_t op;
    double a, b;
    const char* result;
};

TEST(Operators, RealReal) {
    // Worked cases: div turns 7.9/2.9 into 3 and -7/2 into -3 and reports a divisor of 0.5 as
    // division by 0. Mod keeps fractions and the dividend's sign (7.5 mod 2 is 1.5, -7 mod 3 is
    // -1), and 5 mod 0.5 is 0. Logical operators treat 0.5 and above as true. Bitwise operands
    // round half to even (2.5 to 2, 3.5 to 4) and work on 32 bits: 1 << 33 is 2, 1 << 31 is
    // -2147483648, and >> keeps the sign. Equality is exact, and TOKEN_ASSIGN compares like
    // equality.
    const RealCase cases[] = {
        {TOKEN_PLUS, 1.5, 2, "3.5"},        {TOKEN_MINUS, 1, 3, "-2"},          {TOKEN_TIMES, 2.5, 4, "10"},
        {TOKEN_DIVIDE, 1, 4, "0.25"},       {TOKEN_DIVIDE, 1, 0, "error: Division by 0."},
        {TOKEN_DIV, 7.9, 2.9, "3"},         {TOKEN_DIV, -7, 2, "-3"},           {TOKEN_DIV, 5, 0.5, "error: Division by 0."},
        {TOKEN_DIV, 5, 0, "error: Division by 0."}, {TOKEN_DIV, -2147483648.0, -1, "-2147483648"},
        {TOKEN_MOD, -7, 3, "-1"},           {TOKEN_MOD, 7.5, 2, "1.5"},         {TOKEN_MOD, 7, -3, "1"},
        {TOKEN_MOD, 5, 0, "error: Modulo by 0."}, {TOKEN_MOD, 5, 0.5, "0"},
        {TOKEN_AND, 0.5, 0.5, "1"},         {TOKEN_AND, 1, 0.49, "0"},          {TOKEN_OR, 0.4, 0.4, "0"},
        {TOKEN_OR, 0, 0.5, "1"},            {TOKEN_XOR, 1, 1, "0"},             {TOKEN_XOR, 1, 0, "1"},
        {TOKEN_BIT_OR, 2.5, 0, "2"},        {TOKEN_BIT_OR, 3.5, 0, "4"},        {TOKEN_BIT_AND, 6, 3, "2"},
        {TOKEN_BIT_XOR, 6, 3, "5"},         {TOKEN_SHIFT_LEFT, 1, 33, "2"},     {TOKEN_SHIFT_LEFT, 1, 31, "-2147483648"},
        {TOKEN_SHIFT_RIGHT, -8, 1, "-4"},   {TOKEN_SHIFT_RIGHT, -1, 40, "-1"},  {TOKEN_SHIFT_RIGHT, 16, 2, "4"},
        {TOKEN_LESS, 1, 2, "1"},            {TOKEN_LESS, 2, 2, "0"},            {TOKEN_LESS_EQUAL, 2, 2, "1"},
        {TOKEN_EQUAL, 0.1 + 0.2, 0.3, "0"}, {TOKEN_EQUAL, 3, 3, "1"},           {TOKEN_ASSIGN, 3, 3, "1"},
        {TOKEN_NOT_EQUAL, 3, 4, "1"},       {TOKEN_GREATER_EQUAL, 1, 2, "0"},   {TOKEN_GREATER, 2, 1, "1"},
        {TOKEN_BIT_NOT, 0, 0, "error: Internal error: unknown binary operator."},
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(Binary(c.op, Real(c.a), Real(c.b)), c.result) << "op " << c.op << " " << c.a << ", " << c.b;
    }
}

struct MixedCase {
    int32_t op;
    bool left_string;
    bool right_string;
    const char* result;
};

// Strings compare byte by byte and + joins them, and comparing a string with a real is an error
// rather than false. Repetition needs the count on the left: 3 * "abd" gives "abdabdabd", while a
// string on the left of * is an error. Arithmetic messages say "to" and logical or bitwise ones
// say "for".
TEST(Operators, StringAndMixedOperands) {
    // Strings "abc" and "abd"; reals 3 (left) and 2 (right).
    const MixedCase cases[] = {
        {TOKEN_LESS, true, true, "1"},        {TOKEN_GREATER, true, true, "0"},   {TOKEN_EQUAL, true, true, "0"},
        {TOKEN_NOT_EQUAL, true, true, "1"},   {TOKEN_PLUS, true, true, "\"abcabd\""},
        {TOKEN_LESS, false, true, "error: Cannot compare arguments."},
        {TOKEN_EQUAL, true, false, "error: Cannot compare arguments."},
        {TOKEN_PLUS, true, false, "error: Wrong type of arguments to +."},
        {TOKEN_PLUS, false, true, "error: Wrong type of arguments to +."},
        {TOKEN_MINUS, true, true, "error: Wrong type of arguments to -."},
        {TOKEN_TIMES, false, true, "\"abdabdabd\""},
        {TOKEN_TIMES, true, false, "error: Wrong type of arguments to *."},
        {TOKEN_TIMES, true, true, "error: Wrong type of arguments to *."},
        {TOKEN_DIVIDE, true, false, "error: Wrong type of arguments to /."},
        {TOKEN_DIV, false, true, "error: Wrong type of arguments to div."},
        {TOKEN_MOD, true, true, "error: Wrong type of arguments to mod."},
        {TOKEN_AND, true, false, "error: Wrong type of arguments for &&."},
        {TOKEN_OR, false, true, "error: Wrong type of arguments for ||."},
        {TOKEN_XOR, true, true, "error: Wrong type of arguments for ^^."},
        {TOKEN_BIT_OR, true, false, "error: Wrong type of arguments for |."},
        {TOKEN_BIT_AND, true, false, "error: Wrong type of arguments for &."},
        {TOKEN_BIT_XOR, true, false, "error: Wrong type of arguments for ^."},
        {TOKEN_SHIFT_LEFT, true, false, "error: Wrong type of arguments for <<."},
        {TOKEN_SHIFT_RIGHT, true, false, "error: Wrong type of arguments for >>."},
    };
    for (const MixedCase& c : cases) {
        // Each case builds fresh operands because Binary frees both of them.
        ScriptValue left = c.left_string ? Text("abc") : Real(3);
        ScriptValue right = c.right_string ? Text("abd") : Real(2);
        EXPECT_EQ(Binary(c.op, left, right), c.result) << "op " << c.op << " " << c.left_string << c.right_string;
    }
}

TEST(Operators, StringEdges) {
    // A string value with null text behaves as "", and bytes compare unsigned, so a string whose
    // first byte is 0xC3 sorts after "a". A count of 0, a negative count or NaN gives an empty
    // string, 2.5 rounds to 2, and repeating "" a billion times gives "" rather than a length
    // error.
    EXPECT_EQ(Binary(TOKEN_EQUAL, ScriptValue{VALUE_STRING, nullptr, 0}, Text("")), "1");  // null text is ""
    EXPECT_EQ(Binary(TOKEN_LESS, Text("a"), Text("\xc3\xa9")), "1");                    // unsigned bytes
    EXPECT_EQ(Binary(TOKEN_TIMES, Real(0), Text("ab")), "\"\"");
    EXPECT_EQ(Binary(TOKEN_TIMES, Real(-3), Text("ab")), "\"\"");
    EXPECT_EQ(Binary(TOKEN_TIMES, Real(2.5), Text("ab")), "\"abab\"");  // ties to even
    EXPECT_EQ(Binary(TOKEN_TIMES, Real(NAN), Text("ab")), "\"\"");
    EXPECT_EQ(Binary(TOKEN_TIMES, Real(1e9), Text("")), "\"\"");
    EXPECT_EQ(Binary(TOKEN_PLUS, Text(""), Text("")), "\"\"");
}

TEST(Operators, RepetitionHasABound) {
    // kMaxStringLength / 2 copies of "ab" must fill the bound exactly. One more copy, or 2e9
    // copies of "abc", is rejected with the length error.
    double fits = static_cast<double>(kMaxStringLength / 2);
    ScriptValue left = Real(fits);
    ScriptValue right = Text("ab");
    Code_Error_Clear();
    ASSERT_TRUE(Code_Operator_Binary(&kCode, 0, TOKEN_TIMES, &left, &right));
    EXPECT_EQ(strlen(ScriptValue_Text(&left)), kMaxStringLength);
    ScriptValue_Free(&left);
    ScriptValue_Free(&right);

    EXPECT_EQ(Binary(TOKEN_TIMES, Real(fits + 1), Text("ab")), "error: String repetition result is too long.");
    EXPECT_EQ(Binary(TOKEN_TIMES, Real(2e9), Text("abc")), "error: String repetition result is too long.");
}

// A concatenation up to the bound is built; past it, folding records the
// error and running code reports it and keeps the left operand.
TEST(Operators, ConcatenationHasABound) {
    // kMaxStringLength - 1 characters plus "y" reach the bound exactly. The second + would pass
    // it, so it fails with kConcatenationTooLong.
    const std::string full(kMaxStringLength - 1, 'x');
    ScriptValue left = Text(full.c_str());
    ScriptValue right = Text("y");
    Code_Error_Clear();
    ASSERT_TRUE(Code_Operator_Binary(&kCode, 0, TOKEN_PLUS, &left, &right));
    EXPECT_EQ(strlen(ScriptValue_Text(&left)), kMaxStringLength);
    EXPECT_EQ(Code_Operator_Binary(&kCode, 0, TOKEN_PLUS, &left, &right), false);
    EXPECT_NE(std::string(Code_Error_LastText()).find(kConcatenationTooLong), std::string::npos);

    // With these options the run-time form records the message in the error report instead of
    // setting the code error flag. It returns true and leaves left at the bound. The report is
    // reset and the options are set back to (true, false) afterwards, so later tests start from
    // that state.
    Error_SetOptions(false, false);
    Error_Report_Reset();
    Code_Error_Clear();
    EXPECT_TRUE(Code_Operator_Binary_Run(&kCode, 0, TOKEN_PLUS, &left, &right));
    EXPECT_FALSE(Code_Error_Flag());
    EXPECT_NE(std::string(Error_Last()).find(kConcatenationTooLong), std::string::npos) << Error_Last();
    EXPECT_EQ(strlen(ScriptValue_Text(&left)), kMaxStringLength);
    Error_Report_Reset();
    Error_SetOptions(true, false);
    ScriptValue_Free(&left);
    ScriptValue_Free(&right);
}

TEST(Operators, ErrorLeavesLeftOperand) {
    // A failed operator must leave its left operand untouched: the string keeps its kind and text.
    // The real right operand owns no string and needs no freeing.
    ScriptValue left = Text("keep");
    ScriptValue right = Real(1);
    Code_Error_Clear();
    EXPECT_FALSE(Code_Operator_Binary(&kCode, 0, TOKEN_MINUS, &left, &right));
    EXPECT_EQ(left.kind, VALUE_STRING);
    EXPECT_STREQ(ScriptValue_Text(&left), "keep");
    ScriptValue_Free(&left);
}

TEST(Operators, Unary) {
    // NOT treats values below 0.5 as false. ~2.5 rounds 2.5 to 2 first and gives -3. An unknown
    // unary token is an internal error.
    EXPECT_EQ(Unary(TOKEN_NOT, Real(0.49)), "1");
    EXPECT_EQ(Unary(TOKEN_NOT, Real(0.5)), "0");
    EXPECT_EQ(Unary(TOKEN_PLUS, Real(-2)), "-2");
    EXPECT_EQ(Unary(TOKEN_MINUS, Real(2)), "-2");
    EXPECT_EQ(Unary(TOKEN_BIT_NOT, Real(0)), "-1");
    EXPECT_EQ(Unary(TOKEN_BIT_NOT, Real(2.5)), "-3");  // 2.5 rounds to 2
    EXPECT_EQ(Unary(TOKEN_MINUS, Text("a")), "error: Wrong type of arguments to unary operator.");
    EXPECT_EQ(Unary(TOKEN_TIMES, Real(1)), "error: Internal error: unknown unary operator.");
}

TEST(Operators, ErrorCarriesPosition) {
    CodeUnitText code = {CODE_PROGRAM, "a = 1 / 0"};
    ScriptValue left = Real(1);
    ScriptValue right = Real(0);
    Code_Error_Clear();
    EXPECT_FALSE(Code_Operator_Binary(&code, 6, TOKEN_DIVIDE, &left, &right));
    EXPECT_STREQ(Code_Error_LastText(), "Error in code at line 1:\n   a = 1 / 0\n\nat position 7: Division by 0.");
}

}  // namespace
