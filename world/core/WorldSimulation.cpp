// The simulation's start and stop: the preparation of the scene, the stop that puts every node,
// hidden state, vertex, property and the background back as loaded, the saved background, the
// property reset of the whole world, and the end of a world file's load.
#include "world/core/World.h"

#include "anim/blocks/MotExpBlock.h"
#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionXYZ.h"
#include "fileformat/io/Bytes.h"
#include "interact/actions/Action.h"
#include "media/Sound.h"
#include "render/display/WindowManagerX11.h"
#include "scene/nodes/Background.h"
#include "scene/mesh/CloneManager.h"
#include "scene/Object.h"
#include "scene/textures/Texture.h"
#include "nodes/CameraNode.h"
#include "world/nodes/Hotspot.h"
#include "nodes/Movable.h"
#include "nodes/NodeWalk.h"
#include "world/resources/Resources.h"
#include "world/subworld/SubWorlds.h"
#include "world/ui/ToolTips.h"
#include "world/ui/Window.h"
#include "world/core/WorldEntries.h"
#include "world/core/WorldReset.h"
#include "anim/channels/MovableSync.h"

#include <memory>

namespace {

using namespace tvx::world;
using namespace tvx::nodes;

// The rotation and translation channels Java-driven moves run on, for a movable node that has
// none yet (a member of a named selection is visited twice). They stay when they finish, and the
// world's running list owns them while they are in it.
void give_sync_channels(SWnode* node, CTvx_MotionChannels& list) {
    SWmovable* m = as_movable(node);
    if (!m) return;
    if (!m->getrotationchannel()) {
        auto* rotation = new CTvx_MotionXYZ(2);
        rotation->SetRemoveWhenDone(false);
        m->setrotationchannel(rotation);
        list.add(rotation);
    }
    if (!m->gettranslationchannel()) {
        auto* translation = new CTvx_MotionXYZ(3);
        translation->SetRemoveWhenDone(false);
        m->settranslationchannel(translation);
        list.add(translation);
    }
}

// The node's channel pointers go before the list deletes the channels, so no node is left
// pointing at a freed one.
void drop_sync_channels(SWnode* node, const CTvx_MotionChannels& channels) {
    if (SWmovable* m = as_movable(node)) tvx::anim::dropsyncchannels(m, &channels);
}

bool in_subtree(const SWnode* node, const SWnode* top) {
    for (const SWnode* n = node; n; n = n->getparent())
        if (n == top) return true;
    return false;
}

// The saved form of a background: a textured one over its own copy of the texture, named
// "bgtexture"; otherwise (or when the texture cannot be copied) a plain one of its colour.
std::unique_ptr<CTvx_Background> copy_background(const CTvx_Background* source) {
    std::unique_ptr<CTvx_Background> copy;
    if (CTvx_Texture* texture = source->GetTex())
        if (CTvx_Texture* duplicate = CTvx_SubWorlds::DuplicateTexture(texture)) {
            duplicate->SetName("bgtexture");
            copy = std::make_unique<CTvx_Background>(duplicate, source->GetMode());
        }
    if (!copy) copy = std::make_unique<CTvx_Background>(source->GetColor());
    copy->SetUpdate(true);
    return copy;
}

}  // namespace

void SWworld::prestartsimulation() {
    if (prepared_) return;
    ViewControl bracket(this);
    prepared_ = true;
    stereoreinit_ = true;
    events_.getkeyboard()->Reset();
    resetproperties();
    events_.resetevents();
    // Refilled rather than grown: every start would otherwise add each node once more.
    while (SWlistnode* n = resethierarchy_.getfirst()) resethierarchy_.remove(n);
    if (root_) {
        walk_nodes(root_.get(), resetmotions);
        walk_nodes(root_.get(), resetdynamics);
        if (resethidden_) walk_nodes(root_.get(), resethidden);
        if (restorehierarchy_) walk_nodes(root_.get(), [this](SWnode* n) { recordhierarchy(n, resethierarchy_); });
        if (tooltips_) tooltips_->FixTooltips();
        walk_nodes(root_.get(), [this](SWnode* n) { give_sync_channels(n, *motionchannels_); });
    }
    events_.seteventhitnode(nullptr);
    hit_ = nullptr;
}

void SWworld::setsimulationstatus(bool run, bool release) {
    ViewControl bracket(this);
    if (run) {
        prestartsimulation();
        checkoriginalbackground();
        running_ = true;
        events_.setstarttrigger(true);
        events_.setstoppending(false);
        hovertimer_.Start();
        windows_.InvalidateAntialiasing(false);
        return;
    }

    if (subworlds_) subworlds_->AbortAllDownloads();
    // Running stays set: the next drawing step runs the events once more, so that their stop
    // trigger fires, and completes the stop there.
    prepared_ = false;
    events_.setstarttrigger(false);
    events_.setstoppending(true);
    if (tooltips_) tooltips_->HideAll(true);
    for (SWwindow* w = windows_.getfirstwindow(); w; w = windows_.getnextwindow(w))
        if (SWcameranode* camera = w->getcamera(); camera && camera->getstereo()) camera->setstereo(false);
    events_.cleanpendingactions();

    if (root_) {
        if (restorehierarchy_) restore_hierarchy();
        walk_nodes(root_.get(), stopplayaction);
        walk_nodes(root_.get(), resetmotions);
        walk_nodes(root_.get(), resetdynamics);
        if (resethidden_) walk_nodes(root_.get(), resethidden);
        walk_nodes(root_.get(), stopparticleemission);
        if (resetvertices_) walk_nodes(root_.get(), resetvertices);
        for (SWnode* n = root_->getfirstchild(); n; n = n->getnextsibling())
            if (n->gettype() & kNodeHotspot) static_cast<SWhotspot*>(n)->SetAlterEgoStatus(false);
        walk_nodes(root_.get(), [this](SWnode* n) { drop_sync_channels(n, *motionchannels_); });
    }
    while (CTvx_MotionChannel* c = motionchannels_->GetFirstMotion()) motionchannels_->RemoveMotion(c);

    resetproperties();
    soundruntime_.setreleasesounds(release);
    for (SWevent* e = events_.getfirstevent(); e; e = e->getnext())
        for (SWactionnode* a = e->getfirstaction(); a; a = a->getnext()) {
            a->sequence = nullptr;
            a->legacysequence = nullptr;
        }
    events_.cleanrunningsequences();
    killparticlesystems(obj_.get());
    restoreoriginalbackground();
    windows_.InvalidateAntialiasing(false);
}

void SWworld::restore_hierarchy() {
    SWnode* root = root_.get();
    for (SWlistnode* e = resethierarchy_.getfirst(); e; e = e->next) {
        SWnode* node = static_cast<SWresetHnode*>(e)->node;
        if (!node || node == root) continue;
        SWnode* parent = node->getoriginalparent();
        if (!parent) parent = root;
        if (node->gettype() & kNodeMovable) {
            static_cast<SWmovable*>(node)->addmovable(&nodecomposer_, parent, false, true);
        } else if (!in_subtree(parent, node)) {
            // A parent inside the node's own subtree would close a cycle.
            node->removeall();
            node->SWnode::add(parent);
        }
    }
}

void SWworld::restoreoriginalbackground() {
    if (!restorebackground_) return;
    ViewControl bracket(this);
    if (obj_) {
        obj_->SetBackground(initialbackground_ ? copy_background(initialbackground_.get()).release()
                                               : new CTvx_Background(0));
        showbackground(obj_->GetBackground());
    }
    // The idle high level ends with the picture it was reached for.
    if (windows_.getantialiasinghighreached() && windows_.getantialiasingidlemode()) windows_.InvalidateAntialiasing(false);
}

void SWworld::showbackground(CTvx_Background* background) {
    if (!background) return;
    background->SetUpdate(true);
    for (SWwindow* w = windows_.getfirstwindow(); w; w = windows_.getnextwindow(w))
        if (CTvx_WindowManagerX11* m = w->getwindowsmanager()) m->SetBackground(background);
    backgroundshown_ = true;
}

void SWworld::setoriginalbackground(CTvx_Background* background) {
    if (!restorebackground_) return;
    ViewControl bracket(this);
    initialbackground_.reset();
    if (background) initialbackground_ = copy_background(background);
}

void SWworld::checkoriginalbackground() {
    if (!restorebackground_ || initialbackground_ || !obj_) return;
    if (CTvx_Background* background = obj_->GetBackground()) setoriginalbackground(background);
}

void SWworld::resetproperties() {
    ViewControl bracket(this);
    if (root_) walk_nodes(root_.get(), resetnodeproperties);
    if (CTvx_Sounds* sounds = getsounds())
        for (CTvx_Sound* s = sounds->GetFirst(); s; s = s->GetNext()) s->SWproperties2::reset();
    if (resources_)
        for (SWresource* r = resources_->getfirst(); r; r = r->getnext()) r->SWproperties2::reset();
    for (SWevent* e = events_.getfirstevent(); e; e = e->getnext()) e->SWproperties2::reset();
}

void SWworld::enddownload(bool ok) {
    if (obj_) {
        ViewControl bracket(this);
        animruntime_.setradiusstale();
        if (clonemanager_) clonemanager_->Doom();
        renderfreeze_ = true;
        // Only the engine object's own children: blocks deeper in the tree stay until the world goes.
        for (CTvx_Container* c = obj_->GetChild(); c;) {
            CTvx_Container* following = c->GetNext();
            if (c->HasID(tvx::fourcc("MEBK")))
                if (auto* block = dynamic_cast<CTvx_MotExpBlock*>(c); block && block->GetKeptExisting()) {
                    block->Disconnect();
                    delete block;
                }
            c = following;
        }
    }
    if (ok && !clonemanager_) checkloadcallback();
    StreamComplete();
}
