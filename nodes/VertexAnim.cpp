// The vertex store's frame lookup: stored frames, frames named by the frame-number table, and
// the target's rest shape where the store has nothing.
#include "nodes/VertexAnim.h"

#include "nodes/MeshNode.h"

#include <algorithm>

tvx::WeakLinkBase** weak_link_head(SWvertexanim* store) { return &store->links_; }

int32_t SWvertexanim::slot(int32_t f, bool& table) const {
    table = false;
    if (f < 0) f = 0;
    if (frames_.empty() || f >= keyframes_) return -1;
    if (framenumbers_.empty()) return size_t(f) < frames_.size() ? f : -1;
    table = true;
    const size_t n = std::min(framenumbers_.size(), frames_.size());
    for (size_t j = 0; j < n; ++j)
        if (framenumbers_[j] == f) return int32_t(j);
    return -1;
}

const CTvx_Vector* SWvertexanim::getvertices(int32_t f, int32_t& count) const {
    count = 0;
    bool table = false;
    const int32_t j = slot(f, table);
    if (j >= 0 && frames_[size_t(j)]) {
        count = numvertices_;
        return frames_[size_t(j)].get();
    }
    // A frame the table leaves out has no data; anything else falls back to the rest shape.
    if (table) return nullptr;
    auto* mesh = dynamic_cast<SWmeshnode*>(target_);
    if (!mesh || !mesh->GetOriginalVerts()) return nullptr;
    count = mesh->GetNumVerts();
    return mesh->GetOriginalVerts();
}

CTvx_Vector SWvertexanim::getvertex(int32_t f, int32_t i) const {
    int32_t count = 0;
    const CTvx_Vector* p = getvertices(f, count);
    return p && i >= 0 && i < count ? p[i] : CTvx_Vector(0.0f, 0.0f, 0.0f);
}

void SWvertexanim::setvertex(int32_t f, int32_t i, const CTvx_Vector& v) {
    bool table = false;
    const int32_t j = slot(f, table);
    if (j < 0 || !frames_[size_t(j)] || i < 0 || i >= numvertices_) return;
    frames_[size_t(j)][size_t(i)] = v;
}
