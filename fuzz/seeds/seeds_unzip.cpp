// Seed corpus of the deflate-block inflater, written by the test writer's deflate_block.
#include "fuzz/seeds/Seeds.h"
#include "support/fileformat/DeflateBlock.h"

namespace {

using tvxtest::Bytes;
using tvxtest::DeflateOptions;

// The i * 7 term alone repeats every 256 bytes. The i / 251 term adds one more every 251 bytes, so
// the repeats drift: byte 251 is (1757 + 1) & 0xFF = 222.
Bytes patterned(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * 7 + i / 251) & 0xFF);
    return b;
}

// The fixed start value gives the same bytes on every run. The shift takes bits 23 to 30, because
// the low bits of such a generator repeat after short periods.
Bytes noisy(size_t n) {
    Bytes b(n);
    uint32_t s = 99;
    for (auto& v : b) {
        s = s * 1103515245u + 12345u;
        v = uint8_t(s >> 23);
    }
    return b;
}

}  // namespace

TVX_SEEDS(unzip) {
    add(tvxtest::deflate_block(patterned(20000)));
    add(tvxtest::deflate_block(noisy(3000)));
    add(tvxtest::deflate_block(Bytes{}));
    // Each options object from here on changes a single field, so a block departs from the
    // defaults in one way only.
    DeflateOptions stored;
    stored.level = 0;
    add(tvxtest::deflate_block(noisy(600), stored));
    DeflateOptions cut;
    cut.cut_stream_at = 40;
    add(tvxtest::deflate_block(patterned(5000), cut));
    DeflateOptions flipped;
    flipped.flip_stream_byte = 10;
    add(tvxtest::deflate_block(patterned(5000), flipped));
    DeflateOptions short_length;
    short_length.length = 100;
    add(tvxtest::deflate_block(patterned(5000), short_length));
    DeflateOptions method0;
    method0.method = 0;
    add(tvxtest::deflate_block(patterned(100), method0));
    DeflateOptions bare;
    bare.trailer = false;
    add(tvxtest::deflate_block(patterned(3000), bare));
}
