// World windows: the camera a window looks through, its size and the raycast from its pixels.
#include "world/ui/Window.h"

#include "fileformat/math/Matrix.h"
#include "render/device/View.h"
#include "render/display/WindowManagerX11.h"
#include "render/display/XWindow.h"
#include "nodes/CameraNode.h"

#include <cmath>

// Joins a native window, a view and a camera, and turns window pixels into points in space.
// setcamera passes the camera's far plane to the view, and raycast reads it back from there to
// scale its result. Sizes come straight from the native window and are 0 without one.
SWwindow::SWwindow(SWworld* world, Tvx_XWindow* window, bool stereo, int32_t flags)
    : window_(window), world_(world), view_(std::make_unique<SWview>(window, stereo, flags)) {}

SWwindow::~SWwindow() = default;

SWcameranode* SWwindow::getcamera() const { return static_cast<SWcameranode*>(camera_.get()); }

void SWwindow::setcamera(SWcameranode* camera) {
    if (!camera) return;
    // Taken before the camera is replaced, because getcamera answers with the new one afterwards;
    // the mode is set only when stereo changes.
    const SWcameranode* old = getcamera();
    const bool was_stereo = old && old->getstereo();
    camera_.set(camera);
    if (CTvx_View* v = getview()) v->SetFarClipPlane(camera->getyon());
    if (CTvx_WindowManagerX11* m = getwindowsmanager()) {
        if (camera->getstereo() && !was_stereo)
            m->SetMode(1);
        else if (!camera->getstereo() && was_stereo)
            m->SetMode(0);
    }
    ++changes_;
}

void SWwindow::setwindowhandle(Tvx_XWindow* window) {
    if (view_) view_->renew();
    window_ = window;
}

CTvx_View* SWwindow::getview() const { return view_ ? view_->getview() : nullptr; }

CTvx_WindowManagerX11* SWwindow::getwindowsmanager() const { return view_ ? view_->getwindowsmanager() : nullptr; }

void SWwindow::getposition(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const {
    *x = 0;
    *y = 0;
    *width = window_ ? window_->width : 0;
    *height = window_ ? window_->height : 0;
}

void SWwindow::getrect(SWrect& rect) const {
    rect.top = 0;
    rect.bottom = window_ ? window_->height : 0;
    rect.left = 0;
    rect.right = window_ ? window_->width : 0;
}

void SWwindow::raycast(int32_t x, int32_t y, float depth, CTvx_Vector* point) const {
    const CTvx_View* v = getview();
    if (!point || !v || !window_) return;
    const int32_t w = window_->width;
    const int32_t h = window_->height;
    const float far = v->GetFarClipPlane();
    // An empty window or a far plane at or behind the eye would divide by zero.
    if (w <= 0 || h <= 0 || !(far > 0.0f)) return;
    // A depth equal to the far distance gives k = -1, half of it -0.5; the sideways offsets shrink
    // by the same factor.
    const float k = -depth / far;
    const float magnitude = std::fabs(k);
    // The halves are whole pixels, as the window's centre has always been taken.
    const float a = float(int64_t(x) - w / 2) * magnitude / float(w);
    // With h = 600, y = 450 and magnitude 0.5, b is 150 * 0.5 / 600 = 0.125. The 64-bit
    // subtraction keeps extreme pixel values from overflowing.
    const float b = float(int64_t(y) - h / 2) * magnitude / float(h);
    // Undoes the view's matrix, read as rows of four with the translation last; the fourth row is
    // not used, so there is no division by w.
    const CTvx_Matrix inverse = v->CreateMatrix().Inv();
    const float* m = inverse.data();
    point->x = m[0] * a + m[1] * b + m[2] * k + m[3];
    point->y = m[4] * a + m[5] * b + m[6] * k + m[7];
    point->z = m[8] * a + m[9] * b + m[10] * k + m[11];
}
