// The mesh writer of the vertex-level animations.
#include "anim/channels/MeshWriter.h"

#include "fileformat/math/BoundBox.h"
#include "scene/mesh/Mesh.h"
#include "scene/mesh/MovableMesh.h"
#include "nodes/MeshNode.h"

namespace tvx::anim {

MeshWriter::MeshWriter(SWmeshnode* node) {
    if (!node) return;
    if (auto* movable = dynamic_cast<CTvx_MovableMesh*>(node->getmesh());
        movable && movable->GetInitPending() && !movable->isinitialized()) {
        movable->Init();
        movable->SetInitPending(0);
    }
    mesh_ = node->getenginemesh();
    if (!mesh_ || !mesh_->GetVerts() || mesh_->GetNumVerts() < 0) return;
    verts_ = mesh_->GetVerts();
    count_ = mesh_->GetNumVerts();
    // Only a box with valid x limits takes part.
    box_ = node->GetBBox();
}

void MeshWriter::set(int32_t i, const CTvx_Vector& p) {
    verts_[i] = p;
    if (!box_) return;
    CTvx_BoundBox& b = *box_;
    // Each bound the point lies beyond moves to it; the box never shrinks.
    if (p.x < b.minx) b.minx = p.x, grown_ = true;
    if (p.x > b.maxx) b.maxx = p.x, grown_ = true;
    if (p.y < b.miny) b.miny = p.y, grown_ = true;
    if (p.y > b.maxy) b.maxy = p.y, grown_ = true;
    if (p.z < b.minz) b.minz = p.z, grown_ = true;
    if (p.z > b.maxz) b.maxz = p.z, grown_ = true;
}

void MeshWriter::finish() {
    if (!verts_) return;
    if (grown_ && box_) box_->CreateVerts();
    grown_ = false;
    mesh_->CreateNormals();
}

}  // namespace tvx::anim
