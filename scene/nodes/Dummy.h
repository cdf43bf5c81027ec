// The dummy ("DMMY"): an empty movable transform node that groups and moves its children, bound
// to its scene-graph twin like every movable node.
#pragma once

#include "scene/nodes/Movable.h"
#include "scene/nodes/Node.h"

class CTvx_Dummy : public CTvx_Movable, public CTvx_Node {
public:
    CTvx_Dummy();
    bool Load(CTvx_HunkFile* file) override;
    CTvx_Movable* getmovable() { return this; }
};

void* _TvxHiddenCTvx_DummyFactory();
