// The frame every Java native runs in: the instance handle taken through the native gate to the
// instance, its player and its world; the world bracket; the look-ups of object handles by kind
// and the handles of objects handed to Java; the one world step that natives run.
//
// How to write a native
// ---------------------
// 1. Add its row to platform/JavaNatives.def, in its class's block:
//        TVX_NATIVE(com_tarvex_NNTarvexMain, startFinished, "(IIZ)V", void, 0, jint, jint, jbool)
//    The row declares the implementation (plugin/java/Natives.h), makes the exported stub
//    Java_com_tarvex_NNTarvexMain_startFinished_stub, its registration string and the host's
//    trampoline; nothing else is edited to bind it. The signature is checked against the C++
//    types when the stubs compile.
// 2. Define the implementation in namespace tvx::plugin::natives, in the .cpp of its class's natives:
//        void Java_com_tarvex_NNTarvexMain_startFinished(JRIEnv*, jref, jint tarv, jint engine, jbool ok) {
//            if (engine == 0) return;
//            NativeFrame frame(tarv, NativeFrame::kNoBracket);
//            if (!frame) return;
//            if (CJavaEngine* e = frame.engine(engine)) e->JavaStartupComplete(ok != 0);
//        }
// 3. The rules every native keeps:
//    - Read every Java argument (strings, arrays, Vector3, Matrix4x4, RGB, MaterialData, MouseData)
//      with the conversions of plugin/java/Conversions.h BEFORE the frame is made: Java code (a
//      data-class method overridden by a world's class) must never run while the native is inside
//      the gate. A null object or string is never called into; the native gives its default.
//    - Make the frame: NativeFrame frame(tarv) takes the gate and the world bracket; pass
//      kNoBracket only for a native that touches no world object or list. `if (!frame)` the
//      native answers its row's default. frame.unreachable() is true when the handle was not 0
//      but reached no player (the three reference look-ups answer 1 then).
//    - Look objects up through the frame (frame.node(h, kJavaNodeMovable), frame.event(h), ...):
//      a null answer (0, stale, made up, another kind, another world's, a node without the type
//      bits) ends the native with its default. Objects go to Java as frame.handle(object).
//    - Copy what Java is to receive (texts, numbers, arrays) into locals, then frame.leave() (or
//      end the frame's scope), and only then write Java results: new strings and arrays,
//      Vector3/Matrix4x4 out, fields, BackReport.
//    - Refuse a non-finite vector or matrix (AllFinite) before it is written into a transform,
//      a placement or a material. Check every Java size against a cap in plugin/Limits.h before
//      it sizes memory.
//    - Throw nothing on purpose and raise no Java exception: the stub turns a C++ exception into
//      the default result, and an exception Java raised stays pending for the caller.
//    - A native that needs one world step without drawing calls StepWorldWithoutDrawing(frame).
#pragma once

#include "platform/JavaRuntime.h"
#include "plugin/java/engine/JavaHandles.h"
#include "plugin/java/InstanceTable.h"

#include <cstdint>

class CUnixNSPluginInstance;
class TvxPBrowser;
class TvxPWorld;

namespace tvx::plugin::natives {

class NativeFrame {
public:
    enum Bracket : bool { kNoBracket = false, kWithBracket = true };

    // Enters the instance's gate, then takes the world bracket when asked.
    explicit NativeFrame(jint tarv, Bracket bracket = kWithBracket);
    // Releases the bracket, then leaves the gate.
    ~NativeFrame() { leave(); }
    NativeFrame(const NativeFrame&) = delete;
    NativeFrame& operator=(const NativeFrame&) = delete;

    // The handle reached a player and its world, and the frame has not been left.
    explicit operator bool() const { return world_ != nullptr; }
    // A handle other than 0 that reaches no player: never issued, stale, withdrawn, or its
    // instance forgotten. Not while the gate is closed for a moment around a player's
    // replacement: the instance is still there, and the native just finds nothing.
    bool unreachable() const { return tarv_ != 0 && !reached_ && !gate_closed_; }

    CUnixNSPluginInstance* instance() const { return instance_; }
    TvxPBrowser* player() const { return player_; }
    TvxPWorld* world() const { return world_; }
    bool bracketed() const { return bracketed_; }

    // Releases the bracket and leaves the gate; the frame then answers nothing.
    void leave() noexcept;

    // ---- object handles from Java: the object, or null ----
    SWnode* node(jint handle, uint8_t typebits = kJavaNodeAny) const;
    SWevent* event(jint handle) const;
    SWproperty2* property(jint handle) const;
    CTvx_Texture* texture(jint handle) const;
    SWresource* resource(jint handle) const;
    CTvx_SubWorld* subworld(jint handle) const;
    SWsurface* surface(jint handle) const;
    SWgraphics* graphics(jint handle) const;
    CTvx_SpriteBank* spritebank(jint handle) const;
    CTvx_MouseDevice* mousedevice(jint handle) const;
    CJavaEngine* engine(jint handle) const;

    // ---- objects handed to Java: their handle, 0 for none ----
    template <class T>
    jint handle(T* object) const {
        return world_ && object ? jint(JavaHandleOf(object, owner())) : 0;
    }

private:
    const SWworld* owner() const;

    jint tarv_;
    GatePass pass_;
    bool reached_ = false;
    bool gate_closed_ = false;
    bool bracketed_ = false;
    CUnixNSPluginInstance* instance_ = nullptr;
    TvxPBrowser* player_ = nullptr;
    TvxPWorld* world_ = nullptr;
};

// One world step without drawing, for the natives that ask for one. Inside this world's own step
// on the calling thread (a native Java calls from a Java callback of that step) it only derives
// the node transforms, so that the event engine never runs inside itself; otherwise it runs a
// whole step that does not draw. Needs a frame that holds the bracket.
void StepWorldWithoutDrawing(NativeFrame& frame);

}  // namespace tvx::plugin::natives
