// The check of modified UTF-8, the form the Java runtime takes strings in: apart from the runtime
// so that programs without it (the fuzz targets) check texts the same way.
#pragma once

#include <cstddef>

namespace tvx::jvm {

// Whether `length` bytes are well-formed modified UTF-8 (no NUL byte, no four-byte form, no
// overlong form except the two-byte NUL).
inline bool valid_modified_utf8(const char* bytes, size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        const unsigned c = p[i];
        if (c >= 0x01 && c <= 0x7F) {
            ++i;
        } else if ((c & 0xE0) == 0xC0) {
            if (i + 1 >= length || (p[i + 1] & 0xC0) != 0x80) return false;
            const unsigned v = (c & 0x1F) << 6 | (p[i + 1] & 0x3F);
            if (v != 0 && v < 0x80) return false;
            i += 2;
        } else if ((c & 0xF0) == 0xE0) {
            if (i + 2 >= length || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return false;
            const unsigned v = (c & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
            if (v < 0x800) return false;
            i += 3;
        } else {
            return false;  // NUL, a stray continuation byte, or a four-byte form
        }
    }
    return true;
}

}  // namespace tvx::jvm
