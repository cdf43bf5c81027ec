// Cost of a procedural texture: a 1024 x 1024 texture computed by each blender with its default
// parameters. A record can ask for up to 2^22 texels, so one blender pass must stay cheap (well
// under a tenth of a second at this size).
#include "scene/ColorEnvelope.h"
#include "scene/TexPROC.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ProceduralTexture(benchmark::State& state) {
    const auto type = int16_t(state.range(0));
    CTvx_TexPROC texture("bench", 1024, 1024, type);
    if (!texture.Get32Bit() || !texture.GetBlender()) {
        state.SkipWithError("no texels");
        return;
    }
    for (auto _ : state) {
        texture.Update();
        benchmark::DoNotOptimize(texture.Get32Bit()[1024 * 1024 - 1]);
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}

}  // namespace

BENCHMARK(BM_ProceduralTexture)
    ->ArgName("blender")
    ->Arg(CTvx_ColorEnvelope::kLinearGradient)
    ->Arg(CTvx_ColorEnvelope::kRadialGradient)
    ->Arg(CTvx_ColorEnvelope::kChecker)
    ->Arg(CTvx_ColorEnvelope::kCornerGradient)
    ->Unit(benchmark::kMillisecond);
