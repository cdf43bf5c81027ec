// The platform player a sound plays through, and the holder a sound owns it in.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

class CTvx_Sound;

enum SWsoundtype : uint8_t {
    kSoundWave = 1,
    kSoundMidi = 2,
};

// A platform player for one sound file. Positions and durations count sample frames.
class SWsounder {
public:
    explicit SWsounder(CTvx_Sound* sound) : sound_(sound) {}
    SWsounder(const SWsounder&) = delete;
    SWsounder& operator=(const SWsounder&) = delete;
    virtual ~SWsounder() = default;

    virtual bool initcheck() { return initcheck_ != 0; }
    virtual uint32_t getduration() = 0;
    virtual int16_t getnumchannels() = 0;
    virtual int16_t getbitspersample() = 0;
    virtual uint32_t getsamplespersec() = 0;
    virtual uint32_t getcurrentposition() = 0;
    // False when the play cannot start.
    virtual bool play(uint32_t start, uint32_t end) = 0;
    // One poll per frame while the sound is in the playing list.
    virtual void step() {}
    // Ends the play at once.
    virtual void stop() = 0;
    // Whether the current play still runs. A player that learns of a play's end only through
    // playedtoend() cannot tell, and answers true.
    virtual bool isrunning() { return true; }

    // A player that could not be set up says so through initcheck().
    void initfailed() { initcheck_ = 0; }
    CTvx_Sound* getsound() const { return sound_; }
    // For a player that learns of the natural end of a play: a looping sound, or one with plays
    // still due, is queued to play again; otherwise its completion is marked.
    void playedtoend();

    // The player's time unit is the millisecond.
    static double tomicroseconds(double ms) { return ms * 1000.0; }
    static double tomilliseconds(double ms) { return ms; }
    static double toseconds(double ms) { return ms / 1000.0; }
    static uint32_t frommicroseconds(double us) { return static_cast<uint32_t>(us * 0.001); }
    static uint32_t fromseconds(double s) { return static_cast<uint32_t>(s * 1000.0); }
    static uint32_t frommilliseconds(double ms) { return static_cast<uint32_t>(ms); }

protected:
    CTvx_Sound* sound_;
    uint8_t initcheck_ = 1;
};

// A silent player that never plays.
class SWsounder_dummy : public SWsounder {
public:
    using SWsounder::SWsounder;
    uint32_t getduration() override { return 0; }
    int16_t getnumchannels() override { return 1; }
    int16_t getbitspersample() override { return 1; }
    uint32_t getsamplespersec() override { return 1; }
    uint32_t getcurrentposition() override { return 0; }
    bool play(uint32_t, uint32_t) override { return false; }
    void step() override {}
    void stop() override {}
    bool isrunning() override { return false; }
};

// The holder of a sound's current platform player.
class SWsoundplayer {
public:
    // What makes a player for a file; tests install a scripted one.
    using Factory = SWsounder* (*)(CTvx_Sound* sound, const char* path, SWsoundtype kind);

    explicit SWsoundplayer(CTvx_Sound* sound) : sound_(sound) {}
    SWsoundplayer(const SWsoundplayer&) = delete;
    SWsoundplayer& operator=(const SWsoundplayer&) = delete;
    // Destroys the player.
    virtual ~SWsoundplayer() = default;

    // A new player for the file (the Unix player), which the caller stores with setsounder();
    // none when the one made fails its check.
    std::unique_ptr<SWsounder> createsounder(const char* path, SWsoundtype kind);
    bool hassounder() const { return sounder_ != nullptr; }
    SWsounder* getsounder() const { return sounder_.get(); }
    // Takes the player, destroying the one held before.
    void setsounder(std::unique_ptr<SWsounder> sounder) { sounder_ = std::move(sounder); }
    void destroysounder() { sounder_.reset(); }

    // Test-only: replaces what createsounder() makes (none restores the platform's own) and
    // answers the previous factory. Only code can call it.
    static Factory SetFactory(Factory factory);

private:
    std::unique_ptr<SWsounder> sounder_;
    CTvx_Sound* sound_;
};
