// Texture shaders: set-up of the wrap masks, and the point-sampling and bilinear run loops.
#include "render/shaders/ShaderTexture.h"

#include "render/Truncate.h"

#include "render/Config.h"
#include "scene/textures/Texture.h"

namespace {

// The texel every absent texture samples.
const uint32_t kZeroTexel[1] = {0};

using tvx::render::for_each_run;
using tvx::render::RunView;

// The texel index of integer coordinates (arithmetic shifts, so coordinates wrap both ways).
inline uint32_t texel_index(int32_t u, int32_t v, uint32_t u_mask, int32_t v_shift, uint32_t v_mask) {
    // The v shift leaves the row already multiplied by the row length, so OR joins row and column.
    // With 8 texels to a row, v_shift is 13 and v_mask starts at bit 3: column 3 of row 2 gives 3
    // | 16 = 19.
    return (uint32_t(u >> 16) & u_mask) | (uint32_t(v >> v_shift) & v_mask);
}

inline uint32_t weigh(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, const uint16_t* w, int shift) {
    // Filters one byte channel and puts it back in its place. The weights sum to 256, so the sum
    // is at most 256 * 255 = 65280 and the shift by 8 always yields a byte.
    const uint32_t sum = w[0] * ((t00 >> shift) & 0xFF) + w[1] * ((t10 >> shift) & 0xFF) +
                         w[2] * ((t01 >> shift) & 0xFF) + w[3] * ((t11 >> shift) & 0xFF);
    return (sum >> 8) << shift;
}

}  // namespace

#if defined(__SSE2__)
tvx::render::BiMulLanes::BiMulLanes() {
    for (int i = 0; i < 256; ++i) {
        const auto& w = BiMul[size_t(i)];
        // _mm_set_epi16 lists the highest lane first, so w[0] fills the low four lanes and w[1]
        // the high four, matching the order in which weigh unpacks t00 and t10.
        first[i] = _mm_set_epi16(short(w[1]), short(w[1]), short(w[1]), short(w[1]), short(w[0]), short(w[0]),
                                 short(w[0]), short(w[0]));
        second[i] = _mm_set_epi16(short(w[3]), short(w[3]), short(w[3]), short(w[3]), short(w[2]), short(w[2]),
                                  short(w[2]), short(w[2]));
    }
}

const tvx::render::BiMulLanes& tvx::render::bimul_lanes() {
    // The table is built on the first call and shared by every later one.
    static const BiMulLanes lanes;
    return lanes;
}
#endif

// With the default masks of 0, every coordinate reads entry 0, so a shader can sample before
// SetupTexture has been called.
CTvx_ShaderTexture32::CTvx_ShaderTexture32() : texels_(kZeroTexel) {}

void CTvx_ShaderTexture32::SetupTexture(CTvx_Texture* texture) {
    const uint32_t* texels = texture != nullptr ? texture->Get32Bit() : nullptr;
    const uint32_t w = texture != nullptr ? texture->GetWidth() : 0;
    const uint32_t h = texture != nullptr ? texture->GetHeight() : 0;
    if (texels == nullptr || w == 0 || h == 0 || w > tvx::render::kMaxShaderTextureSide ||
        h > tvx::render::kMaxShaderTextureSide) {
        // Masks of 0 turn every coordinate into index 0, the only entry of kZeroTexel. All the
        // addressing fields are reset together, so nothing of an earlier texture remains.
        texels_ = kZeroTexel;
        width_ = 1;
        u_mask_ = 0;
        v_mask_ = 0;
        v_shift_ = 16;
        u_scale_ = 65536.0f;
        v_scale_ = 65536.0f;
        return;
    }
    // Sides that are not powers of two stay inside the texels: the index is at most
    // (w - 1) + (h - 1) << log2(w), which is below w x h.
    int32_t log2w = 16;
    while (((w >> log2w) & 1) == 0) --log2w;
    // Only the pointer is kept, so the texels must stay valid for as long as this shader samples
    // them.
    texels_ = texels;
    width_ = w;
    u_mask_ = w - 1;
    // For a 256 x 256 texture log2w is 8, so v_shift is 8 and v_mask is 255 << 8. Shifting a 16.16
    // v right by 8 instead of 16 is the same as taking its integer row times 256, once the mask
    // has cleared the fraction bits.
    v_mask_ = (h - 1) << log2w;
    v_shift_ = 16 - log2w;
    // A vertex coordinate of 1.0 spans the full side, in 16.16 texels.
    u_scale_ = float(w) * 65536.0f;
    v_scale_ = float(h) * 65536.0f;
}

int32_t CTvx_ShaderTexture32::GetDataSize(int32_t& words, int32_t& count) const {
    words = 2;
    count = 1;
    // This flag makes AddMoniker put the stage on the list that InitTriangle walks.
    return kNeedsInitTriangle;
}

void CTvx_ShaderTexture32::init_planes(const CTvx_TriGradientCalc& g, const uint32_t* values, float bias) {
    using tvx::render::vertex_float;
    // The scales come from SetupTexture, so the texture must be set before the triangle. The bias
    // is taken off after scaling and is therefore in 1/65536 texel, the same distance for any
    // texture size.
    const int32_t n = stride_;
    u_ = tvx::render::plane_of(g, vertex_float(values, 0) * u_scale_ - bias,
                               vertex_float(values, n) * u_scale_ - bias,
                               vertex_float(values, 2 * n) * u_scale_ - bias);
    v_ = tvx::render::plane_of(g, vertex_float(values, 1) * v_scale_ - bias,
                               vertex_float(values, n + 1) * v_scale_ - bias,
                               vertex_float(values, 2 * n + 1) * v_scale_ - bias);
}

void CTvx_ShaderTexture32::InitTriangle(const CTvx_TriGradientCalc& g, const uint32_t* values) {
    init_planes(g, values, 0.0f);
}

void CTvx_ShaderTexture32bilinear::InitTriangle(const CTvx_TriGradientCalc& g, const uint32_t* values) {
    // Half a texel, so that the filter weighs the four texels around the sample point.
    init_planes(g, values, 32768.0f);
}

void CTvx_ShaderTexture32::DoSpans(int32_t spans, int32_t, const Union32* records) {
    // The path is chosen once per batch, and sample is compiled separately for each combination of
    // filter and path.
    if (reference_) sample<false, false>(spans, records);
    else sample<false, true>(spans, records);
}

void CTvx_ShaderTexture32bilinear::DoSpans(int32_t spans, int32_t, const Union32* records) {
    if (reference_) sample<true, false>(spans, records);
    else sample<true, true>(spans, records);
}

template <bool kBilinear, bool kFast>
void CTvx_ShaderTexture32::sample(int32_t spans, const Union32* records) {
    const uint32_t* const texels = texels_;
    const uint32_t u_mask = u_mask_, v_mask = v_mask_, w = width_;
    const int32_t v_shift = v_shift_;
    float eu = 0.0f, fu = 0.0f, ev = 0.0f, fv = 0.0f;
    for_each_run<1>(*binding_, spans, records, [&](const RunView& run, uint32_t* const* p) {
        if (run.new_line) {
            // Start and step change only with the line; further runs on it differ just in their
            // offset.
            eu = run.line->start(u_);
            fu = run.line->step(u_);
            ev = run.line->start(v_);
            fv = run.line->step(v_);
        }
        // Coordinates are held unsigned so that stepping past the range wraps in a defined way.
        // They are turned back to signed before each shift, which keeps negative coordinates
        // wrapping correctly.
        uint32_t u = uint32_t(tvx::render::trunc_i32(eu + fu * run.offset));
        uint32_t v = uint32_t(tvx::render::trunc_i32(ev + fv * run.offset));
        uint32_t* out = p[0];
        for (int32_t pr = 0; pr < run.pair_count; ++pr) {
            const int32_t count = run.pairs[2 * pr].i();
            const float scale = run.pairs[2 * pr + 1].f();
            // The step is truncated once per pair and then added as an integer. Unlike the
            // highlight loop, u and v are not derived again at the next pair, so each pair
            // continues from where the integer steps of the last one ended.
            const uint32_t du = uint32_t(tvx::render::trunc_i32(fu * scale));
            const uint32_t dv = uint32_t(tvx::render::trunc_i32(fv * scale));
            if constexpr (!kBilinear) {
                int32_t j = 0;
                if constexpr (kFast) {
                    // Eight pixels per iteration: the index arithmetic of neighbours overlaps.
                    for (; j + 8 <= count; j += 8) {
                        for (int32_t q = 0; q < 8; ++q) {
                            out[j + q] = texels[texel_index(int32_t(u), int32_t(v), u_mask, v_shift, v_mask)];
                            u += du;
                            v += dv;
                        }
                    }
                }
                // Takes what the blocks of eight leave, or the whole pair on the reference path. A
                // count of 19 gives two blocks and 3 pixels here.
                for (; j < count; ++j) {
                    const uint32_t iu = uint32_t(int32_t(u) >> 16) & u_mask;
                    const uint32_t iv = uint32_t(int32_t(v) >> v_shift) & v_mask;
                    out[j] = texels[iu | iv];
                    u += du;
                    v += dv;
                }
#if defined(__SSE2__)
            } else if (kFast) {
                // Fetched once per pair, so the check of the static table stays out of the pixel
                // loop.
                const tvx::render::BiMulLanes& lanes = tvx::render::bimul_lanes();
                const tvx::render::TexelAddress tex = address();
                const __m128i zero = _mm_setzero_si128();
                for (int32_t j = 0; j < count; ++j) {
                    const __m128i t = tex.bilinear_terms(u, v, lanes);
                    // The low half holds the t00 and t01 terms and the high half the t10 and t11
                    // terms; adding them completes each channel's sum in the low four lanes.
                    const __m128i sum = _mm_add_epi16(t, _mm_srli_si128(t, 8));
                    const uint32_t rgb = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(sum, 8), zero)));
                    // The filter also ran over the alpha byte, but that result is dropped: alpha
                    // comes unfiltered from the first texel, as in the scalar loop below.
                    out[j] = (tex.point(u, v) & 0xFF000000u) | (rgb & 0x00FFFFFFu);
                    u += du;
                    v += dv;
                }
#endif
            } else {
                // Also serves the fast path in builds without SSE2.
                for (int32_t j = 0; j < count; ++j) {
                    const uint32_t iu = uint32_t(int32_t(u) >> 16) & u_mask;
                    const uint32_t iv = uint32_t(int32_t(v) >> v_shift) & v_mask;
                    // The masks wrap the neighbours at the edges. In a 256 x 256 texture, column
                    // 255 is followed by column 0, and row 255 at 65280 plus 256 is masked to row
                    // 0.
                    const uint32_t iu1 = (iu + 1) & u_mask;
                    const uint32_t iv1 = (iv + w) & v_mask;
                    const uint32_t t00 = texels[iu | iv], t10 = texels[iu1 | iv];
                    const uint32_t t01 = texels[iu | iv1], t11 = texels[iu1 | iv1];
                    // The top four fraction bits of each coordinate pick the row. A u fraction of
                    // one half gives 8 and a v fraction of one quarter gives 4, so row 132 holds
                    // the weights 96, 96, 32 and 32.
                    const uint16_t* wt = BiMul[((u >> 12) & 15) * 16 + ((v >> 12) & 15)].data();
                    // Each weigh call returns its channel in its own byte with the others zero, so
                    // OR assembles the pixel.
                    out[j] = (t00 & 0xFF000000u) | weigh(t00, t10, t01, t11, wt, 0) |
                             weigh(t00, t10, t01, t11, wt, 8) | weigh(t00, t10, t01, t11, wt, 16);
                    u += du;
                    v += dv;
                }
            }
            // Pairs of a run are packed back to back in the output, so the next one starts right
            // after this one's pixels.
            out += count;
        }
    });
}
