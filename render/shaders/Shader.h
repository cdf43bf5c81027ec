// The span shader interface: span records, the triangle's gradient record, buffer bindings and the
// walk over a batch of records that every shader stage shares.
#pragma once

#include <bit>
#include <cstdint>

#include "render/Config.h"
#include "render/TriangleRules.h"

// One word of a span record: an integer or a float, as its position in the record says.
struct Union32 {
    uint32_t u;

    int32_t i() const { return int32_t(u); }
    float f() const { return std::bit_cast<float>(u); }
    static Union32 of_int(int32_t v) { return Union32{uint32_t(v)}; }
    static Union32 of_float(float v) { return Union32{std::bit_cast<uint32_t>(v)}; }
};

// What the shaders need to turn three vertex values into screen gradients: with dx1 = X1 - X0,
// dy1 = Y1 - Y0, dx2 = X2 - X0, dy2 = Y2 - Y0 and A = dx1 dy2 - dx2 dy1.
struct CTvx_TriGradientCalc {
    float dy1_a;  // dy1 / A
    float dy2_a;  // dy2 / A
    float dx1_a;  // dx1 / A
    float dx2_a;  // dx2 / A
    float x0;
    float y0;
};

namespace tvx::render {

// A value's screen plane: value(x, y) = gx x + gy y + g0.
struct Plane {
    float gx;
    float gy;
    float g0;
};

// The plane through the values a0, a1, a2 at the triangle's vertices; the operation order is part
// of the picture.
inline Plane plane_of(const CTvx_TriGradientCalc& g, float a0, float a1, float a2) {
    const rules::PlaneLanes<float> p = rules::plane_lanes(g.dy1_a, g.dy2_a, g.dx1_a, g.dx2_a, g.x0, g.y0, a0, a1, a2);
    return Plane{p.gx, p.gy, p.g0};
}

// The interpolation line of one span record: where it starts and how y follows x along it.
struct SpanLine {
    float x;
    float y;
    float slope;

    // The plane's value at the line start, and its change per unit of line parameter.
    float start(const Plane& p) const { return p.gx * x + p.gy * y + p.g0; }
    float step(const Plane& p) const { return p.gx + p.gy * slope; }
};

// A vertex value read from the filler's vertex words.
inline float vertex_float(const uint32_t* v, int32_t i) { return std::bit_cast<float>(v[i]); }

}  // namespace tvx::render

// The buffers one stage is bound to, in moniker order (output first). An entry addresses a slot of
// the span buffer table; the frame flag marks index 0, which stands for the render frame: such an
// entry starts at each span's first pixel and skips the hidden pixels, while a scratch entry
// advances one word per visible pixel, so scratch buffers hold the batch packed.
struct CTvx_ShadePixelBuffer {
    struct Entry {
        uint32_t* const* slot = nullptr;
        uint32_t frame = 0;
    };
    Entry entries[tvx::render::kMaxBindings];
    int32_t count = 0;
};

class CTvx_Shader {
public:
    // GetDataSize flag: the stage derives gradients from the triangle's vertices.
    static constexpr int32_t kNeedsInitTriangle = 2;

    CTvx_Shader() = default;
    CTvx_Shader(const CTvx_Shader&) = delete;
    CTvx_Shader& operator=(const CTvx_Shader&) = delete;
    virtual ~CTvx_Shader() = default;

    // Shades the visible pixels of `spans` records; `pixels` is their total.
    virtual void DoSpans(int32_t spans, int32_t pixels, const Union32* records) = 0;
    // `values` points at this stage's first data word of vertex 0; vertex k's words are k strides on.
    virtual void InitTriangle(const CTvx_TriGradientCalc&, const uint32_t*) {}
    // Per-vertex data words consumed, a second count, and the flags answered.
    virtual int32_t GetDataSize(int32_t& words, int32_t& count) const = 0;

    // Binds the stage for the chain about to draw: the chain's data words and this binding.
    void Init(int32_t total, int32_t offset, const CTvx_ShadePixelBuffer* binding) {
        (void)offset;
        binding_ = binding;
        stride_ = total + 3;
    }
    // The plain per-pixel path instead of the specialised loops; both give the same pixels.
    void SetReferencePath(bool on) { reference_ = on; }
    bool IsReferencePath() const { return reference_; }

protected:
    // The buffer an entry addresses at the start of a batch (the frame base for index 0).
    uint32_t* buffer(int32_t entry) const { return *binding_->entries[entry].slot; }
    bool is_frame(int32_t entry) const { return binding_->entries[entry].frame != 0; }
    // True when no entry of the stage is the frame, so the batch is one packed array per entry.
    bool scratch_only() const {
        for (int32_t i = 0; i < binding_->count; ++i)
            if (binding_->entries[i].frame != 0) return false;
        return true;
    }

    const CTvx_ShadePixelBuffer* binding_ = nullptr;
    int32_t stride_ = 3;
    bool reference_ = false;
};

namespace tvx::render {

// One visible run of a span record as the walk hands it to a stage.
struct RunView {
    const SpanLine* line;
    float offset;          // position of the run's first pixel along the line
    const Union32* pairs;  // (count, scale) pairs
    int32_t pair_count;
    int32_t pixels;        // sum of the pair counts
    // The first run of its record. Stages that keep a line's start values across its runs must
    // take them afresh here: `line` is the walk's one slot, refilled for every record, so its
    // address cannot tell one record's line from the next.
    bool new_line;
};

// Walks a batch run by run: fn(const RunView&, uint32_t* const* p) gets, for each of the stage's
// N bound entries, the address of the run's first pixel in that buffer. Frame entries start at
// each record's first pixel and skip the hidden pixels before each run; scratch entries are packed.
template <int N, class Fn>
inline void for_each_run(const CTvx_ShadePixelBuffer& b, int32_t spans, const Union32* rec, Fn&& fn) {
    uint32_t* p[N > 0 ? N : 1];
    for (int32_t i = 0; i < N; ++i) p[i] = *b.entries[i].slot;
    for (int32_t s = 0; s < spans; ++s) {
        const SpanLine line{rec[3].f(), rec[4].f(), rec[5].f()};
        for (int32_t i = 0; i < N; ++i)
            if (b.entries[i].frame != 0) p[i] = *b.entries[i].slot + rec[2].u;
        int32_t w = kSpanHeaderWords;
        bool new_line = true;
        while (rec[w].u != kSpanEnd) {
            const int32_t skip = rec[w].i();
            RunView run{&line, rec[w + 1].f(), rec + w + 2, 0, 0, new_line};
            new_line = false;
            w += 2;
            while (rec[w].i() > 0) {
                run.pixels += rec[w].i();
                ++run.pair_count;
                w += 2;
            }
            for (int32_t i = 0; i < N; ++i)
                if (b.entries[i].frame != 0) p[i] -= skip;
            fn(static_cast<const RunView&>(run), static_cast<uint32_t* const*>(p));
            for (int32_t i = 0; i < N; ++i) p[i] += run.pixels;
        }
        rec += rec[1].i();
    }
}

// Runs fn.template operator()<N, kFast>() for a shader of 1, 2 or 3 outputs (more count as 3) on its
// specialised path (kFast) or its reference one, so that each count gets a loop of its own.
template <class Fn>
inline void with_outputs(int32_t outputs, bool fast, Fn&& fn) {
    switch (outputs) {
        case 1: fast ? fn.template operator()<1, true>() : fn.template operator()<1, false>(); break;
        case 2: fast ? fn.template operator()<2, true>() : fn.template operator()<2, false>(); break;
        default: fast ? fn.template operator()<3, true>() : fn.template operator()<3, false>(); break;
    }
}

// Per-channel arithmetic on 0x00RRGGBB words (blue, green, red; the top byte of a result is 0).
inline uint32_t channel(uint32_t word, int shift) { return (word >> shift) & 0xFF; }

}  // namespace tvx::render
