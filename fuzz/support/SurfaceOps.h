// The byte format of the drawing-surface fuzz target, shared with its seed writer. Four bytes
// give the sizes of two surfaces (each value mod 20), then operations follow: an opcode byte, a
// target byte (the surface at that position of the list, mod its length) and the operation's
// arguments, 32-bit integers little-endian. Input that ends inside an operation ends the run.
#pragma once

#include <cstdint>

namespace tvxfuzz {

enum SurfaceOp : uint8_t {
    kSetClip = 0,         // x, y, w, h
    kClipRect,            // x, y, w, h
    kSetColor,            // r, g, b as three bytes
    kDrawLine,            // x0, y0, x1, y1
    kFillRectangle,       // x0, y0, x1, y1
    kDrawSurface,         // x, y, then a byte: the source's list position, 0xFF for none
    kAcquire,             // byte count (mod kMaxAcquireBytes + 1); the bytes follow, what is missing is 0
    kRenderWhole,         // nothing
    kRenderRows,          // destination width, rows (skipped when the buffer would be too large)
    kAddSurface,          // width, height
    kDeleteSurface,       // nothing: deletes the target
    kRenewGraphics,       // nothing: deletes the target's context and makes a new one
    kSetFont,             // style byte, size (32 bits, cut to 16), then a family of up to 8 bytes, 0-ended
    kDrawText,            // x, y, then a text of up to 8 bytes, 0-ended
    kSurfaceOps
};

constexpr uint32_t kMaxAcquireBytes = 2048;
constexpr int64_t kMaxRenderWords = 1 << 16;
// Surfaces larger than this (and within the list's own cap) are not asked for, so that runs stay fast.
constexpr int64_t kMaxKeptPixels = 4096;
constexpr int32_t kMaxSurfaces = 8;

}  // namespace tvxfuzz
