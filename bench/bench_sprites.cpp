// Cost of counting a sprite picture's colours, which the cursor bag's best fit asks of every
// sprite: side x side pictures where every pixel has its own colour, the worst case. The count
// must stay linear in the pixels (time per pixel flat from 64 x 64 to 1024 x 1024).
#include "scene/sprites/SpriteMask.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SpriteColourCount(benchmark::State& state) {
    const auto side = int32_t(state.range(0));
    CTvx_ColorSpriteMask picture(side, side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const uint32_t c = uint32_t(y * side + x);  // distinct below 2^24 pixels
            picture.SetPixel(x, y, CTvx_SColor{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    for (auto _ : state) {
        picture.InvalidateColorCount();
        benchmark::DoNotOptimize(picture.GetColorCount());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}

}  // namespace

BENCHMARK(BM_SpriteColourCount)->ArgName("side")->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
