// Tree root: subscriptions (safe against removal and addition during delivery), per-class
// counters and the file-index table.
#include "fileformat/ContainerBase.h"

#include "fileformat/Bytes.h"

#include <algorithm>
#include <cstddef>

CTvx_ContainerBase::CTvx_ContainerBase() {
    AddID(tvx::fourcc("CONB"));
    SetBase(this);
}

CTvx_ContainerBase::~CTvx_ContainerBase() {
    // Every subscriber in the list has this root as its base; once the list is gone they must not
    // look for it again when they are destroyed.
    for (Subscription& s : subscriptions_)
        if (s.subscriber) s.subscriber->subscription_count_ = 0;
    subscriptions_.clear();
    file_index_table_.clear();
    // The tree goes while this object is still whole: members' destructors still reach their
    // base (to unsubscribe, or to send a message).
    DeleteMembers();
}

// ---- subscriptions ----

void CTvx_ContainerBase::add_subscription(int32_t message, uint32_t class_id,
                                          CTvx_Container* subscriber) {
    // Appended behind any delivery in progress, which visits only the entries it started with:
    // a subscription made during a delivery is not served by it.
    subscriptions_.push_back(Subscription{message, class_id, subscriber});
    ++subscriber->subscription_count_;
}

void CTvx_ContainerBase::remove_subscriptions(CTvx_Container* subscriber) {
    subscriber->subscription_count_ = 0;
    if (delivering_ > 0) {
        // A delivery may be walking the list: blank the entries now, close the gaps once no
        // delivery runs, so indices stay valid and a removed subscriber is never called.
        for (Subscription& s : subscriptions_)
            if (s.subscriber == subscriber) s.subscriber = nullptr;
        sweep_pending_ = true;
        return;
    }
    std::erase_if(subscriptions_, [subscriber](const Subscription& s) { return s.subscriber == subscriber; });
}

void CTvx_ContainerBase::deliver_to_subscribers(int32_t message, int32_t param, void* data,
                                                CTvx_Container* sender) {
    struct Depth {
        CTvx_ContainerBase& base;
        explicit Depth(CTvx_ContainerBase& b) : base(b) { ++base.delivering_; }
        ~Depth() {
            if (--base.delivering_ == 0 && base.sweep_pending_) {
                base.sweep_pending_ = false;
                std::erase_if(base.subscriptions_, [](const Subscription& s) { return s.subscriber == nullptr; });
            }
        }
    } depth(*this);

    // Newest first. The entry is copied: a handler that subscribes may move the vector.
    for (size_t i = subscriptions_.size(); i-- > 0;) {
        const Subscription s = subscriptions_[i];
        if (!s.subscriber) continue;
        if (s.message != tvx::kMsgAll && s.message != message) continue;
        if (!sender->HasID(s.class_id)) continue;
        s.subscriber->MessageHandler(message, param, data, sender);
    }
}

int32_t CTvx_ContainerBase::next_enumeration(uint32_t id) {
    for (ClassCounter& c : class_counters_)
        if (c.id == id) return c.count++;
    class_counters_.push_back(ClassCounter{id, 1});
    return 0;
}

// ---- file-index table ----

int32_t CTvx_ContainerBase::GetFileIndexIncrement() { return next_file_index_++; }

void CTvx_ContainerBase::RegisterFileIndex(int32_t index, CTvx_Container* container) {
    if (index < 0) return;
    const size_t slot = size_t(index);
    if (slot >= file_index_table_.size()) file_index_table_.resize(2 * slot + 2, nullptr);
    file_index_table_[slot] = container;
}

void CTvx_ContainerBase::UnRegisterFileIndex(int32_t index) {
    if (index >= 0 && size_t(index) < file_index_table_.size()) file_index_table_[size_t(index)] = nullptr;
}

CTvx_Container* CTvx_ContainerBase::GetContainerByFileIndex(int32_t index) const {
    if (index < 0 || size_t(index) >= file_index_table_.size()) return nullptr;
    return file_index_table_[size_t(index)];
}

bool CTvx_ContainerBase::AttachByFileIndex(CTvx_Container* container, int32_t index, bool attach) {
    CTvx_Container* target = GetContainerByFileIndex(index);
    if (!target || !container) return false;
    // A record naming itself (or its own subtree) as parent would close a cycle; a chain of
    // records each naming the previous one would make a tree too deep to delete.
    int32_t depth = 0;
    for (const CTvx_Container* p = target; p; p = p->GetParent()) {
        if (p == container) return false;
        if (++depth > tvx::kMaxTreeDepth) return false;
    }
    if (attach)
        target->Attach(container);
    else
        target->AddChild(container);
    return true;
}
