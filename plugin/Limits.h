// Tunables and limits of the viewer front end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::plugin {

// A world's cursor is shown at this many pixels a side: the cursor bag takes each bank's sprite
// nearest to this size at kCursorBpp bits and shrinks a larger one to it.
constexpr int32_t kCursorSide = 16;
// The colour depth the cursor bag prefers: a full-colour sprite over a reduced one.
constexpr int16_t kCursorBpp = 24;

// A failure's description kept as the dummy Java machine's reason, terminator included.
constexpr unsigned kJavaReasonSize = 512;
// An embed parameter's name is compared in upper case with at most this many characters: a
// longer name is cut and so matches none of the known names.
constexpr unsigned kMaxParamNameLength = 100;
// A key's text for Java: one character, or the decimal digits of any 32-bit code, and the
// terminator.
constexpr size_t kKeyTextSize = 12;

}  // namespace tvx::plugin

namespace tvx::plugin {

// A stream may buffer at most this many bytes: far above any world the viewer can draw, and a
// stream that never ends must not exhaust memory.
constexpr int64_t kMaxStreamBytes = int64_t(256) * 1024 * 1024;
// The instance's temporary directory path, terminator and trailing '/' included.
constexpr size_t kTempPathSize = 255;
// Folder levels below an instance's temporary folder that its removal walks into: a world writes
// only files at its top, so anything deeper was not made by the viewer and stays.
constexpr int kMaxTempFolderDepth = 4;
// What the plug-in answers to every ready-to-write question of a live instance.
constexpr int32_t kWriteReadyBytes = 16384;
// The largest share the progress bar shows while the page's world arrives: the loader's own cap
// (its single-precision 0.99), since a stream that is all there is still to be unpacked.
constexpr float kArrivalProgressCap = 0.99f;

// ---- X layer ----
// Passes of the frame loop in one tick. Each pending state of the player takes one pass and the
// states are few, so a tick normally needs a handful; a state raised again and again from a Java
// thread must not keep the browser's thread in one tick for good.
constexpr int32_t kMaxFramePassesPerTick = 32;
// The upgrade request with its query: the page of the maker's site, the version and the two names.
constexpr size_t kUpgradeUrlSize = 1024;
// The heartbeat of the viewer, in milliseconds.
constexpr unsigned long kTickMilliSecs = 5;
// Browser requests (links, world and sub-world loads, status texts) that threads other than the
// viewer's may leave for the next tick: a world stepped again and again on a Java thread must not
// grow the queue without bound; a request beyond it is dropped.
constexpr size_t kMaxDeferredBrowserRequests = 64;

}  // namespace tvx::plugin

namespace tvx::plugin {

// ---- Java natives ----
// Instance handles live at once: far above the instances a page embeds; each costs a small entry.
constexpr uint32_t kMaxInstanceHandles = 4096;
// How long a timer tick waits for the world bracket, in milliseconds: a Java thread holding it
// longer makes the tick skip its world work rather than stall the browser.
constexpr int kTickBracketWaitMs = 50;

}  // namespace tvx::plugin

namespace tvx::plugin {

// Longest engine text handed to Java as a string, in bytes: no name or text of a world comes
// near it, and the layer's own cap on made strings is higher.
constexpr size_t kMaxJavaStringBytes = 1 << 20;
// Most elements of an int or byte array made for Java: a 4096 x 4096 drawing surface's pixels,
// the largest image a native hands out.
constexpr int32_t kMaxJavaArrayElements = 4096 * 4096;

}  // namespace tvx::plugin

namespace tvx::plugin {

// ---- com/tarvex/NNTarvexClassLoader ----
// Longest class served to Java, in bytes: far above any class a world carries, and the bytes come
// from the world file.
constexpr uint32_t kMaxJavaClassBytes = 4u * 1024 * 1024;

// ---- com/tarvex/device/Device ----
// Mouse devices Java may keep in one world: far above what any Java code reads at once; each costs
// memory and a look at every mouse event.
constexpr int32_t kMaxJavaMouseDevices = 1024;

}  // namespace tvx::plugin

// ---- com/tarvex/SurfaceGfx ----
namespace tvx::plugin {

// Largest side of a surface that Java may make: the largest window the host makes. A surface is
// width x height words, so this bounds what one call can allocate.
constexpr int32_t kMaxJavaSurfaceSide = 4096;
// Pixels of all the surfaces of one world together: four of the largest (256 MB). Surfaces are
// native memory that the Java heap's own limit does not count, so a Java loop must not grow them
// without bound.
constexpr int64_t kMaxJavaSurfacePixels = int64_t(4) * kMaxJavaSurfaceSide * kMaxJavaSurfaceSide;
// Drawing contexts on one surface: far above what drawing code keeps at once, each native memory
// that lives until it is deleted.
constexpr int32_t kMaxJavaGraphicsPerSurface = 1024;
// Most points of one polyline from Java: every line is drawn under the world's bracket, so a call
// may not hold it without bound.
constexpr int32_t kMaxJavaPolylinePoints = 1 << 20;

}  // namespace tvx::plugin

// ---- com/tarvex/TarvUtil ----
namespace tvx::plugin {

// Sub-world loads a Java thread may leave for the next tick: a Java loop must not grow the queue
// without bound; a load beyond it is refused.
constexpr size_t kMaxJavaSubWorldLoads = 64;

}  // namespace tvx::plugin
