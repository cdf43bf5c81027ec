// Motion channels: controllers that hand a scene-graph node the change of its transform each
// frame, composed in a reference frame their flags choose; the shared record framing; and the
// world's running list of channels.
#pragma once

#include "anim/generators/TimedControl.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/WeakLink.h"
#include "interact/actions/ActionChannel.h"
#include "fileformat/List.h"
#include "fileformat/Text.h"
#include "nodes/Controller.h"
#include "nodes/MovableLink.h"

#include <cstdint>

class CTvx_HunkFile;
class CTvx_MotionChannel;
class SWcontrollernode;
class SWevent;
class SWmovable;
class SWrunningsequence;

// The head of a channel's links, the controller's (defined with the channel).
tvx::WeakLinkBase** weak_link_head(CTvx_MotionChannel* channel);

namespace tvx::anim {
// The channel types, as records and action nodes name them.
constexpr uint8_t kChannelKeyframes = 1;
constexpr uint8_t kChannelRotation = 2;
constexpr uint8_t kChannelTranslation = 3;
constexpr uint8_t kChannelLookAt = 4;
constexpr uint8_t kChannelTrackball = 5;
constexpr uint8_t kChannelJumpTo = 6;
constexpr uint8_t kChannelVertexPlay = 7;
constexpr uint8_t kChannelVertexJumpTo = 8;
constexpr uint8_t kChannelParticles = 9;
// No class runs kind 10; an action still runs a channel of it as its own, as stored worlds ran.
constexpr uint8_t kChannelNoClass = 10;
constexpr uint8_t kChannelScale = 11;
constexpr uint8_t kChannelLegacy = 12;
constexpr uint8_t kChannelMaterial = 13;
constexpr uint8_t kChannelSpeech = 14;

// Reference flags: the frame a channel's change is composed in.
constexpr uint8_t kFrameLocal = 0x01;
constexpr uint8_t kFrameParent = 0x02;
constexpr uint8_t kFrameWorld = 0x04;
constexpr uint8_t kFrameCamera = 0x08;
constexpr uint8_t kFrameTarget = 0x10;
constexpr uint8_t kFrameCustom = 0x20;
constexpr uint8_t kFrameCaptured = 0x40;
constexpr uint8_t kFrameOwnOrigin = 0x80;

// A double from a record as a float: finite values beyond the float range become the largest
// float of their sign, and a value that is not a number or infinite is 0.
float record_float(double v);
}  // namespace tvx::anim

class CTvx_MotionChannel : public CTvx_TimedControl, public SWlistnode, public SWcontroller, public SWactionchannel {
public:
    ~CTvx_MotionChannel() override;

    // The side the action node that owns the channel sees.
    bool ReadActionRecord(CTvx_HunkFile* file) override { return Load(file); }
    void BindAction(int32_t id) override { SetActionID(id); }
    bool ActionLoops() const override { return GetLoop(); }
    int32_t ActionRepeats() const override { return GetRepeatCount(); }
    float ActionDuration() override { return GetDuration(); }
    void StretchAction(float factor) override { StretchDuration(factor); }
    SWrunningsequence* ActionSequence() const override { return sequence_; }
    void SetActionSequence(SWrunningsequence* s) override { sequence_ = s; }

    // The time base's doom, also what a dying node does to its channels.
    void Doom() override { CTvx_TimedControl::Doom(); }

    // The list-node side.
    uint8_t GetType() const { return type_; }
    // A new channel of the same kind with the same settings; none for the base.
    virtual CTvx_MotionChannel* Clone() { return nullptr; }
    virtual bool Load(CTvx_HunkFile* file) = 0;

    // The time-base side.
    void Update() override {}
    // Adds nothing to the time base's reset.
    void Reset(bool soft) override { CTvx_TimedControl::Reset(soft); }
    void HardReset() override;
    bool SetTime(float t) override { return CTvx_TimedControl::SetTime(t); }
    void StretchDuration(float) override {}

    // Composes this frame's change into the node's local transform in the chosen frame.
    void ComposeWithCurrentTransform(SWmovable* node);
    // Stores the frame captured at attach in the node's new controller entry.
    void InitFrameData(SWmovable* node, SWcontrollernode* entry);

    // The change since the previous frame (true) or this frame's absolute output (false).
    const CTvx_Matrix& GetCurrentTransform(bool frame) const { return frame ? frame_ : current_; }
    uint8_t GetReferenceFrame() const { return flags_; }
    void SetReferenceFrame(uint8_t flags);
    const CTvx_Matrix& GetCustomFrame() const { return custom_; }
    void SetCustomFrame(const CTvx_Matrix& m) { custom_ = m; }
    bool GetCustomFrameInUse() const { return custom_in_use_; }
    SWmovable* GetTargetFrame() const { return target_.get(); }
    // Stores the node and takes its name.
    void SetTargetFrame(SWmovable* node);
    const char* GetTargetFrameName() const { return target_name_.get(); }
    void SetTargetFrameName(const char* name) { target_name_ = tvx::copy_text(name); }
    bool HasMoved() const { return moved_; }
    int32_t GetActionID() const { return actionid_; }
    void SetActionID(int32_t id) { actionid_ = id; }
    SWrunningsequence* GetRunningSequence() const { return sequence_; }
    void SetRunningSequence(SWrunningsequence* s) { sequence_ = s; }
    bool GetRemoveWhenDone() const { return remove_when_done_; }
    void SetRemoveWhenDone(bool on) { remove_when_done_ = on; }
    SWevent* GetCompletionEvent() const { return completion_; }
    void SetCompletionEvent(SWevent* e) { completion_ = e; }
    // A clone made for one run of an action (never copied by Clone): stopping it by action
    // takes it out of the running list, as nothing else points at it.
    bool IsActionClone() const { return action_clone_; }
    void SetActionClone(bool on) { action_clone_ = on; }
    // The kinds with several uses (XYZ, vertex keyframes) are switched by their creator.
    void ChangeType(uint8_t type) { type_ = type; }

    // Reads a channel record: "7444" and "7486" here, the kind's own tags through LoadTag,
    // unknown tags skipped whole, up to "END ". False when the reader fails.
    bool LoadRecord(CTvx_HunkFile* file);
    // The base record "7444".
    bool LoadBase(CTvx_HunkFile* record);

protected:
    explicit CTvx_MotionChannel(uint8_t type) : type_(type) {}
    // The base's part of every clone.
    void Copy(CTvx_MotionChannel* target) const;
    // A kind's own sub-record; the reader is closed (and what is left skipped) after it.
    virtual void LoadTag(uint32_t, CTvx_HunkFile*) {}

    void SetMoved(bool on) { moved_ = on; }
    void SetTransforms(const CTvx_Matrix& current, const CTvx_Matrix& frame) {
        current_ = current;
        frame_ = frame;
    }

private:
    void ComposeWithCurrentTransformEx(SWmovable* node);

    CTvx_Matrix current_;
    CTvx_Matrix frame_;
    uint8_t type_ = 0;
    uint8_t flags_ = tvx::anim::kFrameLocal;
    CTvx_Matrix custom_;
    bool custom_in_use_ = false;
    tvx::nodes::MovableLink target_;
    tvx::Text target_name_;
    bool moved_ = false;
    int32_t actionid_ = -1;
    SWrunningsequence* sequence_ = nullptr;
    bool remove_when_done_ = true;
    SWevent* completion_ = nullptr;
    bool action_clone_ = false;
};

namespace tvx::anim {
// The channel a movable holds as its controller (none stays none): every controller is a motion
// channel.
inline CTvx_MotionChannel* motion_channel(SWcontroller* controller) {
    return static_cast<CTvx_MotionChannel*>(controller);
}
// The channel a transform action node runs (none stays none): every action channel is a motion
// channel.
inline CTvx_MotionChannel* motion_channel(SWactionchannel* channel) {
    return static_cast<CTvx_MotionChannel*>(channel);
}

// What makes a new channel of a kind: its class's constructor, switched to the kind when the class
// runs several.
using ChannelMaker = CTvx_MotionChannel* (*)(uint8_t kind);
// Registers the class that runs the kind, from a static initialiser of the class's own file
// (TVX_MOTION_CHANNEL_CLASS), so that the readers of a kind need not know its class. True, for
// the initialiser to hold.
bool register_channel_class(uint8_t kind, ChannelMaker make);
// A new channel of the kind; none for a kind no class runs.
CTvx_MotionChannel* make_channel(uint8_t kind);
}  // namespace tvx::anim

// The world's running list: channels in the order added, stepped every frame; finished ones
// leave it and signal their completion events.
class CTvx_MotionChannels : public SWlist {
public:
    CTvx_MotionChannel* GetFirstMotion() const { return static_cast<CTvx_MotionChannel*>(getfirst()); }
    CTvx_MotionChannel* GetNextMotion(const CTvx_MotionChannel* c) const {
        return c ? static_cast<CTvx_MotionChannel*>(c->next) : nullptr;
    }
    // Unlinks and deletes.
    void RemoveMotion(CTvx_MotionChannel* c) { remove(c); }
    // Unlinks and deletes every channel of the type.
    void KillType(uint8_t type);
    // Signals and removes every doomed channel: deleted with remove-when-done, else stopped and
    // only unlinked for its owner.
    void KillTheDoomed();
    // A running channel that would signal the event when it ends signals nothing: the event is
    // going (its sub-world is unloaded) while the channel may run on.
    void ForgetCompletionEvent(const SWevent* event);
};

#define TVX_MOTION_CHANNEL_CAT2(a, b) a##b
#define TVX_MOTION_CHANNEL_CAT(a, b) TVX_MOTION_CHANNEL_CAT2(a, b)
// Registers Class as the class that runs the channel kind (a constant of tvx::anim): one line in
// the class's own .cpp for each kind it runs.
#define TVX_MOTION_CHANNEL_CLASS(Class, kind)                                                     \
    static const bool TVX_MOTION_CHANNEL_CAT(tvx_channel_class_, __LINE__) =                      \
        tvx::anim::register_channel_class(kind, [](uint8_t k) -> CTvx_MotionChannel* {             \
            auto* c = new Class();                                                                 \
            if (c->GetType() != k) c->ChangeType(k);                                               \
            return c;                                                                              \
        })
