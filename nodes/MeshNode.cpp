// Mesh nodes: vertex capture and restore, the mesh info, the bound-box wire frame and the copy.
#include "nodes/MeshNode.h"

#include "fileformat/math/BoundBox.h"
#include "interact/values/Property.h"
#include "interact/values/Value.h"
#include "scene/nodes/Lines.h"
#include "scene/mesh/Mesh.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/WorldRootServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace tvx::nodes;

namespace {

// The catalogue fields may be looked up and written by Java code: the default flags plus bit 1.
constexpr uint8_t kCatalogueFlags = 15;

}  // namespace

SWmeshnode::SWmeshnode() : SWmovable(kNodeMovable | kNodeMesh) { addcatalogue(); }

SWmeshnode::SWmeshnode(SWmeshnode* source) : SWmovable(kNodeMovable | kNodeMesh, source) {
    addcatalogue();
    if (!source) return;
    // The movable copy took the motions only; transforms, name and id follow here.
    setid(source->getid());
    feedback_ = source->feedback_;
    if (auto* from = dynamic_cast<CTvx_MovableMesh*>(source->getmesh())) {
        auto* copy = new CTvx_MovableMesh(from);
        // The copy starts from the source's shape as loaded, not as animated now.
        if (CTvx_Vector* verts = copy->GetVerts(); verts && source->original_) {
            const int32_t n = std::min(source->numverts_, copy->GetNumVerts());
            std::copy(source->original_.get(), source->original_.get() + n, verts);
            copy->CreateNormals();
        }
        setmesh(copy);
    }
    setname(source->getname());
    CTvx_Matrix initial;
    if (SWproperty2* p = source->SWproperties2::findbyname("Transform")) p->getinitialvalue(initial);
    if (SWproperty2* p = SWproperties2::findbyname("Transform")) p->setinitialvalue(initial);
    settransform(initial);
    setglobalxform(computeglobalxform(this));
    setpivot(getglobalxform());
}

SWmeshnode::~SWmeshnode() = default;

void SWmeshnode::addcatalogue() {
    using namespace tvx::interact;
    for (const char* name : {"ISBN", "EAN"}) {
        auto* p = new SWproperty2(kKindString);
        p->setname(name);
        p->setinitialvalue("");
        p->setflags(kCatalogueFlags);
        SWproperties2::add(&p);
    }
    auto* price = new SWproperty2(kKindFloat);
    price->setname("Greenwich price");
    price->setinitialvalue(0.0f);
    price->setflags(kCatalogueFlags);
    SWproperties2::add(&price);
}

void SWmeshnode::setmesh(CTvx_Node* node) {
    // A lines node made for another engine mesh stays in that mesh's tree.
    if (node != getmesh()) boundbox_lines_ = nullptr;
    SWmovable::setmesh(node);
    sethidestates(node && node->GetHiddenFlag());
    engine_mesh_ = dynamic_cast<CTvx_Mesh*>(node);
    CreateOriginalVerts(engine_mesh_ ? engine_mesh_->GetNumVerts() : 0);
}

void SWmeshnode::CreateOriginalVerts(int32_t n) {
    original_.reset();
    original_share_.Reset();
    actual_ = nullptr;
    numverts_ = 0;
    info_ = SWmeshinfo{};
    if (n < 1 || !engine_mesh_ || !engine_mesh_->GetVerts()) return;
    // The engine array has no more than its own count: a larger request would read past it.
    n = std::min(n, engine_mesh_->GetNumVerts());
    if (n < 1) return;
    // Charged before it is made: past the budget the node keeps no copy, as without an engine
    // mesh, and vertex animations and the reset then leave the mesh as it is.
    const tvx::scene::WorldRootServices* root = tvx::scene::world_root_of(engine_mesh_);
    if (!original_share_.Add(root ? root->GetBudget() : nullptr, uint64_t(n) * sizeof(CTvx_Vector))) return;
    original_.reset(new CTvx_Vector[size_t(n)]);
    actual_ = engine_mesh_->GetVerts();
    std::copy(actual_, actual_ + n, original_.get());
    numverts_ = n;
    computeinfo();
}

void SWmeshnode::computeinfo() {
    const CTvx_Vector* v = original_.get();
    SWmeshinfo m;
    m.minx = m.maxx = v[0].x;
    m.miny = m.maxy = v[0].y;
    m.minz = m.maxz = v[0].z;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (int32_t i = 0; i < numverts_; ++i) {
        m.minx = std::min(m.minx, v[i].x);
        m.maxx = std::max(m.maxx, v[i].x);
        m.miny = std::min(m.miny, v[i].y);
        m.maxy = std::max(m.maxy, v[i].y);
        m.minz = std::min(m.minz, v[i].z);
        m.maxz = std::max(m.maxz, v[i].z);
        sx += v[i].x;
        sy += v[i].y;
        sz += v[i].z;
    }
    m.cx = float(sx / numverts_);
    m.cy = float(sy / numverts_);
    m.cz = float(sz / numverts_);
    // A later axis replaces the size only when strictly larger.
    m.size = std::fabs(m.maxx - m.minx);
    if (const float e = std::fabs(m.maxy - m.miny); e > m.size) m.size = e;
    if (const float e = std::fabs(m.maxz - m.minz); e > m.size) m.size = e;
    info_ = m;
}

void SWmeshnode::ResetVertices() {
    if (!original_ || !engine_mesh_) return;
    CTvx_Vector* verts = engine_mesh_->GetVerts();
    // The engine mesh may have been given another array since the capture: write only what
    // both arrays hold, into the array the mesh has now.
    actual_ = verts;
    if (!verts) return;
    const int32_t n = std::min(numverts_, engine_mesh_->GetNumVerts());
    // A mesh whose vertices never moved keeps its normals: rebuilding them for every mesh of
    // the world at each stop would cost as much as the load.
    const bool moved = !std::equal(original_.get(), original_.get() + n, verts, [](const CTvx_Vector& a, const CTvx_Vector& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    });
    std::copy(original_.get(), original_.get() + n, verts);
    if (CTvx_BoundBox* box = GetBBox()) {
        for (int32_t i = 0; i < n; ++i) {
            const CTvx_Vector& p = verts[i];
            box->minx = std::min(box->minx, p.x);
            box->maxx = std::max(box->maxx, p.x);
            box->miny = std::min(box->miny, p.y);
            box->maxy = std::max(box->maxy, p.y);
            box->minz = std::min(box->minz, p.z);
            box->maxz = std::max(box->maxz, p.z);
        }
        box->CreateVerts();
    }
    if (moved || !engine_mesh_->GetNormalsValid()) engine_mesh_->CreateNormals();
}

CTvx_BoundBox* SWmeshnode::GetBBox() const {
    if (!engine_mesh_) return nullptr;
    CTvx_BoundBox* box = engine_mesh_->GetBoundBox();
    return box && !box->IsEmpty() ? box : nullptr;
}

void SWmeshnode::setboundboxstatus(bool on) {
    if (!on) {
        boundbox_shown_ = false;
        if (boundbox_lines_) boundbox_lines_->SetHiddenFlag(true, true);
        return;
    }
    boundbox_shown_ = true;
    if (boundbox_lines_) {
        // The box stays where it was first computed.
        boundbox_lines_->SetHiddenFlag(false, true);
        return;
    }
    CTvx_Node* node = getmesh();
    if (!node) return;
    CTvx_BoundBox local;
    // An empty box is no box: its limits are the largest floats.
    if (!node->GetBoundBox(local) || local.IsEmpty()) return;
    CTvx_BoundBox box = local.Transform(getglobalxform());
    box.CreateVerts();
    // The lines take the corners as drawn: the box's own corners are already in place.
    std::copy(box.verts, box.verts + 8, box.tverts);
    auto* lines = new CTvx_Lines;
    lines->AddBoxEdges(box);
    node->AddChild(lines);
    boundbox_lines_ = lines;
}

void SWmeshnode::setvertexanim(SWvertexanim* anim) {
    if (anim != vertexanim_.get()) vertexanim_.reset(anim);
}

int32_t SWmeshnode::getcompression() const {
    auto* mesh = dynamic_cast<CTvx_MovableMesh*>(getmesh());
    return mesh ? mesh->getcompression() : 0;
}

void SWmeshnode::setcompression(int32_t c) {
    if (auto* mesh = dynamic_cast<CTvx_MovableMesh*>(getmesh())) mesh->setcompression(c);
}

CTvx_Vector SWmeshnode::GetOriginalVert(int32_t i) const {
    return hasvertex(i) ? original_[size_t(i)] : CTvx_Vector(0.0f, 0.0f, 0.0f);
}

void SWmeshnode::SetOriginalVert(int32_t i, const CTvx_Vector& v) {
    if (hasvertex(i)) original_[size_t(i)] = v;
}

CTvx_Vector SWmeshnode::GetActualVert(int32_t i) const {
    return hasvertex(i) && actual_ ? actual_[i] : CTvx_Vector(0.0f, 0.0f, 0.0f);
}

void SWmeshnode::SetActualVert(int32_t i, const CTvx_Vector& v) {
    if (hasvertex(i) && actual_) actual_[i] = v;
}
