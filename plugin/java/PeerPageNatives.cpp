// The natives of the peer class com/tarvex/NNTarvexMain other than the start report: the
// anti-aliasing settings, events and actions by name, the version, the last message, the frame
// count and the focus.
#include "plugin/player/HostWorld.h"
#include "plugin/unix/UnixNSBrowser.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "plugin/java/Conversions.h"
#include "plugin/java/NativeFrame.h"
#include "plugin/java/Natives.h"

#include <cmath>
#include <string>

namespace tvx::plugin::natives {

void Java_com_tarvex_NNTarvexMain_setAntiAliasing(JRIEnv*, jref, jint tarv, jint mode) {
    NativeFrame frame(tarv);
    if (!frame) return;
    // The mode is a 16-bit value: Java's int is cut to its low 16 bits.
    frame.world()->windows().SetAntiAliasing(int16_t(uint16_t(uint32_t(mode))));
}

jint Java_com_tarvex_NNTarvexMain_getAntiAliasing(JRIEnv*, jref, jint tarv) {
    NativeFrame frame(tarv);
    if (!frame) return 0;
    return frame.world()->windows().GetAntiAliasing();  // sign-extended
}

void Java_com_tarvex_NNTarvexMain_setAntiAliasingDelay(JRIEnv*, jref, jint tarv, jdouble milliseconds) {
    // An idle time that is no number, or endless, would stop the idle count for good.
    if (!std::isfinite(milliseconds)) return;
    NativeFrame frame(tarv);
    if (!frame) return;
    frame.world()->windows().SetAntiAliasingIdleTime(milliseconds);
}

jdouble Java_com_tarvex_NNTarvexMain_getAntiAliasingDelay(JRIEnv*, jref, jint tarv) {
    NativeFrame frame(tarv);
    if (!frame) return 1000.0;
    return frame.world()->windows().GetAntiAliasingIdleTime();
}

jbool Java_com_tarvex_NNTarvexMain_triggerEvent(JRIEnv* env, jref, jint tarv, jref name) {
    const Text text = Java2CText(env, name);
    if (!text) return 0;
    // The player's operation takes the bracket itself.
    NativeFrame frame(tarv, NativeFrame::kNoBracket);
    if (!frame) return 0;
    return frame.player()->TriggerEvent(text.get()) ? 1 : 0;
}

jref Java_com_tarvex_NNTarvexMain_getVersion(JRIEnv* env, jref, jint tarv) {
    const char* version = nullptr;
    {
        // A constant text of the instance: no bracket.
        NativeFrame frame(tarv, NativeFrame::kNoBracket);
        if (!frame) return 0;
        version = frame.instance()->GetShortVersionStr();
    }
    return StringOut(env, version);
}

jref Java_com_tarvex_NNTarvexMain_getLastMessage(JRIEnv* env, jref, jint tarv) {
    std::string message;
    {
        // The message is replaced under the bracket, also from other Java threads: it is copied
        // inside it, and the Java string made after leaving.
        NativeFrame frame(tarv);
        if (!frame) return 0;
        const char* last = frame.instance()->GetLastMessage();
        if (!last) return 0;
        message = last;
    }
    return StringOut(env, message.c_str());
}

jint Java_com_tarvex_NNTarvexMain_getFrame(JRIEnv*, jref, jint tarv) {
    NativeFrame frame(tarv);
    if (!frame) return 0;
    return frame.player()->GetFrame();
}

void Java_com_tarvex_NNTarvexMain_setFocus(JRIEnv*, jref, jint tarv) {
    NativeFrame frame(tarv, NativeFrame::kNoBracket);
    if (!frame) return;
    frame.instance()->SetFocus();
}

jint Java_com_tarvex_NNTarvexMain_getActionStatus(JRIEnv* env, jref, jint tarv, jref name) {
    const Text text = Java2CText(env, name);
    if (!text) return -1;
    NativeFrame frame(tarv, NativeFrame::kNoBracket);
    if (!frame) return -1;
    return frame.player()->GetActionStatus(text.get());
}

jbool Java_com_tarvex_NNTarvexMain_triggerAction(JRIEnv* env, jref, jint tarv, jref name, jref signal) {
    const Text event = Java2CText(env, name);
    const Text text = Java2CText(env, signal);
    if (!event || !text) return 0;
    NativeFrame frame(tarv, NativeFrame::kNoBracket);
    if (!frame) return 0;
    return frame.player()->TriggerAction(event.get(), text.get()) ? 1 : 0;
}

}  // namespace tvx::plugin::natives
