// Cost of property access on the paths events and expressions take every frame: get and set of a
// float and a matrix through a mirror and through a channel view, the change test and comparison
// of vectors, and a vector's text round trip. Each case reports its heap allocations per
// operation, which must be 0 for every kind but text.
#include "interact/values/Property.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace {

uint64_t g_allocations = 0;

}  // namespace

// Counts every allocation of this program; the deletes pair with these news.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Runs the body and reports allocations per iteration.
template <class Body>
void measure(benchmark::State& state, Body&& body) {
    const uint64_t before = g_allocations;
    for (auto _ : state) body();
    state.counters["allocs/op"] =
        benchmark::Counter(double(g_allocations - before), benchmark::Counter::kAvgIterations);
}

// A float written into the property's current value and read back.
void float_get_set(benchmark::State& state, SWproperty2& p) {
    float f = 0.0f;
    measure(state, [&] {
        p.setcurvalue(f + 1.0f);
        p.getcurvalue(f);
        benchmark::DoNotOptimize(f);
    });
}

void BM_FloatMirrorGetSet(benchmark::State& state) {
    float owner = 1.0f;
    SWproperty2 p(&owner);
    float_get_set(state, p);
}
BENCHMARK(BM_FloatMirrorGetSet);

void BM_FloatChannelViewGetSet(benchmark::State& state) {
    SWproperty2 v(16);
    v.setinitialvalue(CTvx_Vector(1, 2, 3));
    SWproperty2 y(8, &v, 1);
    float_get_set(state, y);
}
BENCHMARK(BM_FloatChannelViewGetSet);

void BM_MatrixMirrorGetSet(benchmark::State& state) {
    CTvx_Matrix owner;
    SWproperty2 p(&owner);
    CTvx_Matrix m;
    measure(state, [&] {
        m.data()[3] += 1.0f;
        p.setcurvalue(m);
        p.getcurvalue(m);
        benchmark::DoNotOptimize(m);
    });
}
BENCHMARK(BM_MatrixMirrorGetSet);

void BM_MatrixChannelViewGetSet(benchmark::State& state) {
    // A float view of a matrix's translation y: the matrix side of the channel conversions.
    CTvx_Matrix owner;
    SWproperty2 m(&owner);
    SWproperty2 ty(8, &m, 7);
    float_get_set(state, ty);
}
BENCHMARK(BM_MatrixChannelViewGetSet);

void BM_VectorIsChanged(benchmark::State& state) {
    SWproperty2 v(16);
    v.setinitialvalue(CTvx_Vector(1, 2, 3));
    v.setcurvalue(CTvx_Vector(1, 2, 4));
    measure(state, [&] { benchmark::DoNotOptimize(v.ischanged()); });
}
BENCHMARK(BM_VectorIsChanged);

void BM_VectorRelationship(benchmark::State& state) {
    SWproperty2 a(16), b(16);
    a.setinitialvalue(CTvx_Vector(3, 0, 0));
    b.setinitialvalue(CTvx_Vector(0, 3, 0));
    measure(state, [&] { benchmark::DoNotOptimize(a.relationship(&b)); });
}
BENCHMARK(BM_VectorRelationship);

void BM_VectorTextRoundTrip(benchmark::State& state) {
    SWproperty2 v(16);
    v.setinitialvalue(CTvx_Vector(1.25f, -2.5f, 1000.125f));
    tvx::Text text;
    measure(state, [&] {
        v.getcurvalue(text);
        v.setcurvalue(text.get());
    });
}
BENCHMARK(BM_VectorTextRoundTrip);

}  // namespace
