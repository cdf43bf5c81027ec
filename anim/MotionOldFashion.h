// The legacy action controller: the one channel per node that runs the world file's older node
// actions (play and seek in the node's keyframe motion, translate and rotate over a period),
// keeps the transform of the key the node shows apart from its local transform, and applies the
// user's pending moves to its node. This form runs no action yet: it shows the current play key,
// applies pending moves and the trackball, and finalises the node's matrices.
#pragma once

#include "anim/MotionChannel.h"
#include "fileformat/Matrix.h"
#include "fileformat/Quaternion.h"
#include "fileformat/Vector.h"

#include <cstdint>
#include <memory>

class SWmovable;
class SWplayactionnode;
class SWrotateactionnode;
class SWseekactionnode;
class SWtranslateactionnode;

class CTvx_MotionOldFashion : public CTvx_MotionChannel {
public:
    // Type 12; its time base loops without end, so the controller never finishes by itself.
    explicit CTvx_MotionOldFashion(SWmovable* node);
    ~CTvx_MotionOldFashion() override;

    // Each stop resumes the sequence that waits for the action, when that action runs.
    void StopTranslateAction();
    void StopRotateAction();
    void StopSeekAction();
    void StopPlayAction();

    void SetCurrentPlayKey(uint32_t key) { current_key_ = key; }
    uint32_t GetCurrentPlayKey() const { return current_key_; }
    SWmovable* GetNode() const { return node_; }
    // The transform of the key the node shows, kept apart from its local transform.
    const CTvx_Matrix& GetKeyMatrix() const { return key_matrix_; }

    // One step of the node: the shown key, pending moves and the trackball.
    void Update() override;
    // In place of the world's own finalisation of the node: the local transform with the key
    // matrix gives the current and global transforms, and local transforms alone the base
    // global transform.
    void FinalizeMatrices();

    // A controller with the channel's settings and no node.
    CTvx_MotionChannel* Clone() override;
    bool Save(CTvx_HunkFile*) override { return true; }
    bool Load(CTvx_HunkFile*) override { return true; }

private:
    SWtranslateactionnode* translate_ = nullptr;
    SWrotateactionnode* rotate_ = nullptr;
    SWseekactionnode* seek_ = nullptr;
    SWplayactionnode* play_ = nullptr;
    // The timing of running actions: written and read by the start operations and the steps of
    // the actions themselves, which this form does not run yet.
    [[maybe_unused]] float translation_start_ = 0.0f;
    [[maybe_unused]] float rotation_start_ = 0.0f;
    [[maybe_unused]] float seek_start_ = 0.0f;
    [[maybe_unused]] float play_start_ = 0.0f;
    CTvx_Matrix previous_rotation_inverse_;
    CTvx_Vector previous_translation_{0.0f, 0.0f, 0.0f};
    uint32_t current_key_ = 0;
    uint32_t last_key_ = 0;
    CTvx_Quaternion morph_start_rotation_{0.0f, 0.0f, 0.0f, 1.0f};
    CTvx_Quaternion morph_end_rotation_{0.0f, 0.0f, 0.0f, 1.0f};
    CTvx_Vector morph_start_translation_{0.0f, 0.0f, 0.0f};
    CTvx_Vector morph_translation_delta_{0.0f, 0.0f, 0.0f};
    CTvx_Matrix key_matrix_;
    [[maybe_unused]] float play_duration_ = 0.0f;
    [[maybe_unused]] bool forward_ = true;
    [[maybe_unused]] int32_t repeats_left_ = 0;
    std::unique_ptr<CTvx_Vector[]> morph_vertex_deltas_;
    std::unique_ptr<CTvx_Vector[]> morph_vertex_starts_;
    SWmovable* node_;
};
