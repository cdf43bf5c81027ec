// A weak reference to a property: the property clears it when it is destroyed.
#pragma once

class SWproperty2;

namespace tvx::interact {

// Reference properties, event property tests, conditional actions, expression operands and the
// Java bridge hold properties that their lists may destroy at any time (a removal, a same-named
// property loaded later). Each such pointer is a PropertyLink: binding threads the link into the
// property's own list (no allocation, the links are the list nodes), and the property's destructor
// sets every link still bound to null and tells its holder.
class PropertyLink {
public:
    // Told after a dying property has cleared the link. It must not bind any link to that
    // property.
    using ClearedFn = void (*)(void* owner);

    PropertyLink() = default;
    PropertyLink(ClearedFn on_cleared, void* owner) : on_cleared_(on_cleared), owner_(owner) {}
    ~PropertyLink() { reset(); }
    PropertyLink(const PropertyLink&) = delete;
    PropertyLink& operator=(const PropertyLink&) = delete;

    // Binds to p (null unbinds); binding the bound property again changes nothing.
    void set(SWproperty2* p);
    void reset() { set(nullptr); }

    SWproperty2* get() const { return property_; }
    SWproperty2* operator->() const { return property_; }
    explicit operator bool() const { return property_ != nullptr; }
    ClearedFn notice() const { return on_cleared_; }

private:
    friend class ::SWproperty2;

    SWproperty2* property_ = nullptr;
    PropertyLink* prev_ = nullptr;
    PropertyLink* next_ = nullptr;
    ClearedFn on_cleared_ = nullptr;
    void* owner_ = nullptr;
};

}  // namespace tvx::interact
