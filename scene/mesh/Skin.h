// The skin of a movable mesh: for every vertex the bones that move it and their weights.
#pragma once

#include "fileformat/math/Vector.h"
#include "fileformat/List.h"
#include "scene/mesh/SkinBone.h"

#include <cstdint>
#include <deque>

class CTvx_HunkFile;

// One bone's share of a vertex.
class CTvx_SkinInfo : public SWlistnode {
public:
    CTvx_SkinInfo() = default;
    // Takes vector, bone, weight and single flag; the cache and the spare word start empty.
    explicit CTvx_SkinInfo(const CTvx_SkinInfo* other);

    CTvx_Vector vector{0.0f, 0.0f, 0.0f};  // in the bone's frame, filled by the animation layer
    int32_t bone = -1;                      // node id of the bone's scene-graph node
    int32_t spare = 0;
    // The animation layer's cache of the bone's scene-graph node: cleared when that node goes, and
    // looked up once (`bonesearched`), so a bone that is missing costs no search per step.
    tvx::scene::SkinBoneLink bonenode;
    bool bonesearched = false;
    float weight = 0.0f;
    uint8_t single = 0;                     // 1 for the entries of a one-bone-per-vertex skin
};

class CTvx_Skin {
public:
    // n vertices (none when n <= 0), kind 0.
    explicit CTvx_Skin(int32_t n);
    // Same count and kind, a copy of every entry.
    explicit CTvx_Skin(const CTvx_Skin* other);
    virtual ~CTvx_Skin() = default;

    // Reads the vertex entries for this skin's count and kind; stops at the first read error.
    // Always true.
    bool Load(CTvx_HunkFile* file);
    // First entry of vertex v, null when v is outside the skin or has none.
    CTvx_SkinInfo* GetFirstSkinInfo(int32_t v) const;
    // Appends to vertex v's entries; ignored outside the skin.
    void AddSkinInfo(int32_t v, CTvx_SkinInfo* info);
    int32_t GetNumVerts() const { return count_; }
    uint8_t GetType() const { return kind_; }
    void SetType(uint8_t kind) { kind_ = kind; }
    // Derives the kind from the entries' single flags.
    void CheckType();

private:
    // Vertex lists exist only up to the last vertex that got an entry: the rest are empty and
    // take no storage, so memory follows the entries really read, never the count.
    std::deque<SWlist> lists_;
    int32_t count_ = 0;
    uint8_t kind_ = 0;
};
