// Cost of keyframe play as the world steps it: 1,000 keyframe channels on 1,000 nodes, each
// playing a looping motion of 300 keys, stepped one frame per iteration through the test frame
// driver (every running channel's time, the composition into each node, the node matrices and the
// removal pass). Reports heap allocations per frame, which must be 0, and items = channel-frames.
#include "anim/channels/MotionKeyframes.h"
#include "support/AllocationCounter.h"
#include "support/anim/MotionScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kNodes = 1000;
constexpr uint32_t kKeys = 300;

struct Crowd {
    Crowd() {
        std::vector<SWmovable*> nodes;
        for (int i = 0; i < kNodes; ++i) {
            auto* n = new SWmovable();
            n->add(world.getrootnode());
            auto* m = new SWmotion();
            for (uint32_t f = 0; f < kKeys; ++f) {
                CTvx_Matrix k(0.01f * float(f + i), short(f % 3));
                k.settranslation(CTvx_Vector(float(f), float(i), 0.0f));
                m->addkey(f, &k, true);
            }
            n->addmotion(m);
            auto* c = new CTvx_MotionKeyframes();
            c->SetStartKeyframe(0);
            c->SetEndKeyframe(int32_t(kKeys) - 1);
            c->SetLoop(true);
            c->SetMotion(m);
            c->SetNode(n);
            world.getmotionchannels()->add(c);
            c->Play();
            c->InitFrameData(n, n->addcontroller(c));
            nodes.push_back(n);
        }
        driver.setnodes(std::move(nodes));
    }
    SWworld world;
    tvxtest::FrameDriver driver{&world, {}};
};

void BM_KeyframeChannelsPerFrame(benchmark::State& state) {
    Crowd crowd;
    float t = 0.0f;
    crowd.driver.step(t);  // the first step after play
    uint64_t allocations = 0;
    for (auto _ : state) {
        t += 33.0f;
        tvxtest::AllocationCounter counter;
        crowd.driver.step(t);
        allocations += counter.count();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
    state.counters["allocs/frame"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    // Time per channel and frame: the inverse of items per second.
    state.counters["channel-frames"] =
        benchmark::Counter(double(kNodes) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KeyframeChannelsPerFrame)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The same motion looked up by frame through the cursor and by index from the first key: the
// cursor makes a frame-to-frame lookup a step or two along the list.
void BM_KeyLookup(benchmark::State& state) {
    const bool byframe = state.range(0) != 0;
    SWmotion m;
    for (uint32_t f = 0; f < kKeys; ++f) m.addkey(f, nullptr, true);
    uint32_t f = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.getkeymat(f, byframe));
        f = f + 1 == kKeys ? 0 : f + 1;
    }
}
BENCHMARK(BM_KeyLookup)->Arg(1)->Arg(0);

}  // namespace
