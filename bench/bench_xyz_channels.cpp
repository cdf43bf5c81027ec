// Cost of stepping 1,000 XYZ channels per frame as the world does (every channel's SetTime with the
// clock), with periodic generators (sine waves under an envelope, rotation) or static ramps
// (translation). Reports nanoseconds per channel and frame and heap allocations per frame, which
// must be 0.
#include "anim/channels/MotionXYZ.h"
#include "anim/generators/ValueGenerator.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kChannels = 1000;

CTvx_ValueGenerator* periodic(int i, int slot) {
    auto* g = new CTvx_PeriodicValue();
    g->ChangeType(uint8_t(1 + (i + slot) % 5));
    g->SetAttackTime(200.0f);
    g->SetSustainTime(5000.0f);
    g->SetDecayTime(300.0f);
    g->SetAttackAmplitude(0.1f);
    g->SetSustainAmplitude(0.5f);
    g->SetPeriod(700.0f + float(i % 13) * 50.0f);
    g->SetPhase(float(slot) * 30.0f);
    return g;
}

CTvx_ValueGenerator* ramp(int i, int slot) {
    auto* g = new CTvx_StaticValue();
    g->SetAmount(float(slot + 1) * 0.01f * float(1 + i % 7));
    g->SetDuration(1000.0f + float(i % 11) * 100.0f);
    return g;
}

void run(benchmark::State& state, uint8_t type, CTvx_ValueGenerator* (*make)(int, int)) {
    std::vector<std::unique_ptr<CTvx_MotionXYZ>> channels;
    for (int i = 0; i < kChannels; ++i) {
        auto c = std::make_unique<CTvx_MotionXYZ>(type);
        c->SetLoop(true);
        for (int16_t slot = 0; slot < CTvx_MotionXYZ::kSlots; ++slot) c->SetValue(make(i, slot), slot);
        c->Play();
        channels.push_back(std::move(c));
    }
    float t = 0.0f;
    uint64_t allocations = 0;
    for (auto _ : state) {
        tvxtest::AllocationCounter counter;
        for (auto& c : channels) c->SetTime(t);
        allocations += counter.count();
        benchmark::DoNotOptimize(channels.back()->GetCurrentTransform(true));
        // A frame at 60 a second; the loops wrap the curves every few seconds.
        t += 16.0f;
    }
    state.counters["ns_per_channel_frame"] = benchmark::Counter(double(state.iterations()) * kChannels,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
    if (allocations != 0) state.SkipWithError("a frame allocated");
}

void BM_PeriodicRotation(benchmark::State& state) { run(state, tvx::anim::kChannelRotation, &periodic); }
void BM_StaticTranslation(benchmark::State& state) { run(state, tvx::anim::kChannelTranslation, &ramp); }

}  // namespace

BENCHMARK(BM_PeriodicRotation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticTranslation)->Unit(benchmark::kMicrosecond);
