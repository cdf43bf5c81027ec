// Fuzz target of drawing surfaces: a sequence of surface and drawing operations with arbitrary
// 32-bit arguments, as Java code of a world can call them (fuzz/support/SurfaceOps.h gives the format).
// There is no display, so text fails quietly.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/SurfaceOps.h"

#include "render/Config.h"
#include "render/surface/Graphics.h"
#include "render/surface/Surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace tvxfuzz;

// A cursor over the fuzz bytes. The index at never passes size, because a read advances it only
// after checking what is left; the unsigned subtraction size - at relies on that and would wrap
// otherwise.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool u8(uint8_t& v) {
        if (at >= size) return false;
        v = data[at++];
        return true;
    }
    bool i32(int32_t& v) {
        if (size - at < 4) return false;
        // Little-endian: the bytes 01 02 00 00 give 513. Each byte is widened to unsigned first,
        // so shifting by 24 cannot overflow a signed int.
        v = int32_t(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                    uint32_t(data[at + 3]) << 24);
        at += 4;
        return true;
    }
    bool args(int32_t (&v)[4]) { return i32(v[0]) && i32(v[1]) && i32(v[2]) && i32(v[3]); }
    // Up to 8 bytes ended by 0 (or by the input's end).
    void text(char (&out)[9]) {
        size_t n = 0;
        uint8_t c = 0;
        while (n < 8 && u8(c) && c != 0) out[n++] = char(c);
        // n is at most 8 here, the last slot of out. After eight characters the loop stops without
        // reading a terminator, so a following zero byte is taken as the next operation's first
        // byte.
        out[n] = '\0';
    }
};

SWsurface* nth(SWsurfaces& list, uint32_t index) {
    const int32_t count = list.getnumelements();
    if (count == 0) return nullptr;
    SWlistnode* n = list.getfirst();
    // The index wraps around the list: 5 among 3 surfaces takes two steps, to the third. The empty
    // list has already returned, which also avoids a modulo by zero.
    for (uint32_t i = index % uint32_t(count); i > 0; --i) n = n->next;
    return static_cast<SWsurface*>(n);
}

SWsurface* add(SWsurfaces& list, int32_t width, int32_t height) {
    if (list.getnumelements() >= kMaxSurfaces) return nullptr;
    // Sizes the list must refuse (negative, or products beyond the cap, also those that wrap in
    // 32 bits) always reach it; large sizes it accepts are left out, as zeroing tens of
    // megabytes under the sanitizers would slow every run down.
    const int64_t pixels = int64_t(width) * height;
    if (width >= 0 && height >= 0 && pixels > kMaxKeptPixels && pixels <= tvx::render::kMaxSurfacePixels)
        return nullptr;
    SWsurface* s = list.addsurface(width, height);
    if (!s) return nullptr;
    // Called for its effect on the surface: the main loop draws through the first entry of the
    // graphics list.
    s->getgraphics();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 16)) return 0;
    SWsurfaces list(nullptr);
    add(list, data[0] % 20, data[1] % 20);
    add(list, data[2] % 20, data[3] % 20);
    Input in{data, size, 4};
    std::vector<unsigned char> scratch;
    uint8_t op = 0, target = 0;
    // Surface and graphics are looked up afresh for each operation, so no pointer is kept across a
    // deletion. Arguments are read even when the lookup gave null, so the way the input splits
    // into operations does not depend on the list's state.
    while (in.u8(op) && in.u8(target)) {
        SWsurface* s = nth(list, target);
        SWgraphics* g = s ? static_cast<SWgraphics*>(s->getgraphicslist()->getfirst()) : nullptr;
        int32_t a[4] = {};
        uint8_t b = 0;
        switch (op % kSurfaceOps) {
        case kSetClip:
        case kClipRect:
        case kDrawLine:
        case kFillRectangle: {
            using Four = void (SWgraphics::*)(int32_t, int32_t, int32_t, int32_t);
            // Indexed by the operation number itself, so the order must follow the constants; the
            // null holds the place of a number these four cases do not use.
            static constexpr Four kFour[] = {&SWgraphics::setclip, &SWgraphics::cliprect, nullptr,
                                             &SWgraphics::drawline, &SWgraphics::drawfilledrectangle};
            if (!in.args(a)) return 0;
            if (g) (g->*kFour[op % kSurfaceOps])(a[0], a[1], a[2], a[3]);
            break;
        }
        case kSetColor: {
            uint8_t r = 0, gr = 0, bl = 0;
            if (!in.u8(r) || !in.u8(gr) || !in.u8(bl)) return 0;
            if (g) g->setcolor(r, gr, bl);
            break;
        }
        case kDrawSurface:
            if (!in.i32(a[0]) || !in.i32(a[1]) || !in.u8(b)) return 0;
            // b may select the target itself, so a surface can be drawn onto itself.
            if (g) g->drawsurface(a[0], a[1], b == 0xFF ? nullptr : nth(list, b));
            break;
        case kAcquire: {
            if (!in.i32(a[0])) return 0;
            const size_t count = uint32_t(a[0]) % (kMaxAcquireBytes + 1);
            scratch.assign(count, 0);
            // When the input runs short, the remaining bytes of scratch stay zero.
            const size_t have = std::min(count, in.size - in.at);
            if (have) std::memcpy(scratch.data(), in.data + in.at, have);
            in.at += have;
            if (s) s->acquire(count ? scratch.data() : nullptr, count);
            break;
        }
        case kRenderWhole:
            if (s) {
                // The extra byte keeps the buffer non-empty even for a surface with no pixels.
                scratch.assign(size_t(s->getwidth()) * size_t(s->getheight()) * 4 + 1, 0);
                s->render(scratch.data(), 0, 0, 0, 0, false, false);
            }
            break;
        case kRenderRows: {
            if (!in.i32(a[0]) || !in.i32(a[1])) return 0;
            const int64_t words = int64_t(a[0]) * a[1];
            // Negative products pass too and get a four-byte buffer, while -2 by -3 counts as 6
            // words and gets 24 bytes.
            if (s && words <= kMaxRenderWords) {
                scratch.assign(size_t(words > 0 ? words : 1) * 4, 0);
                s->render(scratch.data(), a[0], a[1], 0, 0, 0, 0, false, false);
            }
            break;
        }
        case kAddSurface:
            if (!in.i32(a[0]) || !in.i32(a[1])) return 0;
            add(list, a[0], a[1]);
            break;
        case kDeleteSurface:
            list.deletesurface(s);
            break;
        case kRenewGraphics:
            if (s) {
                s->deletegraphics(g);
                s->getgraphics();
            }
            break;
        case kSetFont: {
            char family[9];
            if (!in.u8(b) || !in.i32(a[0])) return 0;
            in.text(family);
            // The cast keeps the low 16 bits, so 65537 arrives as 1.
            if (g) g->setfont(family, b, int16_t(a[0]));
            break;
        }
        case kDrawText: {
            char text[9];
            if (!in.i32(a[0]) || !in.i32(a[1])) return 0;
            in.text(text);
            if (g) g->drawtext(a[0], a[1], text);
            break;
        }
        }
    }
    return 0;
}
