// The view of a world window: its making, resizing and renewal.
#include "world/ui/View.h"

#include "render/device/RenderDevice.h"
#include "render/device/View.h"
#include "render/display/WindowManagerX11.h"
#include "render/engineroot/Tarvex.h"

#include <algorithm>

// Pairs a view with a window manager, keeps the view's plane in proportion to the window, and
// swaps in a new view on request, with the manager's steps skipped when there is none.
SWview::SWview(Tvx_XWindow* window, bool, int32_t flags)
    : view_(std::make_unique<CTvx_View>()), manager_(gTarvexBaseObject.CreateWindowManager(flags)) {
    if (!manager_) return;
    if (CTvx_RenderDevice* device = manager_->GetRenderDevice()) device->SetTime(0);
    manager_->SetSuperSampling(1, 1);
    manager_->SetWindow(window);
    manager_->SetView(view_.get());
}

SWview::~SWview() = default;

bool SWview::Resize(int32_t width, int32_t height, bool force) {
    if (width <= 0 || height <= 0) return false;
    if (width == width_ && height == height_ && !force) return false;
    width_ = width;
    height_ = height;
    // The longer side becomes 1 and the other its fraction, so 800 x 600 gives a plane of 1 x
    // 0.75.
    const float m = float(std::max(width, height));
    view_->SetPlaneSize(float(width) / m, float(height) / m);
    if (manager_) manager_->SetRenderSize(width, height);
    return true;
}

void SWview::renew() {
    // With the size at 0, the next Resize goes through even at unchanged dimensions and gives the
    // fresh view its plane size.
    width_ = 0;
    height_ = 0;
    auto fresh = std::make_unique<CTvx_View>();
    if (manager_) manager_->SetView(fresh.get());
    view_ = std::move(fresh);
}
