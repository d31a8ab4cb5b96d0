#pragma once
// Integer arithmetic with the results that x86 gives.
//
// Signed overflow, a shift by the width or more, INT_MIN / -1 and an
// out-of-range float-to-int conversion are undefined in C++, but the runtime
// must give their x86 results (two's-complement wrapping, shift counts masked to
// the low 5 or 6 bits, the "integer indefinite" 0x80000000...).  Every place
// that needs such a result computes it here, so that the rest of the code
// never relies on undefined behaviour (UBSan runs over the whole test suite).
//
// Everything is constexpr and header-only; the work is done in unsigned
// arithmetic, which wraps by definition, and converted back (the conversion
// of an out-of-range unsigned value to a signed type is modular since C++20).
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace int_math {

namespace detail {

// One body for both widths: S is int32_t or int64_t.  The arithmetic is done
// in the unsigned type of the same width and converted back.
template <typename S>
using U = std::make_unsigned_t<S>;

template <typename S>
constexpr S AddWrap(S a, S b) { return static_cast<S>(static_cast<U<S>>(a) + static_cast<U<S>>(b)); }
template <typename S>
constexpr S SubWrap(S a, S b) { return static_cast<S>(static_cast<U<S>>(a) - static_cast<U<S>>(b)); }
template <typename S>
constexpr S MulWrap(S a, S b) { return static_cast<S>(static_cast<U<S>>(a) * static_cast<U<S>>(b)); }
template <typename S>
constexpr S NegWrap(S a) { return static_cast<S>(U<S>(0) - static_cast<U<S>>(a)); }

// Truncating division and remainder (x86 idiv) that never trap: MIN / -1 is
// MIN (the wrapped quotient) and MIN % -1 is 0.  Division by zero traps on
// x86; the callers report it before dividing (the VM's "division by zero"
// error), so here it is only made harmless: both give 0.
template <typename S>
constexpr S Div(S a, S b) {
    if (b == 0) return 0;
    if (b == -1) return NegWrap(a);
    return a / b;
}
template <typename S>
constexpr S Rem(S a, S b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}

// x86 masks a shift count to its low 5 bits (32-bit operands) or 6 bits
// (64-bit operands): a shift by 32 of a 32-bit value is a shift by 0, and a
// shift by -1 is a shift by 31.
template <typename S>
constexpr unsigned ShiftCount(int64_t count) {
    return static_cast<unsigned>(static_cast<uint64_t>(count) & (sizeof(S) * 8 - 1));
}
template <typename S>
constexpr S Shl(S a, int64_t count) { return static_cast<S>(static_cast<U<S>>(a) << ShiftCount<S>(count)); }
// Arithmetic (sign-filling) shift right, x86 "sar".
template <typename S>
constexpr S Sar(S a, int64_t count) {
    unsigned n = ShiftCount<S>(count);
    U<S> r = static_cast<U<S>>(a) >> n;
    if (a < 0 && n != 0) r |= static_cast<U<S>>(~(~U<S>(0) >> n));
    return static_cast<S>(r);
}
// Logical (zero-filling) shift right, x86 "shr".
template <typename S>
constexpr U<S> Shr(U<S> a, int64_t count) { return static_cast<U<S>>(a >> ShiftCount<S>(count)); }

}  // namespace detail

// ---- 32-bit ---------------------------------------------------------------

constexpr int32_t AddWrap32(int32_t a, int32_t b) { return detail::AddWrap(a, b); }
constexpr int32_t SubWrap32(int32_t a, int32_t b) { return detail::SubWrap(a, b); }
constexpr int32_t MulWrap32(int32_t a, int32_t b) { return detail::MulWrap(a, b); }
constexpr int32_t NegWrap32(int32_t a) { return detail::NegWrap(a); }
constexpr int32_t Div32(int32_t a, int32_t b) { return detail::Div(a, b); }
constexpr int32_t Rem32(int32_t a, int32_t b) { return detail::Rem(a, b); }
constexpr int32_t Shl32(int32_t a, int64_t count) { return detail::Shl(a, count); }
constexpr int32_t Sar32(int32_t a, int64_t count) { return detail::Sar(a, count); }
constexpr uint32_t Shr32(uint32_t a, int64_t count) { return detail::Shr<int32_t>(a, count); }

// The low 32 bits of a 64-bit value, as a signed 32-bit value (x86 "mov eax").
// A 64-bit result held to the 32-bit range (for sums of coordinates that a
// game may set anywhere, where wrapping would turn "far right" into "far left").
constexpr int32_t Saturate32(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}
constexpr int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
constexpr int32_t Low32(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// ---- 64-bit ---------------------------------------------------------------

constexpr int64_t AddWrap64(int64_t a, int64_t b) { return detail::AddWrap(a, b); }
constexpr int64_t SubWrap64(int64_t a, int64_t b) { return detail::SubWrap(a, b); }
constexpr int64_t MulWrap64(int64_t a, int64_t b) { return detail::MulWrap(a, b); }
constexpr int64_t NegWrap64(int64_t a) { return detail::NegWrap(a); }
constexpr int64_t Div64(int64_t a, int64_t b) { return detail::Div(a, b); }
constexpr int64_t Rem64(int64_t a, int64_t b) { return detail::Rem(a, b); }
constexpr int64_t Shl64(int64_t a, int64_t count) { return detail::Shl(a, count); }
constexpr int64_t Sar64(int64_t a, int64_t count) { return detail::Sar(a, count); }
constexpr uint64_t Shr64(uint64_t a, int64_t count) { return detail::Shr<int64_t>(a, count); }

// ---- float to integer, as cvttsd2si / cvtsd2si / fistp do it ---------------
//
// A NaN or a value whose result does not fit gives the "integer indefinite"
// value: INT32_MIN for 32-bit results, INT64_MIN for 64-bit results.

constexpr int32_t kIndefinite32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kIndefinite64 = std::numeric_limits<int64_t>::min();

// Truncation toward zero (cvttsd2si, C's (int) cast on x86).
inline int32_t TruncToInt32(double v) {
    // -2147483648.999... truncates to INT32_MIN, which fits.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return kIndefinite32;
    return static_cast<int32_t>(v);
}
inline int64_t TruncToInt64(double v) {
    // 2^63 is exactly representable; every double below it and above -2^63 - 1
    // truncates into range (there is no double strictly between -2^63 - 1 and -2^63).
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return kIndefinite64;
    return static_cast<int64_t>(v);
}

// Rounding to the nearest integer, halves to even (cvtsd2si in the default
// rounding mode, x87 fistp).
inline int32_t RoundToInt32(double v) {
    if (std::isnan(v)) return kIndefinite32;
    double r = std::nearbyint(v);  // default mode: to nearest, ties to even
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return kIndefinite32;
    return static_cast<int32_t>(r);
}
inline int64_t RoundToInt64(double v) {
    if (std::isnan(v)) return kIndefinite64;
    double r = std::nearbyint(v);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return kIndefinite64;
    return static_cast<int64_t>(r);
}

}  // namespace int_math
