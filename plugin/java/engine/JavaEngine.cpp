// The engine states and the start, event, script and shut-down rules; the dummy engine.
#include "plugin/java/engine/JavaEngine.h"

#include "interact/events/Event.h"
#include "plugin/player/Browser.h"
#include "plugin/browser/ErrorManager.h"
#include "plugin/Limits.h"
#include "interact/input/Key.h"
#include "nodes/Node.h"

namespace {

void present(const TarvexException& e) {
    if (TvxErrorManager) TvxErrorManager->PresentErrorDialog(e);
}

// The key text of a key event, or null for no key (or a text that does not fit, which no 32-bit
// code makes).
const char* render_key(const CTvx_Key* key, char (&buffer)[tvx::plugin::kKeyTextSize]) {
    if (!key || !key->Render(buffer, sizeof buffer)) return nullptr;
    return buffer;
}

}  // namespace

const char* CRvxJavaEngine::ExecuteJavaEvent(const char* javaclass, const char* method, SWevent* event) {
    using namespace tvx::interact;
    char keytext[tvx::plugin::kKeyTextSize];
    const char* text = nullptr;
    const char* answer = nullptr;
    if (event) {
        switch (event->gettype()) {
        case kEventManual:
            text = answer = event->getjavaparameter();
            break;
        case kEventLeftClickObject:
        case kEventRightClickObject:
        case kEventMiddleClickObject:
            if (const SWnode* hit = tvx::nodes::node_of(event->gethit())) text = hit->getname();
            break;
        case kEventKeyPress:
            text = render_key(event->getkeypressed(), keytext);
            break;
        case kEventKeyRelease:
            text = render_key(event->getkeyreleased(), keytext);
            break;
        default:
            break;
        }
    }
    ExecuteJavaEvent(javaclass, method, text);
    return answer;
}

bool CJavaEngine::ExecuteJavaStartup(const char* startclass) {
    int32_t expected = kJavaIdle;
    if (!state_.compare_exchange_strong(expected, kJavaStarting)) return false;
    try {
        if (DoJavaStartup(startclass)) {
            // The start class is Java's now: what it starts lives until the world's end is asked.
            javaworld_ = true;
            return true;
        }
        // Started without a pending report. A report that came in meanwhile has moved the state
        // on already and is kept.
        expected = kJavaStarting;
        state_.compare_exchange_strong(expected, kJavaRunning);
        return false;
    } catch (const TarvexException& e) {
        state_ = kJavaDead;
        present(e);
        return false;
    } catch (...) {
        state_ = kJavaDead;
        throw;
    }
}

void CJavaEngine::start_without_class() {
    int32_t expected = kJavaIdle;
    if (!state_.compare_exchange_strong(expected, kJavaStarting)) return;
    try {
        DoJavaStartup(nullptr);
    } catch (...) {
        state_ = kJavaDead;
        throw;
    }
    state_ = kJavaRunning;
}

void CJavaEngine::ExecuteJavaEvent(const char* javaclass, const char* method, const char* text) {
    try {
        if (state_ == kJavaIdle) start_without_class();
        if (state_ == kJavaRunning) DoJavaEvent(javaclass, method, text);
    } catch (const TarvexException& e) {
        ShutdownJavaEngine(true);
        present(e);
    }
}

void CJavaEngine::ExecuteJavaScript(const char* text) { DoJavaScript(text); }

void CJavaEngine::ShutdownJavaEngine(bool final) {
    const int32_t after = final ? kJavaDead : kJavaIdle;
    int32_t state = state_.load();
    // From starting or running: stopping while the page's code is torn down. The exchange keeps
    // a start report arriving now from moving the state on.
    while ((state == kJavaStarting || state == kJavaRunning) &&
           !state_.compare_exchange_weak(state, kJavaStopping)) {
    }
    // A dead engine whose start class was handed over asks for the end of what that class left
    // running; one that was shut down already, or never had a start class, has nothing to end.
    if (state == kJavaStarting || state == kJavaRunning || (state == kJavaDead && javaworld_)) {
        javaworld_ = false;
        try {
            DoJavaDestroy();
        } catch (...) {
            state_ = after;
            throw;
        }
    }
    state_ = after;
}

void CJavaEngine::JavaStartupComplete(bool ok) {
    int32_t expected = kJavaStarting;
    if (!state_.compare_exchange_strong(expected, ok ? kJavaRunning : kJavaDead)) return;
    if (player_) player_->SetNextState(RvxStateReadyToRun);
}

TvxPDummyJavaEngine::TvxPDummyJavaEngine(CJavaMachine* machine, TvxPBrowser* player, const char* reason)
    : CJavaEngine(player), machine_(machine), reason_(tvx::copy_text(reason)) {}

void TvxPDummyJavaEngine::present_reason() {
    if (!reason_) return;
    // Forgotten first: a manager that fails must not make the reason show twice.
    const tvx::Text reason = std::move(reason_);
    if (TvxErrorManager) TvxErrorManager->PresentWarningDialog(reason.get());
}

bool TvxPDummyJavaEngine::DoJavaStartup(const char*) {
    present_reason();
    return false;
}
