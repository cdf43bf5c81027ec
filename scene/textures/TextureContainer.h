// The texture group ("TXTR"): the container under which a world's textures hang.
#pragma once

#include "fileformat/records/Container.h"

class CTvx_TextureContainer : public CTvx_Container {
public:
    CTvx_TextureContainer();

    // Reads the member records that follow as children; true unless the reader reports an error.
    bool Load(CTvx_HunkFile* file) override;
};

void* _TvxHiddenCTvx_TextureContainerFactory();
