// Cost of one event-engine pass: 1,000 active events of which none fires (timers not due, click
// events with four targets and no click), and 1,000 events that each fire one top-level action.
// Each case reports nanoseconds per event and heap allocations per pass, which must be 0 for the
// idle pass.
#include "interact/actions/Action.h"
#include "interact/events/Events.h"
#include "support/AllocationCounter.h"
#include "nodes/Node.h"
#include "world/core/World.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kEvents = 1000;
constexpr int32_t kKind = 40;

uint64_t g_calls = 0;
bool count_call(tvx::world::ActionContext&, const tvx::interact::ActionCall&) {
    ++g_calls;
    return true;
}

SWactionnode* add_action(SWworld& world, SWevent* e) {
    auto* a = new SWactionnode();
    a->kind = world.getactions()->findaction(kKind);
    a->id = world.events().getnextactionid();
    e->attachaction(a);
    return a;
}

void run(benchmark::State& state, SWworld& world, uint64_t expected_calls) {
    world.events().executeevents();  // warm: the pass's reused storage takes its size
    g_calls = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        tvxtest::AllocationCounter counter;
        world.events().executeevents();
        allocations += counter.count();
    }
    state.counters["ns_per_event"] = benchmark::Counter(double(state.iterations()) * kEvents,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_pass"] = double(allocations) / double(state.iterations());
    if (g_calls != expected_calls * state.iterations()) state.SkipWithError("wrong number of actions ran");
}

void BM_IdlePass(benchmark::State& state) {
    SWworld world;
    world.events().setprocedure(kKind, &count_call);
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        auto* n = new SWnode();
        n->setname(name);
        n->add(world.getrootnode());
    }
    for (int i = 0; i < kEvents; ++i) {
        SWevent* e;
        if (i % 2) {
            e = world.events().addevent(true, tvx::interact::kEventTimer);
            e->settiming(0xFFFFFFF0u);
        } else {
            e = world.events().addevent(true, tvx::interact::kEventLeftClickObject);
            for (const char* t : {"A", "B", "C", "D"}) e->addhittarget(t);
        }
        add_action(world, e);
    }
    world.events().resetevents();
    run(state, world, 0);
}
BENCHMARK(BM_IdlePass);

void BM_FiringPass(benchmark::State& state) {
    SWworld world;
    world.events().setprocedure(kKind, &count_call);
    for (int i = 0; i < kEvents; ++i) add_action(world, world.events().addevent(true, tvx::interact::kEventWorldStep));
    run(state, world, kEvents);
}
BENCHMARK(BM_FiringPass);

}  // namespace
