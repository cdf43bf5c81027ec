// The world's side of unloading merged objects: no reference it keeps may outlive them.
#include "world/core/World.h"

#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionXYZ.h"
#include "interact/events/Event.h"
#include "world/nodes/NamedSelection.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "world/ui/ToolTips.h"
#include "world/core/WorldEntries.h"
#include "anim/channels/MovableSync.h"

void SWworld::forgetnode(SWnode* node) {
    if (!node) return;
    if (getarcballtarget() == node) setarcballtarget(nullptr);
    if (events_.geteventhitnode() == node) events_.seteventhitnode(nullptr);
    if (hit_ == node) hit_ = nullptr;
    for (SWevent* e = events_.getfirstevent(); e; e = e->getnext())
        if (e->gethit() == node) e->sethit(nullptr);
    for (SWlistnode* n = resethierarchy_.getfirst(); n;) {
        SWlistnode* following = n->next;
        if (static_cast<SWresetHnode*>(n)->node == node) resethierarchy_.remove(n);
        n = following;
    }
    // A stop puts nodes back under their initial parent: nodes whose initial parent goes take
    // the one its children move to.
    if (root_)
        for (SWnode* n = root_.get(); n; n = SWnode::nextinsubtree(n, root_.get())) {
            if (n->getoriginalparent() == node) n->setoriginalparent(node->getparent());
            if (n != node && (n->gettype() & tvx::nodes::kNodeSelection)) static_cast<SWnamedselection*>(n)->remove(node);
        }
    // The node's own move channels: out of the running list, then deleted with the node's slots.
    if (node->gettype() & tvx::nodes::kNodeMovable) {
        auto* movable = static_cast<SWmovable*>(node);
        for (CTvx_MotionChannel* c : {tvx::anim::motion_channel(movable->getrotationchannel()),
                                      tvx::anim::motion_channel(movable->gettranslationchannel())})
            if (c && motionchannels_) motionchannels_->cut(c);
        tvx::anim::dropsyncchannels(movable, nullptr);
    }
    if (tooltips_)
        for (CTvx_ToolTip* tip = tooltips_->GetFirst(); tip; tip = static_cast<CTvx_ToolTip*>(tip->next))
            tip->RemoveTarget(node);
}

void SWworld::handspritecursor(CTvx_SpriteBank* bank) {
    spritecursor_ = bank;
    SetSpriteCursor(bank);
}
