// First forms of the channel kinds that later work completes: the settings that action nodes
// read, the clone, and a record reader that takes the shared tags and skips the kind's own.
#pragma once

#include "anim/MotionChannel.h"
#include "anim/MotionMaterial.h"
#include "anim/MotionOrientationTrackTarget.h"
#include "anim/MotionVertexKeyframes.h"
#include "anim/MotionXYZ.h"
#include "interact/Text.h"
#include "media/BVSpeech.h"

#include <cstdint>

class CTvx_MotionBVSpeech : public CTvx_MotionChannel {
public:
    CTvx_MotionBVSpeech() : CTvx_MotionChannel(tvx::anim::kChannelSpeech) {}
    // Reads the shared tags; the kind\'s own are skipped until the kind is complete.
    bool Load(CTvx_HunkFile* file) override { return LoadRecord(file); }
    // The script to play, looked up by name when the channel has none; none once deleted.
    const char* GetScriptName() const { return script_name_.get(); }
    void SetScriptName(const char* s) { script_name_ = tvx::interact::copy_text(s); }
    CTvx_BVSpeech* GetScript() const { return script_.get(); }
    void SetScript(CTvx_BVSpeech* script) { script_.set(script); }
    // The mesh node the script's face deforms, and the node that turns as the head.
    SWmovable* GetMesh() const { return mesh_.get(); }
    void SetMesh(SWmovable* node) { mesh_.set(node); }
    SWmovable* GetHeadNode() const { return head_.get(); }
    void SetHeadNode(SWmovable* node) { head_.set(node); }
    CTvx_MotionChannel* Clone() override {
        auto* c = new CTvx_MotionBVSpeech();
        Copy(c);
        c->SetScriptName(script_name_.get());
        c->SetScript(script_.get());
        c->SetMesh(mesh_.get());
        c->SetHeadNode(head_.get());
        return c;
    }

private:
    tvx::interact::Text script_name_;
    tvx::WeakLink<CTvx_BVSpeech> script_;
    tvx::world::MovableLink mesh_;
    tvx::world::MovableLink head_;
};
