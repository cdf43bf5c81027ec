// A world's tooltip list: names, sprites on the world's sprite layer, fades and clones.
#include "world/ui/ToolTips.h"

#include "fileformat/records/Container.h"
#include "render/overlay/LayerSprites.h"
#include "scene/textures/TexCI32.h"
#include "nodes/Node.h"
#include "world/core/World.h"

#include <cstdio>
#include <cstring>

namespace {

bool same_name(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// A sprite showing width x height texels of the texture from its corner, alpha blended. Sizes
// below 0 give a sprite without area, which is neither drawn nor hit.
CTvx_LSprite* make_sprite(CTvx_LayerSprites* layer, CTvx_Texture* texture, int32_t width, int32_t height) {
    CTvx_LSprite* s = layer->CreateSprite({0.0f, 0.0f}, texture);
    s->SetSimpleRect(width > 0 ? width : 0, height > 0 ? height : 0, 0, 0);
    s->SetAlphaBlend(true);
    return s;
}

}  // namespace

void CTvx_ToolTips::Add(CTvx_ToolTip* tip) {
    if (!tip) return;
    if (!tip->GetName()) {
        // "Tooltip%d" of a 32-bit number fits in 18 characters; the list cannot hold 2^31
        // tooltips, so a free number is always found.
        char name[24];
        for (int32_t n = 1; n > 0; ++n) {
            std::snprintf(name, sizeof name, "Tooltip%d", n);
            if (!Get(name)) break;
        }
        tip->SetName(name);
    }
    add(tip);
}

CTvx_ToolTip* CTvx_ToolTips::Get(const char* name) const {
    for (CTvx_ToolTip* t = GetFirst(); t; t = t->GetNext())
        if (same_name(t->GetName(), name)) return t;
    return nullptr;
}

bool CTvx_ToolTips::Rename(CTvx_ToolTip* tip, const char* name) {
    if (!tip || Get(name)) return false;
    tip->SetName(name);
    return true;
}

void CTvx_ToolTips::Remove(CTvx_ToolTip* tip) {
    if (!tip) return;
    tip->shown_ = false;
    tip->fadingin_ = false;
    if (tip->fadersprite_) tip->fadersprite_->SetVisible(false);
    if (CTvx_LSprite* s = tip->shownsprite()) s->SetVisible(false);
    tip->fading_ = false;
    remove(tip);
}

void CTvx_ToolTips::HideAll(bool immediately) {
    for (CTvx_ToolTip* t = GetFirst(); t; t = t->GetNext()) t->Hide(immediately);
}

bool CTvx_ToolTips::AnyShown() const {
    for (CTvx_ToolTip* t = GetFirst(); t; t = t->GetNext())
        if (t->IsVisible()) return true;
    return false;
}

void CTvx_ToolTips::FixTooltips() {
    for (CTvx_ToolTip* t = GetFirst(); t; t = t->GetNext()) FixTooltip(t);
}

void CTvx_ToolTips::FixTooltip(CTvx_ToolTip* tip) {
    if (!tip) return;
    SWrootnode* root = world_ ? world_->getrootnode() : nullptr;
    for (TT_TargetNode* t = tip->GetFirstTarget(); t; t = t->getnext())
        if (t->getname() && !t->getnode()) t->setnode(root ? root->findbyname(t->getname()) : nullptr);

    CTvx_LayerSprites* layer = world_ ? world_->getlayersprites() : nullptr;
    if (!layer || !tip->image_) return;
    if (!tip->imagesprite_) {
        tip->imagesprite_ = make_sprite(layer, tip->image_.get(), tip->width_, tip->height_);
        tip->currentsprite_ = tip->imagesprite_;
    }
    if (tip->fadeintime_ > 0.0 && !tip->fader_) {
        CTvx_TexCI32* image = tip->image_.get();
        auto fader = std::make_unique<CTvx_TexCI32>("fader", image->GetWidth(), image->GetHeight(), nullptr);
        // The copy is as large as the image, which fitted: past the world's budget it drops its
        // texels again.
        fader->ChargeTexels(tip->budget_);
        // An image without texels, or memory or the world's budget running short, leaves the
        // fader without texels:
        // the tooltip then shows and hides without fading.
        if (!image->Get32Bit() || !fader->Get32Bit() || fader->GetWidth() == 0 || fader->GetHeight() == 0) {
            tip->fadeintime_ = 0.0;
            tip->fadeouttime_ = 0.0;
            return;
        }
        tip->fader_ = std::move(fader);
        tip->fadersprite_ = make_sprite(layer, tip->fader_.get(), tip->width_, tip->height_);
    }
}

bool CTvx_ToolTips::ProgressFaders() {
    bool any = false;
    for (CTvx_ToolTip* t = GetFirst(); t; t = t->GetNext()) {
        if (!t->IsFading()) continue;
        any = true;
        // A following tooltip that fades out trails the pointer in every step.
        if (!t->fadingin_ && t->follow_ && world_) {
            t->position_ = {float(world_->gethoverx()), float(world_->gethovery())};
            if (CTvx_LSprite* s = t->shownsprite()) s->SetPos(t->position_);
        }
        t->ProgressFade();
    }
    return any;
}

CTvx_ToolTip* CTvx_ToolTips::Clone(CTvx_ToolTip* tip) {
    if (!tip) return nullptr;
    auto* clone = new CTvx_ToolTip();
    clone->SetName(tip->GetName());
    clone->width_ = tip->width_;
    clone->height_ = tip->height_;
    clone->storedvalue_ = tip->storedvalue_;
    clone->fadeintime_ = tip->fadeintime_;
    clone->fadeouttime_ = tip->fadeouttime_;
    clone->follow_ = tip->follow_;
    clone->fixedposition_ = tip->fixedposition_;
    clone->position_ = tip->position_;
    if (CTvx_TexCI32* image = tip->image_.get()) {
        clone->image_ = std::make_unique<CTvx_TexCI32>(image->GetName(), image->GetWidth(), image->GetHeight(),
                                                       image->Get32Bit());
        clone->image_->MessageHandler(tvx::kMsgInitialise, 0, nullptr, nullptr);
        clone->image_->Invalidate();
        if (CTvx_LayerSprites* layer = world_ ? world_->getlayersprites() : nullptr) {
            // No rectangle: the sprite shows the whole image at its size until FixTooltip.
            CTvx_LSprite* s = layer->CreateSprite({0.0f, 0.0f}, clone->image_.get());
            clone->imagesprite_ = s;
            clone->currentsprite_ = s;
            s->SetVisible(false);
            s->SetAlphaBlend(true);
            s->SetPos(clone->position_);
        }
    }
    for (TT_TargetNode* t = tip->GetFirstTarget(); t; t = t->getnext())
        if (t->getnode()) clone->AddTarget(t->getnode());
    return clone;
}
