// The natives of the peer class com/tarvex/NNTarvexMain.
#include "plugin/java/engine/JavaEngine.h"
#include "plugin/java/NativeFrame.h"
#include "plugin/java/Natives.h"

namespace tvx::plugin::natives {

// Java's report that the start it was given has finished. It touches only the engine's and the
// player's atomic state, which the gate keeps alive: no bracket. An engine handle that is not
// this instance's engine does nothing, and the player keeps waiting.
void Java_com_tarvex_NNTarvexMain_startFinished(JRIEnv*, jref, jint tarv, jint engine, jbool ok) {
    if (engine == 0) return;
    NativeFrame frame(tarv, NativeFrame::kNoBracket);
    if (!frame) return;
    if (CJavaEngine* e = frame.engine(engine)) e->JavaStartupComplete(ok != 0);
}

}  // namespace tvx::plugin::natives
