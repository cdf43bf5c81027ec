// Named morph targets of a movable mesh: alternative positions of some of its vertices (mouth
// shapes, eyelids), read from the mesh record's "MMMS" sub-record.
#pragma once

#include "fileformat/List.h"
#include "fileformat/Text.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTvx_HunkFile;

// One vertex of a target: its index in the mesh's vertex array and the absolute position it
// takes in the target shape.
struct CTvx_MorphVertex {
    int32_t index = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class CTvx_MorphTarget : public SWlistnode {
public:
    CTvx_MorphTarget() = default;

    // An owned copy; null (or an empty string) removes the name.
    void SetName(const char* name);
    const char* GetName() const { return name_.get(); }
    // Only while the target has no vertices: n zeroed morph vertices (none for n <= 0).
    void SetVertices(int32_t n);
    int32_t GetNumVertices() const { return int32_t(vertices_.size()); }
    // The i-th morph vertex, null outside 0..count-1.
    CTvx_MorphVertex* GetMorphVertex(int32_t i);
    int32_t GetID() const { return id_; }
    void SetID(int32_t id) { id_ = id; }

    // Reads the "MMMP" payload. Morph vertices are kept only as they are read whole, so a short
    // record keeps what came and a hostile count costs nothing.
    void Load(CTvx_HunkFile* file);
    // Drops morph vertices whose index is not inside a mesh of `verts` vertices.
    void DropIndicesOutside(int32_t verts);

private:
    tvx::Text name_;
    std::vector<CTvx_MorphVertex> vertices_;
    int32_t id_ = 0;
};

class CTvx_MorphTargets : public SWlist {
public:
    // Appends one target per "MMMP" sub-record; true when the payload ends.
    bool Load(CTvx_HunkFile* file);
    // First target with that id, or null.
    CTvx_MorphTarget* Get(int32_t id) const;
    // First target whose name equals `name`; a target without a name never matches, and a null
    // name finds nothing.
    CTvx_MorphTarget* Get(const char* name) const;
    // Every target drops its morph vertices outside a mesh of `verts` vertices.
    void DropIndicesOutside(int32_t verts);
};

namespace tvx::scene {
// Blends one target into `working` with weight w, as its users must: each morph vertex moves its
// working vertex by w * (target - rest), and indices outside the arrays' `count` are passed over
// (a clone may have gained different geometry since the targets were checked).
template <class Vec>
void apply_morph_target(const CTvx_MorphTarget& target, const Vec* rest, Vec* working, int32_t count, float w) {
    auto& t = const_cast<CTvx_MorphTarget&>(target);
    for (int32_t i = 0; i < t.GetNumVertices(); ++i) {
        const CTvx_MorphVertex* m = t.GetMorphVertex(i);
        if (m->index < 0 || m->index >= count) continue;
        const Vec& r = rest[m->index];
        Vec& o = working[m->index];
        o.x += w * (m->x - r.x);
        o.y += w * (m->y - r.y);
        o.z += w * (m->z - r.z);
    }
}
}  // namespace tvx::scene
