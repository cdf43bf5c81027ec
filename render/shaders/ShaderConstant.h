// Constant shaders: the polygon's base colour and its layer colours written to every visible pixel.
#pragma once

#include "render/shaders/Shader.h"

namespace tvx::render {

// Writes c_[i] to output i; the shaders below differ only in N and in how Init orders the colours.
template <int N>
class ConstantShader : public CTvx_Shader {
public:
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
    int32_t GetDataSize(int32_t& words, int32_t& count) const override {
        words = 0;
        count = N;
        return 0;
    }
    // The colour written to output i.
    uint32_t output(int32_t i) const { return c_[i]; }

protected:
    uint32_t c_[N] = {};  // in output order
};

extern template class ConstantShader<1>;
extern template class ConstantShader<2>;
extern template class ConstantShader<3>;

}  // namespace tvx::render

// Writes c0 to its one buffer.
class CTvx_ShaderConstant1 : public tvx::render::ConstantShader<1> {
public:
    void Init(uint32_t c0) { c_[0] = c0; }
    using CTvx_Shader::Init;
};

// [o0, o1]: o0 <- c1 (the layer colour), o1 <- c0 (the base colour).
class CTvx_ShaderConstant2 : public tvx::render::ConstantShader<2> {
public:
    void Init(uint32_t c0, uint32_t c1) {
        c_[0] = c1;
        c_[1] = c0;
    }
    using CTvx_Shader::Init;
};

// [o0, o1, o2]: o0 <- c1, o1 <- c0, o2 <- c2.
class CTvx_ShaderConstant3 : public tvx::render::ConstantShader<3> {
public:
    void Init(uint32_t c0, uint32_t c1, uint32_t c2) {
        c_[0] = c1;
        c_[1] = c0;
        c_[2] = c2;
    }
    using CTvx_Shader::Init;
};
