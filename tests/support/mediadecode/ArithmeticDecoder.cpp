// Test-only reference arithmetic decoder: one bit, one halving or quartering step at a time, in
// 64-bit registers, over ArithModel.
#include "support/mediadecode/ArithmeticDecoder.h"

#include <optional>

namespace tvxtest {

ArithDecoded arith_decode_reference(CodeVariant variant, uint16_t n, std::span<const uint8_t> data,
                                    int32_t capacity) {
    ArithDecoded d;
    if (n > 16383) return d;
    const int width = variant == CodeVariant::Adaptive16 ? 17 : 16;
    const bool fixed = variant == CodeVariant::Fixed8;
    size_t pos = 0;
    std::optional<ArithModel> model;
    if (fixed) {
        const size_t table = 2 * (size_t(n) + 1);
        if (data.size() < table) return d;
        std::vector<uint16_t> counts(size_t(n) + 1);
        uint64_t total = 0;
        for (size_t i = 0; i < counts.size(); ++i) {
            counts[i] = uint16_t(data[2 * i] | data[2 * i + 1] << 8);
            total += counts[i];
        }
        if (total == 0 || total > 16383) return d;
        model.emplace(n, std::span<const uint16_t>(counts));
        pos = table;
    } else {
        model.emplace(n, width);
    }

    const size_t look_ahead = width == 16 ? 2 : 3;
    size_t overrun = 0;
    bool starved = false;
    int bits_left = 0;
    uint8_t byte = 0;
    auto bit = [&]() -> uint64_t {
        if (bits_left == 0) {
            if (pos < data.size()) {
                byte = data[pos];
            } else {
                byte = 0;
                if (++overrun > look_ahead) starved = true;
            }
            ++pos;
            bits_left = 8;
        }
        const uint64_t b = byte & 1;
        byte = uint8_t(byte >> 1);
        --bits_left;
        return b;
    };

    const uint64_t top = (uint64_t(1) << width) - 1;
    const uint64_t q1 = (top >> 2) + 1, half = 2 * q1, q3 = 3 * q1;
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = 2 * value + bit();
    uint64_t low = 0, high = top;
    for (;;) {
        const uint64_t range = high - low + 1, total = model->total();
        const uint64_t target = ((value - low + 1) * total - 1) / range;
        int index = 1;
        while (model->cumulative(index) > target) ++index;
        if (index == model->end_index()) {
            d.ended = true;
            d.answer = int32_t(pos);
            return d;
        }
        high = low + range * model->cumulative(index - 1) / total - 1;
        low = low + range * model->cumulative(index) / total;
        for (;;) {
            if (high < half) {
            } else if (low >= half) {
                value -= half;
                low -= half;
                high -= half;
            } else if (low >= q1 && high < q3) {
                value -= q1;
                low -= q1;
                high -= q1;
            } else {
                break;
            }
            low = 2 * low;
            high = 2 * high + 1;
            value = 2 * value + bit();
        }
        if (starved || d.written >= capacity) return d;
        d.characters.push_back(model->character_of(index));
        ++d.written;
        if (!fixed) model->update(index);
    }
}

}  // namespace tvxtest
