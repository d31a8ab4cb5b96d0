#pragma once
// The string built-ins of the "Math.." family: conversions between reals and
// text, and the functions that measure, search, cut and rebuild texts.
//
// Texts are UTF-8 limited to 16-bit code points: the functions that count
// characters (string_length, string_copy, string_pos, ...) walk characters by
// their lead byte, the byte functions (string_byte_length, string_byte_at,
// string_set_byte_at) count bytes.  Numbers turn into text and back in the
// "C" form (a '.' decimal point) whatever the user's locale.

// Enters the string built-ins; InitMathFunctions calls it after the maths ones.
void InitStringFunctions();
