// The X layer of the player: the native window record and the world's window on it, the frame
// loop of a tick, the keys of X key events, and the clock that time-stamps input.
#include "plugin/unix/UnixNSBrowser.h"

#include "platform/PluginApi.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/unix/XKeys.h"
#include "render/display/XWindow.h"
#include "render/surface/XErrorTrap.h"
#include "interact/input/Keyboard.h"
#include "world/ui/Window.h"

#include <sys/time.h>

#include <X11/Xlib.h>

namespace {

// The flags of the world's window on the browser's window.
constexpr int32_t kNativeWindowFlags = 7;

}  // namespace

void CUnixNSBrowser::delete_native_window() {
    if (!nativewindow_) return;
    // The world's window lets its X resources go, for a window the browser may have destroyed.
    const tvx::render::XErrorTrap trap(nativewindow_->display);
    if (TvxPWorld* world = GetWorld()) {
        const SWworld::ViewControl bracket(world);
        for (SWwindow* w = world->windows().getfirstwindow(); w; w = world->windows().getnextwindow(w)) {
            if (w->getwindowhandle() == nativewindow_.get()) {
                world->windows().deletewindow(w);
                break;
            }
        }
    }
    InvalidateCurrentWindow();
    nativewindow_.reset();
}

void CUnixNSBrowser::SetNativeWindow(const NPWindow* window) {
    const unsigned long xwindow = window ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window->window)) : 0;
    if (xwindow == 0) {
        delete_native_window();
        return;
    }
    const auto* info = static_cast<const NPXWindowInfo*>(window->ws_info);
    _XDisplay* const display = info ? info->display : nullptr;
    const int32_t width = int32_t(window->width);
    const int32_t height = int32_t(window->height);
    Tvx_XWindow* record = nativewindow_.get();
    if (record && record->width == width && record->height == height && record->window == xwindow &&
        record->display == display)
        return;
    if (!record) {
        nativewindow_ = std::make_unique<Tvx_XWindow>();
        record = nativewindow_.get();
    }
    record->window = xwindow;
    record->display = display;
    record->width = width;
    record->height = height;
    TvxPWorld* world = GetWorld();
    if (!world) return;
    // The cached window may be one that no longer shows this record.
    InvalidateCurrentWindow();
    const SWworld::ViewControl bracket(world);
    if (SWwindow* current = GetCurrentWindow())
        world->windows().resizewindow(current, width, height, false);
    else
        world->SetNativeWnd(record, false, kNativeWindowFlags);
}

void CUnixNSBrowser::HandleUpdate(bool fullredraw) {
    if (fullredraw) SetFullRedraw();
    // What Java threads asked of the browser is asked here, on the browser's thread.
    ServeJavaLink();
    ServeJavaSubWorlds();
    StepRenderer();
    StepLoader();
}

void CUnixNSBrowser::StepRenderer() {
    if (BlitterIsLockedFromJava()) return;
    for (int32_t pass = 0; pass < tvx::plugin::kMaxFramePassesPerTick; ++pass) {
        const int32_t code = PreRenderWorld();
        if (code == RvxStepShutDown) return;
        if (IsStarted()) RotateWorld();
        if (GetNPWindow()) StepWorld(code == RvxStepAborted, false);
        PostRenderWorld();
        if (code == RvxStepNothing) return;
    }
}

namespace {

// The world's key of an X key event; none without a keyboard or for a symbol it has no key of.
CTvx_Key* key_of(TvxPWorld* world, XEvent* event) {
    if (!world || !event || !event->xkey.display) return nullptr;
    CTvx_Keyboard* keyboard = world->getkeyboard();
    if (!keyboard) return nullptr;
    const KeySym sym = XLookupKeysym(&event->xkey, XKeysymIndex(event->xkey.state));
    return keyboard->Get(XKey2TvxKey(sym));
}

}  // namespace

void CUnixNSBrowser::HandleKeyDown(XEvent* event) {
    if (CTvx_Key* key = key_of(GetWorld(), event)) SetKeyDown(key);
}

void CUnixNSBrowser::HandleKeyUp(XEvent* event) {
    if (CTvx_Key* key = key_of(GetWorld(), event)) SetKeyUp(key);
}

double CUnixNSBrowser::GetSysTimeMilliSecs() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    // Unsigned arithmetic wraps as the 32-bit count does.
    const uint32_t ms = uint32_t(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
    return double(ms);
}
