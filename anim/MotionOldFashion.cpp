// The legacy action controller's step and the node matrices it finalises.
#include "anim/MotionOldFashion.h"

#include "interact/Action.h"
#include "interact/ActionNodes.h"
#include "interact/RunningSequence.h"
#include "world/CameraNode.h"
#include "world/Movable.h"
#include "world/Node.h"
#include "world/Window.h"
#include "world/World.h"

using tvx::world::kNodeCamera;
using tvx::world::kNodeMovable;

namespace {

// The sequence that waits for a running action resumes when the action stops.
void release(SWactionnode* action) {
    if (action && action->sequence) static_cast<SWrunningsequence*>(action->sequence)->UnBlock();
}

// The movable parent of a node, or none.
SWmovable* movable_parent(const SWmovable* node) {
    return tvx::world::as_movable(node->getparent());
}

// The base global transform of the camera of the world's first window; the identity when the
// node is in no world's tree or that window has no camera.
CTvx_Matrix first_camera_base(SWmovable* node) {
    SWnode* root = node->getroot();
    SWworld* world = root ? static_cast<SWrootnode*>(root)->getworld() : nullptr;
    SWwindow* window = world ? world->getfirstwindow() : nullptr;
    SWcameranode* camera = window ? window->getcamera() : nullptr;
    return camera ? camera->getbaseglobalxform() : CTvx_Matrix();
}

// The key matrix taken out of a composed move: the node's local transform is kept free of it.
CTvx_Matrix composed_without_key(CTvx_Matrix move, CTvx_Matrix key) {
    CTvx_Matrix c;
    comp_mov(move, key, c);
    return c * key.Inv();
}

}  // namespace

CTvx_MotionOldFashion::CTvx_MotionOldFashion(SWmovable* node)
    : CTvx_MotionChannel(tvx::anim::kChannelLegacy), node_(node) {
    SetLoop(true);
    SetInfinite(true);
}

CTvx_MotionOldFashion::~CTvx_MotionOldFashion() = default;

void CTvx_MotionOldFashion::StopTranslateAction() {
    if (!translate_) return;
    release(translate_);
    translate_ = nullptr;
}

void CTvx_MotionOldFashion::StopRotateAction() {
    if (!rotate_) return;
    release(rotate_);
    rotate_ = nullptr;
}

void CTvx_MotionOldFashion::StopSeekAction() {
    if (!seek_) return;
    release(seek_);
    seek_ = nullptr;
}

void CTvx_MotionOldFashion::StopPlayAction() {
    if (!play_) return;
    release(play_);
    play_ = nullptr;
}

void CTvx_MotionOldFashion::Update() {
    if (!node_) return;
    bool moved = false;
    CTvx_Matrix m;
    key_matrix_ = CTvx_Matrix();
    if (SWmotion* motion = node_->getfirstmotion()) {
        key_matrix_ = *motion->getkeymat(current_key_, false);
        if (current_key_ != last_key_) moved = true;
    }
    last_key_ = current_key_;
    // The node's lock bits hold in every step, not only in those that move it: otherwise a
    // locked node would jump back by the locked translation whenever it rests.
    const uint8_t lock = node_->getlockbits();
    if (lock & tvx::world::kLockX) key_matrix_(0, 3) = 0.0f;
    if (lock & tvx::world::kLockY) key_matrix_(1, 3) = 0.0f;
    if (lock & tvx::world::kLockZ) key_matrix_(2, 3) = 0.0f;
    const bool arcball = node_->getarcball();
    if (arcball) moved = true;
    SetMoved(moved);
    if (!moved) return;

    m = m * node_->getpendingxform();
    node_->setpendingxform(CTvx_Matrix());
    node_->settransform(node_->gettransform() * composed_without_key(m, key_matrix_));

    if (!arcball) return;
    node_->cleararcball();
    const CTvx_Matrix q = node_->getarcballmatrix();
    const CTvx_Matrix local = node_->gettransform();
    if (node_->gettype() & kNodeCamera) {
        // A camera turns in the axes of the key it shows.
        node_->settransform(local * key_matrix_ * q * key_matrix_.Inv());
    } else {
        // Any other node turns as seen from the first window's camera.
        const CTvx_Matrix w = node_->getbaseglobalxform().Inv() * first_camera_base(node_);
        node_->settransform(local * composed_without_key(q.TrasfTrasf(w), key_matrix_));
    }
    node_->setarcballmatrix(CTvx_Matrix());
}

void CTvx_MotionOldFashion::FinalizeMatrices() {
    if (!node_) return;
    const CTvx_Matrix c = node_->gettransform() * key_matrix_;
    node_->setcurxform(c);
    node_->setglobalxform(c);
    SWmovable* parent = movable_parent(node_);
    if (parent) node_->setglobalxform(parent->getglobalxform() * c);
    node_->setbaseglobalxform(parent ? parent->getbaseglobalxform() * node_->gettransform() : node_->gettransform());
}

CTvx_MotionChannel* CTvx_MotionOldFashion::Clone() {
    auto* c = new CTvx_MotionOldFashion(nullptr);
    Copy(c);
    return c;
}
