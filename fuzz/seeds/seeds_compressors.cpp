// Seed corpora of the payload decoders, written by the test world writer's encoders.
#include "fuzz/seeds/Seeds.h"
#include "support/fileformat/Encoders.h"

#include <random>
#include <string_view>

namespace {

using tvxtest::Bytes;

// Encodes small texts, constant runs and pseudo-random structured data with the test encoders, and
// hands the results to the LZ, 32-bit and 8-bit run-length targets. Intact streams are mixed with
// cut streams and counts that do not fit their data.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A few kilobytes with runs, repeated words and phrases, and noise.
Bytes structured(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        switch (rng() % 4) {
        case 0: out.insert(out.end(), 1 + rng() % 300, uint8_t(rng())); break;
        case 1: {
            // Half of these runs repeat the zero word; the others repeat a random word, low byte
            // first, up to 40 times.
            uint32_t w = rng() % 2 ? 0 : rng();
            for (uint32_t i = 0, k = 1 + rng() % 40; i < k; ++i)
                for (int b = 0; b < 4; ++b) out.push_back(uint8_t(w >> (8 * b)));
            break;
        }
        case 2:
            if (out.size() > 8) {
                // The source may overlap the bytes being appended: with 20 bytes, from 15 and len
                // 10, bytes 15 to 19 are copied twice. Each push adds a byte before the next read,
                // so the index stays in range. The size test above keeps the modulus positive, and
                // shorter output falls through to noise.
                size_t from = rng() % (out.size() - 4), len = 3 + rng() % 30;
                for (size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
                break;
            }
            [[fallthrough]];
        default:
            for (uint32_t i = 0, k = 1 + rng() % 60; i < k; ++i) out.push_back(uint8_t(rng()));
        }
    }
    // The last chunk can overshoot n, so the excess is dropped.
    out.resize(n);
    return out;
}

}  // namespace

TVX_SEEDS(lz) {
    add(tvxtest::lz_encode(text("A"), tvxtest::LzMode::Literal));
    add(tvxtest::lz_encode(text("ABABABA")));
    add(tvxtest::lz_encode(structured(3000, 1)));
    add(tvxtest::lz_encode(structured(6000, 2), tvxtest::LzMode::Literal));
    add(tvxtest::lz_encode(Bytes(5000, 0)));
    // Copies from the initial zero window, then a stream cut short inside a copy item.
    add(tvxtest::LzItems().copy(4000, 17).literals(text("xy")).copy(1, 9).end().bytes());
    Bytes cut = tvxtest::lz_encode(structured(500, 3));
    cut.resize(cut.size() / 2);
    add(cut);
    add(tvxtest::lz_encode(text("no end item here"), tvxtest::LzMode::Greedy, false));
}

TVX_SEEDS(rle32) {
    add(tvxtest::rle32_encode(structured(2000, 4)));
    add(tvxtest::rle32_encode(Bytes(4000, 0x55)));
    add(tvxtest::rle32_encode(text("odd length")));
    // The text has 26 bytes, far fewer than the 100000 passed with it.
    add(tvxtest::rle32_encode(text("count larger than the data"), 100000));
    // Two repeats and one literal of four bytes each make the 12 given as the count.
    add(tvxtest::Rle32Items().count(12).repeat(0x04030201, 2).literals(std::vector<uint32_t>{0x08070605}).bytes());
    add(tvxtest::rle32_encode({}));
}

TVX_SEEDS(rle8) {
    add(tvxtest::compress(structured(2000, 5), 3));
    add(tvxtest::compress(Bytes(1000, 0xFF), 3));
    add(tvxtest::lz_encode(tvxtest::rle8_encode(structured(1500, 6), 0x00)));
    add(tvxtest::lz_encode(tvxtest::rle8_encode(Bytes(600, 0x41), 0xFF), tvxtest::LzMode::Literal));
    add(tvxtest::compress(text("A"), 3));
}
