// Events: trigger data by kind, status and signal, targets and the property test, and the action
// chain.
#include "interact/events/Event.h"

#include "fileformat/Timer.h"
#include "interact/actions/Action.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/EventHost.h"
#include "interact/events/Events.h"

#include <cstring>
#include <unordered_set>
#include <vector>

using namespace tvx::interact;

// Implements an event's behaviour around its kind: the kind decides which trigger data exist, and
// most accessors check it first, so a setter for another kind does nothing and a getter answers
// null, zero or false. Positions held beside the target lists point into those lists and are
// cleared with them. Calls that need the scene or the property names go through the parent's host
// and find nothing until a parent is set. Actions form a singly linked chain owned by the event,
// and changes to the chain, name or handle are reported to the index whenever the event is in one.
void SWloadmonitor::notifycompletion(uint32_t type, const char* name) {
    if (type != type_ || !name) return;
    for (SWlistnode* n = getfirst(); n; n = n->next) {
        auto* t = static_cast<totest_node*>(n);
        if (t->name && std::strcmp(t->name.get(), name) == 0) {
            ++completed_;
            return;
        }
    }
}

// Setting the type already in force keeps the listed names; only a real change empties the list.
void SWloadmonitor::setobjtype(uint32_t type) {
    if (type == type_) return;
    type_ = type;
    while (SWlistnode* n = getfirst()) remove(n);
}

SWevent::SWevent(bool autoreset, int32_t kind) : kind_(kind), autoreset_(autoreset) { set_defaults(); }

SWevent::~SWevent() {
    // The index is told first, while the name, handle and action chain are still intact, then the
    // parent drops its references, and only then are the actions deleted.
    if (indexedin_) indexedin_->event_leaving(this);
    if (parent_) parent_->forgetevent(this);
    while (SWactionnode* a = firstaction_) {
        // The head moves on before the delete, because the next pointer lives in the node being
        // destroyed.
        firstaction_ = a->next;
        delete a;
    }
    cleardatasection();
}

// Motion completion counts as a hit kind because it uses the same target list as the clicks. The
// left double click is not included, so callers that accept it name it separately.
bool SWevent::is_hit_kind() const {
    return kind_ == kEventLeftClickObject || kind_ == kEventRightClickObject || kind_ == kEventMiddleClickObject ||
           kind_ == kEventMotionCompletion;
}

SWeventhost* SWevent::host() const { return parent_ ? parent_->gethost() : nullptr; }

void SWevent::set_defaults() {
    switch (kind_) {
        case kEventTimer: period_ = kDefaultTimerPeriod; break;
        case kEventSoundCompletion: soundtargets_ = std::make_unique<SWlist>(); break;
        case kEventLoadCompletion: loadmonitor_ = std::make_unique<SWloadmonitor>(); break;
        // The links and the value are reset here because cleardatasection frees only the pending
        // names; otherwise a test set up under an earlier property-change kind would come back.
        case kEventPropertyChange:
            testoperator_ = 1;
            testtype_ = true;
            totest_.reset();
            tocompare_.reset();
            valuetotest_.reset();
            break;
        case kEventKeyPress:
        case kEventKeyRelease:
            presssequence_ = false;
            keypressed_ = keyreleased_ = nullptr;
            keyposition_ = nullptr;
            break;
        default: break;
    }
}

void SWevent::settype(int32_t kind) {
    if (kind == kind_) return;
    // This must be worked out before kind_ changes, since is_hit_kind reads the old kind. Going
    // from left click to right click keeps the hit targets, while going from left click to timer
    // frees them.
    const bool keep_hits = is_hit_kind() && (kind == kEventLeftClickObject || kind == kEventRightClickObject ||
                                             kind == kEventMiddleClickObject || kind == kEventMotionCompletion);
    if (!keep_hits) cleardatasection();
    kind_ = kind;
    set_defaults();
}

void SWevent::cleardatasection() {
    // The list owns its nodes and hitposition_ points at one of them, so both go together; the
    // same holds for the key targets below.
    hittargets_.reset();
    hitposition_ = nullptr;
    soundtargets_.reset();
    keytargets_.reset();
    keyposition_ = nullptr;
    loadmonitor_.reset();
    javaparameter_.reset();
    // The property test's names are the event's own too.
    totestname_.reset();
    tocomparename_.reset();
}

void SWevent::setstatus(bool on) {
    status_ = on;
    if (on) reset();
}

void SWevent::reset() {
    signal_ = false;
    if (kind_ == kEventTimer) starttime_ = CTvx_Timer::Now();
}

// The signal is raised even without a text. For the object kinds a name that finds no node leaves
// the earlier hit in place.
void SWevent::setsignal(const char* text) {
    signal_ = true;
    external_ = true;
    if (!text) return;
    if (kind_ == kEventManual) {
        javaparameter_ = tvx::copy_text(text);
    } else if (is_hit_kind() || kind_ == kEventLeftDoubleClickObject) {
        SWeventhost* h = host();
        if (tvx::interact::EventNode* n = h ? h->findeventnode(text) : nullptr) hit_ = n;
    }
}

void SWevent::setname(const char* name) {
    // The parent is called while name_ still holds the old name. That text then stays alive in
    // from, so the index can find the entry it has to move.
    if (name_ && parent_) parent_->changeeventname(name_.get(), name);
    tvx::Text from = std::move(name_);
    name_ = tvx::copy_text(name);
    if (indexedin_) indexedin_->event_renamed(this, from.get());
}

void SWevent::setid(uint32_t handle) {
    const uint32_t from = handle_;
    handle_ = handle;
    // The index is told after the change and given the old handle, and only when the handle really
    // differs.
    if (indexedin_ && from != handle) indexedin_->event_rehandled(this, from);
}

void SWevent::addhittarget(const char* name) {
    if (!is_hit_kind() || !name) return;
    SWeventhost* h = host();
    // Without a host no name can be checked, so targets added before the event has a parent are
    // dropped.
    if (!h || !h->findeventnode(name)) return;
    if (!hittargets_) hittargets_ = std::make_unique<SWlist>();
    auto* t = new totest_node(name);
    hittargets_->add(t);
    // The position starts at the first target added and does not move as more are added.
    if (!hitposition_) hitposition_ = t;
}

void SWevent::clearhittargetlist() {
    if (!is_hit_kind()) return;
    hittargets_.reset();
    hitposition_ = nullptr;
}

SWlist* SWevent::gethittargets() const { return is_hit_kind() ? hittargets_.get() : nullptr; }
tvx::interact::EventNode* SWevent::gethit() const { return is_hit_kind() && kind_ != kEventMotionCompletion ? hit_ : nullptr; }
void SWevent::sethit(tvx::interact::EventNode* node) {
    if (is_hit_kind() || kind_ == kEventLeftDoubleClickObject) hit_ = node;
}
void SWevent::sethitsequence(bool on) {
    if (is_hit_kind()) hitsequence_ = on;
}
bool SWevent::gethitsequence() const { return is_hit_kind() && kind_ != kEventMotionCompletion && hitsequence_; }

void SWevent::addkeytarget(CTvx_Key* key) {
    if (kind_ != kEventKeyPress && kind_ != kEventKeyRelease) return;
    if (!keytargets_) keytargets_ = std::make_unique<SWlist>();
    auto* t = new keytotest_node(key);
    keytargets_->add(t);
    if (!keyposition_) keyposition_ = t;
}

void SWevent::clearkeytargetlist() {
    if (kind_ != kEventKeyPress && kind_ != kEventKeyRelease) return;
    keytargets_.reset();
    keyposition_ = nullptr;
}

SWlist* SWevent::getkeytargets() const {
    return kind_ == kEventKeyPress || kind_ == kEventKeyRelease ? keytargets_.get() : nullptr;
}
CTvx_Key* SWevent::getkeypressed() const {
    return kind_ == kEventKeyPress || kind_ == kEventKeyRelease ? keypressed_ : nullptr;
}
CTvx_Key* SWevent::getkeyreleased() const {
    return kind_ == kEventKeyPress || kind_ == kEventKeyRelease ? keyreleased_ : nullptr;
}
void SWevent::setpresssequence(bool on) {
    if (kind_ == kEventKeyPress || kind_ == kEventKeyRelease) presssequence_ = on;
}
bool SWevent::getpresssequence() const {
    return (kind_ == kEventKeyPress || kind_ == kEventKeyRelease) && presssequence_;
}

void SWevent::addsoundtarget(const char* name) {
    if (kind_ == kEventSoundCompletion && soundtargets_) soundtargets_->add(new soundtotest_node(name));
}

void SWevent::removesoundtarget(const char* name) {
    if (kind_ != kEventSoundCompletion || !soundtargets_ || !name) return;
    for (SWlistnode* n = soundtargets_->getfirst(); n; n = n->next) {
        auto* t = static_cast<soundtotest_node*>(n);
        if (t->name && std::strcmp(t->name.get(), name) == 0) {
            // The walk ends here because n has left the list; a second target of the same name
            // stays.
            soundtargets_->remove(n);
            return;
        }
    }
}

void SWevent::clearsoundtargets() {
    // A fresh empty list replaces the old one, since addsoundtarget ignores names when there is no
    // list.
    if (kind_ == kEventSoundCompletion) soundtargets_ = std::make_unique<SWlist>();
}

SWlist* SWevent::getsoundtargets() const { return kind_ == kEventSoundCompletion ? soundtargets_.get() : nullptr; }

void SWevent::setpropertytotest(SWproperty2* p) {
    if (kind_ == kEventPropertyChange) totest_.set(p);
}
void SWevent::setpropertytotestname(const char* name) {
    if (kind_ == kEventPropertyChange) totestname_ = tvx::copy_text(name);
}

namespace {

// A link that is unset resolves its pending name (retried on every call); once resolved the name
// is dropped.
SWproperty2* resolve(PropertyLink& link, tvx::Text& name, SWeventhost* world) {
    // The name is tried only while the link is empty. As it is dropped on success, a property that
    // dies later reads as null and is not looked up again.
    if (!link && name && world) {
        int32_t error = 0;
        if (SWproperty2* p = world->getpropertyfromstring(name.get(), &error)) {
            link.set(p);
            name.reset();
        }
    }
    return link.get();
}

}  // namespace

SWproperty2* SWevent::getpropertytotest() {
    return kind_ == kEventPropertyChange ? resolve(totest_, totestname_, host()) : nullptr;
}

void SWevent::setpropertytocompare(SWproperty2* p) {
    if (kind_ != kEventPropertyChange) return;
    tocompare_.set(p);
    // A property and a fixed value exclude each other as the right-hand side of the test. Passing
    // null clears the link but leaves a fixed value alone.
    if (p) valuetotest_.reset();
}
void SWevent::setpropertytocomparename(const char* name) {
    if (kind_ == kEventPropertyChange) tocomparename_ = tvx::copy_text(name);
}

SWproperty2* SWevent::getpropertytocompare() {
    return kind_ == kEventPropertyChange ? resolve(tocompare_, tocomparename_, host()) : nullptr;
}

void SWevent::setvaluetotest(const float* v) {
    if (kind_ != kEventPropertyChange) return;
    if (v) {
        valuetotest_ = *v;
        tocompare_.reset();
        // The pending name must go too, or the next getpropertytocompare would resolve it and
        // bring back a property beside the value.
        tocomparename_.reset();
    } else {
        valuetotest_.reset();
    }
}

const float* SWevent::getvaluetotest() const {
    // The pointer refers to the event's own storage, so it must not be kept past a reset of the
    // value.
    return kind_ == kEventPropertyChange && valuetotest_ ? &*valuetotest_ : nullptr;
}
void SWevent::settestoperator(uint8_t op) {
    if (kind_ == kEventPropertyChange) testoperator_ = op;
}
uint8_t SWevent::gettestoperator() const { return kind_ == kEventPropertyChange ? testoperator_ : 0; }
void SWevent::settesttype(bool on) {
    if (kind_ == kEventPropertyChange) testtype_ = on;
}
bool SWevent::gettesttype() const { return kind_ == kEventPropertyChange && testtype_; }

void SWevent::settiming(uint32_t ms) {
    if (kind_ == kEventTimer) period_ = ms;
}
uint32_t SWevent::gettiming() const { return kind_ == kEventTimer ? period_ : 0; }
const char* SWevent::getjavaparameter() const { return kind_ == kEventManual ? javaparameter_.get() : nullptr; }
SWloadmonitor* SWevent::getloadmonitor() const { return kind_ == kEventLoadCompletion ? loadmonitor_.get() : nullptr; }

void SWevent::attachaction(SWactionnode* node) {
    if (!node) return;
    node->owner = this;
    // In an empty chain lastaction_ is null, which the other overload takes as "insert at the
    // front", so the node becomes both first and last.
    attachaction(node, lastaction_);
}

void SWevent::attachaction(SWactionnode* node, SWactionnode* after) {
    if (!node) return;
    node->owner = this;
    // A null after means the front of the chain, not the end. A non-null one must already be in
    // this event's chain.
    if (!after) {
        node->next = firstaction_;
        firstaction_ = node;
    } else {
        node->next = after->next;
        after->next = node;
    }
    if (!node->next) lastaction_ = node;
    if (indexedin_) indexedin_->action_joined(node);
}

void SWevent::cutaction(SWactionnode* node) {
    if (!node) return;
    SWactionnode* prev = nullptr;
    for (SWactionnode* a = firstaction_; a; prev = a, a = a->next) {
        if (a != node) continue;
        // The index is told while the node is still linked in the chain.
        if (a->indexedin_) a->indexedin_->action_leaving(a);
        (prev ? prev->next : firstaction_) = a->next;
        // Cutting the tail makes its predecessor the new tail, or null when it was the only
        // action.
        if (lastaction_ == a) lastaction_ = prev;
        a->next = nullptr;
        // The node may be deleted after the cut, so lastloaded must not go on pointing at it.
        if (lastloaded == a) lastloaded = nullptr;
        return;
    }
}

void SWevent::removeaction(SWactionnode* node) {
    if (!node) return;
    // The chain is searched first, so a node belonging to another event is neither forgotten nor
    // deleted.
    for (SWactionnode* a = firstaction_; a; a = a->next)
        if (a == node) {
            if (parent_) parent_->forgetaction(node);
            cutaction(node);
            delete node;
            return;
        }
}

SWactionnode* SWevent::findactionbyid(int32_t id) const {
    for (SWactionnode* a = firstaction_; a; a = a->next)
        if (a->id == id) return a;
    return nullptr;
}

void SWevent::stealaction(SWactionnode* node, SWactionnode* after) {
    if (!node) return;
    SWevent* from = node->owner;
    // Gather the node and its dependants, each once: parent ids come from the file and may form
    // cycles.
    std::vector<SWactionnode*> moving{node};
    std::unordered_set<SWactionnode*> seen{node};
    // The vector grows while it is walked, hence the index instead of iterators. If B depends on A
    // and C on B, moving A gathers A, then B, then C; the seen set ends the walk on a cycle.
    for (size_t i = 0; i < moving.size(); ++i)
        if (from)
            for (SWactionnode* a = from->firstaction_; a; a = a->next)
                if (!seen.count(a) && a->isdependancyof(moving[i])) {
                    seen.insert(a);
                    moving.push_back(a);
                }
    // An insertion point that is itself moving is about to be cut from its chain, so the node goes
    // to the front instead.
    if (seen.count(after)) after = nullptr;
    for (SWactionnode* a : moving) {
        if (from) from->cutaction(a);
        else cutaction(a);
    }
    attachaction(node, after);
    // Dependants go to the end in the order gathered, not behind the node. Moving A with B and C
    // after X in the chain X, Y gives X, A, Y, B, C.
    for (size_t i = 1; i < moving.size(); ++i) attachaction(moving[i], lastaction_);
    // A parent id naming no action of this event is dropped.
    for (SWactionnode* a = firstaction_; a; a = a->next) {
        // Only the first parent id that is not -1 is checked, in the order then, else, sequence.
        // The pointer lets the same field be cleared in place.
        int32_t* parent = a->thenparent != -1 ? &a->thenparent
                          : a->elseparent != -1 ? &a->elseparent
                          : a->sequenceparent != -1 ? &a->sequenceparent
                                                    : nullptr;
        if (parent && !findactionbyid(*parent)) *parent = -1;
    }
}

// Creates the node class of the kind, numbers it and appends it; a transform node gets its
// channel under its final id.
SWactionnode* SWevent::addaction(SWaction* kind) {
    // A null kind is passed on as type -1.
    const int32_t type = kind ? kind->gettype() : -1;
    SWactionnode* node = make_action_node(type);
    node->id = parent_ ? parent_->getnextactionid() : -1;
    node->world = parent_;
    node->kind = kind;
    attachaction(node);
    if (auto* t = dynamic_cast<SWtransformactionnode*>(node))
        if (SWeventhost* h = host())
            if (SWactionchannel* c = h->makeactionchannel(type)) t->SetController(c);
    return node;
}
