// The plug-in's X layer in the host browser on a real X server: window hand-overs, the timer
// that ticks until the instance is forgotten and is armed again after a failing tick, keys sent
// as X events with their modifier states, an expose of a frozen picture, and an X error caused
// behind the plug-in's back that neither ends the host nor takes its error handler away, and a
// window on a display the X toolkit does not know, which is refused without ending the host.
#include <gtest/gtest.h>

#include "plugin/player/HostWorld.h"
#include "plugin/browser/PluginEntry.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "render/display/XWindow.h"
#include "support/world/ClickableWorld.h"
#include "support/plugin/HostedPlugin.h"
#include "support/OutputCapture.h"
#include "interact/input/Keyboard.h"
#include "world/ui/Window.h"

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tvxtest;

namespace {

// A running clickable world in the host: started, nothing pending, some frames drawn.
void start_running(HostedPlugin& h, std::vector<tvx::host::Attribute> attributes = {}) {
    ASSERT_EQ(h.start(clickable_world(), std::move(attributes)), tvx::host::kExitSuccess);
    ASSERT_TRUE(h.turn_until([&] { return h.running(); })) << "the world did not start";
}

// Sends a key event to the host's window as the server would deliver it.
void send_key(HostedPlugin& h, int type, KeySym sym, unsigned state) {
    Display* d = h.host().display();
    XEvent ev{};
    ev.xkey.type = type;
    ev.xkey.display = d;
    ev.xkey.window = h.host().window();
    ev.xkey.root = DefaultRootWindow(d);
    ev.xkey.time = CurrentTime;
    ev.xkey.state = state;
    ev.xkey.keycode = XKeysymToKeycode(d, sym);
    ev.xkey.same_screen = True;
    ASSERT_NE(ev.xkey.keycode, 0u);
    XSendEvent(d, h.host().window(), False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
    XFlush(d);
}

TEST(XLayerHost, HandOversOfTheSameTheResizedAndNoWindow) {
    TVX_REQUIRE_HOST_DISPLAY();
    HostedPlugin h;
    start_running(h);
    CUnixNSPluginInstance* instance = h.instance();
    Tvx_XWindow* record = h.player()->GetNativeWindow();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->window, h.host().window());
    EXPECT_EQ(record->display, h.host().display());
    EXPECT_EQ(instance->GetWidget(), h.host().widget());
    EXPECT_EQ(instance->GetHandlerWidget(), h.host().widget());
    SWwindow* shown = h.player()->GetCurrentWindow();
    ASSERT_NE(shown, nullptr);

    // The same window again: the timer is armed again, nothing else changes.
    tvx::host::ScriptCommand c;
    c.verb = tvx::host::ScriptVerb::Resize;
    c.x = 64;
    c.y = 48;
    h.host().run_command(c);
    EXPECT_TRUE(instance->HasTimer());
    EXPECT_EQ(h.player()->GetNativeWindow(), record);
    EXPECT_EQ(h.player()->GetCurrentWindow(), shown);
    ASSERT_TRUE(h.ticks(2));

    c.x = 80;
    c.y = 60;
    h.host().run_command(c);
    EXPECT_EQ(record->width, 80);
    EXPECT_EQ(record->height, 60);
    EXPECT_EQ(h.player()->GetCurrentWindow(), shown);
    ASSERT_TRUE(h.ticks(2));

    // No X window: no widget belongs to it, so the hand-over stops at the widget, without a timer.
    c.verb = tvx::host::ScriptVerb::Hide;
    h.host().run_command(c);
    EXPECT_FALSE(instance->HasTimer());
    const uint64_t ticks = h.host().ticks();
    EXPECT_FALSE(h.ticks(1, 100));
    EXPECT_EQ(h.host().ticks(), ticks);
    EXPECT_EQ(h.player()->GetNativeWindow(), record) << "the record stays";

    c.verb = tvx::host::ScriptVerb::Show;
    h.host().run_command(c);
    EXPECT_TRUE(instance->HasTimer());
    EXPECT_TRUE(h.ticks(3));
    for (const std::string& line : h.log("setwindow")) EXPECT_NE(line.find("-> 0"), std::string::npos) << line;
    EXPECT_EQ(h.log("setwindow").size(), 5u);
}

TEST(XLayerHost, TheHandlerMovesWithTheWidgetAndForgetsADestroyedOne) {
    TVX_REQUIRE_HOST_DISPLAY();
    HostedPlugin h;
    start_running(h);
    CUnixNSPluginInstance* instance = h.instance();
    Display* d = h.host().display();
    Widget other = XtVaCreateManagedWidget("other", coreWidgetClass, XtParent(h.host().widget()), XtNwidth,
                                           XtArgVal(32), XtNheight, XtArgVal(24), nullptr);
    XtRealizeWidget(other);
    XSync(d, False);
    const NPWindow* current = h.player()->GetNPWindow();
    ASSERT_NE(current, nullptr);
    NPWindow w = *current;
    w.window = reinterpret_cast<void*>(uintptr_t(XtWindow(other)));
    w.width = 32;
    w.height = 24;
    ASSERT_EQ(h.host().plugin_funcs().setwindow(h.host().instance(), &w), NPErr_None);
    EXPECT_EQ(instance->GetWidget(), other);
    EXPECT_EQ(instance->GetHandlerWidget(), other) << "one handler, on the widget of the window";
    ASSERT_TRUE(h.ticks(2));

    // The browser destroys the widget: the instance no longer names it.
    XtDestroyWidget(other);
    ASSERT_TRUE(h.ticks(2));
    EXPECT_EQ(instance->GetHandlerWidget(), nullptr);
    EXPECT_EQ(instance->GetWidget(), nullptr);

    // The host's own window again.
    tvx::host::ScriptCommand show;
    show.verb = tvx::host::ScriptVerb::Show;
    h.host().run_command(show);
    EXPECT_EQ(instance->GetHandlerWidget(), h.host().widget());
    EXPECT_TRUE(h.ticks(2));
    EXPECT_TRUE(h.log("X error").empty());
}

TEST(XLayerHost, KeysReadWithShiftAloneChoosingTheSymbol) {
    TVX_REQUIRE_HOST_DISPLAY();
    HostedPlugin h;
    start_running(h);
    CTvx_Keyboard* keyboard = h.player()->GetWorld()->getkeyboard();
    ASSERT_NE(keyboard, nullptr);
    struct Case {
        const char* label;
        KeySym sym;
        unsigned state;
        int32_t code;  // the key that the press holds
    };
    // Modifier bits: Shift 1, Lock 2, Control 4, Mod2 (Num Lock) 16.
    const Case cases[] = {
        {"plain", XK_a, 0, 'a'},
        {"Shift", XK_a, ShiftMask, 'A'},
        {"Num Lock", XK_a, Mod2Mask, 'a'},
        {"Caps Lock", XK_a, LockMask, 'a'},
        {"Shift with Num Lock", XK_a, ShiftMask | Mod2Mask, 'A'},
        {"Control", XK_a, ControlMask, 'a'},
        {"Left with Num Lock", XK_Left, Mod2Mask, 261},
        {"F1", XK_F1, 0, 262},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CTvx_Key* key = keyboard->Get(c.code);
        ASSERT_NE(key, nullptr);
        send_key(h, KeyPress, c.sym, c.state);
        EXPECT_TRUE(h.turn_until([&] { return key->IsHeld(); }, 2000));
        send_key(h, KeyRelease, c.sym, c.state);
        EXPECT_TRUE(h.turn_until([&] { return !key->IsHeld(); }, 2000));
    }
}

TEST(XLayerHost, AForgottenInstanceGetsNoMoreTicksOrEvents) {
    TVX_REQUIRE_HOST_DISPLAY();
    HostedPlugin h;
    start_running(h);
    CUnixNSPluginInstance* instance = h.instance();
    CUnixNSBrowser* player = h.player();
    ASSERT_TRUE(h.ticks(3));
    tvx::plugin::ForgetInstance(h.host().instance());
    EXPECT_FALSE(instance->HasTimer());
    EXPECT_EQ(instance->GetHandlerWidget(), nullptr);
    const uint64_t ticks = h.host().ticks();
    const int32_t frames = player->GetFrame();
    tvx::host::ScriptCommand expose;
    expose.verb = tvx::host::ScriptVerb::ExposeWindow;
    h.host().run_command(expose);
    EXPECT_FALSE(h.ticks(1, 150));
    EXPECT_EQ(h.host().ticks(), ticks);
    EXPECT_EQ(player->GetFrame(), frames) << "the expose reached nothing";
    // The entry points now answer for no instance.
    tvx::host::ScriptCommand resize;
    resize.verb = tvx::host::ScriptVerb::Resize;
    resize.x = 64;
    resize.y = 48;
    h.host().run_command(resize);
    EXPECT_NE(h.log("setwindow").back().find("-> 2"), std::string::npos);
}

// A player whose every update fails.
class FailingPlayer : public CUnixNSBrowser {
public:
    using CUnixNSBrowser::CUnixNSBrowser;
    void HandleUpdate(bool) override {
        ++updates;
        throw std::runtime_error("update failed");
    }
    int updates = 0;
};

class FailingInstance : public CUnixNSPluginInstance {
public:
    using CUnixNSPluginInstance::CUnixNSPluginInstance;
    void NewBrowser() override {
        player_.reset();
        player_ = std::make_unique<FailingPlayer>(this, GetTempPath(), GetJavaPath(), false);
    }
};

CUnixNSPluginInstance* make_failing(NPP handle, uint16_t mode, const char* temppath) {
    return new FailingInstance(handle, mode, temppath, temppath, "linux", "netscape", "5.2");
}

TEST(XLayerHost, TheTimerIsArmedAgainAfterAFailingTick) {
    TVX_REQUIRE_HOST_DISPLAY();
    const auto previous = tvx::plugin::SetInstanceMaker(&make_failing);
    HostedPlugin h;
    ASSERT_EQ(h.start(clickable_world()), tvx::host::kExitSuccess);
    tvx::plugin::SetInstanceMaker(previous);
    ASSERT_TRUE(h.ticks(5));
    auto* player = dynamic_cast<FailingPlayer*>(h.player());
    ASSERT_NE(player, nullptr);
    EXPECT_GE(player->updates, 5);
    EXPECT_NE(h.instance(), nullptr) << "a failing tick forgets nothing";
    EXPECT_TRUE(h.instance()->HasTimer());
}

TEST(XLayerHost, AnExposeDrawsAFrozenPictureOnce) {
    TVX_REQUIRE_HOST_DISPLAY();
    HostedPlugin h;
    start_running(h, {{"ANTIALIASINGDELAY", std::string("0")}});
    CUnixNSBrowser* player = h.player();
    ASSERT_TRUE(h.until_frozen()) << "the picture never froze";
    // The display is shared with the tests that run beside this one: their windows can expose
    // ours too, and each such expose rightly draws once more. A picture that climbs the levels
    // again draws several frames on every try, so one try that shows exactly one frame is enough.
    int32_t drawn = 0;
    for (int attempt = 0; attempt < 3 && drawn != 1; ++attempt) {
        const int32_t frames = player->GetFrame();
        tvx::host::ScriptCommand expose;
        expose.verb = tvx::host::ScriptVerb::ExposeWindow;
        h.host().run_command(expose);
        EXPECT_TRUE(h.turn_until([&] { return player->GetFrame() > frames; }, 2000));
        ASSERT_TRUE(h.ticks(10));
        drawn = player->GetFrame() - frames;
    }
    EXPECT_EQ(drawn, 1);
}

TEST(XLayerHost, AnXErrorBehindThePluginsBackNeitherEndsTheHostNorTakesItsHandler) {
    TVX_REQUIRE_HOST_DISPLAY();
    HostedPlugin h;
    start_running(h);
    EXPECT_TRUE(h.log("X error").empty());
    // The browser's window goes without a hand-over: every frame's requests now fail.
    XDestroyWindow(h.host().display(), h.host().window());
    XSync(h.host().display(), False);
    CUnixNSBrowser* player = h.player();
    tvx::host::ScriptCommand expose;
    expose.verb = tvx::host::ScriptVerb::ExposeWindow;
    ASSERT_TRUE(h.ticks(10));
    player->SetFullRedraw();
    ASSERT_TRUE(h.ticks(5));
    EXPECT_TRUE(h.log("X error").empty()) << "the plug-in's errors stay in its trap";
    EXPECT_FALSE(h.host().ended());

    // The host's handler is in place again: its own failed request is logged.
    XMapWindow(h.host().display(), 0x7FFFFFE);
    XSync(h.host().display(), False);
    EXPECT_EQ(h.log("X error").size(), 1u);
}

// A host that believes the plug-in wants XEmbed hands over a socket window of its own toolkit's
// display, one the X toolkit was never initialised on and ends the process for: the window is
// refused with one line, the plug-in takes nothing of it, and the instance goes on in the window
// it had.
TEST(XLayerHost, AWindowOnADisplayTheToolkitDoesNotKnowIsRefused) {
    TVX_REQUIRE_HOST_DISPLAY();
    HostedPlugin h;
    ASSERT_NO_FATAL_FAILURE(start_running(h));
    Display* other = XOpenDisplay(DisplayString(h.host().display()));
    ASSERT_NE(other, nullptr);
    constexpr unsigned long kBackground = 0x123456;
    constexpr unsigned kWidth = 32, kHeight = 24;
    const Window socket =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, kWidth, kHeight, 0, 0, kBackground);
    XMapWindow(other, socket);
    XSync(other, False);
    NPXWindowInfo info{};
    info.type = NPInfo_SetWindow;
    info.display = other;
    info.visual = DefaultVisual(other, DefaultScreen(other));
    info.colormap = DefaultColormap(other, DefaultScreen(other));
    info.depth = uint32_t(DefaultDepth(other, DefaultScreen(other)));
    NPWindow window{};
    window.window = reinterpret_cast<void*>(uintptr_t(socket));
    window.width = kWidth;
    window.height = kHeight;
    window.clipRect = NPRect{0, 0, uint16_t(kHeight), uint16_t(kWidth)};
    window.ws_info = &info;
    window.type = NPWindowType_Window;

    CUnixNSPluginInstance* instance = h.instance();
    Tvx_XWindow* record = h.player()->GetNativeWindow();
    OutputCapture err(OutputCapture::kStderr);
    EXPECT_EQ(NPP_SetWindow(h.host().instance(), &window), NPErr_Generic);
    const std::string said = err.take();
    EXPECT_EQ(said.rfind("Tarvex: window refused", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    EXPECT_EQ(h.instance(), instance) << "a refused window is no failure: the instance stays";
    EXPECT_EQ(h.player()->GetNativeWindow(), record);
    EXPECT_EQ(record->window, h.host().window());
    EXPECT_EQ(record->display, h.host().display());
    EXPECT_TRUE(instance->HasTimer());
    ASSERT_TRUE(h.ticks(10)) << "the instance goes on ticking in its own window";

    // Nothing of the plug-in took the window: no client asks for any of its events (the
    // window's own picture is no witness, since the tests share one small screen whose windows
    // overlap).
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(other, socket, &attributes), 0);
    EXPECT_EQ(attributes.all_event_masks, 0);
    XDestroyWindow(other, socket);
    XCloseDisplay(other);
}

}  // namespace
