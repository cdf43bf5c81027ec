// Test-only arithmetic decoder: the textbook bit-at-a-time decoder over the test encoder's own
// model, with the viewer's bounds on input, output and tables, as the reference that the
// viewer's fast decoder must match symbol for symbol on any bytes, hostile ones included.
#pragma once

#include "support/mediadecode/ArithmeticEncoder.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tvxtest {

struct ArithDecoded {
    int32_t answer = -1;              // the input position after the last byte loaded, or -1
    int32_t written = 0;              // characters delivered before the end or the failure
    bool ended = false;               // whether the end symbol was reached
    std::vector<int32_t> characters;  // model characters 0 to N - 1, `written` of them
};

// Decodes one sequence from `data` into at most `capacity` characters. Past the coded bytes
// the bits read 0 for as many bytes as the value register reads ahead (two for width 16, three
// for width 17); a symbol that needs more fails the decode, as does one more character than the
// capacity. N above 16383, and a fixed table that does not fit or totals 0 or above 16383, fail
// at once.
ArithDecoded arith_decode_reference(CodeVariant variant, uint16_t n, std::span<const uint8_t> data, int32_t capacity);

}  // namespace tvxtest
