// Cost of vertex-level animation: a vertex play channel on a 10,000-vertex mesh per frame (heap
// allocations per frame must be 0; items = vertices), the legacy controller's step on that mesh
// playing vertex frames with a morph into every pass (allocations per frame must be 0), the
// matching of 10,000 rest positions to 10,000 tracks, and the decoding of a vertex record
// (items = positions).
#include "anim/channels/MotionOldFashion.h"
#include "anim/channels/MotionVertexKeyframes.h"
#include "anim/blocks/VertExpBlock.h"
#include "anim/codecs/VertexCodecs.h"
#include "interact/actions/ActionNodes.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/AllocationCounter.h"
#include "support/fileformat/MemoryReader.h"
#include "support/anim/VertexRecords.h"
#include "nodes/MeshNode.h"
#include "nodes/VertexAnim.h"
#include "world/core/World.h"
#include "anim/channels/MovableSync.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kVertices = 10000;
constexpr int32_t kFrames = 60;

// A mesh node of kVertices vertices on a grid with a store of kFrames frames of a wave.
struct WaveMesh {
    WaveMesh() {
        std::vector<CTvx_Vector> rest;
        for (int32_t i = 0; i < kVertices; ++i) rest.push_back(CTvx_Vector(float(i % 100), float(i / 100), 0.0f));
        auto* engine = new CTvx_MovableMesh();
        engine->SetVertices(rest.data(), kVertices);
        world.getobj()->AddNode(engine);
        mesh = new SWmeshnode();
        mesh->setname("wave");
        mesh->setmesh(engine);
        mesh->add(world.getrootnode());
        auto* store = new SWvertexanim();
        store->setnumvertices(kVertices);
        store->setkeyframes(kFrames);
        for (int32_t f = 0; f < kFrames; ++f) {
            SWvertexanim::Frame frame(new CTvx_Vector[kVertices]);
            for (int32_t i = 0; i < kVertices; ++i)
                frame[i] = CTvx_Vector(rest[size_t(i)].x, rest[size_t(i)].y, std::sin(0.1f * float(f + i % 100)));
            store->getvlist()->push_back(std::move(frame));
        }
        store->settarget(mesh);
        mesh->setvertexanim(store);
    }
    SWworld world;
    SWmeshnode* mesh;
};

void BM_VertexPlayPerFrame(benchmark::State& state) {
    WaveMesh w;
    CTvx_MotionVertexKeyframes c;
    c.SetStartKeyframe(0);
    c.SetEndKeyframe(kFrames - 1);
    c.SetTransictionTime(100.0f);
    c.SetLoop(true);
    c.SetVertexAnim(w.mesh->getvertexanim());
    c.SetMesh(w.mesh);
    c.Play();
    float t = 0.0f;
    c.SetTime(t);
    uint64_t allocations = 0;
    for (auto _ : state) {
        t += 33.0f;
        tvxtest::AllocationCounter counter;
        c.SetTime(t);
        allocations += counter.count();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    state.counters["allocs/frame"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    state.counters["vertices"] =
        benchmark::Counter(double(kVertices) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VertexPlayPerFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_LegacyControllerStep(benchmark::State& state) {
    WaveMesh w;
    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(w.mesh, &w.world.animruntime(), true);
    SWplayactionnode play;
    play.endframe = -1;
    play.repeat = true;  // looping, ping-pong: a morph into every pass
    play.legacya = true;
    play.morphtime = 0.1;
    auto* motion = new SWmotion();  // the morph needs a range of the node's motion
    motion->addkey(0u, nullptr, true);
    w.mesh->addmotion(motion);
    float t = 0.0f;
    c->SetTime(t);
    c->StartPlayAction(&play);
    uint64_t allocations = 0;
    for (auto _ : state) {
        t += 33.0f;
        tvxtest::AllocationCounter counter;
        c->SetTime(t);
        c->FinalizeMatrices();
        allocations += counter.count();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    state.counters["allocs/frame"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LegacyControllerStep)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_TrackMatching(benchmark::State& state) {
    std::vector<CTvx_Vector> rest, firsts;
    for (int32_t i = 0; i < kVertices; ++i) {
        rest.push_back(CTvx_Vector(float(i % 100) + 0.3f, float(i / 100), 0.01f * float(i % 7)));
        // Tracks in another order, half of them exactly at a rest position.
        const int32_t j = (i * 7919) % kVertices;
        firsts.push_back(CTvx_Vector(float(j % 100) + (i % 2 ? 0.3f : 0.0f), float(j / 100), 0.01f * float(j % 7)));
    }
    for (auto _ : state) benchmark::DoNotOptimize(tvx::anim::match_tracks(rest.data(), kVertices, firsts.data(), kVertices));
}
BENCHMARK(BM_TrackMatching)->Unit(benchmark::kMillisecond);

void BM_VertexRecordDecode(benchmark::State& state) {
    WaveMesh w;
    std::vector<float> floats;
    for (int32_t i = 0; i < kVertices * kFrames * 3; ++i) floats.push_back(float(i % 977) * 0.5f);
    const tvxtest::Bytes body = tvxtest::VertexBlock().record("VSWV", {"wave", {kVertices, kFrames}, floats}).end().bytes();
    tvxtest::ByteWriter framed;
    framed.block(body);
    for (auto _ : state) {
        CTvx_VertExpBlock block;
        block.SetWorld(&w.world.animruntime());
        tvxtest::MemoryReader reader(framed.bytes());
        CTvx_HunkFile hunk(&reader.hunk);
        benchmark::DoNotOptimize(block.Load(&hunk));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices * kFrames);
}
BENCHMARK(BM_VertexRecordDecode)->Unit(benchmark::kMillisecond);

}  // namespace
