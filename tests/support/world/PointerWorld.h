// Test-only world file for the player's pointer input: two triangles whose click events ask for
// links and world files, written with the record writers.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tvxtest {

// The pointer world is seen through a camera at (0, 0, 10) looking down -z, as the clickable
// world is: at z = 0 the view reaches about 4.14 units to each side. In a 64 x 64 window one
// unit is about 7.7 pixels, so a point (x, y) of the plane shows at pixel (32 + 7.7 x, 32 - 7.7 y).
//
// "on" is the triangle (-4, -3), (-2.5, 3), (-1, -3): pixel kOnX, kOnY lies well inside it.
// "off" is the triangle (1, -3), (2.5, 3), (4, -3): pixel kOffX, kOffY lies well inside it.
// Pixel kEmptyX, kEmptyY (the top middle) shows neither.
constexpr int32_t kPointerWindowSize = 64;
constexpr int32_t kOnX = 13, kOnY = 40;
constexpr int32_t kOffX = 51, kOffY = 40;
constexpr int32_t kEmptyX = 32, kEmptyY = 4;

// Events of the pointer world, in list order:
// - "OnLeft", left click on "on": "Load url" of `on_url` with the target `on_target` (none: the
//   action names no target);
// - "OnRight", right click on "on": "Load ZO" of `world_url`;
// - "OnMiddle", middle click on "on": "Trigger event" of "Nothing";
// - "OffLeft", left click on "off": "Load url" of "off.html" without a target; its initial status
//   is `off_enabled`;
// - "Manual", a manual event that starts active and calls the Java method "onManual" of "Main";
// - "Sleeping", a manual event that starts inactive;
// - with `hotspot` only, "SpotLeft", left click on the hotspot "spot": "Trigger event" of
//   "Nothing".
// With `hotspot`, "off" wears the 2 x 2 texture "wall" (texture coordinates 0.25 to 0.75) of a
// second material, and the hotspot "spot" on "wall", a rectangle reaching past the whole texture,
// stands under the root: every hit on "off" finds the hotspot.
struct PointerWorldOptions {
    std::string_view on_url = "on.html";
    std::optional<std::string_view> on_target = "frame2";
    std::string_view world_url = "next.zo";
    bool off_enabled = true;
    bool hotspot = false;
};

// A file of version "0500" holding the camera "cam", the meshes "on" and "off" of one constant
// shaded material, and the interactivity block with the events above.
Bytes pointer_world(const PointerWorldOptions& options = {});

}  // namespace tvxtest
