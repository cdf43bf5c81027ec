// Colour blenders of procedural textures: linear and radial gradients, checkerboard and
// four-corner gradient, each filling its target texture's texels from a few parameters.
#pragma once

#include "fileformat/math/Color.h"

#include <cstdint>

class CTvx_HunkFile;
class CTvx_Texture;

class CTvx_ColorEnvelope {
public:
    enum : int16_t {
        kLinearGradient = 5,
        kRadialGradient = 6,
        kChecker = 7,
        kCornerGradient = 8,
    };

    CTvx_ColorEnvelope() = default;
    virtual ~CTvx_ColorEnvelope() = default;
    CTvx_ColorEnvelope(const CTvx_ColorEnvelope&) = delete;
    CTvx_ColorEnvelope& operator=(const CTvx_ColorEnvelope&) = delete;

    // Fills the target's texels (nothing without a target or texels) and counts the change.
    virtual void Update() = 0;
    // Reads the parameter sub-hunks up to "END "; a later "7475" overwrites an earlier one.
    virtual bool Load(CTvx_HunkFile* file) = 0;

    // A new blender of type 5 to 8 with its defaults and no target; null for any other type.
    static CTvx_ColorEnvelope* Create(int16_t type);
    // A blender of the same type with the same parameters; the target is not copied.
    static CTvx_ColorEnvelope* Clone(const CTvx_ColorEnvelope* envelope);
    // The given blender when it has the type already or no blender of the type can be made;
    // else the given one is deleted and a new one of the type answered.
    static CTvx_ColorEnvelope* ChangeType(CTvx_ColorEnvelope* envelope, int16_t type);

    void SetTex(CTvx_Texture* texture) { target_ = texture; }
    CTvx_Texture* GetTex() const { return target_; }
    int16_t GetType() const { return type_; }

protected:
    explicit CTvx_ColorEnvelope(int16_t type) : type_(type) {}

    int16_t type_ = 0;
    CTvx_Texture* target_ = nullptr;
};

class CTvx_ColorBlender : public CTvx_ColorEnvelope {
public:
    void Update() override {}
    bool Load(CTvx_HunkFile* file) override;

protected:
    explicit CTvx_ColorBlender(int16_t type) : CTvx_ColorEnvelope(type) {}
    // Reads the content of one "7475" parameter sub-hunk.
    virtual void LoadParameters(CTvx_HunkFile* file) = 0;
    // The target's texels, width and height when there is something to fill.
    bool Target(uint32_t*& texels, uint32_t& width, uint32_t& height) const;
};

class CTvx_ColorBlenderLinearGradient : public CTvx_ColorBlender {
public:
    struct Parameters {
        CTvx_Color start{0.0f, 0.0f, 1.0f};
        CTvx_Color end{0.0f, 0.0f, 0.3f};
        CTvx_Color middle{0.0f, 0.0f, 0.15f};
        float balance = 0.5f;
        bool use_middle = false;
        float angle = 4.712389f;  // 3 pi / 2: from row 0 toward the last row
    };

    CTvx_ColorBlenderLinearGradient() : CTvx_ColorBlender(kLinearGradient) {}
    void Update() override;

    Parameters params;

protected:
    void LoadParameters(CTvx_HunkFile* file) override;
};

class CTvx_ColorBlenderRadialGradient : public CTvx_ColorBlender {
public:
    struct Parameters {
        CTvx_Color inner{0.0f, 0.0f, 1.0f};
        CTvx_Color outer{0.0f, 0.0f, 0.3f};
        CTvx_Color middle{0.0f, 0.0f, 0.15f};
        float balance = 0.5f;
        bool use_middle = false;
        float centre_x = 0.5f;  // fraction of the width
        float centre_y = 0.5f;  // fraction of the height
    };

    CTvx_ColorBlenderRadialGradient() : CTvx_ColorBlender(kRadialGradient) {}
    void Update() override;

    Parameters params;

protected:
    void LoadParameters(CTvx_HunkFile* file) override;
};

class CTvx_ColorBlenderChecker : public CTvx_ColorBlender {
public:
    struct Parameters {
        CTvx_Color first{0.0f, 0.0f, 1.0f};
        CTvx_Color second{1.0f, 1.0f, 1.0f};
        float cell_width = 0.1f;   // fraction of the width
        float cell_height = 0.1f;  // fraction of the height
        float angle = 1.5707964f;  // pi / 2: cells aligned with the rows
    };

    CTvx_ColorBlenderChecker() : CTvx_ColorBlender(kChecker) {}
    void Update() override;

    Parameters params;

protected:
    void LoadParameters(CTvx_HunkFile* file) override;
};

class CTvx_ColorBlenderCornerGradient : public CTvx_ColorBlender {
public:
    struct Parameters {
        CTvx_Color top_left{1.0f, 0.0f, 0.0f};
        CTvx_Color top_right{0.0f, 1.0f, 0.0f};
        CTvx_Color bottom_left{0.0f, 0.0f, 1.0f};
        CTvx_Color bottom_right{1.0f, 1.0f, 1.0f};
    };

    CTvx_ColorBlenderCornerGradient() : CTvx_ColorBlender(kCornerGradient) {}
    void Update() override;

    Parameters params;

protected:
    void LoadParameters(CTvx_HunkFile* file) override;
};
