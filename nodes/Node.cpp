// Scene-graph nodes: the tree, the mirrored name and the lookups.
#include "nodes/Node.h"

#include "nodes/Motion.h"
#include "fileformat/records/HunkFile.h"
#include "nodes/Movable.h"

#include <cstring>
#include <string>

using namespace tvx::nodes;

SWnode::SWnode() {
    auto* p = new SWproperty2(&name_);
    p->setname("Name");
    p->setflags(tvx::interact::kPropertyBuiltinFlags);
    SWproperties2::add(&p);
}

SWnode::~SWnode() {
    // A child's own children are handed up before it goes, so deleting a deep tree from a file
    // never recurses; each child unlinks itself (it is always the first), and a node deleted on
    // its own leaves no pointer to it in its parent's chain.
    while (SWnode* c = first_child_) {
        while (SWnode* g = c->first_child_) {
            g->removeall();
            g->add(this);
        }
        delete c;
    }
    removeall();
    // The "Name" property mirrors name_, which goes before the base destroys the properties.
    while (SWproperty2* p = getfirst()) SWproperties2::remove(p);
}

void SWnode::setname(const char* name) {
    if (SWproperty2* p = SWproperties2::findbyname("Name"); p && p->getcurvalue()->ismirrored())
        p->setinitialvalue(name ? name : "");
    else
        name_ = tvx::copy_text(name);
}

void SWnode::add(SWnode* parent) {
    if (!parent) return;
    next_sibling_ = nullptr;
    parent_ = parent;
    if (parent->last_child_)
        parent->last_child_->next_sibling_ = this;
    else
        parent->first_child_ = this;
    parent->last_child_ = this;
    ++parent->num_children_;
}

void SWnode::insertsibling(SWnode* x) {
    if (!x || !parent_) return;
    // x above this node (or this node itself) would close the tree into a cycle.
    for (SWnode* n = this; n; n = n->parent_)
        if (n == x) return;
    // A node still in a tree leaves it first, so no chain ever holds it twice.
    x->removeall();
    x->parent_ = parent_;
    x->next_sibling_ = next_sibling_;
    next_sibling_ = x;
    if (parent_->last_child_ == this) parent_->last_child_ = x;
    ++parent_->num_children_;
}

void SWnode::removeall() {
    SWnode* p = parent_;
    if (!p) return;
    SWnode* before = nullptr;
    SWnode* c = p->first_child_;
    for (; c && c != this; c = c->next_sibling_) before = c;
    // Only a node its parent's chain really holds is unlinked and uncounted.
    if (c == this) {
        if (before)
            before->next_sibling_ = next_sibling_;
        else
            p->first_child_ = next_sibling_;
        if (p->last_child_ == this) p->last_child_ = before;
        --p->num_children_;
    }
    parent_ = nullptr;
    next_sibling_ = nullptr;
}

void SWnode::remove() {
    SWnode* former = parent_;
    if (!former) return;
    removeall();
    SWnode* c = first_child_;
    first_child_ = nullptr;
    last_child_ = nullptr;
    num_children_ = 0;
    while (c) {
        SWnode* following = c->next_sibling_;
        c->add(former);
        c = following;
    }
}

SWnode* SWnode::getchild(int32_t index) const {
    if (index < 0 || index >= num_children_) return nullptr;
    SWnode* c = first_child_;
    for (int32_t i = 0; c && i < index; ++i) c = c->next_sibling_;
    return c;
}

int32_t SWnode::getlevel() const {
    if (type_ & kNodeRoot) return -1;
    int32_t above = 0;
    for (const SWnode* n = parent_; n; n = n->parent_) ++above;
    return above - 1;
}

SWnode* SWnode::getroot() {
    for (SWnode* n = this; n; n = n->parent_)
        if (n->type_ & kNodeRoot) return n;
    return nullptr;
}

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

SWnode* SWnode::findbymesh(const CTvx_Node* mesh) {
    for (SWnode* n = this; n; n = nextinsubtree(n, this))
        if ((n->type_ & kNodeMovable) && static_cast<SWmovable*>(n)->getmesh() == mesh) return n;
    return nullptr;
}

void SWnode::dispatch(SWvisitor fn, void* a, void* b) {
    SWnode* n = this;
    while (n) {
        if (n->visit(fn, a, b) && n->first_child_) {
            n = n->first_child_;
            continue;
        }
        // Past the children: the next sibling of the nearest node below the start that has one.
        while (n && n != this && !n->next_sibling_) n = n->parent_;
        n = (n && n != this) ? n->next_sibling_ : nullptr;
    }
}

bool SWnode::LoadSubMotions(CTvx_HunkFile* file) {
    // Counts are not trusted: reads past the end give zeros and raise the reader's error, and
    // every loop ends at the first error, so a huge count costs at most the bytes there are.
    int32_t nodes = 0;
    file->Get(nodes);
    if (file->IsError()) return false;
    std::string name;
    std::string range_name;
    for (int32_t i = 0; i < nodes; ++i) {
        file->Get(name);
        int32_t ranges = 0;
        file->Get(ranges);
        if (file->IsError()) return false;
        SWnode* node = nullptr;
        if (name_ && name == name_.get()) {
            node = this;
        } else {
            for (SWnode* c = first_child_; c && !node; c = c->next_sibling_) node = c->findbyname(name.c_str());
        }
        SWmotion* motion = nullptr;
        if (node && (node->type_ & kNodeMovable)) motion = static_cast<SWmovable*>(node)->getfirstmotion();
        for (int32_t r = 0; r < ranges; ++r) {
            uint32_t id = 0;
            int32_t first = 0;
            int32_t last = 0;
            file->Get(id);
            file->Get(range_name);
            file->Get(first);
            file->Get(last);
            if (file->IsError()) return false;
            if (!motion) continue;
            if (SWsubmotion* s = motion->addsubmotion(id)) {
                s->setname(range_name.c_str());
                s->setfirstkey(first);
                s->setlastkey(last);
            }
        }
    }
    return !file->IsError();
}

namespace {

// The word for a node's type once the movable bit is taken off; none for mixed values.
const char* type_word(uint8_t type) {
    switch (type) {
    case 0: return "Unknown";
    case kNodeHotspot: return "Hotspot";
    case kNodeSelection: return "Named Selection";
    case kNodeRoot: return "Root";
    case kNodeMesh: return "Mesh";
    case kNodeCamera: return "Camera";
    case kNodeLight: return "Light";
    default: return "";
    }
}

}  // namespace

void SWnode::dump(FILE* out, int32_t level) {
    if (!out) return;
    // Iterative, with the depth tracked along the walk, so a deep tree cannot exhaust the stack.
    int32_t depth = 0;
    for (SWnode* n = this; n;) {
        std::fputc('\n', out);
        for (int64_t i = 0; i < int64_t(level) + depth; ++i) std::fputc(' ', out);
        if (n->name_) std::fputs(n->name_.get(), out);
        std::fputs("     ", out);
        uint8_t type = n->type_;
        if (type & kNodeMovable) {
            std::fputs("Movable ", out);
            type = uint8_t(type & ~kNodeMovable);
        }
        std::fputs(type_word(type), out);
        if (n->first_child_) {
            n = n->first_child_;
            ++depth;
            continue;
        }
        while (n && n != this && !n->next_sibling_) {
            n = n->parent_;
            --depth;
        }
        n = (n && n != this) ? n->next_sibling_ : nullptr;
    }
}

SWrootnode::SWrootnode(SWnodehost* host) : SWnode(kNodeRoot), host_(host) {
    setname("Root");
    setname("RootNode");
    setid(-1);
}
