// The X11 window handler: window attributes, graphics context, palette and image of the browser's
// window, and the frame's way from the software device through the blitter onto the screen.
#include "render/display/WindowHandlerX11.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fileformat/io/Bytes.h"
#include "render/device/RenderDeviceSoft.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Carries frames of a software render device into an X11 window. Device setters change the device
// first, then pass its buffer pointers, line widths, shifts and change masks on to the blitter,
// which holds them without owning the buffers. Blit is the per-frame path: it runs InitWindow,
// which rebuilds the graphics context and image only when something about the window changed,
// converts the changed chunks into the image and sends that to the window. A window record and a
// device must be set before a blit can show anything.
CTvx_WindowHandlerX11::CTvx_WindowHandlerX11() {
    blitter_.Init(2, 1);
    blitter_.SetRedraw();
}

// The graphics context is freed through its display, so a connection that was used here must still
// be open when the handler is destroyed.
CTvx_WindowHandlerX11::~CTvx_WindowHandlerX11() {
    release_image();
    if (gc_ != nullptr && display_ != nullptr) XFreeGC(display_, gc_);
}

// The blit buffer has one owner at a time: the image once its data pointer is set, otherwise this
// object. Both pointers are nulled, so calling this again does nothing.
void CTvx_WindowHandlerX11::release_image() {
    if (image_ != nullptr) {
        XDestroyImage(image_);  // frees the blit buffer with it
    } else {
        std::free(blit_buffer_);
    }
    image_ = nullptr;
    blit_buffer_ = nullptr;
}

// The type code is checked before the downcast, so a device of another kind yields null just like
// a missing one, and callers need only one test.
CTvx_RenderDeviceSoft* CTvx_WindowHandlerX11::soft_device() const {
    if (device_ == nullptr || device_->GetType() != tvx::fourcc("SOFT")) return nullptr;
    return static_cast<CTvx_RenderDeviceSoft*>(device_.get());
}

// Has to run again after each device change that may move or resize its buffers, because the
// blitter keeps raw pointers. Without a software device it gets empty frames instead of stale
// ones.
void CTvx_WindowHandlerX11::take_frames() {
    CTvx_RenderDeviceSoft* d = soft_device();
    if (d == nullptr) {
        blitter_.SetRes(0, 0, 1, 1);
        blitter_.SetFPtr(nullptr);
        blitter_.SetChangeCtrlPtr(nullptr, nullptr);
        blitter_.SetCFPtr(nullptr);
        blitter_.SetCChangeCtrlPtr(nullptr, nullptr);
        return;
    }
    int32_t sx = 1, sy = 1;
    d->GetSuperSampling(sx, sy);
    blitter_.SetRes(d->GetWidth(), d->GetHeight(), sx, sy);
    uint32_t* previous = nullptr;
    uint32_t* current = d->GetRBChangeCtrlPtr(&previous);
    blitter_.SetCFPtr(d->GetRBPtr());
    blitter_.SetCFLineWidth(d->GetRBLineWidth());
    blitter_.SetCChangeCtrlPtr(current, previous);
    blitter_.SetCFShift(d->GetRBShift());
    // The same two variables now take the output frame's masks, so the render frame's pair must
    // already have been handed over above.
    current = d->GetFBChangeCtrlPtr(&previous);
    blitter_.SetFPtr(d->GetFBPtr());
    blitter_.SetFLineWidth(d->GetFBLineWidth());
    blitter_.SetChangeCtrlPtr(current, previous);
    blitter_.SetFShift(d->GetFBShift());
}

bool CTvx_WindowHandlerX11::SetRenderDevice(CTvx_RenderDevice* device) {
    // Resetting to the pointer already held would delete the device and keep a dangling pointer;
    // passing the same device therefore only refreshes the frames.
    if (device != device_.get()) device_.reset(device);
    take_frames();
    return true;
}

bool CTvx_WindowHandlerX11::SetBackground(CTvx_Background* background) {
    blitter_.SetBackground(background);
    return true;
}

bool CTvx_WindowHandlerX11::SetRedraw() {
    blitter_.SetRedraw();
    return true;
}

bool CTvx_WindowHandlerX11::SceneBegin() { return device_ != nullptr && device_->SceneBegin(); }

bool CTvx_WindowHandlerX11::SceneEnd() { return device_ != nullptr && device_->SceneEnd(); }

bool CTvx_WindowHandlerX11::SetDestination(int32_t destination) {
    return device_ != nullptr && device_->SetDestination(destination);
}

bool CTvx_WindowHandlerX11::Clear() {
    blitter_.Clear(false);
    if (device_ != nullptr) device_->Clear(0);
    return true;
}

bool CTvx_WindowHandlerX11::SetOutputRect(int32_t a, int32_t b, int32_t w, int32_t h, int32_t e) {
    output_rect_[0] = a;
    output_rect_[1] = b;
    output_rect_[2] = w;
    output_rect_[3] = h;
    output_rect_[4] = e;
    // The blitter's frames never claim more than the device's buffers hold.
    const CTvx_RenderDeviceSoft* d = soft_device();
    const int32_t fw = d != nullptr ? d->GetWidth() : 0, fh = d != nullptr ? d->GetHeight() : 0;
    // With a 640 x 480 device, a request for 800 x 300 becomes 640 x 300; negative sizes, or no
    // software device, give 0.
    blitter_.SetRes(std::clamp(w, 0, fw), std::clamp(h, 0, fh), supersampling_x_, supersampling_y_);
    return true;
}

bool CTvx_WindowHandlerX11::SetRenderSize(int32_t w, int32_t h) {
    if (w == width_ && h == height_) return true;
    if (device_ == nullptr) return false;
    const bool ok = device_->SetRenderSize(w, h);
    width_ = ok ? std::max(w, 0) : 0;
    height_ = ok ? std::max(h, 0) : 0;
    // Makes the next InitWindow build a new image even if the window itself is unchanged.
    initialised_ = false;
    take_frames();
    blitter_.Clear(true);
    blitter_.SetRedraw();
    return ok;
}

// Callers have checked that a device exists. The order matters: the device resizes first, then the
// new pointers are fetched, and only then is the render frame cleared through them.
bool CTvx_WindowHandlerX11::rebuild_frames() {
    const bool ok = device_->SetRenderSize(width_, height_);
    // A size the device could not take must not count as the current one later.
    if (!ok) width_ = height_ = 0;
    take_frames();
    blitter_.Clear(true);
    blitter_.SetRedraw();
    return ok;
}

bool CTvx_WindowHandlerX11::SetSuperSampling(int32_t sx, int32_t sy) {
    if (device_ == nullptr) return false;
    if (sx == supersampling_x_ && sy == supersampling_y_) return true;
    // The factors are stored only after the device accepts them, so a refused request can be
    // repeated and is not mistaken for the current setting.
    if (!device_->SetSuperSampling(sx, sy)) return false;
    supersampling_x_ = sx;
    supersampling_y_ = sy;
    return rebuild_frames();
}

bool CTvx_WindowHandlerX11::SetMode(int32_t mode) {
    if (device_ == nullptr) return false;
    if (mode == mode_) return true;
    if (!device_->SetMode(mode)) return false;
    mode_ = mode;
    blitter_.SetInterleaved(mode == 1);
    return rebuild_frames();
}

// Only the pointer is kept; the record is read again at each InitWindow, so it must outlive its
// use here.
bool CTvx_WindowHandlerX11::SetWindow(Tvx_XWindow* window) {
    record_ = window;
    return true;
}

bool CTvx_WindowHandlerX11::InitWindow() {
    if (initialised_ && record_ != nullptr && record_->width == window_width_ && record_->height == window_height_ &&
        record_->window == window_ && record_->display == display_)
        return true;
    initialised_ = false;
    if (record_ == nullptr) return false;
    _XDisplay* const new_display = record_->display;
    // A graphics context belongs to the connection that created it, so it is freed before display_
    // is overwritten. The remembered colour cells belong to the old connection too and must not be
    // freed on the new one.
    if (gc_ != nullptr && display_ != nullptr && new_display != display_) {
        XFreeGC(display_, gc_);
        gc_ = nullptr;
        named_count_ = 0;
    }
    window_height_ = record_->height;
    window_width_ = record_->width;
    window_ = record_->window;
    display_ = new_display;
    if (window_height_ <= 0 || window_width_ <= 0 || window_ == 0 || display_ == nullptr) return false;
    release_image();
    if (gc_ != nullptr) {
        XFreeGC(display_, gc_);
        gc_ = nullptr;
    }

    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window_, &attributes) == 0 || attributes.visual == nullptr) return false;
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes backing;
    backing.backing_store = Always;
    backing.backing_planes = AllPlanes;
    backing.backing_pixel = BlackPixel(display_, screen);
    XChangeWindowAttributes(display_, window_, CWBackingStore | CWBackingPlanes | CWBackingPixel, &backing);
    bitmap_pad_ = XBitmapPad(display_);

    // Cells allocated for an earlier context of the same colormap go back first, so rebuilding
    // the image on every resize does not fill a palette display's colormap.
    if (named_count_ > 0 && colormap_ == attributes.colormap) XFreeColors(display_, colormap_, named_pixels_, named_count_, 0);
    named_count_ = 0;
    colormap_ = attributes.colormap;
    XColor screen_colour, exact;
    unsigned long background = WhitePixel(display_, screen);
    unsigned long foreground = BlackPixel(display_, screen);
    // If the name cannot be allocated, the white or black default stays and no pixel is recorded,
    // so only cells really allocated are freed later.
    if (XAllocNamedColor(display_, colormap_, "MidnightBlue", &screen_colour, &exact) != 0) {
        background = screen_colour.pixel;
        named_pixels_[named_count_++] = screen_colour.pixel;
    }
    if (XAllocNamedColor(display_, colormap_, "PeachPuff", &screen_colour, &exact) != 0) {
        foreground = screen_colour.pixel;
        named_pixels_[named_count_++] = screen_colour.pixel;
    }
    XGCValues values;
    values.function = GXcopy;
    values.foreground = foreground;
    values.background = background;
    gc_ = XCreateGC(display_, window_, GCFunction | GCForeground | GCBackground, &values);

    const int depth = attributes.depth;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
        std::fprintf(stderr, "Sorry, %d-bit displays are not supported.", depth);
        std::fflush(stderr);
        return false;
    }
    Visual* visual = attributes.visual;
    if (depth == 8 && depth_ != 8) {
        // Indexed colormaps only answer for the cells they have; asking beyond them is a protocol
        // error. The cells not asked for repeat cell 0, which never beats it for nearest colour.
        int cells = CTvx_BlitterSoft::kPaletteEntries;
        if (visual->c_class != TrueColor && visual->c_class != DirectColor)
            cells = std::clamp(visual->map_entries, 1, CTvx_BlitterSoft::kPaletteEntries);
        XColor colours[CTvx_BlitterSoft::kPaletteEntries];
        for (int i = 0; i < cells; ++i) {
            colours[i].pixel = static_cast<unsigned long>(i);
            colours[i].flags = DoRed | DoGreen | DoBlue;
        }
        XQueryColors(display_, colormap_, colours, cells);
        Tvx_Win32PEntry palette[CTvx_BlitterSoft::kPaletteEntries];
        for (int i = 0; i < CTvx_BlitterSoft::kPaletteEntries; ++i) {
            const XColor& c = colours[i < cells ? i : 0];
            // X colour components have 16 bits; the shift keeps the high byte, so 0xFFFF becomes
            // 0xFF and 0x8000 becomes 0x80.
            palette[i] = {uint8_t(c.red >> 8), uint8_t(c.green >> 8), uint8_t(c.blue >> 8), 0};
        }
        blitter_.SetupPal(palette);
    }
    depth_ = depth;
    visual_class_ = visual->c_class;
    red_mask_ = uint32_t(visual->red_mask);
    green_mask_ = uint32_t(visual->green_mask);
    blue_mask_ = uint32_t(visual->blue_mask);
    // The buffer size is not known yet, so the image starts without data; a line length of 0 lets
    // Xlib work it out from width and padding.
    image_ = XCreateImage(display_, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(window_width_),
                          unsigned(window_height_), bitmap_pad_, 0);
    if (image_ == nullptr) return false;
    bytes_per_line_ = image_->bytes_per_line;
    // Widened before multiplying, so a large window cannot overflow 32 bits.
    const int64_t bytes = int64_t(bytes_per_line_) * window_height_;
    // Zeroed, so that parts of a window larger than the render frame show black, not old memory.
    blit_buffer_ = bytes > 0 ? static_cast<char*>(std::calloc(size_t(bytes), 1)) : nullptr;
    if (blit_buffer_ == nullptr) {
        std::fputs("Not enough memory for the frame blit buffer!\n", stderr);
        std::fflush(stderr);
        // The image has no data yet, so this frees only its structure.
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    // From here the image owns the buffer. XDestroyImage releases it with free, which is why it
    // comes from calloc.
    image_->data = blit_buffer_;
    // The new image is blank, so the next blit must copy unchanged chunks as well.
    SetRedraw();
    initialised_ = true;
    return true;
}

bool CTvx_WindowHandlerX11::Blit() {
    if (!InitWindow()) return false;
    // Storage size can differ from depth: a 24-bit visual often uses 32 bits per pixel, and the
    // converter has to match the storage.
    int32_t type = image_->bits_per_pixel;
    uint32_t rmask = red_mask_, gmask = green_mask_, bmask = blue_mask_;
    if (depth_ == 8) {
        type = 8;
        rmask = gmask = bmask = 0;
    } else if (depth_ == 32) {
        type = 32;
    }
    blitter_.Setup(type, rmask, gmask, bmask, 0, image_->data, bytes_per_line_, 0, 0);
    // Only what both the window and the render frame cover: either may be the larger one.
    blitter_.BlitRect(0, 0, std::min(window_width_, width_), std::min(window_height_, height_), true);
    XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, unsigned(window_width_), unsigned(window_height_));
    return true;
}
