// One tooltip: its "TTIP" record, showing and hiding with or without a fade, the fader's texels
// at an opacity, and its targets.
#include "world/ui/ToolTip.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "render/overlay/LayerSprites.h"
#include "scene/textures/TexCI32.h"
#include "world/Limits.h"

#include <cmath>

CTvx_ToolTip::CTvx_ToolTip() = default;

CTvx_ToolTip::~CTvx_ToolTip() {
    if (imagesprite_) imagesprite_->DisconnectNKill();
    if (fadersprite_) fadersprite_->DisconnectNKill();
    // The textures were never linked into a container tree; they go with their owners.
}

bool CTvx_ToolTip::Load(CTvx_HunkFile* file) {
    using tvx::fourcc;
    return tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("TTI1") || tag == fourcc("CI32"); },
        [this](uint32_t tag, CTvx_HunkFile& sub) {
            if (tag == fourcc("TTI1")) {
                readfields(&sub);
            } else {
                auto image = std::make_unique<CTvx_TexCI32>();
                // Its texels are charged as they arrive; past the budget the picture keeps none
                // and the tooltip shows nothing.
                image->SetBudget(budget_);
                image->Load(&sub);
                image_ = std::move(image);
            }
            return true;
        });
}

void CTvx_ToolTip::readfields(CTvx_HunkFile* file) {
    char* name = nullptr;
    file->Get(name);
    name_.reset(name);
    char follow = 0;
    file->Get(follow);
    follow_ = follow != 0;
    file->Get(fixedposition_.x);
    file->Get(fixedposition_.y);
    file->Get(width_);
    file->Get(height_);
    file->Get(storedvalue_);
    file->Get(fadeintime_);
    file->Get(fadeouttime_);
    int32_t count = 0;
    file->Get(count);
    // Reads past the end give empty names without end: the list stops at the first failed read.
    for (int32_t i = 0; i < count && i < tvx::world::kMaxTooltipTargets; ++i) {
        char* target = nullptr;
        file->Get(target);
        tvx::Text owned(target);
        if (file->IsError() != 0) break;
        targets_.add(new TT_TargetNode(owned.get(), nullptr));
    }
}

CTvx_LSprite* CTvx_ToolTip::shownsprite() const { return currentsprite_ ? currentsprite_ : imagesprite_; }

void CTvx_ToolTip::Show(bool immediately) {
    if (shown_) return;
    shown_ = true;
    if (!immediately && fadersprite_ && fadeintime_ > 0.0) {
        fading_ = true;
        fadingin_ = true;
        fadeoffset_ = fadeintime_ * opacity_;
        fadetimer_.Start();
        currentsprite_ = fadersprite_;
    } else if (!immediately && fadersprite_ && fadeouttime_ > 0.0) {
        SetOpacity(1.0f);
        currentsprite_ = fadersprite_;
    } else {
        currentsprite_ = imagesprite_;
    }
    if (currentsprite_) currentsprite_->SetVisible(true);
}

void CTvx_ToolTip::Hide(bool immediately) {
    if (!shown_ && !immediately) return;
    shown_ = false;
    fadingin_ = false;
    if (fadersprite_ && !immediately && fadeouttime_ > 0.0) {
        // The current sprite stays visible while the fader's texels fade.
        fading_ = true;
        fadetimer_.Start();
        fadeoffset_ = (1.0 - opacity_) * fadeouttime_;
        return;
    }
    if (immediately && fadersprite_) fadersprite_->SetVisible(false);
    if (CTvx_LSprite* s = shownsprite()) s->SetVisible(false);
    fading_ = false;
}

void CTvx_ToolTip::SetOpacity(float opacity) {
    // Clamped first: a value from outside the range would reach a float-to-integer conversion
    // that is undefined.
    if (!(opacity > 0.0f)) opacity = 0.0f;
    if (opacity > 1.0f) opacity = 1.0f;
    opacity_ = opacity;
    if (!imagesprite_ || !fadersprite_ || !fader_) return;
    // The image sprite's texture, not the image: a texture deleted under the sprite reads null.
    CTvx_Texture* source = imagesprite_->GetTex();
    if (!source) return;
    const uint32_t* in = source->Get32Bit();
    uint32_t* out = fader_->Get32Bit();
    if (!in || !out) return;

    // f per alpha byte, once per call rather than once per texel.
    uint8_t scaled[256];
    for (uint32_t a = 0; a < 256; ++a) scaled[a] = uint8_t(int32_t(float(a) * opacity));

    const size_t count = size_t(fader_->GetWidth()) * fader_->GetHeight();
    const size_t sourcecount = size_t(source->GetWidth()) * source->GetHeight();
    const size_t n = count < sourcecount ? count : sourcecount;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = in[i];
        const uint32_t f = scaled[p >> 24];
        const uint32_t r = ((p >> 16) & 0xFFu) * f / 255u;
        const uint32_t g = ((p >> 8) & 0xFFu) * f / 255u;
        const uint32_t b = (p & 0xFFu) * f / 255u;
        out[i] = f << 24 | r << 16 | g << 8 | b;
    }
    // A fader larger than its source (never made so) shows nothing where the source ends.
    for (size_t i = n; i < count; ++i) out[i] = 0;
    fader_->Invalidate();
}

void CTvx_ToolTip::ProgressFade() {
    if (!fading_) return;
    const double t = fadetimer_.GetElapsedTime() + fadeoffset_;
    float opacity;
    if (fadingin_) {
        if (t < fadeintime_) {
            opacity = float(t / fadeintime_);
        } else {
            opacity = 1.0f;
            fading_ = false;
            fadingin_ = false;
        }
    } else if (t >= fadeouttime_) {
        opacity = 0.0f;
        fading_ = false;
    } else {
        opacity = 1.0f - float(t / fadeouttime_);
    }
    SetOpacity(opacity);
}

void CTvx_ToolTip::SetPos(CTvx_Vector2D position) {
    position_ = position;
    if (!currentsprite_) currentsprite_ = imagesprite_;
    if (currentsprite_) currentsprite_->SetPos(position);
}

TT_TargetNode* CTvx_ToolTip::GetTarget(const SWnode* node) const {
    for (TT_TargetNode* t = GetFirstTarget(); t; t = t->getnext())
        if (t->getnode() == node) return t;
    return nullptr;
}

TT_TargetNode* CTvx_ToolTip::AddTarget(SWnode* node) {
    if (TT_TargetNode* t = GetTarget(node)) return t;
    auto* t = new TT_TargetNode(nullptr, node);
    targets_.add(t);
    return t;
}
