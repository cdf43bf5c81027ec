// Test-only worlds for the engine utilities that Java code calls: a scene with named movable
// nodes, cameras, small textures, embedded resources, events of several kinds, node, sound and
// event properties and a sub-world definition, and the sub-world file that definition names.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <array>
#include <cstdint>

namespace tvxtest {

// The scene (file version "0500"):
// - the dummy "rig" (id 1) at (5, 0, 0) holding the movable mesh "left" (id 2) at (0, 0, 2) and
//   the dummy "arm" (id 5) at (0, 1, 0);
// - the cameras "cam" (id 3) at (0, 0, 10) and "cam2" (id 4) at (0, 0, 20), at the top;
// - the named selection "pair" (id 6) of "left" and "arm": a node that is not movable.
//
// Textures, texels A << 24 | R << 16 | G << 8 | B:
inline constexpr std::array<uint32_t, 4> kBricksTexels = {0xFF102030, 0xFF405060, 0x80102030, 0xFF708090};
inline constexpr uint32_t kBricksWidth = 2, kBricksHeight = 2;  // "bricks"
inline constexpr std::array<uint32_t, 3> kStripesTexels = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
inline constexpr uint32_t kStripesWidth = 3, kStripesHeight = 1;  // "stripes"
inline constexpr std::array<uint32_t, 2> kSkyTexels = {0xFF8080FF, 0xFF2020C0};
inline constexpr uint32_t kSkyWidth = 2, kSkyHeight = 1;  // "sky", for the background
//
// Resources, in list order:
// - "logo.bin", kLogoSize counting bytes (byte i is (i * 7 + 3) mod 256);
// - "notes.txt" with the 8 bytes "abcdefgh", then a second "notes.txt" with "wxyz": they share
//   one file, which the second leaves shorter than the first expects;
// - "tiny.dat" with "12", then a second "tiny.dat" with "345678", which leaves it longer.
inline constexpr uint32_t kLogoSize = 40;
//
// Events, in list order (all but "Asleep" active):
// - "Spin", manual (kind 3), no actions; properties "speed" (float 3.0, flags 14) and "hidden"
//   (integer 1, flags 6: not visible to Java);
// - "Asleep", manual, inactive, no actions;
// - "Clicker", a left click (kind 5) on "left", no actions;
// - "Done", manual, sends the host the message "done";
// - "Hello", manual, sends the host the message "hello".
//
// Node properties of "left" (flags 14 unless said: visible and editable by Java):
// - "count" integer 42, "ratio" float 2.5, "on" bool true, "label" string "hello",
//   "dir" vector (1, 2, 3), "turn" quaternion (0, 0, 0, 1), "pose" matrix (the identity with
//   translation (4, 5, 6));
// - "fixed" float 1.5 with flags 8 (visible, not editable);
// - "secret" integer 7 with flags 6 (editable, not visible).
// Sound "beep" (a wave), with the properties "volume" (integer 5, flags 14) and "muted"
// (bool false, flags 6).
//
// The sub-world definition "Extra" (id 1) at the URL kSubWorldUrl, which is not loaded by
// itself.
inline constexpr const char* kSubWorldUrl = "extra.zo";
Bytes util_world();

// The sub-world file: the exporter's wrapper dummy holding "rig" (holding "left" and "bone"),
// the camera "cam", the texture "bricks" (2 x 1, texels 0xFF010203 and 0xFF040506) and the
// manual events "Wave" and "Spin", each sending the host the message of its name.
Bytes util_subworld();

}  // namespace tvxtest
