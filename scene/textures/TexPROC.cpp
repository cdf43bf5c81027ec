// The procedural texture: its record of sub-hunks (name and size, then blenders) and its copies.
#include "scene/textures/TexPROC.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "fileformat/records/Records.h"
#include "scene/textures/ColorEnvelope.h"
#include "scene/Limits.h"

#include <cstring>

TVX_CONTAINER_FACTORY(CTvx_TexPROC, "CIPR");

namespace {

// The blender type a blender sub-hunk holds, or 0.
int16_t blender_type(uint32_t tag) {
    if (tag == tvx::fourcc("7478")) return CTvx_ColorEnvelope::kLinearGradient;
    if (tag == tvx::fourcc("7479")) return CTvx_ColorEnvelope::kRadialGradient;
    if (tag == tvx::fourcc("7480")) return CTvx_ColorEnvelope::kChecker;
    if (tag == tvx::fourcc("7481")) return CTvx_ColorEnvelope::kCornerGradient;
    return 0;
}

// A procedural texture costs a blender evaluation per texel whatever its record holds, so it is
// held to a cap of its own below the general texture limits.
bool procedural_size_ok(uint32_t width, uint32_t height) {
    return uint64_t(width) * height <= tvx::scene::kMaxProceduralTexels;
}

}  // namespace

CTvx_TexPROC::CTvx_TexPROC() { AddID(tvx::fourcc("CIPR")); }

CTvx_TexPROC::CTvx_TexPROC(const char* name, uint32_t width, uint32_t height, const uint32_t*) {
    AddID(tvx::fourcc("CIPR"));
    SetName(name);
    if (!procedural_size_ok(width, height) || !AllocateTexels(width, height)) return;
    SetBlender(std::unique_ptr<CTvx_ColorEnvelope>(CTvx_ColorEnvelope::Create(CTvx_ColorEnvelope::kLinearGradient)));
    Update();
}

CTvx_TexPROC::CTvx_TexPROC(const char* name, uint32_t width, uint32_t height, int16_t type) {
    AddID(tvx::fourcc("CIPR"));
    SetName(name);
    if (!procedural_size_ok(width, height) || !AllocateTexels(width, height)) return;
    SetBlender(std::unique_ptr<CTvx_ColorEnvelope>(CTvx_ColorEnvelope::Create(type)));
}

CTvx_TexPROC::~CTvx_TexPROC() = default;

void CTvx_TexPROC::SetBlender(std::unique_ptr<CTvx_ColorEnvelope> blender) {
    blender_ = std::move(blender);
    if (blender_) blender_->SetTex(this);
}

void CTvx_TexPROC::Update() {
    if (blender_) blender_->Update();
}

void CTvx_TexPROC::Purge() {}

bool CTvx_TexPROC::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    // The texels start zeroed for a record without a blender; zeroed texels cost nothing until
    // a blender writes them.
    tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == tvx::fourcc("CIPR") || blender_type(tag) != 0; },
        [this](uint32_t tag, CTvx_HunkFile& sub) {
            if (tag == tvx::fourcc("CIPR")) {
                char* name = nullptr;
                sub.Get(name);
                AdoptName(name);
                uint32_t w = 0, h = 0;
                sub.Get(w);
                sub.Get(h);
                // Sizes beyond the limits leave the texture without texels.
                if (procedural_size_ok(w, h))
                    AllocateTexels(w, h);
                else
                    ClearTexels();
                SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
                return true;
            }
            // A blender that cannot be made leaves its record unread.
            CTvx_ColorEnvelope* blender = CTvx_ColorEnvelope::Create(blender_type(tag));
            if (!blender) return true;
            SetBlender(std::unique_ptr<CTvx_ColorEnvelope>(blender));
            blender->Load(&sub);
            // Every blender of the record fills the whole texture again: past the world's
            // procedural budget the texture is left without texels, as one past its memory is.
            if (work_share_.Add(GetBudget(), uint64_t(GetWidth()) * GetHeight())) {
                blender->Update();
            } else if (Texels()) {
                ClearTexels();
                SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
            }
            return true;
        });
    return file->IsError() == 0;
}

CTvx_TexPROC* CTvx_TexPROC::CloneThis() {
    auto* copy = new (std::nothrow) CTvx_TexPROC(GetName(), GetWidth(), GetHeight(), (const uint32_t*)nullptr);
    if (!copy) return nullptr;
    if (copy->Texels()) {
        copy->SetBlender(std::unique_ptr<CTvx_ColorEnvelope>(CTvx_ColorEnvelope::Clone(blender_.get())));
        copy->Update();
    }
    return copy;
}
