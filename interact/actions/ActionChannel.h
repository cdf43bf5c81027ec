// What an action node sees of the channel it runs: the motion channel of the animation layer
// derives from it, so that the transform node owns, reads and times its channel without knowing
// that layer.
#pragma once

#include <cstdint>

class CTvx_HunkFile;
class SWrunningsequence;

class SWactionchannel {
public:
    SWactionchannel(const SWactionchannel&) = delete;
    SWactionchannel& operator=(const SWactionchannel&) = delete;
    // The transform node that owns the channel destroys it through this.
    virtual ~SWactionchannel() = default;

    // Reads the channel's record, the tail of its action's record; false when the reader fails.
    virtual bool ReadActionRecord(CTvx_HunkFile* file) = 0;
    // The id of the action that runs the channel.
    virtual void BindAction(int32_t id) = 0;
    // Whether it loops, its repeat count, one play in milliseconds, and a new play length.
    virtual bool ActionLoops() const = 0;
    virtual int32_t ActionRepeats() const = 0;
    virtual float ActionDuration() = 0;
    virtual void StretchAction(float factor) = 0;
    // The running sequence the channel blocks, if any.
    virtual SWrunningsequence* ActionSequence() const = 0;
    virtual void SetActionSequence(SWrunningsequence* sequence) = 0;
    // Worlds of older animation versions stored their timings per frame; the kinds that did turn
    // them into the milliseconds they run by. Nothing for the others.
    virtual void ConvertFrameTimings(float) {}

protected:
    SWactionchannel() = default;
};
