// Test-only multi-symbol arithmetic encoder: the textbook inverse of the viewer's decoder, with
// its own copy of the adaptive model, so that round trips and hand-worked model states need no
// product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tvxtest {

// The count model: symbol indices 1 to N + 1 ordered by decreasing count (N + 1 ends a
// sequence), cumulative entries running downward from the total at index 0 to 0 at N + 1.
class ArithModel {
public:
    // The adaptive start: flat counts of 1; width 16 halves at a total of 8192, width 17 at 16300.
    ArithModel(uint16_t n, int width);
    // The fixed start from counts for indices 1 to N + 1.
    ArithModel(uint16_t n, std::span<const uint16_t> counts);

    void update(int index);  // the adaptive step after a coded index
    int index_of(int character) const { return char_to_index_[size_t(character)]; }
    int character_of(int index) const { return index_to_char_[size_t(index)]; }
    uint32_t count(int index) const { return freq_[size_t(index)]; }
    uint32_t cumulative(int index) const { return cum_[size_t(index)]; }
    uint32_t total() const { return cum_[0]; }
    int end_index() const { return n_ + 1; }

private:
    void identity_maps();
    int n_;
    uint32_t max_total_;
    std::vector<int> char_to_index_, index_to_char_;
    std::vector<uint32_t> freq_, cum_;
};

enum class CodeVariant {
    Adaptive8,   // width 16: the signed and unsigned 8-bit adaptive decodes
    Adaptive16,  // width 17: the 16-bit adaptive decode
    Fixed8,      // width 16, count table in front of the bits
};

// Codes `characters` (each 0 to N - 1) and, unless `end` is false, the end symbol, then flushes.
// Fixed8 writes the N + 1 counts first; `counts` must then hold them.
Bytes arith_encode(CodeVariant variant, uint16_t n, std::span<const int32_t> characters,
                   std::span<const uint16_t> counts = {}, bool end = true);

// Fixed counts that suit `characters`: one more than each character's frequency, scaled down so
// that the total stays at most 16383; the end symbol gets 1.
std::vector<uint16_t> fixed_counts_for(uint16_t n, std::span<const int32_t> characters);

// The centring offset of the signed decodes: floor((N - 1) / 2).
inline int32_t arith_centre(uint16_t n) { return n == 0 ? 0 : (int32_t(n) - 1) / 2; }

}  // namespace tvxtest
