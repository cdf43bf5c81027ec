// The motion part of a frame: channels to the world time, the scene graph composed into local,
// current, global and world transforms, the engine nodes' matrices, and each window's camera
// framed to the depth of the scene in front of it.
#include "world/core/World.h"

#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionOldFashion.h"
#include "fileformat/math/BoundBox.h"
#include "fileformat/io/Bytes.h"
#include "interact/RunningSequence.h"
#include "render/device/CameraView.h"
#include "scene/nodes/Camera.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/nodes/NodeContainer.h"
#include "scene/Object.h"
#include "scene/particles/ParticleSystem.h"
#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "world/ui/Window.h"
#include "anim/channels/MovableSync.h"

#include <cmath>

using namespace tvx::nodes;

namespace {

// Added under the square root of a length, so a zero vector normalises to zero, not to NaN.
constexpr float kSmallestNormal = 1.1754944e-38f;
constexpr float kLargestFloat = 3.4028235e38f;
// How far the depth range reaches beyond the scene, and how close the near end may come.
constexpr float kFarMargin = 1.001f;
constexpr float kNearMargin = 0.95f;
constexpr float kNearFloor = 0.0001f;
// The front depth for the stereo eye distance when no box lies wholly in front of the camera.
constexpr float kFrontOfFar = 0.25f;
// The viewing distance, in the units of the eye distance, that the stereo formula assumes.
constexpr float kStereoViewing = 0.28f;
constexpr float kStereoOffset = 0.01f;

CTvx_Vector normalised(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z + kSmallestNormal);
    return CTvx_Vector(x / length, y / length, z / length);
}

// A width over a height as a float; 1 for a height of 0 or less.
float ratio(int32_t width, int32_t height) { return height > 0 ? float(width) / float(height) : 1.0f; }

}  // namespace

void SWworld::playframe() {
    const int32_t t = static_cast<int32_t>(wholemilliseconds(now_));
    if (firstframe_) {
        framescounted_ = 0;
        fps_ = 0;
        secondstart_ = t;
        firstframe_ = false;
    } else if (static_cast<int32_t>(static_cast<uint32_t>(t) - static_cast<uint32_t>(secondstart_)) <= 999) {
        ++framescounted_;
    } else {
        // The frame that opens a second is not counted.
        fps_ = framescounted_;
        framescounted_ = 0;
        secondstart_ = t;
    }

    const float channel_time = static_cast<float>(now_);
    for (CTvx_MotionChannel* c = motionchannels_->GetFirstMotion(); c; c = motionchannels_->GetNextMotion(c))
        c->SetTime(channel_time);

    windows_.setsceneunchanged(true);
    PlayNodeFrame(root_.get(), false);

    if (arcballmoved_) {
        windows_.InvalidateAntialiasing(false);
        arcballmoved_ = false;
        if (arcballcallback_) arcballcallback_(arcballcallbackdata_);
    }

    if (SWmovable* root = as_movable(root_.get()))
        if (!(root->gettype() & kNodeCamera) && root->getmesh()) root->getmesh()->SetMatrix(root->getcurxform());
    for (SWnode* n = root_ ? root_->getfirstchild() : nullptr; n; n = n->getnextsibling()) MoveTheNodes(n);

    windows_.EvaluateAntialiasing();
    updateskins();
    motionchannels_->KillTheDoomed();
}

// Pre-order without recursion: a node is composed after its parent, and trees come from files.
void SWworld::PlayNodeFrame(SWnode* node, bool skip) {
    for (SWnode* n = node; n; n = SWnode::nextinsubtree(n, node)) framenode(n, skip);
}

void SWworld::framenode(SWnode* node, bool skip) {
    if (SWmovable* m = as_movable(node)) {
        if (!skip) {
            if (m->getdummytype() == kDummyParticles)
                if (auto* particles = dynamic_cast<CTvx_ParticleSystem*>(m->getmesh()))
                    if (particles->GetLiveParticleCount() > 0) windows_.setsceneunchanged(false);
            for (SWcontrollernode* e = m->getfirstcontroller(); e;) {
                SWcontrollernode* next = e->getnext();
                CTvx_MotionChannel* c = tvx::anim::motion_channel(e->getchannel());
                if (!c) {
                    e = next;
                    continue;
                }
                if (c->IsPlaying()) {
                    if (c->HasMoved()) windows_.setsceneunchanged(false);
                    c->ComposeWithCurrentTransform(m);
                }
                if (c->IsDoomed()) {
                    if (SWrunningsequence* s = c->GetRunningSequence()) {
                        s->UnBlock();
                        c->SetRunningSequence(nullptr);
                    }
                    if (c->GetRemoveWhenDone()) m->removecontroller(e);
                }
                e = next;
            }
        }

        // A legacy controller applies the pending moves in its own update, so the composition
        // leaves them pending for it; a forced frame applies the pending move before it.
        CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(m, this, false);
        if (legacy && !skip) {
            legacy->FinalizeMatrices();
        } else {
            m->settransform(m->gettransform() * m->getpendingxform());
            m->setpendingxform(CTvx_Matrix());
            if (legacy)
                legacy->FinalizeMatrices();
            else
                composenode(m, skip);
        }
    }

    if (node->gettype() & kNodeMesh) {
        CTvx_Mesh* mesh = static_cast<SWmeshnode*>(node)->getenginemesh();
        if (mesh && mesh->HasID(tvx::fourcc("MMES"))) {
            auto* movable = static_cast<CTvx_MovableMesh*>(mesh);
            if (movable->GetInitPending() && !movable->isinitialized()) {
                movable->Init();
                movable->SetInitPending(0);
            }
        }
    }
}

void SWworld::composenode(SWmovable* m, bool skip) {
    if (!skip && m->getarcball()) {
        m->cleararcball();
        const CTvx_Matrix& a = m->getarcballmatrix();
        if (m->gettype() & kNodeCamera) {
            m->settransform(m->gettransform() * a);
        } else {
            // The drag turns the node as the camera of the window the mouse moved in sees it.
            CTvx_Matrix camera_frame;
            if (SWcameranode* camera = lastmousewindow_ ? lastmousewindow_->getcamera() : nullptr)
                camera_frame = camera->gettransformworld();
            const CTvx_Matrix y = m->gettransformworld().Inv() * camera_frame;
            m->settransform(m->gettransform() * a.TrasfTrasf(y));
        }
        m->setarcballmatrix(CTvx_Matrix());
    }

    const CTvx_Matrix& local = m->gettransform();
    m->setcurxform(local);
    if (SWmovable* parent = as_movable(m->getparent())) {
        m->setglobalxform(parent->getglobalxform() * local);
        m->setbaseglobalxform(parent->getbaseglobalxform() * local);
        m->settransformworld(parent->gettransformworld() * local);
    } else {
        m->setglobalxform(local);
        m->setbaseglobalxform(local);
        m->settransformworld(local);
    }
}

void SWworld::MoveTheNodes(SWnode* node) {
    for (SWnode* n = node; n; n = SWnode::nextinsubtree(n, node)) {
        SWmovable* m = as_movable(n);
        if (m && !(m->gettype() & kNodeCamera) && m->getmesh()) m->getmesh()->SetMatrix(m->getcurxform());
    }
}

SWworld::CameraSetup SWworld::setupcamera(SWwindow* window, CTvx_View* view, int32_t width, int32_t height) {
    CameraSetup setup;
    SWcameranode* camera = window->getcamera();
    const CTvx_Matrix m = camera ? camera->getglobalxform() : CTvx_Matrix();
    const CTvx_Vector eye = m.gettranslation();
    const CTvx_MonoMatrix ahead = m * CTvx_MonoMatrix(0.0f, 0.0f, -1.0f, 1.0f);
    const CTvx_Vector dir = normalised(ahead.x - eye.x, ahead.y - eye.y, ahead.z - eye.z);

    float far = 0.0f;
    float near = kLargestFloat;
    float front = kLargestFloat;
    CTvx_Object* object = window->getobject();
    CTvx_Container* first = object && object->GetNodeGroup() ? object->GetNodeGroup()->GetChild() : nullptr;
    constexpr uint32_t kNode = tvx::fourcc("NODE");
    for (CTvx_Container* c = first; c; c = c->Enumerate(first)) {
        if (!c->HasID(kNode)) continue;
        const CTvx_BoundBox* box = static_cast<CTvx_Node*>(c)->GetBoundBox();
        if (!box || box->IsEmpty()) continue;
        const CTvx_Vector* corners = box->GetTransformedVerts();
        float nearest = kLargestFloat;
        bool all_in_front = true;
        for (int i = 0; i < 8; ++i) {
            const float d = (corners[i].x - eye.x) * dir.x + (corners[i].y - eye.y) * dir.y +
                            (corners[i].z - eye.z) * dir.z;
            far = std::max(far, d);
            near = std::min(near, d);
            nearest = std::min(nearest, d);
            if (!(d > 0.0f)) all_in_front = false;
        }
        if (all_in_front) front = std::min(front, nearest);
    }
    if (!(far > 0.0f)) return setup;

    if (front == kLargestFloat) front = far * kFrontOfFar;
    far *= kFarMargin;
    near *= kNearMargin;
    if (near < far * kNearFloor) near = far * kNearFloor;

    auto* engine = camera ? dynamic_cast<CTvx_OriginalCamera*>(camera->getmesh()) : nullptr;
    if (!engine) return setup;
    const float sum = near + far;
    if (stereoreinit_) {
        stereoreinit_ = false;
        const float aspect = width > height ? 1.0f : ratio(width, height);
        const float e = engine->GetEyeDistance();
        // The smallest normal float stands for "no eye distance"; 0 would divide by zero.
        const float half = (e == kSmallestNormal || e == 0.0f)
                               ? 0.0f
                               : e * std::tan(engine->getfov() / 2.0f) * front * (1.0f + kStereoOffset / e) * aspect /
                                     kStereoViewing;
        engine->SetHalfVirtualEyeDistance(half);
        engine->SetFirstFocalDistance(sum / 2.0f);
        engine->SetTangentIPDV_FirstFocDist(half / (sum / 2.0f));
    }
    engine->SetFocalRange(far - near);

    setup.aspect = ratio(width, height);
    setup.oldcamera = oldcamera_;
    setup.frame = m;
    const int32_t first_eye = camera->getstereo() ? -1 : 0;
    if (oldcamera_) {
        engine->SetFocalDistance(engine->GetPDist() + sum / 2.0f);
        const CTvx_MonoMatrix axis = m * CTvx_MonoMatrix(0.0f, 0.0f, 1.0f, 0.0f);
        const CTvx_Vector along = normalised(axis.x, axis.y, axis.z);
        const float d = engine->GetPDist();
        setup.frame.settranslation(CTvx_Vector(eye.x + along.x * d, eye.y + along.y * d, eye.z + along.z * d));
    } else {
        engine->SetFocalDistance(sum / 2.0f);
    }
    tvx::render::view::apply_camera(tvx::render::view::CameraModel::Paral, engine->GetLens(), setup.frame, view, setup.aspect,
                            first_eye);
    setup.applied = true;
    return setup;
}

void SWworld::setupsecondeye(SWwindow* window, CTvx_View* view, const CameraSetup& setup) {
    SWcameranode* camera = window->getcamera();
    auto* engine = camera ? dynamic_cast<CTvx_OriginalCamera*>(camera->getmesh()) : nullptr;
    if (!engine) return;
    tvx::render::view::apply_camera(tvx::render::view::CameraModel::Paral, engine->GetLens(), setup.frame, view, setup.aspect,
                            setup.oldcamera ? 0 : 1);
}
