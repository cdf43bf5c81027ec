// Cost of a procedural texture: a 1024 x 1024 texture computed by each blender with its default
// parameters, and with parameters that make most texels differ from their neighbours. A record can ask for up to 2^22 texels, so one blender pass must stay cheap (well
// under a tenth of a second at this size).
#include "scene/textures/ColorEnvelope.h"
#include "scene/textures/TexPROC.h"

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

// The same with parameters that leave few equal neighbours: every component swings fully, the
// gradients run at a slant, the checker's cells are a texel or two wide.
void BM_ProceduralTextureBusy(benchmark::State& state) {
    const auto type = int16_t(state.range(0));
    CTvx_TexPROC texture("bench", 1024, 1024, type);
    if (!texture.Get32Bit() || !texture.GetBlender()) {
        state.SkipWithError("no texels");
        return;
    }
    const CTvx_Color a(1.0f, 0.0f, 0.2f), b(0.0f, 1.0f, 0.9f), c(0.5f, 0.1f, 1.0f);
    switch (type) {
    case CTvx_ColorEnvelope::kLinearGradient: {
        auto& p = static_cast<CTvx_ColorBlenderLinearGradient*>(texture.GetBlender())->params;
        p.start = a, p.end = b, p.middle = c, p.use_middle = true, p.angle = 0.7f, p.balance = 0.4f;
        break;
    }
    case CTvx_ColorEnvelope::kRadialGradient: {
        auto& p = static_cast<CTvx_ColorBlenderRadialGradient*>(texture.GetBlender())->params;
        p.inner = a, p.outer = b, p.middle = c, p.use_middle = true, p.centre_x = 0.3f, p.centre_y = 0.8f;
        break;
    }
    case CTvx_ColorEnvelope::kChecker: {
        auto& p = static_cast<CTvx_ColorBlenderChecker*>(texture.GetBlender())->params;
        p.cell_width = 0.0015f, p.cell_height = 0.0011f, p.angle = 0.3f;
        break;
    }
    default:
        break;
    }
    for (auto _ : state) {
        texture.Update();
        benchmark::DoNotOptimize(texture.Get32Bit()[1024 * 1024 - 1]);
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}

}  // namespace

namespace {

// Every blender of the procedural textures, one run each.
void EveryBlender(benchmark::internal::Benchmark* b) {
    b->ArgName("blender")
        ->Arg(CTvx_ColorEnvelope::kLinearGradient)
        ->Arg(CTvx_ColorEnvelope::kRadialGradient)
        ->Arg(CTvx_ColorEnvelope::kChecker)
        ->Arg(CTvx_ColorEnvelope::kCornerGradient)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ProceduralTextureBusy)->Apply(EveryBlender);
BENCHMARK(BM_ProceduralTexture)->Apply(EveryBlender);
