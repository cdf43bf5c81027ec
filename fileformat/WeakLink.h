// Weak references that their target clears when it is destroyed, without allocation.
#pragma once

namespace tvx {

// The untyped core. A target keeps the head of its links (a `WeakLinkBase*`, null when none);
// binding threads a link into that list (the links are the list nodes), and the target's
// destructor calls `ClearAll`, which sets every link still bound to null and tells its holder.
class WeakLinkBase {
public:
    // Told after a dying target has cleared the link, so that the holder can drop what it derived
    // from it. It must not bind any link to the dying target.
    using ClearedFn = void (*)(void* owner);

    WeakLinkBase(const WeakLinkBase&) = delete;
    WeakLinkBase& operator=(const WeakLinkBase&) = delete;

    ClearedFn notice() const { return on_cleared_; }
    const WeakLinkBase* next() const { return next_; }

    // For the target's destructor: each link leaves the list before its holder hears of it, so a
    // holder that resets its other links from the notice finds the list whole.
    static void ClearAll(WeakLinkBase*& head);
    // Whether any link of the list carries this notice.
    static bool AnyWithNotice(const WeakLinkBase* head, ClearedFn notice);

protected:
    WeakLinkBase() = default;
    WeakLinkBase(ClearedFn on_cleared, void* owner) : on_cleared_(on_cleared), owner_(owner) {}
    ~WeakLinkBase() { Bind(nullptr, nullptr); }

    // Leaves the current target's list and joins `head`'s (both may be null); the same target
    // again changes nothing.
    void Bind(void* target, WeakLinkBase** head);
    void* target_ = nullptr;

private:
    WeakLinkBase** head_ = nullptr;
    WeakLinkBase* prev_ = nullptr;
    WeakLinkBase* next_ = nullptr;
    ClearedFn on_cleared_ = nullptr;
    void* owner_ = nullptr;
};

// A typed weak link to a T. The target's class provides `tvx::WeakLinkBase** weak_link_head(T*)`
// (found by argument-dependent lookup), naming the head of its links.
template <class T>
class WeakLink : public WeakLinkBase {
public:
    WeakLink() = default;
    WeakLink(ClearedFn on_cleared, void* owner) : WeakLinkBase(on_cleared, owner) {}

    // Binds to t (null unbinds); binding the bound target again changes nothing.
    void set(T* t) { Bind(t, t ? weak_link_head(t) : nullptr); }
    void reset() { Bind(nullptr, nullptr); }
    WeakLink& operator=(T* t) {
        set(t);
        return *this;
    }

    T* get() const { return static_cast<T*>(target_); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return target_ != nullptr; }
};

}  // namespace tvx
