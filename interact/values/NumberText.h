// Locale-free number texts: the digits "%d", "%f" and "%.4f" give in the C locale, and readers
// with the results of strtol (base 10, saturating at 32 bits) and strtod in the C locale. A
// browser may run with a comma as its decimal separator; world texts must not notice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <locale.h>

namespace tvx::interact {

// The C locale as an object, for the C library's *_l readers: numbers read with it ignore the
// process locale.
locale_t c_numeric_locale();

// Each writer appends at `out` (which has room for the limits of interact/Limits.h), writes no
// terminator and answers the number of characters written.
size_t format_int(char* out, int32_t v);
// "%f" of a float: fixed notation with six decimals; "nan", "-nan", "inf", "-inf" as printf.
size_t format_float6(char* out, float v);
// "%.4f".
size_t format_float4(char* out, float v);

// Leading blanks, an optional sign and decimal digits; 0 when there are none. Values beyond the
// 32-bit range saturate, as the C library's 32-bit strtol did.
int32_t parse_int(const char* s);
// The leading number of s as the C locale's strtod reads it (blanks, sign, decimal or hexadecimal
// forms, inf, nan); 0 when there is none. `end` (optional) receives where reading stopped, s
// itself when no number was read.
double parse_double(const char* s, const char** end = nullptr);

// Up to n numbers of the scanf form "%f,%f,...": each may follow blanks, commas are literal; the
// numbers that cannot be read (and all after them) are 0.
void parse_floats(const char* s, float* out, int n);

}  // namespace tvx::interact
