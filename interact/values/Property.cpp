// Properties: construction, references and their weak links, reset, kind changes and copies.
#include "interact/values/Property.h"

#include <stdexcept>

using namespace tvx::interact;

// Gives each property its three values in one of three ways: plain values, a current value bound
// to an owner's variable, or views onto the values of another property. A viewing property holds a
// weak link to the one it views; when that one is destroyed, reference_died turns the views into
// plain values. A reference read from a file keeps its kind and element until bind is given the
// property it refers to.
tvx::WeakLinkBase** weak_link_head(SWproperty2* property) { return &property->links_; }

SWproperty2::SWproperty2() = default;

SWproperty2::SWproperty2(int32_t kind) { make_values(kind); }

SWproperty2::SWproperty2(int32_t kind, SWproperty2* referenced, int16_t element) {
    // Without a property to view this becomes a plain one, and element_ stays -1.
    if (!referenced) {
        make_values(kind);
        return;
    }
    element_ = element;
    // make_views sets no channel, so the element has to be set on all three views afterwards.
    make_views(kind, referenced);
    initial_->SetRefChannel(element);
    current_->SetRefChannel(element);
    previous_->SetRefChannel(element);
}

namespace {

// The initial and previous values take the variable's content; the current value is bound to it.
template <class Value, class T>
void mirror(std::unique_ptr<SWvalue>& initial, std::unique_ptr<SWvalue>& current, std::unique_ptr<SWvalue>& previous,
            T* variable) {
    // The variable is bound before the other two values are made, so they copy its content.
    // `bound` is moved last, because both copies still read through it.
    auto bound = std::make_unique<Value>();
    bound->setmirror(variable);
    initial = std::make_unique<Value>(bound.get(), false);
    previous = std::make_unique<Value>(bound.get(), false);
    current = std::move(bound);
}

}  // namespace

SWproperty2::SWproperty2(int32_t* v) : type_(kKindInteger) { mirror<SWintegervalue>(initial_, current_, previous_, v); }
SWproperty2::SWproperty2(bool* v) : type_(kKindBool) { mirror<SWboolvalue>(initial_, current_, previous_, v); }
SWproperty2::SWproperty2(tvx::Text* v) : type_(kKindString) { mirror<SWstringvalue>(initial_, current_, previous_, v); }
SWproperty2::SWproperty2(float* v) : type_(kKindFloat) { mirror<SWfloatvalue>(initial_, current_, previous_, v); }
SWproperty2::SWproperty2(CTvx_Vector* v) : type_(kKindVector) { mirror<SWvectorvalue>(initial_, current_, previous_, v); }
SWproperty2::SWproperty2(CTvx_Quaternion* v) : type_(kKindQuaternion) {
    mirror<SWquaternionvalue>(initial_, current_, previous_, v);
}
SWproperty2::SWproperty2(CTvx_Matrix* v) : type_(kKindMatrix) { mirror<SWmatrixvalue>(initial_, current_, previous_, v); }

SWproperty2::SWproperty2(const SWproperty2& other) {
    if (SWproperty2* referenced = other.reference_.get()) {
        // A clone views through element 0 where the original viewed without a channel.
        element_ = other.element_ == -1 ? 0 : other.element_;
        make_views(other.type_, referenced);
        initial_->SetRefChannel(element_);
        current_->SetRefChannel(element_);
        previous_->SetRefChannel(element_);
        return;
    }
    make_values(other.type_);
    initial_->setvalue(other.initial_.get(), 0);
    // The copy's previous value comes from the original's initial one: with initial 1, previous 4
    // and current 5, the copy holds 1, 1 and 5.
    previous_->setvalue(other.initial_.get(), 0);
    current_->setvalue(other.current_.get(), 0);
}

// The body runs before the members are destroyed, so values that views still read exist while the
// links are cleared.
SWproperty2::~SWproperty2() { tvx::WeakLinkBase::ClearAll(links_); }

void SWproperty2::make_values(int32_t kind) {
    // Checked before anything is replaced, so a refused kind leaves the members as they were.
    if (!is_kind(kind)) throw std::invalid_argument("property kind");
    type_ = kind;
    initial_ = SWvalue::Create(kind);
    current_ = SWvalue::Create(kind);
    previous_ = SWvalue::Create(kind);
}

void SWproperty2::make_views(int32_t kind, SWproperty2* referenced) {
    if (!is_kind(kind)) throw std::invalid_argument("property kind");
    type_ = kind;
    // Initial views initial, current views current and previous views previous, so a reference
    // follows the whole state of its property.
    initial_ = SWvalue::Create(kind, referenced->initial_.get(), true);
    current_ = SWvalue::Create(kind, referenced->current_.get(), true);
    previous_ = SWvalue::Create(kind, referenced->previous_.get(), true);
    reference_.set(referenced);
}

void SWproperty2::reference_died(void* self) {
    // `self` is the pointer handed to reference_ when it was constructed, the viewing property and
    // not the dying one.
    auto* p = static_cast<SWproperty2*>(self);
    p->initial_->unview();
    p->current_->unview();
    p->previous_->unview();
    p->element_ = -1;
}

bool SWproperty2::isviewed() const {
    // The notice function tells reference properties apart from other holders of weak links.
    return tvx::WeakLinkBase::AnyWithNotice(links_, &SWproperty2::reference_died);
}

void SWproperty2::reset() {
    if (reference_) return;
    current_->setvalue(initial_.get(), 0);
}

void SWproperty2::convertto(int32_t kind) {
    if (!is_kind(kind)) return;
    if (SWproperty2* referenced = reference_.get()) {
        // The views are made afresh through channel 0; the element stays as stored.
        make_views(kind, referenced);
        return;
    }
    // All three values are replaced, so a property that mirrored an owner's variable no longer
    // does.
    make_values(kind);
}

void SWproperty2::bind(SWproperty2* referenced) {
    make_views(loaded_kind_, referenced);
    initial_->SetRefChannel(element_);
    current_->SetRefChannel(element_);
    previous_->SetRefChannel(element_);
    // The name served only to find the property, and the link now stands in its place.
    refname_.reset();
}
