// Owned strings, checked conversions and the bounded formatter of the front end.
#include "plugin/browser/Strings.h"

#include "interact/values/NumberText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char* strnew(const char* src) {
    if (!src) return nullptr;
    const size_t n = std::strlen(src);
    char* copy = new char[n + 1];
    std::memcpy(copy, src, n + 1);
    return copy;
}

void mstrcopy(char*& dst, const char* src) {
    // Copy before freeing: src may be the text dst holds.
    char* copy = strnew(src);
    delete[] dst;
    dst = copy;
}

void mstrncopy(char*& dst, const char* src, unsigned n) {
    char* copy = nullptr;
    if (src) {
        copy = new char[size_t(n) + 1]();
        std::memcpy(copy, src, strnlen(src, n));
    }
    delete[] dst;
    dst = copy;
}

void ReplaceString(const char* src, char*& dst) { mstrcopy(dst, src); }

char* StrNCpyToUpper(char* dst, const char* src, unsigned size) {
    if (size == 0) return dst;
    unsigned i = 0;
    for (; i + 1 < size && src[i]; ++i) dst[i] = char(std::toupper(static_cast<unsigned char>(src[i])));
    dst[i] = '\0';
    return dst;
}

namespace {

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The C library's strtoul/strtol in the C locale, for the 32-bit long those conversions were
// written for: blanks, a sign, an optional "0x" in base 16, then digits. Answers the magnitude
// (saturated above 32 bits) and whether a "-" preceded it.
struct Magnitude {
    uint64_t value = 0;
    bool negative = false;
};

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

Magnitude read_magnitude(const char* s, int base) {
    Magnitude m;
    if (!s) return m;
    while (is_blank(*s)) ++s;
    if (*s == '+' || *s == '-') m.negative = *s++ == '-';
    // "0x" is a prefix only when a hexadecimal digit follows; otherwise the "0" is the number.
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digit_value(s[2]) < 16) s += 2;
    constexpr uint64_t kSaturated = uint64_t(1) << 33;
    for (; digit_value(*s) < base; ++s) {
        m.value = m.value * uint64_t(base) + uint64_t(digit_value(*s));
        if (m.value > kSaturated) m.value = kSaturated;
    }
    return m;
}

bool unsigned_conversion(const char* text, int base, uint32_t& out) {
    const Magnitude m = read_magnitude(text, base);
    if (m.value > 0xFFFFFFFFu) return false;
    out = m.negative ? uint32_t(0u - uint32_t(m.value)) : uint32_t(m.value);
    return true;
}

}  // namespace

bool HexStrToULong(const char* text, uint32_t& out) { return unsigned_conversion(text, 16, out); }

bool DecStrToULong(const char* text, uint32_t& out) { return unsigned_conversion(text, 10, out); }

bool DecStrToLong(const char* text, int32_t& out) {
    const Magnitude m = read_magnitude(text, 10);
    if (m.value > (m.negative ? uint64_t(0x80000000u) : uint64_t(0x7FFFFFFFu))) return false;
    out = m.negative ? int32_t(-int64_t(m.value)) : int32_t(m.value);
    return true;
}

bool DecStrToDouble(const char* text, double& out) {
    if (!text) {
        out = 0.0;
        return true;
    }
    errno = 0;
    char* end = nullptr;
    const double v = strtod_l(text, &end, tvx::interact::c_numeric_locale());
    if (errno != 0) return false;
    // The value passes through single precision, where a large double becomes infinite.
    const float narrowed = float(v);
    if (!std::isfinite(narrowed)) return false;
    out = narrowed;
    return true;
}

bool DecStrToFloat(const char* text, float& out) {
    double v = 0.0;
    if (!DecStrToDouble(text, v)) return false;
    out = float(v);
    return true;
}

void my_snprintf(char* buffer, unsigned size, const char* format, ...) {
    if (size == 0) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, size, format, args);
    va_end(args);
    buffer[size - 1] = '\0';
}
