#pragma once
// The VM's operator handlers.  Each takes the instruction's types byte (T1,
// the right operand's type, in the low nibble; T2, the left's, in the high
// one), the stack pointer and the run state; it consumes its operands,
// leaves the result in their place and returns the new stack pointer.  Only
// the type pairs the code generator produces are supported; any other pair
// is a fatal VM error.
#include <cmath>
#include <cstdint>

struct VMState;

// A divisor of a real division smaller than this in magnitude is zero.
constexpr double kVMDivideByZeroLimit = 1e-10;

// The floating remainder (sign of the left).  Whole numbers below 2^53 are
// exact in both forms, and the integer remainder is many times faster.
inline double VM_RealRemainder(double left, double right) {
    constexpr double kExactWhole = 9007199254740992.0;  // 2^53
    if (std::fabs(left) < kExactWhole && std::fabs(right) < kExactWhole) {
        // Below 2^53 a real is whole exactly when its conversion is.
        int64_t a = static_cast<int64_t>(left), b = static_cast<int64_t>(right);
        if (static_cast<double>(a) == left && static_cast<double>(b) == right && b != 0) {
            double r = static_cast<double>(a % b);
            return r == 0 ? std::copysign(0.0, left) : r;
        }
    }
    return std::fmod(left, right);
}

// VM_RealRemainder(left, k) for a whole k other than 0 (an immediate): a
// whole left within 32 bits takes a 32-bit division (much the cheaper on
// many machines), anything else the general rule.
inline double VM_RealRemainderByWhole(double left, int32_t k) {
    if (left > -2147483649.0 && left < 2147483648.0) {
        int32_t a = static_cast<int32_t>(left);
        if (static_cast<double>(a) == left) {
            int32_t m = k == -1 ? 0 : a % k;
            return m == 0 ? std::copysign(0.0, left) : static_cast<double>(m);
        }
    }
    return VM_RealRemainder(left, static_cast<double>(k));
}

using VMOperator = uint8_t* (*)(uint8_t types, uint8_t* sp, VMState* state);

uint8_t* DoAdd(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoSub(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoMul(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoDiv(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoRem(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoMod(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoAnd(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoOr(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoXor(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoShl(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoShr(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoNeg(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoNot(uint8_t types, uint8_t* sp, VMState* state);
uint8_t* DoConv(uint8_t types, uint8_t* sp, VMState* state);
// The six comparisons: opcode 17 slt .. 22 sgt.
uint8_t* DoSet(uint8_t types, uint8_t* sp, uint8_t opcode, VMState* state);

// left followed by right in a new text (null texts read as ""); null when
// both are empty.  A text that would pass kMaxStringLength is not built:
// the run-time error is reported, *tooLong set and null returned.
char* VM_Concatenate(const char* left, const char* right, bool* tooLong);
// The same text as VM_Concatenate for a left text the caller owns alone
// (it is used up): appended in place when its block has room, else moved
// into a block with room to spare, so that a text built by repeated
// appending is copied a logarithmic number of times.  Its length is kept
// with its block, so the next append does not count it again: n appends
// cost time linear in the text built.  Right may be left itself.  A text
// that would pass kMaxStringLength is refused as VM_Concatenate refuses it,
// and left comes back unchanged.
char* VM_Append(char* left, const char* right);

// The comparison epsilon (0.00001 at start).
void VM_SetEpsilon(double epsilon);
double VM_GetEpsilon();
