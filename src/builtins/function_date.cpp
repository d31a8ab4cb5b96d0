// The date_* built-ins of the "Misc.." family.
//
// A date-time value is a real counting days since 1899-12-30 00:00 UTC: the
// integral part the day, the fraction the time of day.  Every function that
// reads fields (year, hour, ...) reads the local fields of that instant in
// the process's time zone (TZ honoured), and every function that builds a
// value takes local fields, so create -> get gives back the same fields.
// Summer time is left to the C library's conversion (tm_isdst = -1): a date
// made in July reads back at the hour it was made with.
#include "builtins/function_date.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "builtins/function_math.h"
#include "foundation/int_math.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Days from 1899-12-30 to 1970-01-01.
constexpr double kUnixEpochDay = 25569.0;
// The range of instants that have fields: from 1899-12-30 (local date; see
// kZoneMargin) to the end of the year 3000 (UTC).
constexpr int64_t kFirstSecond = -2209161600LL;
constexpr int64_t kLastSecond = 32535215999LL;
// Fields are built into values up to the end of this year (local time).
constexpr int32_t kLastYear = 3000;
// A value built from fields outside that range: the value of second -1, as
// a calendar conversion that fails with -1 gives.
constexpr int64_t kRejectedSeconds = -1;
// Values land this close below a whole second through arithmetic (an hour
// is 1/24 of a day, not exactly representable); they read as that second.
// Values made here sit half a second inside theirs.
constexpr double kSecondTolerance = 1e-3;
// strftime's buffer; the three formats are far shorter.
constexpr size_t kDateTextSize = 1024;

const int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

#define DATE_HANDLER(name) \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/, \
              [[maybe_unused]] int32_t argc, \
              [[maybe_unused]] ScriptValue* args)

double Real(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i); }
int32_t Int(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }

// Local day 0 begins up to a day before 00:00 UTC in zones east of UTC: the
// instants searched reach that far back, and the local date decides.
constexpr int64_t kZoneMargin = 86400;
bool InRange(int64_t seconds) { return seconds >= kFirstSecond - kZoneMargin && seconds <= kLastSecond; }

// Local fields on or after 1899-12-30 (tm_year -1, tm_mon 11, tm_mday 30).
bool FromDayZero(const std::tm& f) {
    if (f.tm_year != -1) return f.tm_year > -1;
    return f.tm_mon == 11 && f.tm_mday >= 30;
}

// Local fields to seconds; false for fields outside the range.
bool ToSeconds(std::tm* fields, int64_t* seconds) {
    fields->tm_isdst = -1;
    std::tm copy = *fields;
    copy.tm_wday = -1;  // mktime fills it only when it succeeds (-1 is also a valid answer)
    time_t t = std::mktime(&copy);
    if (copy.tm_wday < 0) return false;
    if (!InRange(t) || !FromDayZero(copy) || copy.tm_year > kLastYear - 1900) return false;
    *seconds = t;
    *fields = copy;
    return true;
}

// The fields of an instant; false outside the range.
bool ToFields(int64_t seconds, std::tm* fields) {
    if (!InRange(seconds)) return false;
    time_t t = static_cast<time_t>(seconds);
    return localtime_r(&t, fields) != nullptr && FromDayZero(*fields);
}

bool LeapYear(int32_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int32_t DaysInMonth(int32_t year, int32_t month0) {
    if (month0 < 0 || month0 > 11) return 0;
    return month0 == 1 && LeapYear(year) ? 29 : kDaysInMonth[month0];
}

// Seconds since January 1 00:00 of the year (month 1..12; day 1 is the first day).
int64_t SecondOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    int64_t days = 0;
    for (int32_t m = 0; m < month - 1 && m < 12; ++m) days += DaysInMonth(year, m);
    return (((days + day) * 24 - 24 + hour) * 60 + minute) * 60 + second;
}

// Whether an argument is a real holding a whole number (its trunc32 then used).
bool Whole(int32_t argc, const ScriptValue* args, int32_t i, int32_t* out) {
    if (i >= argc || args[i].kind != VALUE_REAL) return false;
    double v = args[i].real;
    if (!(v == std::trunc(v))) return false;
    *out = int_math::TruncToInt32(v);
    return true;
}

bool ValidDate(int32_t year, int32_t month, int32_t day) {
    return year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month - 1);
}

bool ValidTime(int32_t hour, int32_t minute, int32_t second) {
    return static_cast<uint32_t>(hour) <= 23 && static_cast<uint32_t>(minute) <= 59 &&
           static_cast<uint32_t>(second) <= 59;
}

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// A value whose fields the conversion refused: that of second -1.
double Built(std::tm* fields) {
    int64_t seconds = kRejectedSeconds;
    if (!ToSeconds(fields, &seconds)) seconds = kRejectedSeconds;
    return Date_FromUnixTime(seconds);
}

// A field less an offset, held at the ends of int (such a field is refused
// by the conversion anyway).
int Offset(int32_t value, int32_t offset) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{value} - offset, INT32_MIN, INT32_MAX));
}

std::tm Fields(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    std::tm fields{};
    fields.tm_year = Offset(year, 1900);
    fields.tm_mon = Offset(month, 1);
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return fields;
}

// ---- the current time and building values ------------------------------------------

DATE_HANDLER(F_DateCurrentDatetime) { SetReal(result, Date_FromUnixTime(NowSeconds())); }

DATE_HANDLER(F_DateCurrentDate) {
    std::tm now{};
    if (!ToFields(NowSeconds(), &now)) return;
    std::tm day = Fields(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, 0, 0, 0);
    SetReal(result, Built(&day));
}

// Times without a date lie on day 0, 1899-12-30, so that the fields read
// back are the ones given and the value is the time-of-day fraction.
DATE_HANDLER(F_DateCurrentTime) {
    std::tm now{};
    if (!ToFields(NowSeconds(), &now)) return;
    std::tm time = Fields(1899, 12, 30, now.tm_hour, now.tm_min, now.tm_sec);
    SetReal(result, Built(&time));
}

DATE_HANDLER(F_DateCreateDatetime) {
    int32_t year = Int(argc, args, 0);
    std::tm fields = Fields(year < 1900 ? 1900 : year, Int(argc, args, 1), Int(argc, args, 2), Int(argc, args, 3),
                            Int(argc, args, 4), Int(argc, args, 5));
    SetReal(result, Built(&fields));
}

DATE_HANDLER(F_DateCreateDate) {
    std::tm fields = Fields(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), 0, 0, 0);
    SetReal(result, Built(&fields));
}

DATE_HANDLER(F_DateCreateTime) {
    std::tm fields = Fields(1899, 12, 30, Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2));
    SetReal(result, Built(&fields));
}

// ---- validity ----------------------------------------------------------------------

DATE_HANDLER(F_DateValidDatetime) {
    int32_t v[6];
    for (int32_t i = 0; i < 6; ++i) {
        if (!Whole(argc, args, i, &v[i])) return;
    }
    SetReal(result, argc == 6 && ValidDate(v[0], v[1], v[2]) && ValidTime(v[3], v[4], v[5]));
}

DATE_HANDLER(F_DateValidDate) {
    int32_t v[3];
    for (int32_t i = 0; i < 3; ++i) {
        if (!Whole(argc, args, i, &v[i])) return;
    }
    SetReal(result, argc == 3 && ValidDate(v[0], v[1], v[2]));
}

DATE_HANDLER(F_DateValidTime) {
    int32_t v[3];
    for (int32_t i = 0; i < 3; ++i) {
        if (!Whole(argc, args, i, &v[i])) return;
    }
    SetReal(result, argc == 3 && ValidTime(v[0], v[1], v[2]));
}

// ---- increments: one field moves, the conversion normalises the rest ----------------

template <int std::tm::*Field, int Scale>
DATE_HANDLER(DateInc) {
    std::tm fields{};
    if (!ToFields(Date_ToUnixTime(Real(argc, args, 0)), &fields)) {
        SetReal(result, Date_FromUnixTime(kRejectedSeconds));
        return;
    }
    int64_t moved = static_cast<int64_t>(fields.*Field) + static_cast<int64_t>(Int(argc, args, 1)) * Scale;
    if (moved < INT32_MIN || moved > INT32_MAX) {
        SetReal(result, Date_FromUnixTime(kRejectedSeconds));
        return;
    }
    fields.*Field = static_cast<int>(moved);
    SetReal(result, Built(&fields));
}

// ---- fields ------------------------------------------------------------------------

// The fields of the value in argument 0; false (the result staying real 0)
// for a value outside the range that has fields.
bool ArgFields(int32_t argc, const ScriptValue* args, std::tm* fields) {
    return ToFields(Date_ToUnixTime(Real(argc, args, 0)), fields);
}

int64_t SecondOfYear(const std::tm& f, int32_t dayOffset) {
    return SecondOfYear(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday + dayOffset, f.tm_hour, f.tm_min, f.tm_sec);
}

// One number read from the fields.
template <double (*Read)(const std::tm&)>
DATE_HANDLER(DateGet) {
    std::tm fields{};
    if (ArgFields(argc, args, &fields)) SetReal(result, Read(fields));
}

double Year(const std::tm& f) { return f.tm_year + 1900; }
double Month(const std::tm& f) { return f.tm_mon + 1; }
double Week(const std::tm& f) { return f.tm_yday / 7; }
double Day(const std::tm& f) { return f.tm_mday; }
double Hour(const std::tm& f) { return f.tm_hour; }
double Minute(const std::tm& f) { return f.tm_min; }
double Second(const std::tm& f) { return f.tm_sec; }
double Weekday(const std::tm& f) { return f.tm_wday; }
double DayOfYear(const std::tm& f) { return static_cast<double>(SecondOfYear(f, 1) / 86400); }
double HourOfYear(const std::tm& f) { return static_cast<double>(SecondOfYear(f, 0) / 3600); }
double MinuteOfYear(const std::tm& f) { return static_cast<double>(SecondOfYear(f, 0) / 60); }
double SecondOfYearField(const std::tm& f) { return static_cast<double>(SecondOfYear(f, 0)); }
double DaysInMonthOf(const std::tm& f) { return DaysInMonth(f.tm_year + 1900, f.tm_mon); }
double DaysInYear(const std::tm& f) { return LeapYear(f.tm_year + 1900) ? 366 : 365; }
double IsLeapYear(const std::tm& f) { return LeapYear(f.tm_year + 1900) ? 1 : 0; }
double IsToday(const std::tm& f) {
    std::tm now{};
    if (!ToFields(NowSeconds(), &now)) return 0;
    return f.tm_year == now.tm_year && f.tm_mon == now.tm_mon && f.tm_yday == now.tm_yday ? 1 : 0;
}

// ---- spans and comparisons -----------------------------------------------------------

// The divisor in whole seconds (every span's length is one; a floating-point
// template argument is not accepted by every compiler we build with).
template <int64_t DivisorSeconds>
DATE_HANDLER(DateSpan) {
    int64_t a = Date_ToUnixTime(Real(argc, args, 0));
    int64_t b = Date_ToUnixTime(Real(argc, args, 1));
    SetReal(result, std::fabs(static_cast<double>(a) - static_cast<double>(b)) / static_cast<double>(DivisorSeconds));
}

int32_t Sign(double a, double b) { return a == b ? 0 : (a > b ? 1 : -1); }

DATE_HANDLER(F_DateCompareDatetime) { SetReal(result, Sign(Real(argc, args, 0), Real(argc, args, 1))); }
DATE_HANDLER(F_DateCompareDate) {
    SetReal(result, Sign(int_math::TruncToInt32(Real(argc, args, 0)), int_math::TruncToInt32(Real(argc, args, 1))));
}
DATE_HANDLER(F_DateCompareTime) {
    double whole = 0;
    double a = std::modf(Real(argc, args, 0), &whole);
    double b = std::modf(Real(argc, args, 1), &whole);
    SetReal(result, Sign(a, b));
}
DATE_HANDLER(F_DateDateOf) { SetReal(result, int_math::TruncToInt32(Real(argc, args, 0))); }
DATE_HANDLER(F_DateTimeOf) {
    double whole = 0;
    SetReal(result, std::modf(Real(argc, args, 0), &whole));
}

// ---- texts -------------------------------------------------------------------------

// The fields printed with a strftime format; the empty string for a value
// without fields.
template <const char* const* Format>
DATE_HANDLER(DateText) {
    std::tm fields{};
    char text[kDateTextSize] = "";
    if (ArgFields(argc, args, &fields) && std::strftime(text, sizeof text, *Format, &fields) == 0) text[0] = '\0';
    ScriptValue_SetString(result, text);
}

constexpr const char* kDatetimeFormat = "%d/%m/%Y %H:%M:%S";
constexpr const char* kDateFormat = "%d/%m/%Y";
constexpr const char* kTimeFormat = "%H:%M:%S";


const MathFamilyEntry kDateFunctions[] = {
    {"date_current_datetime", F_DateCurrentDatetime, 0},
    {"date_current_date", F_DateCurrentDate, 0},
    {"date_current_time", F_DateCurrentTime, 0},
    {"date_create_datetime", F_DateCreateDatetime, 6},
    {"date_create_date", F_DateCreateDate, 3},
    {"date_create_time", F_DateCreateTime, 3},
    {"date_valid_datetime", F_DateValidDatetime, 6},
    {"date_valid_date", F_DateValidDate, 3},
    {"date_valid_time", F_DateValidTime, 3},
    {"date_inc_year", DateInc<&std::tm::tm_year, 1>, 2},
    {"date_inc_month", DateInc<&std::tm::tm_mon, 1>, 2},
    {"date_inc_week", DateInc<&std::tm::tm_mday, 7>, 2},
    {"date_inc_day", DateInc<&std::tm::tm_mday, 1>, 2},
    {"date_inc_hour", DateInc<&std::tm::tm_hour, 1>, 2},
    {"date_inc_minute", DateInc<&std::tm::tm_min, 1>, 2},
    {"date_inc_second", DateInc<&std::tm::tm_sec, 1>, 2},
    {"date_get_year", DateGet<Year>, 1},
    {"date_get_month", DateGet<Month>, 1},
    {"date_get_week", DateGet<Week>, 1},
    {"date_get_day", DateGet<Day>, 1},
    {"date_get_hour", DateGet<Hour>, 1},
    {"date_get_minute", DateGet<Minute>, 1},
    {"date_get_second", DateGet<Second>, 1},
    {"date_get_weekday", DateGet<Weekday>, 1},
    {"date_get_day_of_year", DateGet<DayOfYear>, 1},
    {"date_get_hour_of_year", DateGet<HourOfYear>, 1},
    {"date_get_minute_of_year", DateGet<MinuteOfYear>, 1},
    {"date_get_second_of_year", DateGet<SecondOfYearField>, 1},
    {"date_year_span", DateSpan<31557600>  /* 365.25 days */, 2},
    {"date_month_span", DateSpan<2629800>  /* 30.4375 days */, 2},
    {"date_week_span", DateSpan<7 * 86400>, 2},
    {"date_day_span", DateSpan<86400>, 2},
    {"date_hour_span", DateSpan<3600>, 2},
    {"date_minute_span", DateSpan<60>, 2},
    {"date_second_span", DateSpan<1>, 2},
    {"date_compare_datetime", F_DateCompareDatetime, 2},
    {"date_compare_date", F_DateCompareDate, 2},
    {"date_compare_time", F_DateCompareTime, 2},
    {"date_date_of", F_DateDateOf, 1},
    {"date_time_of", F_DateTimeOf, 1},
    {"date_datetime_string", DateText<&kDatetimeFormat>, 1},
    {"date_date_string", DateText<&kDateFormat>, 1},
    {"date_time_string", DateText<&kTimeFormat>, 1},
    {"date_days_in_month", DateGet<DaysInMonthOf>, 1},
    {"date_days_in_year", DateGet<DaysInYear>, 1},
    {"date_leap_year", DateGet<IsLeapYear>, 1},
    {"date_is_today", DateGet<IsToday>, 1},
};

}  // namespace

double Date_FromUnixTime(int64_t seconds) {
    return (static_cast<double>(seconds) + 0.5) / kSecondsPerDay + kUnixEpochDay;
}

int64_t Date_ToUnixTime(double value) {
    double seconds = std::floor((value - kUnixEpochDay) * kSecondsPerDay + kSecondTolerance);
    if (!(seconds > -9.0e18 && seconds < 9.0e18)) return seconds > 0 ? INT64_MAX : INT64_MIN;
    return static_cast<int64_t>(seconds);
}

bool Date_IsLeapYear(int32_t year) { return LeapYear(year); }

void InitDateFunctions() { MathFamily_Add(kDateFunctions); }
