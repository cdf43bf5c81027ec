// The scripted sound players.
#include "support/media/ScriptedSoundPlayer.h"

#include "media/Sound.h"

#include <algorithm>

namespace tvxtest {

namespace {
ScriptedSoundPlayers* g_script = nullptr;
constexpr uint32_t kDefaultDuration = 1000;
}  // namespace

ScriptedSounder::ScriptedSounder(CTvx_Sound* sound, ScriptedSoundPlayers* script, std::string path, uint32_t duration)
    : SWsounder(sound), script_(script), path_(std::move(path)), duration_(duration) {
    script_->live_.push_back(this);
}

ScriptedSounder::~ScriptedSounder() {
    script_->log_.push_back("destroy " + path_);
    auto& live = script_->live_;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

bool ScriptedSounder::play(uint32_t start, uint32_t end) {
    if (script_->refused_.count(path_)) {
        script_->log_.push_back("refuse " + path_);
        return false;
    }
    script_->log_.push_back("play " + path_ + " " + std::to_string(start) + " " + std::to_string(end));
    ended_ = false;
    return true;
}

void ScriptedSounder::step() {
    script_->log_.push_back("step " + path_);
    if (ended_ && sound_) sound_->MarkCompletion();
}

void ScriptedSounder::stop() {
    script_->log_.push_back("stop " + path_);
    ended_ = true;
}

ScriptedSoundPlayers::ScriptedSoundPlayers() : previous_(SWsoundplayer::SetFactory(&make)) { g_script = this; }

ScriptedSoundPlayers::~ScriptedSoundPlayers() {
    SWsoundplayer::SetFactory(previous_);
    g_script = nullptr;
}

SWsounder* ScriptedSoundPlayers::make(CTvx_Sound* sound, const char* path, SWsoundtype) {
    ScriptedSoundPlayers* s = g_script;
    const std::string p = path ? path : "";
    s->log_.push_back("make " + p);
    auto d = s->duration_.find(p);
    auto* player = new ScriptedSounder(sound, s, p, d == s->duration_.end() ? kDefaultDuration : d->second);
    auto r = s->ready_.find(p);
    if (r != s->ready_.end() && !r->second) player->initfailed();
    return player;
}

ScriptedSounder* ScriptedSoundPlayers::player(const std::string& path) const {
    for (auto it = live_.rbegin(); it != live_.rend(); ++it)
        if ((*it)->path() == path) return *it;
    return nullptr;
}

std::vector<std::string> ScriptedSoundPlayers::actions() const {
    std::vector<std::string> out;
    for (const std::string& line : log_)
        if (line.rfind("step ", 0) != 0) out.push_back(line);
    return out;
}

}  // namespace tvxtest
