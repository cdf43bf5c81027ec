// Text on drawing surfaces: X core fonts chosen by family, style and pixel size, text drawn into a
// server pixmap, read back and set into the surface in the context's colour. Every X request runs
// under an error trap, so a broken font or a refused pixmap means no text, never an exit.
#include "render/Config.h"
#include "render/surface/FontFamily.h"
#include "render/surface/FontQuery.h"
#include "render/surface/Graphics.h"
#include "render/surface/Surface.h"
#include "render/surface/XErrorTrap.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tvx::render {

namespace {

XFontStruct* query_server(Display* display, const char* name) {
    XErrorTrap trap(display);
    return XLoadQueryFont(display, name);
}

FontQuery font_query = &query_server;

}  // namespace

FontQuery SetFontQuery(FontQuery query) {
    const FontQuery previous = font_query;
    font_query = query ? query : &query_server;
    return previous;
}

}  // namespace tvx::render

namespace {

using namespace tvx::render;

constexpr char kPattern[] = "-*-%s-%s-%s-*-*-%d-*-*-*-*-*-*";
constexpr char kFallbackFamily[] = "times";
// The pattern with the longest family, weight and size it can be given.
constexpr size_t kFontNameBytes = sizeof kPattern + kFamilyChars + sizeof "medium" + sizeof "-2147483648";

}  // namespace

void SWgraphics::unloadfont() {
    if (font_ && display_) {
        XErrorTrap trap(display_);
        XFreeFont(display_, static_cast<XFontStruct*>(font_));
    }
    font_ = nullptr;
    fontid_ = 0;
    fontloaded_ = false;
}

bool SWgraphics::loadfont() {
    if (fontloaded_ && !fontchanged_) return true;
    // The requested family first, then "times"; after that there is no font.
    for (;;) {
        unloadfont();
        fontchanged_ = false;
        if (!display_) return false;
        const char* weight = (style_ & 2) ? "bold" : "medium";
        const char* slant = (style_ & 4) ? "o" : "r";
        const int first = std::min<int>(size_, kLargestFirstFontSize);
        for (int size = first; size < first + kFontSizesTried; ++size) {
            char name[kFontNameBytes];
            std::snprintf(name, sizeof name, kPattern, family_, weight, slant, size);
            if (XFontStruct* font = font_query(display_, name)) {
                font_ = font;
                fontid_ = font->fid;
                fontloaded_ = true;
                return true;
            }
        }
        if (same_family(family_, kFallbackFamily)) return false;
        store_family(family_, kFallbackFamily);
    }
}

void SWgraphics::drawtext(int32_t x, int32_t y, const char* text) {
    if (!surface_ || !text) return;
    SurfaceOwnership owned(surface_);

    if (!loadfont()) return;
    const size_t length = strnlen(text, kMaxTextChars + 1);
    if (length > kMaxTextChars) return;
    auto* font = static_cast<XFontStruct*>(font_);
    int direction = 0, ascent = 0, descent = 0;
    XCharStruct overall{};
    XTextExtents(font, text, int(length), &direction, &ascent, &descent, &overall);
    // The font's ascent and descent: every text of one font gets the same box, its baseline at
    // the ascent. A box of no width is a protocol error for the pixmap.
    const int width = overall.width;
    const int height = ascent + descent;
    if (width <= 0 || width > kMaxTextWidth || height <= 0 || height > kMaxTextHeight) return;

    Display* display = display_;
    XErrorTrap trap(display);
    const int screen = DefaultScreen(display);
    const Pixmap pixmap = XCreatePixmap(display, RootWindow(display, screen), unsigned(width), unsigned(height),
                                        unsigned(DefaultDepth(display, screen)));
    XGCValues values{};
    values.foreground = WhitePixel(display, screen);
    values.background = BlackPixel(display, screen);
    values.font = font->fid;
    GC gc = XCreateGC(display, pixmap, GCForeground | GCBackground | GCFont, &values);
    XDrawImageString(display, pixmap, gc, 0, ascent, text, int(length));
    XFreeGC(display, gc);
    XImage* image = XGetImage(display, pixmap, 0, 0, unsigned(width), unsigned(height), 1, ZPixmap);
    if (!image) image = XGetImage(display, pixmap, 0, 0, unsigned(width), unsigned(height), 1, XYBitmap);
    // The image is a reply, so every error of the requests before it has arrived by now.
    if (image && !trap.failed()) {
        // Both sides through plane mask 1: the image holds only that plane.
        const unsigned long black = BlackPixel(display, screen) & 1;
        const int64_t left = std::max<int64_t>(getclipleft(), 0);
        const int64_t top = std::max<int64_t>(getcliptop(), 0);
        const int64_t right = std::min<int64_t>(getclipright(), surface_->getwidth());
        const int64_t bottom = std::min<int64_t>(getclipbottom(), surface_->getheight());
        uint32_t* pixels = surface_->getpixels();
        const size_t stride = size_t(surface_->getwidth());
        for (int r = 0; r < height; ++r) {
            const int64_t sy = int64_t(y) + r - ascent;
            if (sy < top || sy >= bottom) continue;
            for (int c = 0; c < width; ++c) {
                const int64_t sx = int64_t(x) + c;
                if (sx < left || sx >= right) continue;
                if (XGetPixel(image, c, r) != black) pixels[size_t(sy) * stride + size_t(sx)] = color_;
            }
        }
    }
    if (image) XDestroyImage(image);
    XFreePixmap(display, pixmap);
}
