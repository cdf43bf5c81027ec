// Keyframe motions: ordered insertion, the cursor walk of the lookup by frame, and the ranges.
#include "nodes/Motion.h"

#include "fileformat/io/Bytes.h"

#include <cstring>

namespace {
constexpr const char* kDefaultName = "Default motion";

// A null on either side matches nothing, so the lookups by name answer none for a null argument
// and pass over entries without a name.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
}  // namespace

SWsubmotion::SWsubmotion(SWmotion* motion, uint32_t id)
    : name_(tvx::copy_text(kDefaultName)), motion_(motion), id_(id) {}

// The range with id 0 is made here because settime looks it up to store the end of the motion.
SWmotion::SWmotion() : name_(tvx::copy_text(kDefaultName)) { addsubmotion(0); }

SWmotion::SWmotion(const SWmotion* other) : SWmotion() {
    if (!other) return;
    name_ = tvx::copy_text(other->name_.get());
    targetname_ = tvx::copy_text(other->targetname_.get());
    time_ = other->time_;
    frames_ = other->frames_;
    for (SWmotionkey* k = other->getfirstkey(); k; k = k->getnext()) {
        auto* c = new SWmotionkey();
        c->frame = k->frame;
        c->matrix = k->matrix;
        // Added straight to the list, not through addkey: the source's keys are already in order,
        // and its time and frame count were copied above.
        SWlist::add(c);
    }
    // The copy's ranges are the source's, the default one included.
    while (SWlistnode* s = submotions_.getfirst()) submotions_.remove(s);
    // Were the constructor's own range still in the list, id 0 would occur twice and
    // getsubmotion(0) would find that one, running from 0 to 0, before the copied one.
    for (SWsubmotion* s = other->getfirstsubmotion(); s; s = s->getnext()) {
        auto* c = new SWsubmotion(this, s->getid());
        c->setname(s->getname());
        c->setfirstkey(s->getfirstkey());
        c->setlastkey(s->getlastkey());
        submotions_.add(c);
    }
}

SWmotion::~SWmotion() { tvx::WeakLinkBase::ClearAll(links_); }

tvx::WeakLinkBase** weak_link_head(SWmotion* motion) { return &motion->links_; }

// 100 ms gives 3.0000000000003, so frame 3. A negative time wraps to a very high frame: -100 ms
// gives -3, read as 4294967293.
uint32_t SWmotion::frameof(double ms) {
    const double f = ms / kFrameMs;
    // Frames beyond the signed range still have an unsigned number; others take the defined
    // conversion, whose 32 bits are read as unsigned.
    if (f >= 2147483648.0 && f < 4294967296.0) return uint32_t(f);
    return uint32_t(tvx::ftoi(f));
}

SWmotionkey* SWmotion::addkey(uint32_t frame, const CTvx_Matrix* m, bool append) {
    SWmotionkey* last = getlastkey();
    // Refused before anything is allocated. A frame equal to the last one passes and goes in
    // behind it.
    if (append && last && frame < last->frame) return nullptr;
    auto* key = new SWmotionkey();
    key->frame = frame;
    if (m) key->matrix = *m;
    SWmotionkey* first = getfirstkey();
    if (!first || append) {
        SWlist::add(key);
    } else if (frame < first->frame) {
        addbefore(key, first);
    } else {
        // From the end, as keys mostly arrive in order; equal frames keep the order of arrival.
        SWmotionkey* at = last;
        while (at->frame > frame) at = at->getprevious();
        // The walk cannot run off the front, because here the first key's frame is at most
        // `frame`. With keys at 0, 10, 10 and 20, a new 10 stops at the second 10 and lands behind
        // it.
        addafter(key, at);
    }
    settime();
    return key;
}

void SWmotion::settime() {
    const SWmotionkey* last = getlastkey();
    // Frames count from 0, so a last key at frame 29 makes 30 frames, just under 1000 ms.
    frames_ = last ? last->frame + 1 : 0;
    time_ = double(frames_) * kFrameMs;
    // The cast picks the overload by id; a plain 0 would fit the name overload as well and be
    // ambiguous.
    if (SWsubmotion* s = getsubmotion(uint32_t(0))) s->setlastkey(int32_t(frames_));
}

// The same sums as settime, but the end of the default range stays as it is.
void SWmotion::checktime() {
    const SWmotionkey* last = getlastkey();
    frames_ = last ? last->frame + 1 : 0;
    time_ = double(frames_) * kFrameMs;
}

void SWmotion::clean() {
    while (SWlistnode* k = getfirst()) SWlist::remove(k);
    time_ = 0.0;
    frames_ = 0;
    // keybyframe starts from whatever non-null cursor it finds, so one left on a dropped key would
    // be followed.
    cursor_ = nullptr;
    keyshare_.Reset();
}

bool SWmotion::reservekeys(const std::shared_ptr<tvx::scene::WorldBudget>& budget, int64_t n) {
    if (n <= 0) return true;
    // A product past 64 bits would wrap to a small amount that the budget might grant.
    if (uint64_t(n) > UINT64_MAX / kKeyBytes) return false;
    return keyshare_.Add(budget, uint64_t(n) * kKeyBytes);
}

// Only ever gives back: with room reserved for 100 keys and 80 held, the share of 20 is released.
void SWmotion::fitkeyshare() {
    const uint64_t held = uint64_t(getnumkeys()) * kKeyBytes;
    if (keyshare_.Amount() > held) keyshare_.Release(keyshare_.Amount() - held);
}

// Walks from the key found last time, so lookups at nearby frames take few steps. Between two keys
// the answer depends on the side the cursor comes from: with keys at 0, 10 and 20, frame 15 gives
// the key at 10 from the cursor at 0, but the key at 20 from the cursor at 20.
SWmotionkey* SWmotion::keybyframe(uint32_t frame) {
    if (!cursor_) cursor_ = getfirstkey();
    SWmotionkey* c = cursor_;
    if (!c) return nullptr;
    if (frame >= c->frame) {
        while (c->getnext() && frame >= c->getnext()->frame) c = c->getnext();
    } else {
        while (c->getprevious() && frame <= c->getprevious()->frame) c = c->getprevious();
    }
    cursor_ = c;
    return c;
}

SWmotionkey* SWmotion::getkeyno(uint32_t n) const {
    SWmotionkey* k = getfirstkey();
    for (uint32_t i = 0; k && i < n && k->getnext(); ++i) k = k->getnext();
    return k;
}

CTvx_Matrix* SWmotion::getkeymat(uint32_t n, bool byframe) {
    SWmotionkey* k = byframe ? keybyframe(n) : getkeyno(n);
    // Points into the key itself, so a write through it changes the key. Without keys, the callers
    // share the motion's one default matrix.
    return k ? &k->matrix : &default_;
}

void SWmotion::setname(const char* name) {
    if (name) name_ = tvx::copy_text(name);
}

void SWmotion::settargetname(const char* name) {
    if (name) targetname_ = tvx::copy_text(name);
}

SWsubmotion* SWmotion::addsubmotion(uint32_t id) {
    auto* s = new SWsubmotion(this, id);
    // Ids are not checked for duplicates; getsubmotion answers the first match in the list.
    submotions_.add(s);
    return s;
}

void SWmotion::removesubmotion(SWsubmotion* s) {
    if (s && !s->isdefault()) submotions_.remove(s);
}

SWsubmotion* SWmotion::getsubmotion(const char* name) const {
    for (SWsubmotion* s = getfirstsubmotion(); s; s = s->getnext())
        if (same(s->getname(), name)) return s;
    return nullptr;
}

SWsubmotion* SWmotion::getsubmotion(uint32_t id) const {
    for (SWsubmotion* s = getfirstsubmotion(); s; s = s->getnext())
        if (s->getid() == id) return s;
    return nullptr;
}

SWmotion* SWmotions::Get(const char* name) const {
    for (SWmotion* m = getfirst(); m; m = m->GetNext())
        if (same(m->getname(), name)) return m;
    return nullptr;
}
