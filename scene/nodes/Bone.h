// The bone ("BNEY"): a skeleton joint that skins name by node id, drawn as a small yellow
// wireframe double pyramid and bound to its scene-graph twin like every movable node.
#pragma once

#include "scene/nodes/Lines.h"
#include "scene/nodes/Movable.h"

class CTvx_Bone : public CTvx_Movable, public CTvx_Lines {
public:
    static constexpr uint32_t kColour = 0xFFFFFF00u;  // opaque yellow

    // The twelve lines of the wireframe, spanning -2..2 on every axis.
    CTvx_Bone();
    // Whatever its "NODE" said, a loaded bone is visible and hit-tested.
    bool Load(CTvx_HunkFile* file) override;
    CTvx_Movable* getmovable() { return this; }
    // The wireframe in the order it was added.
    CTvx_Line* GetWireLine(int i) const { return i >= 0 && i < 12 ? wire_[i] : nullptr; }

private:
    CTvx_Line* wire_[12] = {};  // owned by the lines chain
};

void* _TvxHiddenCTvx_BoneFactory();
