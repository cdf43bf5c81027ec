// SC3 and SC6 decoding at the call-interface level over generated frames (random bits, and a
// speech-like sequence with slowly varying pitch and mixed voicing), with and without enhancement
// layers. Reports the real-time factor (decoded audio seconds per wall-clock second on one core),
// allocations per decode call (counted by the test allocation counter) and the cost of creating and
// releasing a decoder.
#include "audiodecode/sc/Sc.h"
#include "support/AllocationCounter.h"
#include "support/audiodecode/ScFrames.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kFrames = 2000;  // 40 seconds of speech

// Random bits; every frame's layer structure is made valid (the base layer's flag chooses whether
// an enhancement layer follows, whose own flag is cleared).
std::vector<uint8_t> random_stream(bool enhanced) {
    std::mt19937 rng(3600);
    std::vector<uint8_t> bits;
    for (int i = 0; i < kFrames; ++i) {
        for (int b = 0; b < 8; ++b) bits.push_back(uint8_t(rng()));
        bits.back() = uint8_t((bits.back() & 0x7F) | (enhanced ? 0x80 : 0));
        if (enhanced) {
            for (int b = 0; b < 8; ++b) bits.push_back(uint8_t(rng()));
            bits.back() &= 0x7F;
        }
    }
    return bits;
}

std::vector<uint8_t> speech_stream(bool enhanced) {
    std::mt19937 rng(8000);
    std::vector<tvxtest::ScFrame> frames;
    for (int i = 0; i < kFrames; ++i) {
        tvxtest::ScFrame f;
        f.base.pitch = tvxtest::quantise_sc_pitch(70.0 + 35.0 * std::sin(i * 0.05));
        f.base.gain = tvxtest::quantise_sc_gain(6.0 + 3.0 * std::sin(i * 0.11));
        const double pv = (i / 12) % 4 == 3 ? 0.0 : 0.3 + 0.7 * double(rng() % 100) / 100.0;
        f.base.voicing = tvxtest::quantise_sc_voicing(pv, rng() % 2 == 0);
        for (size_t k = 0; k < 10; ++k) f.base.envelope[k] = rng() % (1u << tvxtest::kScEnvelopeWidths[k]);
        if (enhanced) {
            f.enhancement = tvxtest::ScEnhancement{};
            for (uint32_t& r : f.enhancement->refinement) r = rng() % 8;
            for (size_t k = 0; k < 8; ++k)
                f.enhancement->phase[k] = tvxtest::quantise_sc_phase(std::fmod(0.37 * double(i * (k + 1)), 6.28));
        }
        frames.push_back(f);
    }
    return tvxtest::pack_sc_frames(frames);
}

void decode(benchmark::State& state, const std::vector<uint8_t>& source, bool sc6) {
    const float warp = float(state.range(0)) / 100.0f;
    // One spare byte so that the write byte can mark the end of the stream.
    std::vector<uint8_t> stream(source);
    stream.push_back(0);
    std::vector<int16_t> pcm(160);
    long samples = 0, calls = 0, allocations = 0;
    for (auto _ : state) {
        vciHandle* h = nullptr;
        sc6 ? vciInitDecodeSC6(&h) : vciInitDecodeSC3(&h);
        vciSetWarpFactorSC(h, warp);
        vciIOBlock io{};
        io.pPCMBuffer = pcm.data();
        io.pBitBuffer = stream.data();
        io.wBufferLength = uint16_t(stream.size());
        io.wWriteByte = uint16_t(source.size());
        auto step = sc6 ? vciDecodeSC6 : vciDecodeSC3;
        tvxtest::AllocationCounter counter;
        for (int frame = 0; frame < kFrames; ++frame) {
            uint8_t needs = 0;
            do {
                if (step(h, &io) != VCI_NO_ERROR) state.SkipWithError("decode failed");
                samples += io.wSamplesOut;
                ++calls;
                vciDecodeNeedsInputSC(h, &needs);
            } while (!needs);
        }
        allocations += long(counter.count());
        benchmark::DoNotOptimize(pcm.data());
        sc6 ? vciFreeDecodeSC6(&h) : vciFreeDecodeSC3(&h);
    }
    state.counters["rtf"] = benchmark::Counter(double(samples) / 8000.0, benchmark::Counter::kIsRate);
    state.counters["allocs_per_call"] = double(allocations) / double(calls);
}

// The 16-bit lengths of the I/O block hold up to 4095 frames of 16 bytes; the streams fit.
void BM_Sc3RandomBits(benchmark::State& state) {
    static const std::vector<uint8_t> stream = random_stream(false);
    decode(state, stream, false);
}
void BM_Sc3SpeechEnhanced(benchmark::State& state) {
    static const std::vector<uint8_t> stream = speech_stream(true);
    decode(state, stream, false);
}
void BM_Sc3Speech(benchmark::State& state) {
    static const std::vector<uint8_t> stream = speech_stream(false);
    decode(state, stream, false);
}
void BM_Sc6RandomBits(benchmark::State& state) {
    static const std::vector<uint8_t> stream = random_stream(true);
    decode(state, stream, true);
}
void BM_Sc6Speech(benchmark::State& state) {
    static const std::vector<uint8_t> stream = speech_stream(false);
    decode(state, stream, true);
}
void BM_Sc6SpeechEnhanced(benchmark::State& state) {
    static const std::vector<uint8_t> stream = speech_stream(true);
    decode(state, stream, true);
}

void BM_ScCreateRelease(benchmark::State& state) {
    for (auto _ : state) {
        vciHandle* h = nullptr;
        vciInitDecodeSC6(&h);
        benchmark::DoNotOptimize(h);
        vciFreeDecodeSC6(&h);
    }
}

}  // namespace

BENCHMARK(BM_Sc3RandomBits)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sc3Speech)->Arg(100)->Arg(50)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sc3SpeechEnhanced)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sc6RandomBits)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sc6Speech)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sc6SpeechEnhanced)->Arg(100)->Arg(50)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScCreateRelease)->Unit(benchmark::kMicrosecond);
