// The speech channel (type 14): plays a speech script on a skinned face mesh. Every step rebuilds
// the face from its rest vertices plus the morph targets named by the script's tracks, weighted
// by their current samples, turns the head node by the head tracks and carries the vertices along
// their skin bones. Its time is normally the speech sound's, through its sound track.
#pragma once

#include "anim/channels/MotionVertexKeyframes.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/WeakLink.h"
#include "fileformat/Text.h"
#include "mediadecode/BVSpeech.h"
#include "nodes/MovableLink.h"

class CTvx_MotionBVSpeech : public CTvx_VertexMotionChannel {
public:
    CTvx_MotionBVSpeech();

    // The script to play, looked up by name when the channel has none; none once deleted.
    const char* GetScriptName() const { return script_name_.get(); }
    void SetScriptName(const char* s) { script_name_ = tvx::copy_text(s); }
    CTvx_BVSpeech* GetScript() const { return script_.get(); }
    void SetScript(CTvx_BVSpeech* script) { script_.set(script); }
    // The node the head tracks turn; none once that node is destroyed.
    SWmovable* GetHeadNode() const { return head_.get(); }
    void SetHeadNode(SWmovable* node) { head_.set(node); }

    void Update() override;
    // Also forgets the head turn applied so far; the channel's own transforms are inverted.
    void Reset(bool soft) override;
    // The face mesh node, head node and script come along; the script name does not.
    CTvx_MotionChannel* Clone() override;
    bool Load(CTvx_HunkFile* file) override { return LoadRecord(file); }

protected:
    void LoadTag(uint32_t tag, CTvx_HunkFile* record) override;

private:
    tvx::Text script_name_;
    tvx::WeakLink<CTvx_BVSpeech> script_;
    CTvx_Matrix previous_head_inverse_;
    tvx::nodes::MovableLink head_;
};
