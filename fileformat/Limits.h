// Limits of the file-format layer: caps that keep hostile input from sizing memory or loops.
#pragma once

#include <cstdint>

namespace tvx::limits {

// Inflated bytes of one deflate block at most: far above any motion or vertex-animation stream,
// and low enough that a small bomb cannot exhaust memory.
constexpr uint32_t kMaxInflatedBytes = 64u * 1024u * 1024u;
// Output piece of the inflater: one deflate window.
constexpr uint32_t kInflateChunk = 32768;

}  // namespace tvx::limits
