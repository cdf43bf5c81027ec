// Identity of this build of the viewer engine.
#include "platform/BuildInfo.h"

namespace tvx::platform {

const char* engine_build_type() {
#ifdef NDEBUG
    return "release";
#else
    return "debug";
#endif
}

}  // namespace tvx::platform
