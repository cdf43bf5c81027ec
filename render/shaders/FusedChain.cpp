// One-pass loops for the common textured chains.
#include "render/shaders/FusedChain.h"

#include "render/Truncate.h"
#include "render/shaders/PixelVectors.h"
#include "render/shaders/ShaderChains.h"
#include "render/shaders/ShaderCombine.h"
#include "render/shaders/ShaderConstant.h"
#include "render/shaders/ShaderGouraud.h"
#include "render/shaders/ShaderTexture.h"
#include "render/shaders/WideBilinear.h"

namespace tvx::render {

namespace {

bool bound_to(const CTvx_ShadePixelBuffer* b, const int32_t* moniker) {
    int32_t n = 0;
    for (; moniker[n] >= 0; ++n)
        if (n >= b->count || b->entries[n].frame != (moniker[n] == 0 ? 0xFFFFFFFFu : 0u)) return false;
    return n == b->count;
}


// What both fused loops share: the colour source (a ramp pair at an interpolated position, or two
// constants), the interpolation lines of the current record and the integer steps of each pair.
template <bool kRamp>
class FusedSource {
public:
    FusedSource(const CTvx_Shader* source, const CTvx_ShaderTexture32* texture) : texture_(texture) {
        if constexpr (kRamp) {
            ramp_ = static_cast<const RampShader*>(source);
            layer_ramp_ = ramp_->ramp(0);
            base_ramp_ = ramp_->ramp(1);
        } else {
            const auto* c = static_cast<const CTvx_ShaderConstant2*>(source);
            layer_colour_ = c->output(0);
            base_colour_ = c->output(1);
        }
    }
    // The positions at the run's first pixel; a record's first run takes its line's start values.
    void begin_run(const RunView& run, uint32_t& g, uint32_t& u, uint32_t& v) {
        if (run.new_line) {
            if constexpr (kRamp) {
                eg_ = run.line->start(ramp_->plane());
                fg_ = run.line->step(ramp_->plane());
            }
            eu_ = run.line->start(texture_->u_plane());
            fu_ = run.line->step(texture_->u_plane());
            ev_ = run.line->start(texture_->v_plane());
            fv_ = run.line->step(texture_->v_plane());
        }
        g = kRamp ? uint32_t(trunc_i32(eg_ + fg_ * run.offset)) : 0;
        u = uint32_t(trunc_i32(eu_ + fu_ * run.offset));
        v = uint32_t(trunc_i32(ev_ + fv_ * run.offset));
    }
    // The per-pixel steps of a pair of the given scale.
    void steps(float scale, uint32_t& dg, uint32_t& du, uint32_t& dv) const {
        dg = kRamp ? uint32_t(trunc_i32(fg_ * scale)) : 0;
        du = uint32_t(trunc_i32(fu_ * scale));
        dv = uint32_t(trunc_i32(fv_ * scale));
    }
    // The layer and base colours at ramp position g, which then moves on by dg.
    void colours(uint32_t& g, uint32_t dg, uint32_t& layer, uint32_t& base) const {
        if constexpr (kRamp) {
            const uint32_t idx = ramp_index(int32_t(g));
            layer = layer_ramp_[idx];
            base = base_ramp_[idx];
            g += dg;
        } else {
            layer = layer_colour_;
            base = base_colour_;
        }
    }

    // The colour source widened for the vector loops: the ramp pair table (null for constant
    // colours), and the two constants as mul_add1_wide takes them.
    const RampPairs* pairs() const {
        if constexpr (kRamp) return &ramp_->pairs();
        return nullptr;
    }
    uint32_t layer_colour() const { return layer_colour_; }
    uint32_t base_colour() const { return base_colour_; }

    // The colour source as the 256-bit loop reads it (null ramps: constant colours).
    void describe(WideBilinearRun& run) const {
        run.pairs = pairs();
        run.layer_colour = layer_colour_;
        run.base_colour = base_colour_;
    }

private:
    const CTvx_ShaderTexture32* texture_;
    const RampShader* ramp_ = nullptr;
    const uint32_t* layer_ramp_ = nullptr;
    const uint32_t* base_ramp_ = nullptr;
    uint32_t layer_colour_ = 0;
    uint32_t base_colour_ = 0;
    float eg_ = 0, fg_ = 0, eu_ = 0, fu_ = 0, ev_ = 0, fv_ = 0;
};

// The shared parts of one batch's or one span's shading: the source, the texel addressing and the
// transparency constant, and the loop of each sampling form over one visible run.
template <bool kRamp, bool kTransparent>
class FusedRuns {
public:
    FusedRuns(const CTvx_Shader* source, const CTvx_Shader* texture, const CTvx_Shader* blend)
        : texture_(static_cast<const CTvx_ShaderTexture32*>(texture)),
          source_(source, texture_),
          tex_(texture_->address()),
          k_(kTransparent ? static_cast<const CTvx_ShaderMultiplyConstAdd*>(blend)->GetConstant() : 0) {}

    void point(const RunView& run, uint32_t* out) {
        uint32_t g, u, v;
        source_.begin_run(run, g, u, v);
        for (int32_t pr = 0; pr < run.pair_count; ++pr) {
            const int32_t count = run.pairs[2 * pr].i();
            uint32_t dg, du, dv;
            source_.steps(run.pairs[2 * pr + 1].f(), dg, du, dv);
            int32_t j = 0;
#if defined(__SSE2__)
            if (WideVectors()) {
                WideBilinearRun wide{tex_, nullptr, 0, 0, k_, kTransparent};
                source_.describe(wide);
                j = WidePoint(wide, g, dg, u, du, v, dv, out, count);
            }
            j += point4(g, dg, u, du, v, dv, out + j, count - j);
#endif
            for (; j < count; ++j) {
                pixel(g, dg, u, v, out + j);
                u += du;
                v += dv;
            }
            out += count;
        }
    }

    // The point-sampled form of one affine span with its depth test in the same pass: each visible
    // run starts from its own position along the line, as the run list's records would give it, and
    // runs follow each other at the offsets the record writer adds up. Answers the visible count.
    template <DepthSpan::Mode kMode>
    int32_t tested_point(const DepthSpan& d, uint32_t* out, const SpanLine& line, float pos) {
        int32_t* const depth = d.depth;
        const int32_t n = d.count;
        uint32_t z = uint32_t(trunc_i32(d.start));
        const uint32_t step = uint32_t(trunc_i32(d.step));
        const auto visible = [&](int32_t k) { return kMode == DepthSpan::Mode::Ignore || int32_t(z) > depth[k]; };
        int32_t k = 0, shown = 0;
        bool new_line = true;
        uint32_t dg = 0, du = 0, dv = 0;
        while (true) {
            const int32_t begin = k;
            if (k < n && visible(k)) {
                const RunView run{&line, pos, nullptr, 0, 0, new_line};
                uint32_t g, u, v;
                source_.begin_run(run, g, u, v);
                if (new_line) source_.steps(1.0f, dg, du, dv);
                new_line = false;
                do {
                    if constexpr (kMode == DepthSpan::Mode::TestUpdate) depth[k] = int32_t(z);
                    pixel(g, dg, u, v, out + k);
                    u += du;
                    v += dv;
                    z += step;
                    ++k;
                } while (k < n && visible(k));
                shown += k - begin;
            }
            pos += float(k - begin);
            if (k >= n) break;
            const int32_t hidden = k;
            while (k < n && !visible(k)) {
                z += step;
                ++k;
            }
            pos += float(k - hidden);
            if (k >= n) break;
        }
        return shown;
    }

#if defined(__SSE2__)
    void bilinear(const RunView& run, uint32_t* out);
#endif

private:
    int32_t wide_pixels(uint32_t& g, uint32_t dg, uint32_t& u, uint32_t du, uint32_t& v, uint32_t dv, uint32_t* out,
                        int32_t count) const {
        if (!WideVectors()) return 0;
        WideBilinearRun run{tex_, nullptr, 0, 0, k_, kTransparent};
        source_.describe(run);
        return WideBilinear(run, g, dg, u, du, v, dv, out, count);
    }

public:

private:
#if defined(__SSE2__)
    // The pixels of one pair four at a time, with the same integer positions, texels, ramp entries
    // and colour arithmetic as pixel(): a lane's coordinates start j steps on (wrapping as j single
    // steps do), and the texel and ramp indices of the four come from one vector computation.
    // Moves g, u and v on past the pixels shaded and answers their count (a multiple of 4; the
    // rest is left to pixel()).
    int32_t point4(uint32_t& g, uint32_t dg, uint32_t& u, uint32_t du, uint32_t& v, uint32_t dv, uint32_t* out,
                   int32_t count) const {
        const int32_t n = count & ~3;
        if (n == 0) return 0;
        const __m128i zero = _mm_setzero_si128();
        __m128i g4 = _mm_add_epi32(_mm_set1_epi32(int32_t(g)), _mm_set_epi32(int32_t(3 * dg), int32_t(2 * dg), int32_t(dg), 0));
        __m128i u4 = _mm_add_epi32(_mm_set1_epi32(int32_t(u)), _mm_set_epi32(int32_t(3 * du), int32_t(2 * du), int32_t(du), 0));
        __m128i v4 = _mm_add_epi32(_mm_set1_epi32(int32_t(v)), _mm_set_epi32(int32_t(3 * dv), int32_t(2 * dv), int32_t(dv), 0));
        const __m128i dg4 = _mm_set1_epi32(int32_t(4 * dg)), du4 = _mm_set1_epi32(int32_t(4 * du));
        const __m128i dv4 = _mm_set1_epi32(int32_t(4 * dv));
        const __m128i u_mask = _mm_set1_epi32(int32_t(tex_.u_mask)), v_mask = _mm_set1_epi32(int32_t(tex_.v_mask));
        const __m128i v_shift = _mm_cvtsi32_si128(tex_.v_shift);
        const __m128i last_entry = _mm_set1_epi32(kRampEntries - 1);
        const __m128i k4 = _mm_set1_epi32(int32_t(k_));
        const uint32_t* const texels = tex_.texels;
        const RampPairs* const pairs = source_.pairs();
        // Constant colours: both pixels of a vector take the same widened pair.
        const __m128i layer_c = _mm_unpacklo_epi64(widen_high(source_.layer_colour()), widen_high(source_.layer_colour()));
        const __m128i base_c = _mm_unpacklo_epi64(widen(source_.base_colour()), widen(source_.base_colour()));
        alignas(16) uint32_t texel_index[4];
        alignas(16) uint32_t entry[4];
        for (int32_t j = 0; j < n; j += 4) {
            store4(texel_index, _mm_or_si128(_mm_and_si128(_mm_srai_epi32(u4, 16), u_mask),
                                             _mm_and_si128(_mm_sra_epi32(v4, v_shift), v_mask)));
            __m128i layer01 = layer_c, layer23 = layer_c, base01 = base_c, base23 = base_c;
            if constexpr (kRamp) {
                // ramp_index in 16-bit lanes: the integer part (|i| < 2^15) clamps to 0..255 in the
                // low half, and the high half, 0 or -1, goes to 0.
                const __m128i i = _mm_srai_epi32(g4, 16);
                store4(entry, _mm_min_epi16(_mm_max_epi16(i, zero), last_entry));
                const auto pair = [](const uint64_t* table, uint32_t a, uint32_t b) {
                    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + a)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + b)));
                };
                layer01 = pair(pairs->layer, entry[0], entry[1]);
                layer23 = pair(pairs->layer, entry[2], entry[3]);
                base01 = pair(pairs->base, entry[0], entry[1]);
                base23 = pair(pairs->base, entry[2], entry[3]);
                g4 = _mm_add_epi32(g4, dg4);
            }
            const __m128i t01 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(texels[texel_index[0]])),
                                                   _mm_cvtsi32_si128(int32_t(texels[texel_index[1]])));
            const __m128i t23 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(texels[texel_index[2]])),
                                                   _mm_cvtsi32_si128(int32_t(texels[texel_index[3]])));
            // The high half of a byte times a layer byte shifted up by 8 is floor(product / 256);
            // the top lanes of the pairs are 0, so the top byte comes out 0, and sums below 510
            // saturate to 255 in the pack as the scalar clamp does.
            const __m128i r01 = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(t01, zero), layer01), base01);
            const __m128i r23 = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(t23, zero), layer23), base23);
            __m128i colour = _mm_packus_epi16(r01, r23);
            if constexpr (kTransparent) colour = mul_add4(load4(out + j), k4, colour);
            store4(out + j, colour);
            u4 = _mm_add_epi32(u4, du4);
            v4 = _mm_add_epi32(v4, dv4);
        }
        if constexpr (kRamp) g += uint32_t(n) * dg;
        u += uint32_t(n) * du;
        v += uint32_t(n) * dv;
        return n;
    }
#endif

    // One point-sampled pixel: the texel at (u, v) times the layer colour plus the base colour at
    // ramp position g (which moves on by dg), blended over the frame when transparent.
    void pixel(uint32_t& g, uint32_t dg, uint32_t u, uint32_t v, uint32_t* out) const {
        uint32_t layer, base;
        source_.colours(g, dg, layer, base);
#if defined(__SSE2__)
        const uint32_t colour = mul_add1(tex_.point(u, v), layer, base);
        *out = kTransparent ? mul_add1(*out, k_, colour) : colour;
#else
        const uint32_t colour = multiply_add(tex_.point(u, v), layer, base);
        *out = kTransparent ? multiply_add(*out, k_, colour) : colour;
#endif
    }

    const CTvx_ShaderTexture32* texture_;
    FusedSource<kRamp> source_;
    TexelAddress tex_;
    uint32_t k_;
};

#if defined(__SSE2__)
template <bool kRamp, bool kTransparent>
void FusedRuns<kRamp, kTransparent>::bilinear(const RunView& run, uint32_t* out) {
    const BiMulLanes& lanes = bimul_lanes();
    const __m128i zero = _mm_setzero_si128();
    const __m128i k4 = _mm_set1_epi32(int32_t(k_));
    const __m128i rgb_mask = _mm_set1_epi32(0x00FFFFFF);
    uint32_t g, u, v;
    source_.begin_run(run, g, u, v);
    // The texture's filtered channels never leave their 16-bit lanes: the multiply-add with the
    // colour source follows straight on them, and only its result is narrowed to bytes (the
    // filtered alpha byte would be dropped by the multiply-add anyway).
    for (int32_t pr = 0; pr < run.pair_count; ++pr) {
        const int32_t count = run.pairs[2 * pr].i();
        uint32_t dg, du, dv;
        source_.steps(run.pairs[2 * pr + 1].f(), dg, du, dv);
        // Eight pixels at a time where the processor has 256-bit vectors.
        int32_t j = wide_pixels(g, dg, u, du, v, dv, out, count);
        if (j == count) {
            out += count;
            continue;
        }
        // The texel indices and weight rows of four pixels come from one vector computation on
        // the lanes' coordinates (stepping them by 4 du wraps as four steps of du do); each
        // pixel's colours go into vectors one by one (never a wide load of narrow stores, which
        // stalls).
        __m128i u4 = _mm_add_epi32(_mm_set1_epi32(int32_t(u)), _mm_set_epi32(int32_t(3 * du), int32_t(2 * du), int32_t(du), 0));
        __m128i v4 = _mm_add_epi32(_mm_set1_epi32(int32_t(v)), _mm_set_epi32(int32_t(3 * dv), int32_t(2 * dv), int32_t(dv), 0));
        const __m128i du4 = _mm_set1_epi32(int32_t(4 * du));
        const __m128i dv4 = _mm_set1_epi32(int32_t(4 * dv));
        alignas(16) uint32_t index[4][4];
        alignas(16) uint32_t row[4];
        auto pixel = [&](int32_t q, __m128i& t, __m128i& layer, __m128i& base) {
            t = TexelAddress::weigh(tex_.texels[index[0][q]], tex_.texels[index[1][q]], tex_.texels[index[2][q]],
                                    tex_.texels[index[3][q]], row[q], lanes);
            uint32_t l, b;
            source_.colours(g, dg, l, b);
            layer = _mm_cvtsi32_si128(int32_t(l));
            base = _mm_cvtsi32_si128(int32_t(b));
        };
        // Where every pixel's right-hand texels lie straight behind its left-hand ones (no wrap at
        // the texture's right edge), each pair comes in one 8-byte load.
        auto paired = [&](int32_t q, __m128i& t, __m128i& layer, __m128i& base) {
            t = TexelAddress::weigh_pairs(tex_.texels + index[0][q], tex_.texels + index[2][q], row[q], lanes);
            uint32_t l, b;
            source_.colours(g, dg, l, b);
            layer = _mm_cvtsi32_si128(int32_t(l));
            base = _mm_cvtsi32_si128(int32_t(b));
        };
        const __m128i one = _mm_set1_epi32(1);
        for (; j + 4 <= count; j += 4) {
            __m128i iv[4], rv;
            tex_.bilinear_indices4(u4, v4, iv, rv);
            const __m128i adjacent = _mm_and_si128(_mm_cmpeq_epi32(iv[1], _mm_add_epi32(iv[0], one)),
                                                   _mm_cmpeq_epi32(iv[3], _mm_add_epi32(iv[2], one)));
            for (int32_t i = 0; i < 4; ++i) store4(index[i], iv[i]);
            store4(row, rv);
            u4 = _mm_add_epi32(u4, du4);
            v4 = _mm_add_epi32(v4, dv4);
            __m128i t0, t1, t2, t3, l0, l1, l2, l3, b0, b1, b2, b3;
            if (_mm_movemask_ps(_mm_castsi128_ps(adjacent)) == 0xF) {
                paired(0, t0, l0, b0);
                paired(1, t1, l1, b1);
                paired(2, t2, l2, b2);
                paired(3, t3, l3, b3);
            } else {
                pixel(0, t0, l0, b0);
                pixel(1, t1, l1, b1);
                pixel(2, t2, l2, b2);
                pixel(3, t3, l3, b3);
            }
            u += 4 * du;
            v += 4 * dv;
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1)), 8);
            const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)), 8);
            const __m128i l4 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(l0, l1), _mm_unpacklo_epi32(l2, l3));
            const __m128i b4 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(b0, b1), _mm_unpacklo_epi32(b2, b3));
            const __m128i rlo = mul_add2_wide(lo, _mm_unpacklo_epi8(l4, zero), _mm_unpacklo_epi8(b4, zero));
            const __m128i rhi = mul_add2_wide(hi, _mm_unpackhi_epi8(l4, zero), _mm_unpackhi_epi8(b4, zero));
            // Sums stay below 510: the unsigned saturation of the pack is the clamp to 255.
            __m128i colour = _mm_and_si128(_mm_packus_epi16(rlo, rhi), rgb_mask);
            if constexpr (kTransparent) colour = mul_add4(load4(out + j), k4, colour);
            store4(out + j, colour);
        }
        for (; j < count; ++j) {
            const __m128i t = tex_.bilinear_terms(u, v, lanes);
            uint32_t layer, base;
            source_.colours(g, dg, layer, base);
            const __m128i filtered = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_si128(t, 8)), 8);
            const __m128i r = mul_add2_wide(filtered, _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(layer)), zero),
                                            _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(base)), zero));
            const uint32_t colour = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, zero))) & 0x00FFFFFFu;
            out[j] = kTransparent ? mul_add1(out[j], k_, colour) : colour;
            u += du;
            v += dv;
        }
        out += count;
    }
}
#endif

}  // namespace

void FusedChain::Detect(CTvx_Shader* const* stages, const CTvx_ShadePixelBuffer* const* bindings, int32_t count) {
    kind_ = Kind::None;
    if (count != 3 && count != 4) return;
    auto* ramp = dynamic_cast<RampShader*>(stages[0]);
    auto* constant = dynamic_cast<CTvx_ShaderConstant2*>(stages[0]);
    auto* texture = dynamic_cast<CTvx_ShaderTexture32*>(stages[1]);
    auto* ma = dynamic_cast<CTvx_ShaderMultiplyAdd*>(stages[2]);
    if ((ramp == nullptr || ramp->outputs() != 2) && constant == nullptr) return;
    if (texture == nullptr || ma == nullptr) return;
    bilinear_ = dynamic_cast<CTvx_ShaderTexture32bilinear*>(stages[1]) != nullptr;
#if !defined(__SSE2__)
    if (bilinear_) return;
#endif
    if (!bound_to(bindings[0], Tvx_BufferIdx23) || !bound_to(bindings[1], Tvx_BufferIdx1)) return;
    transparent_ = count == 4;
    if (!transparent_) {
        if (!bound_to(bindings[2], Tvx_BufferIdx0123)) return;
        frame_binding_ = bindings[2];
    } else {
        if (dynamic_cast<CTvx_ShaderMultiplyConstAdd*>(stages[3]) == nullptr || !bound_to(bindings[2], Tvx_BufferIdx1123) ||
            !bound_to(bindings[3], Tvx_BufferIdx001))
            return;
        blend_ = stages[3];
        frame_binding_ = bindings[3];
    }
    source_ = stages[0];
    texture_ = stages[1];
    kind_ = ramp != nullptr ? Kind::Ramp : Kind::Constant;
}

bool FusedChain::Run(int32_t spans, int32_t pixels, const Union32* records) const {
    if (kind_ == Kind::None) return false;
#if defined(__SSE2__)
    if (bilinear_) {
        if (kind_ == Kind::Ramp)
            transparent_ ? run_bilinear<true, true>(spans, records) : run_bilinear<true, false>(spans, records);
        else transparent_ ? run_bilinear<false, true>(spans, records) : run_bilinear<false, false>(spans, records);
        return true;
    }
#endif
#if !defined(__SSE2__)
    if (pixels >= kShortRun * spans) return false;
#else
    (void)pixels;
#endif
    if (kind_ == Kind::Ramp) transparent_ ? run<true, true>(spans, records) : run<true, false>(spans, records);
    else transparent_ ? run<false, true>(spans, records) : run<false, false>(spans, records);
    return true;
}

void FusedChain::DescribeWide(WideChainBatch& batch) const {
    const auto* texture = static_cast<const CTvx_ShaderTexture32*>(texture_);
    batch = WideChainBatch{texture->address(), Plane{}, texture->u_plane(), texture->v_plane(), nullptr, 0, 0, 0,
                           transparent_, bilinear_};
    if (kind_ == Kind::Ramp) {
        const auto* ramp = static_cast<const RampShader*>(source_);
        batch.g = ramp->plane();
        batch.pairs = &ramp->pairs();
    } else {
        const auto* c = static_cast<const CTvx_ShaderConstant2*>(source_);
        batch.layer_colour = c->output(0);
        batch.base_colour = c->output(1);
    }
    if (transparent_) batch.blend = static_cast<const CTvx_ShaderMultiplyConstAdd*>(blend_)->GetConstant();
}

bool FusedChain::run_wide(int32_t spans, const Union32* records) const {
    WideChainBatch batch;
    DescribeWide(batch);
    return WideChainSpans(batch, spans, records, *frame_binding_->entries[0].slot);
}

template <bool kRamp, bool kTransparent>
void FusedChain::run(int32_t spans, const Union32* records) const {
    if (run_wide(spans, records)) return;
    FusedRuns<kRamp, kTransparent> runs(source_, texture_, blend_);
    for_each_run<1>(*frame_binding_, spans, records,
                    [&](const RunView& run, uint32_t* const* p) { runs.point(run, p[0]); });
}

#if defined(__SSE2__)
template <bool kRamp, bool kTransparent>
void FusedChain::run_bilinear(int32_t spans, const Union32* records) const {
    if (run_wide(spans, records)) return;
    FusedRuns<kRamp, kTransparent> runs(source_, texture_, blend_);
    for_each_run<1>(*frame_binding_, spans, records,
                    [&](const RunView& run, uint32_t* const* p) { runs.bilinear(run, p[0]); });
}
#endif

int32_t FusedChain::ShadeAffineSpan(uint32_t* row, int32_t start, float xl, float centre, const int32_t* runs,
                                    int32_t run_count) const {
#if defined(__SSE2__)
    if (bilinear_) {
        if (kind_ == Kind::Ramp)
            return transparent_ ? affine_span<true, true, true>(row, start, xl, centre, runs, run_count)
                                : affine_span<true, false, true>(row, start, xl, centre, runs, run_count);
        return transparent_ ? affine_span<false, true, true>(row, start, xl, centre, runs, run_count)
                            : affine_span<false, false, true>(row, start, xl, centre, runs, run_count);
    }
#endif
    if (kind_ == Kind::Ramp)
        return transparent_ ? affine_span<true, true, false>(row, start, xl, centre, runs, run_count)
                            : affine_span<true, false, false>(row, start, xl, centre, runs, run_count);
    return transparent_ ? affine_span<false, true, false>(row, start, xl, centre, runs, run_count)
                        : affine_span<false, false, false>(row, start, xl, centre, runs, run_count);
}

template <bool kRamp, bool kTransparent, bool kBilinear>
int32_t FusedChain::affine_span(uint32_t* row, int32_t start, float xl, float centre, const int32_t* runs,
                                int32_t run_count) const {
    FusedRuns<kRamp, kTransparent> shade(source_, texture_, blend_);
    // The record this span would have made: the line level through (xl, centre), one pair of unit
    // scale per visible run, each run's offset along the line counted on from the span's first
    // pixel centre in the same float steps.
    const SpanLine line{xl, centre, 0.0f};
    float pos = float(start) + 0.5f - xl;
    bool new_line = true;
    int32_t visible = 0;
    for (int32_t i = 0; i < run_count; ++i) {
        const int32_t e = runs[i];
        const int32_t magnitude = e < 0 ? -e : e;
        if (e > 0) {
            const Union32 pair[2] = {Union32::of_int(e), Union32::of_float(1.0f)};
            const RunView run{&line, pos, pair, 1, e, new_line};
            new_line = false;
#if defined(__SSE2__)
            if constexpr (kBilinear) shade.bilinear(run, row);
            else shade.point(run, row);
#else
            shade.point(run, row);
#endif
            visible += e;
        }
        pos += float(magnitude);
        row += magnitude;
    }
    return visible;
}

FusedChain::TestedSpan FusedChain::TestedSpanFor(DepthSpan::Mode mode) const {
    using Mode = DepthSpan::Mode;
    if (kind_ == Kind::None || bilinear_) return nullptr;
    const bool ramp = kind_ == Kind::Ramp;
    switch (mode) {
        case Mode::Test:
            if (ramp) return transparent_ ? &tested_span<true, true, Mode::Test> : &tested_span<true, false, Mode::Test>;
            return transparent_ ? &tested_span<false, true, Mode::Test> : &tested_span<false, false, Mode::Test>;
        case Mode::TestUpdate:
            if (ramp) return transparent_ ? &tested_span<true, true, Mode::TestUpdate> : &tested_span<true, false, Mode::TestUpdate>;
            return transparent_ ? &tested_span<false, true, Mode::TestUpdate> : &tested_span<false, false, Mode::TestUpdate>;
        case Mode::Ignore: break;
    }
    if (ramp) return transparent_ ? &tested_span<true, true, Mode::Ignore> : &tested_span<true, false, Mode::Ignore>;
    return transparent_ ? &tested_span<false, true, Mode::Ignore> : &tested_span<false, false, Mode::Ignore>;
}

template <bool kRamp, bool kTransparent, DepthSpan::Mode kMode>
int32_t FusedChain::tested_span(const FusedChain& chain, const DepthSpan& depth, uint32_t* row, int32_t start, float xl,
                                float centre) {
    FusedRuns<kRamp, kTransparent> shade(chain.source_, chain.texture_, chain.blend_);
    return shade.template tested_point<kMode>(depth, row, SpanLine{xl, centre, 0.0f}, float(start) + 0.5f - xl);
}

}  // namespace tvx::render
