// The material animation channel: runs for its time base while a material action lasts and marks
// the picture as changed every step; it is attached to no node and composes nothing.
#pragma once

#include "anim/channels/MotionChannel.h"
#include "fileformat/WeakLink.h"

class CTvx_Material;

// The head of a material's links (defined with the material).
tvx::WeakLinkBase** weak_link_head(CTvx_Material* material);

class CTvx_MotionMaterial : public CTvx_MotionChannel {
public:
    CTvx_MotionMaterial() : CTvx_MotionChannel(tvx::anim::kChannelMaterial) {}

    // Only marks the step as a change of the picture.
    void Update() override { SetMoved(true); }
    // Copies the channel base and the source material.
    CTvx_MotionChannel* Clone() override;
    // "7444", "7486" and "END "; the record's material ("MATN") is skipped whole, as the channel
    // never uses it, and the record sets no duration.
    bool Load(CTvx_HunkFile* file) override { return LoadRecord(file); }

    // The world's material the action names; none once that material is deleted.
    CTvx_Material* GetTargetMaterial() const { return target_.get(); }
    void SetTargetMaterial(CTvx_Material* m) { target_.set(m); }
    // The material of the record; stays none, since its record is not read.
    CTvx_Material* GetSourceMaterial() const { return source_.get(); }

private:
    tvx::WeakLink<CTvx_Material> target_;
    tvx::WeakLink<CTvx_Material> source_;
};
