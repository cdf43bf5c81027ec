// The natives of com/tarvex/SurfaceGfx: off-screen drawing surfaces and drawing contexts for
// Java's drawing classes, and the GUI thread's side of the text mailbox. Every native takes the
// world bracket, so that a context or surface that another thread deletes is never drawn into.
#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/JavaHandles.h"
#include "plugin/Limits.h"
#include "plugin/java/engine/NSJavaMachine.h"
#include "plugin/java/Conversions.h"
#include "plugin/java/NativeFrame.h"
#include "plugin/java/Natives.h"
#include "plugin/java/SurfaceDrawing.h"
#include "plugin/java/TextMailbox.h"
#include "render/surface/Graphics.h"
#include "render/surface/Surface.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <vector>


using tvx::plugin::MailboxService;

namespace tvx::plugin::natives {

namespace {

std::span<const int32_t> elements(const ArrayIn& array) {
    return array ? std::span<const int32_t>(array.ints(), size_t(std::max<jint>(array.length(), 0)))
                 : std::span<const int32_t>();
}

// One drawing operation on a live context of the calling instance's world.
template <class Op>
void with_graphics(jint tarv, jint graphics, Op&& op) {
    if (graphics == 0) return;
    NativeFrame frame(tarv);
    if (SWgraphics* g = frame.graphics(graphics)) op(*g);
}

}  // namespace

}  // namespace tvx::plugin::natives

namespace tvx::plugin {

// The tick's side of the mailbox: the posted context is looked up again now, under the bracket of
// the world that owns it, since it may have gone since the post. A world busy longer than the
// tick may wait keeps the post for a later tick.
MailboxService DrawPostedText(void*, uint32_t graphics, int32_t x, int32_t y, const char* text) {
    // A live handle's owner is a live world: worlds go only on this thread, and give back their
    // handles first.
    SWworld* world = FindJavaHandleOwner(graphics, kJavaHandleGraphics);
    if (!world) return MailboxService::kDropped;
    if (!world->trygetviewobjcontrol(std::chrono::milliseconds(tvx::plugin::kTickBracketWaitMs)))
        return MailboxService::kDeferred;
    SWgraphics* g = FindJavaGraphics(graphics, world);
    if (g) tvx::plugin::DrawText(*g, x, y, text);
    world->releaseviewobjcontrol();
    return g ? MailboxService::kDrawn : MailboxService::kDropped;
}

}  // namespace tvx::plugin

namespace tvx::plugin::natives {

// ---- surfaces ----

jint Java_com_tarvex_SurfaceGfx_addSurface(JRIEnv*, jref, jint tarv, jint width, jint height) {
    if (!tvx::plugin::SurfaceSizeAllowed(width, height)) return 0;
    NativeFrame frame(tarv);
    SWsurfaces* surfaces = frame ? frame.world()->getsurfaces() : nullptr;
    if (!surfaces || !tvx::plugin::SurfaceRoomFor(*surfaces, width, height)) return 0;
    SWsurface* surface = surfaces->addsurface(width, height);
    const jint handle = frame.handle(surface);
    // A surface Java could not name would hold its memory until the world goes.
    if (surface && handle == 0) surfaces->deletesurface(surface);
    return handle;
}

void Java_com_tarvex_SurfaceGfx_delSurface(JRIEnv*, jref, jint tarv, jint surface) {
    NativeFrame frame(tarv);
    SWsurface* s = frame.surface(surface);
    if (!s) return;
    if (SWsurfaces* surfaces = frame.world()->getsurfaces()) surfaces->deletesurface(s);
}

jbool Java_com_tarvex_SurfaceGfx_setContent(JRIEnv* env, jref, jint tarv, jint surface, jint, jint, jref pixels) {
    if (surface == 0 || !pixels) return false;
    // The surface's own size counts; the width and height Java passes are not used.
    const ArrayIn array(env, pixels);
    if (!array) return false;
    NativeFrame frame(tarv);
    SWsurface* s = frame.surface(surface);
    return s && tvx::plugin::SetSurfaceContent(*s, elements(array));
}

jref Java_com_tarvex_SurfaceGfx_getContent(JRIEnv* env, jref, jint tarv, jint surface) {
    if (surface == 0) return 0;
    std::vector<int32_t> pixels;
    {
        NativeFrame frame(tarv);
        SWsurface* s = frame.surface(surface);
        if (!s) return 0;
        tvx::plugin::GetSurfaceContent(*s, pixels);
    }
    return IntArrayOut(env, pixels.data(), jint(pixels.size()));
}

// ---- drawing contexts ----

jint Java_com_tarvex_SurfaceGfx_getGraphics(JRIEnv*, jref, jint tarv, jint surface) {
    NativeFrame frame(tarv);
    SWsurface* s = frame.surface(surface);
    if (!s || !tvx::plugin::GraphicsRoomOn(*s)) return 0;
    SWgraphics* g = s->getgraphics();
    const jint handle = frame.handle(g);
    // A context Java could not name would live as long as its surface.
    if (g && handle == 0) s->deletegraphics(g);
    return handle;
}

jint Java_com_tarvex_SurfaceGfx_delGraphics(JRIEnv*, jref, jint tarv, jint graphics) {
    if (graphics == 0) return 0;
    NativeFrame frame(tarv);
    SWgraphics* g = frame.graphics(graphics);
    if (!g) return 0;
    // Its handle goes with it, whichever way it is deleted.
    if (SWsurface* s = g->getsurface())
        s->deletegraphics(g);
    else
        delete g;
    return 1;
}

void Java_com_tarvex_SurfaceGfx_setColor(JRIEnv*, jref, jint tarv, jint graphics, jint r, jint g, jint b) {
    with_graphics(tarv, graphics, [&](SWgraphics& c) { tvx::plugin::SetColor(c, r, g, b); });
}

void Java_com_tarvex_SurfaceGfx_drawLine(JRIEnv*, jref, jint tarv, jint graphics, jint x1, jint y1, jint x2, jint y2) {
    with_graphics(tarv, graphics, [&](SWgraphics& c) { tvx::plugin::DrawLine(c, x1, y1, x2, y2); });
}

void Java_com_tarvex_SurfaceGfx_drawPolyline(JRIEnv* env, jref, jint tarv, jint graphics, jref xs, jref ys, jint n) {
    if (graphics == 0 || !xs || !ys || n <= 1) return;
    const ArrayIn ax(env, xs);
    const ArrayIn ay(env, ys);
    if (!ax || !ay) return;
    const jint points = std::min(n, tvx::plugin::kMaxJavaPolylinePoints);
    with_graphics(tarv, graphics,
                  [&](SWgraphics& c) { tvx::plugin::DrawPolyline(c, elements(ax), elements(ay), points); });
}

void Java_com_tarvex_SurfaceGfx_drawRect(JRIEnv*, jref, jint tarv, jint graphics, jint x, jint y, jint w, jint h) {
    with_graphics(tarv, graphics, [&](SWgraphics& c) { tvx::plugin::DrawRect(c, x, y, w, h); });
}

void Java_com_tarvex_SurfaceGfx_fillRect(JRIEnv*, jref, jint tarv, jint graphics, jint x, jint y, jint w, jint h) {
    with_graphics(tarv, graphics, [&](SWgraphics& c) { tvx::plugin::FillRect(c, x, y, w, h); });
}

void Java_com_tarvex_SurfaceGfx_setFont(JRIEnv* env, jref, jint tarv, jint graphics, jref family, jint style,
                                        jint size) {
    if (graphics == 0 || !family) return;
    const Text text = Java2CText(env, family);
    if (!text) return;
    with_graphics(tarv, graphics, [&](SWgraphics& c) { tvx::plugin::SetFont(c, text.get(), style, size); });
}

void Java_com_tarvex_SurfaceGfx_drawString(JRIEnv* env, jref, jint tarv, jint graphics, jref text, jint x, jint y) {
    tvx::plugin::TextMailbox& mailbox = tvx::plugin::TheTextMailbox();
    if (graphics == 0 || !text || mailbox.quitting()) return;
    const Text copy = Java2CText(env, text);
    if (!copy) return;
    // On the GUI thread (inside an event call, or any other call into Java), or in the
    // environment of the running event call: drawn at once, under the bracket that an event
    // call may already hold. Waiting there for a tick would wait for ever.
    if (tvx::plugin::OnGuiThread() || reinterpret_cast<uintptr_t>(env) == magic_env.load(std::memory_order_relaxed)) {
        with_graphics(tarv, graphics, [&](SWgraphics& c) { tvx::plugin::DrawText(c, x, y, copy.get()); });
        return;
    }
    // Another thread posts the context's handle and waits outside the gate and the bracket, so
    // that the instance's destruction never waits for a tick that cannot come. Only the handle
    // is checked here, which needs no bracket: the tick looks the context up again when it draws.
    {
        NativeFrame frame(tarv, NativeFrame::kNoBracket);
        if (!frame.graphics(graphics)) return;
        // A Java thread that holds the world's bracket (a Java event handler run by a native's
        // world step) would wait for a tick that can never take the bracket to draw: the text is
        // dropped instead of hanging the thread, the world and the instance's destruction.
        if (frame.world()->heldbythisthread()) return;
    }
    mailbox.post(uint32_t(graphics), x, y, copy.get());
}

jbool Java_com_tarvex_SurfaceGfx_drawImage(JRIEnv*, jref, jint tarv, jint graphics, jint surface, jint x, jint y) {
    if (graphics == 0 || surface == 0) return false;
    NativeFrame frame(tarv);
    SWgraphics* g = frame.graphics(graphics);
    SWsurface* s = frame.surface(surface);
    if (!g || !s) return false;
    tvx::plugin::DrawSurface(*g, x, y, *s);
    return true;
}

void Java_com_tarvex_SurfaceGfx_clipRect(JRIEnv*, jref, jint tarv, jint graphics, jint x, jint y, jint w, jint h) {
    with_graphics(tarv, graphics, [&](SWgraphics& c) { tvx::plugin::ClipRect(c, x, y, w, h); });
}

void Java_com_tarvex_SurfaceGfx_setClip(JRIEnv*, jref, jint tarv, jint graphics, jint x, jint y, jint w, jint h) {
    with_graphics(tarv, graphics, [&](SWgraphics& c) { tvx::plugin::SetClip(c, x, y, w, h); });
}

}  // namespace tvx::plugin::natives
