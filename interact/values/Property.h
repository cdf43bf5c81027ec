// A property: a named, typed slot of interactive state with its initial, current and previous
// values, which may mirror an owner's variable or view another property through a channel.
#pragma once

#include "fileformat/HandleTable.h"
#include "interact/values/PropertyLink.h"
#include "fileformat/Text.h"
#include "interact/values/Value.h"

#include <cstdint>
#include <memory>

class CTvx_HunkFile;
class SWproperties2;
class SWproperty2;

// Where SWproperty2::composeinto puts a result: a property of the result's kind, kept by the
// caller from one composition to the next, whose current value alone takes the result.
class SWcomposetarget {
public:
    // The property of that kind (one of the seven), or none when the caller cannot give one.
    virtual SWproperty2* slot(int32_t kind) = 0;

protected:
    ~SWcomposetarget() = default;
};

// Operator codes of compose.
enum TEXPR_OP : int32_t { TEXPR_ADD = 0, TEXPR_SUBTRACT = 1, TEXPR_MULTIPLY = 2, TEXPR_DIVIDE = 3 };

namespace tvx::interact {
// Flag bits. Bits 1 and 4 are carried but nothing reads them.
constexpr uint8_t kPropertyEditable = 2;    // Java code may change the property
constexpr uint8_t kPropertyVisible = 8;     // Java code may look the property up by name
constexpr uint8_t kPropertyTemporary = 16;  // an intermediate result of an expression
constexpr uint8_t kPropertyDefaultFlags = 14;
constexpr uint8_t kPropertyBuiltinFlags = 9;  // a scene node's own name and transform

// Relationship bits.
constexpr uint8_t kRelationEqual = 1;
constexpr uint8_t kRelationDifferent = 2;
constexpr uint8_t kRelationGreater = 4;
constexpr uint8_t kRelationLess = 8;
}  // namespace tvx::interact

class SWproperty2 {
public:
    // The handle Java knows the object by: 0 until it is first handed to Java; given back when
    // the object goes.
    tvx::HandleMember& javahandle() { return javahandle_; }
    using Text = tvx::Text;

    // A property of the kind with fresh values. The kind must be one of the seven kind codes
    // (std::invalid_argument otherwise: a property never lacks its values).
    explicit SWproperty2(int32_t kind);
    // A reference property of the kind onto `referenced` through `element` (its three values
    // view the referenced property's three values).
    SWproperty2(int32_t kind, SWproperty2* referenced, int16_t element);
    // Mirrored properties: the current value is the owner's variable, which must outlive the
    // property; the initial and previous values take its content now.
    explicit SWproperty2(int32_t* variable);
    explicit SWproperty2(bool* variable);
    explicit SWproperty2(Text* variable);
    explicit SWproperty2(float* variable);
    explicit SWproperty2(CTvx_Vector* variable);
    explicit SWproperty2(CTvx_Quaternion* variable);
    explicit SWproperty2(CTvx_Matrix* variable);
    // A copy made as clone() makes it: no names, no list, no handle, no mirror, no links.
    SWproperty2(const SWproperty2& other);
    SWproperty2& operator=(const SWproperty2&) = delete;
    // Clears every link still bound to this property; does not unlink it from its list.
    virtual ~SWproperty2();

    void setname(const char* name) { name_ = tvx::copy_text(name); }
    void setfullname(const char* name) { fullname_ = tvx::copy_text(name); }
    const char* getname() const { return name_.get(); }
    const char* getfullname() const { return fullname_.get(); }
    const char* getreferencename() const { return refname_.get(); }

    void setflag(uint8_t bits, bool on) { flags_ = on ? uint8_t(flags_ | bits) : uint8_t(flags_ & ~bits); }
    void setflags(uint8_t flags) { flags_ = flags; }
    uint8_t getflags() const { return flags_; }

    int32_t gettype() const { return type_; }
    uint32_t gethandle() const { return handle_; }
    void sethandle(uint32_t handle) { handle_ = handle; }
    SWproperty2* getreference() const { return reference_.get(); }
    int16_t getreferenceelement() const { return element_; }
    SWproperties2* getparent() const { return parent_; }
    SWproperty2* getnext() const { return next_; }

    SWvalue* getinitialvalue() const { return initial_.get(); }
    SWvalue* getcurvalue() const { return current_.get(); }
    SWvalue* getprevvalue() const { return previous_.get(); }

    // Reads with channel 0, converted; a text is a fresh text for the caller.
    template <class T>
    bool getinitialvalue(T& v) {
        return initial_->getvalue(v, 0);
    }
    template <class T>
    bool getcurvalue(T& v) {
        return current_->getvalue(v, 0);
    }

    // All three values take the argument (a property gives its initial value); a reference
    // property ignores the call.
    void setinitialvalue(int32_t v) { set_all(v); }
    void setinitialvalue(bool v) { set_all(v); }
    void setinitialvalue(const char* v) { set_all(v); }
    void setinitialvalue(float v) { set_all(v); }
    void setinitialvalue(const CTvx_Vector& v) { set_all(v); }
    void setinitialvalue(const CTvx_Quaternion& v) { set_all(v); }
    void setinitialvalue(const CTvx_Matrix& v) { set_all(v); }
    void setinitialvalue(SWvalue* v) { set_all(v); }
    void setinitialvalue(SWproperty2* p) {
        if (p) set_all(p->initial_.get());
    }
    void setinitialvalue(SWproperty2 p) { setinitialvalue(&p); }

    // The previous value takes the current one, then the current value takes the argument (a
    // property gives its current value); answers the result of that write.
    bool setcurvalue(int32_t v) { return set_current(v); }
    bool setcurvalue(bool v) { return set_current(v); }
    bool setcurvalue(const char* v) { return set_current(v); }
    bool setcurvalue(float v) { return set_current(v); }
    bool setcurvalue(const CTvx_Vector& v) { return set_current(v); }
    bool setcurvalue(const CTvx_Quaternion& v) { return set_current(v); }
    bool setcurvalue(const CTvx_Matrix& v) { return set_current(v); }
    bool setcurvalue(SWvalue* v) { return v ? set_current(v) : false; }
    bool setcurvalue(SWproperty2* p) { return p ? set_current(p->current_.get()) : false; }
    bool setcurvalue(SWproperty2 p) { return setcurvalue(&p); }

    // Current value := initial value; a reference property is left alone.
    void reset();
    // Changes the kind: fresh values (the content is lost), or fresh views through channel 0 for
    // a reference property. A code that is not a kind changes nothing.
    void convertto(int32_t kind);
    // A new, unlisted copy; the caller owns it.
    std::unique_ptr<SWproperty2> clone() const { return std::make_unique<SWproperty2>(*this); }

    // The result of `this op right` as a new property (or null when the pair gives none).
    void compose(SWproperty2* right, SWproperty2** result, TEXPR_OP op);
    void compose(SWproperty2 right, SWproperty2** result, TEXPR_OP op) { compose(&right, result, op); }
    // The same result written into the current value of the target's property of the result's
    // kind, which is answered (none when the pair gives none or the target gives no property).
    // Both operands are read before the result is written, so a target may hand back an operand.
    SWproperty2* composeinto(SWproperty2* right, SWcomposetarget& target, TEXPR_OP op);
    // Relationship bits of this (left) against right.
    uint8_t relationship(SWproperty2* right);
    uint8_t relationship(SWproperty2 right) { return relationship(&right); }
    // Whether the current value differs from the previous one (of the property at the end of
    // the reference chain).
    bool ischanged();

    // Reads one property record; answers false when a record of it ended early.
    bool Load(CTvx_HunkFile* file);

private:
    friend class SWproperties2;
    friend tvx::WeakLinkBase** weak_link_head(SWproperty2* property);

    SWproperty2();
    void make_values(int32_t kind);
    void make_views(int32_t kind, SWproperty2* referenced);
    // A reference whose property died keeps what it last read and becomes a plain property.
    static void reference_died(void* self);
    // Binds a reference read from a file onto `referenced`.
    void bind(SWproperty2* referenced);
    // Whether a reference property views this one.
    bool isviewed() const;

    template <class V>
    void set_all(const V& v) {
        if (reference_) return;
        initial_->setvalue(v, 0);
        current_->setvalue(v, 0);
        previous_->setvalue(v, 0);
    }
    template <class V>
    bool set_current(const V& v) {
        previous_->setvalue(current_.get(), 0);
        return current_->setvalue(v, 0);
    }

    std::unique_ptr<SWvalue> initial_;
    std::unique_ptr<SWvalue> current_;
    std::unique_ptr<SWvalue> previous_;
    int32_t type_ = 0;
    uint8_t flags_ = tvx::interact::kPropertyDefaultFlags;
    Text name_;
    Text fullname_;
    Text refname_;
    tvx::interact::PropertyLink reference_{&SWproperty2::reference_died, this};
    int16_t element_ = -1;
    SWproperties2* parent_ = nullptr;
    SWproperty2* next_ = nullptr;
    uint32_t handle_ = 0;
    // Links bound to this property.
    tvx::WeakLinkBase* links_ = nullptr;
    // Read from a file, kept until the list binds the reference: the reference's kind, and
    // whether a reference record and a handle record came.
    int32_t loaded_kind_ = 0;
    bool loaded_reference_ = false;
    bool loaded_handle_ = false;
    tvx::HandleMember javahandle_;
};
