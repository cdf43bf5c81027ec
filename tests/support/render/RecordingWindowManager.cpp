// Test-only window manager that records a world's requests, and the seam that hands it out.
#include "support/render/RecordingWindowManager.h"

#include <algorithm>
#include <cstring>

namespace tvxtest {

namespace {
// Logs each request made of a window manager and passes on to an owned software device those the
// device can serve. The seam installs its own maker in the engine root, and that maker enters each
// new manager in the seam's list. A manager's destructor takes it off again. This pointer links
// the two sides and is null while no seam lives, in which case both skip the bookkeeping.
WindowManagerSeam* current_seam = nullptr;
}  // namespace

bool WindowManagerCall::operator==(const WindowManagerCall& other) const {
    // Names are compared as text, since equal string literals need not share an address.
    return std::strcmp(op, other.op) == 0 && a == other.a && b == other.b && p == other.p;
}

void PrintTo(const WindowManagerCall& call, std::ostream* out) {
    *out << call.op << "(" << call.a << ", " << call.b << ", " << call.p << ")";
}

RecordingWindowManager::RecordingWindowManager() : device_(std::make_unique<CTvx_RenderDeviceSoft>()) {
    device_->Init();
}

RecordingWindowManager::~RecordingWindowManager() {
    if (!current_seam) return;
    auto& live = current_seam->live_;
    const auto it = std::find(live.begin(), live.end(), this);
    // A manager constructed directly by a test was never listed, so it does not count as
    // destroyed.
    if (it == live.end()) return;
    live.erase(it);
    ++current_seam->destroyed_;
}

void RecordingWindowManager::record(const char* op, int32_t a, int32_t b, const void* p) {
    if (recording) calls.push_back(WindowManagerCall{op, a, b, p});
}

std::vector<WindowManagerCall> RecordingWindowManager::calls_of(const char* op) const {
    std::vector<WindowManagerCall> out;
    for (const auto& c : calls)
        if (std::strcmp(c.op, op) == 0) out.push_back(c);
    return out;
}

bool RecordingWindowManager::Clear() {
    record("Clear");
    return device_->Clear(0);
}

bool RecordingWindowManager::SetDestination(int32_t destination) {
    record("SetDestination", destination);
    return device_->SetDestination(destination);
}

bool RecordingWindowManager::SceneBegin() {
    record("SceneBegin");
    // The request is already recorded when the forced failure takes effect, so a failed begin
    // still shows up in the calls.
    return !scene_begin_fails && device_->SceneBegin();
}

bool RecordingWindowManager::SceneEnd() {
    record("SceneEnd");
    return device_->SceneEnd();
}

bool RecordingWindowManager::Blit() {
    record("Blit");
    return true;
}

bool RecordingWindowManager::SetMode(int32_t mode) {
    record("SetMode", mode);
    return device_->SetMode(mode);
}

bool RecordingWindowManager::SetSuperSampling(int32_t sx, int32_t sy) {
    record("SetSuperSampling", sx, sy);
    // A pair the device refuses is recorded but leaves the stored factors as they were.
    if (!device_->SetSuperSampling(sx, sy)) return false;
    supersampling_x_ = sx;
    supersampling_y_ = sy;
    // The device's buffers follow the factors at its next sizing.
    return width_ <= 0 || device_->SetRenderSize(width_, height_);
}

bool RecordingWindowManager::SetRedraw() {
    record("SetRedraw");
    return true;
}

bool RecordingWindowManager::SetBackground(CTvx_Background* background) {
    record("SetBackground", 0, 0, background);
    return true;
}

bool RecordingWindowManager::SetRenderSize(int32_t w, int32_t h) {
    record("SetRenderSize", w, h);
    // The size is kept only once the device accepts it, because SetSuperSampling replays it later.
    if (!device_->SetRenderSize(w, h)) return false;
    width_ = w;
    height_ = h;
    return true;
}

bool RecordingWindowManager::SetView(CTvx_View* view) {
    record("SetView", 0, 0, view);
    device_->SetView(view);
    return true;
}

// Installing the maker returns the one it replaces, which the destructor puts back.
WindowManagerSeam::WindowManagerSeam() : previous_(CTvx_TarvexX11::SetWindowManagerMaker(&WindowManagerSeam::make)) {
    current_seam = this;
}

WindowManagerSeam::~WindowManagerSeam() {
    CTvx_TarvexX11::SetWindowManagerMaker(previous_);
    current_seam = nullptr;
}

CTvx_WindowManagerX11* WindowManagerSeam::make(int32_t) {
    auto* manager = new RecordingWindowManager;
    if (current_seam) {
        // The list only observes: the pointer is returned to the caller, and the seam never
        // deletes a manager.
        current_seam->live_.push_back(manager);
        ++current_seam->made_;
    }
    return manager;
}

}  // namespace tvxtest
