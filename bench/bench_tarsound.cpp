// Tarsound decoding at the call-interface level over random-bit frames (which reach every frame
// type, the lost-frame marker included) for the five codecs. Reports the real-time factor
// (decoded audio seconds per wall-clock second on one core), allocations per decode call, the
// scratch arena's high-water mark, and the cost of creating and releasing a decoder.
#include "audiodecode/tarsound/Tarsound.h"
#include "audiodecode/tarsound/TarsoundState.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Codec {
    const char* name;
    uint16_t (*init)(vciHandle**);
    uint16_t (*decode)(vciHandle*, vciIOBlock*);
    uint16_t (*release)(vciHandle**);
    double rate;
    unsigned samples, channels, frameBits;
};

const Codec kCodecs[5] = {
    {"AC08", vciInitDecodeAC08, vciDecodeAC08, vciFreeDecodeAC08, 8000, 512, 1, 512},
    {"AC10", vciInitDecodeAC10, vciDecodeAC10, vciFreeDecodeAC10, 11025, 512, 1, 464},
    {"AC24", vciInitDecodeAC24, vciDecodeAC24, vciFreeDecodeAC24, 22050, 1024, 1, 1116},
    {"ACS20", vciInitDecodeACS20, vciDecodeACS20, vciFreeDecodeACS20, 11025, 512, 2, 928},
    {"ACS48", vciInitDecodeACS48, vciDecodeACS48, vciFreeDecodeACS48, 22050, 1024, 2, 2232},
};

constexpr int kFrames = 400;

void BM_TarsoundRandomBits(benchmark::State& state) {
    const Codec& c = kCodecs[state.range(0)];
    state.SetLabel(c.name);
    std::mt19937 rng(47);
    // Bounded by the 16-bit length of the I/O block: the frames wrap around the ring.
    std::vector<uint8_t> ring(std::min<size_t>(65000, size_t(kFrames) * c.frameBits / 8 + 1));
    for (uint8_t& b : ring) b = uint8_t(rng());
    std::vector<int16_t> pcm(c.samples * c.channels);
    long samples = 0, calls = 0, allocations = 0;
    size_t high = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vciHandle* h = nullptr;
        c.init(&h);
        vciIOBlock io{pcm.data(), 0, ring.data(), uint16_t(ring.size()), 0, 0, 0, 0};
        state.ResumeTiming();
        tvxtest::AllocationCounter counter;
        for (int f = 0; f < kFrames; ++f) {
            c.decode(h, &io);
            samples += io.wSamplesOut;
            ++calls;
        }
        allocations += long(counter.count());
        benchmark::DoNotOptimize(pcm.data());
        state.PauseTiming();
        const auto* s = static_cast<const tvx::audiodecode::TwDecoderState*>(h->pState);
        high = std::max(high, size_t(s->arena->high - s->arena->top));
        c.release(&h);
        state.ResumeTiming();
    }
    state.counters["rtf"] = benchmark::Counter(double(samples) / c.rate, benchmark::Counter::kIsRate);
    state.counters["allocs_per_call"] = double(allocations) / double(calls);
    state.counters["arena_high_bytes"] = double(high);
}

void BM_TarsoundCreateRelease(benchmark::State& state) {
    const Codec& c = kCodecs[state.range(0)];
    state.SetLabel(c.name);
    for (auto _ : state) {
        vciHandle* h = nullptr;
        c.init(&h);
        benchmark::DoNotOptimize(h);
        c.release(&h);
    }
}

}  // namespace

BENCHMARK(BM_TarsoundRandomBits)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarsoundCreateRelease)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
