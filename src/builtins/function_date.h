#pragma once
// The date_* built-ins of the "Misc.." family and the conversions between
// date-time values (days since 1899-12-30 00:00 UTC) and Unix seconds.
#include <cstdint>

// Enters the date built-ins; InitMiscFunctions calls it.
void InitDateFunctions();

// The value of an instant: the middle of its second, (s + 0.5) / 86400 + 25569.
double Date_FromUnixTime(int64_t seconds);
// The second a value falls in (the offset of 25569 days applied to every
// value; a value within a millisecond below a whole second reads as that second).
int64_t Date_ToUnixTime(double value);
bool Date_IsLeapYear(int32_t year);
