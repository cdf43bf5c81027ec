// The rasterizer: chain wiring, header-block set-up and the polygon and primitive walks.
#include "render/raster/TLPolygonRasterizerSoft.h"

#include <cassert>

#include "render/tlpolygon/TLLayout.h"
#include "scene/textures/Texture.h"

namespace tl = tvx::render::tl;
using tvx::render::ShaderId;

// Turns lists of triangles into runs of vertex pointers for the filler whose shader chain suits
// their header block. The constructor maps each ShaderId to a stage object, Init builds a filler
// per chain key from that table, and SetRenderSize supplies the span buffers; Rasterize needs a
// device and the buffers. The stage objects are members shared by the chains, so set_up() reloads
// them for each group, and a group's triangles must be drawn before the next group is set up.
CTvx_TLPolygonRasterizerSoft::CTvx_TLPolygonRasterizerSoft() {
    CTvx_Shader** s = shaders_;
    s[int(ShaderId::AlphaLut1)] = &alpha_lut1_;
    s[int(ShaderId::AlphaLut2)] = &alpha_lut2_;
    s[int(ShaderId::AlphaLut3)] = &alpha_lut3_;
    s[int(ShaderId::Constant1)] = &constant1_;
    s[int(ShaderId::Constant2)] = &constant2_;
    s[int(ShaderId::Constant3)] = &constant3_;
    s[int(ShaderId::Gouraud1)] = &gouraud1_;
    s[int(ShaderId::Gouraud2)] = &gouraud2_;
    s[int(ShaderId::Gouraud3)] = &gouraud3_;
    s[int(ShaderId::Phong1)] = &phong1_;
    s[int(ShaderId::Phong2)] = &phong2_;
    s[int(ShaderId::Phong3)] = &phong3_;
    for (int i = 0; i < 4; ++i) {
        s[int(ShaderId::T0) + i] = &point_[i];
        s[int(ShaderId::B0) + i] = &bilinear_[i];
        s[int(ShaderId::Multiply0) + i] = &multiply_[i];
        s[int(ShaderId::AlphaBlend0) + i] = &alpha_blend_[i];
        s[int(ShaderId::ABI0) + i] = &alpha_blend_inv_[i];
        s[int(ShaderId::MA0) + i] = &multiply_add_[i];
        s[int(ShaderId::MCA0) + i] = &multiply_const_add_[i];
    }
    s[int(ShaderId::Dot3)] = &dot3_;
    s[int(ShaderId::Add)] = &add_;
    s[int(ShaderId::Dummy)] = &dummy_;
    fillers_ = std::make_unique<std::unique_ptr<CTvx_PolyFiller>[]>(size_t(filler_count_));
}

CTvx_TLPolygonRasterizerSoft::~CTvx_TLPolygonRasterizerSoft() = default;

// Each key gets a filler, even one without a chain, whose manager then has no stages added;
// set_up() tests for that. The fillers take the address of target_, and the managers that of
// scratch_block_, because refresh_target() and SetRenderSize() rewrite those members in place.
void CTvx_TLPolygonRasterizerSoft::Init(const tvx::render::FillTargetSource* device) {
    device_ = device;
    for (int32_t key = 0; key < filler_count_; ++key) {
        auto filler = std::make_unique<CTvx_PolyFiller>();
        filler->SetTarget(&target_);
        const tvx::render::Chain chain = tvx::render::chain_for_key(key);
        if (chain.count > 0) {
            CTvx_ShaderManager* m = filler->GetShaderManager();
            m->SetBuffers(span_table_, &scratch_block_);
            for (int32_t i = 0; i < chain.count; ++i)
                m->AddMoniker(shaders_[int(chain.stages[i].shader)], chain.stages[i].moniker);
        }
        fillers_[size_t(key)] = std::move(filler);
    }
    no_chain_ = std::make_unique<CTvx_PolyFiller>();
    no_chain_->SetTarget(&target_);
}

// The height is not used, as the buffers hold spans of one row. A negative width counts as 0,
// leaving just the padding. Pointers into the old block end with the release.
void CTvx_TLPolygonRasterizerSoft::SetRenderSize(int32_t width, int32_t) {
    const int64_t words = int64_t(tvx::render::kSpanBuffers) * (int64_t(width > 0 ? width : 0) + tvx::render::kSpanBufferPad);
    scratch_.release();
    scratch_block_ = scratch_.reserve(words);
    // The division is exact, since words is a multiple of kSpanBuffers: at width 640 each buffer
    // starts 640 + kSpanBufferPad words after the one before.
    for (int32_t i = 0; i < tvx::render::kSpanBuffers; ++i)
        span_table_[i] = scratch_block_ + int64_t(i) * (words / tvx::render::kSpanBuffers);
}

// The rasterizer keeps ownership. The result is null for a key out of range, and for a valid key
// before Init() has filled its entry.
CTvx_PolyFiller* CTvx_TLPolygonRasterizerSoft::GetFiller(int32_t key) const {
    return key >= 0 && key < filler_count_ && fillers_ ? fillers_[size_t(key)].get() : nullptr;
}

// Fillers exist only once Init() has built them, so a call before that reaches the shaders alone.
void CTvx_TLPolygonRasterizerSoft::SetReferencePath(bool on) {
    for (CTvx_Shader* s : shaders_)
        if (s != nullptr) s->SetReferencePath(on);
    for (int32_t key = 0; key < filler_count_; ++key)
        if (fillers_[size_t(key)]) fillers_[size_t(key)]->SetReferencePath(on);
    if (no_chain_) no_chain_->SetReferencePath(on);
}

// no_chain_ is left out of the sum: its triangles take part in the depth test but shade nothing.
int64_t CTvx_TLPolygonRasterizerSoft::GetShadedPixels() const {
    int64_t n = 0;
    for (int32_t key = 0; key < filler_count_; ++key)
        if (fillers_[size_t(key)]) n += fillers_[size_t(key)]->GetShadedPixels();
    return n;
}

// Primitives are drawn before polygons. A true result means that the device and span buffers were
// there, not that anything was drawn.
bool CTvx_TLPolygonRasterizerSoft::Rasterize(CTvx_TLPrimitive* primitives, CTvx_TLPolygon* polygons) {
    if (device_ == nullptr || scratch_block_ == nullptr) return false;
    for (CTvx_TLPrimitive* p = primitives; p != nullptr; p = p->next) InternalRasterize(p);
    if (polygons != nullptr) InternalRasterize(polygons);
    return true;
}

CTvx_ShaderTexture32* CTvx_TLPolygonRasterizerSoft::tex(int32_t k, bool bilinear) {
    return bilinear ? static_cast<CTvx_ShaderTexture32*>(&bilinear_[k]) : &point_[k];
}

void CTvx_TLPolygonRasterizerSoft::set_textures(uint32_t kind, uint32_t layers, bool bilinear,
                                                CTvx_Texture* const* layer_textures, CTvx_Texture* normal_map,
                                                CTvx_Texture* dot3_map) {
    // Without a bump stage, layer i simply uses texture unit i. With one, the normal lookup and
    // the dot3 map take units too, and the layers move: a single layer keeps unit 0 and the maps
    // take 1 and 2, while two layers go to units 2 and 3 behind the maps. These places must match
    // the texture shaders the key's chain names.
    if (kind != tl::kKindBump) {
        for (uint32_t i = 0; i < layers; ++i) tex(int32_t(i), bilinear)->SetupTexture(layer_textures[i]);
        return;
    }
    // The normal-lookup stage always samples points; the stages after it follow the flags.
    if (layers == 0) {
        point_[0].SetupTexture(normal_map);
        tex(1, bilinear)->SetupTexture(dot3_map);
    } else if (layers == 1) {
        point_[1].SetupTexture(normal_map);
        tex(2, bilinear)->SetupTexture(dot3_map);
        tex(0, bilinear)->SetupTexture(layer_textures[0]);
    } else {
        point_[0].SetupTexture(normal_map);
        tex(1, bilinear)->SetupTexture(dot3_map);
        tex(2, bilinear)->SetupTexture(layer_textures[0]);
        tex(3, bilinear)->SetupTexture(layer_textures[1]);
    }
}

// Reads layers + 1 words from c, base colour first, so the caller must have that many there.
void CTvx_TLPolygonRasterizerSoft::set_constants(int32_t layers, const uint32_t* c) {
    if (layers == 0) constant1_.Init(c[0]);
    else if (layers == 1) constant2_.Init(c[0], c[1]);
    else constant3_.Init(c[0], c[1], c[2]);
}

// Reads a header block once for all triangles that share it, loads the shared shaders and picks
// the filler. The early returns that refuse a block leave g.draw as Group starts it, and both
// walks draw only when it is set.
CTvx_TLPolygonRasterizerSoft::Group CTvx_TLPolygonRasterizerSoft::set_up(const tl::Slot* header, bool primitive) {
    Group g;
    const uint32_t h = header[tl::kHeaderSlot].as_word();
    const uint32_t kind = tl::header_kind(h);
    const uint32_t layers = tl::header_layers(h);
    const bool ignore_depth = tl::ignores_depth(h);
    // Primitives ignore the transparency and texture-alpha flags, so their key and slot numbers
    // are those of an opaque block.
    const bool transparent = !primitive && tl::is_transparent(h);
    const bool texture_alpha = !primitive && tl::is_texture_alpha(h);
    const int32_t floats = int32_t(tl::header_floats(h));
    if (primitive && kind < tl::kKindConstant) return g;  // kinds 0 and 1 draw nothing at all

    // The key is first made without bilinear sampling, because those flags lie in slots that
    // depend on the kind and are read further down. A negative key means no chain.
    const int32_t key = tvx::render::chain_key(kind, layers, transparent, false, texture_alpha);
    CTvx_PolyFiller* filler = key >= 0 ? fillers_[size_t(key)].get() : nullptr;
    const bool chained = filler != nullptr && filler->GetShaderManager()->GetStageCount() > 0;
    if (!chained) {
        // No chain: nothing is shaded, but the triangles still take part in the depth test.
        g.filler = no_chain_.get();
        g.stride = floats > 3 ? floats : 3;
        // Zero constants sends the polygons down the run path, with no colours to set for each
        // triangle.
        if (!primitive) g.constants = 0;
        g.filler->SetTransparent(transparent);
        g.filler->SetIgnoreZ(ignore_depth);
        g.filler->Init();
        g.draw = true;
        return g;
    }

    // Read the block as its kind lays it out, and hand it to the chain's shaders.
    bool bilinear = false;
    CTvx_Texture* textures[2] = {nullptr, nullptr};
    const uint32_t* ramps[2] = {nullptr, nullptr};
    for (uint32_t i = 0; i < layers; ++i) {
        const int32_t flag_slot = primitive ? tl::primitive_layer_bilinear_slot(kind, i) : tl::layer_bilinear_slot(kind, i, transparent);
        const int32_t texture_slot = primitive ? tl::primitive_layer_texture_slot(kind, i) : tl::layer_texture_slot(kind, i, transparent);
        // One flagged layer makes the whole chain bilinear: with layer 0 clear and layer 1 set,
        // both layers are set up on bilinear units.
        if (header[flag_slot].as_word() != 0) bilinear = true;
        textures[i] = header[texture_slot].as_pointer<CTvx_Texture>();
        if (kind != tl::kKindConstant) {
            const int32_t ramp_slot = primitive ? tl::primitive_layer_ramp_slot(kind, i) : tl::layer_ramp_slot(kind, i, transparent);
            ramps[i] = header[ramp_slot].as_pointer<const uint32_t>();
        }
    }
    const uint32_t* base = kind != tl::kKindConstant ? header[tl::base_ramp_slot(kind)].as_pointer<const uint32_t>() : nullptr;
    CTvx_Texture* normal_map = nullptr;
    CTvx_Texture* dot3_map = nullptr;
    if (kind == tl::kKindBump) {
        normal_map = header[tl::kNormalLookupSlot].as_pointer<CTvx_Texture>();
        dot3_map = header[tl::dot3_slot(transparent)].as_pointer<CTvx_Texture>();
        if (header[tl::dot3_bilinear_slot(transparent)].as_word() != 0) bilinear = true;
    }
    switch (kind) {
        case tl::kKindGouraud:
            if (layers == 0) gouraud1_.Init(base);
            else if (layers == 1) gouraud2_.Init(base, ramps[0]);
            else gouraud3_.Init(base, ramps[0], ramps[1]);
            break;
        case tl::kKindHighlight:
            if (layers == 0) phong1_.Init(base);
            else if (layers == 1) phong2_.Init(base, ramps[0]);
            else phong3_.Init(base, ramps[0], ramps[1]);
            break;
        case tl::kKindBump:
            if (layers == 0) alpha_lut1_.Init(base);
            else if (layers == 1) alpha_lut2_.Init(base, ramps[0]);
            else alpha_lut3_.Init(base, ramps[0], ramps[1]);
            break;
        default: break;
    }
    set_textures(kind, layers, bilinear, textures, normal_map, dot3_map);
    if (transparent) {
        // The complement of the alpha word, with its top byte copied into all four. For
        // 0x40000000, k is 0xBF000000 and the constant 0xBFBFBFBF. This needs the alpha in the top
        // byte alone; lower bits would be mixed into the other bytes.
        const uint32_t k = 0xFF000000u - header[tl::alpha_slot(kind)].as_word();
        multiply_const_add_[3].SetConstant(k | k >> 8 | k >> 16 | k >> 24);
    }
    // The textures went to the point or bilinear units above, so the filler must be the one whose
    // chain reads the same units.
    const int32_t final_key = bilinear ? (key | tvx::render::kKeyBilinear) : key;
    g.filler = fillers_[size_t(final_key)].get();
    g.stride = g.filler->GetEntrySize();
    // A vertex layout shorter than the chain reads would make the shaders read past the polygon.
    if (floats != g.stride) return g;
    // A primitive's colours stand in its header and are set once here. A polygon carries its own
    // in front of its vertices, so only their number is noted: one layer gives 2, the base and the
    // layer. The header may declare more colours than that, but not fewer.
    if (kind == tl::kKindConstant) {
        if (primitive) {
            uint32_t c[3] = {header[tl::kPrimitiveBaseColourSlot].as_word(), 0, 0};
            for (uint32_t i = 0; i < layers; ++i) c[i + 1] = header[tl::primitive_layer_colour_slot(i)].as_word();
            set_constants(int32_t(layers), c);
        } else {
            g.constants = int32_t(layers) + 1;
            if (int32_t(tl::header_colours(h)) < g.constants) return g;
        }
    }
    g.filler->SetTransparent(transparent);
    g.filler->SetIgnoreZ(ignore_depth);
    g.filler->Init();
    g.draw = true;
    return g;
}

// Assigned in place, as the fillers were given the address of target_. Without a device the target
// is an empty one.
void CTvx_TLPolygonRasterizerSoft::refresh_target() {
    target_ = device_ != nullptr ? device_->GetFillTarget() : tvx::render::FillTarget{};
}

void CTvx_TLPolygonRasterizerSoft::InternalRasterize(CTvx_TLPolygon* first) {
    refresh_target();
    CTvx_TLPolygon* p = first;
    // The last node only ends the list and is not drawn, so a list of one node draws nothing.
    while (p != nullptr && p->next != nullptr) {
        const tl::Slot* header = p->header;
        if (header == nullptr) {
            p = p->next;
            continue;
        }
        const Group g = set_up(header, false);
        const int32_t colours = int32_t(tl::header_colours(header[tl::kHeaderSlot].as_word()));
        // The group's triangles go to the filler in runs, which read the frame's buffers once;
        // triangles with constant colours of their own one at a time, as each sets the chain.
        const uint32_t* run[kRunLength];
        int32_t n = 0;
        // A group is a stretch of neighbours with the same header pointer; an equal block at
        // another address starts a new group and a new set-up.
        do {
            if (g.draw && p->vertices != nullptr) {
                if (g.constants > 0) {
                    set_constants(g.constants - 1, p->vertices);
                    g.filler->Render(p->vertices + colours, g.stride);
                } else {
                    // Only the pointer is kept, so the polygon's vertices must stay in place until
                    // the run is rendered.
                    run[n++] = p->vertices + colours;
                    if (n == kRunLength) {
                        g.filler->RenderRun(run, n, g.stride);
                        n = 0;
                    }
                }
            }
            p = p->next;
        } while (p->next != nullptr && p->header == header);
        // The rest of the run has to go out before the next set_up() changes the shaders it is
        // drawn with.
        if (n > 0) g.filler->RenderRun(run, n, g.stride);
    }
}

void CTvx_TLPolygonRasterizerSoft::InternalRasterize(CTvx_TLPrimitive* primitive) {
    if (primitive == nullptr || primitive->header == nullptr || primitive->count <= 2) return;
    if (primitive->triangles == nullptr || primitive->vertices == nullptr) return;
    refresh_target();
    const Group g = set_up(primitive->header, true);
    if (!g.draw) return;
    const int32_t n = g.stride;
    const int32_t slot = primitive->texture_slot;
    // The inserted (u, v) must leave room for the words behind it.
    assert(slot < 0 || slot <= n - 2);
    if (slot >= 0 && (slot > n - 2 || primitive->texture_coordinates == nullptr)) return;
    const int32_t stored = slot >= 0 ? n - 2 : n;
    // Each triangle's corners are copied into one slot of a run, as the polygon lists lay them out.
    uint32_t buffer[kRunLength][3 * tl::kMaxVertexFloats];
    const uint32_t* run[kRunLength];
    if (n > tl::kMaxVertexFloats) return;
    const float* vertices = primitive->vertices;
    const float* uvs = primitive->texture_coordinates;
    // count is the number of corners, and a leftover one or two are dropped: 7 corners give 2
    // triangles.
    const int32_t triangles = primitive->count / 3;
    for (int32_t t = 0; t < triangles; ++t) {
        const int32_t k = t % kRunLength;
        for (int32_t c = 0; c < 3; ++c) {
            const tl::IndexPair corner = primitive->triangles[3 * t + c];
            const float* v = vertices + size_t(corner.vertex) * size_t(stored);
            uint32_t* out = buffer[k] + c * n;
            if (slot < 0) {
                for (int32_t i = 0; i < n; ++i) out[i] = std::bit_cast<uint32_t>(v[i]);
            } else {
                // The stored vertex lacks the (u, v), which is put in at slot. With n = 8 and slot
                // = 3, v[0..2] go to out[0..2], the pair to out[3] and out[4], and v[3..5] to
                // out[5..7].
                for (int32_t i = 0; i < slot; ++i) out[i] = std::bit_cast<uint32_t>(v[i]);
                out[slot] = std::bit_cast<uint32_t>(uvs[2 * size_t(corner.uv)]);
                out[slot + 1] = std::bit_cast<uint32_t>(uvs[2 * size_t(corner.uv) + 1]);
                for (int32_t i = slot; i < n - 2; ++i) out[i + 2] = std::bit_cast<uint32_t>(v[i]);
            }
        }
        run[k] = buffer[k];
        // Flushes when the buffer is full or the triangles end. The next triangle then overwrites
        // buffer[0], so RenderRun must be done with the corners when it returns.
        if (k == kRunLength - 1 || t == triangles - 1) g.filler->RenderRun(run, k + 1, n);
    }
}
