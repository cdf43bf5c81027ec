// Lines benchmark: 10,000 segments per frame, half of them cut by the near plane, drawn into a
// recording device that keeps nothing, so the figure is the segment path's own (transform, cuts,
// projection, offset, polygon records and clipper hand-off). Reported per segment; allocations
// per frame are counted after a warm-up and must be 0. Also: FixFlush over 2,000 clones of 20
// originals in a tree of 10,000 nodes.
#include <benchmark/benchmark.h>

#include "render/device/View.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/mesh/CloneManager.h"
#include "scene/nodes/Lines.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/AllocationCounter.h"
#include "support/render/EngineTables.h"
#include "support/render/RecordingDevice.h"
#include "support/scene/RecordingTwinHost.h"

#include <cmath>
#include <memory>

namespace {

constexpr int kSegments = 10000;

void BM_LinesFrame(benchmark::State& state) {
    CTvx_Lines lines;
    for (int i = 0; i < kSegments; ++i) {
        const float a = float(i) * 0.000628f;
        const float x = 0.3f * std::cos(a), y = 0.3f * std::sin(a);
        // Odd segments reach in front of the near plane and are cut there.
        const float z1 = (i % 2) ? 0.2f : -0.3f;
        lines.AddLine(new CTvx_Line({x, y, -0.6f}, {-x * 0.5f, y * 0.5f, z1}, 1.0f, 0xFF00FF00u));
    }
    tvxtest::RecordingDevice device;
    device.Init();
    device.recording = false;
    CTvx_View view;
    view.SetFarClipPlane(100.0f);
    view.SetNearClipPlane(1.0f);
    device.SetView(&view);
    device.SetRenderSize(640, 480);
    auto frame = [&] {
        device.SceneBegin();
        device.CreateMatrix();
        CTvx_TLPolygonList* opaque = device.AllocTLPolygonList();
        CTvx_TLPolygonList* transparent = device.AllocTLPolygonList();
        lines.Render(&device, opaque, transparent, CTvx_Matrix());
        device.SceneEnd();
    };
    for (int i = 0; i < 3; ++i) frame();
    uint64_t allocations = 0;
    for (auto _ : state) {
        tvxtest::AllocationCounter counter;
        frame();
        allocations += counter.count();
    }
    state.counters["ns_per_segment"] = benchmark::Counter(double(state.iterations()) * kSegments,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    if (allocations != 0) state.SkipWithError("a steady frame allocated");
}
BENCHMARK(BM_LinesFrame)->Unit(benchmark::kMicrosecond);

// 10,000 nodes: 20 originals, 2,000 clones and plain movable meshes as filler, all under the
// root's node group; each iteration registers the clones again and flushes.
void BM_FixFlush(benchmark::State& state) {
    tvxtest::RecordingTwinHost host;
    CTvx_Object root;
    host.object = &root;
    std::vector<CTvx_MovableMesh*> clones;
    const CTvx_Vector v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    int32_t ids[3] = {0, 1, 2};
    CTvx_GenericPolygon p(3, false, ids, nullptr, 0, nullptr, false);
    for (int i = 0; i < 10000; ++i) {
        auto* m = new CTvx_MovableMesh(static_cast<tvx::scene::MeshDrawer*>(nullptr));
        root.AddNode(m);
        if (i < 20 || i >= 2020) {
            m->SetVertices(v, 3);
            m->SetPolys(&p, 1);
            m->setID(i < 20 ? i : 100000 + i);
        } else {
            m->setID(1000 + i);
            clones.push_back(m);
        }
    }
    root.Init();
    for (auto _ : state) {
        state.PauseTiming();
        CTvx_CloneManager* manager = host.use_clone_manager();
        for (size_t c = 0; c < clones.size(); ++c) {
            clones[c]->SetClonerID(int32_t(c % 20));
            manager->AddCloneMesh(clones[c]);
        }
        state.ResumeTiming();
        const int32_t fixed = manager->FixFlush();
        if (fixed != 2000) state.SkipWithError("not every clone was fixed");
    }
}
BENCHMARK(BM_FixFlush)->Unit(benchmark::kMillisecond);

}  // namespace
