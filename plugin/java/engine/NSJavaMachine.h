// The Java machine and engines over the browser's Java runtime interface: the machine binds the
// peer class and the data classes once per process; each player's engine starts the page's Java
// code through the instance's peer, delivers world events and page scripts, and tears it down.
#pragma once

#include "plugin/java/engine/JavaEngine.h"
#include "plugin/java/engine/JavaMachine.h"
#include "platform/JavaRuntime.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct NPP_t;

// The browser's answer to "the Java peer of this instance": a global reference, 0 for none.
using JavaPeerSource = jref (*)(NPP_t* instance);

// The member identities the machine looks up, for the engine and the natives.
struct NSJavaIds {
    jref peerclass = 0;
    JRIMethodID init = nullptr, javaEnabled = nullptr, start = nullptr, event = nullptr, callMethod = nullptr,
                destroy = nullptr;

    jref materialdata = 0;
    JRIFieldID md_renderMethod = nullptr, md_ambient = nullptr, md_diffuse = nullptr, md_specular = nullptr;
    JRIFieldID md_kA = nullptr, md_kD = nullptr, md_kS = nullptr, md_smoothness = nullptr, md_transparancy = nullptr,
               md_texOpacity = nullptr, md_bump = nullptr, md_reflection = nullptr, md_selfIllum = nullptr,
               md_refraction = nullptr, md_smoothAngle = nullptr;
    JRIMethodID md_setMaterialConstants = nullptr, md_SetAmbient = nullptr, md_SetDiffuse = nullptr,
                md_SetSpecular = nullptr;

    jref rgb = 0;
    JRIFieldID rgb_R = nullptr, rgb_G = nullptr, rgb_B = nullptr;

    jref mousedata = 0;
    JRIFieldID mouse_x = nullptr, mouse_y = nullptr, mouse_status = nullptr;

    jref vector3 = 0;
    JRIMethodID v3_getX = nullptr, v3_getY = nullptr, v3_getZ = nullptr, v3_setVector = nullptr;

    jref matrix4x4 = 0;
    JRIMethodID m4_getValue = nullptr, m4_setValue = nullptr;

    jref backreport = 0;
    JRIFieldID br_value = nullptr;
};

class CNSJavaMachine : public CJavaMachine {
public:
    // Binds the machine over the environment: TvxErr_NSJavaOff without one, and
    // TvxErr_OurJavaClassMissing when any class or member cannot be looked up.
    CNSJavaMachine(JRIEnv* env, JavaPeerSource peers);
    // Disposes of the seven classes in the order of their look-up; then the engines go.
    ~CNSJavaMachine() override;

    jref GetPluginClass() const { return ids_.peerclass; }
    JRIEnv* GetEnv() const { return env_; }
    const NSJavaIds& GetIds() const { return ids_; }
    JavaPeerSource GetPeerSource() const { return peers_; }

protected:
    bool LoadMachine() override { return true; }
    CJavaEngine* DoCreateEngine(TvxPBrowser* player) override;

private:
    void dispose_classes();

    JRIEnv* env_ = nullptr;
    JavaPeerSource peers_;
    NSJavaIds ids_;
};

class CNSJavaEngine : public CJavaEngine {
public:
    CNSJavaEngine(CNSJavaMachine* machine, TvxPBrowser* player);
    // Gives its handle back; the peer is the browser's.
    ~CNSJavaEngine() override;

    jref GetPeer() const { return peer_; }
    // The handle Java hands back when the start has finished; 0 before the first start.
    uint32_t GetHandle() { return javahandle().get(); }

protected:
    bool DoJavaStartup(const char* startclass) override;
    void DoJavaEvent(const char* javaclass, const char* method, const char* text) override;
    void DoJavaScript(const char* text) override;
    void DoJavaDestroy() override;

private:
    // Fetches the instance's peer on first use; TvxErr_GenericJava when there is none.
    void ensure_peer();
    // A pending Java exception is described, cleared and thrown as TvxErr_GenericJavaException.
    void check_exception();
    // A null reference: the exception check, then TvxErr_GenericJava.
    jref check_pointer(jref ref);
    // A Java string of the text (null: no string).
    jref make_string(const char* text);

    CNSJavaMachine* machine_;
    jref peer_ = 0;
};

// The environment of the latest event call, and whether an event call is running: read by the
// text-drawing native to know that it runs inside an event on the GUI thread.
extern std::atomic<uintptr_t> magic_env;
extern std::atomic<int32_t> magic_inside;
