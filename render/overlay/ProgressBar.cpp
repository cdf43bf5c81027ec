// The load progress bar's items, its progress and its colours.
#include "render/overlay/ProgressBar.h"

#include "render/overlay/StretchGroup.h"
#include "render/overlay/StretchItem.h"
#include "scene/Layer.h"

namespace tvx::render::overlay {

LoadProgressBar::LoadProgressBar(tvx::scene::Layer* layer) {
    // A vertical stack over the whole view: free space, then the 5-pixel bar row, then a 5-pixel
    // gap at the bottom. The row is inset by a tenth of the render width on each side; the filled
    // and the empty part share the rest by the progress.
    auto* column = new CTvxStretchGroup();
    layer->AddChild(column);
    column->AddChild(new CTvxStretchItem(false, 0.95f, 0.0f, 0, 0, 0xFF000000, nullptr));
    auto* row = new CTvxStretchGroup(true, 0.0f, 5.0f, 0, 0);
    row->SetVertical(false);
    column->AddChild(row);
    column->AddChild(new CTvxStretchItem(false, 0.0f, 5.0f, 0, 0x00FF0000, 0xFF000000, nullptr));

    row->AddChild(new CTvxStretchItem(false, 0.0f, 0.1f, 1, 0, 0xFF000000, nullptr));
    progress_item_ = new CTvxStretchItem(true, 0.0f, 0.0f, 0, 0xFFFFFFFF, 0xFFFFFFFF,
                                         tvx::scene::kProgressTexture);
    progress_item_->SetAlphaBlending(true);
    progress_item_->SetTexBottom(0.625f);
    row->AddChild(progress_item_);
    remainder_item_ = new CTvxStretchItem(true, 1.0f, 0.0f, 0, 0x60606060, 0xFF000000, nullptr);
    row->AddChild(remainder_item_);
    row->AddChild(new CTvxStretchItem(false, 0.0f, 0.1f, 1, 0, 0xFF000000, nullptr));
}

void LoadProgressBar::SetProgress(float progress) {
    progress_item_->SetWeight(progress);
    remainder_item_->SetWeight(1.0f - progress);
}

void LoadProgressBar::SetColor(uint32_t rgb) {
    const uint32_t opaque = rgb | 0xFF000000u;
    progress_item_->SetColor(opaque);
    progress_item_->SetTexColor(opaque);
    auto dim = [rgb](int shift) { return (((rgb >> shift) & 0xFFu) * 0x6060u >> 16) << shift; };
    remainder_item_->SetColor(0x60000000u | dim(16) | dim(8) | dim(0));
}

}  // namespace tvx::render::overlay
