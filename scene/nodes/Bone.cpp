// The bone node: its wireframe, record and twin binding.
#include "scene/nodes/Bone.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"

// Builds the wireframe once, in the constructor. Loading reads the node records first and binds
// the twin afterwards, when the node's own data is in place.
TVX_CONTAINER_FACTORY(CTvx_Bone, "BNEY");

CTvx_Bone::CTvx_Bone() {
    AddID(tvx::fourcc("BNEY"));
    SetSaveable(true);
    const CTvx_Vector square[4] = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}};
    const CTvx_Vector top{0, 2, 0};
    const CTvx_Vector bottom{0, -2, 0};
    int n = 0;
    auto add = [this, &n](const CTvx_Vector& a, const CTvx_Vector& b) {
        wire_[n] = new CTvx_Line(a, b, 1.0f, kColour, false);
        AddLine(wire_[n++]);
    };
    for (const CTvx_Vector& c : square) add(c, top);
    for (const CTvx_Vector& c : square) add(c, bottom);
    // Closes the ring: for k = 3 the modulo leads back to corner 0.
    for (int k = 0; k < 4; ++k) add(square[k], square[(k + 1) % 4]);
}

bool CTvx_Bone::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    mark_initialised();
    read_node_records(this, file);
    bind_twin(this, false);
    // Must follow the records, because it overrides the flags they set.
    SetHiddenFlag(false, true);
    return file->IsError() == 0;
}
