#include "script/vm_ops.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "script/error_report.h"
#include "script/operators.h"
#include "script/vm_error.h"
#include "script/vm_state.h"

double g_VMEpsilon = 0.00001;

void VM_SetEpsilon(double epsilon) { g_VMEpsilon = epsilon; }
double VM_GetEpsilon() { return g_VMEpsilon; }

namespace {

// Numbers converted to text are formatted into a buffer of this size.
constexpr int kNumberTextSize = 64;

// An operand as the handlers see it, a variable resolved to its real or text.
enum Resolved : uint8_t { R_DOUBLE, R_INT, R_LONG, R_BOOL, R_STRING, R_MALFORMED, R_OTHER };

struct Operand {
    Resolved kind;
    double d;
    int32_t i;
    int64_t l;
    char* s;
};

Operand Resolve(uint8_t type, uint8_t* slot) {
    Operand op{R_OTHER, 0.0, 0, 0, nullptr};
    switch (type) {
    case VT_DOUBLE: op.kind = R_DOUBLE; op.d = VM_Double(slot); break;
    case VT_INT: op.kind = R_INT; op.i = VM_Int(slot); op.d = op.i; break;
    case VT_LONG: op.kind = R_LONG; op.l = VM_Long(slot); op.d = static_cast<double>(op.l); break;
    case VT_BOOL: op.kind = R_BOOL; op.i = VM_Bool(slot) ? 1 : 0; op.d = op.i; break;
    case VT_STRING: op.kind = R_STRING; op.s = VM_String(slot); break;
    case VT_VAR: {
        const ScriptValue& v = VM_Value(slot);
        if (v.kind == VALUE_REAL) {
            op.kind = R_DOUBLE;
            op.d = v.real;
        } else if (v.kind == VALUE_STRING) {
            op.kind = R_STRING;
            op.s = v.str;
        } else {
            op.kind = R_MALFORMED;
        }
        break;
    }
    default: break;
    }
    return op;
}

// An int64 (a whole constant beyond 32 bits) counts by its value as a real.
bool IsNumber(Resolved r) { return r == R_DOUBLE || r == R_INT || r == R_LONG; }

// The two operands of a binary instruction: right on top (T1), left below (T2).
struct Pair {
    uint8_t t1, t2;
    uint8_t* right;
    uint8_t* left;
    Operand r, l;
    bool ints() const { return r.kind == R_INT && l.kind == R_INT; }
    bool numbers() const { return IsNumber(r.kind) && IsNumber(l.kind); }
    bool anyString() const { return r.kind == R_STRING || l.kind == R_STRING; }
    bool malformed() const { return r.kind == R_MALFORMED || l.kind == R_MALFORMED; }
};

Pair Operands(uint8_t types, uint8_t* sp) {
    Pair p;
    p.t1 = types & 15;
    p.t2 = types >> 4;
    p.right = sp;
    p.left = sp + VM_SlotSize(p.t1);
    p.r = Resolve(p.t1, p.right);
    p.l = Resolve(p.t2, p.left);
    return p;
}

// What a binary operator computed.
struct Result {
    Resolved kind;  // R_DOUBLE, R_INT, R_BOOL or R_STRING
    double d;
    int32_t i;
    char* s;  // owned
};

Result Real(double d) { return Result{R_DOUBLE, d, 0, nullptr}; }
Result Int(int32_t i) { return Result{R_INT, 0.0, i, nullptr}; }
Result Boolean(bool b) { return Result{R_BOOL, 0.0, b ? 1 : 0, nullptr}; }
Result Text(char* s) { return Result{R_STRING, 0.0, 0, s}; }

// Replaces both operands with the result.  Its form follows the types
// written in the instruction: a ScriptValue when either operand is one,
// otherwise the computed kind's own slot.
uint8_t* Place(const Pair& p, const Result& result) {
    uint8_t* end = p.left + VM_SlotSize(p.t2);
    if (p.t1 == VT_VAR || p.t2 == VT_VAR) {
        uint8_t* sp = end - kVMValueSlot;
        ScriptValue& v = VM_Value(sp);
        if (result.kind == R_STRING) {
            v = ScriptValue{VALUE_STRING, result.s, 0.0};
        } else {
            double real = result.kind == R_DOUBLE ? result.d : result.i;
            v = ScriptValue{VALUE_REAL, nullptr, real};
        }
        return sp;
    }
    uint8_t* sp = end - kVMSlot;
    switch (result.kind) {
    case R_DOUBLE: VM_Double(sp) = result.d; break;
    case R_STRING: VM_String(sp) = result.s; break;
    default: VM_Long(sp) = 0; VM_Int(sp) = result.i; break;
    }
    return sp;
}

// Frees the texts the operands held (they are consumed).
void FreeOperands(const Pair& p) {
    if (p.r.kind == R_STRING) MEM_FREE(p.r.s);
    if (p.l.kind == R_STRING) MEM_FREE(p.l.s);
}

// The messages of one arithmetic handler.
struct OpNames {
    const char* error;         // an unsupported pair
    const char* onString;      // a string operand (null: the error message)
    const char* divideByZero;  // null for operators that cannot divide
};

// The common checks of the arithmetic handlers; false after reporting.
bool CheckPair(const Pair& p, const OpNames& names, VMState* state, const char* malformed = "Malformed variable") {
    if (p.malformed()) {
        VM_Error(state, "%s", malformed);
        return false;
    }
    if (p.anyString() && names.onString != nullptr) {
        VM_Error(state, "%s", names.onString);
        return false;
    }
    if (!p.numbers()) {
        VM_Error(state, "%s", names.error);
        return false;
    }
    return true;
}

// True when the divisor is zero for this pair (reported).
bool DividesByZero(const Pair& p, const OpNames& names, VMState* state) {
    bool zero = p.ints() ? p.r.i == 0 : std::fabs(p.r.d) < kVMDivideByZeroLimit;
    if (zero) VM_Error(state, "%s", names.divideByZero);
    return zero;
}

// A concatenation refused for its length: an ordinary run-time error, not a
// VM error; the code goes on with the left text as the result.
__attribute__((noinline, cold)) void ReportTooLong() { Error_Show_Action(kConcatenationTooLong, false); }

}  // namespace

char* VM_Concatenate(const char* left, const char* right, bool* tooLong) {
    size_t a = left != nullptr ? strlen(left) : 0;
    size_t b = right != nullptr ? strlen(right) : 0;
    *tooLong = a + b > kMaxStringLength;
    if (*tooLong) ReportTooLong();
    if (a + b == 0 || *tooLong) return nullptr;
    char* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(a + b + 1));
    if (a > 0) memcpy(text, left, a);
    if (b > 0) memcpy(text + a, right, b);
    text[a + b] = '\0';
    return text;
}

char* VM_Append(char* left, const char* right) {
    size_t a = 0;
    bool known = false;
    // The size of left's block when it is a plain one of ours (else 0: a new block).
    size_t room = MemoryManager::TextBlock(left, &a, &known);
    if (left != nullptr && !(known && left[a] == '\0')) a = strlen(left);
    size_t b = right != nullptr ? strlen(right) : 0;
    if (a + b == 0) {
        MEM_FREE(left);
        return nullptr;
    }
    if (a + b > kMaxStringLength) {
        ReportTooLong();
        return left;
    }
    size_t need = a + b + 1;
    if (left == nullptr) {
        // A first block gets just its text.
        left = static_cast<char*>(MEM_ALLOC_NOCLEAR(need));
    } else if (room < need) {
        // Half as much again to spare.
        size_t capacity = need + need / 2;
        if (capacity > MemoryManager::kMaxBlockSize) capacity = need;
        bool itself = right == left;
        char* longer = static_cast<char*>(MemoryManager::Lengthen(left, capacity));
        if (longer == nullptr) {
            // Not a plain block of ours: the text moves into a new one.
            longer = static_cast<char*>(MEM_ALLOC_NOCLEAR(capacity));
            if (a > 0) memcpy(longer, left, a);
            MEM_FREE(left);
        }
        left = longer;
        if (itself) right = left;  // a text appended to itself moved with it
    }
    // Right is another text, or left itself, whose bytes end where these begin.
    if (b > 0) memcpy(left + a, right, b);
    left[a + b] = '\0';
    MemoryManager::SetTextLength(left, a + b);
    return left;
}

namespace {

// ---- bitwise and shifts ---------------------------------------------------------

enum class BitOp { And, Or, Xor };

// A number operand as a 64-bit integer: a double truncated, the others exact.
int64_t Whole64(const Operand& op) {
    switch (op.kind) {
    case R_INT: return op.i;
    case R_LONG: return op.l;
    default: return int_math::TruncToInt64(op.d);
    }
}

int64_t Combine(BitOp op, int64_t a, int64_t b) {
    switch (op) {
    case BitOp::And: return a & b;
    case BitOp::Or: return a | b;
    default: return a ^ b;
    }
}

uint8_t* DoBitwise(uint8_t types, uint8_t* sp, VMState* state, BitOp op, const OpNames& names) {
    Pair p = Operands(types, sp);
    if (p.r.kind == R_BOOL && p.l.kind == R_BOOL) return Place(p, Boolean(Combine(op, p.l.i, p.r.i) != 0));
    if (!CheckPair(p, names, state)) return sp;
    if (p.ints()) return Place(p, Int(static_cast<int32_t>(Combine(op, p.l.i, p.r.i))));
    // An int32 takes part sign-extended, a double truncated to 64 bits.
    int64_t a = Whole64(p.l);
    int64_t b = Whole64(p.r);
    return Place(p, Real(static_cast<double>(Combine(op, a, b))));
}

// A 64-bit shift whose count is read as unsigned: 64 or more shifts
// everything out (shl gives 0, shr the sign).
int64_t Shift64(int64_t value, uint32_t count, bool left) {
    if (count >= 64) return left ? 0 : (value < 0 ? -1 : 0);
    return left ? int_math::Shl64(value, count) : int_math::Sar64(value, count);
}

uint8_t* DoShift(uint8_t types, uint8_t* sp, VMState* state, bool left, const OpNames& names) {
    Pair p = Operands(types, sp);
    if (!CheckPair(p, names, state)) return sp;
    if (p.l.kind == R_INT) {
        // An int32 value shifts by the count's low 5 bits, as the hardware does.
        int64_t count = Whole64(p.r);
        int32_t shifted = left ? int_math::Shl32(p.l.i, count) : int_math::Sar32(p.l.i, count);
        return p.ints() ? Place(p, Int(shifted)) : Place(p, Real(shifted));
    }
    int64_t value = Whole64(p.l);
    uint32_t count = static_cast<uint32_t>(Whole64(p.r));
    return Place(p, Real(static_cast<double>(Shift64(value, count, left))));
}

// ---- conversions ---------------------------------------------------------------

char* FormatNumber(const char* format, double value) {
    char text[kNumberTextSize];
    snprintf(text, sizeof(text), format, value);
    return ScriptValue_DupText(text);
}

char* FormatInt(int64_t value, bool wide) {
    char text[kNumberTextSize];
    if (wide)
        snprintf(text, sizeof(text), "%" PRId64, value);
    else
        snprintf(text, sizeof(text), "%d", static_cast<int32_t>(value));
    return ScriptValue_DupText(text);
}

// A text read as a decimal integer, clamped to 32 bits.
int32_t TextToInt(const char* text) {
    if (text == nullptr) return 0;
    long long v = strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

double TextToReal(const char* text) { return text != nullptr ? strtod(text, nullptr) : 0.0; }

// Writes a converted value of type `to` so that it ends at `end`; returns the new sp.
struct Converted {
    double d;
    int64_t l;  // int32, int64 and boolean results
    char* s;
    bool isString;  // for a ScriptValue result
};

uint8_t* PlaceConverted(uint8_t* end, uint8_t to, const Converted& c) {
    uint8_t* sp = end - VM_SlotSize(to);
    switch (to) {
    case VT_DOUBLE: VM_Double(sp) = c.d; break;
    case VT_INT:
    case VT_BOOL: VM_Long(sp) = 0; VM_Int(sp) = static_cast<int32_t>(c.l); break;
    case VT_LONG: VM_Long(sp) = c.l; break;
    case VT_STRING: VM_String(sp) = c.s; break;
    case VT_VAR:
        VM_Value(sp) = c.isString ? ScriptValue{VALUE_STRING, c.s, 0.0} : ScriptValue{VALUE_REAL, nullptr, c.d};
        break;
    default: break;
    }
    return sp;
}

// Conversion of a number (double, int32, int64 or boolean) to `to`; false for
// a pair the table does not hold.
bool ConvertNumber(const Operand& from, uint8_t fromType, uint8_t to, Converted* c) {
    double real = from.kind == R_LONG ? static_cast<double>(from.l) : from.kind == R_DOUBLE ? from.d : from.i;
    bool isVariable = fromType == VT_VAR;
    switch (to) {
    case VT_DOUBLE: c->d = real; return from.kind != R_DOUBLE || isVariable;
    case VT_INT:
        c->l = from.kind == R_DOUBLE ? int_math::TruncToInt32(from.d)
             : from.kind == R_LONG   ? int_math::Low32(from.l) : from.i;
        return from.kind != R_INT;
    case VT_LONG:
        c->l = from.kind == R_DOUBLE ? int_math::TruncToInt64(from.d) : from.kind == R_LONG ? from.l : from.i;
        return from.kind != R_LONG;
    case VT_BOOL:
        if (isVariable) c->l = std::fabs(from.d) > 0.5;
        else if (from.kind == R_DOUBLE) c->l = from.d > 0.5;
        else c->l = from.kind == R_LONG ? from.l != 0 : from.i != 0;
        return from.kind != R_BOOL;
    case VT_VAR: c->d = real; c->isString = false; return !isVariable;
    case VT_STRING:
        if (from.kind == R_BOOL) c->s = ScriptValue_DupText(from.i ? "true" : "false");
        else if (from.kind == R_DOUBLE) c->s = FormatNumber("%g", from.d);
        else c->s = FormatInt(from.kind == R_LONG ? from.l : from.i, from.kind == R_LONG);
        return true;
    default: return false;
    }
}

// Conversion of a text (a string, or a variable holding one) to `to`.  The
// text is consumed: freed, or taken over by a string result.
bool ConvertText(char* text, uint8_t fromType, uint8_t to, Converted* c) {
    switch (to) {
    case VT_DOUBLE: c->d = TextToReal(text); break;
    case VT_INT:
    case VT_LONG: c->l = TextToInt(text); break;
    case VT_BOOL: c->l = text != nullptr && strcmp(text, "true") == 0; break;
    case VT_VAR:
        if (fromType == VT_VAR) return false;
        c->s = text;
        c->isString = true;
        return true;
    case VT_STRING:
        if (fromType == VT_STRING) return false;
        c->s = text;
        return true;
    default: return false;
    }
    MEM_FREE(text);
    return true;
}

// ---- comparisons ------------------------------------------------------------------

bool TestOrder(uint8_t opcode, int order) {
    switch (opcode) {
    case OP_SLT: return order < 0;
    case OP_SLE: return order <= 0;
    case OP_SEQ: return order == 0;
    case OP_SNE: return order != 0;
    case OP_SGE: return order >= 0;
    default: return order > 0;
    }
}

bool IsIntLike(Resolved r) { return r == R_INT || r == R_BOOL; }
// A comparison takes a boolean (a comparison's result) as the number 0 or 1.
bool IsComparable(Resolved r) { return IsNumber(r) || r == R_BOOL; }

}  // namespace

// ---- arithmetic --------------------------------------------------------------------

uint8_t* DoAdd(uint8_t types, uint8_t* sp, VMState* state) {
    Pair p = Operands(types, sp);
    if (p.r.kind == R_STRING && p.l.kind == R_STRING) {
        bool tooLong;
        char* text = VM_Concatenate(p.l.s, p.r.s, &tooLong);
        if (tooLong) {
            // Reported: the left text is the result (`s = s + t` keeps s).
            MEM_FREE(p.r.s);
            return Place(p, Text(p.l.s));
        }
        FreeOperands(p);
        return Place(p, Text(text));
    }
    if (p.malformed()) {
        VM_Error(state, "Malformed variable");
        return sp;
    }
    if (!p.numbers()) {
        VM_Error(state, "DoAdd :: Execution Error");
        return sp;
    }
    if (p.ints()) return Place(p, Int(int_math::AddWrap32(p.l.i, p.r.i)));
    return Place(p, Real(p.l.d + p.r.d));
}

uint8_t* DoSub(uint8_t types, uint8_t* sp, VMState* state) {
    static const OpNames names{"DoSub:: Execution Error", "DoSub :: Execution Engine - Cannot operate on string type",
                               nullptr};
    Pair p = Operands(types, sp);
    if (!CheckPair(p, names, state)) return sp;
    if (p.ints()) return Place(p, Int(int_math::SubWrap32(p.l.i, p.r.i)));
    return Place(p, Real(p.l.d - p.r.d));
}

uint8_t* DoMul(uint8_t types, uint8_t* sp, VMState* state) {
    Pair p = Operands(types, sp);
    if (p.r.kind == R_STRING && IsNumber(p.l.kind)) {
        // A number times a text repeats the text, the count cut toward zero.
        bool tooLong;
        char* text = ScriptValue_RepeatText(p.r.s, std::trunc(p.l.d), &tooLong);
        if (tooLong) {
            VM_Error(state, "%s", kRepetitionTooLong);
            return sp;
        }
        FreeOperands(p);
        return Place(p, Text(text));
    }
    static const OpNames names{"DoMul :: Execution Error", nullptr, nullptr};
    if (!CheckPair(p, names, state, "Variable is malformed")) return sp;
    if (p.ints()) return Place(p, Int(int_math::MulWrap32(p.l.i, p.r.i)));
    return Place(p, Real(p.l.d * p.r.d));
}

uint8_t* DoDiv(uint8_t types, uint8_t* sp, VMState* state) {
    static const OpNames names{"DoDiv :: Execution Error", "DoDiv :: Execution Engine - Cannot operate on string type",
                               "DoDiv :: Divide by zero"};
    Pair p = Operands(types, sp);
    if (!CheckPair(p, names, state) || DividesByZero(p, names, state)) return sp;
    if (p.ints()) return Place(p, Int(int_math::Div32(p.l.i, p.r.i)));
    return Place(p, Real(p.l.d / p.r.d));
}

uint8_t* DoRem(uint8_t types, uint8_t* sp, VMState* state) {
    static const OpNames names{"DoRem :: Execution Error", "DoRem :: Execution Engine - Cannot operate on string type",
                               "DoRem :: Divide by zero"};
    Pair p = Operands(types, sp);
    if (!CheckPair(p, names, state) || DividesByZero(p, names, state)) return sp;
    if (p.ints()) return Place(p, Int(int_math::Div32(p.l.i, p.r.i)));
    return Place(p, Real(int_math::TruncToInt32(p.l.d / p.r.d)));
}

uint8_t* DoMod(uint8_t types, uint8_t* sp, VMState* state) {
    static const OpNames names{"DoMod :: Execution Error", "DoMod :: Execution Engine - Cannot operate on string type",
                               "DoMod :: Divide by zero"};
    Pair p = Operands(types, sp);
    if (!CheckPair(p, names, state) || DividesByZero(p, names, state)) return sp;
    if (p.ints()) return Place(p, Int(int_math::Rem32(p.l.i, p.r.i)));
    return Place(p, Real(VM_RealRemainder(p.l.d, p.r.d)));
}

// The messages of an operator that knows no strings.
#define VM_OP_NAMES(op) OpNames{op " :: Execution Error", op " :: Execution Engine - Cannot operate on string type", nullptr}

uint8_t* DoAnd(uint8_t types, uint8_t* sp, VMState* state) {
    return DoBitwise(types, sp, state, BitOp::And, VM_OP_NAMES("DoAnd"));
}
uint8_t* DoOr(uint8_t types, uint8_t* sp, VMState* state) {
    return DoBitwise(types, sp, state, BitOp::Or, VM_OP_NAMES("DoOr"));
}
uint8_t* DoXor(uint8_t types, uint8_t* sp, VMState* state) {
    return DoBitwise(types, sp, state, BitOp::Xor, VM_OP_NAMES("DoXor"));
}
uint8_t* DoShl(uint8_t types, uint8_t* sp, VMState* state) {
    return DoShift(types, sp, state, true, VM_OP_NAMES("DoShl"));
}
uint8_t* DoShr(uint8_t types, uint8_t* sp, VMState* state) {
    return DoShift(types, sp, state, false, VM_OP_NAMES("DoShr"));
}
#undef VM_OP_NAMES

// ---- unary --------------------------------------------------------------------------

uint8_t* DoNeg(uint8_t types, uint8_t* sp, VMState* state) {
    static const char* const kOnString = "DoNeg :: Execution Engine - Cannot operate on string type";
    switch (types & 15) {
    case VT_DOUBLE: VM_Double(sp) = -VM_Double(sp); break;
    case VT_INT: VM_Int(sp) = int_math::NegWrap32(VM_Int(sp)); break;
    case VT_LONG: VM_Long(sp) = int_math::NegWrap64(VM_Long(sp)); break;
    case VT_BOOL:
    case VT_STRING: VM_Error(state, "%s", kOnString); break;
    case VT_VAR: {
        ScriptValue& v = VM_Value(sp);
        if (v.kind == VALUE_REAL) v.real = -v.real;
        else if (v.kind == VALUE_STRING) VM_Error(state, "%s", kOnString);
        else VM_Error(state, "Malformed variable");
        break;
    }
    default: break;
    }
    return sp;
}

uint8_t* DoNot(uint8_t types, uint8_t* sp, VMState* state) {
    static const char* const kOnString = "DoNot :: Execution Engine - Cannot operate on string type";
    switch (types & 15) {
    case VT_DOUBLE: VM_Double(sp) = static_cast<double>(~int_math::TruncToInt64(VM_Double(sp))); break;
    case VT_INT: VM_Int(sp) = ~VM_Int(sp); break;
    case VT_LONG: VM_Long(sp) = ~VM_Long(sp); break;
    case VT_BOOL: VM_Long(sp) = VM_Bool(sp) ? 0 : 1; break;
    case VT_STRING: VM_Error(state, "%s", kOnString); break;
    case VT_VAR: {
        ScriptValue& v = VM_Value(sp);
        if (v.kind == VALUE_REAL) v.real = static_cast<double>(~int_math::TruncToInt64(v.real));
        else VM_Error(state, "%s", v.kind == VALUE_STRING ? kOnString : "Malformed variable");
        break;
    }
    default: break;
    }
    return sp;
}

// ---- conversion -----------------------------------------------------------------------

uint8_t* DoConv(uint8_t types, uint8_t* sp, VMState* state) {
    uint8_t from = types & 15;
    uint8_t to = types >> 4;
    Operand op = Resolve(from, sp);
    uint8_t* end = sp + VM_SlotSize(from);
    Converted c{0.0, 0, nullptr, false};
    bool ok;
    if (op.kind == R_MALFORMED) {
        VM_Error(state, "Malformed variable");
        return sp;
    }
    if (op.kind == R_STRING)
        ok = ConvertText(op.s, from, to, &c);
    else if (op.kind == R_OTHER)
        ok = false;  // float (rejected) and the types without a value
    else
        ok = ConvertNumber(op, from, to, &c);
    if (!ok || VM_SlotSize(to) == 0) {
        VM_Error(state, "DoConv :: Execution Error");
        return sp;
    }
    return PlaceConverted(end, to, c);
}

// ---- comparisons --------------------------------------------------------------------

uint8_t* DoSet(uint8_t types, uint8_t* sp, uint8_t opcode, VMState* state) {
    Pair p = Operands(types, sp);
    bool result;
    if (p.r.kind == R_STRING && p.l.kind == R_STRING) {
        int order = strcmp(p.l.s != nullptr ? p.l.s : "", p.r.s != nullptr ? p.r.s : "");
        result = TestOrder(opcode, order);
        FreeOperands(p);
    } else if (IsIntLike(p.l.kind) && IsIntLike(p.r.kind)) {
        // The exact difference: a 32-bit one could wrap and invert the order.
        double d = static_cast<double>(static_cast<int64_t>(p.l.i) - p.r.i);
        result = VM_TestDifference(opcode, d);
    } else if (IsComparable(p.l.kind) && IsComparable(p.r.kind)) {
        result = VM_TestDifference(opcode, p.l.d - p.r.d);
    } else {
        VM_Error(state, "DoSet :: Invalid comparison type");
        return sp;
    }
    uint8_t* out = p.left + VM_SlotSize(p.t2) - kVMSlot;
    VM_Long(out) = 0;
    VM_Int(out) = result ? 1 : 0;
    return out;
}
