// Test-only world for the Java API and the natives of the peer, the devices, the sprites and the
// class loader, written with the record writers.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/interact/InteractivityRecords.h"

#include <cstdint>
#include <span>

namespace tvxtest {

// The sprite banks of the Java API world.
inline constexpr const char* kArrowBank = "Arrow";
inline constexpr const char* kHandBank = "Hand";
// Its texture, 4 x 2, row by row as 0xRRGGBB, and its resource (the five bytes "hello").
inline constexpr const char* kJavaTextureName = "sign";
inline constexpr uint32_t kJavaTexels[8] = {0x112233, 0x445566, 0x778899, 0xAABBCC,
                                            0x010203, 0x010203, 0x010203, 0x010203};
inline constexpr const char* kJavaResourceName = "note.txt";
// A picture resource: a PNG file of 2 x 1 pixels of these colours (0xRRGGBB).
inline constexpr const char* kJavaPictureName = "dot.png";
inline constexpr uint32_t kJavaPicture[2] = {0xFF0000, 0x0000FF};
// A second texture, 2 x 2 grey, that tests rename while Java waits for a texture to appear.
inline constexpr const char* kJavaSpareTextureName = "spare";

// A file of version "0500": the camera "cam" at (0, 0, 10) looking down -z at the mesh "tri",
// the constant-shaded triangle (-5, -5, 0), (0, 5, 0), (5, -5, 0) whose material names the
// texture "sign", and the texture "spare"; an interactivity block with the classes given in its "SMJC" record (no start
// class), the resources "note.txt" and "dot.png", the sprite banks "Arrow" and "Hand" (one 16 x 16 colour sprite
// each), the left-click event "Click" (active) on "tri" whose action hides "tri", the manual
// event "Quiet", inactive, and the properties of "tri": "Label" (string "hello"), "Count"
// (integer 42), "On" (true) and "Speed" (float 2.5), editable and visible to Java; "Fixed"
// (integer 7), visible only; "Secret" (integer 1), editable but not visible.
Bytes java_api_world(std::span<const JavaClassEntry> classes = {});

// A PNG file of 8-bit truecolour pixels, row by row as 0xRRGGBB.
Bytes rgb_png(uint32_t width, uint32_t height, std::span<const uint32_t> rgb);

}  // namespace tvxtest
