// The date_* built-ins, called through the function table, under two time
// zones: UTC and Central Europe, whose summer time moves the clock an hour.
// Every value made from fields must read back as the same fields.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

#include "builtins/function_date.h"
#include "builtins/function_math.h"
#include "builtins/function_misc.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace {

using Arg = qmtest::BuiltinArg;

// Both helpers call a built-in by name through the function table; Real returns its numeric answer
// and Text its string answer.
double Real(const char* name, std::initializer_list<Arg> list) { return qmtest::CallBuiltinReal(name, list); }
std::string Text(const char* name, std::initializer_list<Arg> list) { return qmtest::CallBuiltinText(name, list); }

// The value of a day at midnight UTC, as the built-ins make it (the middle of the second).
double UtcDay(double days) { return days + 0.5 / 86400.0; }

class DateBuiltins : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The static local enters the family only on the first SetUp in the process; every later
        // test reuses that count.
        static const int32_t entered = qmtest::EnterBuiltins(InitMiscFunctions);
        ASSERT_GT(entered, 47);
        // tzset makes the C library read TZ again, so the conversions use the parameter's zone
        // rather than the previous one.
        m_env.Set("TZ", GetParam());
        tzset();
    }
    void TearDown() override {
        // Unsetting TZ and calling tzset again gives later tests the default zone back.
        m_env.Set("TZ", nullptr);
        tzset();
    }

private:
    qmtest::EnvironmentGuard m_env;
};

TEST_P(DateBuiltins, FieldsMadeReadBackTheSame) {
    // The strings put the day before the month: 2 January reads "02/01/2013".
    const double d = Real("date_create_date", {2013, 1, 2});
    EXPECT_EQ(Text("date_date_string", {d}), "02/01/2013");
    EXPECT_EQ(Text("date_datetime_string", {d}), "02/01/2013 00:00:00");
    // In Berlin this July value falls in summer time, so reading back 12:30:15 tests the round
    // trip under the summer offset.
    const double summer = Real("date_create_datetime", {2013, 7, 1, 12, 30, 15});
    EXPECT_EQ(Real("date_get_hour", {summer}), 12);
    EXPECT_EQ(Real("date_get_minute", {summer}), 30);
    EXPECT_EQ(Real("date_get_second", {summer}), 15);
    EXPECT_EQ(Real("date_get_month", {summer}), 7);
    EXPECT_EQ(Real("date_get_year", {summer}), 2013);
    EXPECT_EQ(Real("date_get_weekday", {summer}), 1);  // a Monday
    EXPECT_EQ(Text("date_time_string", {Real("date_create_datetime", {2013, 1, 2, 3, 4, 5})}), "03:04:05");
    // 2000 is divisible by 400, so it is a leap year; 1900 is divisible by 100 but not by 400, so
    // its answer is 0.
    const double leapDay = Real("date_create_date", {2000, 2, 29});
    EXPECT_EQ(Real("date_get_day", {leapDay}), 29);
    EXPECT_EQ(Real("date_days_in_month", {leapDay}), 29);
    EXPECT_EQ(Real("date_days_in_year", {leapDay}), 366);
    EXPECT_EQ(Real("date_leap_year", {leapDay}), 1);
    EXPECT_EQ(Real("date_leap_year", {Real("date_create_date", {1900, 6, 1})}), 0);
    // A time alone lies on day 0 and reads back as itself.
    const double time = Real("date_create_time", {3, 4, 5});
    EXPECT_EQ(Text("date_time_string", {time}), "03:04:05");
    EXPECT_EQ(Real("date_date_of", {time}), 0);
}

TEST_P(DateBuiltins, IncrementsNormaliseThroughTheCalendar) {
    const double jan31 = Real("date_create_date", {2013, 1, 31});
    // Adding a month to 31 January gives 31 February; 2013's February has 28 days, so the extra 3
    // days carry over to 3 March.
    const double next = Real("date_inc_month", {jan31, 1});
    EXPECT_EQ(Real("date_get_month", {next}), 3);
    EXPECT_EQ(Real("date_get_day", {next}), 3);
    EXPECT_EQ(Real("date_get_day", {Real("date_inc_day", {Real("date_create_date", {2013, 1, 1}), 1})}), 2);
    EXPECT_EQ(Real("date_get_year", {Real("date_inc_year", {jan31, -20})}), 1993);
    // 31 January plus 7 days is 7 February.
    EXPECT_EQ(Real("date_get_day", {Real("date_inc_week", {jan31, 1})}), 7);
    EXPECT_EQ(Real("date_get_minute", {Real("date_inc_minute", {jan31, 61})}), 1);
    // One second before midnight at the start of 31 January reads as 23:59:59 on 30 January.
    EXPECT_EQ(Real("date_get_second", {Real("date_inc_second", {jan31, -1})}), 59);
    // Across the night the clocks go forward: the next day keeps the clock
    // time; in the summer-time zone that day had 23 hours.
    const double before = Real("date_create_datetime", {2013, 3, 30, 12, 0, 0});
    const double after = Real("date_inc_day", {before, 1});
    EXPECT_EQ(Real("date_get_hour", {after}), 12);
    EXPECT_EQ(Real("date_hour_span", {before, after}), std::string(GetParam()) == "UTC" ? 24 : 23);
    // Adding 25 hours reads 13:00 in both zones. Counting 25 elapsed hours across the lost hour
    // would read 14:00 in Berlin, so hours move the clock fields.
    EXPECT_EQ(Real("date_get_hour", {Real("date_inc_hour", {before, 25})}), 13);
}

TEST_P(DateBuiltins, PartsOfTheYearAndSpans) {
    // 2013 starts on a Tuesday, and weeks count in blocks of seven from 1 January. 7 January is
    // day 7 of the year: (7-1)/7 = 0. 8 January is day 8: (8-1)/7 = 1.
    EXPECT_EQ(Real("date_get_week", {Real("date_create_date", {2013, 1, 7})}), 0);
    EXPECT_EQ(Real("date_get_week", {Real("date_create_date", {2013, 1, 8})}), 1);
    EXPECT_EQ(Real("date_get_day_of_year", {Real("date_create_date", {2013, 1, 1})}), 1);
    // 2012 is a leap year, so its 31 December is day 366.
    EXPECT_EQ(Real("date_get_day_of_year", {Real("date_create_date", {2012, 12, 31})}), 366);
    const double morning = Real("date_create_datetime", {2013, 1, 1, 5, 30, 0});
    // 05:30 is 5 whole hours, 5*60+30 = 330 minutes and 330*60 = 19800 seconds into the year.
    EXPECT_EQ(Real("date_get_hour_of_year", {morning}), 5);
    EXPECT_EQ(Real("date_get_minute_of_year", {morning}), 330);
    EXPECT_EQ(Real("date_get_second_of_year", {morning}), 19800);
    const double later = Real("date_create_datetime", {2013, 1, 2, 17, 30, 0});
    // From 05:30 on 1 January to 17:30 on 2 January is 36 hours, or 1.5 days. The next line shows
    // the span has no sign.
    EXPECT_EQ(Real("date_day_span", {morning, later}), 1.5);
    EXPECT_EQ(Real("date_day_span", {later, morning}), 1.5);
    EXPECT_EQ(Real("date_hour_span", {morning, later}), 36);
    EXPECT_EQ(Real("date_minute_span", {morning, later}), 2160);
    EXPECT_EQ(Real("date_second_span", {morning, later}), 129600);
    EXPECT_DOUBLE_EQ(Real("date_week_span", {morning, later}), 1.5 / 7);
    // 2000 has 366 days, and a year span divides the days by 365.25.
    EXPECT_DOUBLE_EQ(Real("date_year_span", {Real("date_create_date", {2000, 1, 1}),
                                             Real("date_create_date", {2001, 1, 1})}), 366 / 365.25);
}

TEST_P(DateBuiltins, ValuesBefore1970AndOutsideTheCalendar) {
    // Day 20000 is 1954-10-03; a value on a whole second reads as that second.
    EXPECT_EQ(Real("date_get_year", {20000}), 1954);
    EXPECT_EQ(Text("date_date_string", {20000.5}), "03/10/1954");
    // 41276 is 2 January 2013, the same day as UtcDay(41276) in the test below.
    EXPECT_EQ(Real("date_get_day", {41276.0}), 2);
    const double old = Real("date_create_datetime", {1955, 6, 15, 8, 0, 0});
    EXPECT_LT(old, 25569);
    EXPECT_EQ(Real("date_get_hour", {old}), 8);
    EXPECT_EQ(Real("date_get_day", {old}), 15);
    // After the year 3000, and before day 0, there are no fields.
    const double rejected = Real("date_create_date", {3001, 1, 1});
    // The refused value is 25569 - 0.5/86400 = 25569 - 0.00000578704 = 25568.99999421296.
    EXPECT_DOUBLE_EQ(rejected, 25568.99999421296);
    // Increments that carry a date past the calendar's end, or before its start, land on that same
    // refused value.
    EXPECT_DOUBLE_EQ(Real("date_inc_year", {old, 2e9}), rejected);
    EXPECT_DOUBLE_EQ(Real("date_inc_week", {old, 1e9}), rejected);
    EXPECT_DOUBLE_EQ(Real("date_inc_second", {old, -2e9}), rejected);
    // A negative day lies before day 0 and has no year, so 0 comes back.
    EXPECT_EQ(Real("date_get_year", {-5}), 0);
    // Fields at the ends of the int range, or no number at all, are refused.
    const double nan = std::nan("");
    EXPECT_DOUBLE_EQ(Real("date_create_date", {nan, nan, nan}), rejected);
    // -3e9 and 3e9 lie outside the 32-bit int range of about ±2.147e9, so these fields are refused
    // just like NaN.
    EXPECT_DOUBLE_EQ(Real("date_create_datetime", {-3e9, -3e9, 1, 3e9, nan, 0}), rejected);
    // Day 1e9 has no fields, so the string is empty.
    EXPECT_EQ(Text("date_date_string", {1e9}), "");
    EXPECT_EQ(Real("date_get_year", {Real("date_create_date", {3000, 12, 30})}), 3000);
    // A time just after midnight lies on day 0 in every zone, also east of
    // UTC, where that local moment is still the day before in UTC.
    const double early = Real("date_create_time", {0, 5, 0});
    EXPECT_EQ(Real("date_get_hour", {early}), 0);
    EXPECT_EQ(Real("date_get_minute", {early}), 5);
    // Day 0 lies in 1899, so a time with no date reads as that year.
    EXPECT_EQ(Real("date_get_year", {early}), 1899);
}

TEST_P(DateBuiltins, TheCurrentTime) {
    // std::time counts whole seconds and the built-in takes the middle of a second, so half a
    // second of slack on each side brackets the answer.
    const double before = Date_FromUnixTime(std::time(nullptr)) - 0.5 / 86400;
    const double now = Real("date_current_datetime", {});
    const double after = Date_FromUnixTime(std::time(nullptr)) + 0.5 / 86400;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    EXPECT_EQ(Real("date_is_today", {now}), 1);
    EXPECT_EQ(Real("date_is_today", {now - 2}), 0);
    const double today = Real("date_current_date", {});
    // The current date has no time part, so it reads as hour 0 and still counts as today.
    EXPECT_EQ(Real("date_get_hour", {today}), 0);
    EXPECT_EQ(Real("date_is_today", {today}), 1);
    EXPECT_LT(Real("date_current_time", {}), 1.0);
}

// Every TEST_P runs once in each zone.
INSTANTIATE_TEST_SUITE_P(Zones, DateBuiltins, ::testing::Values("UTC", "Europe/Berlin"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // A test name may only hold letters, digits and underscores, so the
                             // zone strings get their own names.
                             return std::string(info.param) == "UTC" ? std::string("Utc") : std::string("Berlin");
                         });

// Values, validity and comparisons need no zone.
TEST(DateValues, ValidityComparisonsAndParts) {
    qmtest::EnterBuiltins(InitMiscFunctions);
    qmtest::EnterBuiltins(InitMathFunctions);
    qmtest::EnvironmentGuard env;
    // Under UTC the day value needs no zone offset, so it can be compared exactly with UtcDay.
    env.Set("TZ", "UTC");
    tzset();
    EXPECT_EQ(Real("date_create_date", {2013, 1, 2}), UtcDay(41276));
    // string shows two decimals, so the half-second offset does not appear.
    EXPECT_EQ(Text("string", {Real("date_create_date", {2013, 1, 2})}), "41276.00");
    // Each row gives a validity built-in, three fields and the expected answer. For example, 29
    // February 1900, a day of 1.5 and an hour of 24 are all invalid.
    struct Valid {
        const char* name;
        double a, b, c;
        double expected;
    } valid[] = {
        {"date_valid_date", 1900, 2, 29, 0}, {"date_valid_date", 2000, 2, 29, 1}, {"date_valid_date", 2013, 4, 31, 0},
        {"date_valid_date", 2013, 0, 1, 0},  {"date_valid_date", 2013, 1, 1.5, 0}, {"date_valid_date", -1, 1, 1, 0},
        {"date_valid_time", 24, 0, 0, 0},    {"date_valid_time", 23, 59, 59, 1},  {"date_valid_time", -1, 0, 0, 0},
        {"date_valid_time", 0, 60, 0, 0},
    };
    for (const Valid& v : valid) EXPECT_EQ(Real(v.name, {v.a, v.b, v.c}), v.expected) << v.name << v.a << v.b << v.c;
    // A year given as a string is refused even though its text is a number.
    EXPECT_EQ(Real("date_valid_date", {"2013", 1, 1}), 0);
    EXPECT_EQ(Real("date_valid_datetime", {2013, 12, 31, 23, 59, 59}), 1);
    EXPECT_EQ(Real("date_valid_datetime", {2013, 12, 31, 23, 59, 60}), 0);
    // date_compare_date drops the fraction: 41000.9 and 41000.1 are the same day, so it returns 0.
    EXPECT_EQ(Real("date_compare_date", {41000.9, 41000.1}), 0);
    EXPECT_EQ(Real("date_compare_date", {41000.9, 41001.1}), -1);
    // date_compare_time compares only the fractions: 0.9 is later than 0.1, so the answer is 1.
    EXPECT_EQ(Real("date_compare_time", {41000.9, 41001.1}), 1);
    EXPECT_EQ(Real("date_compare_datetime", {2, 1}), 1);
    EXPECT_EQ(Real("date_compare_datetime", {1, 1}), 0);
    // 0.75 of a day is 18:00; the whole part is the date and the fraction is the time.
    EXPECT_EQ(Real("date_date_of", {41000.75}), 41000);
    EXPECT_EQ(Real("date_time_of", {41000.75}), 0.75);
    env.Set("TZ", nullptr);
    tzset();
}

}  // namespace
