// Motion channels: animation controllers attached to scene-graph nodes. Here the base with its
// type code, action id and running sequence, and the channel kinds that action nodes create as
// templates, with the settings the actions read.
#pragma once

#include "anim/TimedControl.h"
#include "interact/List.h"
#include "interact/Text.h"

#include <cstdint>

class CTvx_MotionChannel : public CTvx_TimedControl, public SWlistnode {
public:
    uint8_t GetType() const { return type_; }
    // The kinds with several uses (XYZ, vertex keyframes) are switched by their creator.
    void ChangeType(uint8_t type) { type_ = type; }
    int32_t GetActionID() const { return actionid_; }
    void SetActionID(int32_t id) { actionid_ = id; }
    void* GetRunningSequence() const { return sequence_; }
    void SetRunningSequence(void* s) { sequence_ = s; }
    // A new channel of the same kind with the same settings; none for the base.
    virtual CTvx_MotionChannel* Clone() { return nullptr; }

protected:
    explicit CTvx_MotionChannel(uint8_t type) : type_(type) {}
    // The base's part of every clone.
    void Copy(CTvx_MotionChannel* target) const {
        CTvx_TimedControl::Copy(target);
        target->type_ = type_;
        target->actionid_ = actionid_;
    }

private:
    uint8_t type_ = 0;
    int32_t actionid_ = -1;
    void* sequence_ = nullptr;
};

// The channels that play a named motion of the node (or of its mesh) over its hierarchy.
class CTvx_MotionNamed : public CTvx_MotionChannel {
public:
    void SetMotionName(const char* s) { motion_ = tvx::interact::copy_text(s); }
    const char* GetMotionName() const { return motion_.get(); }
    void SetHierarchy(bool on) { hierarchy_ = on; }
    bool GetHierarchy() const { return hierarchy_; }

protected:
    using CTvx_MotionChannel::CTvx_MotionChannel;
    template <class T>
    T* CloneAs() const {
        auto* c = new T();
        Copy(c);
        c->SetMotionName(motion_.get());
        c->hierarchy_ = hierarchy_;
        return c;
    }

private:
    tvx::interact::Text motion_;
    bool hierarchy_ = true;
};

class CTvx_MotionKeyframes : public CTvx_MotionNamed {
public:
    CTvx_MotionKeyframes() : CTvx_MotionNamed(1) {}
    CTvx_MotionChannel* Clone() override { return CloneAs<CTvx_MotionKeyframes>(); }
};

class CTvx_MotionKeyframesJumpTo : public CTvx_MotionNamed {
public:
    CTvx_MotionKeyframesJumpTo() : CTvx_MotionNamed(6) {}
    CTvx_MotionChannel* Clone() override { return CloneAs<CTvx_MotionKeyframesJumpTo>(); }
};

class CTvx_MotionVertexKeyframes : public CTvx_MotionNamed {
public:
    CTvx_MotionVertexKeyframes() : CTvx_MotionNamed(7) {}
    CTvx_MotionChannel* Clone() override { return CloneAs<CTvx_MotionVertexKeyframes>(); }
};

class CTvx_MotionXYZ : public CTvx_MotionChannel {
public:
    CTvx_MotionXYZ() : CTvx_MotionChannel(2) {}
    CTvx_MotionChannel* Clone() override {
        auto* c = new CTvx_MotionXYZ();
        Copy(c);
        return c;
    }
};

class CTvx_MotionTrackball : public CTvx_MotionChannel {
public:
    CTvx_MotionTrackball() : CTvx_MotionChannel(5) {}
    // An exclusive trackball stops every other trackball when it is attached.
    void SetExclusive(bool on) { exclusive_ = on; }
    bool GetExclusive() const { return exclusive_; }
    CTvx_MotionChannel* Clone() override {
        auto* c = new CTvx_MotionTrackball();
        Copy(c);
        c->exclusive_ = exclusive_;
        return c;
    }

private:
    bool exclusive_ = false;
};

class CTvx_MotionOrientationTrackTarget : public CTvx_MotionChannel {
public:
    CTvx_MotionOrientationTrackTarget() : CTvx_MotionChannel(4) {}
    void SetTargetName(const char* s) { target_ = tvx::interact::copy_text(s); }
    const char* GetTargetName() const { return target_.get(); }
    CTvx_MotionChannel* Clone() override {
        auto* c = new CTvx_MotionOrientationTrackTarget();
        Copy(c);
        c->SetTargetName(target_.get());
        return c;
    }

private:
    tvx::interact::Text target_;
};

class CTvx_MotionMaterial : public CTvx_MotionChannel {
public:
    CTvx_MotionMaterial() : CTvx_MotionChannel(13) {}
    CTvx_MotionChannel* Clone() override {
        auto* c = new CTvx_MotionMaterial();
        Copy(c);
        return c;
    }
};

class CTvx_MotionBVSpeech : public CTvx_MotionChannel {
public:
    CTvx_MotionBVSpeech() : CTvx_MotionChannel(14) {}
    CTvx_MotionChannel* Clone() override {
        auto* c = new CTvx_MotionBVSpeech();
        Copy(c);
        return c;
    }
};
