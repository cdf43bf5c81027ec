// Rasterizer scenes: geometry generators and the TL polygon writer per material.
#include "support/render/RasterScenes.h"

#include <cmath>

#include "render/device/RenderDevice.h"
#include "render/tlpolygon/TLLayout.h"
#include "scene/textures/Texture.h"

namespace tvxtest {

namespace tl = tvx::render::tl;

namespace {

// A small deterministic generator, so that every run draws the same scene.
struct Lcg {
    uint32_t state;
    float next() {
        // The product wraps modulo 2^32. Dropping the low 8 bits leaves 24, which a float holds
        // exactly, so the result is at least 0 and always below 1.
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    }
};

// Texels are stored row by row, w to a row. The array comes from new[], and each caller passes it
// straight to a CTvx_Texture constructor.
uint32_t* new_texels(int32_t w, int32_t h, uint32_t (*f)(int32_t, int32_t)) {
    auto* t = new uint32_t[size_t(w) * size_t(h)];
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) t[size_t(y) * w + x] = f(x, y);
    return t;
}

}  // namespace

std::vector<SceneTriangle> make_layers(int32_t layers, int32_t per_layer, bool front_to_back) {
    std::vector<SceneTriangle> out;
    const int32_t quads = per_layer / 2;
    // Looks for the squarest grid by stepping down from the square root to a divisor of the quad
    // count. With per_layer 100 there are 50 quads: 7 and 6 fail, 5 divides, giving 5 x 10. A
    // prime count ends at one column. per_layer must be at least 2, or gx starts at 0 and the
    // remainder divides by zero.
    int32_t gx = int32_t(std::sqrt(float(quads)));
    while (quads % gx != 0) --gx;
    const int32_t gy = quads / gx;
    for (int32_t i = 0; i < layers; ++i) {
        const int32_t layer = front_to_back ? layers - 1 - i : i;  // 0 is the farthest
        // Spreads the layers evenly from -0.9 to -0.2: three layers lie at -0.9, -0.55 and -0.2. A
        // single layer divides by 1 instead of 0 and stays at -0.9.
        const float z = -0.9f + 0.7f * float(layer) / float(layers > 1 ? layers - 1 : 1);
        auto corner = [&](int32_t cx, int32_t cy) {
            const float x = -1.0f + 2.0f * float(cx) / float(gx);
            const float y = -1.0f + 2.0f * float(cy) / float(gy);
            SceneVertex v;
            v.x = x;
            v.y = y;
            // The tilt adds at most 0.06 either way, so z stays between -0.96 and -0.14 and the
            // reciprocal never meets zero.
            v.w = 1.0f / (z + 0.04f * x + 0.02f * y);
            v.cosine = 0.55f + 0.4f * std::sin(2.1f * x + 1.3f * y + float(layer));
            v.s = 0.45f * x + 0.1f * float(layer % 3) - 0.1f;
            v.t = 0.45f * y;
            v.u = (x + 1.0f) * 1.5f + 0.1f * float(layer);
            v.v = (y + 1.0f) * 1.25f;
            return v;
        };
        for (int32_t cy = 0; cy < gy; ++cy)
            for (int32_t cx = 0; cx < gx; ++cx) {
                const SceneVertex a = corner(cx, cy), b = corner(cx + 1, cy), c = corner(cx, cy + 1),
                                  d = corner(cx + 1, cy + 1);
                // Screen x runs opposite to canonical x, so this winding is the visible one.
                out.push_back(SceneTriangle{{a, c, b}});
                // The second half shares the edge from b to c and keeps the winding of the first.
                out.push_back(SceneTriangle{{b, c, d}});
            }
    }
    return out;
}

// Both counts must be positive. Neighbouring quads compute a shared corner from the same integers,
// so its coordinates are identical in both and no gap can open between them.
std::vector<SceneTriangle> make_grid(int32_t nx, int32_t ny) {
    std::vector<SceneTriangle> out;
    auto corner = [&](int32_t cx, int32_t cy) {
        const float x = -1.0f + 2.0f * float(cx) / float(nx);
        const float y = -1.0f + 2.0f * float(cy) / float(ny);
        SceneVertex v;
        v.x = x;
        v.y = y;
        // Here z stays between -0.65 and -0.35, well away from zero.
        v.w = 1.0f / (-0.5f + 0.1f * x + 0.05f * y);
        v.cosine = 0.5f + 0.45f * std::sin(3.0f * x) * std::cos(2.0f * y);
        v.s = 0.6f * x;
        v.t = 0.6f * y;
        v.u = (x + 1.0f) * 2.0f;
        v.v = (y + 1.0f) * 1.5f;
        return v;
    };
    for (int32_t cy = 0; cy < ny; ++cy)
        for (int32_t cx = 0; cx < nx; ++cx) {
            const SceneVertex a = corner(cx, cy), b = corner(cx + 1, cy), c = corner(cx, cy + 1), d = corner(cx + 1, cy + 1);
            out.push_back(SceneTriangle{{a, c, b}});
            out.push_back(SceneTriangle{{b, c, d}});
        }
    return out;
}

std::vector<SceneTriangle> make_terrain(int32_t width, int32_t height) {
    // A ground point at distance z (z0 at the bottom row) shows at canonical y = 1 - kDrop z0 / z and
    // x = X z0 / z: a row between z and z g is kDrop (height / 2) (z0 / z) (1 - 1 / g) pixels
    // high. g makes the bottom row 64 pixels high; rows go on until they are 4 high.
    constexpr float kDrop = 1.9f, kNear = 64.0f, kFar = 4.0f;
    const float half_height = 0.5f * float(height);
    // The height must be above about 67, or the bottom row would not fit in the drop and g would
    // turn infinite or negative. At height 480 the drop is 456 pixels, g is 456 / 392, about
    // 1.163, and 19 rows follow.
    const float g = 1.0f / (1.0f - kNear / (kDrop * half_height));
    const int32_t rows = int32_t(std::ceil(std::log(kNear / kFar) / std::log(g)));
    // The columns: cells square in pixels, and the row where they are 10 pixels wide spanning the
    // screen's width.
    const int32_t columns = width / 10;
    // At width 640 there are 64 columns of 0.2 each, which is 64 pixels at the bottom row. Where z
    // has grown 6.4 times they are 10 pixels wide and just span the screen.
    const float column_width = 2.0f * kNear / float(width);  // canonical x per column at z0
    std::vector<SceneTriangle> out;
    out.reserve(size_t(2) * size_t(rows) * size_t(columns));
    auto corner = [&](int32_t cx, int32_t cy) {
        const float ratio = std::pow(g, float(cy));  // z / z0
        const float ground_x = (float(cx) - 0.5f * float(columns)) * column_width;
        SceneVertex v;
        v.x = ground_x / ratio;
        v.y = -1.0f + kDrop * (1.0f - 1.0f / ratio);
        // The bottom row lies at z = -0.05, and each row above multiplies that by g.
        v.w = 1.0f / (-0.05f * ratio);
        v.cosine = 0.5f + 0.4f * std::sin(0.7f * float(cx)) * std::cos(0.9f * float(cy));
        v.s = 0.3f * ground_x;
        v.t = 0.02f * ratio;
        v.u = 4.0f * ground_x;
        v.v = 0.25f * ratio;
        return v;
    };
    for (int32_t cy = 0; cy < rows; ++cy)
        for (int32_t cx = 0; cx < columns; ++cx) {
            const SceneVertex a = corner(cx, cy), b = corner(cx + 1, cy), c = corner(cx, cy + 1), d = corner(cx + 1, cy + 1);
            out.push_back(SceneTriangle{{a, c, b}});
            out.push_back(SceneTriangle{{b, c, d}});
        }
    return out;
}

std::vector<SceneTriangle> make_small_triangles(int32_t count, float area, int32_t width, int32_t height) {
    std::vector<SceneTriangle> out;
    Lcg r{12345};
    // The triangles are right-angled with equal legs, so the leg is the root of twice the area: 50
    // pixels give legs of 10, and on a screen 640 wide dx is 0.03125.
    const float side = std::sqrt(2.0f * area);
    const float dx = 2.0f * side / float(width), dy = 2.0f * side / float(height);
    for (int32_t i = 0; i < count; ++i) {
        // The corner b lies dx below x and c lies dy above y, so x starts at -1 + dx and y ends
        // before 1 - dy. This keeps the whole triangle on the screen as long as neither leg
        // exceeds it.
        const float x = -1.0f + (2.0f - dx) * r.next() + dx;
        const float y = -1.0f + (2.0f - dy) * r.next();
        const float z = -0.9f + 0.7f * r.next();
        auto corner = [&](float cx, float cy) {
            SceneVertex v;
            v.x = cx;
            v.y = cy;
            v.w = 1.0f / z;
            // Each call takes a number from the generator, so a triangle uses six: x, y, z and
            // three cosines. Adding or reordering calls changes the rest of the scene.
            v.cosine = 0.3f + 0.6f * r.next();
            v.s = 0.5f * cx;
            v.t = 0.5f * cy;
            v.u = (cx + 1.0f) * 2.0f;
            v.v = (cy + 1.0f) * 2.0f;
            return v;
        };
        // Going left and then up gives the same winding as the grids' triangles.
        const SceneVertex a = corner(x, y);
        const SceneVertex b = corner(x - dx, y);
        const SceneVertex c = corner(x, y + dy);
        out.push_back(SceneTriangle{{a, b, c}});
    }
    return out;
}

SceneResources::SceneResources(int32_t texture_width, int32_t texture_height) {
    texture_ = std::make_unique<CTvx_Texture>(texture_width, texture_height,
                                              new_texels(texture_width, texture_height, [](int32_t x, int32_t y) {
        // Alpha is full everywhere, and the three patterns differ so that a shifted or swapped
        // texel shows: x = 1, y = 2 gives red 9, green 3 and blue 6.
        return 0xFF000000u | uint32_t((x * 7 + y) & 0xFF) << 16 | uint32_t((x ^ y) & 0xFF) << 8 |
               uint32_t((y * 3) & 0xFF);
    }));
    alpha_texture_ = std::make_unique<CTvx_Texture>(64, 64, new_texels(64, 64, [](int32_t x, int32_t y) {
        // Alpha climbs with x from 0 to 252 in steps of 4, so one row runs from one end of the
        // blend nearly to the other.
        return uint32_t((x * 4) & 0xFF) << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x40u;
    }));
    // Normals tilted in a wave, X and Y biased by 128 in blue and green, Z in red.
    dot3_map_ = std::make_unique<CTvx_Texture>(64, 64, new_texels(64, 64, [](int32_t x, int32_t y) {
        const float nx = 0.4f * std::sin(float(x) * 0.3f), ny = 0.4f * std::cos(float(y) * 0.2f);
        // The squares of nx and ny sum to at most 0.32, so the root is always real and the normal
        // has unit length.
        const float nz = std::sqrt(1.0f - nx * nx - ny * ny);
        return uint32_t(int32_t(nz * 127.0f + 128.0f)) << 16 | uint32_t(int32_t(ny * 127.0f + 128.0f)) << 8 |
               uint32_t(int32_t(nx * 127.0f + 128.0f));
    }));
    for (int i = 0; i < 3; ++i) {
        ramps_[i].resize(256);
        // No channel passes 255, so none spills into its neighbour. At k = 255 ramp 0 holds red
        // 255, green 85, blue 128, and ramp 2 holds red 85, green 255, blue 192.
        for (uint32_t k = 0; k < 256; ++k)
            ramps_[i][k] = (k * (3 - i) / 3) << 16 | (k * (i + 1) / 3) << 8 | (255 - k / (i + 2));
    }
}

// Defined here, where CTvx_Texture is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it.
SceneResources::~SceneResources() = default;

// The header blocks store bare pointers to this object's textures and ramps, so it must live until
// the device has finished with the list. A group must be at least 1, or the loop over the
// triangles would not advance.
void SceneResources::Submit(CTvx_RenderDevice& device, const std::vector<SceneTriangle>& tris,
                            SceneMaterial material, int32_t group) const {
    uint32_t kind = tl::kKindGouraud, layers = 1, flags = 0;
    bool bilinear = false;
    switch (material) {
        case SceneMaterial::Gouraud: break;
        case SceneMaterial::Bilinear: bilinear = true; break;
        case SceneMaterial::Highlight: kind = tl::kKindHighlight; break;
        case SceneMaterial::Transparent: flags = tl::kTransparent; break;
        case SceneMaterial::Bump: kind = tl::kKindBump; break;
        case SceneMaterial::Constant: kind = tl::kKindConstant; break;
        case SceneMaterial::GouraudTwoLayer: layers = 2; break;
        case SceneMaterial::TextureAlpha: kind = tl::kKindConstant; flags = tl::kTextureAlpha; break;
        case SceneMaterial::BilinearTransparent: bilinear = true; flags = tl::kTransparent; break;
        case SceneMaterial::BilinearConstant: bilinear = true; kind = tl::kKindConstant; break;
        case SceneMaterial::GouraudNoDepth: flags = tl::kIgnoreDepth; break;
        case SceneMaterial::BumpTransparent: kind = tl::kKindBump; flags = tl::kTransparent; break;
        case SceneMaterial::BumpNoDepth: kind = tl::kKindBump; flags = tl::kIgnoreDepth; break;
    }
    const bool transparent = (flags & tl::kTransparent) != 0;
    // The vertex loop below must write exactly f floats per corner. One Gouraud layer, for
    // example, takes six: x, y, 1/z, cosine, u and v.
    const int32_t f = tl::vertex_floats(kind, layers);
    const int32_t c = tl::colour_words(kind, layers);
    const uint32_t header = tl::make_header(kind, layers, uint32_t(f), uint32_t(c), flags);
    CTvx_TLPolygonList* list = device.AllocTLPolygonList();
    const CTvx_Texture* layer_texture = material == SceneMaterial::TextureAlpha ? alpha_texture_.get() : texture_.get();
    // The last group takes what is left: 450 triangles in groups of 200 make blocks for 200, 200
    // and 50. An empty scene adds no polygons.
    for (size_t first = 0; first < tris.size(); first += size_t(group)) {
        const int32_t n = int32_t(std::min<size_t>(size_t(group), tris.size() - first));
        tl::Slot* block = list->AllocTLHeader(tl::polygon_block_slots(kind, layers, transparent));
        block[0].set_word(header);
        // Only transparent blocks have this slot. It moves later ones, which is why their slot
        // functions also take the transparent flag.
        if (transparent) block[tl::alpha_slot(kind)].set_word(tl::alpha_word(160));
        // Constant materials carry their colours in the polygon's own words, so they get no ramps
        // here or in the layer loop.
        if (kind != tl::kKindConstant) block[tl::base_ramp_slot(kind)].set_pointer(ramps_[0].data());
        if (kind == tl::kKindBump) {
            block[tl::kNormalLookupSlot].set_pointer(device.GetDot3Map());
            block[tl::dot3_slot(transparent)].set_pointer(dot3_map_.get());
            block[tl::dot3_bilinear_slot(transparent)].set_word(0);
        }
        for (uint32_t l = 0; l < layers; ++l) {
            block[tl::layer_texture_slot(kind, l, transparent)].set_pointer(layer_texture);
            block[tl::layer_bilinear_slot(kind, l, transparent)].set_word(bilinear ? 1 : 0);
            // Ramp 0 is the base, so layer l takes ramp 1 + l. With three ramps, two layers are
            // the limit.
            if (kind != tl::kKindConstant) block[tl::layer_ramp_slot(kind, l, transparent)].set_pointer(ramps_[1 + l].data());
        }
        CTvx_TLPolygon* chain = list->AllocTLPolygons(n);
        CTvx_TLPolygon* p = chain;
        for (int32_t i = 0; i < n; ++i, p = p->next) {
            const SceneTriangle& t = tris[first + size_t(i)];
            // Each polygon gets its own data: c colour words first, then three corners of f
            // floats.
            uint32_t* words = list->AllocTLData(c + 3 * f);
            p->header = block;
            p->vertices = words;
            if (kind == tl::kKindConstant) {
                // The index adds at most 0x3F to 0x40, so only the lowest byte changes and nearby
                // triangles can be told apart. The colours start again with each group.
                words[0] = 0x00203040u + uint32_t(i & 0x3F);
                // Each further word is darker by 0x10 in every channel: 0x00B09070, then
                // 0x00A08060.
                for (int32_t k = 1; k < c; ++k) words[k] = 0x00C0A080u - uint32_t(k * 0x101010);
            }
            for (int32_t k = 0; k < 3; ++k) {
                const SceneVertex& v = t.v[k];
                uint32_t* o = words + c + k * f;
                // The running index packs the floats without gaps, so the order of these writes is
                // the layout itself: position, then the kind's own values, then one pair per
                // layer.
                int32_t j = 0;
                tl::set_float(o, j++, v.x);
                tl::set_float(o, j++, v.y);
                tl::set_float(o, j++, v.w);
                if (kind == tl::kKindGouraud) tl::set_float(o, j++, v.cosine);
                if (kind == tl::kKindHighlight) {
                    tl::set_float(o, j++, v.s);
                    tl::set_float(o, j++, v.t);
                    tl::set_float(o, j++, v.cosine);
                    tl::set_float(o, j++, 0.0f);
                }
                if (kind == tl::kKindBump) {
                    // Moves the highlight pair from around 0 to around 0.5: s = 0.6 gives 0.62, s
                    // = -0.6 gives 0.38.
                    tl::set_float(o, j++, 0.5f + 0.2f * v.s);
                    tl::set_float(o, j++, 0.5f + 0.2f * v.t);
                    tl::set_float(o, j++, 0.0f);
                    tl::set_float(o, j++, 0.0f);
                    tl::set_float(o, j++, v.u * 0.5f);
                    tl::set_float(o, j++, v.v * 0.5f);
                }
                for (uint32_t l = 0; l < layers; ++l) {
                    // The shift in u keeps a second layer from sampling the same texels as the
                    // first, though both use one texture.
                    tl::set_float(o, j++, v.u + 0.37f * float(l));
                    tl::set_float(o, j++, v.v);
                }
            }
        }
        // The chain is added once every polygon in it has its header and vertices.
        list->AddTLPolygons(chain);
    }
}

}  // namespace tvxtest
