// The procedural texture ("CIPR"): a texture whose texels a colour blender computes from the
// parameters stored in its record.
#pragma once

#include "scene/textures/Texture.h"

#include <memory>

class CTvx_ColorEnvelope;

class CTvx_TexPROC : public CTvx_Texture {
public:
    CTvx_TexPROC();
    // A copy of the name and width x height texels filled by a default linear gradient (the
    // texels argument is not read). Without memory for the texels there is no blender.
    CTvx_TexPROC(const char* name, uint32_t width, uint32_t height, const uint32_t* texels);
    // The same with a blender of the given type, not computed yet.
    CTvx_TexPROC(const char* name, uint32_t width, uint32_t height, int16_t type);
    ~CTvx_TexPROC() override;

    bool Load(CTvx_HunkFile* file) override;
    void Purge() override;

    // Lets the blender fill the texels again.
    void Update();
    // A texture of the same name and size whose blender is a copy of this one's, computed anew.
    CTvx_TexPROC* CloneThis();

    CTvx_ColorEnvelope* GetBlender() const { return blender_.get(); }
    // Takes over the blender (deleting the previous one) and makes this texture its target.
    void SetBlender(std::unique_ptr<CTvx_ColorEnvelope> blender);

private:
    std::unique_ptr<CTvx_ColorEnvelope> blender_;
    // The blender fills its record made, charged to the budget's procedural pool while the texture
    // lives.
    tvx::scene::BudgetShare work_share_{tvx::scene::WorldBudget::Pool::kProceduralTexels, tvx::scene::kTexturesWhat,
                                        tvx::scene::kTexturesLeftOut};
};

void* _TvxHiddenCTvx_TexPROCFactory();
