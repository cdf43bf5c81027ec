// Font family names as drawing contexts keep them: ASCII case folding, so that the locale a
// browser sets changes nothing, over a bounded number of characters.
#pragma once

#include "render/Config.h"

#include <cstddef>

namespace tvx::render {

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether the two names agree, without regard to case, over their first kFamilyChars characters.
inline bool same_family(const char* a, const char* b) {
    for (size_t i = 0; i < kFamilyChars; ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

// Copies at most kFamilyChars characters of the name into `to`, which holds kFamilyChars + 1.
inline void store_family(char* to, const char* name) {
    size_t i = 0;
    for (; i < kFamilyChars && name[i] != '\0'; ++i) to[i] = name[i];
    to[i] = '\0';
}

}  // namespace tvx::render
