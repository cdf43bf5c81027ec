// The Java natives' side of the boundary between the host and the plug-in: how the host reaches
// an instance's handle, and the machinery a table of natives (rows of TVX_NATIVE, as in
// platform/JavaNatives.def) is turned into code with: the argument block's layout, the check of
// each row's JRI signature against its C++ types, and the stub that unpacks a block, calls the
// implementation and stores its result.
// Header only: the plug-in makes its stubs with it, the host its trampolines, tests their own.
//
// The argument block holds 32-bit words, one per argument in declared order: I, S, B and C one
// word, sign-extended; Z the low byte of its word (the other three bytes may hold anything); F
// the IEEE bits; D two words, low word first; every reference one word holding a jref. A stub
// stores the result at the block's start (a boolean as 0 or 1, a double in two words, a reference
// as a jref) and answers the block plus the words stored; a void native answers the block. The
// caller makes the block at least as long as the result needs.
#pragma once

#include "platform/JavaRuntime.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

struct NPP_t;

extern "C" {

// The handle by which the instance's Java code names it, the first argument of every native; 0
// for no live instance. The host that offers the Java runtime makes the instance's peer with it.
// Exported by the plug-in beside the stubs and, like them, outside the browser interface: a
// browser that knows nothing of it never calls it.
uint32_t Tvx_InstanceJavaHandle(NPP_t* instance);
typedef uint32_t (*Tvx_InstanceJavaHandleFunc)(NPP_t*);

}  // extern "C"

namespace tvx::platform::natives {

// The exported entry of one native.
using NativeStub = void* (*)(void* block, JRIEnv* env);

template <class... T>
struct TypeList {};

// Words a value of the type takes in the block.
template <class T>
constexpr size_t kWords = std::is_same_v<T, jdouble> ? 2 : std::is_void_v<T> ? 0 : 1;

template <class... A>
constexpr size_t words_of() {
    return (size_t(0) + ... + kWords<A>);
}

// The word offset of each argument.
template <class... A>
constexpr auto word_offsets() {
    struct Offsets {
        size_t at[sizeof...(A) + 1];
    } o{};
    size_t next = 0, i = 0;
    ((o.at[i++] = next, next += kWords<A>), ...);
    return o;
}

template <class T>
T read_word(const uint32_t* w) {
    if constexpr (std::is_same_v<T, jint>) {
        return jint(w[0]);
    } else if constexpr (std::is_same_v<T, jshort>) {
        return jshort(uint16_t(w[0]));
    } else if constexpr (std::is_same_v<T, jbyte>) {
        return jbyte(uint8_t(w[0]));
    } else if constexpr (std::is_same_v<T, jbool>) {
        return jbool((w[0] & 0xFFu) != 0);
    } else if constexpr (std::is_same_v<T, jfloat>) {
        return std::bit_cast<jfloat>(w[0]);
    } else if constexpr (std::is_same_v<T, jdouble>) {
        return std::bit_cast<jdouble>(uint64_t(w[0]) | uint64_t(w[1]) << 32);
    } else {
        static_assert(std::is_same_v<T, jref>, "a native's types are jint, jshort, jbyte, jbool, jfloat, jdouble, jref");
        return jref(w[0]);
    }
}

// Stores a value; answers the words written.
template <class T>
size_t write_word(uint32_t* w, T v) {
    if constexpr (std::is_same_v<T, jint> || std::is_same_v<T, jshort> || std::is_same_v<T, jbyte>) {
        w[0] = uint32_t(int32_t(v));
    } else if constexpr (std::is_same_v<T, jbool>) {
        w[0] = v ? 1u : 0u;
    } else if constexpr (std::is_same_v<T, jfloat>) {
        w[0] = std::bit_cast<uint32_t>(v);
    } else if constexpr (std::is_same_v<T, jdouble>) {
        const auto bits = std::bit_cast<uint64_t>(v);
        w[0] = uint32_t(bits);
        w[1] = uint32_t(bits >> 32);
    } else {
        static_assert(std::is_same_v<T, jref>);
        w[0] = v;
    }
    return kWords<T>;
}

// ---- signature check ----

template <class T>
constexpr bool type_matches(char letter) {
    if constexpr (std::is_void_v<T>) return letter == 'V';
    else if constexpr (std::is_same_v<T, jint>) return letter == 'I';
    else if constexpr (std::is_same_v<T, jshort>) return letter == 'S';
    else if constexpr (std::is_same_v<T, jbyte>) return letter == 'B';
    else if constexpr (std::is_same_v<T, jbool>) return letter == 'Z';
    else if constexpr (std::is_same_v<T, jfloat>) return letter == 'F';
    else if constexpr (std::is_same_v<T, jdouble>) return letter == 'D';
    else if constexpr (std::is_same_v<T, jref>) return letter == 'L' || letter == '[';
    else return false;
}

// Skips one type of a signature from `i`; answers the letter that decides its C++ type (the
// first), or 0 for a malformed type.
constexpr char skip_type(const char* s, size_t& i) {
    const char first = s[i];
    while (s[i] == '[') ++i;
    if (s[i] == 'L') {
        while (s[i] && s[i] != ';') ++i;
        if (!s[i]) return 0;
    } else if (!s[i] || std::string_view("ISBCZFDJ").find(s[i]) == std::string_view::npos) {
        return 0;
    }
    ++i;
    return first;
}

template <class R, class... A>
constexpr bool signature_matches(const char* s) {
    if (s[0] != '(') return false;
    size_t i = 1;
    bool ok = true;
    ((ok = ok && type_matches<A>(skip_type(s, i))), ...);
    if (!ok || s[i] != ')') return false;
    ++i;
    const char result = s[i] == 'V' ? (++i, 'V') : skip_type(s, i);
    return type_matches<R>(result) && s[i] == '\0';
}

// A class written with '_' for '/' ("com_tarvex_world_NodeUtil") in its JRI form. No class or
// package of the API has a '_' of its own.
template <size_t N>
struct SlashName {
    char text[N]{};
    constexpr SlashName(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = s[i] == '_' ? '/' : s[i];
    }
};

// ---- the stub ----

template <class Row, class R, class... A, size_t... I>
R call_native(const uint32_t* block, JRIEnv* env, TypeList<A...>, std::index_sequence<I...>) {
    constexpr auto offsets = word_offsets<A...>();
    return Row::implementation(env, jref(0), read_word<A>(block + offsets.at[I])...);
}

// Unpacks the block, calls the row's implementation and stores its result. Nothing crosses the
// boundary: any C++ exception gives the row's default result.
template <class Row, class R, class... A>
void* run_stub(void* block, JRIEnv* env, TypeList<A...> args) {
    auto* words = static_cast<uint32_t*>(block);
    if (!words) return nullptr;
    if constexpr (std::is_void_v<R>) {
        try {
            call_native<Row, R>(words, env, args, std::index_sequence_for<A...>{});
        } catch (...) {
        }
        return words;
    } else {
        R result;
        try {
            result = call_native<Row, R>(words, env, args, std::index_sequence_for<A...>{});
        } catch (...) {
            result = Row::fallback();
        }
        return words + write_word<R>(words, result);
    }
}

// Words the block of a row needs: its arguments, and at least its result.
template <class R, class... A>
constexpr size_t block_words(TypeList<A...>) {
    const size_t a = words_of<A...>(), r = kWords<R>;
    return a > r ? a : r;
}

}  // namespace tvx::platform::natives

// The type of one row of a table: its implementation, its default result, its C++ types and its
// class, with the row's signature checked against those types; `stub` is where a host that binds
// the row keeps its stub. Expands inside a namespace where Java_<cls>_<method> is declared.
#define TVX_NATIVE_ROW_TYPE(cls, method, sig, R, def, ...)                                          \
    struct Row_##cls##_##method {                                                                   \
        using Result = R;                                                                           \
        using Args = ::tvx::platform::natives::TypeList<__VA_ARGS__>;                               \
        static constexpr auto implementation = &Java_##cls##_##method;                              \
        static R fallback() { return R(def); }                                                      \
        static constexpr ::tvx::platform::natives::SlashName java_class{#cls};                      \
        static inline std::atomic<::tvx::platform::natives::NativeStub> stub{nullptr};              \
    };                                                                                              \
    static_assert(::tvx::platform::natives::signature_matches<R, __VA_ARGS__>(sig),                 \
                  "the signature of " #cls "." #method " does not match its C++ types");

