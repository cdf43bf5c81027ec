// What an event hands to its actions: the name of the clicked node (a text the holder owns) or a
// key (which lives as long as the world), kept so that it outlives the node it came from.
#pragma once

#include "fileformat/Text.h"

#include <string_view>

namespace tvx::interact {

class ActionObject {
public:
    ActionObject() = default;
    ActionObject(ActionObject&&) = default;
    ActionObject& operator=(ActionObject&&) = default;

    // A copy of the text; no text gives the empty object.
    static ActionObject text(const char* s) {
        ActionObject o;
        o.text_ = copy_text(s);
        return o;
    }
    // Borrows the key; none gives the empty object.
    static ActionObject key(void* k) {
        ActionObject o;
        o.key_ = k;
        return o;
    }
    // An owned copy of the other object.
    ActionObject copy() const { return text_ ? text(text_.get()) : key(key_); }

    // What procedures receive.
    void* get() const { return text_ ? static_cast<void*>(text_.get()) : key_; }
    bool is_text() const { return text_ != nullptr; }

private:
    Text text_;
    void* key_ = nullptr;
};

// A view of an object for the call in progress: the pointer and whether it is a text, which the
// holder must copy to keep.
struct ObjectRef {
    void* pointer = nullptr;
    bool is_text = false;

    ActionObject keep() const {
        return is_text ? ActionObject::text(static_cast<const char*>(pointer)) : ActionObject::key(pointer);
    }
};

inline ObjectRef ref(const ActionObject& o) { return {o.get(), o.is_text()}; }

}  // namespace tvx::interact
