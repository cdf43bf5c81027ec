// Keyframe play and jump-to channels: their timing, the start blend, the resets and the records.
#include "anim/channels/MotionKeyframes.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "interact/values/Property.h"
#include "nodes/Movable.h"

#include <cstdlib>

using tvx::fourcc;
using tvx::anim::record_float;

namespace {

// A computed frame as the key lookup takes it. A frame below 0 (the last step of a backward range
// that ends at key 0) is 0: read as unsigned it would find the motion's last key and snap the node
// to the end pose.
uint32_t key_frame(int64_t f) {
    if (f < 0) return 0;
    if (f > int64_t(UINT32_MAX)) return UINT32_MAX;
    return uint32_t(f);
}

int64_t range_span(int32_t start, int32_t end) { return std::llabs(int64_t(end) - int64_t(start)); }

// The motion's key at a frame, identity without a motion.
CTvx_Matrix key_at(SWmotion* motion, int64_t frame) {
    return motion ? *motion->getkeymat(key_frame(frame), true) : CTvx_Matrix();
}

// The node's "Transform" initial value into *initial; false without a node or the property.
bool initial_transform(SWmovable* node, CTvx_Matrix* initial) {
    if (!node) return false;
    SWproperty2* p = node->SWproperties2::findbyname("Transform");
    return p && p->getinitialvalue(*initial);
}

// A "7469" motion name; an empty one is none.
void read_name(CTvx_HunkFile* record, tvx::Text* name) {
    char* s = nullptr;
    record->Get(s);
    name->reset(s);
}

// The pose of the start blend at fraction t: the slerp from identity, and t of the translation.
CTvx_Matrix blend_pose(const CTvx_Quaternion& rotation, const CTvx_Vector& translation, float t) {
    CTvx_Matrix k = CTvx_Quaternion().slerp(rotation, t).matrix();
    k.settranslation(CTvx_Vector(translation.x * t, translation.y * t, translation.z * t));
    return k;
}

// The start blend of both keyframe channels: the rotation and translation of m when the blend
// has a time to run in, else none.
void set_blend_pose(bool blending, const CTvx_Matrix& m, CTvx_Quaternion& rotation, CTvx_Vector& translation) {
    if (blending) {
        rotation = m.quaternion();
        translation = m.gettranslation();
    } else {
        rotation = CTvx_Quaternion();
        translation = CTvx_Vector(0.0f, 0.0f, 0.0f);
    }
}

}  // namespace

// ---- keyframe play ----

void CTvx_KeyframeSource::SetNode(SWmovable* node) {
    node_.set(node);
    node_given_ = node != nullptr;
}

CTvx_MotionKeyframes::CTvx_MotionKeyframes() : CTvx_MotionChannel(tvx::anim::kChannelKeyframes) {}

void CTvx_MotionKeyframes::InvalidateDuration() {
    const float range = retarget_ ? retargeted_ : float(double(range_span(start_, end_)) * kRangeFrameMs);
    SetDuration(transition_ + range);
}

void CTvx_MotionKeyframes::SetTransictionTime(float ms) {
    transition_ = ms;
    InvalidateDuration();
}

void CTvx_MotionKeyframes::SetStartKeyframe(int32_t k) {
    start_ = k;
    InvalidateDuration();
}

void CTvx_MotionKeyframes::SetEndKeyframe(int32_t k) {
    end_ = k;
    InvalidateDuration();
}

void CTvx_MotionKeyframes::SetRetargetedTime(float ms) {
    retargeted_ = ms;
    InvalidateDuration();
}

void CTvx_MotionKeyframes::SetRetargetTime(bool on) {
    retarget_ = on;
    InvalidateDuration();
}

uint32_t CTvx_MotionKeyframes::GetRelativeFrame(float position) const {
    const int64_t span = range_span(start_, end_);
    int64_t offset;
    if (!retarget_) {
        offset = tvx::ftoi((position - transition_ + 0.5f) * 0.03f);
    } else if (retargeted_ > 0.0f) {
        offset = tvx::ftoi((position - transition_ + 0.5f) * float(span) / retargeted_);
    } else {
        // A range retargeted to no time is at its end at once.
        offset = span;
    }
    // Backward ranges show one frame less than the mirror of the forward case.
    return key_frame(start_ <= end_ ? start_ + offset : start_ - offset - 1);
}

void CTvx_MotionKeyframes::Update() {
    SWmotion* motion = motion_.get();
    if (!motion || node_lost()) return;
    SetMoved(true);
    const float p = GetTimePosition();
    CTvx_Matrix k;
    if (p >= transition_)
        k = *motion->getkeymat(GetRelativeFrame(p), true);
    else
        k = blend_pose(blend_rotation_, blend_translation_, p / transition_);
    SetTransforms(k, previous_inverse_ * k);
    previous_inverse_ = k.Inv();
}

bool CTvx_MotionKeyframes::SetTime(float t) {
    // The change is a step's own: a step that updates nothing (the clock has not moved since the
    // last one, which a millisecond clock does on a busy machine) must not compose the last
    // step's change a second time. The pose stays as it was.
    SetTransforms(GetCurrentTransform(false), CTvx_Matrix());
    return CTvx_MotionChannel::SetTime(t);
}

void CTvx_MotionKeyframes::SetTransictionInitialTransform(const CTvx_Matrix& m) {
    set_blend_pose(transition_ > 0.0f, m, blend_rotation_, blend_translation_);
}

void CTvx_MotionKeyframes::Reset(bool soft) {
    CTvx_MotionChannel::Reset(soft);
    // With both blend flags a wrap loops in place; any other setting starts every wrap afresh
    // from the pose reached.
    if (soft && position_flag_ && rotation_flag_) return;
    previous_inverse_ = CTvx_Matrix();
    SWmovable* node = node_.get();
    CTvx_Matrix initial;
    if (!initial_transform(node, &initial)) return;
    const CTvx_Matrix k0 = key_at(motion_.get(), start_);
    const CTvx_Matrix& local = node->gettransform();
    CTvx_Matrix target;
    if (position_flag_ && rotation_flag_) {
        target = local.Inv() * initial * k0;
    } else if (position_flag_) {
        target.settranslation((local.Inv() * initial * k0).gettranslation());
    } else if (rotation_flag_) {
        CTvx_Matrix l = local, i = initial, k = k0;
        l.ResetTranslation();
        i.ResetTranslation();
        k.ResetTranslation();
        scratch_ = l.Inv() * i * k;
        scratch_.ResetTranslation();
        target = scratch_;
    }
    if (transition_ > 0.0f) {
        blend_rotation_ = target.quaternion();
        blend_translation_ = target.gettranslation();
    }
}

CTvx_MotionChannel* CTvx_MotionKeyframes::Clone() {
    auto* c = new CTvx_MotionKeyframes();
    Copy(c);
    copy_source_to(*c);
    c->record_byte_a_ = record_byte_a_;
    c->record_byte_b_ = record_byte_b_;
    c->record_word_ = record_word_;
    c->start_ = start_;
    c->end_ = end_;
    c->retarget_ = retarget_;
    c->retargeted_ = retargeted_;
    c->transition_ = transition_;
    c->position_flag_ = position_flag_;
    c->rotation_flag_ = rotation_flag_;
    return c;
}

bool CTvx_MotionKeyframes::Load(CTvx_HunkFile* file) { return LoadRecord(file); }

void CTvx_MotionKeyframes::LoadTag(uint32_t tag, CTvx_HunkFile* record) {
    if (tag == fourcc("7469")) {
        read_name(record, &motion_name_);
    } else if (tag == fourcc("7443")) {
        double transition = 0.0, retargeted = 0.0;
        unsigned char a = 0, hierarchy = 0, b = 0, retarget = 0, position = 0, rotation = 0;
        int32_t start = 0, end = 0;
        uint32_t word = 0;
        record->Get(transition);
        record->Get(a);
        record->Get(hierarchy);
        record->Get(b);
        record->Get(start);
        record->Get(end);
        record->Get(retarget);
        record->Get(retargeted);
        record->Get(word);
        record->Get(position);
        record->Get(rotation);
        transition_ = record_float(transition);
        record_byte_a_ = a;
        hierarchy_ = hierarchy != 0;
        record_byte_b_ = b;
        start_ = start;
        end_ = end;
        retarget_ = retarget != 0;
        retargeted_ = record_float(retargeted);
        record_word_ = word;
        position_flag_ = position != 0;
        rotation_flag_ = rotation != 0;
        InvalidateDuration();
    }
}

// ---- jump-to ----

CTvx_MotionKeyframesJumpTo::CTvx_MotionKeyframesJumpTo() : CTvx_MotionChannel(tvx::anim::kChannelJumpTo) {}

void CTvx_MotionKeyframesJumpTo::take_target_pose() {
    SWmotion* motion = motion_.get();
    if (!(transition_ > 0.0f) || !motion) return;
    const CTvx_Matrix k = key_at(motion, target_);
    blend_rotation_ = k.quaternion();
    blend_translation_ = k.gettranslation();
}

void CTvx_MotionKeyframesJumpTo::SetTransictionTime(float ms) {
    transition_ = ms;
    SetDuration(ms);
    take_target_pose();
}

void CTvx_MotionKeyframesJumpTo::SetTransictionInitialTransform(const CTvx_Matrix& m) {
    set_blend_pose(GetDuration() > 0.0f, m, blend_rotation_, blend_translation_);
}

void CTvx_MotionKeyframesJumpTo::Update() {
    SWmotion* motion = motion_.get();
    if (!motion) {
        SetTransforms(CTvx_Matrix(), CTvx_Matrix());
        return;
    }
    if (node_lost()) return;
    SetMoved(true);
    const float p = GetTimePosition();
    const float d = GetDuration();
    CTvx_Matrix k;
    if (d == 0.0f) {
        k = key_at(motion, target_);
    } else {
        k = CTvx_Quaternion().slerp(blend_rotation_, p / d).matrix();
        k.settranslation(CTvx_Vector(blend_translation_.x * p / d, blend_translation_.y * p / d,
                                     blend_translation_.z * p / d));
    }
    SetTransforms(k, previous_inverse_ * k);
    previous_inverse_ = k.Inv();
}

bool CTvx_MotionKeyframesJumpTo::SetTime(float t) {
    // As the play channel's: a step without time composes no change.
    SetTransforms(GetCurrentTransform(false), CTvx_Matrix());
    return CTvx_MotionChannel::SetTime(t);
}

void CTvx_MotionKeyframesJumpTo::Reset(bool soft) {
    CTvx_MotionChannel::Reset(soft);
    if (soft) return;
    previous_inverse_ = CTvx_Matrix();
    SWmovable* node = node_.get();
    CTvx_Matrix initial;
    if (!initial_transform(node, &initial)) return;
    SetTransictionInitialTransform(node->gettransform().Inv() * initial * key_at(motion_.get(), target_));
}

CTvx_MotionChannel* CTvx_MotionKeyframesJumpTo::Clone() {
    auto* c = new CTvx_MotionKeyframesJumpTo();
    Copy(c);
    copy_source_to(*c);
    c->target_ = target_;
    c->transition_ = transition_;
    c->record_byte_ = record_byte_;
    c->record_word_ = record_word_;
    return c;
}

bool CTvx_MotionKeyframesJumpTo::Load(CTvx_HunkFile* file) { return LoadRecord(file); }

void CTvx_MotionKeyframesJumpTo::LoadTag(uint32_t tag, CTvx_HunkFile* record) {
    if (tag == fourcc("7469")) {
        read_name(record, &motion_name_);
    } else if (tag == fourcc("7443")) {
        double transition = 0.0;
        unsigned char byte = 0, hierarchy = 0;
        int32_t target = 0;
        uint32_t word = 0;
        record->Get(transition);
        record->Get(byte);
        record->Get(hierarchy);
        record->Get(target);
        record->Get(word);
        transition_ = record_float(transition);
        record_byte_ = byte;
        hierarchy_ = hierarchy != 0;
        target_ = target;
        record_word_ = word;
        SetDuration(transition_);
        take_target_pose();
    }
}

TVX_MOTION_CHANNEL_CLASS(CTvx_MotionKeyframes, tvx::anim::kChannelKeyframes);
TVX_MOTION_CHANNEL_CLASS(CTvx_MotionKeyframesJumpTo, tvx::anim::kChannelJumpTo);
