// The palettised texture ("CIMG"): 256 palette entries of R, G, B and one index byte per texel,
// shown with alpha 0.
#pragma once

#include "scene/textures/Texture.h"

class CTvx_TexCIMG : public CTvx_Texture {
public:
    CTvx_TexCIMG();
    // Quantises the texels to at most 256 colours and shows the quantised picture; when memory
    // for quantising is short the texels stay 0.
    CTvx_TexCIMG(const char* name, uint32_t width, uint32_t height, const uint32_t* texels);

    bool Load(CTvx_HunkFile* file) override;
    void Purge() override;

    const unsigned char* GetPalette() const { return palette_.get(); }
    const unsigned char* GetIndices() const { return indices_.get(); }

private:
    std::unique_ptr<unsigned char[]> palette_;
    std::unique_ptr<unsigned char[]> indices_;
};

void* _TvxHiddenCTvx_TexCIMGFactory();
