// Morph targets: their record, the look-ups and the index check.
#include "scene/mesh/MorphTargets.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "scene/Limits.h"

#include <algorithm>
#include <cstring>

// Fills morph targets from hunk records and finds them again by id or name. The list's Load gives
// each matching sub-record to a new target, whose own Load reads the id, the name, the count and
// then the vertices. Indices are not compared with a mesh while reading; DropIndicesOutside does
// that afterwards, when the caller knows the vertex count.
void CTvx_MorphTarget::SetName(const char* name) {
    if (!name || !*name) {
        name_.reset();
        return;
    }
    const size_t n = std::strlen(name);
    name_.reset(new char[n + 1]);
    std::memcpy(name_.get(), name, n + 1);
}

void CTvx_MorphTarget::SetVertices(int32_t n) {
    if (!vertices_.empty() || n <= 0) return;
    vertices_.assign(size_t(n), CTvx_MorphVertex{});
}

CTvx_MorphVertex* CTvx_MorphTarget::GetMorphVertex(int32_t i) {
    if (i < 0 || i >= GetNumVertices()) return nullptr;
    return &vertices_[size_t(i)];
}

void CTvx_MorphTarget::Load(CTvx_HunkFile* file) {
    file->Get(id_);
    char* name = nullptr;
    file->Get(name);
    SetName(name);
    // SetName made its own copy, so the string read from the record is released here.
    delete[] name;
    int32_t n = 0;
    file->Get(n);
    // A refused count still leaves the new id and name in place, and a target that already has
    // vertices keeps them.
    if (n < 0 || n > tvx::scene::kMaxMeshVertices || !vertices_.empty()) return;
    // In pieces, each grown only when the previous one arrived whole.
    int32_t done = 0;
    while (done < n && file->IsError() == 0) {
        const int32_t piece = std::min(n - done, tvx::scene::kMeshReadPiece);
        vertices_.resize(size_t(done) + size_t(piece));
        for (int32_t k = 0; k < piece; ++k) {
            CTvx_MorphVertex& v = vertices_[size_t(done)];
            file->Get(v.index);
            file->Get(v.x);
            file->Get(v.y);
            file->Get(v.z);
            if (file->IsError() != 0) break;
            ++done;
        }
    }
    // Cuts off slots of the last piece that were never filled: if 10 were added and the fourth
    // vertex breaks off, done is 3 and three remain.
    vertices_.resize(size_t(done));
    vertices_.shrink_to_fit();
}

void CTvx_MorphTarget::DropIndicesOutside(int32_t verts) {
    // With verts at 100, indices -1 and 100 go while 0 and 99 stay; the rest keep their order.
    std::erase_if(vertices_, [verts](const CTvx_MorphVertex& v) { return v.index < 0 || v.index >= verts; });
}

bool CTvx_MorphTargets::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == tvx::fourcc("MMMP"); },
        [this](uint32_t, CTvx_HunkFile& sub) {
            auto* target = new CTvx_MorphTarget;
            target->Load(&sub);
            // Added even if its record broke off, so a listed target may hold fewer vertices than
            // its count announced.
            add(target);
            return true;
        });
    return true;
}

CTvx_MorphTarget* CTvx_MorphTargets::Get(int32_t id) const {
    for (SWlistnode* n = getfirst(); n; n = n->next)
        if (static_cast<CTvx_MorphTarget*>(n)->GetID() == id) return static_cast<CTvx_MorphTarget*>(n);
    return nullptr;
}

CTvx_MorphTarget* CTvx_MorphTargets::Get(const char* name) const {
    if (!name) return nullptr;
    for (SWlistnode* n = getfirst(); n; n = n->next) {
        auto* t = static_cast<CTvx_MorphTarget*>(n);
        if (t->GetName() && std::strcmp(t->GetName(), name) == 0) return t;
    }
    return nullptr;
}

void CTvx_MorphTargets::DropIndicesOutside(int32_t verts) {
    for (SWlistnode* n = getfirst(); n; n = n->next) static_cast<CTvx_MorphTarget*>(n)->DropIndicesOutside(verts);
}
