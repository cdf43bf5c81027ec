// The legacy action controller: the one channel per node that runs the world file's older node
// actions (play and seek in the node's keyframe motion or vertex frames, translate and rotate
// over a period), keeps the transform of the key the node shows apart from its local transform,
// and applies the user's pending moves to its node.
#pragma once

#include "anim/channels/MotionChannel.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/math/Quaternion.h"
#include "fileformat/math/Vector.h"
#include "fileformat/WeakLink.h"
#include "nodes/MovableLink.h"

#include <cstdint>
#include <memory>

class SWactionnode;
class SWmovable;
class SWplayactionnode;
class SWrotateactionnode;
class SWseekactionnode;
class SWtranslateactionnode;

// The head of an action node's links (defined with the node).
tvx::WeakLinkBase** weak_link_head(SWactionnode* node);

class CTvx_MotionOldFashion : public CTvx_MotionChannel {
public:
    // Type 12; its time base loops without end, so the controller never finishes by itself.
    explicit CTvx_MotionOldFashion(SWmovable* node);
    ~CTvx_MotionOldFashion() override;

    // Each start replaces a running action of its kind (whose sequence is then finished for good)
    // and blocks the sequence that waits for the new action until the action ends or is stopped.
    void StartTranslateAction(SWtranslateactionnode* action);
    void StartRotateAction(SWrotateactionnode* action);
    // A play and a seek exclude each other: starting either drops the other.
    void StartSeekAction(SWseekactionnode* action);
    // Resolves the action's range against the node's keys (or vertex frames) and writes it back
    // into the action; a node with neither does not start and blocks nothing.
    void StartPlayAction(SWplayactionnode* action);
    // Each stop resumes the sequence that waits for the action, when that action runs.
    void StopTranslateAction();
    void StopRotateAction();
    void StopSeekAction();
    void StopPlayAction();

    void SetCurrentPlayKey(uint32_t key) { current_key_ = key; }
    uint32_t GetCurrentPlayKey() const { return current_key_; }
    // None once the node is gone.
    SWmovable* GetNode() const { return node_.get(); }
    SWplayactionnode* GetPlayAction() const { return play_.get(); }
    SWseekactionnode* GetSeekAction() const { return seek_.get(); }
    SWtranslateactionnode* GetTranslateAction() const { return translate_.get(); }
    SWrotateactionnode* GetRotateAction() const { return rotate_.get(); }
    // The transform of the key the node shows, kept apart from its local transform.
    const CTvx_Matrix& GetKeyMatrix() const { return key_matrix_; }
    // Milliseconds of one pass of the running play, its morph included.
    float GetPlayDuration() const { return play_duration_; }

    // The key the running play shows `elapsed` ms after its pass began; 0 without a play.
    int32_t GetRelativeFrame(float elapsed) const;
    // The morph into the first key of the coming pass of the play, or into the seek's key.
    void InitMorph();
    void InitMorphS();

    // One step of the node: the running actions, the shown key, pending moves and the trackball.
    void Update() override;
    // In place of the world's own finalisation of the node: the local transform with the key
    // matrix gives the current and global transforms, and local transforms alone the base
    // global transform.
    void FinalizeMatrices();

    bool SetTime(float t) override { return CTvx_MotionChannel::SetTime(t); }
    void SeekTime(float t) override { CTvx_TimedControl::SeekTime(t); }
    // A controller with the channel's settings and no node.
    CTvx_MotionChannel* Clone() override;
    bool Load(CTvx_HunkFile*) override { return true; }

private:
    // The running actions' parts of one step.
    void step_rotation(float now, CTvx_Matrix& m);
    void step_translation(float now, CTvx_Matrix& m);
    void step_play(float now);
    void step_seek(float now);
    // The key matrix and vertices at fraction t of the prepared morph.
    void show_morph(float t);
    // The key matrix and vertices of key n (and vertex frame n).
    void show_key(int64_t n);
    // Prepares the morph from the key the node shows into key `target`, masking the target's
    // translation with `mask`.
    void prepare_morph(int64_t target, uint8_t mask);

    tvx::WeakLink<SWtranslateactionnode> translate_;
    tvx::WeakLink<SWrotateactionnode> rotate_;
    tvx::WeakLink<SWseekactionnode> seek_;
    tvx::WeakLink<SWplayactionnode> play_;
    float translation_start_ = 0.0f;
    float rotation_start_ = 0.0f;
    float seek_start_ = 0.0f;
    float play_start_ = 0.0f;
    CTvx_Matrix previous_rotation_inverse_;
    CTvx_Vector previous_translation_{0.0f, 0.0f, 0.0f};
    uint32_t current_key_ = 0;
    uint32_t last_key_ = 0;
    CTvx_Quaternion morph_start_rotation_{0.0f, 0.0f, 0.0f, 1.0f};
    CTvx_Quaternion morph_end_rotation_{0.0f, 0.0f, 0.0f, 1.0f};
    CTvx_Vector morph_start_translation_{0.0f, 0.0f, 0.0f};
    CTvx_Vector morph_translation_delta_{0.0f, 0.0f, 0.0f};
    CTvx_Matrix key_matrix_;
    float play_duration_ = 0.0f;
    bool forward_ = true;
    int32_t repeats_left_ = 0;
    // Per vertex of the store: target minus start, and the start. The arrays keep their size
    // between morphs and only grow, so a play that wraps every frame allocates nothing.
    std::unique_ptr<CTvx_Vector[]> morph_vertex_deltas_;
    std::unique_ptr<CTvx_Vector[]> morph_vertex_starts_;
    int32_t morph_vertex_count_ = 0;
    int32_t morph_vertex_capacity_ = 0;
    tvx::nodes::MovableLink node_;
};
