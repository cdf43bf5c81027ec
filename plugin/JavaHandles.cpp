// The process's table of handles for Java.
#include "plugin/JavaHandles.h"

tvx::HandleTable& JavaHandles() {
    static tvx::HandleTable table;
    return table;
}

CJavaEngine* FindJavaEngine(uint32_t handle) {
    return static_cast<CJavaEngine*>(JavaHandles().lookup(handle, kJavaHandleEngine));
}
