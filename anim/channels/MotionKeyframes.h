// The channels that play a node's recorded keyframe motion: a key range with a start blend from
// the node's pose, and the jump to one key.
#pragma once

#include "nodes/Motion.h"
#include "anim/channels/MotionChannel.h"
#include "fileformat/math/Quaternion.h"
#include "fileformat/math/Vector.h"
#include "fileformat/Text.h"
#include "nodes/MovableLink.h"

#include <cstdint>

// What both keyframe channels play: a motion, found by its name, on the node it moves, and
// whether the node's hierarchy below it moves along.
class CTvx_KeyframeSource {
public:
    const char* GetMotionName() const { return motion_name_.get(); }
    void SetMotionName(const char* s) { motion_name_ = tvx::copy_text(s); }
    bool GetHierarchy() const { return hierarchy_; }
    void SetHierarchy(bool on) { hierarchy_ = on; }
    SWmotion* GetMotion() const { return motion_.get(); }
    void SetMotion(SWmotion* m) { motion_.set(m); }
    SWmovable* GetNode() const { return node_.get(); }
    void SetNode(SWmovable* node);

protected:
    // The node is gone once it was given and has died; the channel then stands still.
    bool node_lost() const { return node_given_ && !node_; }
    // A clone plays the same motion the same way; its node and name are its own to be given.
    void copy_source_to(CTvx_KeyframeSource& clone) const {
        clone.motion_.set(motion_.get());
        clone.hierarchy_ = hierarchy_;
    }

    tvx::Text motion_name_ = tvx::copy_text("Default motion");
    tvx::WeakLink<SWmotion> motion_;
    tvx::nodes::MovableLink node_;
    bool node_given_ = false;
    bool hierarchy_ = true;
};

class CTvx_MotionKeyframes : public CTvx_MotionChannel, public CTvx_KeyframeSource {
public:
    // Durations of key ranges count 30 frames per second with this constant, not the motion's.
    static constexpr double kRangeFrameMs = 33.333333333333336;

    CTvx_MotionKeyframes();

    void Update() override;
    // A step that brings no time keeps the pose and composes no change.
    bool SetTime(float t) override;
    void Reset(bool soft) override;
    CTvx_MotionChannel* Clone() override;
    bool Load(CTvx_HunkFile* file) override;
    // The keyframe channel keeps its duration.
    void StretchDuration(float) override {}

    // With a transition above 0 the blend reaches the rotation and translation of m; else none.
    void SetTransictionInitialTransform(const CTvx_Matrix& m);
    // The frame shown at a local time past the transition.
    uint32_t GetRelativeFrame(float position) const;


    float GetTransictionTime() const { return transition_; }
    void SetTransictionTime(float ms);
    int32_t GetStartKeyframe() const { return start_; }
    void SetStartKeyframe(int32_t k);
    int32_t GetEndKeyframe() const { return end_; }
    void SetEndKeyframe(int32_t k);
    float GetRetargetedTime() const { return retargeted_; }
    void SetRetargetedTime(float ms);
    bool GetRetargetTime() const { return retarget_; }
    void SetRetargetTime(bool on);
    // The duration again from the range, the transition and the retargeting.
    void InvalidateDuration();
    bool GetPositionFlag() const { return position_flag_; }
    bool GetRotationFlag() const { return rotation_flag_; }
    const CTvx_Quaternion& GetBlendRotation() const { return blend_rotation_; }
    const CTvx_Vector& GetBlendTranslation() const { return blend_translation_; }

protected:
    void LoadTag(uint32_t tag, CTvx_HunkFile* record) override;

private:
    CTvx_Matrix previous_inverse_;
    float transition_ = 0.0f;
    CTvx_Quaternion blend_rotation_;
    CTvx_Vector blend_translation_{0.0f, 0.0f, 0.0f};
    int32_t start_ = 0;
    int32_t end_ = -1;
    float retargeted_ = 0.0f;
    bool retarget_ = false;
    CTvx_Matrix scratch_;
    uint8_t record_byte_a_ = 0;
    uint8_t record_byte_b_ = 0;
    bool position_flag_ = true;
    bool rotation_flag_ = true;
    uint32_t record_word_ = 0;
};

class CTvx_MotionKeyframesJumpTo : public CTvx_MotionChannel, public CTvx_KeyframeSource {
public:
    CTvx_MotionKeyframesJumpTo();

    void Update() override;
    // A step that brings no time keeps the pose and composes no change.
    bool SetTime(float t) override;
    void Reset(bool soft) override;
    CTvx_MotionChannel* Clone() override;
    bool Load(CTvx_HunkFile* file) override;
    // As SetTransictionTime.
    void StretchDuration(float ms) override { SetTransictionTime(ms); }

    // With a duration above 0 the blend reaches the rotation and translation of m; else none.
    void SetTransictionInitialTransform(const CTvx_Matrix& m);


    float GetTransictionTime() const { return transition_; }
    // Transition and duration; with a motion, the blend pose becomes the target key's.
    void SetTransictionTime(float ms);
    // The target keyframe.
    int32_t GetEndKeyframe() const { return target_; }
    void SetEndKeyframe(int32_t k) { target_ = k; }
    const CTvx_Quaternion& GetBlendRotation() const { return blend_rotation_; }
    const CTvx_Vector& GetBlendTranslation() const { return blend_translation_; }

protected:
    void LoadTag(uint32_t tag, CTvx_HunkFile* record) override;

private:
    // The blend pose straight from the target key, when the transition is above 0 and a motion
    // is set.
    void take_target_pose();

    CTvx_Matrix previous_inverse_;
    float transition_ = 1000.0f;
    CTvx_Quaternion blend_rotation_;
    CTvx_Vector blend_translation_{0.0f, 0.0f, 0.0f};
    int32_t target_ = -1;
    uint8_t record_byte_ = 0;
    uint32_t record_word_ = 0;
};
