// The native of the class loader com/tarvex/NNTarvexClassLoader: the bytes of a class the world
// knows, first the viewer's own API classes, then those the world file carries.
#include "plugin/java/engine/EmbeddedClasses.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/java/Conversions.h"
#include "plugin/java/NativeFrame.h"
#include "plugin/java/Natives.h"
#include "world/resources/JavaClass.h"

#include <cstring>
#include <memory>

namespace tvx::plugin::natives {

jref Java_com_tarvex_NNTarvexClassLoader_getClass(JRIEnv* env, jref, jint tarv, jref name) {
    const Text text = Java2CText(env, name);
    if (!text) return 0;
    // The API classes are the viewer's and live as long as it: they are served without the
    // instance, so that Java code still running when its instance goes (a start class's thread,
    // interrupted) finds them and its calls fail as the API says, with IllegalStateException,
    // instead of its class space losing the classes it has not loaded yet.
    for (const EmbeddedJavaClass& c : embedded_java_classes())
        if (std::strcmp(c.name, text.get()) == 0)
            return ByteArrayOut(env, reinterpret_cast<const int8_t*>(c.image), jint(c.size));
    std::unique_ptr<int8_t[]> bytes;
    uint32_t size = 0;
    {
        // The world's reader appends classes on the GUI thread: the list is read, and the class
        // copied, under the bracket; the Java array is made after leaving.
        NativeFrame frame(tarv);
        if (!frame) return 0;
        const SWjavaclassnode* c = frame.world()->findjavaclass(text.get());
        if (!c || !c->getimage() || c->getsize() == 0 || c->getsize() > tvx::plugin::kMaxJavaClassBytes) return 0;
        size = c->getsize();
        bytes = std::make_unique<int8_t[]>(size);
        std::memcpy(bytes.get(), c->getimage(), size);
    }
    return ByteArrayOut(env, bytes.get(), jint(size));
}

}  // namespace tvx::plugin::natives
