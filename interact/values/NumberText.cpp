// Locale-free number formatting and parsing.
#include "interact/values/NumberText.h"

#include "interact/Limits.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace tvx::interact {

// Formats and reads numbers in the C locale's spelling, whatever locale the process has set.
// Writing goes through std::to_chars, which takes no locale, and floating-point reading through
// strtod_l with one shared locale object, made on the first call and never freed. parse_int scans
// its digits by hand, while parse_floats calls parse_double repeatedly and continues where the
// last number stopped.
locale_t c_numeric_locale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

namespace {

// The C locale's isspace.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t format_fixed(char* out, float v, int decimals) {
    // Widening to double is exact, so the digits are those of the float itself.
    const double d = v;
    // printf's spellings of the values that have no digits.
    if (std::isnan(d)) {
        const char* t = std::signbit(d) ? "-nan" : "nan";
        std::memcpy(out, t, std::strlen(t));
        return std::strlen(t);
    }
    if (std::isinf(d)) {
        const char* t = d < 0 ? "-inf" : "inf";
        std::memcpy(out, t, std::strlen(t));
        return std::strlen(t);
    }
    // Fixed notation with a precision gives exactly the digits of the C locale's "%.Nf".
    const auto r = std::to_chars(out, out + tvx::interact::kFloatTextMax, d, std::chars_format::fixed, decimals);
    return size_t(r.ptr - out);
}

}  // namespace

size_t format_int(char* out, int32_t v) {
    // The longest result, -2147483648, takes 11 characters.
    const auto r = std::to_chars(out, out + 16, v);
    return size_t(r.ptr - out);
}

size_t format_float6(char* out, float v) { return format_fixed(out, v, 6); }
size_t format_float4(char* out, float v) { return format_fixed(out, v, 4); }

int32_t parse_int(const char* s) {
    if (!s) return 0;
    while (is_blank(*s)) ++s;
    bool negative = false;
    // One sign at most is taken, so "--5" finds no digit and gives 0.
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    // Needs 64 bits: "99999999999" grows to 9999999999, is then past the range and stops growing,
    // and saturates to 2147483647.
    int64_t magnitude = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        // Once past the range the rest cannot bring it back; stop growing.
        if (magnitude <= int64_t(INT32_MAX) + 1) magnitude = magnitude * 10 + (*s - '0');
    }
    const int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

double parse_double(const char* s, const char** end) {
    if (!s) {
        if (end) *end = s;
        return 0.0;
    }
    char* stop = nullptr;
    const double v = strtod_l(s, &stop, c_numeric_locale());
    if (end) *end = stop;
    return v;
}

void parse_floats(const char* s, float* out, int n) {
    int i = 0;
    const char* p = s;
    for (; p && i < n; ++i) {
        if (i > 0) {
            // The comma must follow the number directly: "1, 2" gives 1 and 2, but "1 ,2" gives 1
            // and 0.
            if (*p != ',') break;
            ++p;
        }
        const char* stop = p;
        const double v = parse_double(p, &stop);
        if (stop == p) break;
        out[i] = float(v);
        p = stop;
    }
    // Continues from the first number that was not read: "1,x,3" with n = 3 gives 1, 0, 0, and a
    // null text gives zeros throughout.
    for (; i < n; ++i) out[i] = 0.0f;
}

}  // namespace tvx::interact
