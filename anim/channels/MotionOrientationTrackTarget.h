// The look-at channel: keeps one axis of a node pointed at another node (a camera that follows
// an object, a head that turns towards a target), and the axis alignment it is built on.
#pragma once

#include "anim/channels/MotionChannel.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"
#include "fileformat/Text.h"
#include "nodes/MovableLink.h"

#include <cstdint>

// The rotation that maps the unit axis (0 x, 1 y, 2 z) onto the unit vector d; the identity for
// any other axis and for d = 0. Every direction gives a rotation: where the two-step construction
// has no first turn to make (d along the axis that the first turn is about), the second turn
// alone, a quarter turn, maps the axis onto d.
CTvx_Matrix AlignAxisToVector2(short axis, CTvx_Vector& d);

class CTvx_MotionOrientationTrackTarget : public CTvx_MotionChannel {
public:
    // Turns z, runs one second and loops: a started look-at runs until it is stopped or removed.
    CTvx_MotionOrientationTrackTarget();
    ~CTvx_MotionOrientationTrackTarget() override;

    // The rotation of this frame that turns the axis towards the target; the identity without
    // either node.
    void Update() override;
    void Reset(bool soft) override { CTvx_MotionChannel::Reset(soft); }
    void StretchDuration(float ms) override { CTvx_TimedControl::StretchDuration(ms); }

    // Copies the channel base, both nodes, the target name, the axis and the stored extras.
    CTvx_MotionChannel* Clone() override;
    // "7443" (duration, axis, target name, invert and the extras), "7444", "7486"; other tags
    // are skipped.
    bool Load(CTvx_HunkFile* file) override { return LoadRecord(file); }

    void SetTargetName(const char* s) { target_name_ = tvx::copy_text(s); }
    const char* GetTargetName() const { return target_name_.get(); }
    void SetAxis(short axis) { axis_ = axis; }
    short GetAxis() const { return axis_; }
    bool GetInvert() const { return invert_ != 0; }
    void SetInvert(bool on) { invert_ = on; }
    // The node looked at; none once that node is destroyed.
    SWmovable* GetTargetNode() const { return target_.get(); }
    void SetTargetNode(SWmovable* node) { target_.set(node); }
    // The node the channel turns; none once that node is destroyed.
    SWmovable* GetNode() const { return node_.get(); }
    void SetNode(SWmovable* node) { node_.set(node); }

protected:
    void LoadTag(uint32_t tag, CTvx_HunkFile* record) override;

private:
    int16_t axis_ = 2;
    tvx::Text target_name_;
    tvx::nodes::MovableLink target_;
    tvx::nodes::MovableLink node_;
    uint8_t invert_ = 0;
    // Read (the first two) and copied, never used.
    uint8_t extra_bytes_[3] = {};
    float extra_floats_[6] = {};
};
