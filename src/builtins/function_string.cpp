#include "builtins/function_string.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/function_math.h"
#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "foundation/utf8.h"
#include "script/error_report.h"
#include "script/function_table.h"

namespace {

// Room for the integral digits of any finite double (up to 309), its sign and
// its decimal point; the fractional digits come on top.
constexpr size_t kFixedIntegralRoom = 320;
// string() prints a real that is not a whole number with this many decimals.
constexpr int kStringDecimals = 2;
// A negative precision counts as none given: the "%f" default.
constexpr int kDefaultPrecision = 6;
// Bytes that trimming removes and that number reading skips: blanks and
// control characters.
constexpr unsigned char kFirstVisible = 33;

#define STRING_HANDLER(name) \
    void name(ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/, [[maybe_unused]] int32_t argc, \
              [[maybe_unused]] ScriptValue* args)

// ---- building texts --------------------------------------------------------

// A growing text in a memory-manager block.  Every result is built at its
// true length; only a text that would pass kMaxStringLength is refused
// (appends then do nothing, and the result is reported as too long).
class TextBuilder {
public:
    TextBuilder() = default;
    ~TextBuilder() { MEM_FREE(m_text); }
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;

    bool Append(const char* bytes, size_t count) {
        if (count == 0) return !m_overflow;  // bytes may then be null
        char* at = Extend(count);
        if (at != nullptr) memcpy(at, bytes, count);
        return at != nullptr;
    }

    bool AppendRepeated(char byte, size_t count) {
        char* at = Extend(count);
        if (at != nullptr) memset(at, byte, count);
        return at != nullptr;
    }

    // Decodes up to count characters from src (stopping at its terminator)
    // and encodes them again; returns where reading stopped.  A character cut
    // short or written in too many bytes comes out in its proper encoding,
    // which may be longer than its source bytes.
    const char* AppendChars(const char* src, int64_t count) {
        char encoded[3];
        for (int64_t i = 0; i < count && *src != '\0'; ++i) {
            char* out = encoded;
            UTF8_PutChar(&out, UTF8_GetChar(&src));
            if (!Append(encoded, static_cast<size_t>(out - encoded))) break;
        }
        return src;
    }

    size_t Length() const { return m_length; }
    // The text so far, always terminated.
    const char* Text() const { return m_text != nullptr ? m_text : ""; }

    // Hands the text to result as its string (the empty text when nothing
    // was built).  A text that grew too long is reported, and result becomes
    // `refused`: the text the built-in was given to edit, which so comes
    // back unchanged (`s = string_insert(t, s, 1)` keeps s), or the empty
    // text for a built-in that makes a new one.
    void MoveTo(ScriptValue* result, const char* refused = nullptr) {
        if (m_overflow) {
            Error_Show_Action(kStringResultTooLong, false);
            ScriptValue_SetString(result, refused);
            return;
        }
        char* text = nullptr;
        if (m_length > 0) {
            text = m_text;
            m_text = nullptr;
            m_length = 0;
            m_capacity = 0;
        }
        ScriptValue_TakeString(result, text);
    }

    // Marks the text too long without building it (a width or precision
    // past every sensible text).
    void Refuse() { m_overflow = true; }

private:
    // Lengthens the text by count bytes (terminated behind them) and returns
    // where they go; null once the text is too long.
    char* Extend(size_t count) {
        if (m_overflow || count > kMaxStringLength - m_length) {
            m_overflow = true;
            return nullptr;
        }
        size_t needed = m_length + count + 1;
        if (needed > m_capacity) {
            m_capacity = m_capacity * 2 > needed ? m_capacity * 2 : needed;
            m_text = static_cast<char*>(MEM_REALLOC(m_text, m_capacity));
        }
        char* at = m_text + m_length;
        m_length += count;
        m_text[m_length] = '\0';
        return at;
    }

    char* m_text = nullptr;
    size_t m_length = 0;
    size_t m_capacity = 0;
    bool m_overflow = false;
};

// Advances over n characters, stopping at the terminator.
const char* SkipChars(const char* p, int64_t n) {
    for (int64_t i = 0; i < n && *p != '\0'; ++i) p += UTF8_CharWidth(p);
    return p;
}

void SetEmpty(ScriptValue* result) { ScriptValue_TakeString(result, nullptr); }

bool HasText(const char* text) { return text != nullptr && text[0] != '\0'; }

// ---- numbers as text, in the "C" form --------------------------------------

// x with `precision` fractional digits, as "%.*f" prints it in the "C"
// locale, appended to out.  False when the text would be too long.
bool AppendFixed(TextBuilder* out, double x, int precision) {
    size_t room = kFixedIntegralRoom + static_cast<size_t>(precision);
    if (room > kMaxStringLength) return false;
    char* buffer = static_cast<char*>(MEM_ALLOC_NOCLEAR(room));
    std::to_chars_result printed = std::to_chars(buffer, buffer + room, x, std::chars_format::fixed, precision);
    bool fits = printed.ec == std::errc() && out->Append(buffer, static_cast<size_t>(printed.ptr - buffer));
    MEM_FREE(buffer);
    return fits;
}

void AppendInteger(TextBuilder* out, int32_t value) {
    char buffer[16];
    std::to_chars_result printed = std::to_chars(buffer, buffer + sizeof buffer, value);
    out->Append(buffer, static_cast<size_t>(printed.ptr - buffer));
}

// string(x) of a real: a whole number in the 32-bit range prints as an
// integer, anything else with two decimals.
void RealToText(TextBuilder* out, double x) {
    int32_t nearest = int_math::RoundToInt32(x);
    if (x == nearest) {
        AppendInteger(out, nearest);
    } else {
        AppendFixed(out, x, kStringDecimals);
    }
}

// "%*.*f" in the "C" locale: a negative width aligns left, a negative
// precision means the default.
void FormatReal(TextBuilder* out, double x, int64_t width, int32_t precision) {
    if (precision < 0) precision = kDefaultPrecision;
    bool left = width < 0;
    auto field = static_cast<uint64_t>(left ? -width : width);
    TextBuilder digits;
    if (field > kMaxStringLength || !AppendFixed(&digits, x, precision)) {
        out->Refuse();
        return;
    }
    size_t padding = field > digits.Length() ? field - digits.Length() : 0;
    if (!left) out->AppendRepeated(' ', padding);
    out->Append(digits.Text(), digits.Length());
    if (left) out->AppendRepeated(' ', padding);
}

// ---- text as a number, in the "C" form -------------------------------------

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The power of ten of the leading digit of a decimal number text ("123" 2,
// "0.05" -2, "1e400" 400), saturated; tells a text too large for a double
// from one too small.
int64_t DecimalMagnitude(const char* p, const char* end) {
    constexpr int64_t kSaturation = int64_t{1} << 40;
    int64_t integral_digits = 0;   // digits before the point, from the first non-zero one
    int64_t leading_zeros = 0;     // zeros after the point before the first non-zero digit
    bool significant = false;
    bool after_point = false;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            after_point = true;
        } else if (!after_point) {
            significant = significant || *p != '0';
            if (significant) ++integral_digits;
        } else if (!significant) {
            if (*p != '0') significant = true;
            else ++leading_zeros;
        }
    }
    int64_t magnitude = integral_digits > 0 ? integral_digits - 1 : -leading_zeros - 1;
    if (p >= end) return magnitude;
    ++p;  // the 'e'
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t exponent = 0;
    for (; p < end && IsDigit(*p); ++p) {
        if (exponent < kSaturation) exponent = exponent * 10 + (*p - '0');
    }
    return magnitude + (negative ? -exponent : exponent);
}

// The number at the start of text as the C library's atof reads it in the
// "C" locale: blanks skipped, an optional sign, then the longest decimal
// number (with fraction and exponent), "inf", "infinity" or "nan"; 0 when
// there is none.  Beyond the range of a double it gives an infinity, below
// it zero.  Read without the locale, so a ',' decimal point never applies.
double ParseLeadingNumber(const char* text) {
    const char* p = text;
    while (*p != '\0' && static_cast<unsigned char>(*p) < kFirstVisible) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p == '-' || *p == '+') return 0.0;  // from_chars would take a second sign
    const char* end = p + strlen(p);
    double value = 0.0;
    std::from_chars_result read = std::from_chars(p, end, value, std::chars_format::general);
    if (read.ec == std::errc::invalid_argument) return 0.0;
    if (read.ec == std::errc::result_out_of_range) {
        value = DecimalMagnitude(p, read.ptr) > 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

// ---- conversions -----------------------------------------------------------

STRING_HANDLER(F_Real) {
    if (!MathArg_IsString(argc, args, 0)) {
        ScriptValue_SetReal(result, MathArg_Real(argc, args, 0));
        return;
    }
    ScriptValue_SetReal(result, ParseLeadingNumber(MathArg_Text(argc, args, 0)));
}

STRING_HANDLER(F_String) {
    if (MathArg_IsString(argc, args, 0)) {
        ScriptValue_SetString(result, MathArg_Text(argc, args, 0));
        return;
    }
    TextBuilder text;
    RealToText(&text, MathArg_Real(argc, args, 0));
    text.MoveTo(result);
}

// The width given to the format is the total minus the decimals, so
// string_format(3.14159, 8, 2) is "  3.14" and a total below the decimals
// aligns left.
STRING_HANDLER(F_StringFormat) {
    if (MathArg_IsString(argc, args, 0)) {
        ScriptValue_SetString(result, MathArg_Text(argc, args, 0));
        return;
    }
    int32_t decimals = MathArg_Trunc32(argc, args, 2);
    int64_t width = static_cast<int64_t>(MathArg_Trunc32(argc, args, 1)) - decimals;
    TextBuilder text;
    FormatReal(&text, MathArg_Real(argc, args, 0), width, decimals);
    text.MoveTo(result);
}

// One character; a negative code keeps its low 7 bits as a single byte, a
// larger one its low 16 bits.  A code that comes out 0 gives the empty text.
STRING_HANDLER(F_Chr) {
    int32_t code = MathArg_Trunc32(argc, args, 0);
    char encoded[4] = {};
    char* out = encoded;
    if (code < 0) {
        encoded[0] = static_cast<char>(code & 127);
    } else {
        UTF8_PutChar(&out, static_cast<uint16_t>(code & 0xFFFF));
    }
    ScriptValue_SetString(result, encoded);
}

STRING_HANDLER(F_AnsiChar) {
    char encoded[2] = {static_cast<char>(MathArg_Nearest(argc, args, 0) & 0xFF), '\0'};
    ScriptValue_SetString(result, encoded);
}

STRING_HANDLER(F_Ord) {
    const char* text = MathArg_Text(argc, args, 0);
    ScriptValue_SetReal(result, HasText(text) ? UTF8_GetChar(&text) : 0);
}

// ---- measuring and searching -----------------------------------------------

STRING_HANDLER(F_StringLength) { ScriptValue_SetReal(result, UTF8_Length(MathArg_Text(argc, args, 0))); }

STRING_HANDLER(F_StringByteLength) {
    const char* text = MathArg_Text(argc, args, 0);
    ScriptValue_SetReal(result, text != nullptr ? static_cast<double>(strlen(text)) : 0.0);
}

// The 1-based character position of the first match, by characters.
STRING_HANDLER(F_StringPos) {
    const char* sub = MathArg_Text(argc, args, 0);
    const char* text = MathArg_Text(argc, args, 1);
    ScriptValue_SetReal(result, 0.0);
    if (sub == nullptr || text == nullptr) return;
    int32_t length = UTF8_Length(sub);
    int32_t position = 1;
    for (const char* p = text; *p != '\0'; p += UTF8_CharWidth(p), ++position) {
        if (UTF8_CompareN(sub, p, length) == 0) {
            ScriptValue_SetReal(result, position);
            return;
        }
    }
}

// Overlapping occurrences count: the search resumes one byte after the start
// of each match.
STRING_HANDLER(F_StringCount) {
    const char* sub = MathArg_Text(argc, args, 0);
    const char* text = MathArg_Text(argc, args, 1);
    int32_t count = 0;
    if (HasText(sub) && HasText(text)) {
        for (const char* p = strstr(text, sub); p != nullptr; p = strstr(p + 1, sub)) ++count;
    }
    ScriptValue_SetReal(result, count);
}

// ---- cutting ---------------------------------------------------------------

// Exactly (string with a text, real, ...) as the first `reals + 1` arguments.
bool TextThenReals(int32_t argc, const ScriptValue* args, int32_t reals) {
    if (argc != reals + 1 || !HasText(MathArg_Text(argc, args, 0))) return false;
    for (int32_t i = 1; i <= reals; ++i) {
        if (args[i].kind != VALUE_REAL) return false;
    }
    return true;
}

STRING_HANDLER(F_StringCopy) {
    SetEmpty(result);
    if (!TextThenReals(argc, args, 2)) return;
    const char* text = args[0].str;
    int64_t start = static_cast<int64_t>(std::max(MathArg_Nearest(argc, args, 1), 1)) - 1;
    int64_t count = std::max(MathArg_Nearest(argc, args, 2), 0);
    int64_t length = UTF8_Length(text);
    if (start + count > length) count = length - start;
    if (count <= 0) return;
    TextBuilder copy;
    copy.AppendChars(SkipChars(text, start), count);
    copy.MoveTo(result);
}

// Index 0 and 1 both give the first character.
STRING_HANDLER(F_StringCharAt) {
    SetEmpty(result);
    if (!TextThenReals(argc, args, 1)) return;
    const char* text = args[0].str;
    int64_t index = std::max(static_cast<int64_t>(MathArg_Nearest(argc, args, 1)) - 1, int64_t{0});
    if (index >= UTF8_Length(text)) return;
    TextBuilder character;
    character.AppendChars(SkipChars(text, index), 1);
    character.MoveTo(result);
}

// The byte read as a signed 8-bit number; the index is held inside the text.
STRING_HANDLER(F_StringByteAt) {
    ScriptValue_SetReal(result, 0.0);
    if (!TextThenReals(argc, args, 1)) return;
    const char* text = args[0].str;
    int64_t last = static_cast<int64_t>(strlen(text)) - 1;
    int64_t index = std::max(static_cast<int64_t>(MathArg_Nearest(argc, args, 1)) - 1, int64_t{0});
    if (index > last) index = last;
    ScriptValue_SetReal(result, static_cast<int8_t>(text[index]));
}

STRING_HANDLER(F_StringSetByteAt) {
    ScriptValue_SetString(result, MathArg_Text(argc, args, 0));
    if (!TextThenReals(argc, args, 2)) return;
    int64_t index = static_cast<int64_t>(MathArg_Nearest(argc, args, 1)) - 1;
    if (index < 0 || index >= static_cast<int64_t>(strlen(result->str))) {
        Error_Show_Action("string_set_byte_at : index beyond end of string", false);
        return;
    }
    result->str[index] = static_cast<char>(MathArg_Trunc32(argc, args, 2) & 0xFF);
}

STRING_HANDLER(F_StringDelete) {
    const char* text = MathArg_Text(argc, args, 0);
    int64_t index = static_cast<int64_t>(MathArg_Nearest(argc, args, 1)) - 1;
    int64_t count = MathArg_Nearest(argc, args, 2);
    int64_t length = UTF8_Length(text);
    if (text == nullptr || index < 0 || index >= length || count <= 0) {
        ScriptValue_SetString(result, text);
        return;
    }
    int64_t end = std::min(length - index, count) + index;
    TextBuilder kept;
    kept.Append(text, static_cast<size_t>(SkipChars(text, index) - text));
    kept.AppendChars(SkipChars(text, end), length - end);
    kept.MoveTo(result, text);
}

// An index of 0 or less inserts at the front, one beyond the end appends.
STRING_HANDLER(F_StringInsert) {
    const char* sub = MathArg_Text(argc, args, 0);
    const char* text = MathArg_Text(argc, args, 1);
    if (!HasText(sub)) {
        ScriptValue_SetString(result, text);
        return;
    }
    if (text == nullptr) text = "";
    int64_t length = UTF8_Length(text);
    int64_t at = std::clamp(static_cast<int64_t>(MathArg_Nearest(argc, args, 2)) - 1, int64_t{0}, length);
    const char* rest = SkipChars(text, at);
    TextBuilder joined;
    joined.Append(text, static_cast<size_t>(rest - text));
    joined.Append(sub, strlen(sub));
    joined.AppendChars(rest, length - at);
    joined.MoveTo(result, text);
}

// ---- rebuilding ------------------------------------------------------------

// Case changes touch only A-Z and a-z, whatever the locale.
char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void MapBytes(ScriptValue* result, const char* text, char (*map)(char)) {
    if (!HasText(text)) {
        SetEmpty(result);
        return;
    }
    ScriptValue_SetString(result, text);
    for (char* p = result->str; *p != '\0'; ++p) *p = map(*p);
}

STRING_HANDLER(F_StringLower) { MapBytes(result, MathArg_Text(argc, args, 0), ToLower); }
STRING_HANDLER(F_StringUpper) { MapBytes(result, MathArg_Text(argc, args, 0), ToUpper); }

// The repetition operator's rule, the count rounded: 0 or below (or NaN)
// gives the empty text; so does a result longer than kMaxStringLength, which
// is reported as the operator reports it.
STRING_HANDLER(F_StringRepeat) {
    bool tooLong;
    // To nearest, ties to even.
    char* text = ScriptValue_RepeatText(MathArg_Text(argc, args, 0), std::nearbyint(MathArg_Real(argc, args, 1)),
                                        &tooLong);
    if (tooLong) Error_Show_Action(kRepetitionTooLong, false);
    ScriptValue_TakeString(result, text);
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsLetterOrDigit(char c) { return IsLetter(c) || IsDigit(c); }

// Keeps the bytes that pass `keep`; bytes of multi-byte characters never do.
void FilterBytes(ScriptValue* result, int32_t argc, const ScriptValue* args, bool (*keep)(char)) {
    const char* text = argc == 1 ? MathArg_Text(argc, args, 0) : nullptr;
    TextBuilder kept;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (keep(*p)) kept.Append(p, 1);
    }
    kept.MoveTo(result);
}

STRING_HANDLER(F_StringLetters) { FilterBytes(result, argc, args, IsLetter); }
STRING_HANDLER(F_StringDigits) { FilterBytes(result, argc, args, IsDigit); }
STRING_HANDLER(F_StringLettersDigits) { FilterBytes(result, argc, args, IsLetterOrDigit); }

// Replaces occurrences of sub (found bytewise, left to right, without
// overlap; inserted text is never searched again).  An empty sub matches
// before every remainder, so replacing all of them could never advance: it
// is replaced once by string_replace (newstr goes in front) and not at all
// by string_replace_all.
void Replace(ScriptValue* result, int32_t argc, const ScriptValue* args, bool all) {
    const char* text = MathArg_Text(argc, args, 0);
    const char* sub = MathArg_Text(argc, args, 1);
    const char* replacement = MathArg_Text(argc, args, 2);
    if (text == nullptr || sub == nullptr || (all && sub[0] == '\0')) {
        ScriptValue_SetString(result, text);
        return;
    }
    size_t sub_length = strlen(sub);
    size_t replacement_length = replacement != nullptr ? strlen(replacement) : 0;
    TextBuilder out;
    const char* rest = text;
    for (const char* found = strstr(rest, sub); found != nullptr; found = strstr(rest, sub)) {
        out.Append(rest, static_cast<size_t>(found - rest));
        out.Append(replacement, replacement_length);
        rest = found + sub_length;
        if (!all || *rest == '\0') break;
    }
    out.Append(rest, strlen(rest));
    out.MoveTo(result, text);
}

STRING_HANDLER(F_StringReplace) { Replace(result, argc, args, false); }
STRING_HANDLER(F_StringReplaceAll) { Replace(result, argc, args, true); }

#undef STRING_HANDLER

// Table order is the order of the function table.
constexpr MathFamilyEntry kStringFunctions[] = {
    {"real", F_Real, 1},
    {"string", F_String, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
};

}  // namespace

void InitStringFunctions() {
    MathFamily_Add(kStringFunctions);
}
