// Test-only arithmetic encoder: the narrowing of the interval per symbol, renormalisation with
// pending "follow" bits, bits packed least significant first, and the two-bit final flush.
#include "support/mediadecode/ArithmeticEncoder.h"

namespace tvxtest {

// Index 0 belongs to no character: character c starts at index c + 1, and the end symbol sits at n
// + 1.
void ArithModel::identity_maps() {
    char_to_index_.assign(size_t(n_) + 1, 0);
    index_to_char_.assign(size_t(n_) + 2, 0);
    for (int c = 0; c < n_; ++c) {
        char_to_index_[size_t(c)] = c + 1;
        index_to_char_[size_t(c) + 1] = c;
    }
}

ArithModel::ArithModel(uint16_t n, int width) : n_(n), max_total_(width <= 16 ? 8192 : 16300) {
    identity_maps();
    freq_.assign(size_t(n) + 2, 1);
    // This zero stops the backward scan in update(): adaptive counts stay at 1 or more, and
    // halving leaves 0 at 0.
    freq_[0] = 0;
    cum_.assign(size_t(n) + 2, 0);
    // Each entry sums the counts above its own index, so n = 3 gives 4, 3, 2, 1, 0.
    for (int i = n_; i >= 0; --i) cum_[size_t(i)] = cum_[size_t(i) + 1] + freq_[size_t(i) + 1];
}

ArithModel::ArithModel(uint16_t n, std::span<const uint16_t> counts) : n_(n), max_total_(~0u) {
    identity_maps();
    freq_.assign(size_t(n) + 2, 0);
    for (size_t i = 0; i < counts.size() && i < size_t(n) + 1; ++i) freq_[i + 1] = counts[i];
    cum_.assign(size_t(n) + 2, 0);
    for (int i = n_; i >= 0; --i) cum_[size_t(i)] = cum_[size_t(i) + 1] + freq_[size_t(i) + 1];
}

void ArithModel::update(int s) {
    if (cum_[0] >= max_total_) {
        // Rounding up keeps a count of 1 at 1, so no symbol loses its share of the interval.
        for (auto& f : freq_) f = (f + 1) / 2;
        cum_[size_t(n_) + 1] = 0;
        for (int i = n_; i >= 0; --i) cum_[size_t(i)] = cum_[size_t(i) + 1] + freq_[size_t(i) + 1];
    }
    // Finds the lowest index with the same count, so that adding 10 there keeps the counts in
    // decreasing order. Only the character maps are swapped, because the two counts are equal.
    int i = s;
    while (freq_[size_t(i)] == freq_[size_t(i) - 1]) --i;
    if (i < s) {
        const int ci = index_to_char_[size_t(i)], cs = index_to_char_[size_t(s)];
        std::swap(index_to_char_[size_t(i)], index_to_char_[size_t(s)]);
        char_to_index_[size_t(ci)] = s;
        char_to_index_[size_t(cs)] = i;
    }
    freq_[size_t(i)] += 10;
    for (int j = 0; j < i; ++j) cum_[size_t(j)] += 10;
}

namespace {

class BitSink {
public:
    void bit(int b) {
        // A byte is opened only when a bit arrives, so the bits after a Fixed8 count table start
        // in a fresh byte.
        if (used_ == 0) out_.push_back(0);
        if (b) out_.back() = uint8_t(out_.back() | (1u << used_));
        used_ = (used_ + 1) & 7;
    }
    // Settles the postponed bits, which are the opposite of b: with 2 pending, a 1 goes out as 1,
    // 0, 0.
    void bit_plus_follow(int b) {
        bit(b);
        for (; pending_ > 0; --pending_) bit(!b);
    }
    uint32_t pending_ = 0;
    Bytes out_;

private:
    int used_ = 0;
};

}  // namespace

Bytes arith_encode(CodeVariant variant, uint16_t n, std::span<const int32_t> characters,
                   std::span<const uint16_t> counts, bool end) {
    const int width = variant == CodeVariant::Adaptive16 ? 17 : 16;
    const bool fixed = variant == CodeVariant::Fixed8;
    const uint64_t top = (uint64_t(1) << width) - 1;
    const uint64_t q1 = (top >> 2) + 1, half = 2 * q1, q3 = 3 * q1;
    ArithModel model = fixed ? ArithModel(n, counts) : ArithModel(n, width);
    BitSink sink;
    if (fixed) {
        for (size_t i = 0; i < size_t(n) + 1; ++i) {
            const uint16_t c = i < counts.size() ? counts[i] : 0;
            sink.out_.push_back(uint8_t(c));
            sink.out_.push_back(uint8_t(c >> 8));
        }
    }
    uint64_t low = 0, high = top;
    auto code = [&](int index) {
        const uint64_t range = high - low + 1, total = model.total();
        // Both bounds use the old low, so high has to be set first. Index 1 takes the top of the
        // interval: at width 16 with four counts of 1 it gets 49152 to 65535, which renormalises
        // to the bits 1, 1.
        high = low + range * model.cumulative(index - 1) / total - 1;
        low = low + range * model.cumulative(index) / total;
        for (;;) {
            if (high < half) {
                sink.bit_plus_follow(0);
            } else if (low >= half) {
                sink.bit_plus_follow(1);
                low -= half;
                high -= half;
            } else if (low >= q1 && high < q3) {
                // The interval straddles the midpoint, so the next bit is still unknown; it is
                // counted here and written once a later step decides the half.
                ++sink.pending_;
                low -= q1;
                high -= q1;
            } else {
                break;
            }
            low = 2 * low;
            high = 2 * high + 1;
        }
    };
    for (int32_t c : characters) {
        const int index = model.index_of(c);
        code(index);
        if (!fixed) model.update(index);
    }
    if (end) code(model.end_index());
    // The extra pending bit makes the flush two opposite bits, 01 or 10, naming a middle quarter
    // that lies wholly inside the final interval.
    ++sink.pending_;
    sink.bit_plus_follow(low < q1 ? 0 : 1);
    return std::move(sink.out_);
}

std::vector<uint16_t> fixed_counts_for(uint16_t n, std::span<const int32_t> characters) {
    std::vector<uint64_t> freq(size_t(n), 1);
    for (int32_t c : characters) ++freq[size_t(c)];
    uint64_t total = 1;
    for (auto f : freq) total += f;
    std::vector<uint16_t> counts(size_t(n) + 1, 1);
    for (size_t c = 0; c < n; ++c) {
        // Scale into 16383 - (N + 1) with every count kept at least 1.
        const uint64_t room = 16383 - (uint64_t(n) + 1);
        // Without scaling this is just freq[c], already one more than the occurrences. With
        // scaling, the floored shares sum to at most room, and the n + 1 added ones bring the
        // total to at most 16383.
        counts[c] = uint16_t(1 + (total > room ? freq[c] * room / total : freq[c] - 1 + 0));
    }
    return counts;
}

}  // namespace tvxtest
