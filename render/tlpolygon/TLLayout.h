// The one definition of the transformed-and-lit (TL) formats: the polygon header word, the
// header-block layouts of TL polygons and primitives, and the vertex layouts. Every producer
// (mesh processor, clipper, lines, particles, overlays) and the rasterizer go through these.
#pragma once

#include <bit>
#include <cstdint>

namespace tvx::render::tl {

// One slot of a header block. The blocks keep the word indices of the 32-bit layout, but a slot is
// wide enough for a pointer (colour ramps, textures) on a 64-bit build; the kind says which member
// is live, and reading a slot as another kind answers 0 (or null) instead of reinterpreting bits.
class Slot {
public:
    enum class Kind : uint8_t { Empty, Word, Float, Pointer };

    constexpr Slot() = default;
    static constexpr Slot of_word(uint32_t v) { Slot s; s.set_word(v); return s; }
    static constexpr Slot of_float(float v) { Slot s; s.set_float(v); return s; }
    static constexpr Slot of_pointer(const void* p) { Slot s; s.set_pointer(p); return s; }

    constexpr void set_word(uint32_t v) { u_ = v; kind_ = Kind::Word; }
    constexpr void set_float(float v) { f_ = v; kind_ = Kind::Float; }
    constexpr void set_pointer(const void* p) { p_ = p; kind_ = Kind::Pointer; }
    constexpr void clear() { p_ = nullptr; kind_ = Kind::Empty; }

    constexpr Kind kind() const { return kind_; }
    // A float slot read as a word gives its bit pattern, and the other way round.
    constexpr uint32_t as_word() const {
        return kind_ == Kind::Word ? u_ : kind_ == Kind::Float ? std::bit_cast<uint32_t>(f_) : 0u;
    }
    constexpr float as_float() const {
        return kind_ == Kind::Float ? f_ : kind_ == Kind::Word ? std::bit_cast<float>(u_) : 0.0f;
    }
    // Ramps and textures are stored read-only and handed out as the type their reader expects.
    template <class T>
    T* as_pointer() const {
        return kind_ == Kind::Pointer ? static_cast<T*>(const_cast<void*>(p_)) : nullptr;
    }

private:
    union {
        uint32_t u_;
        float f_;
        const void* p_ = nullptr;
    };
    Kind kind_ = Kind::Empty;
};

// One corner of an indexed triangle of a TL primitive.
struct IndexPair {
    uint16_t uv;      // index into the primitive's texture coordinates
    uint16_t vertex;  // index into the primitive's vertex array
};
static_assert(sizeof(IndexPair) == 4);

// Shading kinds (header bits 8-11).
constexpr uint32_t kKindConstant = 2;
constexpr uint32_t kKindGouraud = 3;
constexpr uint32_t kKindHighlight = 4;
constexpr uint32_t kKindBump = 5;

// Header word bits.
constexpr uint32_t kFloatsMask = 0x1F;        // bits 0-4: floats per vertex (F)
constexpr uint32_t kColoursShift = 5;         // bits 5-7: colour words before the vertices (C)
constexpr uint32_t kColoursMask = 0x7;
constexpr uint32_t kKindShift = 8;            // bits 8-11: shading kind
constexpr uint32_t kKindMask = 0xF;
constexpr uint32_t kLayersShift = 12;         // bits 12-15: texture layers (L)
constexpr uint32_t kLayersMask = 0xF;
constexpr uint32_t kTextureAlpha = 1u << 29;  // first layer's texel alpha blends over the frame
constexpr uint32_t kIgnoreDepth = 1u << 30;   // neither depth-tested nor written
constexpr uint32_t kTransparent = 1u << 31;   // alpha word in the block; tested, never written

// The most floats a vertex can have: all that the header's float field can count.
constexpr int32_t kMaxVertexFloats = int32_t(kFloatsMask);

constexpr uint32_t header_floats(uint32_t h) { return h & kFloatsMask; }
constexpr uint32_t header_colours(uint32_t h) { return (h >> kColoursShift) & kColoursMask; }
constexpr uint32_t header_kind(uint32_t h) { return (h >> kKindShift) & kKindMask; }
constexpr uint32_t header_layers(uint32_t h) { return (h >> kLayersShift) & kLayersMask; }
constexpr bool is_texture_alpha(uint32_t h) { return (h & kTextureAlpha) != 0; }
constexpr bool ignores_depth(uint32_t h) { return (h & kIgnoreDepth) != 0; }
constexpr bool is_transparent(uint32_t h) { return (h & kTransparent) != 0; }

constexpr uint32_t make_header(uint32_t kind, uint32_t layers, uint32_t floats, uint32_t colours,
                               uint32_t flags = 0) {
    return (layers & kLayersMask) << kLayersShift | (kind & kKindMask) << kKindShift |
           (colours & kColoursMask) << kColoursShift | (floats & kFloatsMask) | flags;
}

// Alpha word: opacity 0..255 in the top byte (255 opaque), the rest zero.
constexpr uint32_t alpha_word(uint32_t opacity) { return (opacity & 0xFF) << 24; }
constexpr uint32_t alpha_opacity(uint32_t word) { return word >> 24; }

// ---- Vertex layout: x/z, y/z, 1/z, then the kind's shading floats, then (u, v) per layer. ----

constexpr int32_t kVertexX = 0;
constexpr int32_t kVertexY = 1;
constexpr int32_t kVertexW = 2;  // 1/z, negative for visible points
constexpr int32_t kVertexPositionFloats = 3;

// Gouraud: the diffuse cosine; highlight: diffuse and highlight lookup pairs; bump: the
// normal-lookup pair, two zeros and the bump texture's (u, v).
constexpr int32_t shading_floats(uint32_t kind) {
    return kind == kKindGouraud ? 1 : kind == kKindHighlight ? 4 : kind == kKindBump ? 6 : 0;
}
// F = 3 + 2L (constant), 4 + 2L (Gouraud), 7 + 2L (highlight), 9 + 2L (bump).
constexpr int32_t vertex_floats(uint32_t kind, uint32_t layers) {
    return kVertexPositionFloats + shading_floats(kind) + 2 * int32_t(layers);
}
// Float position of layer k's (u, v) inside a vertex.
constexpr int32_t uv_position(uint32_t kind, uint32_t layer) {
    return kVertexPositionFloats + shading_floats(kind) + 2 * int32_t(layer);
}
// C: the constant kind carries its base colour and one colour per layer before the vertices.
constexpr int32_t colour_words(uint32_t kind, uint32_t layers) {
    return kind == kKindConstant ? int32_t(layers) + 1 : 0;
}
// Words of one TL polygon's vertex data: C colour words and three vertices of F floats.
constexpr int32_t polygon_data_words(uint32_t kind, uint32_t layers) {
    return colour_words(kind, layers) + 3 * vertex_floats(kind, layers);
}
// The same from a header word, as readers of finished polygons see it.
constexpr int32_t polygon_data_words(uint32_t header) {
    return int32_t(header_colours(header)) + 3 * int32_t(header_floats(header));
}

inline float get_float(const uint32_t* words, int32_t i) { return std::bit_cast<float>(words[i]); }
inline void set_float(uint32_t* words, int32_t i, float v) { words[i] = std::bit_cast<uint32_t>(v); }

// ---- Header blocks of TL polygons. "a" is 1 when the block holds an alpha word. ----
//   constant:  header, [alpha]                                   | per layer: bilinear, texture
//   Gouraud:   header, base ramp, [alpha]                        | per layer: ramp, bilinear, texture
//   highlight: header, -, base ramp, -, -, -, [alpha]            | per layer: -, ramp, bilinear, texture
//   bump:      header, -, base ramp, -, normal map, -, [alpha], Dot3 map, bilinear
//                                                                | per layer: -, ramp, bilinear, texture

constexpr int32_t kHeaderSlot = 0;
constexpr int32_t kNormalLookupSlot = 4;  // bump: the device's normal-lookup map

// Slot of the alpha word (present only when the header has kTransparent), or -1.
constexpr int32_t alpha_slot(uint32_t kind) {
    return kind == kKindConstant ? 1 : kind == kKindGouraud ? 2 : kind == kKindHighlight || kind == kKindBump ? 6 : -1;
}
// Slot of the base ramp (Gouraud, highlight) or base look-up table (bump), or -1.
constexpr int32_t base_ramp_slot(uint32_t kind) {
    return kind == kKindGouraud ? 1 : kind == kKindHighlight || kind == kKindBump ? 2 : -1;
}
// Bump: the material's Dot3 map and its bilinear flag, right after the alpha word.
constexpr int32_t dot3_slot(bool transparent) { return 6 + int32_t(transparent); }
constexpr int32_t dot3_bilinear_slot(bool transparent) { return 7 + int32_t(transparent); }

// Words per layer group and where the groups start.
constexpr int32_t layer_group_words(uint32_t kind) {
    return kind == kKindConstant ? 2 : kind == kKindGouraud ? 3 : 4;
}
constexpr int32_t first_layer_slot(uint32_t kind, bool transparent) {
    const int32_t a = int32_t(transparent);
    return kind == kKindConstant ? 1 + a : kind == kKindGouraud ? 2 + a : kind == kKindHighlight ? 6 + a : 8 + a;
}
constexpr int32_t layer_group_slot(uint32_t kind, uint32_t layer, bool transparent) {
    return first_layer_slot(kind, transparent) + int32_t(layer) * layer_group_words(kind);
}
// Inside a group the texture is last and the bilinear flag just before it; the layer ramp (not
// in constant blocks) comes before the flag.
constexpr int32_t layer_texture_slot(uint32_t kind, uint32_t layer, bool transparent) {
    return layer_group_slot(kind, layer, transparent) + layer_group_words(kind) - 1;
}
constexpr int32_t layer_bilinear_slot(uint32_t kind, uint32_t layer, bool transparent) {
    return layer_texture_slot(kind, layer, transparent) - 1;
}
constexpr int32_t layer_ramp_slot(uint32_t kind, uint32_t layer, bool transparent) {
    return kind == kKindConstant ? -1 : layer_texture_slot(kind, layer, transparent) - 2;
}
// Slots a polygon header block uses: 1 + 2L, 2 + 3L, 6 + 4L, 8 + 4L, one more with an alpha word.
constexpr int32_t polygon_block_slots(uint32_t kind, uint32_t layers, bool transparent) {
    return first_layer_slot(kind, transparent) + int32_t(layers) * layer_group_words(kind);
}

// ---- Header blocks of TL primitives: never transparent; the constant kind keeps its colours in
// the block: header, base colour | per layer: layer colour, bilinear, texture. The other kinds are
// laid out as the polygon blocks without an alpha word. ----

constexpr int32_t kPrimitiveBaseColourSlot = 1;

constexpr int32_t primitive_layer_words(uint32_t kind) { return kind == kKindConstant ? 3 : layer_group_words(kind); }
constexpr int32_t primitive_layer_group_slot(uint32_t kind, uint32_t layer) {
    return kind == kKindConstant ? 2 + 3 * int32_t(layer) : layer_group_slot(kind, layer, false);
}
constexpr int32_t primitive_layer_colour_slot(uint32_t layer) { return 2 + 3 * int32_t(layer); }
constexpr int32_t primitive_layer_texture_slot(uint32_t kind, uint32_t layer) {
    return primitive_layer_group_slot(kind, layer) + primitive_layer_words(kind) - 1;
}
constexpr int32_t primitive_layer_bilinear_slot(uint32_t kind, uint32_t layer) {
    return primitive_layer_texture_slot(kind, layer) - 1;
}
constexpr int32_t primitive_layer_ramp_slot(uint32_t kind, uint32_t layer) {
    return kind == kKindConstant ? -1 : primitive_layer_texture_slot(kind, layer) - 2;
}
constexpr int32_t primitive_block_slots(uint32_t kind, uint32_t layers) {
    return kind == kKindConstant ? 2 + 3 * int32_t(layers) : polygon_block_slots(kind, layers, false);
}
// Float position at which a primitive's first-layer (u, v) is inserted: 3, 4 or 7 (constant,
// Gouraud, highlight); the primitive's own vertices then hold F - 2 floats.
constexpr int32_t primitive_texture_slot(uint32_t kind) { return uv_position(kind, 0); }
constexpr int32_t kNoTextureSlot = -1;

}  // namespace tvx::render::tl
