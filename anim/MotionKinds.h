// First forms of the channel kinds that later work completes: the settings that action nodes
// read, the clone, and a record reader that takes the shared tags and skips the kind's own.
#pragma once

#include "anim/MotionBVSpeech.h"
#include "anim/MotionChannel.h"
#include "anim/MotionVertexKeyframes.h"
#include "anim/MotionXYZ.h"
#include "interact/Text.h"

#include <cstdint>

class CTvx_MotionOrientationTrackTarget : public CTvx_MotionChannel {
public:
    CTvx_MotionOrientationTrackTarget() : CTvx_MotionChannel(tvx::anim::kChannelLookAt) {}
    // Reads the shared tags; the kind\'s own are skipped until the kind is complete.
    bool Load(CTvx_HunkFile* file) override { return LoadRecord(file); }
    void SetTargetName(const char* s) { target_ = tvx::interact::copy_text(s); }
    const char* GetTargetName() const { return target_.get(); }
    // The node the channel turns; none once that node is destroyed. Not copied by Clone.
    SWmovable* GetNode() const { return node_.get(); }
    void SetNode(SWmovable* node) { node_.set(node); }
    CTvx_MotionChannel* Clone() override {
        auto* c = new CTvx_MotionOrientationTrackTarget();
        Copy(c);
        c->SetTargetName(target_.get());
        return c;
    }

private:
    tvx::interact::Text target_;
    tvx::world::MovableLink node_;
};

class CTvx_MotionMaterial : public CTvx_MotionChannel {
public:
    CTvx_MotionMaterial() : CTvx_MotionChannel(tvx::anim::kChannelMaterial) {}
    // Reads the shared tags; the kind\'s own are skipped until the kind is complete.
    bool Load(CTvx_HunkFile* file) override { return LoadRecord(file); }
    CTvx_MotionChannel* Clone() override {
        auto* c = new CTvx_MotionMaterial();
        Copy(c);
        return c;
    }
};
