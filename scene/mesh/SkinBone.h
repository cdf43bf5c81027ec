// What a skin keeps of a bone's scene-graph node: something a weak link can hold. The runtime's
// movable node derives from it, so a skin caches its bones without knowing the node's class, and
// the node lets go of every such link when it dies.
#pragma once

#include "fileformat/WeakLink.h"

namespace tvx::scene {

class SkinBone {
public:
    SkinBone(const SkinBone&) = delete;
    SkinBone& operator=(const SkinBone&) = delete;

protected:
    SkinBone() = default;
    // Clears the links still bound, when the derived class has not already.
    ~SkinBone() { clearbonelinks(); }
    // For the derived destructor: the skins that cached this node see none from then on.
    void clearbonelinks() { tvx::WeakLinkBase::ClearAll(links_); }

private:
    // The head of the links bound to the bone, found by a weak link's binding.
    friend tvx::WeakLinkBase** weak_link_head(SkinBone* bone) { return &bone->links_; }

    tvx::WeakLinkBase* links_ = nullptr;
};

// A skin's cached link to a bone's node.
using SkinBoneLink = tvx::WeakLink<SkinBone>;

}  // namespace tvx::scene
