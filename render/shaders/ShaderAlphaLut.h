// Look-up shaders of the bump chains: a light-angle byte mapped through 256-entry colour tables.
#pragma once

#include <cstdint>
#include <memory>

#include "render/Config.h"
#include "render/shaders/AngleColours.h"
#include "render/shaders/Shader.h"

namespace tvx::render {

class LookupShader : public CTvx_Shader {
public:
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
    int32_t GetDataSize(int32_t& words, int32_t& count) const override;
    // For loops that fuse this stage with others.
    const uint32_t* table(int32_t output) const { return tables_[output]; }
    int32_t outputs() const { return outputs_; }
    // Tables 0 and 1 interleaved, entry i of each side by side (words 2i and 2i + 1), so that one
    // 8-byte load reads both colours of a byte; built on the first call after the tables were set
    // (a group sets its tables once, and their contents may change between groups in place).
    const uint32_t* pairs() const {
        if (pairs_stale_) build_pairs();
        return pairs_;
    }
    // Tables 0 and 1 by the light-angle table's index, for the next `pixels` pixels of the group
    // that set the tables; null while those are to look the angle up first (see AngleColours).
    const uint32_t* angle_pairs(int32_t pixels) {
        if (!angles_selected_) {
            if (!angles_) angles_ = std::make_unique<AngleColours>();
            angles_->Select(pairs());
            angles_selected_ = true;
        }
        return angles_->Use(pixels);
    }
    AngleColours::Counts angle_counts() const { return angles_ ? angles_->GetCounts() : AngleColours::Counts{}; }

protected:
    explicit LookupShader(int32_t outputs) : outputs_(outputs) {}
    void set_table(int32_t output, const uint32_t* table);

private:
    template <int N>
    void look_up(int32_t spans, int32_t pixels, const Union32* records);
    void build_pairs() const;

    const uint32_t* tables_[3];
    int32_t outputs_;
    alignas(32) mutable uint32_t pairs_[2 * kRampEntries] = {};
    mutable bool pairs_stale_ = true;
    // Made for the stage that first draws a bump batch (the others never need it).
    std::unique_ptr<AngleColours> angles_;
    bool angles_selected_ = false;
};

}  // namespace tvx::render

// [out, in]: out <- table[in & 0xFF].
class CTvx_ShaderAlphaLut1 : public tvx::render::LookupShader {
public:
    CTvx_ShaderAlphaLut1() : LookupShader(1) {}
    void Init(const uint32_t* base) { set_table(0, base); }
    using CTvx_Shader::Init;
};

// [o0, o1, in]: o0 <- layer0[in & 0xFF], o1 <- base[in & 0xFF].
class CTvx_ShaderAlphaLut2 : public tvx::render::LookupShader {
public:
    CTvx_ShaderAlphaLut2() : LookupShader(2) {}
    void Init(const uint32_t* base, const uint32_t* layer0) {
        set_table(0, layer0);
        set_table(1, base);
    }
    using CTvx_Shader::Init;
};

// [o0, o1, o2, in]: o0 <- layer0, o1 <- base, o2 <- layer1.
class CTvx_ShaderAlphaLut3 : public tvx::render::LookupShader {
public:
    CTvx_ShaderAlphaLut3() : LookupShader(3) {}
    void Init(const uint32_t* base, const uint32_t* layer0, const uint32_t* layer1) {
        set_table(0, layer0);
        set_table(1, base);
        set_table(2, layer1);
    }
    using CTvx_Shader::Init;
};
