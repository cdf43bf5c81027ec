// Cost of the world's frame step in one 64 x 48 window looking at a grid of 1,000 unit cubes:
// a frozen still picture (the step keeps its bookkeeping and draws nothing), and a moving scene
// where each cube's movable node is turned by a channel of its own and every step draws. Both
// report heap allocations per step, which must be 0, and the moving scene the time per node.
#include "anim/channels/MotionChannel.h"
#include "scene/nodes/Camera.h"
#include "scene/mesh/Mesh.h"
#include "scene/Object.h"
#include "support/AllocationCounter.h"
#include "support/world/EventStandIns.h"
#include "support/scene/MeshFixtures.h"
#include "support/render/RecordingWindowManager.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kSide = 10;  // cubes per row, column and layer
constexpr int kNodes = kSide * kSide * kSide;

// Turns its node by a thousandth of a radian about y in every frame, for ever.
class SpinChannel : public CTvx_MotionChannel {
public:
    SpinChannel() : CTvx_MotionChannel(99) {
        SetInfinite(true);
        SetTransforms(CTvx_Matrix(), CTvx_Matrix(0.001f, short(1)));
    }
    bool Load(CTvx_HunkFile*) override { return true; }
    void Update() override { SetMoved(true); }
};

// The grid of cubes, each bound to a movable node under the root, seen by a camera 40 units in
// front of it through one window whose manager records nothing.
struct Scene {
    explicit Scene(bool moving) {
        world.setinitialised();
        window = world.windows().newwindow(&record, false, 1);
        manager()->recording = false;
        auto* engine = new CTvx_OriginalCamera();
        world.getobj()->AddNode(engine);
        auto* camera = new SWcameranode();
        camera->setmesh(engine);
        CTvx_Matrix eye;
        eye.settranslation(CTvx_Vector(0.0f, 0.0f, 40.0f));
        camera->settransform(eye);
        camera->add(world.getrootnode());
        window->setcamera(camera);
        for (int i = 0; i < kNodes; ++i) {
            CTvx_Matrix place;
            place.settranslation(CTvx_Vector(float(i % kSide) * 2.0f - 9.0f, float(i / kSide % kSide) * 2.0f - 9.0f,
                                             -float(i / (kSide * kSide)) * 2.0f));
            CTvx_Mesh* mesh = tvxtest::make_mesh(tvxtest::cube_corners(), {}, tvxtest::cube_faces(nullptr), place).release();
            world.getobj()->AddNode(mesh);
            auto* node = new SWmovable();
            node->setmesh(mesh);
            node->settransform(place);
            node->add(world.getrootnode());
            if (moving) {
                auto* spin = new SpinChannel();
                world.getmotionchannels()->add(spin);
                node->addcontroller(spin);
                spin->Play();
            }
        }
    }
    tvxtest::RecordingWindowManager* manager() const {
        return static_cast<tvxtest::RecordingWindowManager*>(window->getwindowsmanager());
    }

    tvxtest::TestClock clock{1000};
    tvxtest::WindowManagerSeam seam;
    SWworld world;
    Tvx_XWindow record = tvxtest::window_record(64, 48);
    SWwindow* window = nullptr;
};

// Steps the scene once per iteration, 33 ms apart, and reports the heap allocations per step;
// with `per_node`, also the time per node and step (the inverse of node-steps per second).
void run_steps(benchmark::State& state, Scene& scene, bool render, bool per_node) {
    uint64_t allocations = 0;
    for (auto _ : state) {
        scene.clock.advance(33);
        tvxtest::AllocationCounter counter;
        benchmark::DoNotOptimize(scene.world.step(render, false));
        allocations += counter.count();
    }
    state.counters["allocs/step"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    if (per_node)
        state.counters["node-steps"] = benchmark::Counter(double(kNodes) * double(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrozenStillStep(benchmark::State& state) {
    Scene scene(false);
    scene.world.step(true, false);  // sized and drawn once
    scene.world.SetEnableRenderFreeze(true);
    scene.world.windows().SetAntiAliasing(2);
    scene.world.windows().SetAntiAliasing(0);  // the picture counts as finished
    for (int i = 0; i < 3; ++i) scene.world.step(true, false);
    scene.manager()->recording = true;
    scene.manager()->calls.clear();
    scene.manager()->calls.reserve(64);
    run_steps(state, scene, true, false);
    // Every request a drawn frame makes of the manager would be recorded here.
    state.counters["manager calls/step"] =
        benchmark::Counter(double(scene.manager()->calls.size()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrozenStillStep)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_MovingSceneStep(benchmark::State& state) {
    Scene scene(true);
    for (int i = 0; i < 3; ++i) {
        scene.clock.advance(33);
        scene.world.step(true, false);  // buffers and lists grown to their steady size
    }
    run_steps(state, scene, true, true);
}
BENCHMARK(BM_MovingSceneStep)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The same moving scene composed without drawing: the channels and the tree walk alone.
void BM_MovingSceneCompose(benchmark::State& state) {
    Scene scene(true);
    for (int i = 0; i < 3; ++i) scene.world.step(false, false);
    run_steps(state, scene, false, true);
}
BENCHMARK(BM_MovingSceneCompose)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
