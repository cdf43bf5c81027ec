// Action kinds and their catalogue, action parameters, and the action node: one action of an
// event with its parameters, delay and place in the event's control flow.
#pragma once

#include "fileformat/WeakLink.h"
#include "fileformat/List.h"
#include "fileformat/Text.h"

#include <cstdint>
#include <memory>
#include <variant>

class CTvx_HunkFile;
class SWevent;
class SWevents;
class SWexpressionnode;
class SWactionnode;
class SWrunningsequence;

// The head of an action node's links (defined with the node).
tvx::WeakLinkBase** weak_link_head(SWactionnode* node);

// One action kind of the catalogue: its name, the type id files name it by, and the Java method
// a callback kind calls. What carries a kind out is the running world's (its procedure table).
class SWaction {
public:
    SWaction() = default;
    SWaction(const SWaction&) = delete;
    SWaction& operator=(const SWaction&) = delete;
    virtual ~SWaction();

    void setname(const char* s) { name_ = tvx::copy_text(s); }
    void setjavaclass(const char* s) { javaclass_ = tvx::copy_text(s); }
    void setjavamethod(const char* s) { javamethod_ = tvx::copy_text(s); }
    const char* getname() const { return name_.get(); }
    const char* getjavaclass() const { return javaclass_.get(); }
    const char* getjavamethod() const { return javamethod_.get(); }
    void settype(int32_t t) { type_ = t; }
    int32_t gettype() const { return type_; }
    SWaction* getnext() const { return next_; }

private:
    friend class SWactiongroup;

    tvx::Text name_;
    SWaction* next_ = nullptr;
    int32_t type_ = 0;
    tvx::Text javaclass_;
    tvx::Text javamethod_;
};

class SWactiongroup {
public:
    SWactiongroup() = default;
    SWactiongroup(const SWactiongroup&) = delete;
    SWactiongroup& operator=(const SWactiongroup&) = delete;
    // Destroys the kinds.
    virtual ~SWactiongroup();

    void add(SWaction* action);
    // The first kind whose name equals the text exactly.
    SWaction* get(const char* name) const;
    void setname(const char* s) { name_ = tvx::copy_text(s); }
    const char* getname() const { return name_.get(); }
    SWaction* getfirst() const { return first_; }
    SWactiongroup* getnext() const { return next_; }

private:
    friend class SWactions;

    SWaction* first_ = nullptr;
    SWaction* last_ = nullptr;
    tvx::Text name_;
    SWactiongroup* next_ = nullptr;
};

class SWactions {
public:
    SWactions() = default;
    SWactions(const SWactions&) = delete;
    SWactions& operator=(const SWactions&) = delete;
    // Destroys the groups.
    virtual ~SWactions();

    void add(SWactiongroup* group);
    // The first group whose name equals the text exactly.
    SWactiongroup* get(const char* name) const;
    SWactiongroup* getfirst() const { return first_; }
    // The first kind with the type id, groups and kinds in order.
    SWaction* findaction(int32_t type) const;

private:
    SWactiongroup* first_ = nullptr;
    SWactiongroup* last_ = nullptr;
};

namespace tvx::interact {
// Parameter types.
constexpr uint8_t kParamBorrowed = 0;  // an expression entry, never freed by the parameter
constexpr uint8_t kParamText = 1;
constexpr uint8_t kParamByte = 2;
constexpr uint8_t kParamWord = 3;  // unsigned 32-bit
}  // namespace tvx::interact

// One parameter of an action node. The content is held by type, so that replacing it frees
// exactly what the old type owned; procedures receive a pointer to the content.
class SWactionparameter_node : public SWlistnode {
public:
    // Null content changes nothing. Types 1-3 with `owned` store a copy of the pointed-to text,
    // byte or word; any other combination stores the pointer itself (borrowed).
    void setcontent(void* content, uint8_t type, bool owned);
    // The content when the parameter has that type, else none.
    void* getcontent(uint8_t type);
    void* getcontent();
    uint8_t gettype() const { return type_; }
    bool getowned() const { return owned_; }
    // Frees the content and clears it.
    void wipe() { content_ = std::monostate{}; }

private:
    std::variant<std::monostate, void*, tvx::Text, uint8_t, uint32_t> content_;
    uint8_t type_ = tvx::interact::kParamBorrowed;
    bool owned_ = false;
};

namespace tvx::interact {

class EventIndex;

// An action node's id. It reads and assigns as the plain number it is; an assignment also tells
// the event list that holds the node, whose index finds actions by id.
class ActionId {
public:
    explicit ActionId(SWactionnode* node) : node_(node) {}
    ActionId(const ActionId&) = delete;
    ActionId& operator=(const ActionId& other) { return *this = int32_t(other); }
    ActionId& operator=(int32_t id);
    operator int32_t() const { return value_; }

private:
    SWactionnode* node_;
    int32_t value_ = -1;
};

}  // namespace tvx::interact

// The plain action node; the node classes of particular kinds derive from it.
class SWactionnode {
public:
    SWactionnode() = default;
    SWactionnode(const SWactionnode&) = delete;
    SWactionnode& operator=(const SWactionnode&) = delete;
    // Destroys every parameter and clears every link to the node (the legacy controller's
    // running actions).
    virtual ~SWactionnode();

    // A new node of the same class with the class's own settings, or none for the classes that
    // cannot be copied. The plain node answers a fresh default node.
    virtual SWactionnode* SClone() { return new SWactionnode(); }
    // Repeats 1, frames 0, answers 0.
    virtual int32_t GetDuration(int32_t& repeats, int32_t* frames) {
        repeats = 1;
        if (frames) *frames = 0;
        return 0;
    }
    virtual void StretchDuration(double) {}
    // Reads the tail of the node's kind, the part of its action record after the parameters:
    // `variant` is the variant the record's tag names, `version` the file's version (decimal).
    // False when a count in it does not fit. The plain node's kinds have none.
    virtual bool ReadTail(CTvx_HunkFile*, int32_t, uint32_t) { return true; }

    // SClone, then the identity, links and kind, plus one text parameter holding a copy of text.
    SWactionnode* Clone(const char* text);
    // Delay in milliseconds; a negative one becomes 0.
    void SetTimeDisplacement(double d) { delay = d < 0 ? 0 : d; }
    double GetTimeDisplacement() const { return delay; }
    SWactionparameter_node* addparameter(void* content, uint8_t type, bool owned);
    // The first text parameter whose text equals `text` exactly; none for none.
    SWactionparameter_node* findtextparameter(const char* text) const;
    // The "Play sound" and "Stop sound" kinds, whose parameter names a sound.
    bool issoundaction() const;
    SWactionparameter_node* getfirstparameter() const {
        return static_cast<SWactionparameter_node*>(parameters.getfirst());
    }
    // Same owner, and this node's then, else or sequence parent is other's id.
    bool isdependancyof(const SWactionnode* other) const;
    void LoadNotification() {
        legacysequence = sequence;
        sequence = nullptr;
    }
    SWevent* getowner() const { return owner; }
    SWactionnode* getnext() const { return next; }
    // Reads an action record (common part, parameters and the kind's tail) with the record
    // variant its tag gives; false when the reader reports an error.
    bool Load(CTvx_HunkFile* file, int32_t variant);
    // Reads a delay patch: the delay of its last "7458", stored as read.
    bool LoadPatch(CTvx_HunkFile* file);

    SWevents* world = nullptr;
    SWevent* owner = nullptr;
    double delay = 0.0;
    int32_t thenparent = -1;
    int32_t elseparent = -1;
    int32_t sequenceparent = -1;
    bool wait = false;
    // The sequence whose step the node is: the one that runs it now, and the one a legacy
    // controller took it from (not owned).
    SWrunningsequence* legacysequence = nullptr;
    SWrunningsequence* sequence = nullptr;
    SWaction* kind = nullptr;
    bool applytohit = false;
    SWlist parameters;
    SWactionnode* next = nullptr;
    tvx::interact::ActionId id{this};

private:
    friend tvx::WeakLinkBase** weak_link_head(SWactionnode* node);
    friend class tvx::interact::ActionId;
    friend class SWevent;
    friend class SWevents;
    tvx::WeakLinkBase* links_ = nullptr;
    // The event list whose index holds the node: set while the node is in the chain of an event
    // of that list.
    SWevents* indexedin_ = nullptr;
};
