// The window manager's fan-out of requests to its handlers.
#include "render/display/WindowManager.h"

// Requests take one of two routes. Background, view, supersampling, mode and the anti-alias stop
// go to every handler in handlers_, so a handler that becomes current later has already received
// them. The output rectangle, the destination and the frame calls reach only current_, which
// SetRenderSize picks. Broadcasts are not stored, so a handler added afterwards does not get the
// earlier ones.
CTvx_WindowManager::~CTvx_WindowManager() = default;

void CTvx_WindowManager::AddWindowHandler(CTvx_WindowHandler* handler) {
    if (handler == nullptr) return;
    handlers_.emplace_back(handler);
    // current_ is a plain pointer into handlers_. It survives growth of the vector, which moves
    // the owning pointers and not the handlers.
    if (current_ == nullptr) current_ = handler;
}

bool CTvx_WindowManager::SetBackground(CTvx_Background* background) {
    for (auto& h : handlers_) h->SetBackground(background);
    // Tells only that there was a handler to ask; the handlers' own answers are dropped.
    return !handlers_.empty();
}

bool CTvx_WindowManager::SetOutputRect(int32_t a, int32_t b, int32_t w, int32_t h, int32_t e) {
    return current_ != nullptr && current_->SetOutputRect(a, b, w, h, e);
}

bool CTvx_WindowManager::SetRenderSize(int32_t w, int32_t h) {
    // Cleared first, so when every handler refuses the size, the frame calls do nothing until a
    // later size is taken.
    current_ = nullptr;
    for (auto& handler : handlers_) {
        // With three handlers of which the second accepts, the first gets w x h and then 0 x 0,
        // the second becomes current, and the third is not called and keeps its earlier size.
        if (current_ == nullptr && handler->SetRenderSize(w, h)) {
            current_ = handler.get();
        } else if (current_ == nullptr) {
            handler->SetRenderSize(0, 0);
        }
    }
    return current_ != nullptr;
}

bool CTvx_WindowManager::SetSuperSampling(int32_t sx, int32_t sy) {
    for (auto& h : handlers_) h->SetSuperSampling(sx, sy);
    return !handlers_.empty();
}

bool CTvx_WindowManager::Blit() { return current_ != nullptr && current_->Blit(); }

bool CTvx_WindowManager::Clear() { return current_ != nullptr && current_->Clear(); }

bool CTvx_WindowManager::SetRedraw() { return current_ != nullptr && current_->SetRedraw(); }

CTvx_RenderDevice* CTvx_WindowManager::GetRenderDevice() {
    return current_ != nullptr ? current_->GetRenderDevice() : nullptr;
}

bool CTvx_WindowManager::SetView(CTvx_View* view) {
    for (auto& h : handlers_) h->SetView(view);
    return !handlers_.empty();
}

bool CTvx_WindowManager::SceneBegin() { return current_ != nullptr && current_->SceneBegin(); }

bool CTvx_WindowManager::SceneEnd() { return current_ != nullptr && current_->SceneEnd(); }

bool CTvx_WindowManager::SetMode(int32_t mode) {
    for (auto& h : handlers_) h->SetMode(mode);
    return !handlers_.empty();
}

bool CTvx_WindowManager::SetDestination(int32_t destination) {
    return current_ != nullptr && current_->SetDestination(destination);
}

bool CTvx_WindowManager::SetStopAntiAlias(bool stop) {
    for (auto& h : handlers_) h->SetStopAntiAlias(stop);
    return current_ != nullptr;
}

bool CTvx_WindowManager::GetAAMaxLevelReached() {
    return current_ == nullptr || current_->GetAAMaxLevelReached();
}
