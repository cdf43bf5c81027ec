// The runtime Java machine and engine: look-ups, peer calls in local frames, and the checks that
// turn a Java failure into a program exception.
#include "plugin/java/engine/NSJavaMachine.h"

#include "plugin/player/Browser.h"
#include "plugin/browser/ErrorManager.h"
#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/JavaHandles.h"
#include "plugin/browser/NSPluginInstance.h"

#include <climits>
#include <cstring>

// Binds the viewer to the browser's Java through the JRI function table. The machine looks up its
// classes, methods and fields once, in its constructor, and its engines read the resulting ids. An
// engine fetches a peer object for its plug-in instance at the first start or script, keeps it,
// and makes its start, event, script and destroy calls on it inside local frames. A Java exception
// left by a call becomes a program exception, except after destroy, where it is only cleared.
// Events do not fetch the peer themselves, so a start must have come before them.
std::atomic<uintptr_t> magic_env{0};
std::atomic<int32_t> magic_inside{0};

namespace {

using JavaError = TarvexErrException<TarvexErrUnspecified>;

// References made by a peer call are released when the call is over.
class LocalFrame {
public:
    // A push that answers 0 is remembered, so the destructor leaves the frame stack alone; an
    // unmatched pop would end an outer frame.
    explicit LocalFrame(JRIEnv* env) : env_(env), pushed_(env->functions->PushLocalFrame(env) != 0) {}
    ~LocalFrame() {
        if (pushed_) env_->functions->PopLocalFrame(env_);
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JRIEnv* env_;
    bool pushed_;
};

// Look-ups that must all succeed: the first failure clears the Java exception and throws.
class Lookup {
public:
    explicit Lookup(JRIEnv* env) : env_(env), f_(env->functions) {}

    jref cls(const char* name) { return checked(f_->FindClass(env_, name)); }
    // The argument is evaluated first, so a missing class throws in cls before a null could reach
    // NewGlobalRef.
    jref global(jref local) { return checked(f_->NewGlobalRef(env_, local)); }
    JRIMethodID method(jref c, const char* name, const char* sig) { return checked(f_->GetMethodID(env_, c, name, sig)); }
    JRIFieldID field(jref c, const char* name, const char* sig) { return checked(f_->GetFieldID(env_, c, name, sig)); }

private:
    template <typename T>
    T checked(T value) {
        // A value that came with a pending exception counts as a failure too. The exception is
        // cleared before the throw, so the clean-up calls that follow do not run with it pending.
        if (!value || f_->ExceptionOccurred(env_)) {
            f_->ExceptionClear(env_);
            throw JavaError(TvxErr_OurJavaClassMissing);
        }
        return value;
    }

    JRIEnv* env_;
    const JRIFunctions* f_;
};

}  // namespace

CNSJavaMachine::CNSJavaMachine(JRIEnv* env, JavaPeerSource peers) : peers_(peers) {
    if (!env) throw JavaError(TvxErr_NSJavaOff);
    // Must be set before the first look-up: dispose_classes does nothing while env_ is null, and a
    // failure half-way would then leave global references behind.
    env_ = env;
    try {
        // The classes' local references go with the frame; the kept ones are global.
        const LocalFrame frame(env);
        Lookup l(env);
        NSJavaIds& d = ids_;
        d.peerclass = l.global(l.cls("com/tarvex/NNTarvexMain"));
        d.init = l.method(d.peerclass, "init", "()V");
        d.javaEnabled = l.method(d.peerclass, "javaEnabled", "()Z");
        // The int in this signature carries the engine's handle, filled in by DoJavaStartup.
        d.start = l.method(d.peerclass, "start", "(Ljava/lang/String;I)Z");
        d.event = l.method(d.peerclass, "event", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
        d.callMethod = l.method(d.peerclass, "callMethod", "(Ljava/lang/String;)V");
        d.destroy = l.method(d.peerclass, "destroy", "()V");

        d.materialdata = l.global(l.cls("com/tarvex/world/MaterialData"));
        d.md_renderMethod = l.field(d.materialdata, "renderMethod", "I");
        d.md_ambient = l.field(d.materialdata, "ambient", "Lcom/tarvex/world/RGB;");
        d.md_diffuse = l.field(d.materialdata, "diffuse", "Lcom/tarvex/world/RGB;");
        d.md_specular = l.field(d.materialdata, "specular", "Lcom/tarvex/world/RGB;");
        d.md_kA = l.field(d.materialdata, "kA", "F");
        d.md_kD = l.field(d.materialdata, "kD", "F");
        d.md_kS = l.field(d.materialdata, "kS", "F");
        d.md_smoothness = l.field(d.materialdata, "smoothness", "F");
        d.md_transparancy = l.field(d.materialdata, "transparancy", "F");
        d.md_texOpacity = l.field(d.materialdata, "texOpacity", "F");
        d.md_bump = l.field(d.materialdata, "bump", "F");
        d.md_reflection = l.field(d.materialdata, "reflection", "F");
        d.md_selfIllum = l.field(d.materialdata, "selfIllum", "F");
        d.md_refraction = l.field(d.materialdata, "refraction", "F");
        d.md_smoothAngle = l.field(d.materialdata, "smoothAngle", "F");
        // One int and eleven floats, the same make-up as renderMethod and the eleven float fields
        // above. A method is found by name and signature together, so a Java class that differs in
        // one letter makes the whole machine fail.
        d.md_setMaterialConstants = l.method(d.materialdata, "setMaterialConstants", "(IFFFFFFFFFFF)V");
        d.md_SetAmbient = l.method(d.materialdata, "SetAmbient", "(FFF)V");
        d.md_SetDiffuse = l.method(d.materialdata, "SetDiffuse", "(FFF)V");
        d.md_SetSpecular = l.method(d.materialdata, "SetSpecular", "(FFF)V");

        d.rgb = l.global(l.cls("com/tarvex/world/RGB"));
        d.rgb_R = l.field(d.rgb, "R", "F");
        d.rgb_G = l.field(d.rgb, "G", "F");
        d.rgb_B = l.field(d.rgb, "B", "F");

        d.mousedata = l.global(l.cls("com/tarvex/device/MouseData"));
        d.mouse_x = l.field(d.mousedata, "x", "I");
        d.mouse_y = l.field(d.mousedata, "y", "I");
        d.mouse_status = l.field(d.mousedata, "status", "S");

        d.vector3 = l.global(l.cls("com/tarvex/math/Vector3"));
        d.v3_getX = l.method(d.vector3, "getX", "()F");
        d.v3_getY = l.method(d.vector3, "getY", "()F");
        d.v3_getZ = l.method(d.vector3, "getZ", "()F");
        d.v3_setVector = l.method(d.vector3, "setVector", "(FFF)V");

        d.matrix4x4 = l.global(l.cls("com/tarvex/math/Matrix4x4"));
        d.m4_getValue = l.method(d.matrix4x4, "getValue", "(II)F");
        d.m4_setValue = l.method(d.matrix4x4, "setValue", "(IIF)V");

        d.backreport = l.global(l.cls("com/tarvex/BackReport"));
        d.br_value = l.field(d.backreport, "value", "I");
    } catch (...) {
        // The destructor does not run for a machine that was never made.
        dispose_classes();
        throw;
    }
}

CNSJavaMachine::~CNSJavaMachine() { dispose_classes(); }

void CNSJavaMachine::dispose_classes() {
    if (!env_) return;
    // The loop goes over the addresses of the slots, so each can be set to 0 and a second run
    // disposes of nothing twice. A class added to the ids needs its slot here, or its global
    // reference is never given back.
    for (jref* c : {&ids_.peerclass, &ids_.materialdata, &ids_.rgb, &ids_.mousedata, &ids_.vector3, &ids_.matrix4x4,
                    &ids_.backreport}) {
        if (*c) env_->functions->DisposeGlobalRef(env_, *c);
        *c = 0;
    }
}

CJavaEngine* CNSJavaMachine::DoCreateEngine(TvxPBrowser* player) { return new CNSJavaEngine(this, player); }

CNSJavaEngine::CNSJavaEngine(CNSJavaMachine* machine, TvxPBrowser* player) : CJavaEngine(player), machine_(machine) {}

CNSJavaEngine::~CNSJavaEngine() { javahandle().release(); }

void CNSJavaEngine::check_exception() {
    JRIEnv* env = machine_->GetEnv();
    if (!env->functions->ExceptionOccurred(env)) return;
    // Describing comes before clearing, which would leave nothing to describe.
    env->functions->ExceptionDescribe(env);
    env->functions->ExceptionClear(env);
    throw JavaError(TvxErr_GenericJavaException);
}

jref CNSJavaEngine::check_pointer(jref ref) {
    if (ref) return ref;
    // A null with an exception pending ends in the exception error thrown here; a null without one
    // falls through to the general error below.
    check_exception();
    throw JavaError(TvxErr_GenericJava);
}

jref CNSJavaEngine::make_string(const char* text) {
    // Callers pass the 0 on to check_pointer, which throws. Where a null text is allowed it must
    // be replaced first, as DoJavaEvent does for its third argument.
    if (!text) return 0;
    JRIEnv* env = machine_->GetEnv();
    // The bound keeps the conversion to jint below from overflowing into a negative length.
    const size_t length = strnlen(text, size_t(INT_MAX));
    return env->functions->NewStringUTF(env, text, jint(length));
}

void CNSJavaEngine::ensure_peer() {
    if (peer_) return;
    TvxPBrowser* player = GetBrowser();
    auto* instance = player ? dynamic_cast<CNSPluginInstance*>(player->GetInstance()) : nullptr;
    JavaPeerSource peers = machine_->GetPeerSource();
    // On a missing player, instance, NPP or peer source peer_ stays empty and the throw below
    // follows; the next call tries again.
    if (instance && instance->GetNPP() && peers) peer_ = peers(instance->GetNPP());
    if (!peer_) throw JavaError(TvxErr_GenericJava);
}

bool CNSJavaEngine::DoJavaStartup(const char* startclass) {
    JRIEnv* env = machine_->GetEnv();
    const JRIFunctions* f = env->functions;
    const NSJavaIds& ids = machine_->GetIds();
    // Comes before the frame is pushed: a local reference made inside the frame would end with it,
    // while peer_ is kept for later calls.
    ensure_peer();
    const LocalFrame frame(env);
    jref cls = 0;
    if (startclass) cls = check_pointer(make_string(startclass));
    f->CallMethod(env, peer_, ids.init, nullptr);
    check_exception();
    const jbool enabled = f->CallMethodBoolean(env, peer_, ids.javaEnabled, nullptr);
    check_exception();
    // Throws instead of answering false, because ExecuteJavaStartup takes false as a start that
    // needs no report and sets the engine running.
    if (!enabled) throw JavaError(TvxErr_GenericJava);
    if (cls) {
        // Owned by the player's world: a start report reaches the engine only through the
        // instance that started it.
        TvxPBrowser* player = GetBrowser();
        const uint32_t handle = JavaHandleOf(static_cast<CJavaEngine*>(this), player ? player->GetWorld() : nullptr);
        JRIValue args[2];
        args[0].l = cls;
        args[1].i = jint(handle);
        // The engine is already in the starting state here, so a report that arrives before this
        // call returns is accepted.
        f->CallMethodBoolean(env, peer_, ids.start, args);  // the answer is not used
        check_exception();
    }
    // True leaves the engine starting until Java reports back; false, for a start without a class,
    // lets it run at once.
    return cls != 0;
}

void CNSJavaEngine::DoJavaEvent(const char* javaclass, const char* method, const char* text) {
    JRIEnv* env = machine_->GetEnv();
    const LocalFrame frame(env);
    JRIValue args[3];
    args[0].l = check_pointer(make_string(javaclass));
    args[1].l = check_pointer(make_string(method));
    args[2].l = check_pointer(make_string(text ? text : ""));
    // Raised only after the three strings are made, since a throw from check_pointer would
    // otherwise leave it at 1. magic_env keeps its value after the call, so this flag alone tells
    // whether an event is running.
    magic_inside.store(1, std::memory_order_relaxed);
    magic_env.store(reinterpret_cast<uintptr_t>(env), std::memory_order_relaxed);
    env->functions->CallMethod(env, peer_, machine_->GetIds().event, args);
    // Lowered before the check, which may throw and skip whatever follows it.
    magic_inside.store(0, std::memory_order_relaxed);
    check_exception();
}

void CNSJavaEngine::DoJavaScript(const char* text) {
    JRIEnv* env = machine_->GetEnv();
    // A script is forwarded in every state, even before any start, so the peer may still have to
    // be fetched here.
    ensure_peer();
    const LocalFrame frame(env);
    JRIValue args[1];
    args[0].l = check_pointer(make_string(text));
    env->functions->CallMethod(env, peer_, machine_->GetIds().callMethod, args);
    check_exception();
}

void CNSJavaEngine::DoJavaDestroy() {
    // Without a peer no start or script has reached Java, so there is nothing to end. The peer is
    // kept after destroy, and a start that follows a non-final shutdown uses it again.
    if (!peer_) return;
    JRIEnv* env = machine_->GetEnv();
    const LocalFrame frame(env);
    env->functions->CallMethod(env, peer_, machine_->GetIds().destroy, nullptr);
    // No check, as the state machine expects; what is pending must not silence the next calls.
    env->functions->ExceptionClear(env);
}
