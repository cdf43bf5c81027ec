// The mesh codecs.
#include "scene/mesh/MeshCodecs.h"

#include "fileformat/records/HunkFile.h"
#include "scene/mesh/MovableMesh.h"

// Reads stored mesh records into a movable mesh, each codec being described by a four-letter tag.
// Both Load methods read the movable part first and then their own body from the same file, so the
// calls must keep the record's order.
SWcodec_mesh_uncompressed::SWcodec_mesh_uncompressed() {
    describe("UMES", kMesh, "None", "No compression", 1, true);
}

bool SWcodec_mesh_uncompressed::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    CTvx_MovableMesh* mesh = target.as<CTvx_MovableMesh>();
    if (!mesh || !file) return false;
    mesh->getmovable()->Load(file);
    mesh->LoadTarvexMesh(file);
    return true;
}

SWcodec_mesh_israeli::SWcodec_mesh_israeli() {
    // Inherits Load unchanged, so plain and compressed records go through the same mesh reader.
    describe("IMES", kMesh, "Rarude", "Rarude compression", 1, false);
}

SWcodec_mesh_clone::SWcodec_mesh_clone() { describe("CMES", kMesh, "Clone", "Clone compression", 0, false); }

bool SWcodec_mesh_clone::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    CTvx_MovableMesh* mesh = target.as<CTvx_MovableMesh>();
    if (!mesh || !file) return false;
    mesh->getmovable()->Load(file);
    mesh->LoadTarvexRawNode(file);
    // Starts at -1 so that SetClonerID gets a defined value.
    int32_t cloner = -1;
    file->Get(cloner);
    mesh->SetClonerID(cloner);
    return true;
}

void tvx::scene::add_mesh_codecs(SWcodecs& codecs) {
    codecs.addcodec(new SWcodec_mesh_uncompressed);
    codecs.addcodec(new SWcodec_mesh_israeli);
    codecs.addcodec(new SWcodec_mesh_clone);
}
