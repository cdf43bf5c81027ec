// Rasterizer benchmarks: B1, screen-filling textured layers at 640 x 480 (about 10x overdraw)
// back to front and front to back, with and without 2 x 2 supersampling, for several materials;
// B2, 20,000 triangles of about 20 pixels; B3, the shape most worlds have: 2,048 textured Gouraud
// triangles in 4 screen-filling layers, sampled bilinearly or at points, and the same with the
// bump material; B4, one screen-covering grid whose square cells sweep from 4 to 64 pixels wide
// (the same pixels in fewer, larger triangles: a cost per pixel that steps with the width shows
// a span or triangle size that takes a dearer path than its neighbours), and B2's grid at
// 1920 x 1080; B5, a real mesh's mix of triangle sizes (a terrain) at 640 x 480 and 1920 x 1080.
// When the off-screen Mesa library was found at configure time the same scenes also run through it
// at the same sampling (on the calling thread unless LP_NUM_THREADS says otherwise: 0 draws there,
// while 1 already hands the drawing to a worker thread; the label names the renderer Mesa reports,
// and says so when it is not drawing on the calling thread alone), for a ratio measured on one
// machine in one run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "render/device/RenderDeviceSoft.h"
#include "render/device/View.h"
#include "render/engineroot/Tarvex.h"
#include "render/raster/TLPolygonRasterizerSoft.h"
#include "scene/textures/Texture.h"
#include "support/render/RasterScenes.h"

#ifdef TVX_HAVE_OSMESA
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#endif

// Every allocation of the process is counted, so that a frame in steady state can show none. The
// replacements pair malloc with free themselves; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<int64_t> g_allocations{0};
}

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using tvxtest::SceneMaterial;
using tvxtest::SceneTriangle;

// Mesa's rasterizer draws on the calling thread alone with 0 (1 hands the work to one worker
// thread), unless told otherwise before its first context.
const int kSingleThreadedMesa = [] {
    setenv("LP_NUM_THREADS", "0", 0);
    return 0;
}();

const tvxtest::SceneResources& resources() {
    static const tvxtest::SceneResources r;
    return r;
}

const std::vector<SceneTriangle>& layers(bool front_to_back) {
    static const std::vector<SceneTriangle> btf = tvxtest::make_layers(10, 200, false);
    static const std::vector<SceneTriangle> ftb = tvxtest::make_layers(10, 200, true);
    return front_to_back ? ftb : btf;
}

// 4 layers of 512 triangles (16 x 16 quads each).
const std::vector<SceneTriangle>& four_layers(bool front_to_back) {
    static const std::vector<SceneTriangle> btf = tvxtest::make_layers(4, 512, false);
    static const std::vector<SceneTriangle> ftb = tvxtest::make_layers(4, 512, true);
    return front_to_back ? ftb : btf;
}
// The 4-layer scene's materials: bilinear, point-sampled, bump (point-sampled).
constexpr SceneMaterial kFourLayerMaterials[] = {SceneMaterial::Bilinear, SceneMaterial::Gouraud, SceneMaterial::Bump};
const char* const kFourLayerNames[] = {"bilinear77", "gouraud_tex13 (point-sampled)", "bump21"};
std::string four_layers_label(int material, bool front_to_back) {
    return std::string("2048 triangles in 4 layers, ") + kFourLayerNames[material] +
           (front_to_back ? " front-to-back" : " back-to-front");
}

const std::vector<SceneTriangle>& small_triangles(bool scattered) {
    static const std::vector<SceneTriangle> grid = tvxtest::make_grid(125, 80);
    static const std::vector<SceneTriangle> scatter = tvxtest::make_small_triangles(20000, 20.0f, 640, 480);
    return scattered ? scatter : grid;
}
const char* small_label(bool scattered) {
    return scattered ? "20000 scattered triangles of ~20 px, gouraud_tex13" : "20000 triangles of ~15 px in a 125x80 grid, gouraud_tex13";
}

constexpr SceneMaterial kMaterials[] = {SceneMaterial::Gouraud, SceneMaterial::Bilinear, SceneMaterial::Highlight,
                                        SceneMaterial::Transparent, SceneMaterial::Bump};
const char* const kMaterialNames[] = {"gouraud_tex13", "bilinear77", "highlight17", "transparent45", "bump21"};

// The frame loop of one scene: TL polygons written, sorted, rasterized, area-sampled; after each
// frame the masks turn over as the blitter turns them.
void run_frames(benchmark::State& state, const std::vector<SceneTriangle>& tris, SceneMaterial m, bool supersample,
                int32_t width = 640, int32_t height = 480) {
    static const bool tables = [] {
        CTvx_Tarvex::GenerateTables();
        return true;
    }();
    (void)tables;
    CTvx_RenderDeviceSoft d;
    d.Init();
    CTvx_View view;
    d.SetView(&view);
    if (supersample) d.SetSuperSampling(2, 2);
    d.SetRenderSize(width, height);
    const int32_t rh = d.GetRenderHeight();
    auto frame = [&] {
        d.SceneBegin();
        d.CreateMatrix();
        resources().Submit(d, tris, m);
        d.SceneEnd();
        uint32_t* previous = nullptr;
        uint32_t* current = d.GetRBChangeCtrlPtr(&previous);
        for (int32_t i = 0; i < rh; ++i) {
            previous[i] = current[i];
            current[i] = 0;
        }
    };
    for (int i = 0; i < 3; ++i) frame();  // warm-up: pools, lists and scratch reach their size
    const int64_t shaded0 = d.GetRasterizer()->GetShadedPixels();
    const int64_t allocs0 = g_allocations.load();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double frames = double(state.iterations());
    state.counters["allocs_per_frame"] = double(g_allocations.load() - allocs0) / frames;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["shaded_Mpix_per_s"] =
        benchmark::Counter(double(d.GetRasterizer()->GetShadedPixels() - shaded0) / 1e6, benchmark::Counter::kIsRate);
    state.counters["shaded_per_frame"] = double(d.GetRasterizer()->GetShadedPixels() - shaded0) / frames;
    // The whole frame's time over its shaded pixels: set-up, sorting and the blitter's masks
    // included, as a viewer pays them.
    state.counters["ns_per_shaded_pixel"] = seconds * 1e9 / double(d.GetRasterizer()->GetShadedPixels() - shaded0);
}

void BM_B1_Fill(benchmark::State& state) {
    const int m = int(state.range(0));
    const bool front_to_back = state.range(1) != 0;
    const bool supersample = state.range(2) != 0;
    state.SetLabel(std::string(kMaterialNames[m]) + (front_to_back ? " front-to-back" : " back-to-front") +
                   (supersample ? " 2x2" : ""));
    run_frames(state, layers(front_to_back), kMaterials[m], supersample);
}

void BM_B2_SmallTriangles(benchmark::State& state) {
    const bool scattered = state.range(0) != 0;
    state.SetLabel(small_label(scattered));
    run_frames(state, small_triangles(scattered), SceneMaterial::Gouraud, false);
}

// B4: square cells of about `cell` pixels covering 640 x 480 (the last column and row take what
// the rounding leaves); the grid's depth varies, so cells of more than 16 x 16 pixels are filled
// with perspective subdivision as a real mesh's would be.
const std::vector<SceneTriangle>& sweep_grid(int32_t cell) {
    static std::vector<SceneTriangle> grids[65];
    std::vector<SceneTriangle>& g = grids[cell];
    if (g.empty()) g = tvxtest::make_grid((640 + cell / 2) / cell, (480 + cell / 2) / cell);
    return g;
}
std::string sweep_label(int32_t cell) {
    return "grid of " + std::to_string((640 + cell / 2) / cell) + "x" + std::to_string((480 + cell / 2) / cell) +
           " cells of ~" + std::to_string(cell) + " px, gouraud_tex13";
}
constexpr int64_t kSweepCells[] = {4, 6, 8, 10, 11, 12, 13, 14, 16, 17, 18, 20, 24, 32, 48, 64};

void BM_B4_GridSweep(benchmark::State& state) {
    const int32_t cell = int32_t(state.range(0));
    state.SetLabel(sweep_label(cell));
    run_frames(state, sweep_grid(cell), SceneMaterial::Gouraud, false);
}

// B2's 125 x 80 grid (20,000 triangles) at 1920 x 1080: cells of about 15 x 13 pixels.
void BM_B2_GridFullHd(benchmark::State& state) {
    state.SetLabel(std::string(small_label(false)) + " at 1920x1080");
    run_frames(state, small_triangles(false), SceneMaterial::Gouraud, false, 1920, 1080);
}

// B5: a real mesh's mix of triangle sizes, a terrain whose cells shrink from 64 pixels at the
// bottom of the screen to 4 at the top, at 640 x 480 (2,432 triangles) and 1920 x 1080 (16,896).
const std::vector<SceneTriangle>& terrain(bool full_hd) {
    static const std::vector<SceneTriangle> small = tvxtest::make_terrain(640, 480);
    static const std::vector<SceneTriangle> large = tvxtest::make_terrain(1920, 1080);
    return full_hd ? large : small;
}
std::string terrain_label(bool full_hd) {
    return "terrain of " + std::to_string(terrain(full_hd).size()) + " triangles of 4-64 px, gouraud_tex13 at " +
           (full_hd ? "1920x1080" : "640x480");
}

void BM_B5_MeshMix(benchmark::State& state) {
    const bool full_hd = state.range(0) != 0;
    state.SetLabel(terrain_label(full_hd));
    run_frames(state, terrain(full_hd), SceneMaterial::Gouraud, false, full_hd ? 1920 : 640, full_hd ? 1080 : 480);
}

void BM_B3_FourLayers(benchmark::State& state) {
    const bool front_to_back = state.range(0) != 0;
    const bool supersample = state.range(1) != 0;
    const int m = int(state.range(2));
    state.SetLabel(four_layers_label(m, front_to_back) + (supersample ? " 2x2" : ""));
    run_frames(state, four_layers(front_to_back), kFourLayerMaterials[m], supersample);
}

#ifdef TVX_HAVE_OSMESA

// The same scenes through Mesa: perspective-correct, depth-tested, textured triangles with the
// Gouraud colour from the same ramp; the closest fixed-function analogue of each material.
class MesaScene {
public:
    MesaScene(int32_t w, int32_t h) : w_(w), h_(h), buffer_(size_t(w) * size_t(h)) {
        ctx_ = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
        if (ctx_ == nullptr || !OSMesaMakeCurrent(ctx_, buffer_.data(), GL_UNSIGNED_BYTE, w, h)) {
            ok_ = false;
            return;
        }
        const auto& res = resources();
        glGenTextures(2, tex_);
        upload(tex_[0], res.texture());
        upload(tex_[1], res.dot3_map());
        glViewport(0, 0, w, h);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glShadeModel(GL_SMOOTH);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    }
    ~MesaScene() {
        if (ctx_ != nullptr) OSMesaDestroyContext(ctx_);
    }
    bool ok() const { return ok_; }
    // The renderer Mesa reports, and whether it may draw on more than one thread.
    std::string peer() const {
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        std::string label = "peer:" + std::string(name != nullptr ? name : "unknown");
        const char* threads = std::getenv("LP_NUM_THREADS");
        if (threads == nullptr || std::strcmp(threads, "0") != 0)
            label += std::string(" NOT on the calling thread alone (LP_NUM_THREADS=") +
                     (threads != nullptr ? threads : "unset") + ")";
        return label;
    }

    void load(const std::vector<SceneTriangle>& tris, SceneMaterial m) {
        material_ = m;
        const auto& res = resources();
        pos_.clear();
        col_.clear();
        sec_.clear();
        uv_.clear();
        for (const SceneTriangle& t : tris)
            for (const auto& v : t.v) {
                const float z = 1.0f / v.w;  // canonical depth, -1 far .. near
                const float cw = -z;
                pos_.insert(pos_.end(), {-v.x * cw, -v.y * cw, (-2.0f * z - 1.0f) * cw, cw});
                const uint32_t c = res.ramp(0)[uint32_t(std::fmin(std::fmax(v.cosine, 0.0f), 1.0f) * 255.0f)];
                col_.insert(col_.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(160)});
                const uint32_t hl = uint32_t(std::fmax(0.0f, 1.0f - 4.0f * (v.s * v.s + v.t * v.t)) * 255.0f);
                sec_.insert(sec_.end(), {uint8_t(hl), uint8_t(hl), uint8_t(hl)});
                uv_.insert(uv_.end(), {v.u, v.v});
            }
        count_ = GLsizei(pos_.size() / 4);
    }

    void frame() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(4, GL_FLOAT, 0, pos_.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, col_.data());
        glTexCoordPointer(2, GL_FLOAT, 0, uv_.data());
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, tex_[0]);
        const GLint filter = material_ == SceneMaterial::Bilinear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        if (material_ == SceneMaterial::Highlight) {
            glEnable(GL_COLOR_SUM);
            glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
            glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, 0, sec_.data());
        }
        if (material_ == SceneMaterial::Transparent) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        if (material_ == SceneMaterial::Bump) {
            // Unit 0: the normal map dotted with the light in the primary colour; unit 1: the
            // texture layer modulating the result.
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, tex_[1]);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
            glActiveTexture(GL_TEXTURE1);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, tex_[0]);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glClientActiveTexture(GL_TEXTURE1);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, uv_.data());
            glClientActiveTexture(GL_TEXTURE0);
        }
        glDrawArrays(GL_TRIANGLES, 0, count_);
        glFinish();
        glDisable(GL_COLOR_SUM);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        if (material_ == SceneMaterial::Bump) {
            glActiveTexture(GL_TEXTURE1);
            glDisable(GL_TEXTURE_2D);
            glClientActiveTexture(GL_TEXTURE1);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glClientActiveTexture(GL_TEXTURE0);
            glActiveTexture(GL_TEXTURE0);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
    }

private:
    static void upload(GLuint name, CTvx_Texture* t) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(t->GetWidth()), GLsizei(t->GetHeight()), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, t->Get32Bit());
    }

    int32_t w_, h_;
    std::vector<uint32_t> buffer_;
    OSMesaContext ctx_ = nullptr;
    bool ok_ = true;
    GLuint tex_[2] = {};
    SceneMaterial material_ = SceneMaterial::Gouraud;
    std::vector<float> pos_;
    std::vector<uint8_t> col_;
    std::vector<uint8_t> sec_;
    std::vector<float> uv_;
    GLsizei count_ = 0;
};

void run_mesa(benchmark::State& state, const std::string& label, const std::vector<SceneTriangle>& tris,
              SceneMaterial m, int32_t w, int32_t h) {
    MesaScene scene(w, h);
    if (!scene.ok()) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    scene.load(tris, m);
    for (int i = 0; i < 3; ++i) scene.frame();
    for (auto _ : state) scene.frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(label + " " + scene.peer());
}

void BM_B1_Fill_Mesa(benchmark::State& state) {
    const int m = int(state.range(0));
    const bool front_to_back = state.range(1) != 0;
    const bool supersample = state.range(2) != 0;
    // 2 x 2 supersampling is compared against Mesa drawing the same pixel count (1280 x 960).
    run_mesa(state,
             std::string(kMaterialNames[m]) + (front_to_back ? " front-to-back" : " back-to-front") +
                 (supersample ? " 1280x960" : ""),
             layers(front_to_back), kMaterials[m], supersample ? 1280 : 640, supersample ? 960 : 480);
}

void BM_B2_SmallTriangles_Mesa(benchmark::State& state) {
    const bool scattered = state.range(0) != 0;
    run_mesa(state, small_label(scattered), small_triangles(scattered), SceneMaterial::Gouraud, 640, 480);
}

void BM_B3_FourLayers_Mesa(benchmark::State& state) {
    const bool front_to_back = state.range(0) != 0;
    const bool supersample = state.range(1) != 0;
    const int m = int(state.range(2));
    run_mesa(state, four_layers_label(m, front_to_back) + (supersample ? " 1280x960" : ""), four_layers(front_to_back),
             kFourLayerMaterials[m], supersample ? 1280 : 640, supersample ? 960 : 480);
}

void BM_B4_GridSweep_Mesa(benchmark::State& state) {
    const int32_t cell = int32_t(state.range(0));
    run_mesa(state, sweep_label(cell), sweep_grid(cell), SceneMaterial::Gouraud, 640, 480);
}

void BM_B5_MeshMix_Mesa(benchmark::State& state) {
    const bool full_hd = state.range(0) != 0;
    run_mesa(state, terrain_label(full_hd), terrain(full_hd), SceneMaterial::Gouraud, full_hd ? 1920 : 640,
             full_hd ? 1080 : 480);
}

void BM_B2_GridFullHd_Mesa(benchmark::State& state) {
    run_mesa(state, std::string(small_label(false)) + " at 1920x1080", small_triangles(false), SceneMaterial::Gouraud,
             1920, 1080);
}

#endif

// Each scene is followed by its peer twin, so that a ratio compares two measurements taken moments
// apart rather than minutes apart on a machine whose load changes.
#ifdef TVX_HAVE_OSMESA
#define TVX_PEER(f) f##_Mesa
#else
#define TVX_PEER(f) nullptr
#endif
const bool kRegistered = [] {
    struct Scene {
        std::string name;
        void (*ours)(benchmark::State&);
        void (*peer)(benchmark::State&);
    };
    const auto add = [](const Scene& scene, const std::vector<int64_t>& args) {
        benchmark::RegisterBenchmark(scene.name.c_str(), scene.ours)
            ->Args(args)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (scene.peer != nullptr)
            benchmark::RegisterBenchmark((scene.name + "_Mesa").c_str(), scene.peer)
                ->Args(args)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    };
    const Scene fill{"BM_B1_Fill", BM_B1_Fill, TVX_PEER(BM_B1_Fill)};
    const Scene small{"BM_B2_SmallTriangles", BM_B2_SmallTriangles, TVX_PEER(BM_B2_SmallTriangles)};
    const Scene four{"BM_B3_FourLayers", BM_B3_FourLayers, TVX_PEER(BM_B3_FourLayers)};
    for (int64_t m = 0; m < 5; ++m)
        for (int64_t order = 0; order < 2; ++order)
            for (int64_t ss = 0; ss < 2; ++ss) add(fill, {m, order, ss});
    for (int64_t scattered = 0; scattered < 2; ++scattered) add(small, {scattered});
    for (int64_t m = 0; m < 3; ++m)
        for (int64_t order = 0; order < 2; ++order)
            for (int64_t ss = 0; ss < 2; ++ss) add(four, {order, ss, m});
    const Scene sweep{"BM_B4_GridSweep", BM_B4_GridSweep, TVX_PEER(BM_B4_GridSweep)};
    for (const int64_t cell : kSweepCells) add(sweep, {cell});
    add(Scene{"BM_B2_GridFullHd", BM_B2_GridFullHd, TVX_PEER(BM_B2_GridFullHd)}, {0});
    const Scene mesh{"BM_B5_MeshMix", BM_B5_MeshMix, TVX_PEER(BM_B5_MeshMix)};
    for (int64_t full_hd = 0; full_hd < 2; ++full_hd) add(mesh, {full_hd});
    return true;
}();
#undef TVX_PEER

}  // namespace
