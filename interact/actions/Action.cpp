// Action kinds, the catalogue's groups, parameters and the plain action node.
#include "interact/actions/Action.h"

#include "interact/actions/ActionKinds.h"
#include "interact/events/Events.h"

#include <cstring>

tvx::WeakLinkBase** weak_link_head(SWactionnode* node) { return &node->links_; }

// The new value is stored before the index is told, and the old one is passed along: going from 5
// to 9, the index gets 5 as the id to look under while the node already reads 9. Assigning the
// same id tells nobody.
tvx::interact::ActionId& tvx::interact::ActionId::operator=(int32_t id) {
    const int32_t from = value_;
    value_ = id;
    if (from != id && node_->indexedin_) node_->indexedin_->action_renumbered(node_, from);
    return *this;
}

// The members outlive this body, so the index can still read the node's id while the node leaves.
SWactionnode::~SWactionnode() {
    // A node deleted while still in an indexed chain leaves the index first.
    if (indexedin_) indexedin_->action_leaving(this);
    tvx::WeakLinkBase::ClearAll(links_);
}

SWaction::~SWaction() = default;

SWactiongroup::~SWactiongroup() {
    while (SWaction* a = first_) {
        // The successor is read before the delete, since it is stored in the kind being destroyed.
        // Action nodes hold bare pointers to kinds and must not use them after this.
        first_ = a->next_;
        delete a;
    }
}

// The group takes the kind over and deletes it later. The kind must not be in a group already: its
// one next_ link is reset here, which would cut the other chain short, and both groups would
// delete it.
void SWactiongroup::add(SWaction* action) {
    if (!action) return;
    action->next_ = nullptr;
    if (last_)
        last_->next_ = action;
    else
        first_ = action;
    last_ = action;
}

SWaction* SWactiongroup::get(const char* name) const {
    if (!name) return nullptr;
    for (SWaction* a = first_; a; a = a->next_)
        if (a->getname() && std::strcmp(a->getname(), name) == 0) return a;
    return nullptr;
}

SWactions::~SWactions() {
    while (SWactiongroup* g = first_) {
        first_ = g->next_;
        delete g;
    }
}

// Same ownership rule as for kinds: a group belongs to one catalogue, which deletes it together
// with its kinds.
void SWactions::add(SWactiongroup* group) {
    if (!group) return;
    group->next_ = nullptr;
    if (last_)
        last_->next_ = group;
    else
        first_ = group;
    last_ = group;
}

SWactiongroup* SWactions::get(const char* name) const {
    if (!name) return nullptr;
    for (SWactiongroup* g = first_; g; g = g->next_)
        if (g->getname() && std::strcmp(g->getname(), name) == 0) return g;
    return nullptr;
}

// When two kinds share a type id, the earlier group wins, then the earlier kind in it. A kind
// whose type was never set answers to 0.
SWaction* SWactions::findaction(int32_t type) const {
    for (SWactiongroup* g = first_; g; g = g->next_)
        for (SWaction* a = g->first_; a; a = a->getnext())
            if (a->gettype() == type) return a;
    return nullptr;
}

// Storing a new alternative in content_ releases the old one, so freeing depends on what is held
// and not on owned_, which merely records the flag. Null content leaves content, type and flag as
// they were.
void SWactionparameter_node::setcontent(void* content, uint8_t type, bool owned) {
    using namespace tvx::interact;
    if (!content) return;
    if (owned && type == kParamText)
        content_ = tvx::copy_text(static_cast<const char*>(content));
    else if (owned && type == kParamByte)
        content_ = *static_cast<const uint8_t*>(content);
    else if (owned && type == kParamWord)
        content_ = *static_cast<const uint32_t*>(content);
    else
        content_ = content;
    type_ = type;
    owned_ = owned;
}

// For a stored text, byte or word the answer points into the parameter itself and is good only
// until the next setcontent or wipe. A borrowed pointer comes back unchanged, so callers read an
// owned byte 7 and a borrowed one the same way.
void* SWactionparameter_node::getcontent() {
    struct Visit {
        void* operator()(std::monostate) const { return nullptr; }
        void* operator()(void* p) const { return p; }
        void* operator()(tvx::Text& t) const { return t.get(); }
        void* operator()(uint8_t& b) const { return &b; }
        void* operator()(uint32_t& w) const { return &w; }
    };
    return std::visit(Visit{}, content_);
}

// wipe() keeps type_, so a wiped parameter still matches its type but answers null.
void* SWactionparameter_node::getcontent(uint8_t type) { return type == type_ ? getcontent() : nullptr; }

// With null content a parameter is still appended, empty and of type kParamBorrowed.
SWactionparameter_node* SWactionnode::addparameter(void* content, uint8_t type, bool owned) {
    auto* p = new SWactionparameter_node();
    p->setcontent(content, type, owned);
    parameters.add(p);
    return p;
}

// Owned and borrowed texts both come back as character pointers, so both are compared; wiped ones
// are skipped.
SWactionparameter_node* SWactionnode::findtextparameter(const char* text) const {
    if (!text) return nullptr;
    for (SWlistnode* n = parameters.getfirst(); n; n = n->next) {
        auto* p = static_cast<SWactionparameter_node*>(n);
        auto* t = static_cast<const char*>(p->getcontent(tvx::interact::kParamText));
        if (t && std::strcmp(t, text) == 0) return p;
    }
    return nullptr;
}

// A node without a kind, or with a type that has no row, is no sound action.
bool SWactionnode::issoundaction() const {
    const tvx::interact::ActionKindRow* row = kind ? tvx::interact::action_kind(kind->gettype()) : nullptr;
    return row && row->names == tvx::interact::ActionNames::kSounds;
}

// Parameters, delay, applytohit, sequence and next are not copied here; they stay as SClone left
// them.
SWactionnode* SWactionnode::Clone(const char* text) {
    SWactionnode* c = SClone();
    if (!c) return nullptr;
    c->id = id;
    c->world = world;
    c->owner = owner;
    c->thenparent = thenparent;
    c->elseparent = elseparent;
    c->sequenceparent = sequenceparent;
    c->wait = wait;
    c->legacysequence = legacysequence;
    // A clone that brought a kind of its own (a Java callback's private kind) keeps it.
    if (!c->kind) c->kind = kind;
    // The const_cast is harmless to the caller's text: an owned text parameter copies it and never
    // writes through the pointer.
    c->addparameter(const_cast<char*>(text), tvx::interact::kParamText, true);
    return c;
}

// Ids are compared only within one event. With other's id 7, a node of the same owner whose
// elseparent is 7 depends on it, whatever its own id is.
bool SWactionnode::isdependancyof(const SWactionnode* other) const {
    // -1 is "no parent": a node without an id has no dependants.
    if (!other || owner != other->owner || other->id == -1) return false;
    return thenparent == other->id || elseparent == other->id || sequenceparent == other->id;
}
