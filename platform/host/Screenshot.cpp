// Screenshots of a window as PNG files, through libpng.
#include "platform/host/Screenshot.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <X11/Xutil.h>

namespace tvx::host {

namespace {

// Position and width of a channel mask, for scaling its value to 8 bits.
struct Channel {
    unsigned shift = 0;
    unsigned bits = 0;
    // A green mask of 0x07E0 has five zeros below six ones, so shift becomes 5 and bits 6. A zero
    // mask returns first, as the loop that skips zeros would never end on it.
    explicit Channel(unsigned long mask) {
        if (mask == 0) return;
        while ((mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
    }
    uint8_t value(unsigned long pixel) const {
        // An empty mask would make max 0 and the division below fail.
        if (bits == 0) return 0;
        const unsigned long max = (1ul << bits) - 1;
        const unsigned long v = (pixel >> shift) & max;
        // Adding max / 2 rounds to nearest: with 5 bits, 16 gives (4080 + 15) / 31 = 132, and the
        // full 31 gives 255.
        return uint8_t((v * 255 + max / 2) / max);
    }
};

// Traps X errors of a read-back: a window off screen answers BadMatch, which must not reach the
// host's handler as if something had gone wrong elsewhere.
int g_trapped_error = 0;
// Returning lets Xlib carry on, where its default handler would end the process. A later error
// overwrites the earlier code.
int trap_error(Display*, XErrorEvent* e) {
    g_trapped_error = e->error_code;
    return 0;
}

}  // namespace

bool read_window_rgb(Display* display, Window window, int& width, int& height, std::vector<uint8_t>& rgb,
                     std::string& error) {
    // Errors of requests sent earlier arrive now, while the previous handler is still in place.
    XSync(display, False);
    g_trapped_error = 0;
    const auto previous = XSetErrorHandler(trap_error);
    XWindowAttributes attrs{};
    XImage* image = nullptr;
    // The zeroed attrs read as unmapped, so a query that fails before filling them is reported as
    // not viewable.
    if (XGetWindowAttributes(display, window, &attrs) != 0 && attrs.map_state == IsViewable)
        image = XGetImage(display, window, 0, 0, unsigned(attrs.width), unsigned(attrs.height), AllPlanes, ZPixmap);
    // Brings in errors still under way before the previous handler returns.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (image == nullptr) {
        error = attrs.map_state != IsViewable ? "the window is not viewable"
                                              : "the window cannot be read (X error " + std::to_string(g_trapped_error) + ")";
        return false;
    }
    // XDestroyImage is a macro, so it needs a wrapper to serve as a deleter.
    const auto destroy_image = [](XImage* i) { XDestroyImage(i); };
    std::unique_ptr<XImage, decltype(destroy_image)> owned(image, destroy_image);
    width = image->width;
    height = image->height;
    // Widened before multiplying, so that a large window doesn't overflow int.
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    const Visual* visual = attrs.visual;
    const int cls = visual->c_class;
    if (cls == TrueColor || cls == DirectColor) {
        const Channel r(visual->red_mask), g(visual->green_mask), b(visual->blue_mask);
        uint8_t* out = rgb.data();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                *out++ = r.value(p);
                *out++ = g.value(p);
                *out++ = b.value(p);
            }
        return true;
    }
    if ((cls == PseudoColor || cls == StaticColor || cls == GrayScale || cls == StaticGray) && attrs.depth <= 8) {
        // Depth 8 gives 256 entries and depth 4 gives 16. Asking for the whole table at once saves
        // a round trip per pixel.
        const int entries = 1 << attrs.depth;
        std::vector<XColor> colors(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i) colors[size_t(i)].pixel = static_cast<unsigned long>(i);
        XQueryColors(display, attrs.colormap, colors.data(), entries);
        uint8_t* out = rgb.data();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The mask keeps the index inside the table. X colour values have 16 bits, of
                // which the high byte is kept: 0xFFFF becomes 255.
                const XColor& c = colors[XGetPixel(image, x, y) & static_cast<unsigned long>(entries - 1)];
                *out++ = uint8_t(c.red >> 8);
                *out++ = uint8_t(c.green >> 8);
                *out++ = uint8_t(c.blue >> 8);
            }
        return true;
    }
    error = "visual class " + std::to_string(cls) + " at depth " + std::to_string(attrs.depth) + " is not supported";
    return false;
}

namespace {

// The encoder proper, apart from every C++ object: the library leaves by longjmp on an error,
// and no local with a destructor or changed after setjmp may live across that.
bool encode_png(FILE* file, int width, int height, const uint8_t* rgb) {
    // With no error functions given, libpng's own are used, which jump to png_jmpbuf.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // set after setjmp and read after a longjmp
    if (png != nullptr && info != nullptr) {
        // An error in a png call below comes back here with a non-zero value, which skips to the
        // cleanup with ok still false.
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, file);
            png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            // Rows are packed without padding: at width 4, row 2 starts at byte 24.
            for (int y = 0; y < height; ++y)
                png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * size_t(width) * 3));
            png_write_end(png, nullptr);
            ok = true;
        }
    }
    // Reached after success, after a jump and when a create call failed, hence the null checks.
    png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
    return ok;
}

}  // namespace

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error) {
    // The encoder reads height * width * 3 bytes unchecked, so the size must match exactly: 2 by 2
    // needs 12.
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) {
        error = "no picture";
        return false;
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write \"" + path + "\": " + strerror(errno);
        return false;
    }
    const bool ok = encode_png(file, width, height, rgb.data());
    // Closed even when encoding failed. The result counts too, since buffered bytes may fail to
    // reach the disk only now.
    const bool closed = fclose(file) == 0;
    if (!ok || !closed) {
        error = "cannot write \"" + path + "\"";
        return false;
    }
    return true;
}

bool write_window_png(Display* display, Window window, const std::string& path, std::string& error) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // A failed read stops here, before the file is opened, so an existing picture keeps its
    // contents.
    return read_window_rgb(display, window, width, height, rgb, error) && write_png(path, width, height, rgb, error);
}

}  // namespace tvx::host
