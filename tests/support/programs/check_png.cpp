// Fails when a screenshot of the shown sample world is missing, of the wrong size, of one colour,
// or shows too little besides the background.
#include "support/PngCheck.h"
#include "support/world/SampleWorld.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Reads a PNG screenshot through libpng, packs its pixels into 0xRRGGBB integers and lets
// screenshot_fault judge them against the expected size and the sample background. It exits with 0
// for a pass, 1 for an unreadable or rejected picture and 2 for wrong usage.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE.png WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const char* path = argv[1];
    const int32_t width = int32_t(std::strtol(argv[2], nullptr, 10));
    const int32_t height = int32_t(std::strtol(argv[3], nullptr, 10));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "%s: cannot read the picture: %s\n", path, image.message);
        return 1;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from it; libpng then
    // converts whatever the file stores to three bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: cannot read the picture: %s\n", path, image.message);
        return 1;
    }
    std::vector<uint32_t> pixels(rgb.size() / 3);
    // Bytes 0x20, 0x30, 0x50 become 0x203050.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    if (const auto fault = tvxtest::screenshot_fault(int32_t(image.width), int32_t(image.height), pixels, width, height,
                                                     tvxtest::kSampleBackground)) {
        std::fprintf(stderr, "%s: %s\n", path, fault->c_str());
        return 1;
    }
    std::printf("%s: %u x %u, shows the world\n", path, image.width, image.height);
    return 0;
}
