// The player's load and start state machine, its signals and the forwarding to the instance.
#include "plugin/player/Browser.h"

#include "fileformat/records/ContainerBase.h"
#include "interact/actions/ActionNodes.h"
#include "plugin/browser/ErrorManager.h"
#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/JavaEngine.h"
#include "plugin/java/engine/JavaMachine.h"
#include "plugin/browser/Loader.h"
#include "plugin/browser/PluginInstance.h"
#include "scene/Object.h"
#include "scene/sprites/SpriteBank.h"
#include "world/resources/JavaClass.h"
#include "world/Url.h"
#include "world/UrlCheck.h"
#include "world/ui/Window.h"

#include <cstring>

namespace {

// The world statuses a load can end with.
constexpr int32_t kStatusNewerMinor = -1;
constexpr int32_t kStatusOutOfMemory = -11;
constexpr int32_t kStatusReadError = -12;
constexpr int32_t kStatusNewerMajor = -13;
constexpr int32_t kStatusNotAWorld = -14;

// Engine operations hold the world bracket: Java threads reach the engine too.
CJavaEngine* engine_for(TvxPBrowser* player, TvxPWorld* world) {
    const SWworld::ViewControl bracket(world);
    return JavaMachine ? JavaMachine->CreateEngine(player) : nullptr;
}

void present(const TarvexException& e) {
    if (TvxErrorManager) TvxErrorManager->PresentErrorDialog(e);
}

}  // namespace

TvxPBrowser::TvxPBrowser(TvxPPluginInstance* instance, std::unique_ptr<CRvxCursorBag> cursorbag,
                         std::unique_ptr<TvxPWorld> world)
    : CRvxBrowser(cursorbag.get(), engine_for(this, world.get()), world.get()),
      ownedbag_(std::move(cursorbag)),
      ownedworld_(std::move(world)),
      machine_(engine_ ? JavaMachine : nullptr),
      instance_(instance) {}

TvxPBrowser::~TvxPBrowser() {
    // The loader before the world it feeds.
    if (loader_) {
        try {
            loader_->AbortStream();
            loader_->WaitUntilDone();
        } catch (...) {
            // A destructor passes nothing on; the loader goes either way.
        }
        loader_.reset();
    }
    // The engine first: shutting it down may still reach the world through the page's code.
    if (machine_) {
        const SWworld::ViewControl bracket(world_);
        try {
            machine_->DestroyEngine(static_cast<CJavaEngine*>(engine_));
        } catch (...) {
            // A destructor passes nothing on; the engine is gone either way.
        }
    }
    engine_ = nullptr;
    ownedworld_.reset();
    world_ = nullptr;
    ownedbag_.reset();
    cursorbag_ = nullptr;
}

// ---- forwarding ----

tvx::Text TvxPBrowser::absolute(const char* url, bool fetch) const {
    if (!url || !instance_) return nullptr;
    const char* base = instance_->GetBaseURL();
    if (!tvx::world::IsUrlAllowed(base, url, fetch ? tvx::world::UrlRequest::kFetch : tvx::world::UrlRequest::kLink))
        return nullptr;
    return tvx::Text(RelativeToAbsoluteURL(base, url));
}

void TvxPBrowser::SelectNativeCursor(RvxNativeCursor cursor) {
    if (cursorbag_) cursorbag_->SetNativeCursor(cursor, mouseseen_, false);
}

void TvxPBrowser::ForceSetNativeCursor(RvxNativeCursor cursor) {
    if (cursorbag_) cursorbag_->SetNativeCursor(cursor, true, true);
}

void TvxPBrowser::SelectSpriteCursor(CTvx_SpriteBank* bank) {
    if (cursorbag_) cursorbag_->SetSpriteCursor(bank, mouseseen_);
}

void TvxPBrowser::OpenLink(const char* url, const char* target) {
    if (tvx::Text link = absolute(url, false)) instance_->OpenLink(link.get(), target);
}

void TvxPBrowser::OpenFullScreen(const char* url) {
    if (tvx::Text link = absolute(url, false)) instance_->OpenFullScreen(link.get());
}

void TvxPBrowser::OpenTarvex(const char* url) {
    if (tvx::Text link = absolute(url, true)) instance_->OpenTarvex(link.get());
}

bool TvxPBrowser::OpenSubWorld(const char* url) {
    tvx::Text link = absolute(url, true);
    return link && instance_->OpenSubWorld(link.get());
}

void TvxPBrowser::SetStatusText(const char* text) {
    if (instance_) instance_->SetStatusText(text);
}

void TvxPBrowser::GetUpgrade() {
    if (instance_) instance_->GetUpgrade();
}

void TvxPBrowser::SendMessageToHost(const char* text) {
    if (instance_) instance_->SendMessageToHost(text);
}

void TvxPBrowser::TriggerSceneLoadedEvent() {
    if (instance_) instance_->SceneLoaded();
}

void TvxPBrowser::TriggerLoadFinishedEvent() {
    if (instance_) instance_->LoadFinished();
}

void TvxPBrowser::TriggerLoadAbortedEvent() {
    if (instance_) instance_->LoadAborted();
}

bool TvxPBrowser::ExecuteJavaStartup(const char* startclass) {
    const SWworld::ViewControl bracket(world_);
    return engine_ && engine_->ExecuteJavaStartup(startclass);
}

void TvxPBrowser::ExecuteJavaEvent(const char* javaclass, const char* method, const char* text) {
    const SWworld::ViewControl bracket(world_);
    if (engine_) engine_->ExecuteJavaEvent(javaclass, method, text);
}

void TvxPBrowser::ExecuteJavaEvent(const char* javaclass, const char* method, SWevent* event) {
    if (!engine_) return;
    const SWworld::ViewControl bracket(world_);
    const char* parameter = engine_->ExecuteJavaEvent(javaclass, method, event);
    // The message that signalled the event has served: the event keeps a copy of its own, so
    // the player's is found by its text.
    if (char* message = FindMessage(parameter)) {
        RemoveMessage(message);
        delete[] message;
    }
}

void TvxPBrowser::ExecuteJavaScript(const char* text) {
    const SWworld::ViewControl bracket(world_);
    if (engine_) engine_->ExecuteJavaScript(text);
}

SWwindow* TvxPBrowser::GetCurrentWindow() {
    if (currentwindow_ || !world_) return currentwindow_;
    Tvx_XWindow* native = GetNativeWindow();
    if (!native) return nullptr;
    for (SWwindow* w = world_->windows().getfirstwindow(); w; w = world_->windows().getnextwindow(w)) {
        if (w->getwindowhandle() == native) {
            currentwindow_ = w;
            break;
        }
    }
    return currentwindow_;
}

void TvxPBrowser::EnableVersion1() {
    if (version1_) return;
    version1_ = true;
    if (world_) world_->setrawfilebrowseinfo(&browseinfo_);
    if (instance_) instance_->ParseV1Settings();
    v1defaultmode_ = RvxV1Rotate;
    v1mode_ = RvxV1Rotate;
    browseinfo_.bilinearwanted = false;
    SetV1Cursor();
}

// ---- signals ----

void TvxPBrowser::SceneLoadedSignal() { SetNextState(RvxStateSceneLoaded); }

void TvxPBrowser::LoadFinishedSignal() {
    if (version1_) SceneLoadedSignal();
    SetNextState(RvxStateLoadFinished);
}

void TvxPBrowser::LoadAbortedSignal() {
    if (instance_ && instance_->LoadingSubWorld()) return;
    loadaborted_ = true;
    // A refused header is followed by the browser's end of the refused stream, a cut file by the
    // status watch: one load, one script.
    if (abortscriptrun_ || world_loaded()) return;
    abortscriptrun_ = true;
    TriggerLoadAbortedEvent();
}

bool TvxPBrowser::world_loaded() const {
    const CTvx_Object* root = world_ ? world_->getobj() : nullptr;
    if (!root || root->GetLoadFileVersion() == 0) return false;
    const int32_t status = CTvx_ContainerBase::GetStatus(root);
    return status == tvx::kStatusOk || status == kStatusNewerMinor;
}

// ---- state machine ----

bool TvxPBrowser::HandleObjectFailure(int32_t status) {
    if (status == lastfailure_) return verdict_;
    lastfailure_ = status;
    switch (status) {
    case kStatusNewerMinor:
    case kStatusNewerMajor:
    case kStatusNotAWorld:
        // The header check has dealt with these.
        verdict_ = false;
        break;
    case kStatusOutOfMemory:
        // Aborts like any failed load, so the player never stays "loading" for good.
        verdict_ = true;
        if (TvxErrorManager) TvxErrorManager->HandleFatalBadAlloc();
        break;
    case kStatusReadError:
        verdict_ = true;
        if (TvxErrorManager) TvxErrorManager->PresentErrorDialog(TvxErr_ZoReadError, TarvexErrorManager::dummyError);
        break;
    default:
        verdict_ = true;
        if (TvxErrorManager) TvxErrorManager->PresentErrorDialog(TvxErr_Generic, TarvexErrorManager::dummyError);
        break;
    }
    return verdict_;
}

uint32_t TvxPBrowser::GetNextState() {
    // Only this thread clears bits, and only a bit it has just seen raised, so a bit raised
    // meanwhile by another thread survives.
    const uint32_t pending = pending_.load();
    // The two ends stay pending for good.
    if (pending & RvxStateShutDown) return RvxStateShutDown;
    if (pending & RvxStateLoadAborted) return RvxStateLoadAborted;
    for (const uint32_t bit : {uint32_t(RvxStateSceneLoaded), uint32_t(RvxStateReadyToRun)}) {
        if (pending & bit) {
            pending_.fetch_and(~bit);
            return bit;
        }
    }
    // The load-finished step waits for the start.
    if ((pending & RvxStateLoadFinished) && started_) {
        pending_.fetch_and(~uint32_t(RvxStateLoadFinished));
        return RvxStateLoadFinished;
    }
    return RvxStateNone;
}

int32_t TvxPBrowser::scene_loaded_step() {
    if (version1_) {
        javastart_ = false;
        ResetRotation();
        SetNextState(RvxStateReadyToRun);
        return RvxStepStarting;
    }
    javastart_ = true;
    world_->prestartsimulation();
    if (SWjavaclassnode* startclass = world_->getjavastartupclass()) {
        if (char* name = startclass->getmutablename()) {
            // The world's own copy is rewritten: class names use '/' between packages.
            for (char* c = name; *c; ++c)
                if (*c == '\\') *c = '/';
            // A pending start waits for Java to report back, which raises the next state.
            if (ExecuteJavaStartup(name)) return RvxStepJavaPending;
        }
    }
    SetNextState(RvxStateReadyToRun);
    return RvxStepStarting;
}

int32_t TvxPBrowser::load_finished_step() {
    if (CTvx_Sprites* sprites = world_->getsprites()) {
        for (CTvx_SpriteBank* bank = sprites->GetFirst(); bank; bank = bank->GetNext()) cursorbag_->AddCursor(bank);
    }
    try {
        TriggerLoadFinishedEvent();
    } catch (const TarvexException& e) {
        present(e);
    }
    return RvxStepLoadFinished;
}

int32_t TvxPBrowser::PreRenderWorld() {
    if (!world_) return RvxStepNothing;
    const SWworld::ViewControl bracket(world_);

    const int32_t status = CTvx_ContainerBase::GetStatus(world_->getobj());
    if (status != laststatus_) {
        laststatus_ = status;
        // A failed load is aborted as a refused one is, with the page's abort script.
        if (HandleObjectFailure(status)) {
            LoadAbortedSignal();
            SetNextState(RvxStateLoadAborted);
        }
    }

    switch (GetNextState()) {
    case RvxStateSceneLoaded:
        return scene_loaded_step();
    case RvxStateReadyToRun:
        started_ = true;
        mouseseen_ = false;
        if (!version1_) world_->setsimulationstatus(true, false);
        try {
            TriggerSceneLoadedEvent();
        } catch (const TarvexException& e) {
            present(e);
        }
        return RvxStepStarted;
    case RvxStateLoadFinished:
        return load_finished_step();
    case RvxStateLoadAborted:
        world_->setsimulationstatus(false, true);
        SetNextState(RvxStateShutDown);
        return RvxStepAborted;
    case RvxStateShutDown:
        // Repeated on every pass; after the first it finds the engine dead and does nothing.
        if (engine_) engine_->ShutdownJavaEngine(true);
        started_ = false;
        mouseseen_ = false;
        return RvxStepShutDown;
    default:
        return RvxStepNothing;
    }
}

// ---- world streams ----

std::unique_ptr<TvxPLoader> TvxPBrowser::NewMainLoader() { return nullptr; }

std::unique_ptr<TvxPLoader> TvxPBrowser::NewSubWorldLoader() { return nullptr; }

void TvxPBrowser::BeginMainStream() {
    if (loader_) {
        loader_->AbortStream();
        loader_->WaitUntilDone();
        loader_.reset();
    }
    loader_ = NewMainLoader();
    loadermain_ = true;
    // A new load, which the page hears of once more if it too ends without a world.
    abortscriptrun_ = false;
}

void TvxPBrowser::BeginSubWorldStream() {
    if (loader_) {
        if (loadermain_ && !loader_->HasUnpacked()) {
            loader_->AbortStream();
            LoadAbortedSignal();
            SetNextState(RvxStateLoadAborted);
        }
        loader_->WaitUntilDone();
        loader_.reset();
    }
    loader_ = NewSubWorldLoader();
    loadermain_ = false;
}

bool TvxPBrowser::SendStream(const char* data, int32_t length) {
    if (!loader_) return false;
    // The verdict is kept first: the step may delete the loader.
    const bool accepted = loader_->SendStream(data, length);
    StepLoader();
    return accepted;
}

void TvxPBrowser::EndStream() {
    if (!loader_) return;
    loader_->EndStream();
    StepLoader();
}

void TvxPBrowser::AbortStream() {
    if (loader_) {
        loader_->AbortStream();
        loader_->WaitUntilDone();
    }
    LoadAbortedSignal();
}

void TvxPBrowser::StepLoader() {
    if (!loader_) return;
    const SWworld::ViewControl bracket(world_);
    if (!loader_->Step()) loader_.reset();
}
