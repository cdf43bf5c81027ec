// The natives of com/tarvex/TarvUtil that talk to the page, move and look up objects, read and
// write textures, switch cameras and read embedded resources.
#include "plugin/java/JavaDuration.h"
#include "plugin/java/Conversions.h"
#include "plugin/java/NativeFrame.h"
#include "plugin/java/Natives.h"

#include "plugin/player/Browser.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/unix/UnixNSBrowser.h"
#include "render/surface/Surface.h"
#include "scene/Object.h"
#include "scene/textures/Texture.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "world/resources/Resources.h"
#include "world/ui/Window.h"
#include "world/core/World.h"
#include "anim/channels/MovableSync.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace tvx::plugin::natives {

namespace {

// The answer of the three reference look-ups when the instance handle reached no player.
constexpr jint kNoInstanceReference = 1;

// The player's blit lock belongs to the X layer's player; a player without one has no lock.
CUnixNSBrowser* x_player(const NativeFrame& frame) { return dynamic_cast<CUnixNSBrowser*>(frame.player()); }

// The first texture of the world's texture list with exactly this name.
CTvx_Texture* texture_named(SWworld* world, const char* name) {
    CTvx_Object* obj = world->getobj();
    if (!obj || !name) return nullptr;
    for (CTvx_Container* c = obj->GetTexture(); c; c = c->GetNext()) {
        if (!c->HasID(tvx::fourcc("TXTB"))) continue;
        auto* t = static_cast<CTvx_Texture*>(c);
        if (t->GetName() && std::strcmp(t->GetName(), name) == 0) return t;
    }
    return nullptr;
}

// The texel count of a texture that has its texels, else 0.
size_t texel_count(CTvx_Texture* texture) {
    return texture->Get32Bit() ? size_t(texture->GetWidth()) * texture->GetHeight() : 0;
}

// A texture's texels changed: consumers rebuild, the world draws again.
void texels_changed(SWworld* world, CTvx_Texture* texture, bool antialias_now) {
    texture->Invalidate();
    world->SetDirtyFlag(true);
    world->windows().InvalidateAntialiasing(antialias_now);
}

// A node found by name from the world's root, as a handle; 0 for no name or no node.
jint node_reference(JRIEnv* env, jint tarv, jref name) {
    const Text text = Java2CText(env, name);
    if (!text) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    SWnode* root = frame.world()->getrootnode();
    return frame.handle(root ? root->findbyname(text.get()) : nullptr);
}

// What rotate and translate share: the node must be movable, and an event to signal on
// completion must be one of the world's; then the move at once or over time, and the picture's
// anti-aliasing starts over.
template <class AtOnce, class Timed>
void move_node(jint tarv, jint node, double duration, jint event, AtOnce&& at_once, Timed&& timed) {
    if (node == 0) return;
    const JavaDuration d = java_duration(duration);
    NativeFrame frame(tarv);
    if (!frame) return;
    auto* movable = static_cast<SWmovable*>(frame.node(node, kJavaNodeMovable));
    if (!movable) return;
    SWevent* done = nullptr;
    if (event != 0) {
        done = frame.event(event);
        // A motion that could never signal its caller is not started.
        if (!done) return;
    }
    if (d.timed)
        timed(movable, frame.world(), d.ms, done);
    else
        at_once(movable);
    frame.world()->windows().InvalidateAntialiasing(false);
}

// The stop natives: the node's channel ends, then one world step without drawing shows it.
template <class Stop>
void stop_motion(jint tarv, jint node, Stop&& stop) {
    if (node == 0) return;
    NativeFrame frame(tarv);
    if (!frame) return;
    auto* movable = static_cast<SWmovable*>(frame.node(node, kJavaNodeMovable));
    if (!movable) return;
    stop(movable);
    StepWorldWithoutDrawing(frame);
}

// A texture's width or height under the bracket: the GUI thread may free the texture meanwhile.
template <class Side>
jint texture_side(jint tarv, jint texture, Side&& side) {
    if (texture == 0) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    CTvx_Texture* t = frame.texture(texture);
    return t ? jint(side(t)) : 0;
}

}  // namespace

// ---- page and player ----

jbool Java_com_tarvex_TarvUtil_isLoaded(JRIEnv*, jref, jint tarv) {
    NativeFrame frame(tarv, NativeFrame::kNoBracket);
    return frame ? 1 : 0;
}

void Java_com_tarvex_TarvUtil_showDocument(JRIEnv* env, jref, jint tarv, jref url, jref target) {
    const Text link = Java2CText(env, url);
    if (!link) return;
    const Text frame_name = Java2CText(env, target);
    NativeFrame frame(tarv, NativeFrame::kNoBracket);
    if (!frame) return;
    // On a Java thread the link waits in the player's mailbox for the next tick.
    frame.player()->OpenLinkFromJava(link.get(), frame_name.get());
}

void Java_com_tarvex_TarvUtil_stopBlitting(JRIEnv*, jref, jint tarv) {
    NativeFrame frame(tarv, NativeFrame::kNoBracket);
    if (!frame) return;
    if (CUnixNSBrowser* player = x_player(frame)) player->LockBlitterFromJava();
}

void Java_com_tarvex_TarvUtil_resumeBlitting(JRIEnv*, jref, jint tarv) {
    NativeFrame frame(tarv, NativeFrame::kNoBracket);
    if (!frame) return;
    if (CUnixNSBrowser* player = x_player(frame)) player->UnlockBlitterFromJava();
}

void Java_com_tarvex_TarvUtil_setBackground(JRIEnv*, jref, jint tarv, jint texture, jint mode) {
    if (texture == 0) return;
    NativeFrame frame(tarv);
    if (!frame) return;
    CTvx_Texture* t = frame.texture(texture);
    if (!t) return;
    frame.world()->setbackgroundtexture(t, mode);
    frame.world()->windows().InvalidateAntialiasing(false);
}

void Java_com_tarvex_TarvUtil_sendMessage(JRIEnv* env, jref, jint tarv, jref text) {
    const Text message = Java2CText(env, text);
    if (!message) return;
    // Under the bracket: the host's copy of the last message and the page's script call are the
    // GUI thread's too.
    NativeFrame frame(tarv);
    if (!frame) return;
    frame.player()->SendMessageToHost(message.get());
}

// ---- objects ----

jint Java_com_tarvex_TarvUtil_getObjectReference(JRIEnv* env, jref, jint tarv, jref name) {
    return node_reference(env, tarv, name);
}

void Java_com_tarvex_TarvUtil_rotate(JRIEnv*, jref, jint tarv, jint node, jint axis, jfloat angle, jdouble duration,
                                     jbool loop, jint event) {
    if (!std::isfinite(angle)) return;
    move_node(
        tarv, node, duration, event,
        // The axis is a 16-bit value; the engine turns about none for one other than 0, 1 or 2.
        [&](SWmovable* m) { m->rotate(angle, short(axis)); },
        [&](SWmovable* m, SWworld* world, uint32_t ms, SWevent* done) {
            CTvx_Vector angles(0, 0, 0);
            if (axis == 0) angles.x = angle;
            if (axis == 1) angles.y = angle;
            if (axis == 2) angles.z = angle;
            tvx::anim::sync_rotate(m, &world->animruntime(), angles, ms, loop != 0, done);
        });
}

void Java_com_tarvex_TarvUtil_stopRotation(JRIEnv*, jref, jint tarv, jint node) {
    stop_motion(tarv, node, [](SWmovable* m) { tvx::anim::sync_stoprotation(m); });
}

// Scaling is declared for Java but does nothing.
void Java_com_tarvex_TarvUtil_scale(JRIEnv*, jref, jint, jint, jint, jfloat, jdouble, jbool, jint) {}

void Java_com_tarvex_TarvUtil_stopScaling(JRIEnv*, jref, jint, jint) {}

void Java_com_tarvex_TarvUtil_translate(JRIEnv*, jref, jint tarv, jint node, jfloat x, jfloat y, jfloat z,
                                        jdouble duration, jbool loop, jint event) {
    const CTvx_Vector v(x, y, z);
    if (!AllFinite(v)) return;
    move_node(
        tarv, node, duration, event, [&](SWmovable* m) { m->translate(v); },
        [&](SWmovable* m, SWworld* world, uint32_t ms, SWevent* done) { tvx::anim::sync_translate(m, &world->animruntime(), v, ms, loop != 0, done); });
}

void Java_com_tarvex_TarvUtil_stopTranslation(JRIEnv*, jref, jint tarv, jint node) {
    stop_motion(tarv, node, [](SWmovable* m) { tvx::anim::sync_stoptranslation(m); });
}

// ---- textures ----

jint Java_com_tarvex_TarvUtil_getTextureReference(JRIEnv* env, jref, jint tarv, jref name) {
    const Text text = Java2CText(env, name);
    NativeFrame frame(tarv);
    if (frame.unreachable()) return kNoInstanceReference;
    if (!frame || !text) return 0;
    return frame.handle(texture_named(frame.world(), text.get()));
}

jint Java_com_tarvex_TarvUtil_getTextureWidth(JRIEnv*, jref, jint tarv, jint texture) {
    return texture_side(tarv, texture, [](CTvx_Texture* t) { return t->GetWidth(); });
}

jint Java_com_tarvex_TarvUtil_getTextureHeight(JRIEnv*, jref, jint tarv, jint texture) {
    return texture_side(tarv, texture, [](CTvx_Texture* t) { return t->GetHeight(); });
}

jref Java_com_tarvex_TarvUtil_getTexture(JRIEnv* env, jref, jint tarv, jint texture) {
    std::unique_ptr<int32_t[]> copy;
    size_t count = 0;
    {
        NativeFrame frame(tarv);
        if (!frame) return 0;
        if (texture != 0) {
            CTvx_Texture* t = frame.texture(texture);
            if (!t) return 0;
            count = texel_count(t);
            // An array Java could not be given is never copied.
            if (count > size_t(tvx::plugin::kMaxJavaArrayElements)) return 0;
            if (count > 0) {
                copy.reset(new (std::nothrow) int32_t[count]);
                if (!copy) return 0;
                std::memcpy(copy.get(), t->Get32Bit(), count * sizeof(uint32_t));
            }
        }
    }
    // The array is made after the gate is left; texture 0 gives an empty one.
    return IntArrayOut(env, copy.get(), jint(count));
}

void Java_com_tarvex_TarvUtil_setTexture(JRIEnv* env, jref, jint tarv, jint texture, jref texels) {
    if (texture == 0) return;
    const ArrayIn in(env, texels);
    if (!in) return;
    NativeFrame frame(tarv);
    if (!frame) return;
    CTvx_Texture* t = frame.texture(texture);
    if (!t) return;
    // At most the texture's own texels: the surplus of a longer array is ignored, a shorter one
    // overwrites only its own length.
    const size_t n = std::min(texel_count(t), size_t(std::max<jint>(in.length(), 0)));
    if (n > 0) std::memcpy(t->Get32Bit(), in.ints(), n * sizeof(uint32_t));
    texels_changed(frame.world(), t, false);
}

void Java_com_tarvex_TarvUtil_setTextureSurface(JRIEnv*, jref, jint tarv, jint texture, jint surface, jint x, jint y,
                                                jint w, jint h, jbool flag1, jbool flag2, jbyte aa) {
    if (texture == 0 || surface == 0) return;
    NativeFrame frame(tarv);
    if (!frame) return;
    CTvx_Texture* t = frame.texture(texture);
    SWsurface* s = frame.surface(surface);
    if (!t || !s) return;
    // The texture's own buffer and size bound the copy, whatever x, y, w and h say.
    if (uint32_t* texels = t->Get32Bit())
        s->render(reinterpret_cast<unsigned char*>(texels), int32_t(t->GetWidth()), int32_t(t->GetHeight()), x, y, w,
                  h, flag1 != 0, flag2 != 0);
    texels_changed(frame.world(), t, (aa & 1) != 0);
}

void Java_com_tarvex_TarvUtil_setSurfaceTexture(JRIEnv*, jref, jint tarv, jint surface, jint texture, jint x, jint y,
                                                jint, jint, jbool, jbool) {
    if (surface == 0 || texture == 0) return;
    NativeFrame frame(tarv);
    if (!frame) return;
    SWsurface* s = frame.surface(surface);
    CTvx_Texture* t = frame.texture(texture);
    if (!s || !t) return;
    s->acquire(t, x, y);
}

void Java_com_tarvex_TarvUtil_replaceTextureColor(JRIEnv* env, jref, jint tarv, jint texture, jref oldColor,
                                                  jref newColor, jint tolerance) {
    if (texture == 0) return;
    float from[3];
    float to[3];
    if (!RGBIn(env, oldColor, from) || !RGBIn(env, newColor, to)) return;
    const auto rgb = [](const float (&c)[3]) {
        return uint32_t(RGBChannel(c[0])) << 16 | uint32_t(RGBChannel(c[1])) << 8 | RGBChannel(c[2]);
    };
    NativeFrame frame(tarv);
    if (!frame) return;
    CTvx_Texture* t = frame.texture(texture);
    if (!t) return;
    t->ReplaceColor(rgb(from), rgb(to), tolerance);
    texels_changed(frame.world(), t, false);
}

// ---- cameras and resources ----

// Any node of that name: the Java camera class is built on it.
jint Java_com_tarvex_TarvUtil_getCameraReference(JRIEnv* env, jref, jint tarv, jref name) {
    return node_reference(env, tarv, name);
}

void Java_com_tarvex_TarvUtil_setActive(JRIEnv*, jref, jint tarv, jint camera) {
    if (camera == 0) return;
    NativeFrame frame(tarv);
    if (!frame) return;
    auto* c = static_cast<SWcameranode*>(frame.node(camera, kJavaNodeCamera));
    if (!c) return;
    if (SWwindow* window = frame.world()->windows().getfirstwindow()) window->setcamera(c);
}

jint Java_com_tarvex_TarvUtil_getResourceReference(JRIEnv* env, jref, jint tarv, jref name) {
    const Text text = Java2CText(env, name);
    NativeFrame frame(tarv);
    if (frame.unreachable()) return kNoInstanceReference;
    if (!frame || !text) return 0;
    SWresources* resources = frame.world()->getresources();
    return frame.handle(resources ? resources->get(text.get()) : nullptr);
}

jref Java_com_tarvex_TarvUtil_getResource(JRIEnv* env, jref, jint tarv, jint resource) {
    std::unique_ptr<unsigned char[]> bytes;
    uint32_t size = 0;
    {
        NativeFrame frame(tarv);
        if (!frame) return 0;
        if (resource != 0) {
            SWresource* r = frame.resource(resource);
            if (!r) return 0;
            size = r->getcontentsize();
            if (size > uint32_t(tvx::plugin::kMaxJavaArrayElements)) return 0;
            if (size > 0) {
                // Zero-filled: a file that has shrunk since leaves zeros, never stale memory.
                bytes.reset(new (std::nothrow) unsigned char[size]());
                if (!bytes) return 0;
                r->getcontent(bytes.get());
            }
        }
    }
    // Resource 0 gives an empty array.
    return ByteArrayOut(env, reinterpret_cast<const int8_t*>(bytes.get()), jint(size));
}

}  // namespace tvx::plugin::natives
