// Bounds on what the host accepts from its command line and script.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::host {

// Largest window side: far beyond any page's embed and small enough that a screenshot's
// buffer (4096 x 4096 x 3 bytes) stays modest.
constexpr int kMaxWindowSide = 4096;
// Attributes of one embed; real pages carry a few dozen, and the count must fit the 16-bit argc.
constexpr int kMaxAttributes = 1000;
// Bytes of one write into the plug-in, as a browser hands them over.
constexpr int32_t kMaxWriteBytes = 16384;
// Frames and script frame numbers: about 58 days of 5 ms ticks.
constexpr uint64_t kMaxFrames = 1000000000;
// Longest wait for --frames: one day.
constexpr uint64_t kMaxTimeoutMs = 86400000;
// Script lines: a script is written by hand or by a test; this keeps a wrong file from filling memory.
constexpr int kMaxScriptLines = 100000;
// Longest script line in bytes.
constexpr int kMaxScriptLineBytes = 4096;
// Time to wait for the private X server to name its display: seconds when the machine is idle,
// but a loaded one (a parallel build, other servers starting) has been seen to take over ten; a
// server that never answers is rare, and only costs this wait.
constexpr int kXServerStartMs = 120000;
// Room for the reason a plug-in gives for a failed load: one line of text.
constexpr size_t kLoadFaultTextBytes = 256;
// Time a stopped X server gets to exit before it is killed.
constexpr int kXServerStopMs = 3000;

}  // namespace tvx::host
