// Seed corpora of the speech decoders, written by the RT24 frame packer.
#include "fuzz/seeds/Seeds.h"
#include "support/audiodecode/Rt24Frames.h"

#include <cmath>
#include <random>

namespace {

using tvxtest::Bytes;
using tvxtest::Rt24Codes;

// Header of fuzz_rt24: ring size selector and the warp factor as a fraction of 0.2 .. 5.0.
Bytes rt24_input(uint8_t ringSelector, float warp, const std::vector<Rt24Codes>& frames) {
    const unsigned w = unsigned((warp - 0.2f) / 4.8f * 65535.0f + 0.5f);
    Bytes out = {ringSelector, uint8_t(w), uint8_t(w >> 8)};
    const Bytes bits = tvxtest::pack_rt24_frames(frames);
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

// Speech-like frames: pitch gliding, voicing switching on and off, energy rising and falling.
std::vector<Rt24Codes> speech(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Rt24Codes> frames;
    for (int i = 0; i < n; ++i) {
        tvxtest::Rt24Params p;
        p.pv = (i / 5) % 3 == 2 ? 0.0f : 0.4f + 0.6f * float(rng() % 100) / 100.0f;
        p.pitch = 60.0f + 30.0f * float(std::sin(i * 0.2));
        p.energy = 200.0 + 50000.0 * (1.0 + std::sin(i * 0.3));
        for (int k = 0; k < 10; ++k) p.lsf[size_t(k)] = 250.0f + 360.0f * float(k) + float(rng() % 60);
        frames.push_back(tvxtest::quantise_rt24(p));
    }
    return frames;
}

}  // namespace

TVX_SEEDS(rt24) {
    add(rt24_input(0, 1.0f, speech(20, 1)));
    add(rt24_input(13, 0.5f, speech(30, 2)));
    add(rt24_input(40, 0.2f, speech(25, 3)));
    add(rt24_input(56, 5.0f, speech(8, 4)));
    add(rt24_input(7, 1.5f, speech(16, 5)));
    Rt24Codes extreme;
    extreme.pv = 15;
    extreme.pitch = 255;
    extreme.energy = 63;
    add(rt24_input(20, 2.7f, std::vector<Rt24Codes>(12, extreme)));
    Rt24Codes top = extreme;
    top.pitch = 0;
    top.lsf = {7, 15, 15, 15, 15, 15, 7, 7, 7, 7};
    add(rt24_input(3, 0.33f, std::vector<Rt24Codes>(12, top)));
    std::mt19937 rng(24);
    Bytes noise = {17, 0x80, 0x40};
    for (int i = 0; i < 400; ++i) noise.push_back(uint8_t(rng()));
    add(noise);
}

TVX_SEEDS(tarvoice_bits) {
    const Bytes frame = tvxtest::pack_rt24_frames(speech(1, 9));
    Bytes in = {uint8_t(frame.size() - 1)};
    in.insert(in.end(), frame.begin(), frame.end());
    // Reads across the end of the ring, on byte boundaries, of width 0 and refused ones.
    for (uint8_t b : {6, 6, 4, 0, 0, 0, 3, 5, 3, 0, 7, 8, 9, 0, 1, 2, 8, 4, 6, 7, 10}) in.push_back(b);
    add(in);
    Bytes one = {0, 0x81, 0, 4, 8, 0, 0, 9, 1, 9, 2};
    add(one);
}
