// The real plug-in shared object exports its four entry points and nothing of the engine it links.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/PluginApi.h"

namespace {

TEST(PluginExports, OnlyTheFourEntryPointsAreVisible) {
    void* library = dlopen(TVX_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"NP_Initialize", "NP_Shutdown", "NP_GetValue", "NP_GetMIMEDescription"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Our exports beside the natives' stubs: for a host that offers Java, and for our host.
    EXPECT_NE(dlsym(library, "Tvx_InstanceJavaHandle"), nullptr);
    using LoadAborted = NPBool (*)(NPP);
    auto aborted = reinterpret_cast<LoadAborted>(dlsym(library, "Tvx_InstanceLoadAborted"));
    ASSERT_NE(aborted, nullptr);
    // No instance, or one the plug-in never made, has aborted nothing.
    NPP_t unknown{};
    EXPECT_EQ(aborted(nullptr), 0);
    EXPECT_EQ(aborted(&unknown), 0);
    // Nor has it a reason to name.
    auto fault = reinterpret_cast<Tvx_InstanceLoadFaultFunc>(dlsym(library, "Tvx_InstanceLoadFault"));
    ASSERT_NE(fault, nullptr);
    char text[8] = "x";
    EXPECT_EQ(fault(nullptr, text, sizeof text), 0u);
    EXPECT_EQ(fault(&unknown, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    // The instance entries reach the browser through the table only; the engine root, the
    // error manager and a mangled engine class stay hidden.
    for (const char* name : {"NPP_New", "NPP_Initialize", "NPN_GetURL", "gTarvexBaseObject", "TvxErrorManager",
                             "JavaMachine", "_ZN10CNSBrowser12NextStreamIDE"})
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
    using GetMime = const char* (*)();
    auto mime = reinterpret_cast<GetMime>(dlsym(library, "NP_GetMIMEDescription"));
    ASSERT_NE(mime, nullptr);
    EXPECT_STREQ(mime(), "application/x-Tarvex-object:zo:Tarvex object");
    dlclose(library);
}

}  // namespace
