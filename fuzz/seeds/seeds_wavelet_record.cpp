// Seed corpus of the "7498" record target, written by the sound record and block writers: streams
// of every method in records of one and two channels, streams longer than one read piece, silent
// blocks past the per-call cap, blocks too short to walk over, and heads and formats cut short.
#include "fuzz/seeds/Seeds.h"
#include "support/mediadecode/SampleBlockWriter.h"
#include "support/media/SoundRecords.h"
#include "support/media/WaveletSoundRecords.h"

#include <cmath>

namespace {

using namespace tvxtest;

Samples tone(size_t n, double step) {
    Samples s(n);
    for (size_t i = 0; i < n; ++i) s[i] = int16_t(std::lround(7000 * std::sin(double(i) * step) + double(i % 7) * 30));
    return s;
}

}  // namespace

TVX_SEEDS(wavelet_record) {
    const Samples a = tone(400, 0.05), b = tone(128, 0.3);
    for (ByteKind kind : {ByteKind::Stored, ByteKind::Arithmetic}) {
        const Bytes stream = concat({planes_block(a, kind), delta_block(planes_block(differences(a), kind), 400),
                                     wavelet_block(s_transform(b, 4), 128, kind),
                                     wavelet_block(s_transform(b, 2), 128, kind, ShiftTable{2, {1, 0, 31, -3}}),
                                     dct_block(a, {.b = 64, .window = 30, .kind = kind}), end_block()});
        add(wavelet_sound_body("Tone", "C:\\snd\\tone.wav", 1, 22050, stream));
        add(wavelet_sound_body("Pair", "/snd/pair.wav", 2, 11025, stream));
    }
    // Longer than one read piece, with a block straddling the pieces.
    const Samples c = tone(6000, 0.01);
    add(wavelet_sound_body("Long", "long.wav", 1, 8000,
                           concat({planes_block(c, ByteKind::Stored), planes_block(b, ByteKind::Stored), end_block()})));
    // Silent blocks beyond one call's cap, then a stream with no end block.
    const Bytes silent = wavelet_block_raw(1u << 20, {.bands = 1, .n = 0}, {}, {});
    add(wavelet_sound_body("Quiet", "quiet.wav", 1, 22050, concat({silent, silent, planes_block(b, ByteKind::Stored)})));
    // Blocks that cannot be walked over, and a DCT block with a window out of range.
    add(wavelet_sound_body("Stuck", "stuck.wav", 1, 22050, concat({block_header(5, 3, kBlockPlanes), Bytes(20, 0)})));
    add(wavelet_sound_body("Wide", "wide.wav", 1, 22050,
                           concat({dct_block_from(Samples(16, 3), 16, {.b = 16, .window = 100}), block_header(0, 0, 0)})));
    // Heads and formats cut short, and awkward names.
    add(sound_codec_head("Bare", "bare.wav"));
    add(Bytes{'B', 0});
    add(wavelet_sound_body("Up", "../../up.wav", 1, 22050, end_block()));
    add(wavelet_sound_body(std::nullopt, "-rf", 1, 22050, end_block()));
}
