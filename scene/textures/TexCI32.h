// The 32-bit planar row texture ("CI32"): per row the B, G, R and A planes, stored as differences
// to the row before; it always arrives through its stream machine.
#pragma once

#include "scene/textures/RowStream.h"
#include "scene/textures/Texture.h"

class CTvx_TexCI32 : public CTvx_Texture {
public:
    CTvx_TexCI32();
    // A copy of the name and of width x height texels.
    CTvx_TexCI32(const char* name, uint32_t width, uint32_t height, const uint32_t* texels);

    bool Stream(CTvx_HunkFile* file, int32_t unread, int32_t buffered, bool last) override;
    void Purge() override;

private:
    tvx::scene::RowStream rows_{tvx::scene::RowStream::Layout::Planar32};
};

void* _TvxHiddenCTvx_TexCI32Factory();
