// The mesh's life cycle, accessors and setters, drawing hand-over and box.
#include "scene/mesh/Mesh.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/WorldRootServices.h"

#include <algorithm>

// Owns a mesh's arrays and keeps what is derived from them in step. Geometry comes in through the
// setters; new triangles or ids drop the normal slots, and Init or a later Render has
// CreateNormals build them again. The drawing itself is left to the processor, which the mesh
// owns. The functions at the end measure the arrays and fit the mesh's budget share to them,
// giving up triangles before vertices.
TVX_CONTAINER_FACTORY(CTvx_Mesh, "MESH");

CTvx_Mesh::CTvx_Mesh() : CTvx_Mesh(tvx::scene::render_services().CreateMeshDrawer()) {}

CTvx_Mesh::CTvx_Mesh(tvx::scene::MeshDrawer* processor) {
    AddID(tvx::fourcc("MESH"));
    SetSaveable(true);
    SetMeshProcessor(processor);
}

CTvx_Mesh::~CTvx_Mesh() {
    // Cleared before anything is freed, so that nothing run by the processor's deletion can reach
    // the half-destroyed mesh through a weak link.
    tvx::WeakLinkBase::ClearAll(links_);
    delete processor_;
    processor_ = nullptr;
}

tvx::WeakLinkBase** weak_link_head(CTvx_Mesh* mesh) { return &mesh->links_; }

void CTvx_Mesh::SetMeshProcessor(tvx::scene::MeshDrawer* processor) {
    // Without this return, setting the current processor again would delete the very object that
    // is then stored.
    if (processor == processor_) return;
    delete processor_;
    processor_ = processor;
    if (processor_) processor_->SetMesh(this);
}

bool CTvx_Mesh::Save(CTvx_HunkFile*) { return false; }

int32_t CTvx_Mesh::MessageHandler(int32_t message, int32_t, void*, CTvx_Container*) {
    if (message == tvx::kMsgInitialise) Init();
    return 0;
}

void CTvx_Mesh::Init() {
    // Normal building can reach the processor, which may call back here.
    if (in_init_) return;
    in_init_ = true;
    // Normals come before the broadcast, so its receivers find them built. From then on
    // initialized_ lets Render rebuild stale normals by itself.
    if (verts_ && triangles_ && num_verts_ != 0 && num_triangles_ != 0 && !loading_) {
        CreateNormals();
        initialized_ = true;
        SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
    }
    in_init_ = false;
}

bool CTvx_Mesh::GetBoundBox(CTvx_BoundBox& box) {
    if (loading_) return false;
    box = box_;
    return true;
}

CTvx_BoundBox* CTvx_Mesh::GetBoundBox() { return loading_ ? nullptr : &box_; }

void CTvx_Mesh::CreateBoundBox() {
    // Without vertices the old box stays as it was.
    if (num_verts_ != 0 && verts_) box_ = CTvx_BoundBox(verts_.get(), num_verts_);
}

void CTvx_Mesh::Transform() { box_.TransformVerts(GetTransformMatrix()); }

bool CTvx_Mesh::Render(tvx::scene::DrawTarget* device, tvx::scene::PolygonSink* opaque,
                       tvx::scene::PolygonSink* transparent, const CTvx_Matrix& view) {
    if (num_verts_ <= 0 || num_triangles_ <= 0) return true;
    if (!processor_) return false;
    const bool flat_changed = processor_->NeedUpdate();
    // Triangles rebuilt after initialisation (a movable mesh, a merge) must not reach the
    // processor with normal slots of the old ones.
    if (flat_changed || (initialized_ && !normals_valid_)) CreateNormals();
    return processor_->Render(device, opaque, transparent, view);
}

void CTvx_Mesh::MeshRemap(uint32_t, uint32_t*, uint32_t, uint32_t*, uint32_t, uint32_t*) {}

CTvx_Vector CTvx_Mesh::GetVertice(int32_t i) const {
    if (i < 0 || i >= num_verts_ || !verts_) return CTvx_Vector(0.0f, 0.0f, 0.0f);
    return verts_[size_t(i)];
}

bool CTvx_Mesh::SetVerts(CTvx_Vector* v, int32_t n) {
    // The array passed in must not be the one already held, because reset would free it. Box and
    // normals are left alone: after new vertices the caller runs CreateBoundBox and CreateNormals.
    if (v && n != 0) {
        verts_.reset(v);
        num_verts_ = n;
    }
    return verts_ != nullptr;
}

bool CTvx_Mesh::SetVertsUV(CTvx_Vector2D* uv, int32_t n) {
    if (uv && n != 0) {
        uvs_.reset(uv);
        num_verts_uv_ = n;
    }
    return uvs_ != nullptr;
}

bool CTvx_Mesh::SetTriangles(CTvx_Triangle* t, int32_t n) {
    if (t && n != 0) {
        triangles_.reset(t);
        num_triangles_ = n;
        // The slots are looked up by triangle number, so those of the old triangles would give
        // wrong normals; until the rebuild GetIndex answers 0 for them.
        slots_.reset();
        normals_valid_ = false;
    }
    return triangles_ != nullptr;
}

bool CTvx_Mesh::SetVertIdx(int32_t* idx) {
    if (idx) {
        index32_.reset(idx);
        // GetIndex prefers the 16-bit array whenever it exists, so a leftover one would hide the
        // new ids.
        index16_.reset();
        slots_.reset();
        normals_valid_ = false;
    }
    return has_index();
}

void CTvx_Mesh::set_entry(const CTvx_Triangle& t, int entry, int32_t value) {
    // Normal slots are not stored here, so texture entries move down by 3: with uv slots, entry 7
    // of triangle 2 lands at 2 * 6 + 4 = 16. Entries 3 to 5 must not be passed, as they would
    // overwrite vertex ids.
    const size_t at = size_t(t.index) * size_t(stored_stride()) + size_t(entry < kIdxNormal ? entry : entry - 3);
    if (index16_)
        index16_[at] = uint16_t(value);
    else
        index32_[at] = value;
}

uint32_t CTvx_Mesh::material_slot(CTvx_Material* material) {
    // Changes of material come in runs of one material (a replacement, a load's polygons).
    if (last_material_ < materials_.size() && materials_[last_material_] == material) return last_material_;
    // A linear search, reached only when the material differs from the last one found; a new
    // material goes to the end, so existing places stay valid.
    const size_t at = size_t(std::find(materials_.begin(), materials_.end(), material) - materials_.begin());
    if (at == materials_.size()) materials_.push_back(material);
    last_material_ = uint32_t(at);
    return last_material_;
}

namespace {

// What the normals of one triangle may take: its three normal slots and its face normal, and at
// most three vertex normals.
constexpr uint64_t kNormalBytesPerTriangle = 3 * sizeof(int32_t) + sizeof(CTvx_Vector) + 3 * sizeof(CTvx_Vector);

}  // namespace

uint64_t CTvx_Mesh::vertex_bytes() const {
    return (verts_ ? uint64_t(std::max(num_verts_, 0)) * sizeof(CTvx_Vector) : 0) +
           (uvs_ ? uint64_t(std::max(num_verts_uv_, 0)) * sizeof(CTvx_Vector2D) : 0);
}

uint64_t CTvx_Mesh::triangle_bytes(int64_t triangles, int stride, bool narrow) {
    if (triangles <= 0) return 0;
    const uint64_t entry = narrow ? sizeof(uint16_t) : sizeof(int32_t);
    // Normals are counted before they exist. For 100 triangles of stride 6 in 16 bits the ids
    // alone take 100 * 6 * 2 = 1200 bytes.
    return uint64_t(triangles) * (sizeof(CTvx_Triangle) + uint64_t(stride) * entry + kNormalBytesPerTriangle);
}

bool CTvx_Mesh::charge_to(uint64_t bytes) {
    const uint64_t held = share_.Amount();
    // Only the difference moves: with 100 bytes held, a request for 60 releases 40, and one for
    // 130 asks the budget for 30 more.
    if (bytes <= held) {
        share_.Release(held - bytes);
        return true;
    }
    const tvx::scene::WorldRootServices* root = tvx::scene::world_root_of(this);
    return share_.Add(root ? root->GetBudget() : nullptr, bytes - held);
}

void CTvx_Mesh::release_to_held() {
    const uint64_t bytes = vertex_bytes() + (triangles_ && has_index() ? triangle_bytes(num_triangles_, stored_stride(), index16_ != nullptr) : 0);
    if (bytes < share_.Amount()) share_.Release(share_.Amount() - bytes);
}

void CTvx_Mesh::charge_geometry() {
    const uint64_t vertices = vertex_bytes();
    const uint64_t triangles = triangles_ && has_index() ? triangle_bytes(num_triangles_, stored_stride(), index16_ != nullptr) : 0;
    if (charge_to(vertices + triangles)) return;
    // Triangles go first; only if the vertices alone are still refused is the rest freed too.
    free_triangles();
    if (charge_to(vertices)) return;
    free_geometry();
    share_.Reset();
}

void CTvx_Mesh::free_triangles() {
    materials_ = {};
    last_material_ = 0;
    triangles_.reset();
    index16_.reset();
    index32_.reset();
    slots_.reset();
    num_triangles_ = 0;
    normals_valid_ = false;
    // Comes last because it measures the arrays that are left.
    release_to_held();
}

void CTvx_Mesh::free_geometry() {
    free_triangles();
    verts_.reset();
    uvs_.reset();
    fnorms_.reset();
    vnorms_.reset();
    num_verts_ = 0;
    num_verts_uv_ = 0;
    num_vert_norms_ = 0;
    // The layout flag may change only once the index data is gone, since stored_stride reads it to
    // find entries.
    uv_slots_ = false;
    release_to_held();
}
