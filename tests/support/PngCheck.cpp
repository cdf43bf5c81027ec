// Test-only verdict on a screenshot of a shown world.
#include "support/PngCheck.h"

#include <cstdio>

namespace tvxtest {

// Runs its checks in a fixed order and returns the first failure as text: wrong size, empty
// picture, one colour, too little foreground. The order matters, since pixels[0] may be read only
// once the pixel count is known to be above zero.
std::optional<std::string> screenshot_fault(int32_t width, int32_t height, std::span<const uint32_t> pixels,
                                            int32_t window_width, int32_t window_height, uint32_t background) {
    char text[160];
    if (width != window_width || height != window_height) {
        std::snprintf(text, sizeof text, "the picture is %d x %d, the window %d x %d", width, height, window_width,
                      window_height);
        return std::string(text);
    }
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return "the picture is empty";
    size_t foreground = 0;
    bool one_colour = true;
    for (const uint32_t p : pixels) {
        // The top byte is masked off, so pixels that differ only there count as equal.
        const uint32_t rgb = p & 0xFFFFFFu;
        if (rgb != (background & 0xFFFFFFu)) ++foreground;
        if (rgb != (pixels[0] & 0xFFFFFFu)) one_colour = false;
    }
    if (one_colour) {
        std::snprintf(text, sizeof text, "every pixel is 0x%06X", unsigned(pixels[0] & 0xFFFFFFu));
        return std::string(text);
    }
    // Compared in whole pixels: foreground / total >= percent / 100.
    if (double(foreground) * 100.0 < kMinForegroundPercent * double(pixels.size())) {
        // With 10000 pixels and a limit of 2 percent, 199 foreground pixels end here (19900 <
        // 20000) and 200 pass.
        std::snprintf(text, sizeof text, "only %zu of %zu pixels differ from the background 0x%06X", foreground,
                      pixels.size(), unsigned(background & 0xFFFFFFu));
        return std::string(text);
    }
    return std::nullopt;
}

}  // namespace tvxtest
