// The world's drawing surfaces: making, finding and deleting them, and moving their pixels in
// and out.
#include "render/surface/Surface.h"

#include "render/Config.h"
#include "render/surface/Graphics.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

using tvx::render::kMaxSurfacePixels;

// Makes surfaces as zeroed blocks of 32-bit words, lists them under rising ids and copies whole
// pictures in and out. addsurface asks the display source at each call and hands the answer to the
// new surface, from which contexts made by getgraphics take theirs. acquire fills the pixels and
// picks the transparent colour that drawsurface skips; both render forms copy words out unchanged,
// transparent ones included.
SWsurfaces::SWsurfaces(DisplaySource display) : display_(std::move(display)) {}

SWsurface* SWsurfaces::addsurface(int32_t width, int32_t height) {
    if (width < 0 || height < 0) return nullptr;
    const int64_t pixels = int64_t(width) * int64_t(height);
    // Both factors are below 2^31, so the 64-bit product cannot overflow before this check.
    if (pixels > kMaxSurfacePixels) return nullptr;
    // calloc: large pictures come as fresh zero pages, not written twice. One word at least, so
    // that an empty surface is not taken for a failed allocation.
    std::unique_ptr<uint32_t[], SWsurface::FreePixels> words(
        static_cast<uint32_t*>(std::calloc(size_t(std::max<int64_t>(pixels, 1)), sizeof(uint32_t))));
    if (!words) return nullptr;
    _XDisplay* display = display_ ? display_() : nullptr;
    auto* surface = new (std::nothrow) SWsurface(nextid_, width, height, this, display, std::move(words));
    if (!surface) return nullptr;
    // The id moves on only once a surface exists, so a failed call uses none up.
    ++nextid_;
    add(surface);
    return surface;
}

void SWsurfaces::deletesurface(SWsurface* surface) {
    if (surface) remove(surface);
}

SWsurface* SWsurfaces::getsurface(uint32_t id) const {
    for (SWlistnode* n = getfirst(); n; n = n->next) {
        auto* s = static_cast<SWsurface*>(n);
        if (s->getid() == id) return s;
    }
    return nullptr;
}

SWsurface::SWsurface(uint32_t id, int32_t width, int32_t height, SWsurfaces* owner, _XDisplay* display,
                     std::unique_ptr<uint32_t[], FreePixels> pixels)
    : id_(id), width_(width), height_(height), owner_(owner), pixels_(std::move(pixels)), display_(display) {}

// The contexts go with the list member; they only point back at the surface.
SWsurface::~SWsurface() = default;

SWgraphics* SWsurface::getgraphics() {
    auto* graphics = new (std::nothrow) SWgraphics(this);
    if (graphics) graphics_.add(graphics);
    return graphics;
}

void SWsurface::deletegraphics(SWgraphics* graphics) {
    if (graphics) graphics_.remove(graphics);
}

void SWsurface::acquire(const unsigned char* source, size_t bytes) {
    const size_t words = size_t(width_) * size_t(height_);
    // Dividing rounds down to whole words: a 2 x 2 surface refuses 15 bytes, which hold only 3. A
    // refused source leaves pixels and transparent colour as they were.
    if (!source || bytes / sizeof(uint32_t) < words) return;
    std::memcpy(pixels_.get(), source, words * sizeof(uint32_t));
    hastransparent_ = false;
    // An empty surface may still have a height of 2^31 - 1 rows of nothing.
    if (words == 0) return;
    // Searches from the bottom row up, each row left to right; the first word with a zero top byte
    // becomes the key in full, so 0x00FF00FF does not also hide 0x00000000.
    for (int32_t row = height_ - 1; row >= 0 && !hastransparent_; --row) {
        const uint32_t* p = pixels_.get() + size_t(row) * size_t(width_);
        for (int32_t column = 0; column < width_; ++column) {
            if ((p[column] >> 24) == 0) {
                hastransparent_ = true;
                transparent_ = p[column];
                break;
            }
        }
    }
}

void SWsurface::acquire(CTvx_Texture*, int32_t, int32_t) {}

// Takes no size: the destination must hold width x height words.
void SWsurface::render(unsigned char* destination, int32_t, int32_t, int32_t, int32_t, bool, bool) {
    if (!destination) return;
    std::memcpy(destination, pixels_.get(), size_t(width_) * size_t(height_) * sizeof(uint32_t));
}

void SWsurface::render(unsigned char* destination, int32_t destination_width, int32_t rows, int32_t, int32_t,
                       int32_t, int32_t, bool, bool) {
    if (!destination || destination_width <= 0 || rows <= 0) return;
    const int32_t copied_rows = std::min(rows, height_);
    // A 100-pixel surface row going to a 64-pixel destination copies 256 bytes; a wider
    // destination keeps its own pixels beyond the surface's width.
    const size_t row_bytes = size_t(std::min(destination_width, width_)) * sizeof(uint32_t);
    const size_t stride = size_t(destination_width) * sizeof(uint32_t);
    if (row_bytes == 0) return;
    for (int32_t row = 0; row < copied_rows; ++row)
        std::memcpy(destination + size_t(row) * stride, pixels_.get() + size_t(row) * size_t(width_), row_bytes);
}
