// The test player, its recording cursor bag and the recording instance.
#include "support/plugin/TestPlayer.h"

namespace tvxtest {

namespace {

// Builds a player with a recording cursor bag and a real world, owned by an instance that logs
// what the player asks of it. URL requests stop at the log and never reach the base class, while
// messages and the three script signals are logged and then passed on to it. Entries are written
// before any chosen exception is thrown.
constexpr uint16_t kEmbedded = 1;  // an instance embedded in a page

std::string or_dash(const char* text) { return text ? text : "-"; }

}  // namespace

std::vector<int32_t> RecordingCursorBag::codes() const {
    std::vector<int32_t> out;
    for (const Native& n : natives) out.push_back(n.code);
    return out;
}

// TestPlayer::bag() casts without a check, so the bag handed over here must stay a
// RecordingCursorBag.
TestPlayer::TestPlayer(TvxPPluginInstance* instance, const char* temppath, const char* javapath)
    : TvxPBrowser(instance, std::make_unique<RecordingCursorBag>(),
                  std::make_unique<TvxPWorld>(this, temppath, javapath)) {}

RecordingInstance::RecordingInstance(const char* temppath)
    : CNSPluginInstance(nullptr, kEmbedded, temppath, temppath, "linux", "netscape", "5.2") {}

// player() dereferences player_, so it may be used only after this has run.
void RecordingInstance::NewBrowser() { player_ = std::make_unique<TestPlayer>(this, GetTempPath(), GetJavaPath()); }

void RecordingInstance::OpenLink(const char* url, const char* target) {
    log.push_back("link " + or_dash(url) + " " + or_dash(target));
    throw_as(requests_throw);
}

void RecordingInstance::OpenTarvex(const char* url) {
    log.push_back("tarvex " + or_dash(url));
    throw_as(requests_throw);
}

bool RecordingInstance::OpenSubWorld(const char* url) {
    log.push_back("subworld " + or_dash(url));
    throw_as(requests_throw);
    // The chosen answer is returned only if requests_throw lets the call get this far.
    return subworld_answer;
}

void RecordingInstance::OpenFullScreen(const char* url) {
    log.push_back("fullscreen " + or_dash(url));
    throw_as(requests_throw);
}

void RecordingInstance::SetStatusText(const char* text) { log.push_back("status " + or_dash(text)); }

void RecordingInstance::SendMessageToHost(const char* text) {
    log.push_back("message " + or_dash(text));
    CNSPluginInstance::SendMessageToHost(text);
}

void RecordingInstance::LoadAborted() {
    log.push_back("loadaborted");
    // Throwing here skips the base class call below, so the signal is in the log but goes no
    // further.
    throw_as(signals_throw);
    CNSPluginInstance::LoadAborted();
}

void RecordingInstance::SceneLoaded() {
    log.push_back("sceneloaded");
    throw_as(signals_throw);
    CNSPluginInstance::SceneLoaded();
}

void RecordingInstance::LoadFinished() {
    log.push_back("loadfinished");
    throw_as(signals_throw);
    CNSPluginInstance::LoadFinished();
}

}  // namespace tvxtest
