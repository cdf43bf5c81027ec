// Highlight shaders: the squared distance from the highlight centre, interpolated from the
// vertices' highlight coordinates, looked up in the highlight table and then in colour ramps.
#pragma once

#include "render/shaders/Shader.h"

namespace tvx::render {

class HighlightShader : public CTvx_Shader {
public:
    void InitTriangle(const CTvx_TriGradientCalc& g, const uint32_t* values) override;
    int32_t GetDataSize(int32_t& words, int32_t& count) const override;
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;

protected:
    explicit HighlightShader(int32_t outputs) : outputs_(outputs) {}
    void set_ramp(int32_t output, const uint32_t* ramp);

private:
    template <int N, bool kFast>
    void shade_n(int32_t spans, const Union32* records);

    const uint32_t* ramps_[3];
    Plane s_{};
    Plane t_{};
    int32_t outputs_;
};

// The highlight table's index for a squared radius word: the table has 65,536 entries, and float
// drift over long pairs may step a little outside them.
inline uint32_t highlight_index(int32_t d) {
    const int32_t r = d >> 14;
    return uint32_t(r < 0 ? 0 : r > 65535 ? 65535 : r);
}

}  // namespace tvx::render

// [out]: out <- base[highlight byte].
class CTvx_ShaderPhong1 : public tvx::render::HighlightShader {
public:
    CTvx_ShaderPhong1() : HighlightShader(1) {}
    void Init(const uint32_t* base) { set_ramp(0, base); }
    using CTvx_Shader::Init;
};

// [o0, o1]: o0 <- layer0, o1 <- base, at the same highlight byte.
class CTvx_ShaderPhong2 : public tvx::render::HighlightShader {
public:
    CTvx_ShaderPhong2() : HighlightShader(2) {}
    void Init(const uint32_t* base, const uint32_t* layer0) {
        set_ramp(0, layer0);
        set_ramp(1, base);
    }
    using CTvx_Shader::Init;
};

// [o0, o1, o2]: o0 <- layer0, o1 <- base, o2 <- layer1.
class CTvx_ShaderPhong3 : public tvx::render::HighlightShader {
public:
    CTvx_ShaderPhong3() : HighlightShader(3) {}
    void Init(const uint32_t* base, const uint32_t* layer0, const uint32_t* layer1) {
        set_ramp(0, layer0);
        set_ramp(1, base);
        set_ramp(2, layer1);
    }
    using CTvx_Shader::Init;
};
