// Drawing-surface benchmark: what Java code of a world does most, on a 256 x 256 surface: short
// lines, a line far longer than the surface that crosses it, filled rectangles, a 128 x 128
// surface drawn with and without a transparent colour, and the row copy into a texture-sized
// buffer. Reported per operation (pixels per second where a figure of pixels is meaningful).
#include <benchmark/benchmark.h>

#include "render/surface/Graphics.h"
#include "render/surface/Surface.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct Board {
    SWsurfaces surfaces{nullptr};
    SWsurface* surface = surfaces.addsurface(256, 256);
    SWgraphics* g = surface->getgraphics();
};

void BM_ShortLines(benchmark::State& state) {
    Board b;
    int32_t i = 0;
    for (auto _ : state) {
        b.g->drawline(i & 127, 10, (i & 127) + 100, 90);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShortLines);

void BM_LongLineAcross(benchmark::State& state) {
    Board b;
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    for (auto _ : state) b.g->drawline(kMin, kMin / 3, kMax, kMax / 3);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LongLineAcross);

void BM_FilledRectangle(benchmark::State& state) {
    Board b;
    for (auto _ : state) b.g->drawfilledrectangle(8, 8, 248, 248);
    state.SetItemsProcessed(state.iterations() * 240 * 240);
}
BENCHMARK(BM_FilledRectangle);

void BM_DrawSurface(benchmark::State& state) {
    Board b;
    SWsurface* source = b.surfaces.addsurface(128, 128);
    std::vector<uint32_t> pixels(128 * 128, 0xFF336699u);
    if (state.range(0)) pixels[127 * 128] = 0x00000000u;  // the transparent colour
    source->acquire(reinterpret_cast<const unsigned char*>(pixels.data()), pixels.size() * 4);
    for (auto _ : state) b.g->drawsurface(64, 64, source);
    state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_DrawSurface)->Arg(0)->Arg(1);

void BM_RenderRows(benchmark::State& state) {
    Board b;
    std::vector<uint32_t> texels(512 * 256);
    for (auto _ : state)
        b.surface->render(reinterpret_cast<unsigned char*>(texels.data()), 512, 256, 0, 0, 0, 0, false, false);
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_RenderRows);

}  // namespace
