// The drawing-surface natives' work on surfaces and drawing contexts.
#include "plugin/java/SurfaceDrawing.h"

#include "plugin/Limits.h"
#include "render/surface/Graphics.h"
#include "render/surface/Surface.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tvx::plugin {

namespace {

// Runs one drawing operation under the ownership of the context's surface; a context without a
// surface draws nothing anyway.
template <class Op>
void owned(SWgraphics& g, Op&& op) {
    // The ownership object lives until the end of this block, so it spans the whole operation and
    // ends right after it.
    if (SWsurface* s = g.getsurface()) {
        const tvx::render::SurfaceOwnership own(s);
        op();
    } else {
        op();
    }
}

}  // namespace

bool SurfaceSizeAllowed(int32_t width, int32_t height) {
    return width >= 1 && width <= kMaxJavaSurfaceSide && height >= 1 && height <= kMaxJavaSurfaceSide;
}

bool SurfaceRoomFor(const SWsurfaces& surfaces, int32_t width, int32_t height) {
    // Both sides are widened before multiplying: 65536 x 65536 is 4294967296, which 32 bits cannot
    // hold.
    int64_t pixels = int64_t(width) * int64_t(height);
    for (const SWlistnode* n = surfaces.getfirst(); n; n = n->next) {
        const auto* s = static_cast<const SWsurface*>(n);
        // A negative side counts as 0, so no surface can lower the total and make room for
        // another.
        pixels += int64_t(std::max(s->getwidth(), 0)) * int64_t(std::max(s->getheight(), 0));
        // Stopping at the first excess also keeps the running sum far from the 64-bit limit,
        // however long the list is.
        if (pixels > kMaxJavaSurfacePixels) return false;
    }
    // Still needed for an empty list, where the check inside the loop never runs.
    return pixels <= kMaxJavaSurfacePixels;
}

bool GraphicsRoomOn(const SWsurface& surface) {
    // Asked before the new context is added, hence strictly less: a surface already at the limit
    // is refused.
    return surface.getgraphicslist()->getnumelements() < kMaxJavaGraphicsPerSurface;
}

int32_t ClampedEnd(int32_t start, int32_t extent) {
    // For example, 2147483647 + 10 gives 2147483657 here and is clamped back to 2147483647 instead
    // of wrapping to a negative end. A negative extent gives an end before the start.
    const int64_t end = int64_t(start) + int64_t(extent);
    return int32_t(std::clamp<int64_t>(end, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

size_t SurfacePixels(const SWsurface& surface) {
    // Tested before the casts, because a negative side turned into size_t would become a huge
    // count.
    if (surface.getwidth() <= 0 || surface.getheight() <= 0) return 0;
    return size_t(surface.getwidth()) * size_t(surface.getheight());
}

bool SetSurfaceContent(SWsurface& surface, std::span<const int32_t> pixels) {
    const size_t n = SurfacePixels(surface);
    // A 4 x 2 surface needs 8 elements, that is 32 bytes. Surplus elements are ignored, and a
    // surface without pixels accepts even an empty span.
    if (pixels.size() < n) return false;
    // The surface reads host-order words from bytes: the elements are exactly that.
    surface.acquire(reinterpret_cast<const unsigned char*>(pixels.data()), n * sizeof(int32_t));
    return true;
}

void GetSurfaceContent(const SWsurface& surface, std::vector<int32_t>& out) {
    const size_t n = SurfacePixels(surface);
    // Resized before the early return, so that a surface without pixels also clears what the
    // caller's vector held.
    out.resize(n);
    if (n == 0) return;
    // The pixels are host-order words; copied as they stand.
    std::memcpy(out.data(), surface.getpixels(), n * sizeof(int32_t));
}

void SetColor(SWgraphics& g, int32_t r, int32_t gr, int32_t b) {
    // The casts keep the low 8 bits and do not clamp: 256 becomes 0 and -1 becomes 255.
    owned(g, [&] { g.setcolor(uint8_t(r), uint8_t(gr), uint8_t(b)); });
}

void DrawLine(SWgraphics& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    owned(g, [&] { g.drawline(x1, y1, x2, y2); });
}

void DrawPolyline(SWgraphics& g, std::span<const int32_t> xs, std::span<const int32_t> ys, int32_t n) {
    // A negative n is raised to 0 before the cast, which would otherwise make it the largest of
    // the three.
    const size_t count = std::min({size_t(std::max(n, 0)), xs.size(), ys.size()});
    // Written as i + 1 < count because count is unsigned: count - 1 would wrap round for 0. Three
    // points give two lines, and each line takes the ownership anew.
    for (size_t i = 0; i + 1 < count; ++i) DrawLine(g, xs[i], ys[i], xs[i + 1], ys[i + 1]);
}

void DrawRect(SWgraphics& g, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The far corner is x + w itself: x 10 with w 5 draws from 10 to 15.
    const int32_t right = ClampedEnd(x, w);
    const int32_t bottom = ClampedEnd(y, h);
    DrawLine(g, x, y, right, y);
    DrawLine(g, right, y, right, bottom);
    DrawLine(g, right, bottom, x, bottom);
    DrawLine(g, x, bottom, x, y);
}

void FillRect(SWgraphics& g, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t right = ClampedEnd(x, w);
    const int32_t bottom = ClampedEnd(y, h);
    // The call takes two corners, not a size, so the ends are computed as in DrawRect.
    owned(g, [&] { g.drawfilledrectangle(x, y, right, bottom); });
}

void SetFont(SWgraphics& g, const char* family, int32_t style, int32_t size) {
    if (!family) return;
    // The narrowing wraps: style 257 becomes 1, and size 40000 becomes -25536.
    owned(g, [&] { g.setfont(family, uint8_t(style), int16_t(size)); });
}

void DrawText(SWgraphics& g, int32_t x, int32_t y, const char* text) {
    if (!text) return;
    owned(g, [&] { g.drawtext(x, y, text); });
}

void DrawSurface(SWgraphics& g, int32_t x, int32_t y, SWsurface& source) {
    owned(g, [&] { g.drawsurface(x, y, &source); });
}

void ClipRect(SWgraphics& g, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Width and height go on as they are, without ClampedEnd, since this call takes a size and not
    // a corner.
    owned(g, [&] { g.cliprect(x, y, w, h); });
}

void SetClip(SWgraphics& g, int32_t x, int32_t y, int32_t w, int32_t h) {
    owned(g, [&] { g.setclip(x, y, w, h); });
}

}  // namespace tvx::plugin
