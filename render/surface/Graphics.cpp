// A drawing context's state and its pixel operations: clip, colour, font choice, filled
// rectangles, lines and surfaces drawn onto surfaces. Text is in SurfaceText.cpp.
#include "render/surface/Graphics.h"

#include "render/surface/FontFamily.h"
#include "render/surface/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Java code passes any integers; sums of them are formed in 64 bits and kept within the 32-bit
// fields, where every value beyond the surface means the same as the limit.
int32_t saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The pixels a context may touch: its clip cut to the surface.
struct Area {
    int64_t left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

}  // namespace

SWgraphics::SWgraphics(SWsurface* surface) : surface_(surface) {
    if (!surface_) return;
    bottom_ = surface_->getheight();
    right_ = surface_->getwidth();
    display_ = surface_->getdisplay();
}

SWgraphics::~SWgraphics() { unloadfont(); }

void SWgraphics::setcolor(unsigned char r, unsigned char g, unsigned char b) {
    if (!surface_) return;
    red_ = r;
    green_ = g;
    blue_ = b;
    color_ = 0xFF000000u + uint32_t(r) * 65536u + uint32_t(g) * 256u + uint32_t(b);
}

void SWgraphics::setfont(const char* family, unsigned char style, int16_t size) {
    if (!surface_) return;
    const char* name = family ? family : "";
    if (fontloaded_ && style == style_ && size == size_ && tvx::render::same_family(family_, name)) return;
    style_ = style;
    size_ = size;
    tvx::render::store_family(family_, name);
    family_[0] = tvx::render::ascii_lower(family_[0]);
    fontchanged_ = true;
}

void SWgraphics::setclip(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!surface_) return;
    top_ = saturate(std::max<int64_t>(y, 0));
    left_ = saturate(std::max<int64_t>(x, 0));
    bottom_ = saturate(std::min<int64_t>(int64_t(y) + h, surface_->getheight()));
    right_ = saturate(std::min<int64_t>(int64_t(x) + w, surface_->getwidth()));
}

void SWgraphics::cliprect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!surface_) return;
    left_ = std::max(left_, x);
    top_ = std::max(top_, y);
    right_ = saturate(std::min<int64_t>(right_, int64_t(x) + w));
    bottom_ = saturate(std::min<int64_t>(bottom_, int64_t(y) + h));
    left_ = std::min(left_, right_);
    top_ = std::min(top_, bottom_);
}

void SWgraphics::drawfilledrectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!surface_) return;
    tvx::render::SurfaceOwnership owned(surface_);
    const int64_t left = std::max<int64_t>({x0, left_, 0});
    const int64_t right = std::min<int64_t>({x1, right_, surface_->getwidth()});
    const int64_t top = std::max<int64_t>({y0, top_, 0});
    const int64_t bottom = std::min<int64_t>({y1, bottom_, surface_->getheight()});
    if (left >= right || top >= bottom) return;
    const size_t width = size_t(surface_->getwidth());
    for (int64_t y = top; y < bottom; ++y) {
        uint32_t* row = surface_->getpixels() + size_t(y) * width;
        std::fill(row + left, row + right, color_);
    }
}

void SWgraphics::drawline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!surface_) return;
    tvx::render::SurfaceOwnership owned(surface_);
    const Area area{std::max<int64_t>(left_, 0), std::max<int64_t>(top_, 0),
                    std::min<int64_t>(right_, surface_->getwidth()), std::min<int64_t>(bottom_, surface_->getheight())};
    if (area.empty()) return;

    const int64_t dx = int64_t(x1) - x0;
    const int64_t dy = int64_t(y1) - y0;
    const uint64_t ax = uint64_t(dx < 0 ? -dx : dx);
    const uint64_t ay = uint64_t(dy < 0 ? -dy : dy);
    const uint64_t sx = ax * ax;  // each square is below 2^64; only their sum can overflow
    const uint64_t sy = ay * ay;
    const double squared = sx <= std::numeric_limits<uint64_t>::max() - sy ? double(sx + sy) : double(sx) + double(sy);
    const float length = float(std::sqrt(squared) + 0.5);

    // Samples t = k / 2 for t < length. Only those whose point can land in the area are
    // visited: the parameter range is cut to the area on each axis, widened by a bound on the
    // single-precision error of a sample and by a sample. Five roundings of relative 2^-24 put a
    // sample at most (2 |a0| + 5.1 |d|) 2^-24 from the exact line; the slack is three times that.
    double first = 0.0;
    double end = std::ceil(2.0 * double(length)) + 1.0;
    const auto cut = [&](int64_t a0, int64_t d, int64_t low, int64_t high) {
        if (d == 0) return;  // the other axis bounds the range, or the line is a single sample
        const double slack = (double(a0 < 0 ? -a0 : a0) + 2.0 * double(d < 0 ? -d : d) + 4.0) * 0x1p-21 + 2.0;
        const double t1 = (double(low) - 1.0 - slack - double(a0)) * double(length) / double(d);
        const double t2 = (double(high) + slack - double(a0)) * double(length) / double(d);
        first = std::max(first, std::floor(2.0 * std::min(t1, t2)) - 1.0);
        end = std::min(end, std::ceil(2.0 * std::max(t1, t2)) + 2.0);
    };
    cut(x0, dx, area.left, area.right);
    cut(y0, dy, area.top, area.bottom);
    if (first >= end) return;

    const float fx0 = float(x0);
    const float fy0 = float(y0);
    const float fdx = float(dx);
    const float fdy = float(dy);
    uint32_t* pixels = surface_->getpixels();
    const size_t width = size_t(surface_->getwidth());
    for (int64_t k = int64_t(first); k < int64_t(end); ++k) {
        const float t = float(double(k) * 0.5);
        if (!(t < length)) break;
        // Single precision, so that a line covers the pixels it always has.
        const float fx = fx0 + fdx * t / length;
        const float fy = fy0 + fdy * t / length;
        const int64_t px = int64_t(fx);
        const int64_t py = int64_t(fy);
        if (px >= area.left && px < area.right && py >= area.top && py < area.bottom)
            pixels[size_t(py) * width + size_t(px)] = color_;
    }
}

void SWgraphics::drawsurface(int32_t x, int32_t y, SWsurface* source) {
    if (!surface_ || !source) return;
    tvx::render::SurfaceOwnership owned(surface_);
    const int64_t top = std::max<int64_t>({y, top_, 0});
    const int64_t bottom = std::min<int64_t>({int64_t(y) + source->getheight(), bottom_, surface_->getheight()});
    const int64_t left = std::max<int64_t>({x, left_, 0});
    const int64_t right = std::min<int64_t>({int64_t(x) + source->getwidth(), right_, surface_->getwidth()});
    if (left >= right || top >= bottom) return;

    const size_t width = size_t(surface_->getwidth());
    const size_t source_width = size_t(source->getwidth());
    const size_t span = size_t(right - left);
    // Drawn onto itself, the copy behaves as if through a temporary: rows and pixels are visited
    // so that none is read after it was overwritten.
    const bool rows_up = source == surface_ && y > 0;
    const bool pixels_back = source == surface_ && y == 0 && x > 0;
    const bool keyed = source->hastransparentcolor();
    const uint32_t key = source->gettransparentcolor();
    for (int64_t i = 0; i < bottom - top; ++i) {
        const int64_t row = rows_up ? bottom - 1 - i : top + i;
        uint32_t* to = surface_->getpixels() + size_t(row) * width + size_t(left);
        const uint32_t* from = source->getpixels() + size_t(row - y) * source_width + size_t(left - x);
        if (!keyed) {
            std::memmove(to, from, span * sizeof(uint32_t));
        } else if (pixels_back) {
            for (size_t c = span; c-- > 0;)
                if (from[c] != key) to[c] = from[c];
        } else {
            for (size_t c = 0; c < span; ++c)
                if (from[c] != key) to[c] = from[c];
        }
    }
}
