// The composition of the scene graph: channels' moves, pending changes and arcball drags into the
// nodes' transforms, then those transforms onto the engine nodes.
#include "world/core/NodeComposer.h"

#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionOldFashion.h"
#include "anim/channels/MovableSync.h"
#include "fileformat/io/Bytes.h"
#include "interact/events/RunningSequence.h"
#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/particles/ParticleSystem.h"
#include "world/ui/Window.h"
#include "world/ui/Windows.h"

using namespace tvx::nodes;

namespace tvx::world {

NodeComposer::NodeComposer(const std::unique_ptr<SWrootnode>& root, const std::unique_ptr<CTvx_Object>& obj,
                           const Windows& windows, SWwindow* const& lastmousewindow)
    : root_(root), obj_(obj), windows_(windows), lastmousewindow_(lastmousewindow) {}

SWcameranode* NodeComposer::getfirstwindowcamera() { return windows_.getfirstwindowcamera(); }

// Pre-order without recursion: a node is composed after its parent, and trees come from files.
bool NodeComposer::composenodes(SWnode* node, bool skip) {
    bool changed = false;
    for (SWnode* n = node; n; n = SWnode::nextinsubtree(n, node))
        if (composenode(n, skip)) changed = true;
    return changed;
}

bool NodeComposer::composenode(SWnode* node, bool skip) {
    bool changed = false;
    if (SWmovable* m = as_movable(node)) {
        if (!skip) {
            if (m->getdummytype() == kDummyParticles)
                if (auto* particles = dynamic_cast<CTvx_ParticleSystem*>(m->getmesh()))
                    if (particles->GetLiveParticleCount() > 0) changed = true;
            if (tvx::anim::composecontrollers(m)) changed = true;
        }

        // A legacy controller applies the pending moves in its own update, so the composition
        // leaves them pending for it; a forced frame applies the pending move before it. Only
        // an existing controller is looked up, which needs no channel list.
        CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(m, nullptr, false);
        if (legacy && !skip) {
            legacy->FinalizeMatrices();
        } else {
            m->settransform(m->gettransform() * m->getpendingxform());
            m->setpendingxform(CTvx_Matrix());
            if (legacy)
                legacy->FinalizeMatrices();
            else
                composetransforms(m, skip);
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
    return changed;
}

void NodeComposer::composetransforms(SWmovable* m, bool skip) {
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

void NodeComposer::movenodes(SWnode* node) {
    for (SWnode* n = node; n; n = SWnode::nextinsubtree(n, node)) {
        SWmovable* m = as_movable(n);
        if (m && !(m->gettype() & kNodeCamera) && m->getmesh()) m->getmesh()->SetMatrix(m->getcurxform());
    }
}

}  // namespace tvx::world
