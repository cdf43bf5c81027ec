// The bump chain's one-pass loop.
#include "render/shaders/FusedBump.h"

#include "render/Truncate.h"
#include "render/shaders/PixelVectors.h"
#include "render/shaders/ShaderAlphaLut.h"
#include "render/shaders/ShaderChains.h"
#include "render/shaders/ShaderCombine.h"
#include "render/shaders/ShaderDot3.h"
#include "render/shaders/ShaderTexture.h"
#include "render/shaders/WideBilinear.h"
#include "render/shaders/WideBump.h"
#include "scene/materials/LightTables.h"

namespace tvx::render {

namespace {

// Compares only the frame pattern: a moniker of 0 must meet an entry whose frame word is all ones,
// and a positive one an entry whose frame word is 0. A list of 0, 0, 1, -1 thus takes just three
// entries, flagged frame, frame, not frame. A binding that is shorter or longer than the list
// fails, and which positive buffer is meant goes unchecked.
bool frame_flags(const CTvx_ShadePixelBuffer* b, const int32_t* moniker) {
    int32_t n = 0;
    for (; moniker[n] >= 0; ++n)
        if (n >= b->count || b->entries[n].frame != (moniker[n] == 0 ? 0xFFFFFFFFu : 0u)) return false;
    return n == b->count;
}

// Exactly the point-sampling stage (the bilinear one derives from it).
const CTvx_ShaderTexture32* point_texture(CTvx_Shader* s) {
    auto* t = dynamic_cast<CTvx_ShaderTexture32*>(s);
    return t != nullptr && dynamic_cast<CTvx_ShaderTexture32bilinear*>(s) == nullptr ? t : nullptr;
}

// One texture's 16.16 coordinates along a run, as the texture stage steps them.
struct Coordinates {
    const CTvx_ShaderTexture32* stage;
    TexelAddress tex;
    // The float line values last for a whole record, while u and v below belong to the current
    // run. The integers are unsigned so that stepping past 32 bits wraps instead of being
    // undefined.
    float e = 0, f = 0, ev = 0, fv = 0;
    uint32_t u = 0, v = 0, du = 0, dv = 0;

    // The cast is unchecked, so the stage must be one that Detect has already found to be a
    // point-sampled texture.
    explicit Coordinates(const CTvx_Shader* s)
        : stage(static_cast<const CTvx_ShaderTexture32*>(s)), tex(stage->address()) {}
    // Only a run with new_line set reads the planes; later runs of the record reuse those values,
    // so runs must come in record order.
    void begin(const RunView& run) {
        if (run.new_line) {
            e = run.line->start(stage->u_plane());
            f = run.line->step(stage->u_plane());
            ev = run.line->start(stage->v_plane());
            fv = run.line->step(stage->v_plane());
        }
        // The position is worked out afresh from the line's start, so truncation does not build up
        // from run to run. A start of 131072 and a step of 32768 at offset 3 give 229376, which is
        // 3.5 texels in 16.16.
        u = uint32_t(trunc_i32(e + f * run.offset));
        v = uint32_t(trunc_i32(ev + fv * run.offset));
    }
    // Needs begin first, for f and fv. The product is truncated, not the step: 1000.75 at scale 2
    // gives 2001, not twice 1000.
    void steps(float scale) {
        du = uint32_t(trunc_i32(f * scale));
        dv = uint32_t(trunc_i32(fv * scale));
    }
    uint32_t next() {
        const uint32_t t = tex.point(u, v);
        u += du;
        v += dv;
        return t;
    }
#if defined(__SSE2__)
    // The texel indices of the next four pixels; u and v move on past them.
    __m128i indices4() {
        // _mm_set_epi32 takes its highest lane first, so lane 0 is the current pixel and lane 3 is
        // three steps on. The unsigned products wrap just as repeated additions in next() would.
        const __m128i u4 = _mm_add_epi32(_mm_set1_epi32(int32_t(u)), _mm_set_epi32(int32_t(3 * du), int32_t(2 * du), int32_t(du), 0));
        const __m128i v4 = _mm_add_epi32(_mm_set1_epi32(int32_t(v)), _mm_set_epi32(int32_t(3 * dv), int32_t(2 * dv), int32_t(dv), 0));
        u += 4 * du;
        v += 4 * dv;
        // The arithmetic shift keeps the sign, and the mask then wraps the coordinate: column -1
        // under a mask of 63 becomes 63. v_shift brings the row bits straight to their place in
        // the index, so no multiplication by a width is needed.
        return _mm_or_si128(_mm_and_si128(_mm_srai_epi32(u4, 16), _mm_set1_epi32(int32_t(tex.u_mask))),
                            _mm_and_si128(_mm_sra_epi32(v4, _mm_cvtsi32_si128(tex.v_shift)),
                                          _mm_set1_epi32(int32_t(tex.v_mask))));
    }
    // The four texels at those indices, in the lanes of one vector.
    __m128i texels4() {
        // Calling indices4 also advances the position, so this may run just once for each group of
        // four pixels.
        alignas(16) uint32_t i[4];
        store4(i, indices4());
        const uint32_t* t = tex.texels;
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(t[i[0]])), _mm_cvtsi32_si128(int32_t(t[i[1]]))),
                                  _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(t[i[2]])), _mm_cvtsi32_si128(int32_t(t[i[3]]))));
    }
#endif
};

}  // namespace

void FusedBump::Detect(CTvx_Shader* const* stages, const CTvx_ShadePixelBuffer* const* bindings, int32_t count) {
    // Cleared first, so that each early return leaves the chain refused even if an earlier call
    // had accepted one.
    active_ = false;
    if (count != 7 && count != 8) return;
    auto* lookup = dynamic_cast<LookupShader*>(stages[4]);
    if (point_texture(stages[0]) == nullptr || dynamic_cast<CTvx_ShaderDummy*>(stages[1]) == nullptr ||
        point_texture(stages[2]) == nullptr || dynamic_cast<CTvx_ShaderDot3*>(stages[3]) == nullptr ||
        lookup == nullptr || lookup->outputs() != 2 || point_texture(stages[5]) == nullptr ||
        dynamic_cast<CTvx_ShaderMultiplyAdd*>(stages[6]) == nullptr)
        return;
    // The types alone do not settle the data flow; the bindings must also show that these six
    // stages work on buffers other than the frame where the loop assumes so.
    if (!frame_flags(bindings[0], Tvx_BufferIdx1) || !frame_flags(bindings[1], Tvx_BufferIdx) ||
        !frame_flags(bindings[2], Tvx_BufferIdx2) || !frame_flags(bindings[3], Tvx_BufferIdx212) ||
        !frame_flags(bindings[4], Tvx_BufferIdx122) || !frame_flags(bindings[5], Tvx_BufferIdx3))
        return;
    transparent_ = count == 8;
    if (!transparent_) {
        if (!frame_flags(bindings[6], Tvx_BufferIdx0312)) return;
        frame_binding_ = bindings[6];
    } else {
        // Here the multiply-add writes to a buffer and the eighth stage brings in the frame, so
        // the frame slot is taken from the last binding.
        if (dynamic_cast<CTvx_ShaderMultiplyConstAdd*>(stages[7]) == nullptr ||
            !frame_flags(bindings[6], Tvx_BufferIdx1312) || !frame_flags(bindings[7], Tvx_BufferIdx001))
            return;
        // Left as it was for an opaque chain, so blend_ may be read only when transparent_ is set.
        blend_ = stages[7];
        frame_binding_ = bindings[7];
    }
    light_ = stages[0];
    normal_ = stages[2];
    lookup_ = lookup;
    texture_ = stages[5];
    active_ = true;
}

// Choosing the template here keeps the transparency test out of the pixel loops. On false nothing
// has been drawn.
bool FusedBump::Run(int32_t spans, int32_t pixels, const Union32* records) const {
    if (!active_) return false;
    if (transparent_) run<true>(spans, pixels, records);
    else run<false>(spans, pixels, records);
    return true;
}

void FusedBump::describe_wide(WideBumpBatch& batch, int32_t pixels) const {
    const auto* light = static_cast<const CTvx_ShaderTexture32*>(light_);
    const auto* normal = static_cast<const CTvx_ShaderTexture32*>(normal_);
    const auto* texture = static_cast<const CTvx_ShaderTexture32*>(texture_);
    batch = WideBumpBatch{{light->address(), normal->address(), texture->address()},
                          {light->u_plane(), normal->u_plane(), texture->u_plane()},
                          {light->v_plane(), normal->v_plane(), texture->v_plane()},
                          lookup_->table(0),
                          lookup_->table(1),
                          lookup_->pairs(),
                          WideVectors() ? lookup_->angle_pairs(pixels) : nullptr,
                          transparent_ ? static_cast<const CTvx_ShaderMultiplyConstAdd*>(blend_)->GetConstant() : 0,
                          transparent_};
}

void FusedBump::DescribeWide(WideBumpBatch& batch) const { describe_wide(batch, 0); }

void FusedBump::CountSpanPixels(int32_t pixels) const {
    // Called for its counting alone, so the result is dropped. The condition matches the one in
    // describe_wide.
    if (WideVectors()) lookup_->angle_pairs(pixels);
}

template <bool kTransparent>
void FusedBump::run(int32_t spans, int32_t pixels, const Union32* records) const {
    Coordinates light(light_), normal(normal_), texture(texture_);
    const LookupShader* const lookup = lookup_;
    const uint32_t* const layer = lookup->table(0);
    const uint32_t* const base = lookup->table(1);
    const uint32_t k = kTransparent ? static_cast<const CTvx_ShaderMultiplyConstAdd*>(blend_)->GetConstant() : 0;
    WideBumpBatch wide;
    describe_wide(wide, pixels);
    // A false answer must mean that no pixel was written: the loops below start again from the
    // first span, and a transparent pixel drawn twice would be blended twice.
    if (WideBumpSpans(wide, spans, records, *frame_binding_->entries[0].slot)) return;
    // One pixel as the stages make it: the light-angle byte of the two maps' texels picks the
    // layer and base colours that the layer's texel is multiplied by and added to.
    const auto pixel = [&](uint32_t* out) {
        // Each next() also steps its map, so every pixel must call it exactly once per map to keep
        // the three in line.
        const uint32_t a = light.next(), b = normal.next();
        const uint32_t x = dot3_byte(a, b);
        const uint32_t colour = multiply_add(texture.next(), layer[x], base[x]);
        *out = kTransparent ? multiply_add(*out, k, colour) : colour;
    };
    for_each_run<1>(*frame_binding_, spans, records, [&](const RunView& run, uint32_t* const* p) {
        light.begin(run);
        normal.begin(run);
        texture.begin(run);
        uint32_t* out = p[0];
        for (int32_t pr = 0; pr < run.pair_count; ++pr) {
            // Pairs hold a pixel count and then a step scale. Positions carry on from one pair to
            // the next; only the steps change.
            const int32_t count = run.pairs[2 * pr].i();
            const float scale = run.pairs[2 * pr + 1].f();
            light.steps(scale);
            normal.steps(scale);
            texture.steps(scale);
            // Both loops share j and the coordinates: a count of 10 takes eight pixels in vectors
            // and leaves two for pixel().
            int32_t j = 0;
#if defined(__SSE2__)
            const __m128i k4 = _mm_set1_epi32(int32_t(k));
            for (; j + 4 <= count; j += 4) {
                alignas(16) uint32_t angle[4];
                store4(angle, dot3_indices4(light.texels4(), normal.texels4()));
                uint32_t x[4];
                // The upper bits of the table entry form the colour index, so an entry of 0x4A80
                // picks colour 0x4A. This has to agree with dot3_byte, or the leftover pixels
                // would differ from their neighbours.
                for (int32_t q = 0; q < 4; ++q) x[q] = uint32_t(ACosInv[angle[q]] >> 8);
                const __m128i l = _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(layer[x[0]])), _mm_cvtsi32_si128(int32_t(layer[x[1]]))),
                                                     _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(layer[x[2]])), _mm_cvtsi32_si128(int32_t(layer[x[3]]))));
                const __m128i b = _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(base[x[0]])), _mm_cvtsi32_si128(int32_t(base[x[1]]))),
                                                     _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(base[x[2]])), _mm_cvtsi32_si128(int32_t(base[x[3]]))));
                __m128i colour = mul_add4(texture.texels4(), l, b);
                // The frame's old pixels must be loaded before the store below overwrites them.
                if constexpr (kTransparent) colour = mul_add4(load4(out + j), k4, colour);
                store4(out + j, colour);
            }
#endif
            for (; j < count; ++j) pixel(out + j);
            out += count;
        }
    });
}

}  // namespace tvx::render
