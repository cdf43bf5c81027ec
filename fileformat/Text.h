// The engine's one heap text type and its allocation pair: every owned C text (a name read from a
// record, a text a value or property hands out, a string a Java native takes) is a Text. It stands
// with the file format so that every tier can name it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tvx {

// A heap text owned by whoever holds it; null means "no text", which is not the empty text.
using Text = std::unique_ptr<char[]>;

// A zero-terminated buffer of length + 1 bytes, all zero.
inline Text make_text(size_t length) { return Text(new char[length + 1]()); }

// A heap copy of s; null for null.
inline Text copy_text(const char* s) {
    if (!s) return nullptr;
    const std::string_view v(s);
    Text t = make_text(v.size());
    v.copy(t.get(), v.size());
    return t;
}

inline Text copy_text(std::string_view s) {
    Text t = make_text(s.size());
    s.copy(t.get(), s.size());
    return t;
}

}  // namespace tvx
