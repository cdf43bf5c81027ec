// The keystream that scrambles the body of a world file. World files of this format are all
// scrambled with this one set of constants; files scrambled with another set are not readable.
#pragma once

#include <array>
#include <cstddef>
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

namespace keystream_detail {

// Steps taken side by side when a block is descrambled.
inline constexpr int kLanes = 16;

// The wrapped step without the remainder is affine modulo 2^32, so j of them in a row are one
// affine map: state * multiplier[j - 1] + increment[j - 1].
struct Jumps {
    std::array<uint32_t, kLanes> multiplier{};
    std::array<uint32_t, kLanes> increment{};
};

constexpr Jumps make_jumps() {
    Jumps j;
    uint32_t m = 1, c = 0;
    for (int i = 0; i < kLanes; ++i) {
        m = m * kKeystreamMultiplier;
        c = c * kKeystreamMultiplier + kKeystreamIncrement;
        j.multiplier[size_t(i)] = m;
        j.increment[size_t(i)] = c;
    }
    return j;
}

inline constexpr Jumps kJumps = make_jumps();

}  // namespace keystream_detail

// XORs n bytes with the keystream that follows `state`, one step per byte, and leaves the state
// after the last one: the same as keystream_next for every byte in turn. The remainder changes a
// wrapped value only when it is the modulus or above, which the few values at the top of the
// 32-bit range are; while no step lands there, the states of a group of lanes are the affine
// jumps from the group's first state, which do not wait on each other. The keystream of a chunk
// is made that way and checked once; a chunk where some step lands there is stepped one byte at
// a time instead.
inline void keystream_xor(uint8_t* bytes, size_t n, uint32_t& state) {
    using namespace keystream_detail;
    static_assert(kKeystreamModulus > 0x80000000u, "a wrapped value is at most one modulus above its remainder");
    constexpr size_t kChunk = 256;
    static_assert(kChunk % kLanes == 0);
    while (n >= kLanes) {
        const size_t chunk = n < kChunk ? n - n % kLanes : kChunk;
        uint8_t keys[kChunk];
        uint32_t s = state;
        uint32_t folded = 0;
        for (size_t i = 0; i < chunk; i += kLanes) {
            uint32_t r[kLanes];
            for (int j = 0; j < kLanes; ++j) {
                r[j] = s * kJumps.multiplier[size_t(j)] + kJumps.increment[size_t(j)];
                folded |= uint32_t(r[j] >= kKeystreamModulus);
                keys[i + size_t(j)] = uint8_t(r[j]);
            }
            s = r[kLanes - 1];
        }
        if (folded == 0) {
            for (size_t i = 0; i < chunk; ++i) bytes[i] ^= keys[i];
            state = s;
        } else {
            for (size_t i = 0; i < chunk; ++i) bytes[i] ^= keystream_next(state);
        }
        bytes += chunk;
        n -= chunk;
    }
    for (size_t i = 0; i < n; ++i) bytes[i] ^= keystream_next(state);
}

}  // namespace tvx
