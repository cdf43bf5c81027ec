// Constant shaders: the polygon's base colour and its layer colours written to every visible pixel.
#pragma once

#include "render/shaders/Shader.h"

// Writes c0 to its one buffer.
class CTvx_ShaderConstant1 : public CTvx_Shader {
public:
    void Init(uint32_t c0) { c_[0] = c0; }
    using CTvx_Shader::Init;
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
    int32_t GetDataSize(int32_t& words, int32_t& count) const override;

private:
    uint32_t c_[1] = {};
};

// [o0, o1]: o0 <- c1 (the layer colour), o1 <- c0 (the base colour).
class CTvx_ShaderConstant2 : public CTvx_Shader {
public:
    void Init(uint32_t c0, uint32_t c1) {
        c_[0] = c1;
        c_[1] = c0;
    }
    using CTvx_Shader::Init;
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
    int32_t GetDataSize(int32_t& words, int32_t& count) const override;
    // The colour written to output i.
    uint32_t output(int32_t i) const { return c_[i]; }

private:
    uint32_t c_[2] = {};  // in output order
};

// [o0, o1, o2]: o0 <- c1, o1 <- c0, o2 <- c2.
class CTvx_ShaderConstant3 : public CTvx_Shader {
public:
    void Init(uint32_t c0, uint32_t c1, uint32_t c2) {
        c_[0] = c1;
        c_[1] = c0;
        c_[2] = c2;
    }
    using CTvx_Shader::Init;
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
    int32_t GetDataSize(int32_t& words, int32_t& count) const override;

private:
    uint32_t c_[3] = {};
};
