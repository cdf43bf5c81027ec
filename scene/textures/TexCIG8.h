// The grey texture ("CIG8"): one byte per texel, shown as B = G = R = grey with alpha 0.
#pragma once

#include "scene/textures/Texture.h"

class CTvx_TexCIG8 : public CTvx_Texture {
public:
    CTvx_TexCIG8();
    // Builds only the grey plane from the texels (0.31 blue, 0.51 green, 0.18 red); the texels
    // follow on the first Get32Bit.
    CTvx_TexCIG8(const char* name, uint32_t width, uint32_t height, const uint32_t* texels);

    bool Load(CTvx_HunkFile* file) override;
    void Purge() override;
    // Builds the texels from the grey plane when they do not exist yet (null if memory is short).
    uint32_t* Get32Bit() override;
    unsigned char* Get8Bit() const { return grey_.get(); }

private:
    bool build_texels();

    std::unique_ptr<unsigned char[]> grey_;
};

void* _TvxHiddenCTvx_TexCIG8Factory();
