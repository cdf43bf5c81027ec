// Blitter benchmarks on memory images: full-dirty 640 x 480 frames converted to 32, 16 (2 x 2
// dither) and 8 bits (4 x 4 dither) with a stretched background reset behind them, and a still
// scene with one small moving quad, where the change masks keep copy and clear to a few chunks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "render/device/RenderDeviceSoft.h"
#include "render/display/BlitterSoft.h"
#include "scene/nodes/Background.h"
#include "scene/textures/Texture.h"
#include "support/render/BlitWiring.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// A 640 x 480 software device, a blitter wired to its frames as the window handler wires it, a
// 256 x 256 background texture stretched over the frame, and a memory image.
struct BlitRig {
    explicit BlitRig(int32_t bytes_per_pixel) {
        device.Init();
        device.SetRenderSize(kWidth, kHeight);
        blitter.Init(2, 1);
        masks = tvxtest::wire_blitter(blitter, device, kWidth, kHeight);

        auto* texels = new uint32_t[256 * 256];
        for (uint32_t i = 0; i < 256 * 256; ++i) texels[i] = 0xFF000000u | (i * 2654435761u >> 8);
        background = std::make_unique<CTvx_Background>(new CTvx_Texture(256, 256, texels), 1);
        blitter.SetBackground(background.get());

        pitch = kWidth * bytes_per_pixel;
        image.assign(size_t(pitch) * kHeight / 4 + 1, 0);
        const int32_t type = bytes_per_pixel * 8;
        blitter.Setup(type, type == 16 ? 0xF800u : 0xFF0000u, type == 16 ? 0x07E0u : 0xFF00u,
                      type == 16 ? 0x001Fu : 0xFFu, 0, image.data(), pitch, 0, 0);
        // Scene content to convert: every pixel different.
        uint32_t* f = device.GetFBPtr();
        for (int32_t i = 0; i < kWidth * kHeight; ++i) f[i] = uint32_t(i) * 0x9E3779B1u >> 8;
        // Consume the start-up redraws.
        for (int i = 0; i < 3; ++i) frame();
    }

    void frame() {
        blitter.Clear(false);
        blitter.BlitRect(0, 0, kWidth, kHeight, true);
    }

    CTvx_RenderDeviceSoft device;
    CTvx_BlitterSoft blitter;
    std::unique_ptr<CTvx_Background> background;
    std::vector<uint32_t> image;
    int32_t pitch = 0;
    uint32_t* masks = nullptr;
};

// Every chunk of every line changed in every frame: a full conversion and a full background reset.
void BM_FullDirtyBlit(benchmark::State& state) {
    BlitRig rig(int32_t(state.range(0)));
    for (auto _ : state) {
        rig.blitter.Clear(false);
        std::fill_n(rig.masks, kHeight, 0xFFFFFFFFu);
        rig.blitter.BlitRect(0, 0, kWidth, kHeight, true);
        benchmark::DoNotOptimize(rig.image.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FullDirtyBlit)->ArgName("bits/8")->Arg(4)->Arg(2)->Arg(1);

// A still scene with one 24 x 24 quad moving across it: only the chunks the quad covers now or
// covered in the frame before are copied and reset.
void BM_StillSceneMovingQuad(benchmark::State& state) {
    BlitRig rig(int32_t(state.range(0)));
    uint32_t* frame = rig.device.GetFBPtr();
    const int32_t shift = rig.device.GetFBShift();
    int32_t x = 0, y = 100;
    for (auto _ : state) {
        rig.blitter.Clear(false);
        // What the filler does for the quad: pixels and the mask bits of their chunks.
        for (int32_t row = y; row < y + 24; ++row) {
            std::fill_n(frame + row * kWidth + x, 24, 0x00C08040u);
            for (int32_t c = x >> shift; c <= (x + 23) >> shift; ++c) rig.masks[row] |= 1u << c;
        }
        rig.blitter.BlitRect(0, 0, kWidth, kHeight, true);
        benchmark::DoNotOptimize(rig.image.data());
        benchmark::ClobberMemory();
        x = (x + 7) % (kWidth - 24);
    }
}
BENCHMARK(BM_StillSceneMovingQuad)->ArgName("bits/8")->Arg(4)->Arg(2)->Arg(1);

}  // namespace
