// Keyframe motions: a node's recorded keys (a frame number and a transform each) in frame order
// at 30 frames per second, their named frame ranges, and a node's list of motions.
#pragma once

#include "fileformat/math/Matrix.h"
#include "fileformat/WeakLink.h"
#include "fileformat/List.h"
#include "fileformat/Text.h"
#include "scene/WorldBudget.h"

#include <cstdint>
#include <memory>

class SWcodec;
class SWmotion;

namespace tvx::nodes {
// How the first refusal of a world's budget names the key frames, and what becomes of a motion
// whose keys do not fit.
inline constexpr const char* kKeyFramesWhat = "key frames";
inline constexpr const char* kKeyFramesLeftOut = "motions left out have no keys";
}  // namespace tvx::nodes

// The head of a motion's links (defined with the motion).
tvx::WeakLinkBase** weak_link_head(SWmotion* motion);

class SWmotionkey : public SWlistnode {
public:
    SWmotionkey* getnext() const { return static_cast<SWmotionkey*>(next); }
    SWmotionkey* getprevious() const { return static_cast<SWmotionkey*>(previous); }

    CTvx_Matrix matrix;
    uint32_t frame = 0;
};

// A named frame range of a motion; id 0 is the range that covers the whole motion.
class SWsubmotion : public SWlistnode {
public:
    SWsubmotion(SWmotion* motion, uint32_t id);

    const char* getname() const { return name_.get(); }
    // A heap copy, or none for a null name.
    void setname(const char* name) { name_ = tvx::copy_text(name); }
    int32_t getfirstkey() const { return first_; }
    void setfirstkey(int32_t k) { first_ = k; }
    int32_t getlastkey() const { return last_; }
    void setlastkey(int32_t k) { last_ = k; }
    SWmotion* getmotion() const { return motion_; }
    uint32_t getid() const { return id_; }
    bool isdefault() const { return id_ == 0; }
    SWsubmotion* getnext() const { return static_cast<SWsubmotion*>(next); }

private:
    tvx::Text name_;
    int32_t first_ = 0;
    int32_t last_ = 0;
    SWmotion* motion_;
    uint32_t id_;
};

// The motion is the list of its keys and a node of its node's motion list.
class SWmotion : public SWlist, public SWlistnode {
public:
    // Keyframe motions store 30 frames per second with this millisecond constant.
    static constexpr double kFrameMs = 33.33333333333;

    // "Default motion", no keys, one default sub-motion.
    SWmotion();
    // A copy of the keys, ranges, names, time and frames; the target id, codec and cursor start
    // afresh.
    explicit SWmotion(const SWmotion* other);
    // Clears every link to the motion (channels that play it).
    ~SWmotion() override;

    // The frame of a time in ms: divided by the frame constant, truncated towards zero.
    static uint32_t frameof(double ms);

    // Inserts a key (a copy of m, identity for none) in frame order and answers it; with `append`
    // a key before the last one is dropped and the answer is none.
    SWmotionkey* addkey(uint32_t frame, const CTvx_Matrix* m, bool append);
    SWmotionkey* addkey(double ms, const CTvx_Matrix* m, bool append) { return addkey(frameof(ms), m, append); }

    // By frame (byframe) through the cursor, or the n-th key in list order (the last when n is
    // too large). Without keys: the default matrix, or no key.
    CTvx_Matrix* getkeymat(uint32_t n, bool byframe);
    CTvx_Matrix* getkeymat(double ms) { return getkeymat(frameof(ms), true); }
    SWmotionkey* getkey(uint32_t n, bool byframe) { return byframe ? keybyframe(n) : getkeyno(n); }
    SWmotionkey* getkey(double ms) { return keybyframe(frameof(ms)); }
    SWmotionkey* getkeyno(uint32_t n) const;

    // Frames and time again from the last key (after the keys were renumbered).
    void checktime();
    // Drops every key; the ranges stay.
    void clean();

    // Room for n more keys taken from the world's budget before they are made, held by the
    // motion until it goes or drops its keys; false (taking nothing) when they do not fit. A
    // motion without a budget is not counted.
    bool reservekeys(const std::shared_ptr<tvx::scene::WorldBudget>& budget, int64_t n);
    // Gives back what was reserved beyond the keys the motion now holds.
    void fitkeyshare();
    // The memory one key costs the budget: the key and its allocator's header.
    static constexpr uint64_t kKeyBytes = sizeof(SWmotionkey) + 16;

    const char* getname() const { return name_.get(); }
    const char* gettargetname() const { return targetname_.get(); }
    // A null argument keeps the old text.
    void setname(const char* name);
    void settargetname(const char* name);
    int32_t gettargetid() const { return targetid_; }
    void settargetid(int32_t id) { targetid_ = id; }
    uint32_t getframes() const { return frames_; }
    double gettime() const { return time_; }
    int32_t getnumkeys() const { return getnumelements(); }
    SWmotionkey* getfirstkey() const { return static_cast<SWmotionkey*>(getfirst()); }
    SWmotionkey* getlastkey() const { return static_cast<SWmotionkey*>(getlast()); }
    SWmotion* GetNext() const { return static_cast<SWmotion*>(next); }
    SWcodec* getcodec() const { return codec_; }
    void setcodec(SWcodec* codec) { codec_ = codec; }

    SWsubmotion* getfirstsubmotion() const { return static_cast<SWsubmotion*>(submotions_.getfirst()); }
    SWsubmotion* addsubmotion(uint32_t id);
    // The default range stays.
    void removesubmotion(SWsubmotion* s);
    SWsubmotion* getsubmotion(const char* name) const;
    SWsubmotion* getsubmotion(uint32_t id) const;

private:
    friend tvx::WeakLinkBase** weak_link_head(SWmotion* motion);

    SWmotionkey* keybyframe(uint32_t frame);
    // Frames, time and the default range's end after the keys changed.
    void settime();

    tvx::Text name_;
    double time_ = 0.0;
    uint32_t frames_ = 0;
    tvx::Text targetname_;
    int32_t targetid_ = -1;
    SWmotionkey* cursor_ = nullptr;
    CTvx_Matrix default_;
    SWlist submotions_;
    SWcodec* codec_ = nullptr;
    tvx::WeakLinkBase* links_ = nullptr;
    tvx::scene::BudgetShare keyshare_{tvx::scene::WorldBudget::Pool::kMemory, tvx::nodes::kKeyFramesWhat,
                                      tvx::nodes::kKeyFramesLeftOut};
};

// A node's motions, in the order added; the list owns them.
class SWmotions : public SWlist {
public:
    SWmotion* getfirst() const { return static_cast<SWmotion*>(SWlist::getfirst()); }
    // The first motion whose name equals the text exactly; none for no text.
    SWmotion* Get(const char* name) const;
};
