// The player's base: its parts, the message list, Java's reach into the events, and the version-1
// rotation clock and cursor.
#include "plugin/player/RvxBrowser.h"

#include "interact/events/Event.h"
#include "plugin/player/HostWorld.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <sys/time.h>

namespace {

double wall_clock_ms() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return double(int64_t(tv.tv_sec) * 1000 + int64_t(tv.tv_usec) / 1000);
}

std::atomic<CRvxBrowser::MilliClock> g_clock{nullptr};

}  // namespace

CRvxBrowser::CRvxBrowser(CRvxCursorBag* cursorbag, CRvxJavaEngine* engine, TvxPWorld* world)
    : cursorbag_(cursorbag), engine_(engine), world_(world) {}

CRvxBrowser::~CRvxBrowser() = default;

void CRvxBrowser::SetMilliClock(MilliClock clock) { g_clock = clock; }

double CRvxBrowser::NowMilliSecs() {
    const MilliClock clock = g_clock.load();
    return clock ? clock() : wall_clock_ms();
}

void CRvxBrowser::AddMessage(char* text) {
    if (!text) return;
    tvx::Text owned(text);
    const SWworld::ViewControl bracket(world_);
    messages_.push_front(std::move(owned));
}

bool CRvxBrowser::RemoveMessage(char* text) {
    if (!text) return false;
    const SWworld::ViewControl bracket(world_);
    for (auto it = messages_.begin(); it != messages_.end(); ++it) {
        if (it->get() == text) {
            static_cast<void>(it->release());
            messages_.erase(it);
            return true;
        }
    }
    return false;
}

char* CRvxBrowser::FindMessage(const char* text) {
    if (!text) return nullptr;
    const SWworld::ViewControl bracket(world_);
    for (const tvx::Text& m : messages_)
        if (m.get() == text) return m.get();
    for (const tvx::Text& m : messages_)
        if (std::strcmp(m.get(), text) == 0) return m.get();
    return nullptr;
}

int32_t CRvxBrowser::GetMessageCount() {
    const SWworld::ViewControl bracket(world_);
    return int32_t(messages_.size());
}

bool CRvxBrowser::TriggerEvent(const char* name) {
    if (!world_ || !name) return false;
    const SWworld::ViewControl bracket(world_);
    SWevent* event = world_->getevent(name);
    if (!event) return false;
    event->setsignal(nullptr);
    return true;
}

bool CRvxBrowser::TriggerAction(const char* name, const char* signal) {
    if (!world_ || !name) return false;
    const SWworld::ViewControl bracket(world_);
    SWevent* event = world_->getevent(name);
    if (!event) return false;
    // The list owns the copy until the event's Java code has run; the event is signalled with
    // the listed text, so that the run can find it again.
    tvx::Text copy = tvx::copy_text(signal);
    char* text = copy.get();
    if (copy) messages_.push_front(std::move(copy));
    event->setsignal(text);
    return true;
}

int32_t CRvxBrowser::GetActionStatus(const char* name) {
    if (!world_ || !name) return -1;
    const SWworld::ViewControl bracket(world_);
    const SWevent* event = world_->getevent(name);
    if (!event) return -1;
    return event->getstatus() ? 1 : 0;
}

void CRvxBrowser::UpdateMousePosition(int32_t x, int32_t y, double time) {
    const SWworld::ViewControl bracket(world_);
    lastx_ = x;
    lasty_ = y;
    lasttime_ = time;
}

void CRvxBrowser::ResetRotation() {
    SWRawBrowseInfo& b = browseinfo_;
    rotationstamp_ = NowMilliSecs();
    b.rotationmatrix = b.initialrotationmatrix;
    b.translationmatrix = CTvx_Matrix();
    b.scalefactor = b.resizefactor * 0.75f;
    // In double, so that no finite axis overflows on the way; a zero axis stays zero.
    const double x = b.spinaxis[0], y = b.spinaxis[1], z = b.spinaxis[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length > 0.0 && std::isfinite(length))
        b.rotationaxis = CTvx_Vector(float(x / length), float(y / length), float(z / length));
    else
        b.rotationaxis = CTvx_Vector(0.0f, 0.0f, 0.0f);
    b.rotationspeed = b.spinspeed;
}

void CRvxBrowser::RotateWorld() {
    if (!version1_) return;
    const double now = NowMilliSecs();
    // Whole turns are dropped: they change nothing, and a page's huge spin speed must not carry
    // the angle past the float range.
    const double turns = browseinfo_.accumulatedrotation + (now - rotationstamp_) * browseinfo_.rotationspeed;
    browseinfo_.accumulatedrotation = float(std::fmod(turns, 1.0));
    rotationstamp_ = now;
}

RvxNativeCursor CRvxBrowser::V1CursorOf(int32_t mode) {
    switch (mode) {
    case RvxV1Rotate:
        return RvxCursorV1Rotate;
    case RvxV1Spin:
        return RvxCursorV1Spin;
    case RvxV1Move:
        return RvxCursorV1Move;
    case RvxV1Zoom:
        return RvxCursorV1Zoom;
    case RvxV1Link:
        return RvxCursorPoint;
    default:
        return RvxCursorArrow;
    }
}

void CRvxBrowser::SetV1Cursor() { SelectNativeCursor(V1CursorOf(v1mode_)); }
