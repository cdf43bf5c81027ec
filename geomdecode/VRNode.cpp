// Reference counting and release of the face-set nodes.
#include "geomdecode/VRNode.h"

namespace {

// Releases a held node and deletes it when nothing references it any more.
template <class N>
void release_node(N*& node) {
    if (!node) return;
    // A node shared with another holder survives: with two references, release() answers 1 and the
    // node stays. The pointer is cleared either way, since this holder has given up its reference.
    if (node->release() <= 0) delete node;
    node = nullptr;
}

}  // namespace

bool VRNode::drop_reference() {
    // True is answered only on the step from 1 to 0, so a further release() on a spent node cannot
    // free its arrays again.
    if (ref_count_ <= 0) return false;
    if (--ref_count_ > 0) return false;
    aux.free();
    return true;
}

int32_t VRNode::release() {
    drop_reference();
    return ref_count_;
}

int32_t VRCoordinate::release() {
    if (drop_reference()) point.free();
    return GetRefCount();
}

int32_t VRTextureCoordinate::release() {
    if (drop_reference()) point.free();
    return GetRefCount();
}

int32_t VRColor::release() {
    if (drop_reference()) color.free();
    return GetRefCount();
}

int32_t VRNormal::release() {
    if (drop_reference()) vector.free();
    return GetRefCount();
}

int32_t VRIndexedFaceSet::release() {
    // Runs once, while the attribute pointers are still valid; release_node() then nulls each.
    if (drop_reference()) {
        normalIndex.free();
        release_node(normal);
        colorIndex.free();
        release_node(color);
        texCoordIndex.free();
        release_node(texCoord);
        coordIndex.free();
        release_node(coord);
    }
    return GetRefCount();
}
