// One-pass loops for the common textured chains.
#include "render/shaders/FusedChain.h"

#include "fileformat/Bytes.h"
#include "render/shaders/ShaderChains.h"
#include "render/shaders/ShaderCombine.h"
#include "render/shaders/ShaderConstant.h"
#include "render/shaders/ShaderGouraud.h"
#include "render/shaders/ShaderTexture.h"

namespace tvx::render {

namespace {

bool bound_to(const CTvx_ShadePixelBuffer* b, const int32_t* moniker) {
    int32_t n = 0;
    for (; moniker[n] >= 0; ++n)
        if (n >= b->count || b->entries[n].frame != (moniker[n] == 0 ? 0xFFFFFFFFu : 0u)) return false;
    return n == b->count;
}

// Runs shorter than this on average are shaded in one pass; longer ones gain more from the
// stage-by-stage loops, which combine four pixels at a time.
constexpr int32_t kShortRun = 12;

}  // namespace

void FusedChain::Detect(CTvx_Shader* const* stages, const CTvx_ShadePixelBuffer* const* bindings, int32_t count) {
    kind_ = Kind::None;
    if (count != 3 && count != 4) return;
    auto* ramp = dynamic_cast<RampShader*>(stages[0]);
    auto* constant = dynamic_cast<CTvx_ShaderConstant2*>(stages[0]);
    auto* texture = dynamic_cast<CTvx_ShaderTexture32*>(stages[1]);
    auto* ma = dynamic_cast<CTvx_ShaderMultiplyAdd*>(stages[2]);
    if ((ramp == nullptr || ramp->outputs() != 2) && constant == nullptr) return;
    if (texture == nullptr || dynamic_cast<CTvx_ShaderTexture32bilinear*>(stages[1]) != nullptr || ma == nullptr) return;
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
    if (kind_ == Kind::None || pixels >= kShortRun * spans) return false;
    if (kind_ == Kind::Ramp) transparent_ ? run<true, true>(spans, records) : run<true, false>(spans, records);
    else transparent_ ? run<false, true>(spans, records) : run<false, false>(spans, records);
    return true;
}

template <bool kRamp, bool kTransparent>
void FusedChain::run(int32_t spans, const Union32* records) const {
    const auto* texture = static_cast<const CTvx_ShaderTexture32*>(texture_);
    const RampShader* ramp = kRamp ? static_cast<const RampShader*>(source_) : nullptr;
    const uint32_t* layer_ramp = kRamp ? ramp->ramp(0) : nullptr;
    const uint32_t* base_ramp = kRamp ? ramp->ramp(1) : nullptr;
    uint32_t layer_colour = 0, base_colour = 0;
    if constexpr (!kRamp) {
        const auto* c = static_cast<const CTvx_ShaderConstant2*>(source_);
        layer_colour = c->output(0);
        base_colour = c->output(1);
    }
    const uint32_t k = kTransparent ? static_cast<const CTvx_ShaderMultiplyConstAdd*>(blend_)->GetConstant() : 0;
    float eg = 0, fg = 0, eu = 0, fu = 0, ev = 0, fv = 0;
    for_each_run<1>(*frame_binding_, spans, records, [&](const RunView& run, uint32_t* const* p) {
        if (run.new_line) {
            if constexpr (kRamp) {
                eg = run.line->start(ramp->plane());
                fg = run.line->step(ramp->plane());
            }
            eu = run.line->start(texture->u_plane());
            fu = run.line->step(texture->u_plane());
            ev = run.line->start(texture->v_plane());
            fv = run.line->step(texture->v_plane());
        }
        uint32_t g = kRamp ? uint32_t(tvx::ftoi(eg + fg * run.offset)) : 0;
        uint32_t u = uint32_t(tvx::ftoi(eu + fu * run.offset));
        uint32_t v = uint32_t(tvx::ftoi(ev + fv * run.offset));
        uint32_t* out = p[0];
        for (int32_t pr = 0; pr < run.pair_count; ++pr) {
            const int32_t count = run.pairs[2 * pr].i();
            const float scale = run.pairs[2 * pr + 1].f();
            const uint32_t dg = kRamp ? uint32_t(tvx::ftoi(fg * scale)) : 0;
            const uint32_t du = uint32_t(tvx::ftoi(fu * scale));
            const uint32_t dv = uint32_t(tvx::ftoi(fv * scale));
            for (int32_t j = 0; j < count; ++j) {
                uint32_t layer = layer_colour, base = base_colour;
                if constexpr (kRamp) {
                    const uint32_t idx = ramp_index(int32_t(g));
                    layer = layer_ramp[idx];
                    base = base_ramp[idx];
                    g += dg;
                }
                const uint32_t colour = multiply_add(texture->point(u, v), layer, base);
                out[j] = kTransparent ? multiply_add(out[j], k, colour) : colour;
                u += du;
                v += dv;
            }
            out += count;
        }
    });
}

}  // namespace tvx::render
