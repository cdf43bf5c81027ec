// Seed corpus of the sample block stream decoder, written by the block writer: every method over
// both byte block kinds, several piece patterns, and streams with blocks too short to walk over.
#include "fuzz/seeds/Seeds.h"
#include "support/mediadecode/SampleBlockWriter.h"

#include <cmath>
#include <random>

namespace {

using namespace tvxtest;

// The piece bytes go in front of the stream with no count or separator between them, so their
// number has to be the one the target expects. Every seed below passes four.
Bytes mstream_input(std::initializer_list<uint8_t> pieces, const Bytes& stream) {
    Bytes out(pieces);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// A sine of amplitude 6000 with a period of about 126 samples, plus noise from -100 to 99. The sum
// stays within about 6100 either way, so the cast to int16_t can't overflow. The generator starts
// from the given seed, so the noise is the same on every run.
Samples wave(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Samples s(n);
    for (size_t i = 0; i < n; ++i) s[i] = int16_t(6000 * std::sin(double(i) * 0.05) + int(rng() % 200) - 100);
    return s;
}

}  // namespace

TVX_SEEDS(mstream) {
    const Samples a = wave(300, 1), b = wave(64, 2);
    for (ByteKind kind : {ByteKind::Stored, ByteKind::Arithmetic}) {
        // Samples go through each method once per byte block kind: 300 of them for the planes,
        // delta and first transform blocks, 64 for the others. The delta block wraps a planes
        // block that holds the differences instead of the samples.
        const Bytes stream = concat({planes_block(a, kind), delta_block(planes_block(differences(a), kind), 300),
                                     wavelet_block(s_transform(b, 3), 64, kind),
                                     wavelet_block(s_transform(b, 2), 64, kind, ShiftTable{2, {1, 0, 33, -2}}),
                                     dct_block(a, {.b = 64, .window = 25, .kind = kind}),
                                     dct_block(b, {.b = 8, .shifts = {0, 1, 1, 2, 2, 3, 3, 31}, .kind = kind}),
                                     end_block()});
        add(mstream_input({255, 255, 255, 255}, stream));
        // The same stream again, so only the piece pattern differs, this time with a 0 among small
        // sizes.
        add(mstream_input({0, 3, 1, 40}, stream));
    }
    // A single nonzero value, 16 in the first of eight places.
    Samples unit(8, 0);
    unit[0] = 16;
    add(mstream_input({255, 0, 0, 0}, concat({dct_block_from(unit, 8, {.b = 8, .window = 50}), end_block()})));
    add(mstream_input({255, 255, 255, 255},
                      concat({plain_block(byte_block(ByteKind::Stored, Bytes{1, 2, 3, 4}), 2), end_block()})));
    // Blocks that cannot be walked over, and malformed heads.
    add(mstream_input({1, 1, 1, 1}, concat({planes_block(b, ByteKind::Stored), block_header(5, 3, kBlockPlanes)})));
    // An all-zero header followed by 30 zero bytes, with no end block after them.
    add(mstream_input({2, 2, 2, 2}, concat({block_header(0, 0, 0), Bytes(30, 0)})));
    // The wavelet head is written raw so that it can carry 0 bands and -3 segments. The last block
    // nests one delta in another, with 299 for the inner and 300 for the outer around 300 stored
    // samples.
    add(mstream_input({255, 255, 255, 255},
                      concat({dct_block_raw(40, 1, 100, 100, byte_block(ByteKind::Stored, Bytes(50, 3))),
                              wavelet_block_raw(10, {.table = 1, .bands = 0, .n = 10, .segments = -3}, {}, {}),
                              delta_block(delta_block(planes_block(a, ByteKind::Stored), 299), 300), end_block()})));
}
