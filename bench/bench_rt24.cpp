// RT24 decoding at the call-interface level over generated frames (random bits, and a speech-like
// sequence with slowly varying pitch and mixed voicing). Reports the real-time factor (decoded
// audio seconds per wall-clock second on one core), allocations per decode call (counted by the
// test allocation counter), and the cost of creating and releasing a decoder.
#include "audiodecode/rt24/Rt24.h"
#include "support/AllocationCounter.h"
#include "support/audiodecode/Rt24Frames.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>


namespace {

constexpr int kFrames = 2000;  // 45 seconds of speech

std::vector<uint8_t> random_stream() {
    std::mt19937 rng(2400);
    std::vector<uint8_t> bits(kFrames * 54 / 8);
    for (uint8_t& b : bits) b = uint8_t(rng());
    return bits;
}

std::vector<uint8_t> speech_stream() {
    std::mt19937 rng(8000);
    std::vector<tvxtest::Rt24Codes> frames;
    for (int i = 0; i < kFrames; ++i) {
        tvxtest::Rt24Params p;
        p.pitch = 70.0f + 35.0f * float(std::sin(i * 0.05));  // a slow glide between 35 and 105
        p.pv = (i / 12) % 4 == 3 ? 0.0f : 0.3f + 0.7f * float(rng() % 100) / 100.0f;
        p.energy = 300.0 + 40000.0 * (1.0 + std::sin(i * 0.11));
        for (int k = 0; k < 10; ++k)
            p.lsf[size_t(k)] = 280.0f + 350.0f * float(k) + 80.0f * float(std::sin(i * 0.07 + k));
        frames.push_back(tvxtest::quantise_rt24(p));
    }
    return tvxtest::pack_rt24_frames(frames);
}

void decode(benchmark::State& state, const std::vector<uint8_t>& stream) {
    const float warp = float(state.range(0)) / 100.0f;
    std::vector<int16_t> pcm(180);
    long samples = 0, calls = 0, allocations = 0;
    for (auto _ : state) {
        vciHandle* h = nullptr;
        vciInitDecodeRT24(&h);
        vciSetWarpFactorRT(h, warp);
        vciIOBlock io{};
        io.pPCMBuffer = pcm.data();
        io.pBitBuffer = const_cast<uint8_t*>(stream.data());
        io.wBufferLength = uint16_t(stream.size());
        tvxtest::AllocationCounter counter;
        for (int frame = 0; frame < kFrames; ++frame) {
            uint8_t needs = 0;
            do {
                vciDecodeRT24(h, &io);
                samples += io.wSamplesOut;
                ++calls;
                vciDecodeNeedsInputRT(h, &needs);
            } while (!needs);
        }
        allocations += long(counter.count());
        benchmark::DoNotOptimize(pcm.data());
        vciFreeDecodeRT24(&h);
    }
    state.counters["rtf"] = benchmark::Counter(double(samples) / 8000.0, benchmark::Counter::kIsRate);
    state.counters["allocs_per_call"] = double(allocations) / double(calls);
}

void BM_Rt24RandomBits(benchmark::State& state) {
    static const std::vector<uint8_t> stream = random_stream();
    decode(state, stream);
}

void BM_Rt24Speech(benchmark::State& state) {
    static const std::vector<uint8_t> stream = speech_stream();
    decode(state, stream);
}

void BM_Rt24CreateRelease(benchmark::State& state) {
    for (auto _ : state) {
        vciHandle* h = nullptr;
        vciInitDecodeRT24(&h);
        benchmark::DoNotOptimize(h);
        vciFreeDecodeRT24(&h);
    }
}

}  // namespace

BENCHMARK(BM_Rt24RandomBits)->Arg(100)->Arg(50)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rt24Speech)->Arg(100)->Arg(50)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rt24CreateRelease)->Unit(benchmark::kMicrosecond);
