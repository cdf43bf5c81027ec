// Cost of one timer tick of the plug-in, linked in and run by the host browser on a 640 x 480
// window ($DISPLAY, or the host's private Xvfb) showing the running sample world: a tick whose
// still picture has frozen (the world steps, nothing is drawn or sent to the server), against a
// tick that draws and puts the whole picture on the window. Both report heap allocations per
// tick, which must be 0.
#include "plugin/unix/UnixNSPluginInstance.h"
#include "support/AllocationCounter.h"
#include "support/plugin/HostedPlugin.h"
#include "support/world/SampleWorld.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// One host for the whole program: the sample world started, its picture frozen.
tvxtest::HostedPlugin* hosted() {
    static std::unique_ptr<tvxtest::HostedPlugin> h = [] {
        auto p = std::make_unique<tvxtest::HostedPlugin>();
        if (p->start(tvxtest::sample_world(), {{"ANTIALIASINGDELAY", std::string("0")}}, kWidth, kHeight) != 0)
            return std::unique_ptr<tvxtest::HostedPlugin>();
        const bool frozen = p->turn_until([&] { return p->running(); }) && p->until_frozen();
        if (!frozen) return std::unique_ptr<tvxtest::HostedPlugin>();
        // The ticks below are called directly; the host's timer must not add its own.
        p->instance()->StopTimer();
        return p;
    }();
    return h.get();
}

void tick(CUnixNSPluginInstance* instance) {
    instance->TimerFunction();
    instance->StopTimer();
}

void run(benchmark::State& state, bool draw) {
    tvxtest::HostedPlugin* h = hosted();
    if (!h) {
        state.SkipWithError("no display, or the sample world did not start and freeze");
        return;
    }
    CUnixNSPluginInstance* instance = h->instance();
    CUnixNSBrowser* player = h->player();
    // Warm-up: the timer records and the frame's buffers exist from here on.
    for (int i = 0; i < 3; ++i) {
        if (draw) player->SetFullRedraw();
        tick(instance);
    }
    const int32_t frames = player->GetFrame();
    uint64_t allocations = 0;
    for (auto _ : state) {
        if (draw) player->SetFullRedraw();
        tvxtest::AllocationCounter counter;
        tick(instance);
        allocations += counter.count();
    }
    const int32_t drawn = player->GetFrame() - frames;
    state.counters["allocs/tick"] = benchmark::Counter(double(allocations) / double(state.iterations()));
    state.counters["frames/tick"] = benchmark::Counter(double(drawn) / double(state.iterations()));
}

void BM_FrozenTick(benchmark::State& state) { run(state, false); }
void BM_DrawnTick(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_FrozenTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawnTick)->Unit(benchmark::kMicrosecond);

}  // namespace
