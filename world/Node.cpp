// Scene-graph nodes: the tree, the mirrored name and the lookups.
#include "world/Node.h"

#include "world/Movable.h"

#include <cstring>

using namespace tvx::world;

SWnode::SWnode() {
    // The property is bound to name_ itself, so the two share one value and setname can write
    // through the property.
    auto* p = new SWproperty2(&name_);
    p->setname("Name");
    p->setflags(tvx::interact::kPropertyBuiltinFlags);
    SWproperties2::add(&p);
}

SWnode::~SWnode() {
    SWnode* c = first_child_;
    while (c) {
        // The sibling link is read first because deleting c frees the memory that holds it.
        SWnode* following = c->next_sibling_;
        delete c;
        c = following;
    }
    // The "Name" property mirrors name_, which goes before the base destroys the properties.
    while (SWproperty2* p = getfirst()) remove(p);
}

void SWnode::setname(const char* name) {
    // While the "Name" property still mirrors name_, the text goes in through the property;
    // otherwise name_ takes its own copy directly. Null becomes an empty text on the first path.
    if (SWproperty2* p = SWproperties2::findbyname("Name"); p && p->getcurvalue()->ismirrored())
        p->setinitialvalue(name ? name : "");
    else
        name_ = tvx::interact::copy_text(name);
}

void SWnode::add(SWnode* parent) {
    if (!parent) return;
    // Nothing here unlinks the node from an earlier parent, so it must already be detached:
    // clearing this link would cut off the siblings behind it in the old list.
    next_sibling_ = nullptr;
    parent_ = parent;
    if (!parent->first_child_) {
        parent->first_child_ = this;
    } else {
        SWnode* last = parent->first_child_;
        while (last->next_sibling_) last = last->next_sibling_;
        last->next_sibling_ = this;
    }
    ++parent->num_children_;
}

SWnode* SWnode::getroot() {
    for (SWnode* n = this; n; n = n->parent_)
        if (n->type_ & kNodeRoot) return n;
    return nullptr;
}

// Depth-first order without a stack. With top A holding B and C, and B holding D: B gives D, D has
// no sibling so the climb reaches B and gives C, and C climbs to A and ends with null. Siblings of
// top are never entered.
SWnode* SWnode::nextinsubtree(SWnode* node, const SWnode* top) {
    if (node->first_child_) return node->first_child_;
    for (SWnode* n = node; n && n != top; n = n->parent_)
        if (n->next_sibling_) return n->next_sibling_;
    return nullptr;
}

SWnode* SWnode::findbyname(const char* name) {
    if (!name) return nullptr;
    for (SWnode* n = this; n; n = nextinsubtree(n, this))
        if (n->name_ && std::strcmp(n->name_.get(), name) == 0) return n;
    return nullptr;
}

SWnode* SWnode::findbyid(int32_t id) {
    for (SWnode* n = this; n; n = nextinsubtree(n, this))
        if (n->id_ == id) return n;
    return nullptr;
}

// The type bit is tested before the cast, since only movable nodes have a mesh. A null mesh
// matches the first movable node that has none attached.
SWnode* SWnode::findbymesh(const CTvx_Node* mesh) {
    for (SWnode* n = this; n; n = nextinsubtree(n, this))
        if ((n->type_ & kNodeMovable) && static_cast<SWmovable*>(n)->getmesh() == mesh) return n;
    return nullptr;
}

void SWnode::dispatch(SWvisitor fn, void* a, void* b) {
    SWnode* n = this;
    while (n) {
        // A false answer from visit skips the children but not the siblings. The node is read
        // again after the visit, so a visitor must not delete it.
        if (n->visit(fn, a, b) && n->first_child_) {
            n = n->first_child_;
            continue;
        }
        // Past the children: the next sibling of the nearest node below the start that has one.
        while (n && n != this && !n->next_sibling_) n = n->parent_;
        n = (n && n != this) ? n->next_sibling_ : nullptr;
    }
}

SWrootnode::SWrootnode(SWworld* world) : SWnode(kNodeRoot), world_(world) {
    setname("Root");
    setname("RootNode");
    setid(-1);
}
