// The speech channel: morphing, the head turn and skinning of one step, reset, clone and record.
#include "anim/channels/MotionBVSpeech.h"

#include "anim/channels/MeshWriter.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "scene/mesh/MovableMesh.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"

#include <algorithm>

using tvx::fourcc;

namespace {

CTvx_Vector transformed(const CTvx_Matrix& m, const CTvx_Vector& v) {
    const CTvx_MonoMatrix r = m * CTvx_MonoMatrix(v);
    return CTvx_Vector(r.x, r.y, r.z);
}

// The movable node of the id among the nodes of the mesh node's tree; none when there is none.
SWmovable* find_bone(SWnode* mesh, int32_t id) {
    SWnode* top = mesh->getroot();
    if (!top) {
        top = mesh;
        while (top->getparent()) top = top->getparent();
    }
    SWnode* found = top->findbyid(id);
    return found && (found->gettype() & tvx::nodes::kNodeMovable) ? static_cast<SWmovable*>(found) : nullptr;
}

// Bones whose carry matrices one step keeps: a face hangs on a few bones whose vertices
// interleave, and each matrix costs an inverse and three products.
constexpr int32_t kCarriedBones = 8;

struct BoneCarry {
    SWmovable* bone = nullptr;
    CTvx_Matrix carry;
};

}  // namespace

CTvx_MotionBVSpeech::CTvx_MotionBVSpeech() : CTvx_VertexMotionChannel(tvx::anim::kChannelSpeech) {}

void CTvx_MotionBVSpeech::LoadTag(uint32_t tag, CTvx_HunkFile* record) {
    if (tag != fourcc("7443")) return;
    char* name = nullptr;
    record->Get(name);
    script_name_.reset(name);
}

CTvx_MotionChannel* CTvx_MotionBVSpeech::Clone() {
    auto* c = new CTvx_MotionBVSpeech();
    Copy(c);
    c->SetMesh(GetMesh());
    c->SetHeadNode(head_.get());
    c->SetScript(script_.get());
    return c;
}

void CTvx_MotionBVSpeech::Reset(bool soft) {
    CTvx_VertexMotionChannel::Reset(soft);
    previous_head_inverse_ = CTvx_Matrix();
    SetTransforms(GetCurrentTransform(false).Inv(), GetCurrentTransform(true).Inv());
}

void CTvx_MotionBVSpeech::Update() {
    SetMoved(true);
    SWmeshnode* node = GetMesh();
    auto* face = node ? dynamic_cast<CTvx_MovableMesh*>(node->getmesh()) : nullptr;
    if (!face) return;
    tvx::anim::MeshWriter writer(node);
    if (!writer.ready()) return;
    // 30 samples per second of the local time in milliseconds, whatever the script's rate.
    const int32_t sample = tvx::ftoi(GetTimePosition() * 0.03f);
    const CTvx_Vector* rest = node->GetOriginalVerts();
    const int32_t n = rest ? std::max(0, std::min(node->GetNumVerts(), writer.count())) : 0;
    for (int32_t i = 0; i < n; ++i) writer.place(i, rest[i]);

    float head[3] = {0.0f, 0.0f, 0.0f};  // x, negated z, y
    bool head_values = false;
    if (CTvx_BVSpeech* script = script_.get()) {
        for (int32_t t = 0; t < script->GetTrackCount(); ++t) {
            const CTvx_BVSpeechTrack* track = script->GetTrack(t);
            if (!track) continue;
            const uint32_t type = track->GetType();
            if (type >= tvx::mediadecode::kSpeechHeadX && type <= tvx::mediadecode::kSpeechHeadY) {
                head[type - tvx::mediadecode::kSpeechHeadX] = track->GetValue(sample);
                head_values = true;
                continue;
            }
            // A silent track moves nothing: its target is not looked up by name.
            const float w = track->GetValue(sample);
            if (w == 0.0f) continue;
            const char* name = tvx::mediadecode::speech_morph_target(type);
            CTvx_MorphTarget* target = name ? face->GetMorphTargets().Get(name) : nullptr;
            if (!target) continue;
            for (int32_t k = 0; k < target->GetNumVertices(); ++k) {
                const CTvx_MorphVertex* m = target->GetMorphVertex(k);
                // The index comes from the file: outside the node's vertices it would write
                // outside the arrays.
                if (!m || m->index < 0 || m->index >= n) continue;
                const CTvx_Vector& r = rest[m->index];
                const CTvx_Vector& v = writer.get(m->index);
                writer.set(m->index, CTvx_Vector(v.x + w * (m->x - r.x), v.y + w * (m->y - r.y), v.z + w * (m->z - r.z)));
            }
        }
    }

    SWmovable* head_node = head_.get();
    // Asked, never made: a face without a skin has nothing to carry.
    CTvx_Skin* skin = face->GetSkin(false);
    if (head_node && skin) {
        if (head_values) {
            const CTvx_Matrix turn = CTvx_Matrix(-head[1], short(2)) * CTvx_Matrix(head[0], short(0)) * CTvx_Matrix(head[2], short(1));
            // The previous turn is taken off next to where it was applied, so the head always
            // shows the script's turn of this sample, never a mix of earlier ones.
            const CTvx_Matrix delta = turn * previous_head_inverse_;
            previous_head_inverse_ = turn.Inv();
            head_node->settransform(delta * head_node->gettransform());
            head_node->setglobalxform(SWmovable::computeglobalxform(head_node));
            // The head has been turned here; the world's composition must add nothing.
            SetTransforms(CTvx_Matrix(), CTvx_Matrix());
        }
        const CTvx_Matrix mesh_side = node->getglobalxform().Inv();
        const CTvx_Matrix& mesh_pivot = node->getpivot();
        const int32_t skinned = std::min(skin->GetNumVerts(), n);
        BoneCarry carried[kCarriedBones];
        int32_t held = 0;
        // Past the kept bones, the matrix of the latest other bone.
        BoneCarry spare;
        for (int32_t i = 0; i < skinned; ++i) {
            CTvx_SkinInfo* info = skin->GetFirstSkinInfo(i);
            if (!info) continue;
            if (!info->bonesearched) {
                info->bonenode.set(find_bone(node, info->bone));
                info->bonesearched = true;
            }
            // A bone that is gone leaves its vertices where they are.
            SWmovable* bone = tvx::nodes::bone_node(info->bonenode.get());
            if (!bone) continue;
            const CTvx_Matrix* carry = nullptr;
            for (int32_t j = 0; j < held && !carry; ++j)
                if (carried[j].bone == bone) carry = &carried[j].carry;
            if (!carry && spare.bone == bone) carry = &spare.carry;
            if (!carry) {
                BoneCarry& slot = held < kCarriedBones ? carried[held++] : spare;
                slot.bone = bone;
                slot.carry = mesh_side * bone->getglobalxform() * bone->getpivot().Inv() * mesh_pivot;
                carry = &slot.carry;
            }
            writer.set(i, transformed(*carry, writer.get(i)));
        }
    }
    writer.finish();
}

TVX_MOTION_CHANNEL_CLASS(CTvx_MotionBVSpeech, tvx::anim::kChannelSpeech);
