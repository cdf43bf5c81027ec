// Seed corpus of the drawing-surface operations: hand-written sequences of clips, lines,
// rectangles, surfaces drawn onto others and onto themselves, pixels in and out, and the
// arguments that overflow 32-bit sums.
#include "fuzz/support/SurfaceOps.h"
#include "fuzz/seeds/Seeds.h"

#include <cstdint>
#include <limits>

namespace {

using namespace tvxfuzz;
using tvxtest::ByteWriter;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Two surfaces of the given sizes, then the operations.
ByteWriter start(uint8_t w0, uint8_t h0, uint8_t w1, uint8_t h1) {
    ByteWriter out;
    out.u8(w0).u8(h0).u8(w1).u8(h1);
    return out;
}

ByteWriter& op(ByteWriter& out, SurfaceOp code, uint8_t target, std::initializer_list<int32_t> args = {}) {
    out.u8(code).u8(target);
    for (int32_t a : args) out.i32(a);
    return out;
}

}  // namespace

TVX_SEEDS(surfaces) {
    {
        ByteWriter w = start(16, 12, 8, 8);
        op(w, kSetColor, 0).u8(0x10).u8(0x20).u8(0x30);
        op(w, kFillRectangle, 0, {1, 1, 6, 5});
        op(w, kDrawLine, 0, {0, 0, 15, 11});
        op(w, kSetClip, 0, {2, 2, 10, 6});
        op(w, kClipRect, 0, {4, 0, 20, 20});
        op(w, kDrawLine, 0, {15, 0, 0, 11});
        op(w, kDrawSurface, 1, {2, 3}).u8(0);
        op(w, kRenderWhole, 1);
        op(w, kRenderRows, 1, {4, 4});
        add(w.bytes());
    }
    {
        // A picture with a transparent key, drawn onto the other surface and onto itself.
        ByteWriter w = start(4, 3, 6, 6);
        op(w, kAcquire, 0, {48});
        for (int i = 0; i < 12; ++i) w.u32(i == 8 ? 0x00ABCDEFu : 0xFF000000u + uint32_t(i));
        op(w, kDrawSurface, 1, {1, 1}).u8(0);
        op(w, kDrawSurface, 0, {1, 0}).u8(0);
        op(w, kDrawSurface, 0, {-1, 1}).u8(0);
        op(w, kDrawSurface, 1, {0, 0}).u8(0xFF);
        op(w, kAcquire, 1, {7});
        w.raw(std::string_view("short!!"));
        op(w, kRenderRows, 0, {3, 5});
        op(w, kRenderRows, 0, {-1, 5});
        add(w.bytes());
    }
    {
        // Sums beyond 32 bits and the longest lines.
        ByteWriter w = start(19, 1, 1, 19);
        op(w, kSetClip, 0, {kMax, kMax, kMax, kMax});
        op(w, kSetClip, 0, {kMin, kMin, kMin, kMin});
        op(w, kSetClip, 0, {-5, -5, 40, 40});
        op(w, kDrawLine, 0, {kMin, 0, kMax, 0});
        op(w, kDrawLine, 1, {0, kMin, 0, kMax});
        op(w, kDrawLine, 0, {kMin, kMin, kMax, kMax});
        op(w, kFillRectangle, 0, {kMin, kMin, kMax, kMax});
        op(w, kDrawSurface, 0, {kMax - 1, 0}).u8(1);
        op(w, kClipRect, 1, {kMin, kMin, -1, -1});
        op(w, kDrawLine, 1, {0, 0, 0, 18});
        add(w.bytes());
    }
    {
        // Surfaces made and deleted, contexts renewed, fonts and text without a display.
        ByteWriter w = start(0, 5, 3, 0);
        op(w, kAddSurface, 0, {-1, 4});
        op(w, kAddSurface, 0, {65536, 65536});
        op(w, kAddSurface, 0, {4096, 4096});
        op(w, kAddSurface, 0, {9, 7});
        op(w, kDeleteSurface, 0);
        op(w, kRenewGraphics, 1);
        op(w, kSetFont, 1).u8(6).i32(50).raw(std::string_view("Helvet")).u8(0);
        op(w, kDrawText, 1, {2, 5}).raw(std::string_view("Hi")).u8(0);
        op(w, kFillRectangle, 1, {0, 0, 9, 7});
        op(w, kRenderWhole, 1);
        op(w, kDeleteSurface, 5);
        op(w, kDeleteSurface, 0);
        op(w, kDrawLine, 0, {0, 0, 3, 3});
        add(w.bytes());
    }
}
