// Scenes for rasterizer tests and benchmarks: full-screen layers and fields of small triangles,
// generated once as plain triangles and written as TL polygons of a chosen material.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CTvx_RenderDevice;
class CTvx_Texture;

namespace tvxtest {

// One corner: canonical x/z, y/z and 1/z, the diffuse cosine, a highlight pair and texture (u, v).
struct SceneVertex {
    float x, y, w;
    float cosine;
    float s, t;
    float u, v;
};

struct SceneTriangle {
    SceneVertex v[3];
};

// Materials, named after the chain key they select.
enum class SceneMaterial {
    Gouraud,         // key 13: Gouraud with one point-sampled texture layer
    Bilinear,        // key 77: the same, sampled bilinearly
    Highlight,       // key 17: highlight with one texture layer
    Transparent,     // key 45: key 13 at opacity 160
    Bump,            // key 21: bump with one texture layer
    Constant,        // key 9: constant colour with one texture layer
    GouraudTwoLayer, // key 14
    TextureAlpha,    // key 137: constant with one texture whose alpha blends
    BilinearTransparent, // key 109: key 77 at opacity 160
    BilinearConstant,    // key 73: key 9 sampled bilinearly
    GouraudNoDepth,      // key 13 neither depth-tested nor written
    BumpTransparent,     // key 53: key 21 at opacity 160
    BumpNoDepth,         // key 21 neither depth-tested nor written
};

// `layers` screen-filling layers of `per_layer` triangles (a grid of per_layer / 2 quads), each
// layer a slightly tilted plane; far to near, or near to far with `front_to_back`.
std::vector<SceneTriangle> make_layers(int32_t layers, int32_t per_layer, bool front_to_back);
// A mesh-like grid of nx x ny quads (2 nx ny triangles) covering the screen once, drawn row by row
// as a mesh processor would hand them over.
std::vector<SceneTriangle> make_grid(int32_t nx, int32_t ny);
// A terrain seen from just above it on a width x height screen: a grid of square cells whose side
// shrinks row by row, as a ground plane's does with distance, from 64 pixels at the bottom of the
// screen to 4 at the top, and whose columns converge towards the horizon (the nearer rows reach
// past the screen's sides); texture coordinates follow the ground, depth grows with distance.
std::vector<SceneTriangle> make_terrain(int32_t width, int32_t height);
// `count` triangles of about `area` pixels on a width x height screen, scattered over it.
std::vector<SceneTriangle> make_small_triangles(int32_t count, float area, int32_t width, int32_t height);

// Textures, ramps and maps of the materials, and the writer of a frame's TL polygons.
class SceneResources {
public:
    // The layer texture is texture_width x texture_height texels.
    explicit SceneResources(int32_t texture_width = 256, int32_t texture_height = 256);
    ~SceneResources();

    // Appends the triangles as one TL polygon list of the device, `group` triangles per header
    // block (sort mode 0: drawn in the order given).
    void Submit(CTvx_RenderDevice& device, const std::vector<SceneTriangle>& triangles, SceneMaterial material,
                int32_t group = 200) const;

    CTvx_Texture* texture() const { return texture_.get(); }
    CTvx_Texture* alpha_texture() const { return alpha_texture_.get(); }
    CTvx_Texture* dot3_map() const { return dot3_map_.get(); }
    const uint32_t* ramp(int i) const { return ramps_[i].data(); }
    // The same ramp to rewrite in place, as a material rewrites its ramps when its lights change.
    uint32_t* writable_ramp(int i) { return ramps_[i].data(); }

private:
    std::unique_ptr<CTvx_Texture> texture_;
    std::unique_ptr<CTvx_Texture> alpha_texture_;
    std::unique_ptr<CTvx_Texture> dot3_map_;
    std::vector<uint32_t> ramps_[3];
};

}  // namespace tvxtest
