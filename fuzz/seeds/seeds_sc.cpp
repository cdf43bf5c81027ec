// Seed corpora of the SC decoders, written by the SC layer packer.
#include "fuzz/seeds/Seeds.h"
#include "support/audiodecode/ScFrames.h"

#include <cmath>
#include <random>

namespace {

using tvxtest::Bytes;
using tvxtest::ScEnhancement;
using tvxtest::ScFrame;

// Speech-like frames: pitch gliding, voicing switching, the loudness rising and falling, the
// enhancement layer on every `enhanceEvery`-th frame (0: never).
std::vector<ScFrame> speech(int n, unsigned seed, int enhanceEvery) {
    std::mt19937 rng(seed);
    std::vector<ScFrame> frames;
    for (int i = 0; i < n; ++i) {
        ScFrame f;
        f.base.pitch = tvxtest::quantise_sc_pitch(60.0 + 30.0 * std::sin(i * 0.2));
        f.base.gain = tvxtest::quantise_sc_gain(5.0 + 4.0 * std::sin(i * 0.3));
        f.base.voicing = tvxtest::quantise_sc_voicing((i / 5) % 3 == 2 ? 0.0 : 0.4 + 0.6 * (rng() % 100) / 100.0,
                                                      rng() % 2 == 0);
        for (size_t k = 0; k < 10; ++k) f.base.envelope[k] = rng() % (1u << tvxtest::kScEnvelopeWidths[k]);
        if (enhanceEvery > 0 && i % enhanceEvery == 0) {
            f.enhancement = ScEnhancement{};
            for (uint32_t& r : f.enhancement->refinement) r = rng() % 8;
            for (size_t k = 0; k < 8; ++k) f.enhancement->phase[k] = tvxtest::quantise_sc_phase(0.9 * double(k));
        }
        frames.push_back(f);
    }
    return frames;
}

// Header of fuzz_sc: variant and ring size, the warp factor as a fraction of 0.5 .. 5.0, the seek
// period; then the stream cut into windows of `window` bytes, each preceded by its length byte.
Bytes sc_input(bool sc6, uint8_t ringSelector, float warp, uint8_t seekPeriod, const std::vector<ScFrame>& frames,
               uint8_t window) {
    const unsigned w = unsigned((warp - 0.5f) / 4.5f * 65535.0f + 0.5f);
    Bytes out = {uint8_t((ringSelector << 1) | (sc6 ? 1 : 0)), uint8_t(w), uint8_t(w >> 8), seekPeriod};
    const Bytes bits = tvxtest::pack_sc_frames(frames);
    for (size_t i = 0; i < bits.size(); i += window) {
        out.push_back(uint8_t(window - 1));
        for (size_t j = i; j < i + window && j < bits.size(); ++j) out.push_back(bits[j]);
        if (seekPeriod != 0) out.push_back(0);
    }
    return out;
}

}  // namespace

TVX_SEEDS(sc) {
    add(sc_input(false, 1, 1.0f, 0, speech(20, 1, 0), 8));
    add(sc_input(true, 1, 1.0f, 0, speech(20, 2, 1), 16));
    add(sc_input(true, 9, 0.5f, 0, speech(24, 3, 2), 12));
    add(sc_input(false, 20, 2.0f, 0, speech(16, 4, 3), 19));
    add(sc_input(true, 40, 5.0f, 0, speech(6, 5, 1), 7));
    add(sc_input(true, 3, 1.5f, 7, speech(30, 6, 2), 11));
    ScFrame bad;
    bad.enhancement = ScEnhancement{};
    bad.enhancement->continuation = 1;
    std::vector<ScFrame> withBad = speech(4, 7, 1);
    withBad.push_back(bad);
    add(sc_input(false, 5, 1.0f, 0, withBad, 16));
    add(sc_input(true, 5, 0.75f, 0, withBad, 16));
    std::mt19937 rng(36);
    Bytes noise = {7, 0x80, 0x40, 3};
    for (int i = 0; i < 600; ++i) noise.push_back(uint8_t(rng()));
    add(noise);
}

TVX_SEEDS(seekforward) {
    const Bytes frames = tvxtest::pack_sc_frames(speech(3, 8, 2));
    struct Seed {
        uint8_t len, read, write;
        int8_t count;
    };
    for (const Seed& s : {Seed{40, 0, 32, 2}, Seed{20, 12, 2, 1}, Seed{24, 16, 8, 2}, Seed{5, 2, 1, 1},
                          Seed{64, 60, 10, 3}, Seed{16, 8, 4, 1}, Seed{9, 0, 8, -3}}) {
        Bytes in = {uint8_t(s.len - 1), s.read, s.write, uint8_t(s.count)};
        for (size_t i = 0; i < s.len; ++i) in.push_back(frames[(i + 5) % frames.size()]);
        add(in);
    }
}
