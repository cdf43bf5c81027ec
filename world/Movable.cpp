// Movable nodes: the mirrored transform properties, the global transform and the controller
// entries that tie channels to the node.
#include "world/Movable.h"

#include "anim/MotionChannel.h"
#include "interact/Property.h"
#include "interact/Value.h"

using namespace tvx::world;

tvx::WeakLinkBase** weak_link_head(SWmovable* node) { return &node->links_; }

SWcontrollernode::SWcontrollernode(SWmovable* node, CTvx_MotionChannel* channel) : node_(node) {
    channel_.set(channel);
}

// A deleted channel leaves no entry behind, so the node never composes a freed channel.
void SWcontrollernode::channel_died(void* self) {
    auto* entry = static_cast<SWcontrollernode*>(self);
    entry->node_->removecontroller(entry);
}

SWmovable::SWmovable() : SWnode(kNodeMovable) { addproperties(); }

SWmovable::SWmovable(uint8_t type) : SWnode(type) { addproperties(); }

void SWmovable::addproperties() {
    using namespace tvx::interact;
    auto* transform = new SWproperty2(&transform_);
    transform->setname("Transform");
    transform->setflags(kPropertyBuiltinFlags);
    SWproperties2::add(&transform);
    if (!transform) return;
    auto* translation = new SWproperty2(kKindVector, transform, 0);
    translation->setname("Translation");
    translation->setflags(kPropertyBuiltinFlags);
    SWproperties2::add(&translation);
    auto* rotation = new SWproperty2(kKindQuaternion, transform, 0);
    rotation->setname("Rotation");
    rotation->setflags(kPropertyBuiltinFlags);
    SWproperties2::add(&rotation);
}

SWmovable::~SWmovable() {
    detachcontrollers();
    tvx::WeakLinkBase::ClearAll(links_);
    // The "Transform" property mirrors transform_, which goes before the base destroys the
    // properties; the views onto it go first.
    while (SWproperty2* p = getfirst()) remove(p);
}

CTvx_Matrix SWmovable::computeglobalxform(SWnode* node) {
    CTvx_Matrix m;
    for (SWnode* n = node; n; n = n->getparent())
        if (n->gettype() & kNodeMovable) m = static_cast<SWmovable*>(n)->transform_ * m;
    return m;
}

SWcontrollernode* SWmovable::addcontroller(CTvx_MotionChannel* channel) {
    auto* entry = new SWcontrollernode(this, channel);
    controllers_.add(entry);
    return entry;
}

SWcontrollernode* SWmovable::getcontroller(const CTvx_MotionChannel* channel) const {
    for (SWcontrollernode* e = getfirstcontroller(); e; e = e->getnext())
        if (e->getchannel() == channel) return e;
    return nullptr;
}

void SWmovable::detachcontrollers() {
    while (SWcontrollernode* e = getfirstcontroller()) {
        if (CTvx_MotionChannel* c = e->getchannel()) c->Doom();
        controllers_.remove(e);
    }
}
