// The interactivity block of a world file: one record whose sub-records it hands, in file
// order, to the parts of the world that own their data.
#pragma once

#include "fileformat/records/Container.h"

#include <cstdint>

class SWworld;

class SWsimulationinterface : public CTvx_Container {
public:
    SWsimulationinterface();
    ~SWsimulationinterface() override;

    // True when "END " was reached (the tag is left for the caller); false when a sub-record's
    // reader failed, after everything before it took effect, or when no world was given.
    bool Load(CTvx_HunkFile* file) override;

    // Written by the world's motion link when the block joins the world's tree.
    void setworld(SWworld* world) { world_ = world; }
    SWworld* getworld() const { return world_; }

private:
    SWworld* world_ = nullptr;
};
