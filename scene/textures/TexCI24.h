// The 24-bit row texture ("CI24"): rows of B, G, R stored as differences to the row before.
#pragma once

#include "scene/textures/RowStream.h"
#include "scene/textures/Texture.h"

class CTvx_TexCI24 : public CTvx_Texture {
public:
    CTvx_TexCI24();
    // A copy of the name and of width x height texels.
    CTvx_TexCI24(const char* name, uint32_t width, uint32_t height, const uint32_t* texels);

    bool Load(CTvx_HunkFile* file) override;
    bool Stream(CTvx_HunkFile* file, int32_t unread, int32_t buffered, bool last) override;
    void Purge() override;

private:
    tvx::scene::RowStream rows_{tvx::scene::RowStream::Layout::Packed24};
};

void* _TvxHiddenCTvx_TexCI24Factory();
