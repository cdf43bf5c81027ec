// The material group ("MAT "): holds a world's materials.
#pragma once

#include "fileformat/records/Container.h"

class CTvx_MaterialContainer : public CTvx_Container {
public:
    CTvx_MaterialContainer();
    ~CTvx_MaterialContainer() override;

    // Holds nothing of its own; files older than "0200" nest the materials in this record.
    bool Load(CTvx_HunkFile* file) override;
};

void* _TvxHiddenCTvx_MaterialContainerFactory();
