// Cost of one fade step of a tooltip: SetOpacity rewrites every texel of the fader from the
// picture, once per frame while the tooltip fades. A 256 x 64 picture of varied alphas and
// colours; the report gives the time per texel and the heap allocations per call (none wanted).
#include "scene/textures/TexCI32.h"
#include "support/AllocationCounter.h"
#include "support/fileformat/MemoryReader.h"
#include "support/world/TooltipRecords.h"
#include "world/ui/ToolTips.h"
#include "world/core/World.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 64;

void BM_TooltipSetOpacity(benchmark::State& state) {
    std::vector<uint32_t> texels(size_t(kWidth) * kHeight);
    uint32_t seed = 12345u;
    for (uint32_t& t : texels) {
        seed = seed * 1664525u + 1013904223u;
        t = seed;
    }
    tvxtest::Tti1Fields f;
    f.width = int32_t(kWidth);
    f.height = int32_t(kHeight);
    f.fade_in = 500.0;
    f.fade_out = 250.0;
    SWworld world;
    auto* tip = new CTvx_ToolTip();
    {
        tvxtest::SizedRecord record(tvxtest::tooltip_payload(f, kWidth, kHeight, texels));
        tip->Load(&record.record);
    }
    world.gettooltips()->Add(tip);
    world.gettooltips()->FixTooltip(tip);
    if (!tip->GetFader()) {
        state.SkipWithError("no fader");
        return;
    }

    uint64_t allocations = 0;
    float opacity = 0.0f;
    for (auto _ : state) {
        opacity = opacity >= 1.0f ? 0.0f : opacity + 1.0f / 64.0f;
        tvxtest::AllocationCounter counter;
        tip->SetOpacity(opacity);
        allocations += counter.count();
        benchmark::DoNotOptimize(tip->GetFader()->Get32Bit());
    }
    const double texels_done = double(state.iterations()) * kWidth * kHeight;
    state.counters["allocs/call"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    state.counters["time/texel"] =
        benchmark::Counter(texels_done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(texels_done));
}

}  // namespace

BENCHMARK(BM_TooltipSetOpacity)->Unit(benchmark::kMicrosecond);
