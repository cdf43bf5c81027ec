// Tooltips: pictures a world shows on its sprite layer while the pointer rests on one of their
// target nodes, at a fixed place or following the pointer, fading in and out.
#pragma once

#include "fileformat/List.h"
#include "fileformat/Timer.h"
#include "fileformat/math/Vector2D.h"
#include "fileformat/Text.h"

#include <cstdint>
#include <memory>

namespace tvx::scene {
class WorldBudget;
}

class CTvx_HunkFile;
class CTvx_LSprite;
class CTvx_TexCI32;
class CTvx_ToolTips;
class SWnode;

// One node a tooltip shows for. A target read from a file has a name and finds its node when the
// tooltip is fixed; a target added for a node has no name.
class TT_TargetNode : public SWlistnode {
public:
    TT_TargetNode(const char* name, SWnode* node) : name_(tvx::copy_text(name)), node_(node) {}

    const char* getname() const { return name_.get(); }
    SWnode* getnode() const { return node_; }
    void setnode(SWnode* node) { node_ = node; }
    TT_TargetNode* getnext() const { return static_cast<TT_TargetNode*>(next); }

private:
    tvx::Text name_;
    SWnode* node_;
};

class CTvx_ToolTip : public SWlistnode {
public:
    CTvx_ToolTip();
    // Kills both sprites, deletes both textures and the targets. The sprites live on a world's
    // sprite layer, so a tooltip must go before that layer does.
    ~CTvx_ToolTip() override;

    virtual bool SetWidth(int32_t width) {
        width_ = width;
        return true;
    }
    virtual bool SetHeight(int32_t height) {
        height_ = height;
        return true;
    }

    // Reads a "TTIP" body: "TTI1" fields, a "CI32" image (a later one replaces an earlier one),
    // other tags skipped, up to "END ". False only when the reader's source failed.
    bool Load(CTvx_HunkFile* file);
    // The budget the image's texels, and the fader's, are charged to: the world's. A tooltip is
    // never in the scene's tree, so it is told the budget before it loads.
    void SetBudget(std::shared_ptr<tvx::scene::WorldBudget> budget) { budget_ = std::move(budget); }
    const std::shared_ptr<tvx::scene::WorldBudget>& GetBudget() const { return budget_; }

    // Nothing when shown already. Without `immediately`, a tooltip with a fader fades in from its
    // current opacity (or, with only a fade-out time, shows the fader at full opacity); otherwise
    // the image sprite shows at once.
    void Show(bool immediately);
    // Nothing when not shown, unless `immediately`. A tooltip that can fade out starts fading
    // from its current opacity and stays visible; otherwise its sprites go at once.
    void Hide(bool immediately);
    // Stores the opacity (clamped to [0, 1], NaN as 0) and, while both sprites exist, rewrites the
    // fader from the image: every texel's alpha and colour scaled by it.
    void SetOpacity(float opacity);
    float GetOpacity() const { return opacity_; }
    // One step of a fade in progress: the opacity from the fade timer; the end of a fade-in
    // leaves the tooltip shown, the end of a fade-out leaves the fader transparent.
    void ProgressFade();

    // Stores the position and moves the current sprite there; without one yet, the image sprite
    // becomes the current one.
    void SetPos(CTvx_Vector2D position);
    CTvx_Vector2D GetPos() const { return position_; }
    void SetFixedPos(CTvx_Vector2D position) { fixedposition_ = position; }
    CTvx_Vector2D GetFixedPos() const { return fixedposition_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    // A copy; none is ignored.
    void SetName(const char* name) {
        if (name) name_ = tvx::copy_text(name);
    }
    const char* GetName() const { return name_.get(); }
    CTvx_ToolTip* GetNext() const { return static_cast<CTvx_ToolTip*>(next); }
    bool IsFading() const { return fading_; }
    bool IsFadingIn() const { return fadingin_; }
    bool IsVisible() const { return shown_; }
    bool GetFollow() const { return follow_; }
    void SetFollow(bool follow) { follow_ = follow; }
    double GetFadeInTime() const { return fadeintime_; }
    double GetFadeOutTime() const { return fadeouttime_; }
    void SetFadeTimes(double in, double out) {
        fadeintime_ = in;
        fadeouttime_ = out;
    }
    // The value "TTI1" stores beside the fade times; nothing reads it.
    double GetStoredValue() const { return storedvalue_; }

    // The picture and the sprites, for the world's own parts and for tests.
    CTvx_TexCI32* GetImage() const { return image_.get(); }
    CTvx_TexCI32* GetFader() const { return fader_.get(); }
    CTvx_LSprite* GetImageSprite() const { return imagesprite_; }
    CTvx_LSprite* GetFaderSprite() const { return fadersprite_; }
    CTvx_LSprite* GetCurrentSprite() const { return currentsprite_; }

    TT_TargetNode* GetFirstTarget() const { return static_cast<TT_TargetNode*>(targets_.getfirst()); }
    // The first target whose node is the node.
    TT_TargetNode* GetTarget(const SWnode* node) const;
    // The node's target; a new one without a name when there is none.
    TT_TargetNode* AddTarget(SWnode* node);
    void RemoveTarget(SWnode* node) { targets_.remove(GetTarget(node)); }
    void RemoveTarget(TT_TargetNode* target) { targets_.remove(target); }

private:
    friend class CTvx_ToolTips;

    void readfields(CTvx_HunkFile* file);
    // The current sprite, or the image sprite before there is one.
    CTvx_LSprite* shownsprite() const;

    tvx::Text name_;
    CTvx_Timer fadetimer_;
    bool fading_ = false;
    float opacity_ = 0.0f;
    bool fadingin_ = false;
    // Milliseconds added to the fade timer, so that a fade starts from the current opacity.
    double fadeoffset_ = 0.0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<CTvx_TexCI32> image_;
    std::shared_ptr<tvx::scene::WorldBudget> budget_;
    // Both sprites belong to the world's sprite layer; the tooltip kills them.
    CTvx_LSprite* imagesprite_ = nullptr;
    // The image scaled by the opacity.
    std::unique_ptr<CTvx_TexCI32> fader_;
    CTvx_LSprite* fadersprite_ = nullptr;
    CTvx_LSprite* currentsprite_ = nullptr;
    CTvx_Vector2D fixedposition_{0.0f, 0.0f};
    CTvx_Vector2D position_{0.0f, 0.0f};
    SWlist targets_;
    bool shown_ = false;
    double storedvalue_ = 0.0;
    double fadeintime_ = 0.0;
    double fadeouttime_ = 0.0;
    bool follow_ = true;
};
