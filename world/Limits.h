// Caps on counts that world records and scene-graph walks take from hostile world files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::world {

// Member ids of one named selection: far beyond any authored selection, and small enough that a
// reader that keeps yielding (a stream without a size) cannot make one record loop for long.
constexpr int32_t kMaxSelectionMembers = 1 << 20;

// Bytes of a URL, a base URL or a relative URL: far beyond any real link, and it bounds the
// path normalisation, whose cost grows with the square of the path's length.
constexpr size_t kMaxUrlLength = 8192;

// Characters of a resource file's path: the folder and the base name are cut to this, which
// decides the file's name, as the stored worlds expect.
constexpr size_t kResourcePathCap = 255;
// Bytes a resource is copied in, to the disk and back: the contents never stay in memory.
constexpr uint32_t kResourceCopyPiece = 8192;

// Characters of the Java folder kept in a class's file name, and of the whole file name.
constexpr size_t kJavaFolderCap = 255;
constexpr size_t kJavaClassPathCap = 299;
// Embedded Java classes of one world: far beyond any real world's, and each costs a record.
constexpr int32_t kMaxJavaClasses = 1 << 16;
// How the first refusal of the world's budget names the Java classes, and what becomes of one
// whose image does not fit.
inline constexpr const char* kJavaClassesWhat = "Java classes";
inline constexpr const char* kJavaClassesLeftOut = "classes left out are not there for the page's applets";

// Target names of one tooltip: far beyond any authored tooltip; each costs a list entry, and a
// record of empty names would otherwise make one entry per four bytes.
constexpr int32_t kMaxTooltipTargets = 1 << 16;

// The least change of the progress bar that draws the picture of an arriving file again: at most
// a pixel of a bar up to 1024 pixels long (a window 1280 wide), and at most 1024 pictures however
// finely the file arrives (a write of a few bytes must not cost a whole frame each).
constexpr float kArrivalRedrawStep = 1.0f / 1024.0f;
// Sub-world instances one world holds at once, queued or merged: each merge copies a whole file
// into the world, and a world that loads itself would otherwise grow without end. Authored worlds
// swap in a few rooms or props at a time.
constexpr uint32_t kMaxSubWorldInstances = 256;
// Levels of sub-worlds loaded by sub-worlds (a world's own definitions load level 1): each level
// is a file that names the next, and authored worlds nest one or two.
constexpr uint32_t kMaxSubWorldLevels = 8;

}  // namespace tvx::world
