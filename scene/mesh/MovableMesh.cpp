// The movable mesh: construction, its record in both layouts, skin and geometry setters.
#include "scene/mesh/MovableMesh.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "mediadecode/Codec.h"
#include "scene/mesh/CloneManager.h"
#include "scene/Limits.h"
#include "scene/RecordVersions.h"

#include <algorithm>
#include <new>

using tvx::fourcc;

// Builds a movable mesh from a file record, from another mesh or through its setters. Load chooses
// by record version between the base classes read in sequence and a walk over tagged sub-records,
// then trims the morph indices and, for a bound mesh, registers with the host's clone manager. The
// geometry setters pass copies of the caller's arrays on to the base mesh, while the skin, the
// polygon list and the normal remap are held here.
TVX_CONTAINER_FACTORY(CTvx_MovableMesh, "MMES");

CTvx_MovableMesh::CTvx_MovableMesh() {
    AddID(fourcc("MMES"));
    SetSaveable(true);
}

CTvx_MovableMesh::CTvx_MovableMesh(tvx::scene::MeshDrawer* processor) : CTvx_Mesh(processor) {
    AddID(fourcc("MMES"));
    SetSaveable(true);
}

// A null source gives an empty mesh. A source not yet initialised is initialised before cloning,
// so this can change the source. The skin is a new object built from the source's, so each mesh
// owns its own.
CTvx_MovableMesh::CTvx_MovableMesh(CTvx_MovableMesh* source) : CTvx_MovableMesh() {
    if (!source) return;
    if (!source->isinitialized()) source->Init();
    source->CloneMesh(this);
    SetMatrix(source->GetMatrix());
    SetName(source->GetName());
    setID(source->getID());
    if (source->skin_) skin_ = std::make_unique<CTvx_Skin>(source->skin_.get());
}

CTvx_MovableMesh::~CTvx_MovableMesh() {
    // Must come while this mesh still exists, so that the manager can let go of its pointer to it.
    if (clone_manager_) clone_manager_->Forget(this);
    delete polys_;
}

bool CTvx_MovableMesh::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    mark_initialised();
    if (load_version(file) < tvx::scene::kFirstMovableSubRecords) {
        // In the older layout the movable part precedes the mesh part in the same stream, so this
        // order is fixed.
        if (!CTvx_Movable::Load(file)) return false;
        CTvx_Mesh::Load(file);
    } else if (!load_sub_records(file)) {
        return false;
    }
    // Users of the targets add to the vertex they name; a mesh without vertices yet (a clone)
    // keeps them, and its users check again when they apply them.
    if (GetNumVerts() > 0) morph_targets_.DropIndicesOutside(GetNumVerts());
    if (IsBound()) {
        bind_twin(this, false);
        if (CTvx_CloneManager* manager = GetHost()->getclonemanager()) {
            // A cloner id of -1 marks an original; any other value registers the mesh as a clone.
            if (cloner_id_ == -1)
                manager->AddOriginalMesh(this);
            else
                manager->AddCloneMesh(this);
        }
    }
    return file->IsError() == 0;
}

bool CTvx_MovableMesh::load_sub_records(CTvx_HunkFile* file) {
    // An unbound mesh does not ask for a host and reads with the built-in tags alone.
    SWcodecs* codecs = IsBound() ? GetHost()->getcodecs() : nullptr;
    // Only a codec that leaves the reader in error fails the list.
    return tvx::walk_records(file, [&](uint32_t tag) {
        // Only a mesh codec may read into a mesh: the registry picks by tag alone.
        if (codecs) {
            const SWcodec* codec = codecs->getcodecbyid(tag);
            if (codec && codec->getkind() == SWcodec::kMesh) {
                // Codecs are asked before the built-in tags, so a mesh codec registered for "SKIN"
                // would take that record instead of read_skin. It receives the reader with the
                // type not yet skipped.
                codecs->loadfilter(tag, file, SWcodecTarget::of(this));
                return file->IsError() != 0 ? tvx::RecordStep::Stop : tvx::RecordStep::Read;
            }
        }
        if (tag != fourcc("NODE") && tag != fourcc("BBOX") && tag != fourcc("SKIN") && tag != fourcc("MMMS"))
            return tvx::RecordStep::Skip;
        // The type has to be passed before the sub-reader is opened, as the loaders below expect
        // only the payload.
        file->SkipType();
        CTvx_HunkFile sub(file);
        if (tag == fourcc("NODE")) {
            CTvx_Node::Load(&sub);
        } else if (tag == fourcc("BBOX")) {
            if (CTvx_BoundBox* box = CTvx_Mesh::GetBoundBox()) box->Load(&sub);
        } else if (tag == fourcc("SKIN")) {
            read_skin(&sub);
        } else {
            morph_targets_.Load(&sub);
        }
        return tvx::RecordStep::Read;
    });
}

void CTvx_MovableMesh::read_skin(CTvx_HunkFile* file) {
    uint8_t kind = 0;
    int32_t count = 0;
    file->Get(kind);
    file->Get(count);
    // The count may not size anything: a compressed record gives no size to check it against.
    if (file->IsError() != 0 || count < 0 || count > tvx::scene::kMaxMeshVertices) return;
    // A header refused above leaves the former skin in place; from here on the new one replaces
    // it.
    auto skin = std::make_unique<CTvx_Skin>(count);
    skin->SetType(kind);
    skin->Load(file);
    skin_ = std::move(skin);
}

// Keeps a private copy of the normal map only; the other arguments are ignored. The old map is
// dropped before the checks, so a refused call leaves none, and the count is set last, so it is
// nonzero only when the array exists.
void CTvx_MovableMesh::MeshRemap(uint32_t, uint32_t*, uint32_t, uint32_t*, uint32_t numNorms, uint32_t* normMap) {
    remap_.reset();
    remap_count_ = 0;
    if (!normMap || numNorms == 0 || numNorms > uint32_t(tvx::scene::kMaxMeshVertices)) return;
    remap_.reset(new (std::nothrow) uint32_t[numNorms]);
    if (!remap_) return;
    std::copy(normMap, normMap + numNorms, remap_.get());
    remap_count_ = int32_t(numNorms);
}

CTvx_Skin* CTvx_MovableMesh::GetSkin(bool create) {
    // Sized by the vertex count at this moment, so geometry should be set before a skin is created
    // this way.
    if (!skin_ && create) skin_ = std::make_unique<CTvx_Skin>(GetNumVerts());
    return skin_.get();
}

// Takes ownership of the skin, and null removes it. The former skin is deleted, so pointers
// obtained from GetSkin earlier become invalid.
void CTvx_MovableMesh::SetSkin(CTvx_Skin* skin) { skin_.reset(skin); }

void CTvx_MovableMesh::DestroySkin() { skin_.reset(); }

bool CTvx_MovableMesh::SetVertices(const CTvx_Vector* v, int32_t n) {
    if (!v || n <= 0) return false;
    // The caller keeps its own array. Running out of memory here returns false instead of
    // throwing, with the mesh's vertices untouched.
    auto* copy = new (std::nothrow) CTvx_Vector[size_t(n)];
    if (!copy) return false;
    std::copy(v, v + n, copy);
    return SetVerts(copy, n);
}

bool CTvx_MovableMesh::SetVerticesUV(const CTvx_Vector2D* uv, int32_t n) {
    if (!uv || n <= 0) return false;
    auto* copy = new (std::nothrow) CTvx_Vector2D[size_t(n)];
    if (!copy) return false;
    std::copy(uv, uv + n, copy);
    return SetVertsUV(copy, n);
}

bool CTvx_MovableMesh::SetPolys(const CTvx_GenericPolygon* p, int32_t n) {
    CTvx_GenericPolygon* head = nullptr;
    CTvx_GenericPolygon* tail = nullptr;
    // Chains the copies in array order: of three polygons the first becomes head and the others
    // each hang on the previous one's next. A null p or n of 0 gives an empty list, which clears
    // the old one.
    for (int32_t i = 0; p && i < n; ++i) {
        const CTvx_GenericPolygon& src = p[i];
        auto* copy = new CTvx_GenericPolygon(src.count, src.hasUV, src.vertexIds, src.uvIds, src.edges, src.material,
                                             true);
        (tail ? tail->next : head) = copy;
        tail = copy;
    }
    // The old list goes only after copying is done, so p may point at a polygon this mesh already
    // holds.
    delete polys_;
    polys_ = head;
    return SetPolygons(polys_);
}
