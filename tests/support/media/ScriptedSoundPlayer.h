// A scripted platform player for sounds: per file it is ready or not and reports a duration, its
// plays end when the test says so, and everything asked of it is logged.
#pragma once

#include "media/SoundPlayer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tvxtest {

class ScriptedSoundPlayers;

class ScriptedSounder : public SWsounder {
public:
    ScriptedSounder(CTvx_Sound* sound, ScriptedSoundPlayers* script, std::string path, uint32_t duration);
    ~ScriptedSounder() override;

    uint32_t getduration() override { return duration_; }
    int16_t getnumchannels() override { return 2; }
    int16_t getbitspersample() override { return 16; }
    uint32_t getsamplespersec() override { return 22050; }
    // 0 while a play runs, the duration once it has ended.
    uint32_t getcurrentposition() override { return ended_ ? duration_ : 0; }
    bool play(uint32_t start, uint32_t end) override;
    // A play that has ended marks the sound's completion, at every poll.
    void step() override;
    void stop() override;
    // Until the play ends or is stopped.
    bool isrunning() override { return !ended_; }

    // The running play ends.
    void complete() { ended_ = true; }
    const std::string& path() const { return path_; }

private:
    ScriptedSoundPlayers* script_;
    std::string path_;
    uint32_t duration_;
    bool ended_ = false;
};

// Installs the scripted players for its lifetime; the platform's own come back afterwards.
class ScriptedSoundPlayers {
public:
    ScriptedSoundPlayers();
    ~ScriptedSoundPlayers();
    ScriptedSoundPlayers(const ScriptedSoundPlayers&) = delete;
    ScriptedSoundPlayers& operator=(const ScriptedSoundPlayers&) = delete;

    // Files are ready unless said otherwise; a ready file's players report the duration.
    void set_ready(const std::string& path, bool ready) { ready_[path] = ready; }
    void set_duration(const std::string& path, uint32_t frames) { duration_[path] = frames; }
    // Plays of this file cannot start.
    void refuse_play(const std::string& path) { refused_[path] = true; }

    // The live player of the file (the newest when several), or none.
    ScriptedSounder* player(const std::string& path) const;
    // "make P", "refuse P", "play P start end", "stop P", "step P", "destroy P", in order.
    const std::vector<std::string>& log() const { return log_; }
    // The log without the polls.
    std::vector<std::string> actions() const;
    void clear_log() { log_.clear(); }

private:
    friend class ScriptedSounder;
    static SWsounder* make(CTvx_Sound* sound, const char* path, SWsoundtype kind);

    SWsoundplayer::Factory previous_;
    std::map<std::string, bool> ready_;
    std::map<std::string, uint32_t> duration_;
    std::map<std::string, bool> refused_;
    std::vector<ScriptedSounder*> live_;
    std::vector<std::string> log_;
};

}  // namespace tvxtest
