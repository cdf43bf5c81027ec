// The three mesh codecs of the world's codec registry: they hand their record to the movable
// mesh's own readers.
#pragma once

#include "mediadecode/Codec.h"

// Mesh stored plain ("UMES") or with compressed geometry ("IMES"): movable record, mesh body.
class SWcodec_mesh_uncompressed : public SWcodec {
public:
    SWcodec_mesh_uncompressed();
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;
};

class SWcodec_mesh_israeli : public SWcodec_mesh_uncompressed {
public:
    SWcodec_mesh_israeli();
};

// Mesh stored as a clone of another ("CMES"): movable record, node record, cloner id.
class SWcodec_mesh_clone : public SWcodec {
public:
    SWcodec_mesh_clone();
    bool Load(CTvx_HunkFile* file, SWcodecTarget target) override;
};

namespace tvx::scene {

// Appends the three mesh codecs in their registration order (the last three of the world's
// table), also for hosts that read meshes without a whole world.
void add_mesh_codecs(SWcodecs& codecs);

}  // namespace tvx::scene
