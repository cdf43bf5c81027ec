// Mesh processor benchmark: a 20,000-triangle sphere with a highlight material, turned every frame
// so that every visible vertex is transformed and lit again. Two placements: wholly inside the
// view (culling, transform and one primitive per bucket) and crossing the near plane while inside
// the side planes (outcodes, TL polygons and clipping). The device records nothing and rasterizes
// nothing, so the figures are the processor's own. Allocations per frame are counted after a
// warm-up and must be 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "render/device/View.h"
#include "render/mesh/MeshProcessor.h"
#include "scene/materials/Material.h"
#include "scene/mesh/Mesh.h"
#include "support/render/EngineTables.h"
#include "support/scene/MeshFixtures.h"
#include "support/render/RecordingDevice.h"

// Allocations are counted while a frame is drawn (the benchmark library's own bookkeeping between
// iterations is not the renderer's); the replacements pair malloc with free themselves, which GCC
// cannot see through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<int64_t> g_allocations{0};
thread_local bool g_in_frame = false;
void count() {
    if (g_in_frame) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

void* operator new(std::size_t n) {
    count();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    count();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    count();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    count();
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// 100 slices and 101 rings of vertices (99 bands of quads and the two polar fans) give
// 2 * 100 * 100 = 20,000 triangles over 9,902 vertices. All edges smooth, so corners share
// normals across the whole surface.
constexpr int kSlices = 100;
constexpr int kRings = 101;
// Frames of one turn. The sphere turns about a tilted axis with this period, so that every
// measured frame repeats an orientation of the warm-up turn.
constexpr int kTurnFrames = 600;

std::unique_ptr<CTvx_Mesh> make_sphere(float radius, CTvx_Material* m) {
    std::vector<CTvx_Vector> v;
    v.emplace_back(0.0f, radius, 0.0f);  // north pole
    for (int r = 1; r < kRings - 1; ++r) {
        const double phi = M_PI * r / (kRings - 1);
        for (int s = 0; s < kSlices; ++s) {
            const double theta = 2 * M_PI * s / kSlices;
            v.emplace_back(float(radius * std::sin(phi) * std::cos(theta)), float(radius * std::cos(phi)),
                           float(-radius * std::sin(phi) * std::sin(theta)));
        }
    }
    v.emplace_back(0.0f, -radius, 0.0f);  // south pole
    const int south = int(v.size()) - 1;
    auto ring = [](int r, int s) { return 1 + (r - 1) * kSlices + (s % kSlices); };

    // Corners run clockwise seen from outside, so that the face normals point outward.
    std::vector<tvxtest::MeshPolygon> p;
    for (int s = 0; s < kSlices; ++s) p.push_back({{0, ring(1, s + 1), ring(1, s)}, {}, m, 7});
    for (int r = 1; r < kRings - 2; ++r)
        for (int s = 0; s < kSlices; ++s)
            p.push_back({{ring(r, s), ring(r, s + 1), ring(r + 1, s + 1), ring(r + 1, s)}, {}, m, 15});
    for (int s = 0; s < kSlices; ++s) p.push_back({{ring(kRings - 2, s), ring(kRings - 2, s + 1), south}, {}, m, 7});
    return tvxtest::make_mesh(v, {}, p);
}

struct Scene {
    CTvx_View view;
    tvxtest::RecordingDevice device;
    CTvx_Material material;
    std::unique_ptr<CTvx_Mesh> sphere;
    CTvx_Vector centre{0, 0, 0};
    int step = 0;

    Scene(float radius, const CTvx_Vector& c) : centre(c) {
        tvxtest::fill_engine_tables();
        device.Init();
        device.SetRenderSize(640, 480);
        device.SetView(&view);
        device.recording = false;
        material.SetRenderMethod(5);
        material.SetDiffuse(0.7f, CTvx_Color(0.8f, 0.3f, 0.2f));
        material.SetAmbient(0.2f, CTvx_Color(1.0f, 1.0f, 1.0f));
        material.SetSpecular(0.9f, CTvx_Color(1.0f, 1.0f, 1.0f));
        material.SetSmoothness(20.0f);
        sphere = make_sphere(radius, &material);
    }

    // One frame as the world draws it: the node turned, the scene opened, the mesh drawn, the
    // frame closed.
    bool frame() {
        g_in_frame = true;
        step = (step + 1) % kTurnFrames;
        const float angle = float(2 * M_PI * step / kTurnFrames);
        CTvx_Matrix world;
        world.settranslation(centre);
        world = world * CTvx_Matrix(0.4f, short(0)) * CTvx_Matrix(angle, short(1));
        sphere->SetMatrix(world);
        sphere->TransformRecurse(CTvx_Matrix());
        device.SceneBegin();
        CTvx_TLPolygonList* opaque = device.AllocTLPolygonList();
        CTvx_TLPolygonList* transparent = device.AllocTLPolygonList();
        transparent->SetSortMode(CTvx_TLPolygonList::kBackToFront);
        const bool drawn = sphere->Render(&device, opaque, transparent, device.CreateMatrix());
        device.SceneEnd();
        g_in_frame = false;
        return drawn;
    }
};

void run(benchmark::State& state, float radius, const CTvx_Vector& centre) {
    Scene scene(radius, centre);
    // Warm-up: one full turn, so that the pools, scratch and buckets have grown for every
    // orientation the measured frames show (the lists' record pools grow whenever a frame needs
    // more records, visible and clipped-off fan triangles, than any frame before).
    for (int i = 0; i < kTurnFrames; ++i) scene.frame();
    const int64_t primitives_before = scene.device.primitive_total;
    const int64_t polygons_before = scene.device.polygon_total;
    const int64_t allocations_before = g_allocations.load();
    int64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.frame());
        ++frames;
    }
    const int64_t allocations = g_allocations.load() - allocations_before;
    const double triangles = double(scene.sphere->GetNumTriangles()) * double(frames);
    const double vertices = double(scene.sphere->GetNumVerts()) * double(frames);
    state.counters["triangles/s"] = benchmark::Counter(triangles, benchmark::Counter::kIsRate);
    state.counters["vertices/s"] = benchmark::Counter(vertices, benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = frames ? double(allocations) / double(frames) : 0.0;
    state.counters["primitives/frame"] = frames ? double(scene.device.primitive_total - primitives_before) / double(frames) : 0.0;
    state.counters["polygons/frame"] = frames ? double(scene.device.polygon_total - polygons_before) / double(frames) : 0.0;
    if (allocations != 0) state.SkipWithError("the steady frame allocated");
}

// Radius 0.5 three units in front of the eye: well inside every plane.
void BM_SphereWhollyInside(benchmark::State& state) { run(state, 0.5f, CTvx_Vector(0, 0, -2)); }
// Radius 0.05 at 0.18 from the eye: the near plane (0.15 away) cuts its front cap, while the whole
// sphere (16 degrees across) stays inside the side planes.
void BM_SphereCrossingNearPlane(benchmark::State& state) { run(state, 0.05f, CTvx_Vector(0, 0, 0.82f)); }

BENCHMARK(BM_SphereWhollyInside)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereCrossingNearPlane)->Unit(benchmark::kMicrosecond);

}  // namespace
