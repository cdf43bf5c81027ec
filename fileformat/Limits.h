// Limits of the file-format layer: caps that keep hostile input from sizing memory or loops, and
// the piece sizes that make memory follow the bytes that really arrive.
#pragma once

#include <cstdint>

namespace tvx::limits {

// ---- the hunk reader ----
// Size of a hunk without a limit (top readers, memory readers, decompressing views).
constexpr int32_t kHunkUnlimited = 2147483647;
// Skips, closes and Put go through the byte source in pieces of this size.
constexpr int32_t kHunkPiece = 4096;
// Characters kept of a NUL-terminated string; the rest is read and dropped.
constexpr int32_t kHunkNulStringCap = 2047;
// A length-prefixed string grows by at most this much per piece, so a corrupt length costs
// memory only as far as bytes really arrive.
constexpr int32_t kHunkStringPiece = 65536;
// GetValues grows its array by at most this many bytes per piece: a count the bytes do not back
// then costs one piece, not the memory it claims.
constexpr int64_t kHunkValuePiece = 65536;
// Read-ahead of a sized hunk: small reads are served from this many bytes fetched at once.
constexpr int32_t kHunkReadAhead = 4096;
// Hunks smaller than this read straight through; a buffer would cost more than it saves.
constexpr int32_t kHunkReadAheadMinSize = 64;

// ---- the LZ decoder ----
// Bytes of decoded history an LZ decoder keeps before the last window's worth slides to the
// front: the window is only 4096 bytes, and a longer history makes the slide rare.
constexpr uint32_t kLzHistory = 65536;

// ---- the tree ----
// A record may join a parent at most this many levels below the tree's top. Deleting a tree
// recurses once per level; a file can otherwise chain every record under the previous one.
constexpr int32_t kMaxTreeDepth = 512;
// File indices beyond this are not registered: far more records than any world holds, and it
// bounds the table (which grows to twice the index) at 64 MB.
constexpr int32_t kMaxFileIndex = 1 << 22;

// ---- interleaved streams ----
// Streams of one interleaved record that hold state at a time. Each costs a memory buffer of at
// least a kilobyte, and a stream number is all it takes to open one; writers interleave a few.
constexpr int32_t kMaxMultiStreams = 16384;
// Packet bytes are moved into their stream's buffer in pieces of this size.
constexpr int32_t kMultiStreamPiece = 2048;

// ---- deflate ----
// Inflated bytes of one deflate block at most: far above any motion or vertex-animation stream,
// and low enough that a small bomb cannot exhaust memory.
constexpr uint32_t kMaxInflatedBytes = 64u * 1024u * 1024u;
// Output piece of the inflater: one deflate window.
constexpr uint32_t kInflateChunk = 32768;

// ---- handle tables ----
// Slots of one handle table: the 20 bits of a handle's slot index.
constexpr uint32_t kHandleSlotBits = 20;
constexpr uint32_t kMaxHandleSlots = 1u << kHandleSlotBits;

}  // namespace tvx::limits
