// Cost of decoding coded motion records of 10,000 keys through a motion expression block: a
// smoothed record ("KWVS", both smoothings on) and a spline record ("KSPS", knots every 5
// frames on every channel); and the trackball's frame step. Items are keys; the counters report
// the heap allocations beyond the one key node that each added key takes (a few per record,
// none per key), and the trackball's allocations per frame, which must be 0.
#include "anim/blocks/MotExpBlock.h"
#include "nodes/Motion.h"
#include "anim/channels/MotionTrackball.h"
#include "support/AllocationCounter.h"
#include "support/fileformat/MemoryReader.h"
#include "support/anim/MotionBlockWorld.h"
#include "support/anim/MotionRecords.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kKeys = 10000;

tvxtest::Bytes smoothed_record() {
    tvxtest::CodedMotion m;
    m.keys = kKeys;
    m.samples = kKeys;
    m.flags = 0x11;
    m.node = 1;
    for (int c = 0; c < 6; ++c)
        for (int32_t i = 0; i < kKeys; ++i) m.data.push_back(std::sin(0.001f * float(i) + float(c)));
    return tvxtest::mebk_payload(std::vector<tvxtest::Bytes>{tvxtest::kwvs_record(m)});
}

tvxtest::Bytes spline_record() {
    tvxtest::SplineMotion s;
    s.node = 1;
    for (size_t c = 0; c < 7; ++c) {
        for (uint32_t f = 0; f < uint32_t(kKeys); f += 5)
            s.knots[c].push_back(tvxtest::SplineKnot{f, std::sin(0.01f * float(f)), 1e-9f, 1e-6f});
        s.end[c] = 0.5f;
    }
    return tvxtest::mebk_payload(std::vector<tvxtest::Bytes>{tvxtest::ksps_record(s)});
}

// Decodes the block payload into the node's first motion, emptied before each round.
void decode(benchmark::State& state, const tvxtest::Bytes& payload) {
    tvxtest::MotionBlockWorld w;
    SWmeshnode* node = w.add_node(1, "n", kKeys);
    CTvx_MotExpBlock block;
    block.SetWorld(&w.world.animruntime());
    uint64_t extra = 0;
    int64_t keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        node->getfirstmotion()->clean();
        auto r = std::make_unique<tvxtest::MemoryReader>(payload);
        state.ResumeTiming();
        tvxtest::AllocationCounter counter;
        block.Load(&r->hunk);
        const int32_t made = node->getfirstmotion()->getnumkeys();
        keys += made;
        extra += counter.count() - uint64_t(made);
    }
    if (keys / std::max<int64_t>(int64_t(state.iterations()), 1) != kKeys) state.SkipWithError("wrong key count");
    state.SetItemsProcessed(keys);
    state.counters["allocs_beyond_keys_per_record"] = double(extra) / double(state.iterations());
}

void BM_SmoothedRecord(benchmark::State& state) { decode(state, smoothed_record()); }
void BM_SplineRecord(benchmark::State& state) { decode(state, spline_record()); }

void BM_TrackballFrame(benchmark::State& state) {
    SWworld world;
    CTvx_MotionTrackball t;
    t.SetFrictionTime(1e9f);
    t.Play();
    t.SetTime(1000.0f);
    t.DeviceButtonPressed(0, 0, tvx::anim::kMouseLeft);
    t.DeviceMove(&world.animruntime(), 30, 40, tvx::anim::kMouseLeft);
    t.DeviceButtonReleased(300, 300, tvx::anim::kMouseLeft);
    float now = 1000.0f;
    uint64_t allocations = 0;
    for (auto _ : state) {
        now += 1.0f;
        tvxtest::AllocationCounter counter;
        t.SetTime(now);
        allocations += counter.count();
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_SmoothedRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplineRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackballFrame);
