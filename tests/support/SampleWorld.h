// Test-only sample world that `./build.sh show` opens: a running scene of coloured and textured
// boxes in front of a camera, over a background colour, written with the record writers.
#pragma once

#include "support/ByteWriter.h"

#include <cstdint>

namespace tvxtest {

// The sample world's background colour (0x00RRGGBB).
constexpr uint32_t kSampleBackground = 0x203050;

// A file of version "0500": the camera "cam" at (0, 0, 10) looking down -z; a wide back panel of
// a textured material, and three boxes of constant-shaded colours in front of it, together
// covering most of the view; a background colour; an interactivity block, so that the simulation
// starts: its start event sets the background colour, and a left click on the orange box triggers
// "hit".
Bytes sample_world();

}  // namespace tvxtest
