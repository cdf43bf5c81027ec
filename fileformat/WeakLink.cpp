// Weak references: binding into a target's list of links and clearing them all when it dies.
#include "fileformat/WeakLink.h"

namespace tvx {

void WeakLinkBase::Bind(void* target, WeakLinkBase** head) {
    if (target == target_) return;
    if (target_) {
        // Without prev_ this link is the first node, so the target's own head must move on. That
        // head must therefore keep its address while links are bound.
        if (prev_)
            prev_->next_ = next_;
        else
            *head_ = next_;
        if (next_) next_->prev_ = prev_;
        prev_ = next_ = nullptr;
    }
    target_ = target;
    head_ = target ? head : nullptr;
    if (target) {
        next_ = *head;
        if (next_) next_->prev_ = this;
        *head = this;
    }
}

void WeakLinkBase::ClearAll(WeakLinkBase*& head) {
    // The head is read afresh each round, because a notice may have unbound further links.
    while (WeakLinkBase* link = head) {
        head = link->next_;
        if (head) head->prev_ = nullptr;
        link->target_ = nullptr;
        link->head_ = nullptr;
        link->prev_ = link->next_ = nullptr;
        // Nothing touches the link after its notice, and its null target_ makes a later unbind
        // return at once.
        if (link->on_cleared_) link->on_cleared_(link->owner_);
    }
}

bool WeakLinkBase::AnyWithNotice(const WeakLinkBase* head, ClearedFn notice) {
    for (const WeakLinkBase* l = head; l; l = l->next_)
        if (l->on_cleared_ == notice) return true;
    return false;
}

}  // namespace tvx
