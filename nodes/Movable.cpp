// Movable nodes: the mirrored transform properties, the global transform and the controller
// entries that tie channels to the node.
#include "nodes/Movable.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/math/Quaternion.h"
#include "interact/values/Property.h"
#include "interact/values/Value.h"
#include "nodes/NodeHost.h"
#include "scene/nodes/Node.h"
#include "scene/Object.h"

using namespace tvx::nodes;

tvx::WeakLinkBase** weak_link_head(SWmovable* node) { return &node->links_; }

// The link is weak: the entry does not own the channel, and the channel's death calls channel_died
// with this entry.
SWcontrollernode::SWcontrollernode(SWmovable* node, SWcontroller* channel) : node_(node) {
    channel_.set(channel);
}

// A deleted channel leaves no entry behind, so the node never composes a freed channel.
void SWcontrollernode::channel_died(void* self) {
    auto* entry = static_cast<SWcontrollernode*>(self);
    // This deletes the entry, so nothing may touch it afterwards.
    entry->node_->removecontroller(entry);
}

SWmovable::SWmovable() : SWnode(kNodeMovable) { addproperties(); }

SWmovable::SWmovable(uint8_t type) : SWnode(type) { addproperties(); }

SWmovable::SWmovable(const SWmovable* source) : SWmovable(uint8_t(kNodeMovable), source) {}

// Delegates first, so the copy has its own three properties, bound to its own transform, before
// the motions arrive. A null source gives a plain movable.
SWmovable::SWmovable(uint8_t type, const SWmovable* source) : SWmovable(type) {
    if (!source) return;
    for (SWmotion* m = source->getfirstmotion(); m; m = m->GetNext()) addmotion(new SWmotion(m));
}

void SWmovable::addproperties() {
    using namespace tvx::interact;
    auto* transform = new SWproperty2(&transform_);
    transform->setname("Transform");
    transform->setflags(kPropertyBuiltinFlags);
    SWproperties2::add(&transform);
    // The add takes the pointer's address and can leave it null; the two views below are built on
    // the property and need it.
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
    clearbonelinks();
    // The "Transform" property mirrors transform_, which goes before the base destroys the
    // properties; the views onto it go first.
    while (SWproperty2* p = getfirst()) SWproperties2::remove(p);
}

CTvx_Matrix SWmovable::computeglobalxform(SWnode* node) {
    CTvx_Matrix m;
    // Each ancestor goes on the left as the walk climbs: for C under B under A, the product grows
    // from C to B x C to A x B x C. It reads the local transforms, not the stored global ones, so
    // it does not depend on the last composition. No node gives the identity.
    for (SWnode* n = node; n; n = n->getparent())
        if (n->gettype() & kNodeMovable) m = static_cast<SWmovable*>(n)->transform_ * m;
    return m;
}

void SWmovable::settransforminitialvalue(const CTvx_Matrix& m) {
    // The built-in property is always found first: a loaded one of the same name is refused.
    SWproperty2* p = SWproperties2::findbyname("Transform");
    // A mirrored value writes through to transform_, so setting the property is enough. Otherwise
    // the matrix is written directly and the property's values stay as they were.
    if (p && p->getcurvalue()->ismirrored())
        p->setinitialvalue(m);
    else
        transform_ = m;
}

void SWmovable::setrotation(const CTvx_Quaternion& q) { setrotation(q.matrix()); }

void SWmovable::setrotation(const CTvx_Matrix& m) {
    // Taken by value before the assignment below overwrites the whole matrix, translation
    // included.
    const CTvx_Vector t = transform_.gettranslation();
    transform_ = m;
    transform_.settranslation(t);
}

void SWmovable::translateworld(const CTvx_Vector& v) {
    const CTvx_Vector t = transform_.gettranslation();
    transform_.settranslation(CTvx_Vector(t.x + v.x, t.y + v.y, t.z + v.z));
}

void SWmovable::translateframe(const CTvx_Vector& v, const CTvx_Matrix& frame) {
    CTvx_Matrix to_t;
    to_t.settranslation(transform_.gettranslation());
    CTvx_Matrix r = frame;
    // Only the turn of the frame counts; its own position would otherwise be added to the move.
    r.ResetTranslation();
    CTvx_Matrix to_v;
    to_v.settranslation(v);
    // The product's translation is the old position plus the turned vector. From (1, 0, 0), a
    // vector (0, 0, 2) and a frame turned half way round y give (1, 0, -2). The node's own
    // rotation is not changed.
    transform_.settranslation((to_t * r * to_v).gettranslation());
}

void SWmovable::rotateworld(const CTvx_Matrix& r) {
    const CTvx_Vector t = transform_.gettranslation();
    CTvx_Matrix there;
    there.settranslation(t);
    CTvx_Matrix back;
    back.settranslation(CTvx_Vector(-t.x, -t.y, -t.z));
    // Read from the right: the node's position is brought to the origin, turned there and put
    // back, so the position stays and only the orientation changes.
    transform_ = there * r * back * transform_;
}

CTvx_Matrix SWmovable::getpivotworld() const {
    CTvx_Matrix m = pivot_;
    for (SWnode* n = getparent(); n; n = n->getparent())
        if (n->gettype() & kNodeMovable) m = static_cast<SWmovable*>(n)->pivot_ * m;
    return m;
}

bool SWmovable::hasvisual() const {
    if (!mesh_) return false;
    return mesh_->HasID(tvx::fourcc("MMES")) || mesh_->HasID(tvx::fourcc("MESH")) || mesh_->HasID(tvx::fourcc("BNEY"));
}

void SWmovable::sethidestatus(bool hidden) {
    if (mesh_) mesh_->SetHiddenFlag(hidden, true);
    // Remembered even without an engine node, while gethidestatus reads the engine node's flag
    // alone and then answers false.
    hidden_ = hidden;
}

bool SWmovable::gethidestatus() const { return mesh_ && mesh_->GetHiddenFlag(); }

void SWmovable::resethidestatus() {
    // Compares the engine node's flag, not hidden_; when the flag already matches, hidden_ is left
    // alone too.
    if (!mesh_ || mesh_->GetHiddenFlag() == initial_hidden_) return;
    mesh_->SetHiddenFlag(initial_hidden_, true);
    hidden_ = initial_hidden_;
}

int32_t SWmovable::getdummytype() const {
    // The type bits come first, so a mesh node answers 1 even if its engine node is a particle
    // system.
    if (gettype() & (kNodeRoot | kNodeMesh | kNodeCamera)) return kDummyNotADummy;
    if (mesh_ && mesh_->HasID(tvx::fourcc("PSYS"))) return kDummyParticles;
    return kDummyPlain;
}

namespace {

// Whether `node` is `top` or lies below it.
bool in_subtree(const SWnode* node, const SWnode* top) {
    // The walk starts at the node itself, so a node counts as inside its own subtree. That lets
    // the callers refuse a node as its own parent with the same test.
    for (const SWnode* n = node; n; n = n->getparent())
        if (n == top) return true;
    return false;
}

bool in_subtree(const CTvx_Container* node, const CTvx_Container* top) {
    for (const CTvx_Container* n = node; n; n = n->GetParent())
        if (n == top) return true;
    return false;
}

CTvx_Node* engine_of(SWnode* node) {
    SWmovable* m = tvx::nodes::as_movable(node);
    return m ? m->getmesh() : nullptr;
}

// The world a node belongs to, through its root; none outside a world's tree.
SWnodehost* world_of(SWnode* node) {
    SWnode* root = node ? node->getroot() : nullptr;
    // The cast relies on getroot answering either a root node or none.
    return root ? static_cast<SWrootnode*>(root)->gethost() : nullptr;
}

}  // namespace

void SWmovable::rotate(const CTvx_Matrix& r) {
    // Multiplied on the right, so successive moves build on each other: A and then B leave pending
    // x A x B.
    pending_ = pending_ * r;
    if (SWnodehost* world = world_of(this)) world->composesubtree(this);
}

void SWmovable::rotate(const CTvx_Quaternion& q) { rotate(q.matrix()); }

void SWmovable::rotate(float angle, short axis) { rotate(CTvx_Matrix(angle, axis)); }

void SWmovable::translate(const CTvx_Vector& v) {
    CTvx_Matrix t;
    t.settranslation(v);
    // rotate takes any matrix, so a move shares its path. It runs along axes already turned by the
    // pending transform: after a half turn about y, (0, 0, 2) shifts the node by (0, 0, -2).
    rotate(t);
}

// The last branch uses the world's engine object unchecked, so both callers make sure of it first.
void SWmovable::moveengine(SWnodehost* world, CTvx_Node* engine_parent, SWnode* sibling) {
    if (!mesh_) return;
    CTvx_Node* after = engine_of(sibling);
    // A sibling's engine node outside any tree has no list to join.
    if (after && (!after->GetParent() || after == mesh_)) after = nullptr;
    mesh_->Disconnect();
    // A usable sibling outranks engine_parent: the engine node joins the list the sibling's engine
    // node is in.
    if (after)
        after->Insert(mesh_);
    else if (engine_parent)
        engine_parent->AddChild(mesh_);
    else
        world->getobj()->AddNode(mesh_);
}

void SWmovable::addmovable(SWnodehost* world, SWnode* parent, bool keep_world, bool set_initial) {
    if (parent && (parent->gettype() & kNodeRoot)) parent = nullptr;
    if (!world) world = world_of(parent ? parent : this);
    // All the refusals come before moveengine, so a refused call leaves both trees and the
    // transforms unchanged.
    if (!world || !world->getobj()) return;
    // A node under itself would close both trees into a cycle: refused, nothing moves.
    if (parent && in_subtree(parent, this)) return;
    CTvx_Node* engine_parent = engine_of(parent);
    // The engine nodes form a tree of their own, which is checked for a cycle separately.
    if (engine_parent && mesh_ && in_subtree(engine_parent, mesh_)) return;

    moveengine(world, engine_parent, nullptr);
    CTvx_Matrix m = globalxform_;
    if (keep_world && parent) {
        CTvx_Matrix p;
        // Only the nearest movable ancestor is needed, since its global transform already includes
        // those above it. With none, p stays the identity.
        for (SWnode* n = parent; n; n = n->getparent())
            if (n->gettype() & kNodeMovable) {
                p = static_cast<SWmovable*>(n)->globalxform_;
                break;
            }
        // The transform that gives the same global one under the new parent: with the parent at x
        // = 10 and the node at x = 12, both unturned, it is x = 2.
        m = p.Inv() * globalxform_;
    }
    removeall();
    add(parent ? parent : world->getrootnode());
    // Without keep_world the transform is kept, so the node takes up the same offset from its new
    // parent.
    if (keep_world) {
        transform_ = m;
        pivot_ = m;
        if (set_initial) settransforminitialvalue(m);
    }
}

void SWmovable::insert(SWnodehost* world, SWnode* parent, SWnode* sibling) {
    const bool to_top = !parent || (parent->gettype() & kNodeRoot);
    if (!to_top && !(parent->gettype() & kNodeMovable)) return;
    if (!world) world = world_of(parent ? parent : this);
    if (!world || !world->getobj()) return;
    if (!to_top && in_subtree(parent, this)) return;
    // A sibling inside the node's own subtree, or one outside every tree, has no place to
    // follow: the node then goes last.
    if (sibling && (in_subtree(sibling, this) || !sibling->getparent())) sibling = nullptr;
    CTvx_Node* engine_parent = to_top ? nullptr : engine_of(parent);
    if (engine_parent && mesh_ && in_subtree(engine_parent, mesh_)) return;
    CTvx_Node* sibling_engine = engine_of(sibling);
    // Following an engine node inside its own subtree would hang the node beneath itself.
    if (sibling_engine && mesh_ && in_subtree(sibling_engine, mesh_)) return;

    moveengine(world, engine_parent, sibling);
    removeall();
    if (to_top) {
        add(world->getrootnode());
        // The top level has no movable parent, so the global transform serves as the local one.
        // Unlike addmovable, insert leaves the pivot and the initial value alone.
        transform_ = globalxform_;
    } else {
        if (sibling)
            sibling->insertsibling(this);
        else
            add(parent);
        // The cast holds because a parent that is neither root nor movable was refused at the
        // start. The order of the product is the one addmovable uses.
        transform_ = static_cast<SWmovable*>(parent)->globalxform_.Inv() * globalxform_;
    }
}

SWcontrollernode* SWmovable::addcontroller(SWcontroller* channel) {
    auto* entry = new SWcontrollernode(this, channel);
    controllers_.add(entry);
    return entry;
}

SWcontrollernode* SWmovable::getcontroller(const SWcontroller* channel) const {
    for (SWcontrollernode* e = getfirstcontroller(); e; e = e->getnext())
        if (e->getchannel() == channel) return e;
    return nullptr;
}

void SWmovable::detachcontrollers() {
    // Starts from the head again each round, because the removal deletes the entry just handled.
    while (SWcontrollernode* e = getfirstcontroller()) {
        // Must come before the removal, as the entry is what leads to the channel.
        if (SWcontroller* c = e->getchannel()) c->Doom();
        controllers_.remove(e);
    }
}
