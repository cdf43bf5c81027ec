// The specialised rasterizer paths against the plain reference paths: every benchmark scene, and
// every material on smaller ones, must come out bit for bit the same; and one benchmark fill scene
// against its golden table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "golden/GoldenFrame.h"
#include "render/device/RenderDeviceSoft.h"
#include "render/device/View.h"
#include "render/raster/TLPolygonRasterizerSoft.h"
#include "render/shaders/WideBilinear.h"
#include "support/render/EngineTablesFixture.h"
#include "support/render/RasterScenes.h"

namespace {

using tvxtest::SceneMaterial;
using tvxtest::SceneTriangle;
using tvxtest::SceneVertex;

struct Frame {
    std::vector<uint32_t> output;
    std::vector<uint32_t> render;
    std::vector<int32_t> depth;
    // The render rows' change masks: the chunks of each row where some pixel was drawn.
    std::vector<uint32_t> masks;
    int64_t shaded = 0;
};

// One list of triangles of one material, drawn after the lists before it in the same frame.
struct Pass {
    const std::vector<SceneTriangle>* tris;
    SceneMaterial material;
    // Triangles a header block: the filler takes each block's triangles as one run.
    int32_t group = 200;
};

// The device keeps a copy of its depth buffer after each batch it draws: the end of the scene
// clears the depth of every chunk drawn for the next frame, so the buffer itself shows nothing.
class DepthKeepingDevice : public CTvx_RenderDeviceSoft {
public:
    bool Rasterize(CTvx_TLPrimitive* primitives, CTvx_TLPolygon* polygons) override {
        const bool drawn = CTvx_RenderDeviceSoft::Rasterize(primitives, polygons);
        kept_.assign(GetZBPtr(), GetZBPtr() + int64_t(GetZBLineWidth() / 4) * GetRenderHeight());
        return drawn;
    }

    const std::vector<int32_t>& kept() const { return kept_; }

private:
    std::vector<int32_t> kept_;
};

Frame render(const std::vector<Pass>& passes, int32_t w, int32_t h, bool supersample, bool reference,
             const tvxtest::SceneResources& res) {
    DepthKeepingDevice d;
    d.Init();
    CTvx_View view;
    d.SetView(&view);
    if (supersample) d.SetSuperSampling(2, 2);
    d.SetRenderSize(w, h);
    d.SetReferencePath(reference);
    d.CreateMatrix();
    std::fill_n(d.GetRBPtr(), int64_t(d.GetRenderWidth()) * d.GetRenderHeight(), 0x00302010u);
    // The masks start all marked; cleared, they show which chunks the frame's triangles drew.
    uint32_t* const masks = d.GetRBChangeCtrlPtr(nullptr);
    std::fill_n(masks, d.GetRenderHeight(), 0u);
    for (const Pass& p : passes) res.Submit(d, *p.tris, p.material, p.group);
    d.SceneEnd();
    Frame f;
    f.masks.assign(masks, masks + d.GetRenderHeight());
    f.output.assign(d.GetFBPtr(), d.GetFBPtr() + int64_t(w) * h);
    f.render.assign(d.GetRBPtr(), d.GetRBPtr() + int64_t(d.GetRenderWidth()) * d.GetRenderHeight());
    // The depth each pixel was left with, a row of the depth buffer per render row.
    const int32_t depth_line = d.GetZBLineWidth() / 4;
    const std::vector<int32_t>& depth = d.kept();
    EXPECT_EQ(depth.size(), size_t(depth_line) * size_t(d.GetRenderHeight()));
    if (depth.size() != size_t(depth_line) * size_t(d.GetRenderHeight())) return f;
    for (int32_t y = 0; y < d.GetRenderHeight(); ++y)
        f.depth.insert(f.depth.end(), depth.begin() + int64_t(y) * depth_line,
                       depth.begin() + int64_t(y) * depth_line + d.GetRenderWidth());
    f.shaded = d.GetRasterizer()->GetShadedPixels();
    return f;
}

Frame render(const std::vector<SceneTriangle>& tris, SceneMaterial m, int32_t w, int32_t h, bool supersample,
             bool reference, const tvxtest::SceneResources& res) {
    return render({Pass{&tris, m}}, w, h, supersample, reference, res);
}

void expect_same(const std::vector<Pass>& passes, int32_t w, int32_t h, bool supersample,
                 const tvxtest::SceneResources& res) {
    const Frame plain = render(passes, w, h, supersample, true, res);
    const Frame fast = render(passes, w, h, supersample, false, res);
    EXPECT_GT(plain.shaded, 0);
    EXPECT_EQ(plain.shaded, fast.shaded);
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < plain.render.size(); ++i)
        if (plain.render[i] != fast.render[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at render pixel " << first;
    EXPECT_TRUE(plain.output == fast.output);
    EXPECT_TRUE(plain.depth == fast.depth);
    // An opaque depth-tested layer wrote its depth (kept before the end of the scene cleared it).
    const auto writes_depth = [](const Pass& p) {
        switch (p.material) {
            case SceneMaterial::Gouraud:
            case SceneMaterial::Bilinear:
            case SceneMaterial::Highlight:
            case SceneMaterial::Bump:
            case SceneMaterial::Constant:
            case SceneMaterial::GouraudTwoLayer:
            case SceneMaterial::BilinearConstant: return true;
            default: return false;
        }
    };
    if (std::any_of(passes.begin(), passes.end(), writes_depth)) {
        EXPECT_TRUE(std::any_of(plain.depth.begin(), plain.depth.end(), [](int32_t z) { return z != 0; }));
    }
    EXPECT_TRUE(plain.masks == fast.masks);
    // The scene really drew something of its own.
    size_t drawn = 0;
    for (uint32_t p : plain.render) drawn += p != 0x00302010u;
    EXPECT_GT(drawn, plain.render.size() / 10);
}

void expect_same(const std::vector<SceneTriangle>& tris, SceneMaterial m, int32_t w, int32_t h, bool supersample,
                 const tvxtest::SceneResources& res) {
    expect_same({Pass{&tris, m}}, w, h, supersample, res);
}

class ReferencePath : public tvxtest::EngineTablesTest {
protected:
    tvxtest::SceneResources res;
};

TEST_F(ReferencePath, BenchmarkFillScenesAreBitIdentical) {
    const SceneMaterial materials[] = {SceneMaterial::Gouraud,     SceneMaterial::Bilinear,
                                       SceneMaterial::Highlight,   SceneMaterial::Transparent,
                                       SceneMaterial::Bump,        SceneMaterial::BilinearTransparent};
    for (const bool front_to_back : {false, true}) {
        const std::vector<SceneTriangle> tris = tvxtest::make_layers(10, 200, front_to_back);
        for (const SceneMaterial m : materials)
            for (const bool supersample : {false, true}) {
                SCOPED_TRACE(testing::Message() << "material " << int(m) << (front_to_back ? " front to back" : " back to front")
                                                << (supersample ? " 2x2" : ""));
                expect_same(tris, m, 640, 480, supersample, res);
            }
    }
}

TEST_F(ReferencePath, BenchmarkFourLayerScenesAreBitIdentical) {
    for (const bool front_to_back : {false, true}) {
        const std::vector<SceneTriangle> tris = tvxtest::make_layers(4, 512, front_to_back);
        for (const SceneMaterial m : {SceneMaterial::Bilinear, SceneMaterial::Gouraud, SceneMaterial::Bump})
            for (const bool supersample : {false, true}) {
                SCOPED_TRACE(testing::Message() << "material " << int(m) << (front_to_back ? " front to back" : " back to front")
                                                << (supersample ? " 2x2" : ""));
                expect_same(tris, m, 640, 480, supersample, res);
            }
    }
}

TEST_F(ReferencePath, BenchmarkFillSceneMatchesItsGoldenFrame) {
    // The first fill benchmark: ten screen-filling Gouraud layers with one texture, back to front.
    const Frame f = render(tvxtest::make_layers(10, 200, false), SceneMaterial::Gouraud, 640, 480, false, false, res);
    EXPECT_TRUE(tvxtest::matches_golden("fill_gouraud_texture_640x480", f.output, 640, 480));
}

TEST_F(ReferencePath, BenchmarkSmallTriangleScenesAreBitIdentical) {
    expect_same(tvxtest::make_grid(125, 80), SceneMaterial::Gouraud, 640, 480, false, res);
    expect_same(tvxtest::make_small_triangles(20000, 20.0f, 640, 480), SceneMaterial::Gouraud, 640, 480, false, res);
}

TEST_F(ReferencePath, SmallTrianglesOnEveryTextureShapeAreBitIdentical) {
    // Texture sides from 1 to 65536 texels set every texel-row shift from 16 down to 0, and texel
    // coordinates from -9 to 3 wrap around the texture several times both ways. The small walk
    // takes widths up to 16384 and heights up to 32768; wider or taller textures, and a width
    // that is not a power of two (whose column and row offset share a bit), go the general way.
    std::vector<SceneTriangle> tris = tvxtest::make_small_triangles(500, 14.0f, 160, 120);
    for (SceneTriangle& t : tris)
        for (auto& v : t.v) {
            v.u = v.u * 3.0f - 9.0f;
            v.v = v.v * 2.5f - 7.0f;
        }
    const int32_t shapes[][2] = {{1, 1},     {2, 8},     {16, 4},    {128, 1},    {1, 128},  {512, 32},
                                 {16384, 2}, {2, 32768}, {32768, 2}, {65536, 1}, {1, 65536}, {96, 40}};
    for (const auto& shape : shapes) {
        const tvxtest::SceneResources textured(shape[0], shape[1]);
        for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Transparent, SceneMaterial::Constant}) {
            SCOPED_TRACE(testing::Message() << shape[0] << "x" << shape[1] << " material " << int(m));
            expect_same(tris, m, 160, 120, false, textured);
        }
    }
}

// Each of `materials` drawn by `draw` with a texture of every one of `shapes` (width, height), the
// 256-bit loops on and off.
template <size_t kShapes, class Draw>
void on_every_shape(const int32_t (&shapes)[kShapes][2], std::initializer_list<SceneMaterial> materials, Draw draw) {
    for (const auto& shape : shapes) {
        const tvxtest::SceneResources textured(shape[0], shape[1]);
        for (const bool wide : {true, false}) {
            const bool was = tvx::render::WideVectors();
            tvx::render::SetWideVectors(wide);
            for (const SceneMaterial m : materials) {
                SCOPED_TRACE(testing::Message() << shape[0] << "x" << shape[1] << " material " << int(m)
                                                << (wide ? " wide" : " narrow"));
                draw(m, textured);
            }
            tvx::render::SetWideVectors(was);
        }
    }
}

TEST_F(ReferencePath, BilinearOnEveryTextureShapeIsBitIdentical) {
    // The filter reads each texel's right-hand neighbour, which at the end of a texel row wraps to
    // its start; in a width that is not a power of two the column mask also wraps inside the row
    // (96 wide: column 31 is followed by column 0, as 32 & 95 is 0), and the vector loops must
    // read those texels as the reference path does, on long runs and short ones, with the 256-bit
    // loops on and off.
    std::vector<SceneTriangle> layers = tvxtest::make_layers(2, 32, false);
    std::vector<SceneTriangle> small = tvxtest::make_small_triangles(300, 14.0f, 160, 120);
    for (std::vector<SceneTriangle>* tris : {&layers, &small})
        for (SceneTriangle& t : *tris)
            for (auto& v : t.v) {
                v.u = v.u * 3.0f - 9.0f;
                v.v = v.v * 2.5f - 7.0f;
            }
    const int32_t shapes[][2] = {{1, 1}, {2, 8}, {16, 4}, {128, 1}, {1, 128}, {96, 40}, {6, 5}, {3, 7}};
    on_every_shape(shapes, {SceneMaterial::Bilinear, SceneMaterial::BilinearTransparent},
                   [&](SceneMaterial m, const tvxtest::SceneResources& textured) {
                       expect_same(layers, m, 160, 120, false, textured);
                       expect_same(small, m, 160, 120, false, textured);
                   });
}

TEST_F(ReferencePath, BumpOnEveryLayerTextureShapeIsBitIdentical) {
    // The bump loop reads a group's texels of a map eight or sixteen in a row when their indices
    // lie that close: a layer texture drawn magnified (a few pixels a texel), at a texel or two a
    // pixel and minified, whose texel rows wrap inside a group, whose last texels are the last of
    // the map; maps of fewer than eight texels (1, 2 and 4), of eight and of sixteen (the most a
    // group reads in one row of the layer), and of a width that is not a power of two.
    std::vector<SceneTriangle> magnified = tvxtest::make_layers(2, 32, false);
    const std::vector<SceneTriangle> level = tvxtest::make_layers(2, 32, false);
    std::vector<SceneTriangle> minified = tvxtest::make_small_triangles(300, 14.0f, 160, 120);
    for (SceneTriangle& t : magnified)
        for (auto& v : t.v) v.u *= 0.08f;
    for (SceneTriangle& t : minified)
        for (auto& v : t.v) {
            v.u = v.u * 3.0f - 9.0f;
            v.v = v.v * 2.5f - 7.0f;
        }
    const int32_t shapes[][2] = {{1, 1}, {2, 1}, {1, 4}, {2, 4}, {8, 1}, {4, 4},
                                 {16, 4}, {128, 1}, {1, 128}, {96, 40}, {3, 7}};
    on_every_shape(shapes, {SceneMaterial::Bump, SceneMaterial::BumpTransparent},
                   [&](SceneMaterial m, const tvxtest::SceneResources& textured) {
                       expect_same(magnified, m, 160, 120, false, textured);
                       expect_same(level, m, 160, 120, false, textured);
                       expect_same(minified, m, 160, 120, true, textured);
                   });
}

TEST_F(ReferencePath, SmallTrianglesWithRampPositionsPastTheEndsAreBitIdentical) {
    // Corners at the ends of the ramp and beyond them: the positions interpolated between them
    // run onto and past the first and last entries (a cosine of 1 or more sits exactly one past
    // the last), which every pixel must read as the reference path reads them.
    std::vector<SceneTriangle> tris = tvxtest::make_small_triangles(2000, 16.0f, 160, 120);
    const float cosines[] = {0.0f, 1.0f, -0.4f, 1.5f, 0.001f, 0.999f};
    int32_t k = 0;
    for (size_t i = 0; i < tris.size(); ++i)
        for (auto& v : tris[i].v) v.cosine = i % 3 == 0 ? 1.0f + 0.1f * float(k++ % 2) : cosines[k++ % 6];
    for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Transparent}) {
        SCOPED_TRACE(testing::Message() << "material " << int(m));
        expect_same(tris, m, 160, 120, false, res);
    }
}

TEST_F(ReferencePath, GridRowsWithRampPositionsPastTheEndsAreBitIdentical) {
    // Cosines from below 0 to above 1 across grids: in a cell where they pass an end of the ramp,
    // some rows' first runs run onto or past it and need the clamp while the rows next to them in
    // the same batch of four or eight do not. Cells of 12 rows (batches of four rows), of 16 and 20
    // rows (eight with the 256-bit loops), level and at the grid's slope (cells of up to 16 pixels
    // drawn affinely, larger ones with perspective), with the 256-bit loops on and off.
    enum class Depth { Level, Sloping };
    struct Grid {
        int32_t nx, ny;
        Depth depth;
    };
    const Grid grids[] = {{27, 20, Depth::Level},   {20, 15, Depth::Level}, {16, 12, Depth::Level},
                          {27, 20, Depth::Sloping}, {20, 15, Depth::Sloping}, {12, 9, Depth::Sloping}};
    for (const Grid& g : grids) {
        std::vector<SceneTriangle> grid = tvxtest::make_grid(g.nx, g.ny);
        for (SceneTriangle& t : grid)
            for (auto& v : t.v) {
                v.cosine = 0.5f + 0.9f * std::sin(3.0f * v.x) * std::cos(2.0f * v.y);
                if (g.depth == Depth::Level) v.w = 1.0f / -0.45f;
            }
        for (const bool wide : {true, false}) {
            const bool was = tvx::render::WideVectors();
            tvx::render::SetWideVectors(wide);
            for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Transparent}) {
                SCOPED_TRACE(testing::Message() << g.nx << "x" << g.ny << (g.depth == Depth::Level ? " level" : " sloping")
                                                << " material " << int(m) << (wide ? " wide" : " narrow"));
                expect_same(grid, m, 320, 240, false, res);
            }
            tvx::render::SetWideVectors(was);
        }
    }
}

TEST_F(ReferencePath, TrianglesOverAnEarlierDepthAreBitIdentical) {
    // A grid drawn over small triangles that wrote their depth: some of it lies behind them. Those
    // pixels are hidden when the grid tests depth (opaque or transparent) and drawn when it ignores it.
    const std::vector<SceneTriangle> small = tvxtest::make_small_triangles(400, 12.0f, 160, 120);
    const std::vector<SceneTriangle> grid = tvxtest::make_grid(24, 16);
    for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Transparent, SceneMaterial::GouraudNoDepth,
                                  SceneMaterial::Bilinear, SceneMaterial::BilinearTransparent})
        for (const bool supersample : {false, true}) {
            SCOPED_TRACE(testing::Message() << "material " << int(m) << (supersample ? " 2x2" : ""));
            expect_same({Pass{&small, SceneMaterial::Gouraud}, Pass{&grid, m}}, 160, 120, supersample, res);
        }
}

TEST_F(ReferencePath, LongThinTrianglesOverAnEarlierDepthAreBitIdentical) {
    // Slivers about 64 pixels wide and 3 high: small enough in area to be filled affinely, with
    // spans long enough for the general path, whose first depth the small walk hands over; their
    // depth slopes along x, so a first depth off by a step moves where they cross the small
    // triangles drawn before them, and what depth they leave.
    const std::vector<SceneTriangle> small = tvxtest::make_small_triangles(1500, 30.0f, 320, 240);
    std::vector<SceneTriangle> slivers = tvxtest::make_small_triangles(500, 30.0f, 320, 240);
    const float dx = 2.0f * 64.0f / 320.0f, dy = 2.0f * 3.0f / 240.0f;
    for (SceneTriangle& t : slivers) {
        const float x = std::min(t.v[0].x, 1.0f - dx), y = t.v[0].y;
        const float z = 1.0f / t.v[0].w;
        const float xs[3] = {x + dx, x, x + dx}, ys[3] = {y, y, y + dy}, zs[3] = {z, z + 0.2f, z + 0.05f};
        for (int32_t i = 0; i < 3; ++i) {
            t.v[i].x = xs[i];
            t.v[i].y = ys[i];
            t.v[i].w = 1.0f / zs[i];
            t.v[i].u = (xs[i] + 1.0f) * 2.0f;
            t.v[i].v = (ys[i] + 1.0f) * 2.0f;
        }
    }
    for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Transparent, SceneMaterial::Constant}) {
        SCOPED_TRACE(testing::Message() << "material " << int(m));
        expect_same({Pass{&small, SceneMaterial::Gouraud}, Pass{&slivers, m}}, 320, 240, false, res);
    }
}

TEST_F(ReferencePath, BumpSpansLeaveTheDepthOfEveryPixel) {
    // A layer of bump perspective cells about 40 pixels wide whose depth changes along each row,
    // drawn again in Gouraud: where the bump spans left each pixel its own depth the second layer
    // is not nearer anywhere and stays hidden, but a depth written a place off along the row (the
    // last few pixels of a span come after a whole group of eight) lets it show. The frame keeps no
    // depth after the scene, so the second layer is what shows it.
    for (const float slope : {0.2f, -0.2f, 0.4f, -0.4f}) {
        std::vector<SceneTriangle> layer = tvxtest::make_layers(1, 512, false);
        for (SceneTriangle& t : layer)
            for (auto& v : t.v) v.w = 1.0f / (1.0f / v.w + slope * v.x);
        SCOPED_TRACE(testing::Message() << "slope " << slope);
        expect_same({Pass{&layer, SceneMaterial::Bump}, Pass{&layer, SceneMaterial::Gouraud}}, 640, 480, false, res);
    }
}

TEST_F(ReferencePath, SmallTrianglesAcrossTheFrameEdgesAreBitIdentical) {
    // Small triangles pushed partly off every edge of the frame: their rows and spans are cut at
    // the frame's bounds, and a cut span starts far along its interpolation line.
    std::vector<SceneTriangle> tris = tvxtest::make_small_triangles(600, 14.0f, 160, 120);
    for (SceneTriangle& t : tris)
        for (auto& v : t.v) {
            v.x *= 1.06f;
            v.y *= 1.08f;
        }
    for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Transparent, SceneMaterial::Constant,
                                  SceneMaterial::GouraudNoDepth})
        for (const bool supersample : {false, true}) {
            SCOPED_TRACE(testing::Message() << "material " << int(m) << (supersample ? " 2x2" : ""));
            expect_same(tris, m, 160, 120, supersample, res);
        }
}

TEST_F(ReferencePath, RunsMixingEveryKindOfTriangleAreBitIdentical) {
    // A run's triangles are set up several at a time where the processor allows it, and walked
    // one by one: runs of every length mixing affine and perspective triangles with flat tops and
    // bottoms, the other winding, slivers between two row centres, and corners far off the
    // screen, at infinity or NaN (which take the one-triangle set-up), must draw what the
    // reference path draws, with the 256-bit loops on and off.
    std::vector<SceneTriangle> tris = tvxtest::make_small_triangles(400, 40.0f, 160, 120);
    const float inf = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < tris.size(); ++i) {
        SceneVertex* v = tris[i].v;
        switch (i % 13) {
            case 0: v[1].x = 1.0e8f; break;
            case 9: v[2].y = 1.0e8f; break;
            case 10: v[0].y = -1.0e8f; break;
            case 1: v[2].y = -inf; break;
            case 2: v[0].x = std::numeric_limits<float>::quiet_NaN(); break;
            case 3: std::swap(v[1], v[2]); break;
            case 4: v[1].y = v[0].y; break;
            case 5: v[2].y = v[1].y; break;
            case 6:
                // A sliver whose rows lie between two row centres.
                v[0].y = v[1].y = -0.5f + 0.1f / 120.0f;
                v[2].y = -0.5f + 0.8f / 120.0f;
                break;
            case 7:
            case 8: {
                // Large enough to be filled with perspective correction, its depth varying.
                const SceneVertex first = v[0];
                for (SceneVertex& c : tris[i].v) {
                    c.x = 0.2f + (c.x - first.x) * 6.0f;
                    c.y = -0.3f + (c.y - first.y) * 6.0f;
                }
                v[1].w *= 1.5f;
                break;
            }
            default: break;
        }
    }
    for (const bool wide : {true, false})
        for (const int32_t group : {1, 3, 8, 13, 400})
            for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Transparent}) {
                SCOPED_TRACE(testing::Message() << (wide ? "wide" : "narrow") << " runs of " << group << " material "
                                                << int(m));
                const bool was = tvx::render::WideVectors();
                tvx::render::SetWideVectors(wide);
                expect_same({Pass{&tris, m, group}}, 160, 120, false, res);
                tvx::render::SetWideVectors(was);
            }
}

TEST_F(ReferencePath, LayersAcrossTheFrameEdgesAreBitIdentical) {
    // Layers of larger triangles reaching well past every edge: rows begin above the frame and
    // spans start left of it and end right of it, in both the affine and the perspective walks.
    std::vector<SceneTriangle> tris = tvxtest::make_layers(3, 32, false);
    for (SceneTriangle& t : tris)
        for (auto& v : t.v) {
            v.x *= 1.4f;
            v.y *= 1.3f;
        }
    for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Bilinear, SceneMaterial::Transparent,
                                  SceneMaterial::Highlight})
        for (const bool supersample : {false, true}) {
            SCOPED_TRACE(testing::Message() << "material " << int(m) << (supersample ? " 2x2" : ""));
            expect_same(tris, m, 160, 120, supersample, res);
        }
}

// Turns one of the renderer's loop switches off for its lifetime, and back as it was after.
template <bool (*kIsOn)(), void (*kSet)(bool)>
class SwitchedOff {
public:
    SwitchedOff() : was_(kIsOn()) { kSet(false); }
    ~SwitchedOff() { kSet(was_); }
    SwitchedOff(const SwitchedOff&) = delete;
    SwitchedOff& operator=(const SwitchedOff&) = delete;

private:
    bool was_;
};
// The 256-bit loops off.
using NarrowVectors = SwitchedOff<tvx::render::WideVectors, tvx::render::SetWideVectors>;
// The batch loops' AVX2-only build.
using Avx2Build = SwitchedOff<tvx::render::WideRegisters, tvx::render::SetWideRegisters>;

struct BuildCase {
    const std::vector<SceneTriangle>* tris;
    SceneMaterial material;
    int32_t w, h;
    bool supersample;
};

// Each case drawn as the processor draws it, then with `Off` in force: that frame must match the
// reference path and the first one.
template <class Off>
void expect_builds_agree(std::initializer_list<BuildCase> cases, tvxtest::SceneResources& res) {
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "material " << int(c.material) << " " << c.w << "x" << c.h
                                        << (c.supersample ? " 2x2" : ""));
        const Frame usual = render(*c.tris, c.material, c.w, c.h, c.supersample, false, res);
        Off off;
        expect_same(*c.tris, c.material, c.w, c.h, c.supersample, res);
        const Frame other = render(*c.tris, c.material, c.w, c.h, c.supersample, false, res);
        EXPECT_TRUE(usual.render == other.render);
        EXPECT_TRUE(usual.output == other.output);
    }
}

TEST_F(ReferencePath, LongSpansWithRampPositionsPastTheEndsAreBitIdentical) {
    // Screen-wide layers whose cosines run from below 0 to above 1, so that the vector loops of
    // long runs meet ramp positions beyond both ends of the ramp, with the 256-bit loops on and off.
    std::vector<SceneTriangle> tris = tvxtest::make_layers(3, 32, false);
    for (SceneTriangle& t : tris)
        for (auto& v : t.v) v.cosine = 2.5f * v.cosine - 0.75f;
    for (const bool wide : {true, false}) {
        const bool was = tvx::render::WideVectors();
        tvx::render::SetWideVectors(wide);
        for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Transparent, SceneMaterial::Bilinear})
            for (const bool supersample : {false, true}) {
                SCOPED_TRACE(testing::Message() << "material " << int(m) << (wide ? " wide" : " narrow")
                                                << (supersample ? " 2x2" : ""));
                expect_same(tris, m, 160, 120, supersample, res);
            }
        tvx::render::SetWideVectors(was);
    }
}

TEST_F(ReferencePath, BilinearScenesAreBitIdenticalWithTheWideLoopsOff) {
    // Where the processor has 256-bit vectors the other tests check that loop; here the 128-bit one,
    // which every other processor runs, meets the reference path and the wide loop's frames (the
    // point-sampled and bump chains have 256-bit loops of their own).
    const std::vector<SceneTriangle> four = tvxtest::make_layers(4, 512, false);
    const std::vector<SceneTriangle> layers = tvxtest::make_layers(3, 32, false);
    const std::vector<SceneTriangle> small = tvxtest::make_small_triangles(400, 12.0f, 160, 120);
    expect_builds_agree<NarrowVectors>({
        {&four, SceneMaterial::Bilinear, 640, 480, false},
        {&four, SceneMaterial::Bilinear, 320, 240, true},
        {&layers, SceneMaterial::BilinearTransparent, 160, 120, false},
        {&layers, SceneMaterial::BilinearConstant, 160, 120, true},
        {&small, SceneMaterial::Bilinear, 160, 120, true},
        {&small, SceneMaterial::BilinearTransparent, 160, 120, false},
        {&four, SceneMaterial::Gouraud, 640, 480, false},
        {&layers, SceneMaterial::Transparent, 160, 120, true},
        {&layers, SceneMaterial::Constant, 160, 120, false},
        {&four, SceneMaterial::Bump, 640, 480, false},
        {&layers, SceneMaterial::BumpTransparent, 160, 120, true},
    }, res);
}

TEST_F(ReferencePath, BatchLoopsAreBitIdenticalInBothBuilds) {
    // The 256-bit batch loops are built twice, for AVX2 alone and for the registers of the 512-bit
    // extensions; the other tests check the build the processor runs, and here the AVX2 one meets
    // the reference path and the other build's frames: point-sampled, bilinear and bump chains,
    // with a ramp or constant colours, opaque, blended and (bump) with no depth test, on long runs
    // and short ones.
    const std::vector<SceneTriangle> four = tvxtest::make_layers(4, 512, false);
    const std::vector<SceneTriangle> layers = tvxtest::make_layers(3, 32, false);
    const std::vector<SceneTriangle> small = tvxtest::make_small_triangles(400, 12.0f, 160, 120);
    expect_builds_agree<Avx2Build>({
        {&four, SceneMaterial::Bilinear, 640, 480, false},
        {&four, SceneMaterial::Bump, 640, 480, false},
        {&four, SceneMaterial::Gouraud, 320, 240, true},
        {&layers, SceneMaterial::BilinearTransparent, 160, 120, true},
        {&layers, SceneMaterial::BilinearConstant, 160, 120, false},
        {&layers, SceneMaterial::BumpTransparent, 160, 120, true},
        {&layers, SceneMaterial::BumpNoDepth, 160, 120, false},
        {&layers, SceneMaterial::Transparent, 160, 120, false},
        {&layers, SceneMaterial::Constant, 160, 120, true},
        {&small, SceneMaterial::Bilinear, 160, 120, true},
        {&small, SceneMaterial::Bump, 160, 120, false},
    }, res);
}

TEST_F(ReferencePath, TrianglesOfEveryWidthAreBitIdentical) {
    // Grids whose cells run from 9 to 80 pixels wide, at one depth (so that even the largest are
    // filled affinely), at the grid's own slope (cells of 16 x 16 pixels or less affinely, larger
    // ones with perspective, whose short spans run along lines of their own) and at a slope gentle
    // enough that spans of 64 pixels and more need no subdivision (up to 64, 64 included, and
    // beyond take different loops), over small triangles that wrote their depth first: a
    // triangle's spans are short, long or cut by hidden pixels in one triangle, on the
    // point-sampled chains that take short spans in one pass and on the bump chain, opaque,
    // blended and with no depth test, whose runs go two groups of eight pixels at a time, with the
    // 256-bit loops on and off.
    const std::vector<SceneTriangle> small = tvxtest::make_small_triangles(1500, 30.0f, 320, 240);
    enum class Depth { Level, Sloping, Gentle };
    struct Grid {
        int32_t nx, ny;
        Depth depth;
    };
    const Grid grids[] = {{35, 26, Depth::Level},   {27, 20, Depth::Level},   {20, 15, Depth::Level},
                          {16, 12, Depth::Level},   {12, 9, Depth::Level},    {7, 5, Depth::Level},
                          {20, 15, Depth::Sloping}, {27, 20, Depth::Sloping}, {16, 12, Depth::Sloping},
                          {12, 9, Depth::Sloping},  {8, 6, Depth::Sloping},   {5, 4, Depth::Gentle},
                          {4, 3, Depth::Gentle}};
    const char* const depth_names[] = {" level", " sloping", " gentle"};
    for (const Grid& g : grids) {
        std::vector<SceneTriangle> grid = tvxtest::make_grid(g.nx, g.ny);
        for (SceneTriangle& t : grid)
            for (auto& v : t.v) {
                if (g.depth == Depth::Level) v.w = 1.0f / -0.45f;
                if (g.depth == Depth::Gentle) v.w = 1.0f / (-0.45f + 0.02f * v.x);
            }
        for (const bool wide : {true, false}) {
            const bool was = tvx::render::WideVectors();
            tvx::render::SetWideVectors(wide);
            for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Transparent, SceneMaterial::Constant,
                                          SceneMaterial::GouraudNoDepth, SceneMaterial::Bump,
                                          SceneMaterial::BumpTransparent, SceneMaterial::BumpNoDepth}) {
                SCOPED_TRACE(testing::Message() << g.nx << "x" << g.ny << depth_names[int(g.depth)] << " material "
                                                << int(m) << (wide ? " wide" : " narrow"));
                expect_same({Pass{&small, SceneMaterial::Gouraud}, Pass{&grid, m}}, 320, 240, false, res);
            }
            tvx::render::SetWideVectors(was);
        }
    }
    // Supersampled: every cell twice as wide in the render frame.
    std::vector<SceneTriangle> grid = tvxtest::make_grid(20, 15);
    for (SceneTriangle& t : grid)
        for (auto& v : t.v) v.w = 1.0f / -0.45f;
    expect_same({Pass{&small, SceneMaterial::Gouraud}, Pass{&grid, SceneMaterial::Gouraud}}, 320, 240, true, res);
}

TEST_F(ReferencePath, CrossingWidePerspectiveGridsAreBitIdentical) {
    // Two grids of 80 x 80 pixel cells at depths sloping gently in opposite directions, so that
    // their spans of up to 80 pixels need no subdivision and the second grid's spans end or start
    // where it passes behind the first: whether a pixel shows depends on the depth each span gave
    // every pixel, 64 pixels in and beyond included. The crossing lies at columns across a cell.
    const float crossings[] = {-0.9f, -0.55f, -0.3f, 0.1f, 0.35f};
    std::vector<SceneTriangle> first = tvxtest::make_grid(4, 3);
    for (SceneTriangle& t : first)
        for (auto& v : t.v) v.w = 1.0f / (-0.45f + 0.02f * v.x);
    for (const float c : crossings) {
        std::vector<SceneTriangle> second = tvxtest::make_grid(4, 3);
        for (SceneTriangle& t : second)
            for (auto& v : t.v) v.w = 1.0f / (-0.45f + 0.02f * c - 0.02f * (v.x - c));
        for (const bool supersample : {false, true})
            for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Bilinear, SceneMaterial::Transparent,
                                          SceneMaterial::BilinearTransparent}) {
                SCOPED_TRACE(testing::Message() << "crossing at x " << c << " material " << int(m)
                                                << (supersample ? " 2x2" : ""));
                expect_same({Pass{&first, SceneMaterial::Gouraud}, Pass{&second, m}}, 320, 240, supersample, res);
            }
    }
}

TEST_F(ReferencePath, SteepPerspectiveSpansLongerThanTheirSubdivisionAreBitIdentical) {
    // Depth falling to a ninth across the frame: cells on its far side shrink in depth by a fifth
    // or more from one side to the other, so their subdivision is as short as it gets (16 pixels)
    // and spans of 17 pixels or more must be divided as the records divide them, although they are
    // shorter than the one-pass walk's limit for level spans.
    struct Grid {
        int32_t nx, ny;
    };
    const Grid grids[] = {{12, 9}, {14, 10}, {10, 8}};
    for (const Grid& g : grids) {
        std::vector<SceneTriangle> grid = tvxtest::make_grid(g.nx, g.ny);
        for (SceneTriangle& t : grid)
            for (auto& v : t.v) v.w = 1.0f / (-0.5f + 0.4f * v.x);
        for (const SceneMaterial m : {SceneMaterial::Gouraud, SceneMaterial::Transparent}) {
            SCOPED_TRACE(testing::Message() << g.nx << "x" << g.ny << " material " << int(m));
            expect_same(grid, m, 320, 240, false, res);
        }
    }
}

TEST_F(ReferencePath, EveryMaterialIsBitIdentical) {
    const SceneMaterial materials[] = {SceneMaterial::Gouraud,     SceneMaterial::Bilinear,        SceneMaterial::Highlight,
                                       SceneMaterial::Transparent, SceneMaterial::Bump,            SceneMaterial::Constant,
                                       SceneMaterial::GouraudTwoLayer, SceneMaterial::TextureAlpha,
                                       SceneMaterial::BilinearTransparent, SceneMaterial::BilinearConstant,
                                       SceneMaterial::GouraudNoDepth, SceneMaterial::BumpTransparent,
                                       SceneMaterial::BumpNoDepth};
    const std::vector<SceneTriangle> layers = tvxtest::make_layers(3, 32, false);
    const std::vector<SceneTriangle> small = tvxtest::make_small_triangles(400, 12.0f, 160, 120);
    for (const SceneMaterial m : materials) {
        SCOPED_TRACE(int(m));
        expect_same(layers, m, 160, 120, false, res);
        expect_same(small, m, 160, 120, true, res);
    }
}

}  // namespace
