// Test-only world file of a running scene: a camera looking at one constant-shaded triangle whose
// left-click event triggers an action, written with the record writers.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <span>

class SWworld;

namespace tvxtest {

// The triangle's colour: trunc(255 x (1, 0.5, 0.25) + 0.5) per channel of its material.
constexpr uint32_t kClickableTriangleColour = 0xFF8040;

// What the click event of the clickable world does.
enum class ClickAction {
    kTrigger,  // a trigger action (tag "7410") with the text "hit"
    kHide,     // "Hide object" (tag "7420") on "tri" alone
    kPlaySound,  // "Play sound" (tag "7407") of the sound "Bell", once, from start to end
};

// A file of version "0500": a node group holding the camera "cam" at (0, 0, 10), looking down -z,
// and the mesh "tri", a triangle (-5, -5, 0), (0, 5, 0), (5, -5, 0) clockwise as the camera sees
// it, of the constant-shaded material 1; then an interactivity block whose left-click event
// "Click" targets "tri" and runs the action. At z = 0 the view reaches 10 x tan(fov / 2), about
// 4.14 units, to each side, so the triangle spans the middle row from about a fifth to four
// fifths of the width, and misses the top corners.
// With `bell`, the interactivity block also holds a sound list with the wave sound "Bell", stored
// raw ("7499") as "bell.wav" with those bytes.
Bytes clickable_world(ClickAction action = ClickAction::kTrigger, std::span<const uint8_t> bell = {});
// The mesh "tri" of that file alone: its generation-3 payload, the triangle of material 1.
Bytes clickable_triangle_mesh();
// The same with a sound list holding the given sound codec record (of any codec) when it is not
// empty; the play action names the sound "Bell".
Bytes clickable_world_with_sound(ClickAction action, std::span<const uint8_t> sound_record);

// Loads a world file as the front end does: a fresh download, the bytes through the download
// pipe into the engine object, then the end of the download. Answers the loader's status.
int32_t load_as_front_end(SWworld& world, std::span<const uint8_t> file);

// What the click event of the animated world attaches to "tri".
enum class AnimatedAction {
    kPlay,     // "Animation play" (tag "7448") of the node's first motion, whole
    kArcball,  // "Arcball" (tag "7449"): a trackball with the given channel record
};

// The clickable world with animation: "tri" is a movable mesh of the given keyframe count, an
// animation header of version 4000 comes before a motion expression block with the payload, and
// the left-click event runs the action with the channel record.
Bytes animated_world(AnimatedAction action, int32_t keyframes, std::span<const uint8_t> mebk_payload,
                     std::span<const uint8_t> channel_record);

}  // namespace tvxtest
