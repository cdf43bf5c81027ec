// Property lists: adding, lookups and removal.
#include "interact/values/Properties.h"

#include "fileformat/Handles.h"

#include <cstring>

// Keeps an owning, singly linked list of properties, chained through fields of the properties
// themselves, so a property can be in one list at a time. Adding checks the name, then appends at
// the tail and sets the parent and handle; lookups run from the head and stop at the first match.
// Removal goes through unlink, which repairs both ends before anything is destroyed.
SWproperties2::~SWproperties2() {
    SWproperty2* p = first_;
    while (p) {
        SWproperty2* following = p->next_;
        delete p;
        p = following;
    }
}

void SWproperties2::append(SWproperty2* p) {
    p->next_ = nullptr;
    if (last_)
        last_->next_ = p;
    else
        first_ = p;
    last_ = p;
    p->parent_ = this;
    // A handle set beforehand is kept; 0 means none yet.
    if (p->handle_ == 0) p->handle_ = createhandle();
}

uint32_t SWproperties2::add(SWproperty2** property) {
    if (!property || !*property) return 0;
    SWproperty2* p = *property;
    // Unnamed properties skip the check, so a list may hold several of them.
    if (p->getname() && findbyname(p->getname())) {
        delete p;
        *property = nullptr;
        return 0;
    }
    append(p);
    return p->handle_;
}

SWproperty2* SWproperties2::findbyname(const char* name) const {
    if (!name) return nullptr;
    for (SWproperty2* p = first_; p; p = p->next_)
        if (p->getname() && std::strcmp(p->getname(), name) == 0) return p;
    return nullptr;
}

SWproperty2* SWproperties2::get(uint32_t handle) const {
    for (SWproperty2* p = first_; p; p = p->next_)
        if (p->handle_ == handle) return p;
    return nullptr;
}

int32_t SWproperties2::count() const {
    int32_t n = 0;
    for (SWproperty2* p = first_; p; p = p->next_) ++n;
    return n;
}

bool SWproperties2::unlink(SWproperty2* property) {
    if (!property) return false;
    SWproperty2* before = nullptr;
    SWproperty2* p = first_;
    while (p && p != property) {
        before = p;
        p = p->next_;
    }
    if (!p) return false;
    if (before)
        before->next_ = p->next_;
    else
        first_ = p->next_;
    // When the only property goes, `before` is null and both ends become null, so the next append
    // starts a new chain.
    if (last_ == p) last_ = before;
    p->next_ = nullptr;
    p->parent_ = nullptr;
    return true;
}

void SWproperties2::remove(SWproperty2* property) {
    if (unlink(property)) delete property;
}

void SWproperties2::reset() {
    for (SWproperty2* p = first_; p; p = p->next_) p->reset();
}
