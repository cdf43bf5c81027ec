// Vertex keyframe channels: the base of the channels that deform a mesh node's vertices, and the
// channel that plays a range of the node's vertex frames (type 7) or jumps to one (type 8),
// morphing first from the shape the mesh has into the first frame.
#pragma once

#include "anim/channels/MotionChannel.h"
#include "fileformat/math/Vector.h"
#include "fileformat/WeakLink.h"
#include "nodes/MovableLink.h"

#include <cstdint>
#include <memory>

class SWmeshnode;
class SWvertexanim;

// The head of a vertex store's links (defined with the store).
tvx::WeakLinkBase** weak_link_head(SWvertexanim* store);

class CTvx_VertexMotionChannel : public CTvx_MotionChannel {
public:
    // The mesh node deformed; none once that node is destroyed.
    SWmeshnode* GetMesh() const;
    void SetMesh(SWmeshnode* node);
    void Reset(bool soft) override { CTvx_MotionChannel::Reset(soft); }

protected:
    explicit CTvx_VertexMotionChannel(uint8_t type) : CTvx_MotionChannel(type) {}

private:
    tvx::nodes::MovableLink mesh_;
};

class CTvx_MotionVertexKeyframes : public CTvx_VertexMotionChannel {
public:
    // A play (type 7) of the range 0 .. -1 with the hierarchy flag.
    CTvx_MotionVertexKeyframes();
    ~CTvx_MotionVertexKeyframes() override;

    // 7 (play) and 8 (jump-to); other values change nothing.
    void ChangeType(uint8_t type);
    void SetStartKeyframe(int32_t k);
    void SetEndKeyframe(int32_t k);
    void SetTransictionTime(float ms);
    void SetRetargetedTime(float ms);
    void SetRetargetTime(bool on);
    int32_t GetStartKeyframe() const { return start_; }
    int32_t GetEndKeyframe() const { return end_; }
    float GetTransictionTime() const { return transition_; }
    float GetRetargetedTime() const { return retargeted_; }
    bool GetRetargetTime() const { return retarget_; }
    // The duration from the settings: the transition for a jump; else the transition and the
    // range, retargeted or at 30 frames per second.
    void InvalidateDuration();
    // The frame shown at time position t of a play.
    int32_t GetRelativeFrame(float t) const;

    // The frames played; none once the store is replaced or destroyed.
    SWvertexanim* GetVertexAnim() const { return store_.get(); }
    void SetVertexAnim(SWvertexanim* store) { store_.set(store); }
    void SetHierarchy(bool on) { hierarchy_ = on; }
    bool GetHierarchy() const { return hierarchy_; }

    // Every reset, also at a wrap, builds the morph from the shape the mesh has then.
    void Reset(bool soft) override;
    void Update() override;
    void StretchDuration(float) override {}
    CTvx_MotionChannel* Clone() override;
    bool Load(CTvx_HunkFile* file) override { return LoadRecord(file); }

protected:
    void LoadTag(uint32_t tag, CTvx_HunkFile* record) override;

private:
    float transition_ = 0.0f;
    // Per vertex of the mesh node: start frame minus the shape at the last reset, and that shape.
    // Kept between resets and only grown, so a channel that wraps allocates nothing.
    std::unique_ptr<CTvx_Vector[]> morph_deltas_;
    std::unique_ptr<CTvx_Vector[]> morph_start_;
    int32_t morph_count_ = 0;
    int32_t morph_capacity_ = 0;
    int32_t start_ = 0;
    int32_t end_ = -1;
    float retargeted_ = 0.0f;
    bool retarget_ = false;
    tvx::WeakLink<SWvertexanim> store_;
    bool hierarchy_ = true;
    // Read and copied; nothing uses it.
    uint32_t spare_ = 0;
};
