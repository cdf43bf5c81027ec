// The window manager's fan-out: which requests reach every handler, which only the current one,
// how the render size picks the current handler, and the answers without handlers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fileformat/io/Bytes.h"
#include "render/device/RenderDeviceSoft.h"
#include "render/display/WindowHandlerX11.h"
#include "render/display/WindowManagerX11.h"
#include "render/engineroot/Tarvex.h"

namespace {

// A handler that logs each request with its name and answers as told.
class LoggingHandler : public CTvx_WindowHandler {
public:
    // Handlers added to one manager share a single log, so the order of requests between them can
    // be compared as well as their content. The log is held by reference and must outlive the
    // handler, which is why the tests declare it before the manager.
    LoggingHandler(std::vector<std::string>& log, std::string name, bool takes_size)
        : log_(log), name_(std::move(name)), takes_size_(takes_size) {}

    // Not logged: the tests recognise the answering handler by the address of its own device
    // instead.
    CTvx_RenderDevice* GetRenderDevice() override { return &device_; }
    bool SetRenderDevice(CTvx_RenderDevice*) override { return true; }
    bool SetBackground(CTvx_Background*) override { return note("SetBackground"); }
    bool SceneBegin() override { return note("SceneBegin"); }
    bool SceneEnd() override { return note("SceneEnd"); }
    bool Clear() override { return note("Clear"); }
    bool Blit() override { return note("Blit"); }
    bool SetOutputRect(int32_t, int32_t, int32_t, int32_t, int32_t) override { return note("SetOutputRect"); }
    // A handler built with takes_size false refuses 64 x 48 but still accepts 0 x 0, the size the
    // manager sends to a handler that has just refused. Both calls are logged with their numbers,
    // so the reset can be told from the offer.
    bool SetRenderSize(int32_t w, int32_t h) override {
        note("SetRenderSize " + std::to_string(w) + "x" + std::to_string(h));
        return takes_size_ || (w == 0 && h == 0);
    }
    bool SetSuperSampling(int32_t, int32_t) override { return note("SetSuperSampling"); }
    bool SetRedraw() override { return note("SetRedraw"); }
    bool SetView(CTvx_View*) override { return note("SetView"); }
    bool SetMode(int32_t) override { return note("SetMode"); }
    bool SetDestination(int32_t) override { return note("SetDestination"); }
    bool SetStopAntiAlias(bool) override { return note("SetStopAntiAlias"); }
    // Answers false because a manager without handlers answers true; a false seen through the
    // manager can then only have come from the handler.
    bool GetAAMaxLevelReached() override {
        note("GetAAMaxLevelReached");
        return false;
    }

    // Public so that a test can compare its address with what the manager returns.
    CTvx_RenderDeviceSoft device_;

private:
    // Appends one entry such as "a Clear" and always returns true, so an override can log and
    // accept in one expression.
    bool note(const std::string& what) {
        log_.push_back(name_ + " " + what);
        return true;
    }

    std::vector<std::string>& log_;
    std::string name_;
    bool takes_size_;
};

TEST(WindowManager, WithoutHandlersEveryRequestIsRefused) {
    CTvx_WindowManagerX11 m;
    // A record with a real size, so that the refusal below comes from the lack of handlers and not
    // from an empty window.
    Tvx_XWindow record{10, 10, nullptr, 0};
    EXPECT_FALSE(m.SetWindow(&record));
    EXPECT_FALSE(m.SetRenderSize(64, 48));
    EXPECT_FALSE(m.Blit());
    EXPECT_FALSE(m.Clear());
    EXPECT_FALSE(m.SetRedraw());
    EXPECT_FALSE(m.SceneBegin());
    EXPECT_FALSE(m.SceneEnd());
    EXPECT_FALSE(m.SetDestination(0));
    EXPECT_FALSE(m.SetBackground(nullptr));
    EXPECT_FALSE(m.SetSuperSampling(1, 1));
    EXPECT_FALSE(m.SetView(nullptr));
    EXPECT_FALSE(m.SetMode(0));
    EXPECT_FALSE(m.SetStopAntiAlias(true));
    EXPECT_FALSE(m.SetOutputRect(0, 0, 4, 4, 0));
    // The exception among these answers: with no handler to ask, the level counts as reached.
    EXPECT_TRUE(m.GetAAMaxLevelReached());
    EXPECT_EQ(m.GetRenderDevice(), nullptr);
    EXPECT_EQ(m.GetWindowHandler(), nullptr);
}

TEST(WindowManager, RequestsGoToEveryHandlerOrToTheCurrentOne) {
    std::vector<std::string> log;
    // The base manager is enough for the fan-out, so no X display is involved.
    CTvx_WindowManager m;
    auto* a = new LoggingHandler(log, "a", true);
    auto* b = new LoggingHandler(log, "b", true);
    m.AddWindowHandler(a);
    m.AddWindowHandler(b);
    EXPECT_EQ(m.GetWindowHandler(), a);  // the first one added
    EXPECT_EQ(m.GetWindowHandlerCount(), 2);

    EXPECT_TRUE(m.SetBackground(nullptr));
    EXPECT_TRUE(m.SetSuperSampling(2, 2));
    EXPECT_TRUE(m.SetView(nullptr));
    EXPECT_TRUE(m.SetMode(1));
    EXPECT_TRUE(m.SetStopAntiAlias(true));
    // Each request reaches a and then b, in the order they were added, before the next request
    // starts.
    EXPECT_EQ(log, (std::vector<std::string>{"a SetBackground", "b SetBackground", "a SetSuperSampling",
                                             "b SetSuperSampling", "a SetView", "b SetView", "a SetMode", "b SetMode",
                                             "a SetStopAntiAlias", "b SetStopAntiAlias"}));
    // Emptied so that the next comparison holds only the requests meant for the current handler,
    // which is still a.
    log.clear();
    EXPECT_TRUE(m.Clear());
    EXPECT_TRUE(m.SceneBegin());
    EXPECT_TRUE(m.SceneEnd());
    EXPECT_TRUE(m.Blit());
    EXPECT_TRUE(m.SetRedraw());
    EXPECT_TRUE(m.SetDestination(1));
    EXPECT_TRUE(m.SetOutputRect(0, 0, 8, 8, 0));
    EXPECT_FALSE(m.GetAAMaxLevelReached());
    EXPECT_EQ(m.GetRenderDevice(), &a->device_);
    EXPECT_EQ(log, (std::vector<std::string>{"a Clear", "a SceneBegin", "a SceneEnd", "a Blit", "a SetRedraw",
                                             "a SetDestination", "a SetOutputRect", "a GetAAMaxLevelReached"}));
}

// SetRenderSize offers the size in the order of adding and stops at the first handler that
// accepts. One that refuses is set to 0 x 0 before the next is tried.
TEST(WindowManager, TheFirstHandlerTakingTheSizeBecomesCurrent) {
    std::vector<std::string> log;
    CTvx_WindowManager m;
    auto* refuses = new LoggingHandler(log, "a", false);
    auto* takes = new LoggingHandler(log, "b", true);
    auto* later = new LoggingHandler(log, "c", true);
    m.AddWindowHandler(refuses);
    m.AddWindowHandler(takes);
    m.AddWindowHandler(later);
    EXPECT_TRUE(m.SetRenderSize(64, 48));
    EXPECT_EQ(m.GetWindowHandler(), takes);
    // Here a refuses 64 x 48 and is reset, b accepts and becomes current, and c is not asked, so
    // it has no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"a SetRenderSize 64x48", "a SetRenderSize 0x0", "b SetRenderSize 64x48"}));

    std::vector<std::string> log2;
    CTvx_WindowManager none;
    none.AddWindowHandler(new LoggingHandler(log2, "a", false));
    none.AddWindowHandler(new LoggingHandler(log2, "b", false));
    // When all refuse, no handler stays current, not even the first one, which adding had made
    // current. Requests for the current handler then fail as if the manager were empty.
    EXPECT_FALSE(none.SetRenderSize(64, 48));
    EXPECT_EQ(none.GetWindowHandler(), nullptr);
    EXPECT_FALSE(none.Blit());
    EXPECT_EQ(none.GetRenderDevice(), nullptr);
    // The result is false although both handlers return true, so it cannot show that the request
    // was passed on; the log has to.
    EXPECT_FALSE(none.SetStopAntiAlias(true));  // still sent to both
    EXPECT_EQ(log2.back(), "b SetStopAntiAlias");
}

TEST(WindowManager, TheX11ManagerHandsTheRecordToItsHandlers) {
    CTvx_WindowManagerX11 m;
    auto* handler = new CTvx_WindowHandlerX11;
    m.AddWindowHandler(handler);
    Tvx_XWindow record{0, 0, nullptr, 0};
    // The empty record is accepted here; its size is judged only when a frame is to be shown.
    EXPECT_TRUE(m.SetWindow(&record));
    // A record of size 0 cannot be drawn into, silently (no display is touched).
    EXPECT_FALSE(m.Blit());
}

TEST(WindowHandlerX11, DeviceRequestsWithoutAWindow) {
    CTvx_WindowHandlerX11 h;
    EXPECT_EQ(h.GetRenderDevice(), nullptr);
    // Without a device there is nothing to size, so the request is refused.
    EXPECT_FALSE(h.SetRenderSize(32, 16));
    // The handler owns the device once it is set, so the test keeps only a plain pointer and does
    // not delete it.
    auto* device = new CTvx_RenderDeviceSoft;
    device->Init();
    EXPECT_TRUE(h.SetRenderDevice(device));
    EXPECT_EQ(h.GetRenderDevice(), device);
    EXPECT_TRUE(h.SetRenderSize(32, 16));
    EXPECT_EQ(h.GetWidth(), 32);
    EXPECT_EQ(h.GetHeight(), 16);
    EXPECT_TRUE(h.SetRenderSize(32, 16));  // unchanged
    // Refused factors change nothing, here or in the device.
    EXPECT_FALSE(h.SetSuperSampling(4, 4));
    // Starting at 0 makes the 1 read back a value the device wrote.
    int32_t sx = 0, sy = 0;
    device->GetSuperSampling(sx, sy);
    EXPECT_EQ(sx, 1);
    EXPECT_EQ(device->GetRenderWidth(), 32);
    EXPECT_TRUE(h.SetSuperSampling(2, 2));
    // Output width 32 times factor 2; the output size itself stays 32 x 16.
    EXPECT_EQ(device->GetRenderWidth(), 64);
    EXPECT_TRUE(h.SetSuperSampling(2, 2));
    // A refused mode is not stored: asking again is still refused.
    EXPECT_FALSE(h.SetMode(2));
    EXPECT_FALSE(h.SetMode(2));
    EXPECT_TRUE(h.SetMode(1));
    EXPECT_EQ(device->GetMode(), 1);
    EXPECT_TRUE(h.SetDestination(1));
    EXPECT_FALSE(h.SetDestination(3));
    EXPECT_TRUE(h.SetView(nullptr));
    EXPECT_TRUE(h.Clear());
    EXPECT_TRUE(h.SceneBegin());
    EXPECT_TRUE(h.SceneEnd());
    EXPECT_FALSE(h.Blit());  // no window record
    EXPECT_TRUE(h.SetStopAntiAlias(true));
    EXPECT_TRUE(h.GetAAMaxLevelReached());
    // An output rectangle larger than the device's frames: the clear that follows (a colour
    // background clears the whole render frame) stays inside them.
    EXPECT_TRUE(h.SetBackground(nullptr));
    // With 2 x 2 supersampling still set, the output frame is 32 x 16 and the render frame 64 x
    // 32, so this rectangle exceeds both.
    EXPECT_TRUE(h.SetOutputRect(0, 0, 1000, 1000, 0));
    EXPECT_TRUE(h.Clear());
}

}  // namespace

namespace {

TEST(TarvexX11, CreateWindowManagerMakesOneX11HandlerWithASoftwareDevice) {
    EXPECT_EQ(gTarvexBaseObject.CreateWindowManager(0), nullptr);
    EXPECT_EQ(gTarvexBaseObject.CreateWindowManager(6), nullptr);  // only bit 0 counts
    // 1 | 6 sets bits 0, 1 and 2: the extra bits neither prevent the manager nor add a second
    // handler. The caller owns the result.
    std::unique_ptr<CTvx_WindowManager> m(gTarvexBaseObject.CreateWindowManager(1 | 6));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(dynamic_cast<CTvx_WindowManagerX11*>(m.get()), nullptr);
    EXPECT_EQ(m->GetWindowHandlerCount(), 1);
    ASSERT_NE(dynamic_cast<CTvx_WindowHandlerX11*>(m->GetWindowHandler()), nullptr);
    CTvx_RenderDevice* device = m->GetRenderDevice();
    ASSERT_NE(device, nullptr);
    // The type is checked first because the static_cast below relies on the device being the
    // software one.
    EXPECT_EQ(device->GetType(), tvx::fourcc("SOFT"));
    // Initialised: the rasterizer and the clipper exist.
    EXPECT_NE(static_cast<CTvx_RenderDeviceSoft*>(device)->GetRasterizer(), nullptr);
    EXPECT_NE(device->GetVVClipper(), nullptr);
    // The size travels from the manager through its handler to the device, where it is read back.
    EXPECT_TRUE(m->SetRenderSize(16, 8));
    EXPECT_EQ(device->GetWidth(), 16);
}

}  // namespace
