// The background group ("BGND"): holds a world's background.
#pragma once

#include "fileformat/records/Container.h"

class CTvx_BackgroundContainer : public CTvx_Container {
public:
    CTvx_BackgroundContainer();
    ~CTvx_BackgroundContainer() override;

    // Holds nothing of its own; files older than "0200" nest the members in this record.
    bool Load(CTvx_HunkFile* file) override;
    // Wraps a bare texture of an old file into a tiled background.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;
};

void* _TvxHiddenCTvx_BackgroundContainerFactory();
