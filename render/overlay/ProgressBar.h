// The world root's load progress bar, built out of stretch items: a bar row near the bottom of the
// view whose filled part and remainder share the inset width by the progress.
#pragma once

#include "render/overlay/StretchItem.h"
#include "scene/RenderServices.h"

#include <cstdint>

namespace tvx::scene {
class Layer;
}

namespace tvx::render::overlay {

class LoadProgressBar : public tvx::scene::ProgressBar {
public:
    // Builds the bar's column into `layer`, which owns the items from then on.
    explicit LoadProgressBar(tvx::scene::Layer* layer);

    void SetProgress(float progress) override;
    void SetColor(uint32_t rgb) override;
    CTvxStretchItem* GetProgressItem() const override { return progress_item_; }
    CTvxStretchItem* GetRemainderItem() const override { return remainder_item_; }

private:
    CTvxStretchItem* progress_item_ = nullptr;
    CTvxStretchItem* remainder_item_ = nullptr;
};

}  // namespace tvx::render::overlay
