/*
 * Applies the script's unary and binary operators to ScriptValue operands in place, so
 * compile-time folding and run-time evaluation share one set of rules. ApplyBinary sends an
 * operator token to one family (comparison, logical, add, multiply, arithmetic or bitwise). Each
 * family checks the operand kinds, then either writes the result into the left operand or returns
 * a failing Outcome with a message. The three public entry points turn an Outcome into a bool and
 * record failures through Code_Error at the given position. The run-time binary entry instead
 * shows a too-long concatenation through Error_Show_Action. No state is kept between calls.
 */
#include "script/operators.h"

#include <cmath>
#include <cstring>

#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "script/error_report.h"
#include "script/token.h"

namespace {

// NaN fails the >= test, so a NaN condition is false, like 0.4, while 0.5 is true.
bool IsTrue(double value) { return value >= kTruthThreshold; }
double FromBool(bool value) { return value ? 1.0 : 0.0; }

bool BothReal(const ScriptValue* a, const ScriptValue* b) { return a->kind == VALUE_REAL && b->kind == VALUE_REAL; }
bool BothString(const ScriptValue* a, const ScriptValue* b) {
    return a->kind == VALUE_STRING && b->kind == VALUE_STRING;
}

// What one binary operator does once its operands are known; false with a
// message for a type error or a bad operand.
struct Outcome {
    bool ok;
    const char* error;
    // Only Concatenate sets this flag. It lets Code_Operator_Binary_Run tell a length refusal
    // apart from type errors, which it still records.
    bool tooLong;  // a concatenation refused for its length (left unchanged)
};
constexpr Outcome kOk = {true, nullptr, false};
Outcome Fail(const char* message) { return Outcome{false, message, false}; }

// -1, 0 or 1 as left is below, equal to or above right (same kinds only).
int Compare(const ScriptValue* left, const ScriptValue* right) {
    // Callers have already checked that both kinds match, so a real on the left means a real on
    // the right. Example: 1 vs 2 gives d = -1, so the result is -1.
    if (left->kind == VALUE_REAL) {
        double d = left->real - right->real;
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    // strcmp only promises the sign of its result, so the value is reduced to -1, 0 or 1 for
    // ComparisonHolds.
    int c = strcmp(ScriptValue_Text(left), ScriptValue_Text(right));  // unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool ComparisonHolds(int32_t op, int sign) {
    switch (op) {
        case TOKEN_LESS: return sign < 0;
        case TOKEN_LESS_EQUAL: return sign <= 0;
        case TOKEN_NOT_EQUAL: return sign != 0;
        case TOKEN_GREATER_EQUAL: return sign >= 0;
        case TOKEN_GREATER: return sign > 0;
        default: return sign == 0;  // TOKEN_EQUAL and TOKEN_ASSIGN
    }
}

Outcome Comparison(int32_t op, ScriptValue* left, const ScriptValue* right) {
    // Mixed kinds are refused and never converted, so 1 == "1" is a type error and not false.
    if (!BothReal(left, right) && !BothString(left, right)) return Fail("Cannot compare arguments.");
    double result = FromBool(ComparisonHolds(op, Compare(left, right)));
    // SetReal turns the left operand into a real even when it held a string. Logical can write
    // ->real directly because both of its operands are already reals.
    ScriptValue_SetReal(left, result);
    return kOk;
}

Outcome Logical(int32_t op, ScriptValue* left, const ScriptValue* right) {
    if (!BothReal(left, right)) {
        if (op == TOKEN_AND) return Fail("Wrong type of arguments for &&.");
        if (op == TOKEN_OR) return Fail("Wrong type of arguments for ||.");
        return Fail("Wrong type of arguments for ^^.");
    }
    bool a = IsTrue(left->real);
    bool b = IsTrue(right->real);
    // Any op other than AND and OR is ^^, the exclusive or of truth values. Example: 0.7 ^^ 0
    // gives true != false, so the result is 1.0.
    bool result = op == TOKEN_AND ? (a && b) : (op == TOKEN_OR ? (a || b) : (a != b));
    left->real = FromBool(result);
    return kOk;
}

Outcome Concatenate(ScriptValue* left, const ScriptValue* right) {
    const char* a = ScriptValue_Text(left);
    const char* b = ScriptValue_Text(right);
    size_t la = strlen(a);
    size_t lb = strlen(b);
    // An empty result is stored as a null string, not as an allocated empty buffer.
    if (la + lb == 0) {
        ScriptValue_TakeString(left, nullptr);
        return kOk;
    }
    // The check comes before any allocation or change to left, so a refused concatenation leaves
    // the left text intact.
    if (la + lb > kMaxStringLength) return Outcome{false, kConcatenationTooLong, true};
    char* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(la + lb + 1));
    memcpy(text, a, la);
    // Copies lb + 1 bytes so that right's terminator ends the joined text.
    memcpy(text + la, b, lb + 1);
    ScriptValue_TakeString(left, text);
    return kOk;
}

Outcome Add(ScriptValue* left, const ScriptValue* right) {
    if (BothReal(left, right)) {
        left->real += right->real;
        return kOk;
    }
    if (BothString(left, right)) return Concatenate(left, right);
    return Fail("Wrong type of arguments to +.");
}

// real * string: the text repeated the rounded count of times (none for 0 or
// fewer, nor for a NaN count, which no integer stands for).
Outcome Repeat(ScriptValue* left, const ScriptValue* right) {
    bool tooLong;
    // To nearest, ties to even.
    char* text = ScriptValue_RepeatText(ScriptValue_Text(right), std::nearbyint(left->real), &tooLong);
    if (tooLong) return Fail(kRepetitionTooLong);
    ScriptValue_TakeString(left, text);
    return kOk;
}

Outcome Multiply(ScriptValue* left, const ScriptValue* right) {
    if (BothReal(left, right)) {
        left->real *= right->real;
        return kOk;
    }
    // Only real * string repeats. The order string * real falls through to the type error.
    if (left->kind == VALUE_REAL && right->kind == VALUE_STRING) return Repeat(left, right);
    return Fail("Wrong type of arguments to *.");
}

Outcome Arithmetic(int32_t op, ScriptValue* left, const ScriptValue* right) {
    if (!BothReal(left, right)) {
        if (op == TOKEN_MINUS) return Fail("Wrong type of arguments to -.");
        if (op == TOKEN_DIVIDE) return Fail("Wrong type of arguments to /.");
        if (op == TOKEN_DIV) return Fail("Wrong type of arguments to div.");
        return Fail("Wrong type of arguments to mod.");
    }
    double a = left->real;
    double b = right->real;
    switch (op) {
        case TOKEN_MINUS:
            left->real = a - b;
            return kOk;
        case TOKEN_DIVIDE:
            // / tests the raw divisor, while div tests the truncated one. Example: 7 / 0.5 is 14,
            // but 7 div 0.5 truncates the divisor to 0 and fails.
            if (b == 0.0) return Fail("Division by 0.");
            left->real = a / b;
            return kOk;
        case TOKEN_DIV: {
            int32_t divisor = int_math::TruncToInt32(b);
            if (divisor == 0) return Fail("Division by 0.");
            // Both operands are truncated before dividing. Example: 7.9 div 2.1 becomes Div32(7,
            // 2).
            left->real = int_math::Div32(int_math::TruncToInt32(a), divisor);
            return kOk;
        }
        default:  // TOKEN_MOD: takes the sign of the left operand
            if (b == 0.0) return Fail("Modulo by 0.");
            // Works on reals. Example: -7 mod 3 gives trunc(-2.33) = -2, so -7 - 3*(-2) = -1. And
            // 5.5 mod 2 gives 5.5 - 2*2 = 1.5.
            left->real = a - b * std::trunc(a / b);
            return kOk;
    }
}

Outcome Bitwise(int32_t op, ScriptValue* left, const ScriptValue* right) {
    if (!BothReal(left, right)) {
        if (op == TOKEN_BIT_OR) return Fail("Wrong type of arguments for |.");
        if (op == TOKEN_BIT_AND) return Fail("Wrong type of arguments for &.");
        if (op == TOKEN_BIT_XOR) return Fail("Wrong type of arguments for ^.");
        if (op == TOKEN_SHIFT_LEFT) return Fail("Wrong type of arguments for <<.");
        return Fail("Wrong type of arguments for >>.");
    }
    // Bitwise operands are rounded to int32, unlike div, which truncates. The int32 result is
    // stored back as a real.
    int32_t a = int_math::RoundToInt32(left->real);
    int32_t b = int_math::RoundToInt32(right->real);
    int32_t result = 0;
    switch (op) {
        case TOKEN_BIT_OR: result = a | b; break;
        case TOKEN_BIT_AND: result = a & b; break;
        case TOKEN_BIT_XOR: result = a ^ b; break;
        case TOKEN_SHIFT_LEFT: result = int_math::Shl32(a, b); break;  // count taken modulo 32
        default: result = int_math::Sar32(a, b); break;                // keeps the sign
    }
    left->real = result;
    return kOk;
}

Outcome ApplyBinary(int32_t op, ScriptValue* left, const ScriptValue* right) {
    switch (op) {
        // TOKEN_ASSIGN joins the comparisons, so a "=" that the parser reads inside an expression
        // tests equality.
        case TOKEN_ASSIGN: case TOKEN_EQUAL: case TOKEN_LESS: case TOKEN_LESS_EQUAL:
        case TOKEN_NOT_EQUAL: case TOKEN_GREATER_EQUAL: case TOKEN_GREATER:
            return Comparison(op, left, right);
        case TOKEN_AND: case TOKEN_OR: case TOKEN_XOR:
            return Logical(op, left, right);
        case TOKEN_PLUS:
            return Add(left, right);
        case TOKEN_TIMES:
            return Multiply(left, right);
        case TOKEN_MINUS: case TOKEN_DIVIDE: case TOKEN_DIV: case TOKEN_MOD:
            return Arithmetic(op, left, right);
        case TOKEN_BIT_OR: case TOKEN_BIT_AND: case TOKEN_BIT_XOR: case TOKEN_SHIFT_LEFT: case TOKEN_SHIFT_RIGHT:
            return Bitwise(op, left, right);
        default:
            return Fail("Internal error: unknown binary operator.");
    }
}

Outcome ApplyUnary(int32_t op, ScriptValue* value) {
    if (value->kind != VALUE_REAL) return Fail("Wrong type of arguments to unary operator.");
    switch (op) {
        // ! uses the same truth threshold. Example: !0.3 is 1 and !0.5 is 0.
        case TOKEN_NOT: value->real = FromBool(!IsTrue(value->real)); return kOk;
        case TOKEN_PLUS: return kOk;
        case TOKEN_MINUS: value->real = -value->real; return kOk;
        // The operand is rounded before complementing. Example: ~0 is -1.
        case TOKEN_BIT_NOT: value->real = ~int_math::RoundToInt32(value->real); return kOk;
        default: return Fail("Internal error: unknown unary operator.");
    }
}

bool Report(const CodeUnitText* code, int32_t position, Outcome outcome) {
    if (!outcome.ok) Code_Error(code, position, outcome.error);
    return outcome.ok;
}

}  // namespace

bool Code_Operator_Unary(const CodeUnitText* code, int32_t position, int32_t op, ScriptValue* value) {
    return Report(code, position, ApplyUnary(op, value));
}

bool Code_Operator_Binary(const CodeUnitText* code, int32_t position, int32_t op, ScriptValue* left,
                          const ScriptValue* right) {
    return Report(code, position, ApplyBinary(op, left, right));
}

bool Code_Operator_Binary_Run(const CodeUnitText* code, int32_t position, int32_t op, ScriptValue* left,
                              const ScriptValue* right) {
    Outcome outcome = ApplyBinary(op, left, right);
    // Only a length refusal is diverted. Every other failure is recorded exactly as
    // Code_Operator_Binary records it.
    if (!outcome.tooLong) return Report(code, position, outcome);
    Error_Show_Action(outcome.error, false);
    return true;
}
