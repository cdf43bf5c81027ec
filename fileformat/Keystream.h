// The keystream that scrambles the body of a world file. World files of this format are all
// scrambled with this one set of constants; files scrambled with another set are not readable.
#pragma once

#include <cstdint>

namespace tvx {

inline constexpr uint32_t kKeystreamMultiplier = 1664525u;
inline constexpr uint32_t kKeystreamIncrement = 1013904223u;
inline constexpr uint32_t kKeystreamModulus = 4294967291u;  // never 0: it is a divisor
static_assert(kKeystreamModulus != 0);

// One step: the product and sum wrap modulo 2^32, then the remainder by the modulus.
constexpr uint32_t keystream_step(uint32_t state) {
    return (state * kKeystreamMultiplier + kKeystreamIncrement) % kKeystreamModulus;
}

// The byte that the next body byte is XORed with: step first, then take the low 8 bits.
constexpr uint8_t keystream_next(uint32_t& state) {
    state = keystream_step(state);
    return uint8_t(state & 0xFF);
}

}  // namespace tvx
