// Test-only sample world that `./build.sh show` opens: a running scene of coloured and textured
// boxes in front of a camera, over a background colour, written with the record writers.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <span>

namespace tvxtest {

// The sample world's background colour (0x00RRGGBB).
constexpr uint32_t kSampleBackground = 0x203050;
// The background colour after a left click on the orange box.
constexpr uint32_t kSampleClickedBackground = 0x603020;

// A file of version "0500": the camera "cam" at (0, 0, 10) looking down -z; a wide back panel of
// a textured material, and three boxes of constant-shaded colours in front of it, together
// covering most of the view; a background colour; an interactivity block, so that the simulation
// starts: its start event sets the background colour, and a left click on the orange box sets
// the clicked background colour. With a class file, the world carries it as its Java start class
// kSampleStartClass.
Bytes sample_world(std::span<const uint8_t> start_class = {});

// The name of the sample's Java start class.
inline constexpr const char* kSampleStartClass = "tvxsample/SampleStart";

// The world the README's Java example runs on: the sample world with its green box named
// kReadmeBox, naming kReadmeStartClass as its start class without carrying it (an empty class
// image is never served, so the class comes from the page's code base).
Bytes readme_example_world();
inline constexpr const char* kReadmeStartClass = "Spin";
inline constexpr const char* kReadmeBox = "box";

}  // namespace tvxtest
