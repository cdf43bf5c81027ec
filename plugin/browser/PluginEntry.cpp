// The library's start and end, the instances' creation and destruction, and the guarded
// instance entry points; the four exported functions of the shared object live here too.
#include "plugin/browser/PluginEntry.h"
#include "fileformat/Messages.h"

#include "platform/JavaNatives.h"
#include "plugin/browser/BrowserFuncs.h"
#include "plugin/browser/ErrorManager.h"
#include "plugin/browser/TempFolders.h"
#include "plugin/Limits.h"
#include "plugin/java/engine/NSJavaMachine.h"
#include "plugin/unix/UnixCursorBag.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "plugin/player/HostWorld.h"
#include "scene/Object.h"
#include "plugin/java/InstanceTable.h"
#include "plugin/java/TextMailbox.h"
#include "render/engineroot/Tarvex.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

namespace {

constexpr char kMimeDescription[] = "application/x-Tarvex-object:zo:Tarvex object";
constexpr char kPluginName[] = "Tarvex Plugin";
constexpr char kPluginDescription[] =
    "Tarvex Plugin<br><br>v5.2 Beta 1<br><br>Shows Tarvex worlds in X11 browsers.";
// The texts every instance is handed; the upgrade request carries them.
constexpr char kOSName[] = "linux";
constexpr char kBrowserName[] = "netscape";
constexpr char kShortVersion[] = "5.2";

// The cache the library start asks the browser to free.
constexpr uint32_t kMemFlushBytes = 100000;

// The runtime machine reaches each instance's peer through the browser.
std::unique_ptr<CJavaMachine> make_runtime_machine(JRIEnv* env) {
    return std::make_unique<CNSJavaMachine>(env, NPN_GetJavaPeer);
}
JavaMachineMaker g_runtime_machine_maker = make_runtime_machine;
// The global reference to the peer class that the plug-in table carries; 0 for none.
jref g_java_class = 0;
tvx::plugin::InstanceMaker g_instance_maker = nullptr;

// The library's start and end. A host may start the library once per instance and end it before
// its last instance goes: the library state (the Java machine the players' engines come from, the
// error manager, the engine root) is freed only once every start has had its end and every live
// instance has been destroyed.
struct LibraryLife {
    // The start succeeded and its state has not been freed since.
    bool started = false;
    // Starts not yet ended.
    int32_t starts = 0;
    // Live instances: made, and neither destroyed nor forgotten.
    int32_t instances = 0;
    // Every start has ended while instances lived: the last of them ends the library.
    bool end_pending = false;
};
LibraryLife g_library;

void library_end();

// One instance fewer; the last one ends a library whose end was asked for already.
void instance_gone_from_library() {
    if (g_library.instances > 0) --g_library.instances;
    if (g_library.end_pending && g_library.instances == 0) library_end();
}

// A forgotten instance with the handle it was forgotten from; its Java handle is withdrawn when
// the instance is deleted.
struct Parked {
    NPP handle;
    CUnixNSPluginInstance* instance;
};
std::vector<Parked>& parked() {
    static std::vector<Parked> list;
    return list;
}

void make_error_manager() {
    if (!TvxErrorManager) TvxErrorManager = new TarvexErrorManagerUnix();
    tvx::set_message_sink(PresentEngineNotice);
}

// Deletes an instance: first its player, which may fail and then passes the failure on (the
// instance is then not deleted), then the instance itself, then its temporary directory with
// anything still in it.
void delete_instance(CUnixNSPluginInstance* instance) {
    char path[tvx::plugin::kTempPathSize] = "";
    const bool made = instance->GetTempPath() != nullptr;
    if (made) std::snprintf(path, sizeof path, "%s", instance->GetTempPath());
    instance->DestroyBrowser();
    delete instance;
    // Whatever the world left in it goes too: nothing of an instance outlives it.
    if (made) tvx::plugin::RemoveTempFolder(path);
}

// Deletes the instances parked under the handle (every one for none), reporting nothing.
void delete_parked(NPP handle, bool all) {
    auto& list = parked();
    for (size_t i = 0; i < list.size();) {
        if (!all && list[i].handle != handle) {
            ++i;
            continue;
        }
        CUnixNSPluginInstance* instance = list[i].instance;
        list.erase(list.begin() + std::ptrdiff_t(i));
        // Natives that entered before the instance was forgotten leave first.
        tvx::plugin::natives::WithdrawInstanceHandle(instance->GetJavaHandle());
        try {
            delete_instance(instance);
        } catch (...) {
            // Forgotten once already: nothing more is said of it.
        }
    }
}

CUnixNSPluginInstance* make_instance(NPP handle, uint16_t mode, const char* temppath) {
    if (g_instance_maker) return g_instance_maker(handle, mode, temppath);
    return new CUnixNSPluginInstance(handle, mode, temppath, temppath, kOSName, kBrowserName, kShortVersion);
}

}  // namespace

namespace tvx::plugin {

CUnixNSPluginInstance* InstanceOf(NPP instance) {
    return instance ? static_cast<CUnixNSPluginInstance*>(instance->pdata) : nullptr;
}

void ForgetInstance(NPP instance) {
    CUnixNSPluginInstance* live = InstanceOf(instance);
    if (!live) return;
    instance->pdata = nullptr;
    // No native may reach it from now on, nor any tick or X event.
    tvx::plugin::natives::ForgetInstanceHandle(live->GetJavaHandle());
    live->DetachFromX();
    TheTextMailbox().instance_gone();
    // A forgotten instance does not hold the library's end back: a browser may never destroy
    // its handle, and the end deletes what is kept aside.
    if (g_library.instances > 0) --g_library.instances;
    try {
        parked().push_back(Parked{instance, live});
    } catch (...) {
        // No room to keep it: the instance is left as it is, never touched again (its Java
        // handle stays, reaching no instance).
    }
}

int32_t ParkedInstanceCount() { return int32_t(parked().size()); }

template <class R>
R ReportFailure(R oom, R other) {
    try {
        throw;
    } catch (std::bad_alloc&) {
        try {
            if (TvxErrorManager) TvxErrorManager->HandleFatalBadAlloc();
        } catch (...) {
        }
        return oom;
    } catch (TarvexException& e) {
        try {
            if (TvxErrorManager) TvxErrorManager->HandleFatalTarvexException(e);
        } catch (...) {
        }
    } catch (std::exception& e) {
        try {
            if (TvxErrorManager) TvxErrorManager->HandleFatalStdException(e);
        } catch (...) {
        }
    } catch (...) {
        try {
            if (TvxErrorManager) TvxErrorManager->HandleFatalOtherException();
        } catch (...) {
        }
    }
    return other;
}

template NPError ReportFailure<NPError>(NPError, NPError);
template int32_t ReportFailure<int32_t>(int32_t, int32_t);
template bool ReportFailure<bool>(bool, bool);

InstanceMaker SetInstanceMaker(InstanceMaker maker) { return std::exchange(g_instance_maker, maker); }

void SetRuntimeJavaMachineMaker(JavaMachineMaker maker) { g_runtime_machine_maker = maker; }

bool MakeTempDirectory(char* path, size_t size) { return MakeTempFolder(path, size); }

}  // namespace tvx::plugin

// ---- the library ----

jref NPP_GetJavaClass() {
    try {
        make_error_manager();
    } catch (...) {
        // The start goes on without a manager; reports then go nowhere.
    }
    // Only a runtime machine made now has a peer class to offer.
    auto* made = dynamic_cast<CNSJavaMachine*>(InstallJavaMachine(NPN_GetJavaEnv(), g_runtime_machine_maker));
    return made ? made->GetPluginClass() : 0;
}

NPError NPP_Initialize() {
    NPN_MemFlush(kMemFlushBytes);
    try {
        make_error_manager();
        return gTarvexBaseObject.Initialize() ? NPErr_None : NPErr_Generic;
    } catch (const std::bad_alloc&) {
        return NPErr_OutOfMemory;
    } catch (const TarvexException& e) {
        if (TvxErrorManager) TvxErrorManager->PresentErrorDialog(e);
        return NPErr_Generic;
    } catch (...) {
        return NPErr_Generic;
    }
}

void NPP_Shutdown() {
    delete JavaMachine;
    JavaMachine = nullptr;
    CUnixCursorBag::DestroyCursors();
    tvx::set_message_sink(nullptr);
    delete TvxErrorManager;
    TvxErrorManager = nullptr;
    gTarvexBaseObject.UnInitialize();
}

const char* NPP_GetMIMEDescription() { return kMimeDescription; }

NPError NPP_GetValue(NPP, int32_t variable, void* value) {
    // Nothing is stored through a missing pointer.
    if (!value) return NPErr_Generic;
    switch (variable) {
    case NPVar_PluginName:
        *static_cast<const char**>(value) = kPluginName;
        return NPErr_None;
    case NPVar_PluginDescription:
        *static_cast<const char**>(value) = kPluginDescription;
        return NPErr_None;
    case NPVar_PluginNeedsXEmbed:
        // The player draws into the browser's own widget through the X toolkit; a host that is
        // not told so may hand over a socket window on a display the toolkit does not know.
        *static_cast<NPBool*>(value) = 0;
        return NPErr_None;
    default:
        return NPErr_Generic;
    }
}

// ---- instances ----

NPError NPP_New(NPMIMEType, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[], NPSavedData*) {
    if (!instance) return NPErr_InvalidInstance;
    char path[tvx::plugin::kTempPathSize];
    const bool made = tvx::plugin::MakeTempDirectory(path, sizeof path);
    CUnixNSPluginInstance* created = nullptr;
    // Nothing refers to the directory of an instance that did not come up.
    auto undo = [&] {
        instance->pdata = nullptr;
        if (created) {
            try {
                created->DestroyBrowser();
            } catch (...) {
            }
            delete created;
        }
        if (made) tvx::plugin::RemoveTempFolder(path);
    };
    try {
        created = make_instance(instance, mode, made ? path : nullptr);
        created->Init();
        created->ReadParams(argc, argn, argv);
        instance->pdata = created;
        // The handle Java names the instance by (0 when none is left: its natives then do
        // nothing).
        created->SetJavaHandle(tvx::plugin::natives::IssueInstanceHandle(created));
        tvx::plugin::TheTextMailbox().instance_created();
        ++g_library.instances;
        return NPErr_None;
    } catch (const std::bad_alloc&) {
        undo();
        return NPErr_OutOfMemory;
    } catch (const TarvexException& e) {
        undo();
        try {
            if (TvxErrorManager) TvxErrorManager->PresentErrorDialog(e);
        } catch (...) {
        }
        return NPErr_Generic;
    } catch (...) {
        undo();
        return NPErr_Generic;
    }
}

NPError NPP_Destroy(NPP instance, NPSavedData**) {
    if (!instance) return NPErr_InvalidInstance;
    CUnixNSPluginInstance* live = tvx::plugin::InstanceOf(instance);
    if (!live) {
        delete_parked(instance, false);
        if (g_library.end_pending && g_library.instances == 0) library_end();
        return NPErr_None;
    }
    instance->pdata = nullptr;
    // Natives inside leave, and none enters again, before anything of the instance goes.
    tvx::plugin::natives::WithdrawInstanceHandle(live->GetJavaHandle());
    live->SetJavaHandle(0);
    // With the last instance gone no tick serves the text mailbox: its posters are let go.
    tvx::plugin::TheTextMailbox().instance_gone();
    NPError answer = NPErr_None;
    try {
        delete_instance(live);
    } catch (...) {
        // Its deletion failed once: it is reported, and never deleted a second time.
        answer = tvx::plugin::ReportFailure<NPError>(NPErr_OutOfMemory, NPErr_Generic);
    }
    instance_gone_from_library();
    return answer;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
    CUnixNSPluginInstance* live = tvx::plugin::InstanceOf(instance);
    if (!live) return NPErr_InvalidInstance;
    return tvx::plugin::Guarded<NPError>(instance, NPErr_OutOfMemory, NPErr_Generic,
                                         [&] { return NPError(live->SetNPWindow(window)); });
}

NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype) {
    CUnixNSPluginInstance* live = tvx::plugin::InstanceOf(instance);
    if (!live) return NPErr_InvalidInstance;
    return tvx::plugin::Guarded<NPError>(instance, NPErr_OutOfMemory, NPErr_Generic,
                                         [&] { return live->NewStream(type, stream, seekable != 0, stype); });
}

int32_t NPP_WriteReady(NPP instance, NPStream* stream) {
    CUnixNSPluginInstance* live = tvx::plugin::InstanceOf(instance);
    if (!live || !stream) return 0;
    return tvx::plugin::Guarded<int32_t>(instance, 0, 0, [&] { return live->WriteReady(stream); });
}

int32_t NPP_Write(NPP instance, NPStream* stream, int32_t offset, int32_t length, void* buffer) {
    CUnixNSPluginInstance* live = tvx::plugin::InstanceOf(instance);
    if (!live || !stream || !buffer || length < 0) return -1;
    return tvx::plugin::Guarded<int32_t>(instance, -1, -1,
                                         [&] { return live->Write(stream, offset, length, buffer); });
}

NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason) {
    if (!instance) return NPErr_InvalidInstance;
    if (!stream) return NPErr_Generic;
    CUnixNSPluginInstance* live = tvx::plugin::InstanceOf(instance);
    if (!live) return NPErr_InvalidInstance;
    return tvx::plugin::Guarded<NPError>(instance, NPErr_OutOfMemory, NPErr_Generic,
                                         [&] { return live->DestroyStream(stream, reason); });
}

void NPP_StreamAsFile(NPP, NPStream*, const char*) {}

void NPP_Print(NPP instance, NPPrint* print) {
    CUnixNSPluginInstance* live = tvx::plugin::InstanceOf(instance);
    if (!print || !live) return;
    tvx::plugin::Guarded<bool>(instance, false, false, [&] {
        live->Print(print);
        return true;
    });
}

void NPP_URLNotify(NPP instance, const char* url, NPReason reason, void* data) {
    CUnixNSPluginInstance* live = tvx::plugin::InstanceOf(instance);
    if (!live) return;
    tvx::plugin::Guarded<bool>(instance, false, false, [&] {
        live->URLNotify(url, reason, data);
        return true;
    });
}

// ---- the four exported functions ----

NPError NP_Initialize(NPNetscapeFuncs* browser, NPPluginFuncs* plugin) {
    // Later browsers append entries to their table, and read ours by its size: each side's size
    // only has to reach the end of what the plug-in reads or fills.
    if (!browser || !plugin || browser->size < kNPBrowserTableEnd || plugin->size < kNPPluginTableEnd)
        return NPErr_InvalidFuncTable;
    if (np_version_major(browser->version) != 0) return NPErr_IncompatibleVersion;
    // The thread that initialises the plug-in is the browser's GUI thread: text drawn from it
    // never goes through the mailbox that only its own ticks serve.
    tvx::plugin::RecordGuiThread();
    SetBrowserFuncs(browser);
    plugin->size = sizeof(NPPluginFuncs);
    plugin->version = np_version(NPVersion_Major, NPVersion_Minor);
    plugin->newp = NPP_New;
    plugin->destroy = NPP_Destroy;
    plugin->setwindow = NPP_SetWindow;
    plugin->newstream = NPP_NewStream;
    plugin->destroystream = NPP_DestroyStream;
    plugin->asfile = NPP_StreamAsFile;
    plugin->writeready = NPP_WriteReady;
    plugin->write = NPP_Write;
    plugin->print = NPP_Print;
    plugin->event = nullptr;
    plugin->urlnotify = nullptr;
    plugin->javaClass = nullptr;
    // A library started already (a host that starts it once per instance) keeps its state: its
    // instances use it. The table is filled all the same.
    if (g_library.started) {
        plugin->javaClass = reinterpret_cast<void*>(uintptr_t(g_java_class));
        ++g_library.starts;
        g_library.end_pending = false;
        return NPErr_None;
    }
    if (const jref cls = NPP_GetJavaClass()) {
        JRIEnv* env = NPN_GetJavaEnv();
        g_java_class = env ? env->functions->NewGlobalRef(env, cls) : 0;
        plugin->javaClass = reinterpret_cast<void*>(uintptr_t(g_java_class));
    }
    const NPError answer = NPP_Initialize();
    if (answer == NPErr_None) {
        g_library.started = true;
        ++g_library.starts;
        g_library.end_pending = false;
    }
    return answer;
}

namespace {

void library_end() {
    g_library = LibraryLife{};
    tvx::plugin::TheTextMailbox().quit();
    // Forgotten instances still hold engines of the Java machine: they go first.
    delete_parked(nullptr, true);
    NPP_Shutdown();
    if (g_java_class) {
        if (JRIEnv* env = NPN_GetJavaEnv()) env->functions->DisposeGlobalRef(env, g_java_class);
        g_java_class = 0;
    }
}

}  // namespace

NPError NP_Shutdown() {
    if (g_library.starts > 0) --g_library.starts;
    if (g_library.starts > 0) return NPErr_None;
    // The last start has ended; a live instance still uses the library, and the last one to go
    // ends it.
    if (g_library.instances > 0) {
        g_library.end_pending = true;
        return NPErr_None;
    }
    library_end();
    return NPErr_None;
}

NPError NP_GetValue(NPP instance, int32_t variable, void* value) { return NPP_GetValue(instance, variable, value); }

const char* NP_GetMIMEDescription() { return NPP_GetMIMEDescription(); }

// ---- the project's own exports, outside the browser interface ----

uint32_t Tvx_InstanceJavaHandle(NPP instance) {
    const CUnixNSPluginInstance* live = tvx::plugin::InstanceOf(instance);
    return live ? live->GetJavaHandle() : 0;
}

NPBool Tvx_InstanceLoadAborted(NPP instance) {
    CUnixNSPluginInstance* live = tvx::plugin::InstanceOf(instance);
    const TvxPBrowser* player = live ? live->GetBrowser() : nullptr;
    // The bit stays raised once the player has aborted, so that a look at any later tick sees it.
    return player && (player->GetPendingStates() & RvxStateLoadAborted) ? 1 : 0;
}

uint32_t Tvx_InstanceLoadFault(NPP instance, char* text, uint32_t size) {
    if (!text || size == 0) return 0;
    text[0] = 0;
    CUnixNSPluginInstance* live = tvx::plugin::InstanceOf(instance);
    const TvxPBrowser* player = live ? live->GetBrowser() : nullptr;
    const TvxPWorld* world = player ? player->GetWorld() : nullptr;
    const CTvx_Object* root = world ? world->getobj() : nullptr;
    if (!root || !root->GetFault()) return 0;
    return uint32_t(tvx::describe(root->GetFault(), text, size));
}
