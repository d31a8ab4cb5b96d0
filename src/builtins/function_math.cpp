#include "builtins/function_math.h"

#include <cmath>
#include <cstdint>

#include "builtins/function_string.h"
#include "foundation/int_math.h"
#include "foundation/random.h"
#include "foundation/timer.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "script/vm_ops.h"

// ---- argument reading -------------------------------------------------------

double MathArg_Real(int32_t argc, const ScriptValue* args, int32_t i) { return i < argc ? args[i].real : 0.0; }

int32_t MathArg_Nearest(int32_t argc, const ScriptValue* args, int32_t i) {
    return int_math::RoundToInt32(MathArg_Real(argc, args, i));
}

int32_t MathArg_Trunc32(int32_t argc, const ScriptValue* args, int32_t i) {
    return int_math::TruncToInt32(MathArg_Real(argc, args, i));
}

bool MathArg_IsString(int32_t argc, const ScriptValue* args, int32_t i) {
    return i < argc && args[i].kind == VALUE_STRING;
}

const char* MathArg_Text(int32_t argc, const ScriptValue* args, int32_t i) {
    return MathArg_IsString(argc, args, i) ? ScriptValue_Text(&args[i]) : nullptr;
}

void MathFamily_Add(std::span<const MathFamilyEntry> table) {
    for (const MathFamilyEntry& entry : table) Function_Add(entry.name, entry.handler, entry.argument_count);
}

namespace {

// Single-precision pi widened to double: the constant every degree/radian
// conversion of this family uses, so that results match across functions.
constexpr double kPi = 3.1415927410125732;
// The single-precision trigonometric results below this magnitude are taken
// as exactly 0, so that sin(pi) and friends give a clean 0.
constexpr float kTrigSnap = 1e-5f;
// lengthdir_x/y snap to their integral part when the fraction is below this,
// so that lengthdir_x(10, 90) is 0 rather than a float residue.
constexpr float kLengthDirSnap = 1e-4f;

// Shorthand for the handler signature.
#define MATH_HANDLER(name) \
    void name(ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/, [[maybe_unused]] int32_t argc, \
              [[maybe_unused]] ScriptValue* args)

double Arg(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i); }
float ArgF(int32_t argc, const ScriptValue* args, int32_t i) { return static_cast<float>(Arg(argc, args, i)); }

void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }

// A library function evaluated in single precision: the float argument is
// widened, and the result rounded back to float.
float Single(double (*fn)(double), float x) { return static_cast<float>(fn(static_cast<double>(x))); }

float Snap(float value) { return std::fabs(value) < kTrigSnap ? 0.0f : value; }

// ---- type tests and random numbers -----------------------------------------

MATH_HANDLER(F_IsReal) { SetReal(result, argc > 0 && args[0].kind == VALUE_REAL ? 1.0 : 0.0); }
MATH_HANDLER(F_IsString) { SetReal(result, MathArg_IsString(argc, args, 0) ? 1.0 : 0.0); }

MATH_HANDLER(F_Random) { SetReal(result, Random_Real(Arg(argc, args, 0))); }

MATH_HANDLER(F_RandomRange) {
    double a = Arg(argc, args, 0);
    double b = Arg(argc, args, 1);
    double lo = b < a ? b : a;
    double span = b < a ? a - b : b - a;
    SetReal(result, Random_Real(span) + lo);
}

// Two draws make a non-negative 63-bit value: the first the low half, the
// second the high half, the top bit cleared.
int64_t Random63() {
    uint64_t low = Random_Next();
    uint64_t high = Random_Next();
    return static_cast<int64_t>(((high << 32) | low) & 0x7FFFFFFFFFFFFFFFull);
}

// A random integer start + (0 .. count - 1) by the signed remainder (which
// keeps the sign of the non-negative dividend).  A count of 0 (irandom(-1))
// would divide by zero, which ends the process on x86: it gives the start.
int64_t RandomInRange(int64_t start, int64_t count) {
    int64_t value = Random63();
    if (count == 0) return start;
    return int_math::AddWrap64(int_math::Rem64(value, count), start);
}

MATH_HANDLER(F_IRandom) {
    int64_t count = int_math::AddWrap64(int_math::TruncToInt64(Arg(argc, args, 0)), 1);
    SetReal(result, static_cast<double>(RandomInRange(0, count)));
}

MATH_HANDLER(F_IRandomRange) {
    double a = Arg(argc, args, 0);
    double b = Arg(argc, args, 1);
    double lo = b > a ? a : b;
    double hi = b > a ? b : a;
    // The span is taken before truncation: irandom_range(1.5, 3.5) gives 1..3.
    int64_t count = int_math::TruncToInt64((hi - lo) + 1.0);
    SetReal(result, static_cast<double>(RandomInRange(int_math::TruncToInt64(lo), count)));
}

MATH_HANDLER(F_RandomSetSeed) {
    Random_SetSeed(static_cast<uint32_t>(static_cast<uint64_t>(int_math::TruncToInt64(Arg(argc, args, 0)))));
    SetReal(result, 0.0);
}

MATH_HANDLER(F_RandomGetSeed) {
    SetReal(result, static_cast<double>(Random_GetSeed()));
}

// Mixes both halves of the microsecond clock into a 32-bit seed.
uint32_t ClockSeed(int64_t time) {
    auto t = static_cast<uint64_t>(time);
    auto lo = static_cast<uint32_t>(t);
    auto hi = static_cast<uint32_t>(t >> 32);
    return (lo + hi) ^ static_cast<uint32_t>((t >> 16) & 0xFFFF) ^ (lo << 16);
}

MATH_HANDLER(F_Randomize) {
    uint32_t seed = Random_SetSeed(ClockSeed(Timing_Time()));
    SetReal(result, static_cast<double>(static_cast<int32_t>(seed)));
}

// ---- rounding and elementary functions -------------------------------------

MATH_HANDLER(F_Abs) { SetReal(result, std::fabs(ArgF(argc, args, 0))); }
MATH_HANDLER(F_Round) { SetReal(result, MathArg_Nearest(argc, args, 0)); }
MATH_HANDLER(F_Floor) { SetReal(result, int_math::TruncToInt32(std::floor(Arg(argc, args, 0)))); }
MATH_HANDLER(F_Ceil) { SetReal(result, int_math::TruncToInt32(std::ceil(Arg(argc, args, 0)))); }

MATH_HANDLER(F_Sign) {
    double x = Arg(argc, args, 0);
    // A NaN counts as negative: it is neither zero nor above it.
    double sign = x == 0.0 ? 0.0 : (x > 0.0 ? 1.0 : -1.0);
    SetReal(result, sign);
}

MATH_HANDLER(F_Frac) {
    double whole = 0.0;
    SetReal(result, std::modf(Arg(argc, args, 0), &whole));
}

MATH_HANDLER(F_Sqrt) { SetReal(result, std::sqrt(Arg(argc, args, 0))); }
MATH_HANDLER(F_Sqr) { SetReal(result, Arg(argc, args, 0) * Arg(argc, args, 0)); }
MATH_HANDLER(F_Exp) { SetReal(result, std::exp(Arg(argc, args, 0))); }
MATH_HANDLER(F_Ln) { SetReal(result, std::log(Arg(argc, args, 0))); }
MATH_HANDLER(F_Log2) { SetReal(result, std::log(Arg(argc, args, 0)) / std::log(2.0)); }
MATH_HANDLER(F_Log10) { SetReal(result, std::log10(Arg(argc, args, 0))); }
MATH_HANDLER(F_Power) { SetReal(result, std::pow(Arg(argc, args, 0), Arg(argc, args, 1))); }
MATH_HANDLER(F_Logn) { SetReal(result, std::log(Arg(argc, args, 0)) / std::log(Arg(argc, args, 1))); }

// ---- trigonometry ----------------------------------------------------------

double SnappedSingle(double (*fn)(double), int32_t argc, const ScriptValue* args) {
    return Snap(Single(fn, ArgF(argc, args, 0)));
}

MATH_HANDLER(F_Sin) { SetReal(result, SnappedSingle(std::sin, argc, args)); }
MATH_HANDLER(F_Cos) { SetReal(result, SnappedSingle(std::cos, argc, args)); }
MATH_HANDLER(F_Tan) { SetReal(result, SnappedSingle(std::tan, argc, args)); }
MATH_HANDLER(F_Arctan) { SetReal(result, SnappedSingle(std::atan, argc, args)); }

// arcsin and arccos: an argument outside [-1, 1] (or a NaN) is the script's
// mistake and is reported; the result stays 0.
void InverseTrig(ScriptValue* result, int32_t argc, const ScriptValue* args, double (*fn)(double),
                 const char* error) {
    float x = ArgF(argc, args, 0);
    if (!(x >= -1.0f && x <= 1.0f)) {
        Error_Show_Action(error, false);
        return;
    }
    SetReal(result, Snap(Single(fn, x)));
}

MATH_HANDLER(F_Arcsin) { InverseTrig(result, argc, args, std::asin, "Error in function arcsin()."); }
MATH_HANDLER(F_Arccos) { InverseTrig(result, argc, args, std::acos, "Error in function arccos()."); }

MATH_HANDLER(F_Arctan2) {
    double y = ArgF(argc, args, 0);
    double x = ArgF(argc, args, 1);
    SetReal(result, Snap(static_cast<float>(std::atan2(y, x))));
}

MATH_HANDLER(F_DegToRad) { SetReal(result, Arg(argc, args, 0) * kPi / 180.0); }
MATH_HANDLER(F_RadToDeg) { SetReal(result, Arg(argc, args, 0) * 180.0 / kPi); }

// ---- variadic functions ----------------------------------------------------

// min and max: strings are refused; otherwise the first of the extreme values.
void Extreme(ScriptValue* result, int32_t argc, const ScriptValue* args, bool want_larger, const char* error) {
    if (argc <= 0) return;
    for (int32_t i = 0; i < argc; ++i) {
        if (args[i].kind == VALUE_STRING) {
            Error_Show_Action(error, false);
            return;
        }
    }
    double best = args[0].real;
    for (int32_t i = 1; i < argc; ++i) {
        double x = args[i].real;
        if (want_larger ? x > best : x < best) best = x;
    }
    SetReal(result, best);
}

MATH_HANDLER(F_Min) { Extreme(result, argc, args, false, "Error min(): illegal argument; strings not permitted"); }
MATH_HANDLER(F_Max) { Extreme(result, argc, args, true, "Error max(): illegal argument; strings not permitted"); }

MATH_HANDLER(F_Mean) {
    if (argc <= 0) return;
    double sum = 0.0;
    for (int32_t i = 0; i < argc; ++i) sum += args[i].real;
    SetReal(result, sum / argc);
}

// The middle value (the upper middle one for an even count), by selection:
// each round takes the first position holding the smallest value not yet
// taken, and round argc / 2 gives the answer.  Taken positions are flagged
// rather than overwritten with a large sentinel value, so that values above
// any sentinel still order correctly.  A call carries at most
// kMaxCallArguments arguments (the compiler refuses more).
MATH_HANDLER(F_Median) {
    if (argc <= 0 || argc > kMaxCallArguments) return;
    bool taken[kMaxCallArguments] = {};
    int32_t pick = -1;
    for (int32_t round = 0; round <= argc / 2; ++round) {
        pick = -1;
        for (int32_t i = 0; i < argc; ++i) {
            if (taken[i]) continue;
            if (pick < 0 || args[i].real < args[pick].real) pick = i;
        }
        taken[pick] = true;
    }
    SetReal(result, args[pick].real);
}

MATH_HANDLER(F_Choose) {
    if (argc <= 0) return;
    int32_t index = static_cast<int32_t>(Random_Int(argc));
    if (index > argc - 1) index = argc - 1;
    ScriptValue_Copy(result, &args[index]);
}

MATH_HANDLER(F_Clamp) {
    if (argc <= 0) return;
    double r = Arg(argc, args, 0);
    if (Arg(argc, args, 1) > r) r = Arg(argc, args, 1);
    if (r > Arg(argc, args, 2)) r = Arg(argc, args, 2);
    SetReal(result, r);
}

MATH_HANDLER(F_Lerp) {
    if (argc != 3) return;
    SetReal(result, args[0].real + (args[1].real - args[0].real) * args[2].real);
}

// ---- points and vectors ----------------------------------------------------

// Vector components: arguments [first, first + dims) and [first + dims,
// first + 2 dims) as floats, the layout of the point and dot-product functions.
constexpr int kMaxDims = 3;

// Length of the float vector v: the sum of squares rounded to float, then the
// square root rounded to float.
float FloatLength(const float* v, int dims) {
    double sum = 0.0;
    for (int k = 0; k < dims; ++k) sum += static_cast<double>(v[k]) * v[k];
    return static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(sum))));
}

// point_distance(_3d): the distance between the two points, in floats.
void PointDistance(ScriptValue* result, int32_t argc, const ScriptValue* args, int dims) {
    float delta[kMaxDims];
    for (int k = 0; k < dims; ++k) delta[k] = ArgF(argc, args, dims + k) - ArgF(argc, args, k);
    SetReal(result, FloatLength(delta, dims));
}

MATH_HANDLER(F_PointDistance) { PointDistance(result, argc, args, 2); }
MATH_HANDLER(F_PointDistance3d) { PointDistance(result, argc, args, 3); }

// dot_product(_3d): in doubles, straight from the arguments.
void DotProduct(ScriptValue* result, int32_t argc, const ScriptValue* args, int dims) {
    double sum = 0.0;
    for (int k = 0; k < dims; ++k) sum += Arg(argc, args, k) * Arg(argc, args, dims + k);
    SetReal(result, sum);
}

MATH_HANDLER(F_DotProduct) { DotProduct(result, argc, args, 2); }
MATH_HANDLER(F_DotProduct3d) { DotProduct(result, argc, args, 3); }

// dot_product(_3d)_normalised: the coordinates as floats; a zero vector gives
// the IEEE quotient (NaN or an infinity), not an error.
void DotProductNormalised(ScriptValue* result, int32_t argc, const ScriptValue* args, int dims) {
    float a[kMaxDims];
    float b[kMaxDims];
    double dot = 0.0;
    for (int k = 0; k < dims; ++k) {
        a[k] = ArgF(argc, args, k);
        b[k] = ArgF(argc, args, dims + k);
        dot += static_cast<double>(a[k]) * b[k];
    }
    double lengths = static_cast<double>(FloatLength(a, dims)) * FloatLength(b, dims);
    SetReal(result, dot / lengths);
}

MATH_HANDLER(F_DotProductNormalised) { DotProductNormalised(result, argc, args, 2); }
MATH_HANDLER(F_DotProduct3dNormalised) { DotProductNormalised(result, argc, args, 3); }

// Degrees from (x1, y1) to (x2, y2), counter-clockwise on screen: screen y
// grows downwards, so right is 0, up 90, left 180, down 270.
MATH_HANDLER(F_PointDirection) {
    float dx = ArgF(argc, args, 2) - ArgF(argc, args, 0);
    float dy = ArgF(argc, args, 3) - ArgF(argc, args, 1);
    if (dx == 0.0f) {
        SetReal(result, dy > 0.0f ? 270.0 : (dy < 0.0f ? 90.0 : 0.0));
        return;
    }
    auto radians = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    auto degrees = static_cast<float>(radians * 180.0 / kPi);
    SetReal(result, degrees > 0.0f ? 360.0f - degrees : -degrees);
}

// The float product snapped to its integral part when its fraction is tiny.
double SnapLengthDir(float v) {
    double whole = 0.0;
    double fraction = std::modf(static_cast<double>(v), &whole);
    return std::fabs(fraction) < kLengthDirSnap ? whole : v;
}

float DirectionRadians(int32_t argc, const ScriptValue* args) {
    return static_cast<float>(ArgF(argc, args, 1) * kPi / 180.0);
}

MATH_HANDLER(F_LengthDirX) {
    float c = Single(std::cos, DirectionRadians(argc, args));
    SetReal(result, SnapLengthDir(c * ArgF(argc, args, 0)));
}

MATH_HANDLER(F_LengthDirY) {
    float s = Single(std::sin, DirectionRadians(argc, args));
    SetReal(result, SnapLengthDir(-(s * ArgF(argc, args, 0))));
}

// Only one real argument counts; a value outside [0, 1) is fatal.
MATH_HANDLER(F_MathSetEpsilon) {
    SetReal(result, 0.0);
    if (argc != 1 || args[0].kind != VALUE_REAL) return;
    double v = args[0].real;
    if (!(v >= 0.0 && v < 1.0)) {
        Error_Show_Action("math_set_epsilon :: value should be between 0 and 1", true);
        return;
    }
    VM_SetEpsilon(v);
}

#undef MATH_HANDLER

// Table order is the order of the function table.
constexpr MathFamilyEntry kMathFunctions[] = {
    {"is_real", F_IsReal, 1},
    {"is_string", F_IsString, 1},
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"abs", F_Abs, 1},
    {"round", F_Round, 1},
    {"floor", F_Floor, 1},
    {"ceil", F_Ceil, 1},
    {"sign", F_Sign, 1},
    {"frac", F_Frac, 1},
    {"sqrt", F_Sqrt, 1},
    {"sqr", F_Sqr, 1},
    {"exp", F_Exp, 1},
    {"ln", F_Ln, 1},
    {"log2", F_Log2, 1},
    {"log10", F_Log10, 1},
    {"sin", F_Sin, 1},
    {"cos", F_Cos, 1},
    {"tan", F_Tan, 1},
    {"arcsin", F_Arcsin, 1},
    {"arccos", F_Arccos, 1},
    {"arctan", F_Arctan, 1},
    {"arctan2", F_Arctan2, 2},
    {"degtorad", F_DegToRad, 1},
    {"radtodeg", F_RadToDeg, 1},
    {"power", F_Power, 2},
    {"logn", F_Logn, 2},
    {"min", F_Min, kAnyArgumentCount},
    {"max", F_Max, kAnyArgumentCount},
    {"min3", F_Min, 3},
    {"max3", F_Max, 3},
    {"mean", F_Mean, kAnyArgumentCount},
    {"median", F_Median, kAnyArgumentCount},
    {"choose", F_Choose, kAnyArgumentCount},
    {"clamp", F_Clamp, 3},
    {"lerp", F_Lerp, 3},
    {"point_distance", F_PointDistance, 4},
    {"point_distance_3d", F_PointDistance3d, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_3d", F_DotProduct3d, 6},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_3d_normalised", F_DotProduct3dNormalised, 6},
    {"point_direction", F_PointDirection, 4},
    {"lengthdir_x", F_LengthDirX, 2},
    {"lengthdir_y", F_LengthDirY, 2},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
};

}  // namespace

void InitMathFunctions() {
    MathFamily_Add(kMathFunctions);
    InitStringFunctions();
}
