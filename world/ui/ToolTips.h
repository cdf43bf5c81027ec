// A world's tooltip list: naming, preparing the sprites on the world's sprite layer, hiding, the
// fade progress of every step and the clones a sub-world merge brings in.
#pragma once

#include "fileformat/List.h"
#include "world/ui/ToolTip.h"

class SWworld;

class CTvx_ToolTips : public SWlist {
public:
    explicit CTvx_ToolTips(SWworld* world) : world_(world) {}
    // The tooltips go with the list.
    ~CTvx_ToolTips() override = default;

    // A tooltip without a name first takes "Tooltip%d" with the smallest number from 1 that no
    // tooltip of the list carries; then it is appended.
    void Add(CTvx_ToolTip* tip);
    // The first tooltip with the name; none for none.
    CTvx_ToolTip* Get(const char* name) const;
    CTvx_ToolTip* GetFirst() const { return static_cast<CTvx_ToolTip*>(getfirst()); }
    // False when a tooltip of that name exists; otherwise the tooltip takes a copy of the name.
    bool Rename(CTvx_ToolTip* tip, const char* name);
    // Hides the tooltip's sprites at once and deletes it.
    void Remove(CTvx_ToolTip* tip);
    void HideAll(bool immediately);
    // Whether any tooltip is shown.
    bool AnyShown() const;
    void FixTooltips();
    // Finds the target nodes that are named and not yet found, and makes the sprites: the image
    // sprite, and a fader for a tooltip that fades in. A fader that cannot be made turns fading
    // off for the tooltip.
    void FixTooltip(CTvx_ToolTip* tip);
    // One fade step of every fading tooltip; a following one that fades out moves to the
    // world's hover position. True when any was fading.
    bool ProgressFaders();
    // A copy of the tooltip for this world: its own image copy and an invisible image sprite
    // showing the whole image, one target per node. It is in no list and has no fader until
    // FixTooltip. None for none.
    CTvx_ToolTip* Clone(CTvx_ToolTip* tip);

    SWworld* getworld() const { return world_; }

private:
    SWworld* world_;
};
