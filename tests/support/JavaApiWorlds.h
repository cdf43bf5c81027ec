// Test-only world for the Java API and the natives of the peer, the devices, the sprites and the
// class loader, written with the record writers.
#pragma once

#include "support/ByteWriter.h"
#include "support/InteractivityRecords.h"

#include <cstdint>
#include <span>

namespace tvxtest {

// The sprite banks of the Java API world and their handles in the file.
inline constexpr const char* kArrowBank = "Arrow";
inline constexpr const char* kHandBank = "Hand";

// A file of version "0500": the camera "cam" at (0, 0, 10) looking down -z at the mesh "tri",
// the constant-shaded triangle (-5, -5, 0), (0, 5, 0), (5, -5, 0); an interactivity block with
// the classes given in its "SMJC" record (no start class), the sprite banks "Arrow" and "Hand"
// (one 16 x 16 colour sprite each), the left-click event "Click" (active) on "tri" whose action
// hides "tri", and the manual event "Quiet", inactive.
Bytes java_api_world(std::span<const JavaClassEntry> classes = {});

}  // namespace tvxtest
