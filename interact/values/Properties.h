// A property list: the base of every object of the interactivity layer that carries properties.
#pragma once

#include "interact/values/Property.h"

#include <cstdint>

class CTvx_HunkFile;

class SWproperties2 {
public:
    SWproperties2() = default;
    SWproperties2(const SWproperties2&) = delete;
    SWproperties2& operator=(const SWproperties2&) = delete;
    // Destroys every property.
    virtual ~SWproperties2();

    // Appends *property and answers its handle (a fresh one when it had none). A property whose
    // name the list already holds is refused: it is destroyed, *property becomes null and the
    // answer is 0. Callers keep no other copy of the pointer.
    uint32_t add(SWproperty2** property);
    // The first property whose name equals `name` exactly; unnamed properties never match.
    SWproperty2* findbyname(const char* name) const;
    // The first property with the handle.
    SWproperty2* get(uint32_t handle) const;
    SWproperty2* getfirst() const { return first_; }
    // Unlinks and destroys the property (nothing when it is not in this list). References onto
    // it keep the values they last read.
    void remove(SWproperty2* property);
    // Every property back to its initial value, in list order.
    void reset();

    // Reads a property-list payload into this list; answers true.
    bool Load(CTvx_HunkFile* file);

private:
    void append(SWproperty2* property);
    // Unlinks without destroying; answers whether the property was in the list.
    bool unlink(SWproperty2* property);
    int32_t count() const;
    // Binds the references read by Load, each after the reference it views.
    void bind_references();

    SWproperty2* first_ = nullptr;
    SWproperty2* last_ = nullptr;
};
