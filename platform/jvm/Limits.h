// Bounds of the Java runtime layer.
#pragma once

#include <cstdint>

namespace tvx::jvm {

// Heap of the one runtime: no world's Java has use for more, and running out is then an
// OutOfMemoryError in Java rather than the machine's memory.
constexpr int kHeapMiB = 256;
// Longest class, member or signature name accepted, in bytes (the class file format's own cap).
constexpr int32_t kMaxNameBytes = 65535;
// Longest string made from bytes: far above any text a world or page hands over.
constexpr int32_t kMaxStringBytes = 16 * 1024 * 1024;
// Parameters of one method signature (the class file format's own cap).
constexpr int kMaxParameters = 255;
// Distinct member identities of the process: far above what the plug-in and its natives use.
constexpr size_t kMaxMembers = 65536;
// Run-time classes remembered per member identity; more are resolved on every use.
constexpr size_t kMaxClassesPerMember = 64;
// What the runtime says while it starts, kept to tell a failed start: its reasons take a few lines.
constexpr size_t kMaxStartTextBytes = 4096;
// Nested local frames of one thread.
constexpr size_t kMaxLocalFrames = 4096;

}  // namespace tvx::jvm
