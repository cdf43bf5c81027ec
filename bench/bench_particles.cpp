// Cost of one frame of a particle system with about 10,000 live particles: emission, boxing,
// ageing, drawing two triangles per particle into a recording device and moving them. Reported per
// live particle; after warm-up a frame allocates nothing (the particles come from the system's
// pool and the polygon lists keep their buffers).
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/particles/ParticleSystem.h"
#include "support/render/RecordingDevice.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_ParticleFrame(benchmark::State& state) {
    tvxtest::RecordingDevice device;
    device.Init();
    device.recording = false;
    device.SetRenderSize(320, 240);
    device.CreateMatrix();
    CTvx_ParticleSystem system;
    // 10,000 a second for one second: about 10,000 alive, in front of the eye and wholly inside.
    system.SetBirthRate(10000.0f);
    system.SetTTL(1.0f);
    system.SetSpeed(0.05f);
    system.SetSpeedRange(0.01f);
    system.SetGravity(0.0f);
    system.SetParticleSize(0.002f);
    CTvx_Matrix world;
    world(2, 3) = -0.5f;
    CTvx_TLPolygonList opaque, transparent;
    const CTvx_Matrix view;
    std::srand(1);
    system.Start();
    uint32_t t = 100;
    auto frame = [&] {
        opaque.FlushTLPolygons();
        transparent.FlushTLPolygons();
        system.TransformRecurse(world);
        device.SetTime(t);
        system.Render(&device, &opaque, &transparent, view);
        t += 16;
    };
    for (int i = 0; i < 100; ++i) frame();
    int64_t particles = 0;
    for (auto _ : state) {
        frame();
        particles += system.GetLiveParticleCount();
    }
    state.counters["live"] = double(system.GetLiveParticleCount());
    state.counters["ns_per_particle"] =
        benchmark::Counter(double(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(particles);
}

}  // namespace

BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);
